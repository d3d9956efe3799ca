#pragma once
// What the X server knows exactly and the toolkit rounds at a fractional scale.
//
// The pointer's real position. At a fractional scale the X11 platform of the toolkit hands
// widgets positions rounded to whole logical pixels (device pixel 47 at 1.5 arrives as 31,
// not 31.33), so the runtime reads the device position from the X event itself and
// divides it by the scale. Elsewhere (Wayland, offscreen) the window's own position of the
// event is exact: a Wayland pointer may lie between pixels, and only the position handed to
// a widget is rounded.
#include <QMouseEvent>
#include <QPointF>
#include <QSize>
#include <QWidget>
#include <optional>

namespace formrt::qt {

// Starts keeping the X server's pointer reports, before the first mouse event arrives.
void watchPointerReports();

// The position of a mouse event in `window`'s logical pixels (window is a top-level
// widget), exact at any scale: the event's own device position where the platform gave
// one, else the window's unrounded position of it.
QPointF exactPosition(const QWidget& window, const QWidget& receiver, const QMouseEvent& event);

// The outer size of a shown top-level window in device pixels, frame included (the window
// manager's _NET_FRAME_EXTENTS; none where it sets none); nothing when not on X11.
std::optional<QSize> outerDeviceSize(const QWidget& window);

}  // namespace formrt::qt
