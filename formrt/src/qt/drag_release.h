#pragma once
// A drag from this program that ends on the target's answer for the point of the release.
//
// On X11 the toolkit's drag source tells the target no new position while it waits for the
// answer to the last one, and at the release goes by the last answer it has. A busy target
// answers late, so that answer may be for a point the pointer has since left: a drop is
// lost where the target takes it, or lands where the target refuses it. The release is
// therefore held back until the target has answered for the release point itself
// (x11/release_gate.cpp). Elsewhere a drag is the toolkit's own.
#include <QDrag>
#include <QEvent>
#include <QObject>
#include <functional>

namespace formrt::qt {

// Runs `drag` as QDrag::exec does and returns the action the target took.
Qt::DropAction execDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred);

// Calls `took` with what the target of the drag execDrag just ran (which returned `done`)
// really did with the drop. No drop, or one on this program's own window, is known at once
// (`took` runs before this returns), but on Wayland a box of this program decides its drop
// once the keys held at it are known (wayland/compositor_choice.h). A drop on another
// program's window on X11 is known when its XdndFinished says so (XDND 5: whether it took
// the drop, and copied or moved it); the toolkit reports the target's last answer while the
// pointer moved instead. A target that never says leaves `took` uncalled: the drop may
// never have arrived. `took` is not called once `context` is gone.
void whenDropFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took);

// The application asks this before it delivers any event: true when a drag's release, or
// input that came after it, is held back to be delivered once the target has answered.
bool holdForDragRelease(QObject* receiver, QEvent* event);

}  // namespace formrt::qt
