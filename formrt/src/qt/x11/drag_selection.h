#pragma once
// The text of this program's last drag for whoever asks for it on X11, while the drag runs
// and until its drop is finished.
//
// The drag's text is there for any request for it that names no time or a time since the
// drag began, and its formats for any that asks. The toolkit's drag never tells its formats
// (TARGETS), and hands its text only to a request it can match to the drag by the time of a
// position or of the drop, or by the target's window. mutter's bridge to Wayland asks for
// the formats as the drag begins, and for the text, naming the time the drag took the
// selection, once the drop is made: refused both, it handed the Wayland program no text,
// and still finished the drop as a move. A request naming an earlier time is for an earlier
// drag's drop, and the toolkit's.
#include <QByteArray>
#include <xcb/xcb.h>

namespace formrt::qt {

class DragSelection {
public:
    struct Atoms {
        xcb_atom_t selection, targets, utf8String, utf8Text, plainText, latin1String, text;
    };
    DragSelection(xcb_connection_t* c, const Atoms& atoms);

    // A drag of `text` begins (a null text: one with no text to give).
    void begin(QByteArray text);
    // Its drop is done: the text is no longer given.
    void end();
    // Answers a request for the selection that is the drag's; any other is the toolkit's.
    bool serve(const xcb_selection_request_event_t& request);

private:
    xcb_connection_t* connection_;
    Atoms atoms_;
    QByteArray text_;            // the last drag's text, while it may still be asked for
    xcb_timestamp_t began_ = 0;  // no later than the time the last drag took the selection
};

}  // namespace formrt::qt
