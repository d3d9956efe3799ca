#include "x11/release_hold.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>

namespace formrt::qt {

namespace {

// How long a target may take to answer before the release goes by what the toolkit has.
constexpr int answerWaitMs = 2000;
// How far from where the toolkit's drag entered a target it takes no move until the
// target's first answer: it assumes a 5 x 5 pixel answer about that point.
constexpr int enteredReach = 2;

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

}  // namespace

ReleaseHold::ReleaseHold(xcb_connection_t* c, std::function<void(QPoint)> beforeMove)
    : connection_(c), beforeMove_(std::move(beforeMove))
{
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] { deliverRelease(); });
}

void ReleaseHold::begin()
{
    answerer_ = 0;
    sameAnswer_ = QRect();
    awaiting_ = untold_ = releasedOverOwn_ = releaseSeen_ = false;
}

bool ReleaseHold::hold(QObject* receiver, QEvent* event)
{
    if (delivering_ || !receiver->isWindowType() || !isMouseInput(*event)) return false;
    if (release_) {
        held_.emplace_back(receiver, event->clone());
        return true;
    }
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (event->type() == QEvent::MouseMove) {
        // Before the toolkit looks for the target there.
        beforeMove_((mouse->globalPosition() * static_cast<QWindow*>(receiver)->devicePixelRatio()).toPoint());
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

void ReleaseHold::answered(const std::uint32_t* d)
{
    // Answers from this program's own windows never come this way: the toolkit answers
    // those at once, in process.
    answerer_ = d[0];
    // A target may name a rectangle its answer holds for, where it wants no positions.
    sameAnswer_ = (d[1] & 2) ? QRect() : QRect(int(d[2] >> 16), int(d[2] & 0xffff), int(d[3] >> 16), int(d[3] & 0xffff));
    awaiting_ = false;
    // Once the toolkit has read this answer, the next step may go.
    if (release_) QTimer::singleShot(0, this, [this] { settle(); });
}

void ReleaseHold::end()
{
    if (release_) deliverRelease();
}

// Whether the release point lies in the window of another program that answered last,
// outside the rectangle that answer holds for: the one answer that may be out of date.
// Just beside that window too: until a target's first answer the toolkit takes no move
// within a few pixels of where it entered it, so a move from the answerer's edge onto the
// window beside it may have been told to no one (the answer it then reads, the runtime's
// own refusal on a frame's edge say, is for the pixel beside the release). Further off
// the toolkit has told the target under the pointer where it is, or there is no target
// to ask.
bool ReleaseHold::answererHolds(const QWindow& window, QPointF global) const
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
    const bool inside = size && place && place->same_screen && place->dst_x >= -enteredReach &&
                        place->dst_y >= -enteredReach && place->dst_x < size->width + enteredReach &&
                        place->dst_y < size->height + enteredReach;
    free(size);
    free(place);
    return inside;
}

// A move the toolkit's drag hands on. Over this program's own windows it answers itself
// at once; to another program it tells the move unless it awaits an answer.
void ReleaseHold::followMove(QPointF global)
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
void ReleaseHold::settle()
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
    QMouseEvent move(QEvent::MouseMove, release_->position(), release_->scenePosition(), release_->globalPosition(),
                     Qt::NoButton, release_->buttons(), release_->modifiers(), release_->pointingDevice());
    awaiting_ = true;
    untold_ = false;
    deliver(move);
    if (releasedOverOwn_) return deliverRelease();  // answered at once, in process
    wait_.start(answerWaitMs);
}

void ReleaseHold::deliverRelease()
{
    wait_.stop();
    const std::unique_ptr<QMouseEvent> release = std::move(release_);
    if (receiver_) deliver(*release);
    // Posted, they come after the release the drag posts to the window once it ends.
    for (auto& [receiver, event] : std::exchange(held_, {}))
        if (receiver) QCoreApplication::postEvent(receiver, event.release());
}

void ReleaseHold::deliver(QEvent& event)
{
    delivering_ = true;
    QCoreApplication::sendEvent(receiver_, &event);
    delivering_ = false;
}

}  // namespace formrt::qt
