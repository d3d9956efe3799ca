#include "x11/unseen_release.h"

#include <QDrag>
#include <cstdlib>
#include <utility>

namespace formrt::qt {

namespace {

// Marks another program's drag message that the gate kept and sends on (data32[1], unused).
constexpr std::uint32_t handedOn = 1u << 8;

}  // namespace

UnseenRelease::UnseenRelease(xcb_connection_t* c, const Atoms& atoms) : connection_(c), atoms_(atoms) {}

void UnseenRelease::begin() { other_ = 0; }

void UnseenRelease::end()
{
    for (const xcb_client_message_event_t& m : std::exchange(othersMessages_, {})) handOn(m);
}

bool UnseenRelease::message(const xcb_client_message_event_t& m, bool running)
{
    if (running && m.type == atoms_.enter && !createdHere(m.data.data32[0])) {
        other_ = m.data.data32[0];
        QDrag::cancel();
    }
    if (other_ && m.data.data32[0] == other_ &&
        (m.type == atoms_.enter || m.type == atoms_.position || m.type == atoms_.drop || m.type == atoms_.leave)) {
        // Handed on in the order they came, each marked in a bit XDND leaves unused there.
        if (m.data.data32[1] & handedOn) {
            if (m.type == atoms_.drop || m.type == atoms_.leave) other_ = 0;
            return false;
        }
        xcb_client_message_event_t kept = m;
        kept.data.data32[1] |= handedOn;
        if (running)
            othersMessages_.push_back(kept);
        else
            handOn(kept);
        return true;
    }
    if (m.type == atoms_.finished && bridgeToFinish_ && m.data.data32[0] == bridgeToFinish_) {
        bridgeToFinish_ = 0;
        return true;
    }
    return false;
}

void UnseenRelease::textGiven(const xcb_selection_request_event_t& request, xcb_window_t answerer)
{
    if (request.target != atoms_.targets && answerer && windowManagers(answerer) && windowManagers(request.requestor)) {
        // The bridge then finishes a drop no one made, which the toolkit would complain of.
        bridgeToFinish_ = answerer;
        QDrag::cancel();
    }
}

// Sends another program's drag message to the window it was for, to come back to the toolkit.
void UnseenRelease::handOn(const xcb_client_message_event_t& m)
{
    xcb_send_event(connection_, 0, m.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(connection_);
}

// Whether this connection made the window (its id is of this client's range).
bool UnseenRelease::createdHere(xcb_window_t window) const
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Whether the window is the window manager's (a compositor's bridge to its own programs).
bool UnseenRelease::windowManagers(xcb_window_t window) const
{
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atoms_.windowManager), nullptr);
    const std::uint32_t mask = xcb_get_setup(connection_)->resource_id_mask;
    const bool same = owner && owner->owner != XCB_NONE && (owner->owner & ~mask) == (window & ~mask);
    free(owner);
    return same;
}

}  // namespace formrt::qt
