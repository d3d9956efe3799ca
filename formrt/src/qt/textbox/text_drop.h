#pragma once
// The drop side of a text box: drags over it are answered by the box, a drop raises
// OLEDragDrop, and the effect written there goes back to the source.
#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QPoint>

#include "formrt/textbox.h"
#include "formrt/units.h"

namespace formrt::qt {

// Whether the box's editor, its frame and inside, takes drops.
void acceptTextDrops(QAbstractScrollArea& editor, bool accepts);

// Answers a drag entering or moving over `box`: taken where the box takes its data and
// the source allows an effect, refused otherwise.
void answerTextDrag(const TextBox& box, QDragMoveEvent& e);

// Drops onto `box`, whose widget is `widget`, at `at` (the box's pixels) and tells the
// source the effect.
void dropText(TextBox& box, QObject& widget, const Units& units, QDropEvent& e, QPoint at);

}  // namespace formrt::qt
