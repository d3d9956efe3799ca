#include "pointer.h"

#include <QApplication>

#include "formrt/drawing.h"
#include "picture_qt.h"

namespace formrt::qt {

void FormPointer::show(Integer pointer, const Picture& icon)
{
    const bool custom = pointer == Pointers::Custom && !icon.empty();
    if (shown_ && pointer == pointer_ && (pointer != Pointers::Custom || icon == icon_)) return;
    if (!window_) return;

    if (custom && !(icon == madeFrom_)) {
        made_ = toCursor(icon);  // may raise for a picture the toolkit cannot decode
        madeFrom_ = icon;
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

void FormPointer::showDrag(const Picture& icon)
{
    const QCursor cursor = icon.empty() ? QCursor(Qt::DragMoveCursor) : toCursor(icon);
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
