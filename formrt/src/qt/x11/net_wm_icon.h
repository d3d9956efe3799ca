#pragma once
// The window icon on X11: the packed icon goes to the window as its _NET_WM_ICON, as it is
// (see window_icon.h).
#include <QWidget>
#include <cstdint>
#include <vector>

namespace formrt::qt {

// Whether the application runs on the X11 platform.
bool onX11();

// Asks the server for the icon property's atom, so that setting the icon later waits for
// no answer.
void askX11WindowIconAtom();

// Sets the shown top-level window's _NET_WM_ICON to `images` (its cardinals as they are);
// nothing when not on X11.
void setX11WindowIcon(const QWidget& window, const std::vector<std::uint32_t>& images);

}  // namespace formrt::qt
