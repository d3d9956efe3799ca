#pragma once
// Where a drag of this program's has no target, on X11.
//
// The target of a drag is the top-level window under the pointer (the program's window in a
// window manager's frame), or a window inside it, that is XDND-aware; over a top-level
// window that is not (a terminal, say) there is none, and the drag ends refused. The toolkit's drag finds no aware window there either, and then
// searches all windows for one that holds the point: a window the unaware one covers takes
// the drop, where the user cannot see it. While the pointer is over such a window, a window
// of the runtime's own stands at the pointer above it, XDND-aware, and refuses the drag: the
// toolkit's search stops at it.
#include <QPoint>
#include <cstdint>
#include <xcb/xcb.h>

namespace formrt::qt {

class NoTargetWindow {
public:
    explicit NoTargetWindow(xcb_connection_t* c);
    NoTargetWindow(const NoTargetWindow&) = delete;
    NoTargetWindow& operator=(const NoTargetWindow&) = delete;

    // Before the drag hears of a move to `root` (the root window's pixels): stands at that
    // point when the window there takes no drops, goes away otherwise.
    void follow(QPoint root);
    void hide();
    // Answers the drag's message when it is addressed to this window: a refusal.
    bool answer(const xcb_client_message_event_t& m);

private:
    bool takesNoDrops(QPoint root) const;
    bool takesDrops(xcb_window_t window) const;
    xcb_window_t clientIn(xcb_window_t frame) const;
    bool holds(xcb_window_t window, QPoint root) const;
    bool ours(xcb_window_t window) const;

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    bool shown_ = false;
    xcb_atom_t aware_ = 0, proxy_ = 0, wmState_ = 0, position_ = 0, drop_ = 0, status_ = 0, finished_ = 0;
};

}  // namespace formrt::qt
