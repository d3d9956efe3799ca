#pragma once
// The X11 side of drag_release.h: the gate the toolkit's drag runs through. Its parts: the
// release held for the target's answer for its point (release_hold.h), the finish of a drop
// on another program (drop_finish.h), the drag's text for whoever asks (drag_selection.h)
// and the end of a drag whose release went to another window system (unseen_release.h).
#include <QDrag>
#include <QEvent>
#include <QObject>
#include <functional>

namespace formrt::qt {

// Whether this program's drags go through the gate: it runs on X11.
bool releaseGateRuns();

// As execDrag, whenDropFinished and holdForDragRelease, where releaseGateRuns.
Qt::DropAction execGatedDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred);
void whenGatedDropFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took);
bool holdGatedRelease(QObject* receiver, QEvent* event);

}  // namespace formrt::qt
