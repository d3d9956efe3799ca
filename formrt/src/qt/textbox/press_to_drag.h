#pragma once
// A press held on a text box's selection: a drag if the mouse moves, a click if it does not.
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

namespace formrt::qt {

class PressToDrag {
public:
    // `startDrag` begins the drag; it runs once the event loop is back from the move that
    // went far enough, and not once `context` (the box) is gone.
    PressToDrag(QObject& context, std::function<void()> startDrag)
        : context_(context), startDrag_(std::move(startDrag))
    {
    }
    PressToDrag(const PressToDrag&) = delete;
    PressToDrag& operator=(const PressToDrag&) = delete;

    // The left button went down on the selection at `at` (viewport pixels).
    void press(QPoint at);
    // A move while a press is held is this tracker's: true when the editor must not see it.
    bool move(const QMouseEvent& e);
    // A release that ends a held press, a click on the selection: where it was pressed.
    // Nothing when no press is held, and the release is the editor's.
    std::optional<QPoint> release();

private:
    QObject& context_;
    std::function<void()> startDrag_;
    bool pressedOnSelection_ = false;
    bool dragPending_ = false;
    QPoint pressedAt_;  // viewport pixels
};

}  // namespace formrt::qt
