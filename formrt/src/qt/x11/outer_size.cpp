#include "x11/outer_size.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include "x11/connection.h"

namespace formrt::qt {

namespace {

// The outer sizes read from the server, each kept until the window's next configure or
// property event (its size, or the frame's extents the window manager announces, changed).
// A press whose handler reads Width and Height would otherwise wait for the server four
// times. The toolkit hands these events to the filter as it reads them, before the input
// that came after them, so no handler sees a size older than its event.
class OuterSizes : public QAbstractNativeEventFilter {
public:
    static OuterSizes* instance()
    {
        static OuterSizes* sizes = make();
        return sizes;
    }

    const QSize* find(xcb_window_t window) const
    {
        for (const auto& [id, size] : sizes_)
            if (id == window) return &size;
        return nullptr;
    }
    void keep(xcb_window_t window, QSize size)
    {
        forget(window);
        sizes_.push_back({window, size});
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_CONFIGURE_NOTIFY: forget(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window); break;
        case XCB_PROPERTY_NOTIFY: forget(reinterpret_cast<const xcb_property_notify_event_t*>(event)->window); break;
        case XCB_REPARENT_NOTIFY: forget(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window); break;
        case XCB_DESTROY_NOTIFY: forget(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window); break;
        default: break;
        }
        return false;
    }

private:
    static OuterSizes* make()
    {
        if (!qGuiApp) return nullptr;
        auto* sizes = new OuterSizes;  // lives as long as the application's connection
        qGuiApp->installNativeEventFilter(sizes);
        return sizes;
    }
    void forget(xcb_window_t window)
    {
        std::erase_if(sizes_, [window](const auto& s) { return s.first == window; });
    }

    std::vector<std::pair<xcb_window_t, QSize>> sizes_;  // a window or two
};

// The window's size and the frame's extents, as the server has them now.
std::optional<QSize> readOuterDeviceSize(xcb_connection_t* c, xcb_window_t id)
{
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c, id);
    static const char name[] = "_NET_FRAME_EXTENTS";
    const xcb_intern_atom_cookie_t atomAsked = xcb_intern_atom(c, 1, sizeof name - 1, name);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryAsked, nullptr);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, atomAsked, nullptr);
    if (!geometry) {
        free(atom);
        return std::nullopt;
    }
    QSize size(geometry->width, geometry->height);
    free(geometry);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        // left, right, top, bottom
        xcb_get_property_reply_t* extents = xcb_get_property_reply(
            c, xcb_get_property(c, 0, id, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
            size += QSize(int(v[0] + v[1]), int(v[2] + v[3]));
        }
        free(extents);
    }
    free(atom);
    return size;
}

}  // namespace

std::optional<QSize> outerDeviceSize(const QWidget& window)
{
    xcb_connection_t* c = x11Connection();
    const QWindow* handle = window.windowHandle();
    if (!c || !handle || !handle->handle()) return std::nullopt;
    const auto id = xcb_window_t(handle->winId());
    OuterSizes* sizes = OuterSizes::instance();
    if (const QSize* kept = sizes ? sizes->find(id) : nullptr) return *kept;
    const std::optional<QSize> size = readOuterDeviceSize(c, id);
    if (size && sizes) sizes->keep(id, *size);
    return size;
}

}  // namespace formrt::qt
