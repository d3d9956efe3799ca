#include "x11/no_target.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "x11/connection.h"

namespace formrt::qt {

namespace {

constexpr std::uint32_t xdndVersion = 5;
// Deeper than any real window tree under a top-level window.
constexpr int deepestLevel = 16;

}  // namespace

NoTargetWindow::NoTargetWindow(xcb_connection_t* c)
    : connection_(c), aware_(internAtom(c, "XdndAware")), proxy_(internAtom(c, "XdndProxy")),
      wmState_(internAtom(c, "WM_STATE")), position_(internAtom(c, "XdndPosition")), drop_(internAtom(c, "XdndDrop")),
      status_(internAtom(c, "XdndStatus")), finished_(internAtom(c, "XdndFinished"))
{
    if (const xcb_setup_t* setup = xcb_get_setup(c)) root_ = xcb_setup_roots_iterator(setup).data->root;
}

bool NoTargetWindow::ours(xcb_window_t window) const
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [window](const QWindow* w) { return w->handle() && xcb_window_t(w->winId()) == window; });
}

bool NoTargetWindow::takesDrops(xcb_window_t window) const
{
    const xcb_get_property_cookie_t awareAsked =
        xcb_get_property(connection_, 0, window, aware_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    const xcb_get_property_cookie_t proxyAsked =
        xcb_get_property(connection_, 0, window, proxy_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
    xcb_get_property_reply_t* aware = xcb_get_property_reply(connection_, awareAsked, nullptr);
    xcb_get_property_reply_t* proxied = xcb_get_property_reply(connection_, proxyAsked, nullptr);
    const bool takes = (aware && aware->type != XCB_NONE) || (proxied && proxied->type != XCB_NONE);
    free(aware);
    free(proxied);
    return takes;
}

// The program's window in a window manager's frame: the one below it that has WM_STATE.
xcb_window_t NoTargetWindow::clientIn(xcb_window_t frame) const
{
    std::vector<xcb_window_t> level{frame};
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
        std::vector<xcb_window_t> below;
        for (const xcb_window_t w : level) {
            xcb_get_property_reply_t* state = xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, w, wmState_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
            const bool client = state && state->type != XCB_NONE;
            free(state);
            if (client) return w;
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, w), nullptr);
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree);
            below.insert(below.end(), children, children + xcb_query_tree_children_length(tree));
            free(tree);
        }
        level = std::move(below);
    }
    return XCB_NONE;
}

// Whether the top-level window under the point is another program's, and neither it, nor
// any window inside it under the point, nor the program's window in its frame is
// XDND-aware (or names a proxy). Over the bare desktop and over this program's own windows
// the toolkit's drag knows what to do.
bool NoTargetWindow::takesNoDrops(QPoint root) const
{
    xcb_window_t window = root_, top = XCB_NONE;
    for (int level = 0; level < deepestLevel; ++level) {
        const xcb_translate_coordinates_cookie_t childAsked =
            xcb_translate_coordinates(connection_, root_, window, std::int16_t(root.x()), std::int16_t(root.y()));
        xcb_translate_coordinates_reply_t* under = xcb_translate_coordinates_reply(connection_, childAsked, nullptr);
        const xcb_window_t child = under ? under->child : xcb_window_t(XCB_NONE);
        free(under);
        if (child == XCB_NONE) break;
        if (window == root_ && ours(child)) return false;
        if (window == root_) top = child;
        window = child;
        if (takesDrops(window)) return false;
    }
    if (top == XCB_NONE) return false;
    // Under the frame around an aware program's window, where the frame hides part of it,
    // that window is the target; on the frame beside it, the target would refuse.
    const xcb_window_t client = clientIn(top);
    return client == XCB_NONE || !takesDrops(client) || !holds(client, root);
}

bool NoTargetWindow::holds(xcb_window_t window, QPoint root) const
{
    const xcb_translate_coordinates_cookie_t placeAsked =
        xcb_translate_coordinates(connection_, root_, window, std::int16_t(root.x()), std::int16_t(root.y()));
    const xcb_get_geometry_cookie_t sizeAsked = xcb_get_geometry(connection_, window);
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(connection_, placeAsked, nullptr);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(connection_, sizeAsked, nullptr);
    const bool inside = place && size && place->dst_x >= 0 && place->dst_y >= 0 && place->dst_x < size->width &&
                        place->dst_y < size->height;
    free(place);
    free(size);
    return inside;
}

void NoTargetWindow::follow(QPoint root)
{
    // Out of the way first: the question is what lies under it.
    if (shown_) xcb_unmap_window(connection_, window_);
    shown_ = false;
    if (!root_ || !takesNoDrops(root)) return;
    if (!window_) {
        window_ = xcb_generate_id(connection_);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, aware_, XCB_ATOM_ATOM, 32, 1, &xdndVersion);
    }
    const std::uint32_t place[] = {std::uint32_t(root.x()), std::uint32_t(root.y()), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_STACK_MODE,
                         place);
    xcb_map_window(connection_, window_);
    shown_ = true;
}

void NoTargetWindow::hide()
{
    if (shown_) xcb_unmap_window(connection_, window_);
    shown_ = false;
    xcb_flush(connection_);
}

bool NoTargetWindow::answer(const xcb_client_message_event_t& m)
{
    if (!window_ || m.window != window_ || (m.type != position_ && m.type != drop_)) return false;
    // To the source: no drop here. The empty rectangle asks for every position; the flag
    // that says so outright the toolkit's drag would read as taking the drop.
    xcb_client_message_event_t reply{};
    reply.response_type = XCB_CLIENT_MESSAGE;
    reply.format = 32;
    reply.window = m.data.data32[0];
    reply.type = m.type == position_ ? status_ : finished_;
    reply.data.data32[0] = window_;
    xcb_send_event(connection_, 0, reply.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    xcb_flush(connection_);
    return true;
}

}  // namespace formrt::qt
