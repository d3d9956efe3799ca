#pragma once
// The action of a text drag on Wayland, and the keys a drop stands for there.
//
// The compositor chooses a drag's action and tells the drag's source and its target: sway
// and KWin take the target's preferred action, mutter the one the keys it sees ask for (Ctrl
// a copy) and the target's otherwise. The toolkit's target prefers a copy for another
// program's drag whatever the keys, so that a plain drop would never be a move the source
// hears, and it keeps nothing of what the compositor tells the target. A drop sees the keys
// of the last key event this program was given, which leaves out the key just pressed.
//
// So a box answers a drag with the effect its keys ask for (TextBox::dragEffect: a move
// unless Ctrl alone is held), from the keys the compositor last told this program, and a drop of this program's
// own drag goes by what the source heard of the compositor's choice, or by the keys held.
// sway gives no key to anyone during a drag, and tells the window with the keyboard what is
// held only as the drag ends, after the drop (with the drop's own events, or once the last
// button is let go of or the source is gone): such a drop is decided once the events that
// came with it are handled, or, where the compositor gives the keyboard back after drags and
// has not yet, once it has, for a while (deferOwnDrop).
#include <QDrag>
#include <QDropEvent>
#include <QObject>
#include <functional>

namespace formrt::qt {

// Follows the compositor's choice for `drag`, a drag of this program about to run.
void followCompositorChoice(QDrag& drag);

// The keys held over a drop target as far as this program knows them: on Wayland those the
// compositor last told it (none unless one of its windows has the keyboard); elsewhere the
// drag event's.
Qt::KeyboardModifiers dragKeys(const QDropEvent& e);

// The keys a drop from another program stands for (this program's own are deferOwnDrop's).
Qt::KeyboardModifiers dropKeys(const QDropEvent& drop);

// Whether `drop` is one of this program's own drags on Wayland, which deferOwnDrop decides.
bool decidedAfterDrop(const QDropEvent& drop);

// Decides a drop of this program's own drag on Wayland once the keys held at it are known:
// `decide` runs then (not once `target` is gone) with the keys the drop stands for, and
// returns the action the box took (IgnoreAction for none).
void deferOwnDrop(QObject& target, std::function<Qt::DropAction(Qt::KeyboardModifiers)> decide);

// The source's side: calls `took` with the action a box of this program took for the drop
// of the drag that just ended, once deferOwnDrop decided it; false (and `took` is not
// called) when no box of this program took that drop. `took` is not called once `context`
// is gone.
bool whenOwnDropDecided(QObject* context, std::function<void(Qt::DropAction)> took);

}  // namespace formrt::qt
