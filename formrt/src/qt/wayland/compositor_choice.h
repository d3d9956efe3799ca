#pragma once
// What the compositor chose for a text drag between two boxes of this program.
//
// On Wayland the compositor picks a drag's action from the keys the user holds (Ctrl a
// copy) and tells the drag's source and its target; the drop itself sees no keys, and the
// toolkit keeps nothing of what the compositor tells the target. The source hears it as
// the drag's current action. The toolkit reports its own answer as the target there too,
// but the compositor answers each of those with its choice, so the last action the source
// heard is the compositor's.
#include <QDrag>
#include <QDropEvent>

namespace formrt::qt {

// Follows the compositor's choice for `drag`, a drag of this program about to run.
void followCompositorChoice(QDrag& drag);

// The keys a drop stands for: on Wayland, for a drag of this program's own, Ctrl where the
// compositor chose a copy and none where it chose a move; elsewhere the keys the drop saw.
Qt::KeyboardModifiers dropKeys(const QDropEvent& drop);

}  // namespace formrt::qt
