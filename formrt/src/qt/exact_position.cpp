#include "exact_position.h"

#include <QWindow>
#include <cmath>

#include "x11/pointer_reports.h"

namespace formrt::qt {

QPointF exactPosition(const QWidget& window, const QWidget& receiver, const QMouseEvent& event)
{
    QPointF given = &receiver == &window ? event.position() : receiver.mapTo(&window, event.position());
    // The toolkit rounds the position it hands a widget to whole logical pixels but keeps
    // the window's own, unrounded, as the scene position: a Wayland pointer between pixels
    // is there. An event made for the widget alone carries its own position as the scene's,
    // which lies farther off than that rounding.
    const QPointF scene = event.scenePosition();
    if (std::abs(scene.x() - given.x()) <= 0.5 && std::abs(scene.y() - given.y()) <= 0.5) given = scene;
    const QWindow* handle = window.windowHandle();
    if (!handle) return given;
    return reportedPosition(*handle, event, given).value_or(given);
}

}  // namespace formrt::qt
