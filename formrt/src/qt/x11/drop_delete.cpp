#include "x11/drop_delete.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>

#include "x11/connection.h"

namespace formrt::qt {

namespace {

// How long the source may take to say it deleted the text; the drop's finish waits meanwhile.
constexpr std::chrono::milliseconds deleteWait{2000};

xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_NONE);
    free(reply);
    return owner;
}

// Keeps the XdndDrop of another program's drag: the toolkit hands it to the filter before
// it raises the drop, and the request to delete names the drop's time, as XDND asks.
class DropWatch : public QAbstractNativeEventFilter {
public:
    static DropWatch* instance()
    {
        static DropWatch* watch = make();
        return watch;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32) return false;
        if (m->type == enterAtom_) dropped_ = false;
        if (m->type == dropAtom_) {
            dropped_ = true;
            time_ = m->data.data32[2];
        }
        return false;
    }

    // The drop now being handled came from another program over X11 (its time is kept).
    bool takeDrop(xcb_timestamp_t& time)
    {
        if (!dropped_) return false;
        dropped_ = false;
        time = time_;
        return true;
    }

    xcb_connection_t* connection() const { return connection_; }
    xcb_atom_t selection() const { return selectionAtom_; }

private:
    static DropWatch* make()
    {
        xcb_connection_t* c = x11Connection();
        if (!c) return nullptr;
        auto* watch = new DropWatch(c);  // lives as long as the application's connection
        qGuiApp->installNativeEventFilter(watch);
        return watch;
    }

    explicit DropWatch(xcb_connection_t* c)
        : connection_(c), enterAtom_(internAtom(c, "XdndEnter")), dropAtom_(internAtom(c, "XdndDrop")),
          selectionAtom_(internAtom(c, "XdndSelection"))
    {
    }

    xcb_connection_t* connection_;
    xcb_atom_t enterAtom_, dropAtom_, selectionAtom_;
    bool dropped_ = false;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
};

// Waits for the answer to a conversion that `window` asked for.
bool waitForNotify(xcb_connection_t* c, xcb_window_t window)
{
    const auto deadline = std::chrono::steady_clock::now() + deleteWait;
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool answered = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                                  reinterpret_cast<xcb_selection_notify_event_t*>(e)->requestor == window;
            free(e);
            if (answered) return true;
        }
        if (xcb_connection_has_error(c)) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, int(left.count()));
    }
}

}  // namespace

void watchDropsFromOtherPrograms() { DropWatch::instance(); }

void askDropSourceToDelete()
{
    DropWatch* watch = DropWatch::instance();
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    if (!watch || !watch->takeDrop(time)) return;
    // The answer comes as an event, which the toolkit's connection would take for itself: the
    // request goes on a connection of its own, to the same server (its owner of the drag's
    // selection is the toolkit's).
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const xcb_atom_t selection = internAtom(c, "XdndSelection");
    const xcb_window_t owner = selectionOwner(c, selection);
    if (owner != XCB_NONE && owner == selectionOwner(watch->connection(), watch->selection())) {
        const xcb_window_t window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0, 1,
                          1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_convert_selection(c, window, selection, internAtom(c, "DELETE"), internAtom(c, "_FORMRT_DELETE"), time);
        xcb_flush(c);
        waitForNotify(c, window);
    }
    xcb_disconnect(c);
}

}  // namespace formrt::qt
