#pragma once
// The release of a drag from this program held until its target has answered for the
// release point, on X11: the toolkit's drag drops on the last answer it has.
//
// While a drag runs it follows what the toolkit's drag has told the target: each move it
// hands on is told unless an answer is awaited, in which case it is left untold. At a
// release over the window of another program that answered last (or within 2 pixels of
// it), or over this program's own, when an answer is still awaited or a move went
// untold, the release is held: the awaited answer is waited for, the release point is
// told and its answer waited for, and only then does the drag see the release. An answer
// already fresh is left alone: the target may read the keys as it answers, and those held
// at the release are the ones that count. Input that comes while the release is held is
// delivered after it, in order.
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace formrt::qt {

class ReleaseHold : public QObject {
public:
    // beforeMove hears of each move the drag is handed (in root pixels) before the drag does.
    ReleaseHold(xcb_connection_t* c, std::function<void(QPoint)> beforeMove);

    // A drag begins: nothing answered, awaited, untold or held yet.
    void begin();
    // Input to this program during the drag: true when it is held (a release, or what
    // follows a held one).
    bool hold(QObject* receiver, QEvent* event);
    // An XdndStatus from another program's target: its answer, data32 of the message.
    void answered(const std::uint32_t* d);
    // The drag is over: a release it still held goes to its window as usual.
    void end();

    // The window of the other program that answered last (0: none).
    xcb_window_t answerer() const { return answerer_; }
    // Whether the release was over one of this program's windows.
    bool releasedOverOwn() const { return releasedOverOwn_; }
    // Whether the drag under way has seen a release.
    bool releaseSeen() const { return releaseSeen_; }

private:
    bool answererHolds(const QWindow& window, QPointF global) const;
    void followMove(QPointF global);
    void settle();
    void deliverRelease();
    void deliver(QEvent& event);

    xcb_connection_t* connection_;
    std::function<void(QPoint)> beforeMove_;
    bool delivering_ = false;
    bool releasedOverOwn_ = false;
    bool releaseSeen_ = false;
    xcb_window_t answerer_ = 0;
    QRect sameAnswer_;  // root pixels
    QPointer<QObject> receiver_;
    std::unique_ptr<QMouseEvent> release_;
    bool awaiting_ = false;  // the toolkit's drag awaits an answer from another program
    bool untold_ = false;    // a move since the last position it told went untold
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
    QTimer wait_;
};

}  // namespace formrt::qt
