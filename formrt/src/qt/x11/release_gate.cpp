#include "x11/release_gate.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include "x11/connection.h"
#include "x11/no_target.h"
#include "x11/pointer_reports.h"

namespace formrt::qt {

namespace {

// How long a target may take to answer before the release goes by what the toolkit has.
constexpr int answerWaitMs = 2000;
// Marks another program's drag message that the gate kept and sends on (data32[1], unused).
constexpr std::uint32_t handedOn = 1u << 8;
// Drops on other programs whose target has not said yet what it did: a few at most.
constexpr std::size_t unfinishedDropsKept = 8;

enum Atom {
    Status, Finished, Aware, ActionMove, Selection, Targets, Utf8String, Utf8Text, PlainText, Latin1String, Text,
    Enter, Position, Drop, Leave, WindowManager, AtomCount
};
constexpr std::array<const char*, AtomCount> atomNames = {
    "XdndStatus", "XdndFinished", "XdndAware", "XdndActionMove", "XdndSelection", "TARGETS",
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT",
    "XdndEnter", "XdndPosition", "XdndDrop", "XdndLeave", "WM_S0"};

bool isMouseInput(const QEvent& e)
{
    switch (e.type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

// While a drag runs it follows what the toolkit's drag has told the target: each move it
// hands on is told unless an answer is awaited, in which case it is left untold. At a
// release over the window of another program that answered last, or over this program's
// own, when an answer is still awaited or a move went untold, the release is held: the
// awaited answer is waited for, the release point is told and its answer waited for, and
// only then does the drag see the release. An answer already fresh is left alone: the target may read the keys as it
// answers, and those held at the release are the ones that count. Input that comes while
// the release is held is delivered after it, in order.
//
// A drop on another program is done when that program's XdndFinished says so: whether it
// took the drop and what it did. The toolkit's drag reports the last answer while the
// pointer moved, which a target that then fails to fetch the text contradicts at the finish.
//
// Until then the drag's text is there for any request for it that names no time or a time
// since the drag began, and its formats for any that asks. The toolkit's drag never tells
// its formats (TARGETS), and hands its text only to a request it can match to the drag by
// the time of a position or of the drop, or by the target's window. mutter's bridge to
// Wayland asks for the formats as the drag begins, and for the text, naming the time the
// drag took the selection, once the drop is made: refused both, it handed the Wayland
// program no text, and still finished the drop as a move. A request naming an earlier
// time is for an earlier drag's drop, and the toolkit's.
//
// A drag whose release went to another window system never sees it: KWin's bridge to
// Wayland drops on the Wayland program at the release and keeps it from XWayland, which
// still holds the button down, so the toolkit's drag ran on and ended at the next click,
// as a move, into whatever window was under it. The drag is over once the compositor's
// bridge (a window of the window manager's client) asks for the text with no release
// seen, or once another program's drag enters a window of this one (the button came up to
// begin it): it is cancelled there, and the other drag's messages, kept meanwhile, are
// handed to the toolkit again once it has ended, as a drag of another program.
class ReleaseGate;
ReleaseGate* running = nullptr;  // the gate of the drag under way, if any

class ReleaseGate : public QObject, public QAbstractNativeEventFilter {
public:
    static ReleaseGate* instance()
    {
        static ReleaseGate* gate = make();
        return gate;
    }

    Qt::DropAction exec(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
    {
        running = this;
        answerer_ = 0;
        sameAnswer_ = QRect();
        awaiting_ = untold_ = releasedOverOwn_ = releaseSeen_ = false;
        other_ = 0;
        text_ = drag.mimeData() ? drag.mimeData()->data(QStringLiteral("text/plain;charset=utf-8")) : QByteArray();
        // The toolkit takes the selection at a time no earlier than the last pointer report.
        began_ = lastPointerTime();
        const Qt::DropAction done = drag.exec(allowed, preferred);
        running = nullptr;
        for (const xcb_client_message_event_t& m : std::exchange(othersMessages_, {})) handOn(m);
        noTarget_.hide();
        lastUnfinished_ = done != Qt::IgnoreAction && answerer_ && !releasedOverOwn_;
        if (lastUnfinished_) {
            // A window's id may be a new window's once the old one is gone: its last drop is the
            // one a finish ends.
            std::erase_if(unfinished_, [this](const UnfinishedDrop& d) { return d.target == answerer_; });
            unfinished_.push_back({++lastDrop_, answerer_, xdndVersion(answerer_) >= 5, done, {}});
            if (unfinished_.size() > unfinishedDropsKept) unfinished_.pop_front();
        }
        if (!lastUnfinished_) text_.clear();
        // Ended otherwise (Escape) while a release waited: it goes to the window as usual.
        if (release_) deliverRelease();
        return done;
    }

    bool hold(QObject* receiver, QEvent* event)
    {
        if (delivering_ || !receiver->isWindowType() || !isMouseInput(*event)) return false;
        if (release_) {
            held_.emplace_back(receiver, event->clone());
            return true;
        }
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (event->type() == QEvent::MouseMove) {
            // Before the toolkit looks for the target there.
            noTarget_.follow((mouse->globalPosition() * static_cast<QWindow*>(receiver)->devicePixelRatio()).toPoint());
            followMove(mouse->globalPosition());
            return false;
        }
        if (event->type() != QEvent::MouseButtonRelease) return false;
        releaseSeen_ = true;
        releasedOverOwn_ = QApplication::topLevelAt(mouse->globalPosition().toPoint()) != nullptr;
        if (!(awaiting_ || untold_) ||
            !(releasedOverOwn_ || answererHolds(*static_cast<QWindow*>(receiver), mouse->globalPosition())))
            return false;
        receiver_ = receiver;
        release_.reset(mouse->clone());
        settle();
        return true;
    }

    // Calls `took` once the last drag's target has said what it did.
    void whenFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took)
    {
        if (!lastUnfinished_) return took(done);
        for (UnfinishedDrop& drop : unfinished_)
            if (drop.id == lastDrop_) drop.waiting.emplace_back(context, std::move(took));
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
            return serve(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32) return false;
        if (noTarget_.answer(*m)) return true;
        if (running == this && m->type == atoms_[Enter] && !createdHere(m->data.data32[0])) {
            other_ = m->data.data32[0];
            QDrag::cancel();
        }
        if (other_ && m->data.data32[0] == other_ &&
            (m->type == atoms_[Enter] || m->type == atoms_[Position] || m->type == atoms_[Drop] || m->type == atoms_[Leave])) {
            // Handed on in the order they came, each marked in a bit XDND leaves unused there.
            if (m->data.data32[1] & handedOn) {
                if (m->type == atoms_[Drop] || m->type == atoms_[Leave]) other_ = 0;
                return false;
            }
            xcb_client_message_event_t kept = *m;
            kept.data.data32[1] |= handedOn;
            if (running == this)
                othersMessages_.push_back(kept);
            else
                handOn(kept);
            return true;
        }
        if (m->type == atoms_[Finished] && bridgeToFinish_ && m->data.data32[0] == bridgeToFinish_) {
            bridgeToFinish_ = 0;
            return true;
        }
        if (m->type == atoms_[Finished]) finished(m->data.data32);
        if (m->type != atoms_[Status] || running != this) return false;
        // Answers from this program's own windows never come this way: the toolkit
        // answers those at once, in process.
        answerer_ = m->data.data32[0];
        // A target may name a rectangle its answer holds for, where it wants no positions.
        const std::uint32_t* d = m->data.data32;
        sameAnswer_ = (d[1] & 2) ? QRect() : QRect(int(d[2] >> 16), int(d[2] & 0xffff), int(d[3] >> 16), int(d[3] & 0xffff));
        awaiting_ = false;
        // Once the toolkit has read this answer, the next step may go.
        if (release_) QTimer::singleShot(0, this, [this] { settle(); });
        return false;
    }

private:
    static ReleaseGate* make()
    {
        xcb_connection_t* c = x11Connection();
        if (!c) return nullptr;
        std::array<xcb_intern_atom_cookie_t, AtomCount> asked;
        for (std::size_t i = 0; i < AtomCount; ++i)
            asked[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(atomNames[i])), atomNames[i]);
        std::array<xcb_atom_t, AtomCount> atoms{};
        bool all = true;
        for (std::size_t i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, asked[i], nullptr);
            all = all && atom;
            if (atom) atoms[i] = atom->atom;
            free(atom);
        }
        if (!all) return nullptr;
        auto* gate = new ReleaseGate(c, atoms);  // lives as long as the application's connection
        qGuiApp->installNativeEventFilter(gate);
        return gate;
    }

    ReleaseGate(xcb_connection_t* c, const std::array<xcb_atom_t, AtomCount>& atoms)
        : connection_(c), atoms_(atoms), noTarget_(c)
    {
        wait_.setSingleShot(true);
        connect(&wait_, &QTimer::timeout, this, [this] { deliverRelease(); });
    }

    // Sends another program's drag message to the window it was for, to come back to the toolkit.
    void handOn(const xcb_client_message_event_t& m)
    {
        xcb_send_event(connection_, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(connection_);
    }

    // Whether this connection made the window (its id is of this client's range).
    bool createdHere(xcb_window_t window) const
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        return (window & ~setup->resource_id_mask) == setup->resource_id_base;
    }

    // Whether the window is the window manager's (a compositor's bridge to its own programs).
    bool windowManagers(xcb_window_t window) const
    {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection_, xcb_get_selection_owner(connection_, atoms_[WindowManager]), nullptr);
        const std::uint32_t mask = xcb_get_setup(connection_)->resource_id_mask;
        const bool same = owner && owner->owner != XCB_NONE && (owner->owner & ~mask) == (window & ~mask);
        free(owner);
        return same;
    }

