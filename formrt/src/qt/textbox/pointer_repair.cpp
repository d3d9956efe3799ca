#include "textbox/pointer_repair.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QWindow>

namespace formrt::qt {

void repairPointer(QAbstractScrollArea& box)
{
    QWindow* win = box.window()->windowHandle();
    if (!win) return;
    QWidget* inside = box.viewport();
    // The window tells only the widget it last saw the pointer over that the pointer
    // left, and after a menu that is the menu: first show it the box again.
    if (inside->underMouse()) {
        const QPointF inBox = inside->mapTo(box.window(), QPointF(inside->rect().center()));
        QEnterEvent enter(inBox, inBox, win->mapToGlobal(inBox));
        QCoreApplication::sendEvent(win, &enter);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(win, &leave);
    const QPointF global = QCursor::pos();
    if (QGuiApplication::topLevelAt(global.toPoint()) != win) return;
    const QPointF local = win->mapFromGlobal(global);
    QEnterEvent enter(local, local, global);
    QCoreApplication::sendEvent(win, &enter);
}

void repairPointerAfterMenu(QAbstractScrollArea& box)
{
    if (QWidget* menu = QApplication::activePopupWidget())
        QObject::connect(menu, &QObject::destroyed, &box, [&box] {
            if (!QApplication::activePopupWidget()) repairPointer(box);
        }, Qt::QueuedConnection);
}

}  // namespace formrt::qt
