#include "wayland/compositor_choice.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "platform.h"

namespace formrt::qt {

namespace {

// The action the source of this program's drag under way heard last.
Qt::DropAction heard = Qt::IgnoreAction;

// A drop of this program's drag that a box of its own took, decided after the drop.
struct OwnDrop {
    bool taken = false;                    // a box took it; its action comes once decided
    std::optional<Qt::DropAction> action;  // what the box did, once decided
    std::function<void(Qt::DropAction)> took;
    QPointer<QObject> context;
};
OwnDrop own;

// The keys let go of while a drop waits for its decision: held at the drop (a key the
// compositor let this program see only as the drag ended may be let go of at once).
class ReleasedKeys : public QObject {
public:
    ReleasedKeys() { qGuiApp->installEventFilter(this); }
    Qt::KeyboardModifiers keys;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyRelease) return false;
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Control: keys |= Qt::ControlModifier; break;
        case Qt::Key_Shift: keys |= Qt::ShiftModifier; break;
        case Qt::Key_Alt: keys |= Qt::AltModifier; break;
        default: break;
        }
        return false;
    }
};

void settle(Qt::DropAction action)
{
    own.action = action;
    if (!own.took) return;
    auto took = std::move(own.took);
    own.took = nullptr;
    if (own.context) took(action);
}

}  // namespace

void followCompositorChoice(QDrag& drag)
{
    own = OwnDrop{};
    if (!platformChoosesDropFromKeys()) return;
    heard = Qt::IgnoreAction;
    QObject::connect(&drag, &QDrag::actionChanged, [](Qt::DropAction action) { heard = action; });
}

Qt::KeyboardModifiers dragKeys(const QDropEvent& e)
{
    // The seat's keys, as the last modifier state the compositor sent set them.
    return platformChoosesDropFromKeys() ? QGuiApplication::queryKeyboardModifiers() : e.modifiers();
}

Qt::KeyboardModifiers dropKeys(const QDropEvent& drop) { return dragKeys(drop); }

bool decidedAfterDrop(const QDropEvent& drop) { return platformChoosesDropFromKeys() && drop.source(); }

void deferOwnDrop(QObject& target, std::function<Qt::DropAction(Qt::KeyboardModifiers)> decide)
{
    own.taken = true;
    own.action.reset();
    const Qt::KeyboardModifiers atDrop = QGuiApplication::queryKeyboardModifiers();
    // A copy the source heard is the compositor's by the keys (mutter: Ctrl held) or the
    // boxes' own answer to them. The keys held at the drop: as KWin tells them during a drag (it
    // may tell their release with the drop's own events), or as sway tells them with the
    // keyboard it gives back once the drag is over, whose keys may be let go of at once.
    const bool copied = heard == Qt::CopyAction;
    auto released = std::make_shared<ReleasedKeys>();
    // The toolkit hands on the key events that came with the drop's a turn of the event
    // loop or two later: the decision waits two turns.
    QPointer<QObject> alive(&target);
    QTimer::singleShot(0, &target, [alive, decide = std::move(decide), atDrop, copied, released]() mutable {
        QTimer::singleShot(0, alive, [decide = std::move(decide), atDrop, copied, released] {
            Qt::KeyboardModifiers keys = atDrop | QGuiApplication::queryKeyboardModifiers() | released->keys;
            if (copied) keys |= Qt::ControlModifier;
            settle(decide(keys));
        });
    });
}

bool whenOwnDropDecided(QObject* context, std::function<void(Qt::DropAction)> took)
{
    if (!own.taken) return false;
    if (own.action) {
        took(*own.action);
        return true;
    }
    own.took = std::move(took);
    own.context = context;
    return true;
}

}  // namespace formrt::qt
