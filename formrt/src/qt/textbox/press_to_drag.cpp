#include "textbox/press_to_drag.h"

#include <QApplication>

namespace formrt::qt {

void PressToDrag::press(QPoint at)
{
    pressedOnSelection_ = true;
    pressedAt_ = at;
}

bool PressToDrag::move(const QMouseEvent& e)
{
    // A release the box never saw (it went to a menu that the press of another button
    // opened) still ended the press: a drag begun now would run with no button held.
    if (pressedOnSelection_ && !(e.buttons() & Qt::LeftButton)) pressedOnSelection_ = false;
    if (!pressedOnSelection_) return false;
    if (dragPending_ || (e.position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return true;
    // The drag begins once this event is done. The toolkit drops a move that a later
    // one follows, even across a release, and makes up a move to the release's point
    // when it delivers the release: a drag begun inside that move would wait for a
    // release held back until the drag ends.
    dragPending_ = true;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            dragPending_ = false;
            // Released meanwhile: the press was a click.
            if (!pressedOnSelection_) return;
            pressedOnSelection_ = false;
            startDrag_();
        },
        Qt::QueuedConnection);
    return true;
}

std::optional<QPoint> PressToDrag::release()
{
    if (!pressedOnSelection_) return std::nullopt;
    pressedOnSelection_ = false;
    return pressedAt_;
}

}  // namespace formrt::qt
