#pragma once
// A window's outer size as the X server has it: the toolkit's own figure is rounded to
// logical pixels at a fractional scale.
#include <QSize>
#include <QWidget>
#include <optional>

namespace formrt::qt {

// The outer size of a shown top-level window in device pixels, frame included (the window
// manager's _NET_FRAME_EXTENTS; none where it sets none); nothing when not on X11.
std::optional<QSize> outerDeviceSize(const QWidget& window);

}  // namespace formrt::qt
