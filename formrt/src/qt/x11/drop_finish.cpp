#include "x11/drop_finish.h"

#include <QTimer>
#include <cstdlib>

namespace formrt::qt {

namespace {

// Drops on other programs whose target has not said yet what it did: a few at most.
constexpr std::size_t unfinishedDropsKept = 8;

}  // namespace

DropFinishes::DropFinishes(xcb_connection_t* c, xcb_atom_t aware, xcb_atom_t actionMove)
    : connection_(c), aware_(aware), actionMove_(actionMove)
{
}

bool DropFinishes::dragEnded(Qt::DropAction done, xcb_window_t target)
{
    lastUnfinished_ = done != Qt::IgnoreAction && target;
    if (lastUnfinished_) {
        // A window's id may be a new window's once the old one is gone: its last drop is the
        // one a finish ends.
        std::erase_if(unfinished_, [target](const UnfinishedDrop& d) { return d.target == target; });
        unfinished_.push_back({++lastDrop_, target, xdndVersion(target) >= 5, done, {}});
        if (unfinished_.size() > unfinishedDropsKept) unfinished_.pop_front();
    }
    return lastUnfinished_;
}

void DropFinishes::whenFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took)
{
    if (!lastUnfinished_) return took(done);
    for (UnfinishedDrop& drop : unfinished_)
        if (drop.id == lastDrop_) drop.waiting.emplace_back(context, std::move(took));
}

// From XDND 5 on a finish says whether the target took the drop, and the action it did;
// before, only that it is done, and the last answer stands. A move is one both by the
// answer for the release point (the keys held then) and by the finish.
bool DropFinishes::finished(const std::uint32_t* d)
{
    for (auto drop = unfinished_.begin(); drop != unfinished_.end(); ++drop) {
        if (drop->target != d[0]) continue;
        Qt::DropAction took = drop->toolkit;
        if (drop->finishSays && !(d[1] & 1))
            took = Qt::IgnoreAction;
        else if (drop->finishSays && d[2] != actionMove_)
            took = Qt::CopyAction;
        for (auto& [context, call] : drop->waiting)
            if (context) QTimer::singleShot(0, context, [call = std::move(call), took] { call(took); });
        const bool last = drop->id == lastDrop_;
        unfinished_.erase(drop);
        return last;
    }
    return false;
}

// The XDND version a target window speaks; one that does not say is taken to speak the latest.
int DropFinishes::xdndVersion(xcb_window_t window) const
{
    xcb_get_property_reply_t* aware = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, aware_, XCB_ATOM_ATOM, 0, 1), nullptr);
    int version = 5;
    if (aware && aware->format == 32 && xcb_get_property_value_length(aware) == 4)
        version = int(*static_cast<const std::uint32_t*>(xcb_get_property_value(aware)));
    free(aware);
    return version;
}

}  // namespace formrt::qt
