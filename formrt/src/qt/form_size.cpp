// The form's outer size, as Width and Height read it.
#include <QWindow>

#include "form_window.h"
#include "x11/outer_size.h"

namespace formrt::qt {

Size FormWindow::outerSize() const
{
    // The native window's frame margins are asked of the platform at each read, so the
    // size follows the window manager's frame as it is now (it is added after the window
    // is shown, and its title bar may change). Where the platform draws no frame, or no
    // native window stands yet, the frame is the client area itself.
    // On X11 the frame is read from the server in device pixels: the toolkit's own figure
    // is rounded to logical pixels at a fractional scale.
    if (const std::optional<QSize> device = outerDeviceSize(*this)) {
        const double ratio = devicePixelRatioF();
        return {Single(units_.toTwips(device->width() / ratio)), Single(units_.toTwips(device->height() / ratio))};
    }
    const QWindow* native = windowHandle();
    const QSize outer = native ? native->frameGeometry().size() : frameGeometry().size();
    return {Single(units_.toTwips(outer.width())), Single(units_.toTwips(outer.height()))};
}

}  // namespace formrt::qt