    // Whether the release point lies in the window of another program that answered last,
    // outside the rectangle that answer holds for: the one answer that may be out of date.
    // Elsewhere the toolkit has told the target under the pointer where it is, or there is
    // no target to ask.
    bool answererHolds(const QWindow& window, QPointF global) const
    {
        if (!answerer_) return false;
        const QPointF device = global * window.devicePixelRatio();
        if (sameAnswer_.isValid() && sameAnswer_.contains(device.toPoint())) return false;
        xcb_window_t root = 0;
        if (const xcb_setup_t* setup = xcb_get_setup(connection_)) root = xcb_setup_roots_iterator(setup).data->root;
        const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(connection_, answerer_);
        const xcb_translate_coordinates_cookie_t placeAsked =
            xcb_translate_coordinates(connection_, root, answerer_, int16_t(device.x()), int16_t(device.y()));
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, sizeAsked, nullptr);
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(connection_, placeAsked, nullptr);
        const bool inside = size && place && place->same_screen && place->dst_x >= 0 && place->dst_y >= 0 &&
                            place->dst_x < size->width && place->dst_y < size->height;
        free(size);
        free(place);
        return inside;
    }

    // A move the toolkit's drag hands on. Over this program's own windows it answers itself
    // at once; to another program it tells the move unless it awaits an answer.
    void followMove(QPointF global)
    {
        if (QApplication::topLevelAt(global.toPoint())) {
            // Until the other program's first answer, the toolkit's drag takes no move near
            // where it entered that program's window (a frame's edge beside this one's).
            untold_ = awaiting_;
        } else if (awaiting_) {
            untold_ = true;
        } else {
            awaiting_ = true;
            untold_ = false;
        }
    }

