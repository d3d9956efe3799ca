#pragma once
// Between the toolkit's values and the runtime's: text, the mouse's buttons and keys, drop
// effects, and the object names a control's widget is found by.
#include <QString>
#include <Qt>

#include "formrt/control.h"
#include "formrt/types.h"

namespace formrt::qt {

// The runtime's text is UTF-8.
QString fromUtf8(const String& text);
String toUtf8(const QString& text);

// Button and Shift masks.
Integer buttonMask(Qt::MouseButtons buttons);
Integer shiftMask(Qt::KeyboardModifiers modifiers);

// Drop effects (DropEffects) and the toolkit's drop actions.
Long effectsOf(Qt::DropActions actions);
Qt::DropActions actionsOf(Long effects);
Qt::DropAction actionOf(Long effect);  // one effect; None is the ignore action

// A control's widget is named after the control: "List1", or "Label2(3)" for an element
// of a control array.
QString objectNameOf(const Control& control);

}  // namespace formrt::qt
