/*
 * Keeps the window's own cursor and a drag's override cursor apart, so a show during a drag takes
 * effect underneath and appears when the drag ends.
 */
#include "pointer.h"

#include <QApplication>

#include "formrt/drawing.h"
#include "picture_qt.h"

namespace formrt::qt {

void FormPointer::show(Integer pointer, const Picture& icon, double scale)
{
    const bool custom = pointer == Pointers::Custom && !icon.empty();
    // The picture and scale count only for Custom; a new icon under Crosshair changes nothing.
    if (shown_ && pointer == pointer_ && (pointer != Pointers::Custom || (icon == icon_ && scale == madeScale_)))
        return;
    if (!window_) return;

    if (custom && !(icon == madeFrom_ && scale == madeScale_)) {
        // If this raises, the fields still describe the previous pointer, and the next show tries
        // again.
        made_ = toCursor(icon, scale);  // may raise for a picture the toolkit cannot decode
        madeFrom_ = icon;
        madeScale_ = scale;
    }
    if (custom)
        window_->setCursor(made_);
    else if (pointer == Pointers::Crosshair)
        window_->setCursor(Qt::CrossCursor);
    else
        window_->unsetCursor();  // Default, or Custom without a picture: the normal arrow
    shown_ = true;
    pointer_ = pointer;
    icon_ = icon;
}

void FormPointer::showDrag(const Picture& icon, double scale)
{
    const QCursor cursor = icon.empty() ? QCursor(Qt::DragMoveCursor) : toCursor(icon, scale);
    // Qt stacks override cursors. Changing the top one keeps a single entry however often the
    // pointer changes, so the one restore in endDrag is enough.
    if (dragging_)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
    dragging_ = true;
}

void FormPointer::endDrag()
{
    if (!dragging_) return;
    dragging_ = false;
    QApplication::restoreOverrideCursor();
}

}  // namespace formrt::qt
