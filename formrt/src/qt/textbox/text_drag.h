#pragma once
// The drag side of a text box: a drag of the selection raises OLEStartDrag and goes to the
// desktop as a system drag; text the target moved leaves the box.
#include <QPlainTextEdit>

#include "formrt/textbox.h"

namespace formrt::qt {

// Drags the selection of `editor`, the widget of `box`. The desktop's drag runs its own
// event loop until the drop.
void dragSelection(TextBox& box, QPlainTextEdit& editor);

}  // namespace formrt::qt
