#include "x11/pointer_reports.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <array>
#include <cmath>
#include <cstdint>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include "x11/connection.h"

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

    xcb_timestamp_t lastTime() const { return reports_[(next_ + reports_.size() - 1) % reports_.size()].time; }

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
        xcb_connection_t* c = x11Connection();
        if (!c) return nullptr;
        auto* reports = new XPointerReports;  // lives as long as the application's connection
        if (const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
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

std::uint32_t lastPointerTime()
{
    const XPointerReports* reports = XPointerReports::instance();
    return reports ? reports->lastTime() : 0;
}

std::optional<QPointF> reportedPosition(const QWindow& window, const QMouseEvent& event, QPointF given)
{
    const XPointerReports* reports = XPointerReports::instance();
    if (!reports) return std::nullopt;
    const double ratio = window.devicePixelRatio();
    if (const Report* r = reports->find(xcb_window_t(window.winId()), xcb_timestamp_t(event.timestamp()), given, ratio))
        return QPointF(r->x / ratio, r->y / ratio);
    return std::nullopt;
}

}  // namespace formrt::qt
