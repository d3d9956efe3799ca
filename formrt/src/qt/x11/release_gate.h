#pragma once
// The X11 side of drag_release.h: a drag from this program that ends on the target's answer
// for the point of the release, and the finish of a drop on another program.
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
