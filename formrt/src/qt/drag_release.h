#pragma once
// A drag from this program that ends on the target's answer for the point of the release.
//
// On X11 the toolkit's drag source tells the target no new position while it waits for the
// answer to the last one, and at the release goes by the last answer it has. A busy target
// answers late, so that answer may be for a point the pointer has since left: a drop is
// lost where the target takes it, or lands where the target refuses it. The release is
// therefore held back until the target has answered for the release point itself.
#include <QDrag>
#include <QEvent>
#include <QObject>

namespace formrt::qt {

// Runs `drag` as QDrag::exec does and returns the action the target took.
Qt::DropAction execDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred);

// The application asks this before it delivers any event: true when a drag's release, or
// input that came after it, is held back to be delivered once the target has answered.
bool holdForDragRelease(QObject* receiver, QEvent* event);

}  // namespace formrt::qt
