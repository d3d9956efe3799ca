#include "drag_release.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace formrt::qt {

namespace {

// How long a target may take to answer before the release goes by what the toolkit has.
constexpr int answerWaitMs = 2000;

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
// release over the window of another program that answered last, when an answer is still
// awaited or a move went untold, the release is held: the awaited answer is waited for,
// the release point is told and its answer waited for, and only then does the drag see
// the release. An answer already fresh is left alone: the target may read the keys as it
// answers, and those held at the release are the ones that count. Input that comes while
// the release is held is delivered after it, in order.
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
        awaiting_ = untold_ = false;
        const Qt::DropAction done = drag.exec(allowed, preferred);
        running = nullptr;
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
            followMove(mouse->globalPosition());
            return false;
        }
        if (event->type() != QEvent::MouseButtonRelease) return false;
        if (!(awaiting_ || untold_) || !answererHolds(*static_cast<QWindow*>(receiver), mouse->globalPosition()))
            return false;
        receiver_ = receiver;
        release_.reset(mouse->clone());
        settle();
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (running != this || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->type != statusAtom_ || m->format != 32) return false;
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
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return nullptr;
        static const char name[] = "XdndStatus";
        xcb_connection_t* c = x11->connection();
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (!atom) return nullptr;
        auto* gate = new ReleaseGate(c, atom->atom);  // lives as long as the application's connection
        free(atom);
        qGuiApp->installNativeEventFilter(gate);
        return gate;
    }

    ReleaseGate(xcb_connection_t* c, xcb_atom_t statusAtom) : connection_(c), statusAtom_(statusAtom)
    {
        wait_.setSingleShot(true);
        connect(&wait_, &QTimer::timeout, this, [this] { deliverRelease(); });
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
            awaiting_ = untold_ = false;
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
        wait_.start(answerWaitMs);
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

    xcb_connection_t* connection_;
    xcb_atom_t statusAtom_;
    bool delivering_ = false;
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

Qt::DropAction execDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
{
    if (ReleaseGate* gate = ReleaseGate::instance()) return gate->exec(drag, allowed, preferred);
    return drag.exec(allowed, preferred);
}

bool holdForDragRelease(QObject* receiver, QEvent* event)
{
    return running && running->hold(receiver, event);
}

}  // namespace formrt::qt
