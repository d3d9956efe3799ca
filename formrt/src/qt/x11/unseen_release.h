#pragma once
// The end of a drag from this program whose release went to another window system, on X11.
//
// A drag whose release went to another window system never sees it: KWin's bridge to
// Wayland drops on the Wayland program at the release and keeps it from XWayland, which
// still holds the button down, so the toolkit's drag ran on and ended at the next click,
// as a move, into whatever window was under it. The drag is over once the compositor's
// bridge (a window of the window manager's client) asks for the text with no release
// seen, or once another program's drag enters a window of this one (the button came up to
// begin it): it is cancelled there, and the other drag's messages, kept meanwhile, are
// handed to the toolkit again once it has ended, as a drag of another program.
#include <cstdint>
#include <vector>
#include <xcb/xcb.h>

namespace formrt::qt {

class UnseenRelease {
public:
    struct Atoms {
        xcb_atom_t enter, position, drop, leave, finished, targets, windowManager;
    };
    UnseenRelease(xcb_connection_t* c, const Atoms& atoms);

    // A drag of this program's begins.
    void begin();
    // It has ended: the other drag's messages kept meanwhile go back to the toolkit.
    void end();
    // A drag message to this program (format 32), while `running` a drag of its own:
    // whether it is taken here (kept, or the finish of a drop no one made).
    bool message(const xcb_client_message_event_t& m, bool running);
    // The drag's text was given for `request`, with no release seen and `answerer` the
    // window that answered last: a compositor's bridge taking it ends the drag.
    void textGiven(const xcb_selection_request_event_t& request, xcb_window_t answerer);

private:
    void handOn(const xcb_client_message_event_t& m);
    bool createdHere(xcb_window_t window) const;
    bool windowManagers(xcb_window_t window) const;

    xcb_connection_t* connection_;
    Atoms atoms_;
    xcb_window_t bridgeToFinish_ = 0;  // a bridge whose drag was cancelled, which will finish it
    xcb_window_t other_ = 0;           // the source of another program's drag that entered during this one
    std::vector<xcb_client_message_event_t> othersMessages_;  // its messages, kept until this drag ends
};

}  // namespace formrt::qt
