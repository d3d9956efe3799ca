#pragma once
// What a drop on another program did, on X11, as that program's XdndFinished says: whether
// it took the drop and what it did. The toolkit's drag reports the last answer while the
// pointer moved, which a target that then fails to fetch the text contradicts at the finish.
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace formrt::qt {

class DropFinishes {
public:
    // aware and actionMove: the atoms XdndAware and XdndActionMove.
    DropFinishes(xcb_connection_t* c, xcb_atom_t aware, xcb_atom_t actionMove);

    // A drag ended as the toolkit reports, dropped on `target` (0: on none of another
    // program's). Whether its drop now waits for the target's finish.
    bool dragEnded(Qt::DropAction done, xcb_window_t target);
    // Calls `took` once the last drag's target has said what it did.
    void whenFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took);
    // A target's XdndFinished, data32 of the message: whether it finishes the last drag's drop.
    bool finished(const std::uint32_t* d);

private:
    int xdndVersion(xcb_window_t window) const;

    // A drop on another program's window whose target has not said yet what it did.
    struct UnfinishedDrop {
        std::uint64_t id;
        xcb_window_t target;
        bool finishSays;           // XDND 5: the finish tells whether and how the drop was taken
        Qt::DropAction toolkit;    // what the toolkit's drag reported
        std::vector<std::pair<QPointer<QObject>, std::function<void(Qt::DropAction)>>> waiting;
    };

    xcb_connection_t* connection_;
    xcb_atom_t aware_, actionMove_;
    std::deque<UnfinishedDrop> unfinished_;
    std::uint64_t lastDrop_ = 0;
    bool lastUnfinished_ = false;  // the last drag's drop waits for its target's finish
};

}  // namespace formrt::qt
