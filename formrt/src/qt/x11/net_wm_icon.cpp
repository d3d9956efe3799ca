/*
 * Publishes a packed icon as a window property in two steps: the atom request goes out early, and
 * its reply is collected when an icon is set. Both steps share the pending cookie and the atom
 * last received.
 */
#include "x11/net_wm_icon.h"

#include <QWindow>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

#include "x11/connection.h"

namespace formrt::qt {

namespace {

std::optional<xcb_intern_atom_cookie_t> iconAtomAsked;
xcb_atom_t iconAtom = XCB_ATOM_NONE;

}  // namespace

bool onX11() { return x11Connection() != nullptr; }

void askX11WindowIconAtom()
{
    static const char name[] = "_NET_WM_ICON";
    if (xcb_connection_t* c = x11Connection(); c && !iconAtomAsked)
        iconAtomAsked = xcb_intern_atom(c, 0, sizeof name - 1, name);
}

void setX11WindowIcon(const QWidget& window, const std::vector<std::uint32_t>& images)
{
    xcb_connection_t* c = x11Connection();
    const QWindow* handle = window.windowHandle();
    // Without a platform window, winId() would create one here.
    if (!c || !handle || !handle->handle() || images.empty()) return;
    askX11WindowIconAtom();
    if (iconAtomAsked) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, *iconAtomAsked, nullptr);
        iconAtomAsked.reset();
        if (atom) iconAtom = atom->atom;
        free(atom);
    }
    // A request beyond the server's limit would end the connection; an icon never nears it.
    const std::uint64_t words = 6 + images.size();
    if (iconAtom == XCB_ATOM_NONE || words > xcb_get_maximum_request_length(c)) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(handle->winId()), iconAtom, XCB_ATOM_CARDINAL, 32,
                        std::uint32_t(images.size()), images.data());
    xcb_flush(c);
}

}  // namespace formrt::qt