    // The next step of a held release, each time an answer came.
    void settle()
    {
        if (!release_) return;
        wait_.stop();
        if (awaiting_) {
            wait_.start(answerWaitMs);
            return;
        }
        if (!untold_) {
            deliverRelease();
            return;
        }
        QMouseEvent move(QEvent::MouseMove, release_->position(), release_->scenePosition(),
                         release_->globalPosition(), Qt::NoButton, release_->buttons(), release_->modifiers(),
                         release_->pointingDevice());
        awaiting_ = true;
        untold_ = false;
        deliver(move);
        if (releasedOverOwn_) return deliverRelease();  // answered at once, in process
        wait_.start(answerWaitMs);
    }

    // The XDND version a target window speaks; one that does not say is taken to speak the latest.
    int xdndVersion(xcb_window_t window) const
    {
        xcb_get_property_reply_t* aware = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, atoms_[Aware], XCB_ATOM_ATOM, 0, 1), nullptr);
        int version = 5;
        if (aware && aware->format == 32 && xcb_get_property_value_length(aware) == 4)
            version = int(*static_cast<const std::uint32_t*>(xcb_get_property_value(aware)));
        free(aware);
        return version;
    }

    // A target's XdndFinished: from XDND 5 on it says whether the target took the drop, and
    // the action it did; before, only that it is done, and the last answer stands. A move
    // is one both by the answer for the release point (the keys held then) and by the finish.
    void finished(const std::uint32_t* d)
    {
        for (auto drop = unfinished_.begin(); drop != unfinished_.end(); ++drop) {
            if (drop->target != d[0]) continue;
            Qt::DropAction took = drop->toolkit;
            if (drop->finishSays && !(d[1] & 1))
                took = Qt::IgnoreAction;
            else if (drop->finishSays && d[2] != atoms_[ActionMove])
                took = Qt::CopyAction;
            for (auto& [context, call] : drop->waiting)
                if (context) QTimer::singleShot(0, context, [call = std::move(call), took] { call(took); });
            if (drop->id == lastDrop_) text_.clear();
            unfinished_.erase(drop);
            return;
        }
    }

    // Answers a request for the last drag's selection, while the drag runs or its drop is
    // not finished: for its formats, or for its text naming no time or a time since the drag
    // began. Any other request is the toolkit's.
    bool serve(const xcb_selection_request_event_t& request)
    {
        if (text_.isNull() || request.selection != atoms_[Selection]) return false;
        const bool sinceDragBegan = std::int32_t(request.time - began_) >= 0;
        if (request.target != atoms_[Targets] && request.time != XCB_CURRENT_TIME && !sinceDragBegan) return false;
        const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        const xcb_atom_t t = request.target;
        bool given = true;
        if (t == atoms_[Targets]) {
            const std::array<xcb_atom_t, 6> offered = {atoms_[Targets], atoms_[Utf8String], atoms_[Utf8Text],
                                                       atoms_[PlainText], atoms_[Latin1String], atoms_[Text]};
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(offered.size()), offered.data());
        } else if (t == atoms_[Utf8String] || t == atoms_[Utf8Text] || t == atoms_[PlainText] ||
                   t == atoms_[Latin1String] || t == atoms_[Text]) {
            const bool latin1 = t == atoms_[Latin1String] || t == atoms_[Text];
            const QByteArray bytes = latin1 ? QString::fromUtf8(text_).toLatin1() : text_;
            // What one request cannot carry is refused: the toolkit's drag cannot carry it either.
            given = std::uint64_t(bytes.size()) + 64 <= std::uint64_t(xcb_get_maximum_request_length(connection_)) * 4;
            if (given)
                xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, t, 8,
                                    std::uint32_t(bytes.size()), bytes.constData());
        } else {
            given = false;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = t;
        notify.property = given ? property : xcb_atom_t(XCB_NONE);
        xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
        xcb_flush(connection_);
        if (running == this && !releaseSeen_ && t != atoms_[Targets] && answerer_ && windowManagers(answerer_) &&
            windowManagers(request.requestor)) {
            // The bridge then finishes a drop no one made, which the toolkit would complain of.
            bridgeToFinish_ = answerer_;
            QDrag::cancel();
        }
        return true;
    }

    void deliverRelease()
    {
        wait_.stop();
        const std::unique_ptr<QMouseEvent> release = std::move(release_);
        if (receiver_) deliver(*release);
        // Posted, they come after the release the drag posts to the window once it ends.
        for (auto& [receiver, event] : std::exchange(held_, {}))
            if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }

    void deliver(QEvent& event)
    {
        delivering_ = true;
        QCoreApplication::sendEvent(receiver_, &event);
        delivering_ = false;
    }

    // A drop on another program's window whose target has not said yet what it did.
    struct UnfinishedDrop {
        std::uint64_t id;
        xcb_window_t target;
        bool finishSays;           // XDND 5: the finish tells whether and how the drop was taken
        Qt::DropAction toolkit;    // what the toolkit's drag reported
        std::vector<std::pair<QPointer<QObject>, std::function<void(Qt::DropAction)>>> waiting;
    };

    xcb_connection_t* connection_;
    std::array<xcb_atom_t, AtomCount> atoms_;
    NoTargetWindow noTarget_;
    bool delivering_ = false;
    bool releasedOverOwn_ = false;  // the release was over one of this program's windows
    bool releaseSeen_ = false;      // the drag under way has seen a release
    xcb_window_t bridgeToFinish_ = 0;  // a bridge whose drag was cancelled, which will finish it
    xcb_window_t other_ = 0;        // the source of another program's drag that entered during this one
    std::vector<xcb_client_message_event_t> othersMessages_;  // its messages, kept until this drag ends
    std::deque<UnfinishedDrop> unfinished_;
    std::uint64_t lastDrop_ = 0;
    bool lastUnfinished_ = false;  // the last drag's drop waits for its target's finish
    QByteArray text_;              // the last drag's text, while it may still be asked for
    xcb_timestamp_t began_ = 0;    // no later than the time the last drag took the selection
    xcb_window_t answerer_ = 0;
    QRect sameAnswer_;  // root pixels
    QPointer<QObject> receiver_;
    std::unique_ptr<QMouseEvent> release_;
    bool awaiting_ = false;  // the toolkit's drag awaits an answer from another program
    bool untold_ = false;    // a move since the last position it told went untold
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    QTimer wait_;
};

}  // namespace

bool releaseGateRuns() { return ReleaseGate::instance(); }

Qt::DropAction execGatedDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
{
    return ReleaseGate::instance()->exec(drag, allowed, preferred);
}

void whenGatedDropFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took)
{
    ReleaseGate::instance()->whenFinished(done, context, std::move(took));
}

bool holdGatedRelease(QObject* receiver, QEvent* event) { return running && running->hold(receiver, event); }

}  // namespace formrt::qt
