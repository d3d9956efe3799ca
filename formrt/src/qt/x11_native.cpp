#include "x11_native.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace formrt::qt {

namespace {

// One pointer event as the X server sent it: device pixels in its window.
struct Report {
    xcb_window_t window = 0;
    xcb_timestamp_t time = 0;
    double x = 0, y = 0;
};

// Keeps the last pointer events of the X connection. The toolkit queues what it reads and
// delivers it later, so a mouse event is matched to its report by window, time and place.
class XPointerReports : public QAbstractNativeEventFilter {
public:
    static XPointerReports* instance()
    {
        static XPointerReports* reports = make();
        return reports;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY: {
            // The three core events share this layout.
            const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
            add({e->event, e->time, double(e->event_x), double(e->event_y)});
            break;
        }
        case XCB_GE_GENERIC: {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (ge->extension != xinputOpcode_) break;
            if (ge->event_type != XCB_INPUT_BUTTON_PRESS && ge->event_type != XCB_INPUT_BUTTON_RELEASE &&
                ge->event_type != XCB_INPUT_MOTION)
                break;
            // Press, release and motion share this layout too.
            const auto* e = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
            add({e->event, e->time, e->event_x / 65536.0, e->event_y / 65536.0});
            break;
        }
        default: break;
        }
        return false;
    }

    const Report* find(xcb_window_t window, xcb_timestamp_t time, QPointF logical, double ratio) const
    {
        for (std::size_t i = 0; i < reports_.size(); ++i) {
            const Report& r = reports_[(next_ + reports_.size() - 1 - i) % reports_.size()];
            // Within the toolkit's rounding of it, so a report of another event at the same
            // millisecond is not taken.
            if (r.window == window && r.time == time && std::abs(r.x / ratio - logical.x()) <= 0.51 &&
                std::abs(r.y / ratio - logical.y()) <= 0.51)
                return &r;
        }
        return nullptr;
    }

private:
    static XPointerReports* make()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return nullptr;
        auto* reports = new XPointerReports;  // lives as long as the application's connection
        if (const xcb_query_extension_reply_t* xi = xcb_get_extension_data(x11->connection(), &xcb_input_id);
            xi && xi->present)
            reports->xinputOpcode_ = xi->major_opcode;
        qGuiApp->installNativeEventFilter(reports);
        return reports;
    }

    void add(const Report& r)
    {
        reports_[next_] = r;
        next_ = (next_ + 1) % reports_.size();
    }

    std::array<Report, 64> reports_{};
    std::size_t next_ = 0;
    int xinputOpcode_ = -1;
};

}  // namespace

void watchPointerReports() { XPointerReports::instance(); }

QPointF exactPosition(const QWidget& window, const QWidget& receiver, const QMouseEvent& event)
{
    QPointF given = &receiver == &window ? event.position() : receiver.mapTo(&window, event.position());
    // The toolkit rounds the position it hands a widget to whole logical pixels but keeps
    // the window's own, unrounded, as the scene position: a Wayland pointer between pixels
    // is there. An event made for the widget alone carries its own position as the scene's,
    // which lies farther off than that rounding.
    const QPointF scene = event.scenePosition();
    if (std::abs(scene.x() - given.x()) <= 0.5 && std::abs(scene.y() - given.y()) <= 0.5) given = scene;
    const XPointerReports* reports = XPointerReports::instance();
    const QWindow* handle = window.windowHandle();
    if (!reports || !handle) return given;
    const double ratio = handle->devicePixelRatio();
    if (const Report* r = reports->find(xcb_window_t(handle->winId()), xcb_timestamp_t(event.timestamp()), given, ratio))
        return {r->x / ratio, r->y / ratio};
    return given;
}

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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QWindow* handle = window.windowHandle();
    if (!x11 || !x11->connection() || !handle || !handle->handle()) return std::nullopt;
    const auto id = xcb_window_t(handle->winId());
    OuterSizes* sizes = OuterSizes::instance();
    if (const QSize* kept = sizes ? sizes->find(id) : nullptr) return *kept;
    const std::optional<QSize> size = readOuterDeviceSize(x11->connection(), id);
    if (size && sizes) sizes->keep(id, *size);
    return size;
}

}  // namespace formrt::qt
