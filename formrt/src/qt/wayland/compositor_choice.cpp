#include "wayland/compositor_choice.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <optional>
#include <utility>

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

// Whether the compositor gave the keyboard back with the events that ended an earlier drop
// of this program's: it withholds the keyboard during a drag (wlroots) and gives it back
// only once the drag is over, which for a drop with another button still held is later.
bool returnsKeyboardAfterDrag = false;

// How long a drop waits for the keyboard where the compositor gives it back after the drag.
constexpr int keyboardReturnLimitMs = 500;

void settle(Qt::DropAction action)
{
    own.action = action;
    if (!own.took) return;
    auto took = std::move(own.took);
    own.took = nullptr;
    if (own.context) took(action);
}

// The decision on a drop of this program's own drag, once the keys held at it are known.
// sway withholds every key event during a drag and gives the keyboard back as the drag
// ends: leave, enter with the keys held, their modifiers, then the selection (wlroots' order),
// which the toolkit hands on as a clipboard change. By then it knows the keys held at the
// drop, before any key event after it lets them go.
class OwnDropDecision : public QObject {
public:
    OwnDropDecision(QObject& target, std::function<Qt::DropAction(Qt::KeyboardModifiers)> decide,
                    Qt::KeyboardModifiers keys)
        : QObject(&target), decide_(std::move(decide)), keys_(keys)
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) keyboardBack();
        });
        // The events that came with the drop are handled before the next turn of the event
        // loop; a drag that ended with the drop gave the keyboard back among them.
        QTimer::singleShot(0, this, &OwnDropDecision::firstTurn);
    }

private:
    void firstTurn()
    {
        if (back_) returnsKeyboardAfterDrag = true;
        // Where the compositor gives the keyboard back after a drag and has not yet, the drag
        // goes on (another button is held): the decision waits for it, for a while. Elsewhere
        // the keys at the drop are known already.
        if (back_ || !returnsKeyboardAfterDrag) return finish();
        waiting_ = true;
        QTimer::singleShot(keyboardReturnLimitMs, this, &OwnDropDecision::finish);
    }

    void keyboardBack()
    {
        keys_ |= QGuiApplication::queryKeyboardModifiers();
        back_ = true;
        if (waiting_) QTimer::singleShot(0, this, &OwnDropDecision::finish);
    }

    void finish()
    {
        if (done_) return;
        done_ = true;
        settle(decide_(keys_));
        deleteLater();
    }

    std::function<Qt::DropAction(Qt::KeyboardModifiers)> decide_;
    Qt::KeyboardModifiers keys_;
    bool back_ = false, waiting_ = false, done_ = false;
};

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
    // The keys held at the drop: as KWin tells them during a drag, or as sway tells them
    // with the keyboard it gives back once the drag is over. A copy the source heard is the
    // compositor's by the keys (mutter, weston: Ctrl held) or the boxes' own answer to them.
    Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    if (heard == Qt::CopyAction) keys |= Qt::ControlModifier;
    new OwnDropDecision(target, std::move(decide), keys);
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
