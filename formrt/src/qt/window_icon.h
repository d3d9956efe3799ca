#pragma once
// The program's window icon, as the desktop's task bar and window switcher show it: the
// sizes packed beside the executable (NAME.argb, width, height and ARGB pixels of each
// size, little-endian 32-bit words: X11's _NET_WM_ICON). On X11 the file goes to the window
// as it is; the toolkit's own icon would decode PNG images, load its image plugins and
// convert each size twice before the first frame.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace formrt::qt {

// The images of a packed icon file, checked; empty when the file is missing or malformed.
std::vector<std::uint32_t> readPackedIcon(const QString& path);

// Reads the program's icon; where the window system is not X11 it becomes the toolkit's
// application icon at once.
void loadWindowIcon(const QString& path);

// Gives a shown top-level window the icon on X11 (elsewhere it has the toolkit's already):
// one request, sent as the window is mapped, so that the window manager has it when it
// takes the window in (one would show its own default icon meanwhile).
void showWindowIcon(const QWidget& window);

}  // namespace formrt::qt
