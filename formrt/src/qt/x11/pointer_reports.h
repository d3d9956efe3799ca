#pragma once
// The pointer's position as the X server reports it. At a fractional scale the X11 platform
// of the toolkit hands widgets positions rounded to whole logical pixels (device pixel 47
// at 1.5 arrives as 31, not 31.33), so the runtime reads the device position from the X
// event itself and divides it by the scale.
#include <QMouseEvent>
#include <QPointF>
#include <QWindow>
#include <cstdint>
#include <optional>

namespace formrt::qt {

// Starts keeping the X server's pointer reports, before the first mouse event arrives;
// nothing where the application does not run on X11.
void watchPointerReports();

// The server's time of the last pointer report handled (0 before the first).
std::uint32_t lastPointerTime();

// The position in `window`'s logical pixels that the server reported for `event`, which
// the toolkit gave as `given` (rounded); nothing where no report matches.
std::optional<QPointF> reportedPosition(const QWindow& window, const QMouseEvent& event, QPointF given);

}  // namespace formrt::qt
