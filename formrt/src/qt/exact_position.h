#pragma once
// Where a mouse event happened, exact at any scale: the toolkit rounds the position it
// hands a widget to whole logical pixels. On X11 the runtime reads the device position
// from the X event itself (x11/pointer_reports.h); elsewhere (Wayland, offscreen) the
// window's own position of the event is exact: a Wayland pointer may lie between pixels.
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

namespace formrt::qt {

// The position of a mouse event in `window`'s logical pixels (window is a top-level
// widget), exact at any scale: the event's own device position where the platform gave
// one, else the window's unrounded position of it.
QPointF exactPosition(const QWidget& window, const QWidget& receiver, const QMouseEvent& event);

}  // namespace formrt::qt
