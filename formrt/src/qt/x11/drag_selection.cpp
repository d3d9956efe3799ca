/*
 * Answers requests for the drag's selection from a copy of the text kept between begin and end.
 * serve checks each request against that text and the drag's start time, writes the data to the
 * requestor's property, then notifies it. False leaves the request unanswered for the toolkit;
 * true means an answer was sent, even a refusal.
 */
#include "x11/drag_selection.h"

#include <QString>
#include <array>
#include <cstdint>
#include <utility>

#include "x11/pointer_reports.h"

namespace formrt::qt {

DragSelection::DragSelection(xcb_connection_t* c, const Atoms& atoms) : connection_(c), atoms_(atoms) {}

void DragSelection::begin(QByteArray text)
{
    text_ = std::move(text);
    // The toolkit takes the selection at a time no earlier than the last pointer report.
    began_ = lastPointerTime();
}

// Clearing makes the text null, which serve tests for; an empty text that is not null is still
// served.
void DragSelection::end() { text_.clear(); }

// For the drag's formats, or for its text naming no time or a time since the drag began.
bool DragSelection::serve(const xcb_selection_request_event_t& request)
{
    if (text_.isNull() || request.selection != atoms_.selection) return false;
    // The signed difference holds when the 32-bit server time wraps: a start of 0xFFFFFFF0 and a
    // request at 0x10 differ by 32, so the request counts as later.
    const bool sinceDragBegan = std::int32_t(request.time - began_) >= 0;
    if (request.target != atoms_.targets && request.time != XCB_CURRENT_TIME && !sinceDragBegan) return false;
    // Older requestors may name no property; the target then serves as its name.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    const xcb_atom_t t = request.target;
    bool given = true;
    if (t == atoms_.targets) {
        const std::array<xcb_atom_t, 6> offered = {atoms_.targets,   atoms_.utf8String,   atoms_.utf8Text,
                                                   atoms_.plainText, atoms_.latin1String, atoms_.text};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            std::uint32_t(offered.size()), offered.data());
    } else if (t == atoms_.utf8String || t == atoms_.utf8Text || t == atoms_.plainText || t == atoms_.latin1String ||
               t == atoms_.text) {
        const bool latin1 = t == atoms_.latin1String || t == atoms_.text;
        const QByteArray bytes = latin1 ? QString::fromUtf8(text_).toLatin1() : text_;
        // What one request cannot carry is refused: the toolkit's drag cannot carry it either.
        given = std::uint64_t(bytes.size()) + 64 <= std::uint64_t(xcb_get_maximum_request_length(connection_)) * 4;
        // The limit counts four-byte units, and 64 bytes are kept for the request's header: 65535
        // units leave room for 262076 bytes of text.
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
    // A property of none tells the requestor it was refused.
    notify.property = given ? property : xcb_atom_t(XCB_NONE);
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
    return true;
}

}  // namespace formrt::qt
