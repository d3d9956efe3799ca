/*
 * Starts a drag and reports its outcome through the X11 release gate when that runs, else through
 * the toolkit's own drag.
 */
#include "drag_release.h"

#include "wayland/compositor_choice.h"
#include "x11/release_gate.h"

namespace formrt::qt {

Qt::DropAction execDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
{
    return releaseGateRuns() ? execGatedDrag(drag, allowed, preferred) : drag.exec(allowed, preferred);
}

void whenDropFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took)
{
    if (!releaseGateRuns()) {
        // Not moved into the call: on false, `took` is still needed here to report `done`.
        if (!whenOwnDropDecided(context, took)) took(done);
        return;
    }
    whenGatedDropFinished(done, context, std::move(took));
}

bool holdForDragRelease(QObject* receiver, QEvent* event) { return holdGatedRelease(receiver, event); }

}  // namespace formrt::qt
