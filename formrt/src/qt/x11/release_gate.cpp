/*
 * Runs the toolkit's drag while an event filter on the same connection sorts the X messages that
 * belong to it. A drag starts by resetting the parts that hold the release, watch for an unseen
 * one and serve the text, then blocks in the toolkit's exec, during which the filter and the mouse
 * hold do their work. A drop on another program can outlast that call, so the text is served until
 * its finish arrives. The free functions at the end reach the single gate, and a file-wide pointer
 * tells whether a drag is under way.
 */
#include "x11/release_gate.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QWindow>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <xcb/xcb.h>

#include "x11/connection.h"
#include "x11/drag_selection.h"
#include "x11/drop_finish.h"
#include "x11/no_target.h"
#include "x11/release_hold.h"
#include "x11/unseen_release.h"

namespace formrt::qt {

namespace {

// The values index both atomNames and atoms_, so the order here must match the names below. A name
// left out would still compile and leave a null pointer for strlen in make().
enum Atom {
    Status, Finished, Aware, ActionMove, Selection, Targets, Utf8String, Utf8Text, PlainText, Latin1String, Text,
    Enter, Position, Drop, Leave, WindowManager, AtomCount
};
constexpr std::array<const char*, AtomCount> atomNames = {
    "XdndStatus", "XdndFinished", "XdndAware", "XdndActionMove", "XdndSelection", "TARGETS",
    "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT",
    "XdndEnter", "XdndPosition", "XdndDrop", "XdndLeave", "WM_S0"};

// The gate of this program's drags on X11, through which the toolkit's drag runs. It hands
// the X server's messages for a drag to the part that answers them, each its own room: the
// held release (release_hold.h), the drop's finish (drop_finish.h), the drag's text for
// whoever asks (drag_selection.h), the end of a drag whose release went to another window
// system (unseen_release.h) and the window where a drag has no target (no_target.h).
class ReleaseGate;
ReleaseGate* running = nullptr;  // the gate of the drag under way, if any

class ReleaseGate : public QAbstractNativeEventFilter {
public:
    static ReleaseGate* instance()
    {
        // Made once, and a null result is kept too: if the first call finds no X11 connection,
        // later calls won't look again.
        static ReleaseGate* gate = make();
        return gate;
    }

    Qt::DropAction exec(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
    {
        running = this;
        hold_.begin();
        unseen_.begin();
        selection_.begin(drag.mimeData() ? drag.mimeData()->data(QStringLiteral("text/plain;charset=utf-8"))
                                         : QByteArray());
        // Blocks until the drag ends; events handled meanwhile come back through nativeEventFilter
        // and hold().
        const Qt::DropAction done = drag.exec(allowed, preferred);
        running = nullptr;
        unseen_.end();
        noTarget_.hide();
        // The target may still ask for the text after the drop, so the selection ends here only
        // when no finish is awaited; otherwise the filter ends it. A release over this program's
        // own window passes 0, since the last answerer is then not the target.
        if (!finishes_.dragEnded(done, hold_.releasedOverOwn() ? 0 : hold_.answerer())) selection_.end();
        // Ended otherwise (Escape) while a release waited: it goes to the window as usual.
        hold_.end();
        return done;
    }

    bool hold(QObject* receiver, QEvent* event) { return hold_.hold(receiver, event); }

    void whenFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took)
    {
        finishes_.whenFinished(done, context, std::move(took));
    }

    // Returning true keeps a message from the toolkit. The 0x7f mask drops the bit that marks
    // events sent by another client, which would otherwise match no case.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            const auto& request = *reinterpret_cast<const xcb_selection_request_event_t*>(event);
            if (!selection_.serve(request)) return false;
            if (running == this && !hold_.releaseSeen()) unseen_.textGiven(request, hold_.answerer());
            return true;
        }
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (m->format != 32) return false;
        if (noTarget_.answer(*m)) return true;
        if (unseen_.message(*m, running == this)) return true;
        // Not tied to a running drag, because the finish can arrive after exec has returned. The
        // toolkit still gets this message and the status below.
        if (m->type == atoms_[Finished] && finishes_.finished(m->data.data32)) selection_.end();
        if (m->type == atoms_[Status] && running == this) hold_.answered(m->data.data32);
        return false;
    }

private:
    static ReleaseGate* make()
    {
        xcb_connection_t* c = x11Connection();
        if (!c) return nullptr;
        std::array<xcb_intern_atom_cookie_t, AtomCount> asked;
        // All requests go out before the first reply is read, so the sixteen atoms cost about one
        // round trip.
        for (std::size_t i = 0; i < AtomCount; ++i)
            asked[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(atomNames[i])), atomNames[i]);
        std::array<xcb_atom_t, AtomCount> atoms{};
        bool all = true;
        for (std::size_t i = 0; i < AtomCount; ++i) {
            xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, asked[i], nullptr);
            // A failed reply doesn't stop the loop: the remaining replies still have to be
            // collected and freed.
            all = all && atom;
            if (atom) atoms[i] = atom->atom;
            free(atom);
        }
        if (!all) return nullptr;
        auto* gate = new ReleaseGate(c, atoms);  // lives as long as the application's connection
        qGuiApp->installNativeEventFilter(gate);
        return gate;
    }

    ReleaseGate(xcb_connection_t* c, const std::array<xcb_atom_t, AtomCount>& atoms)
        : atoms_(atoms),
          noTarget_(c),
          hold_(c, [this](QPoint root) { noTarget_.follow(root); }),
          finishes_(c, atoms[Aware], atoms[ActionMove]),
          selection_(c, {atoms[Selection], atoms[Targets], atoms[Utf8String], atoms[Utf8Text], atoms[PlainText],
                         atoms[Latin1String], atoms[Text]}),
          unseen_(c, {atoms[Enter], atoms[Position], atoms[Drop], atoms[Leave], atoms[Finished], atoms[Targets],
                      atoms[WindowManager]})
    {
    }

    std::array<xcb_atom_t, AtomCount> atoms_;
    NoTargetWindow noTarget_;
    ReleaseHold hold_;
    DropFinishes finishes_;
    DragSelection selection_;
    UnseenRelease unseen_;
};

}  // namespace

bool releaseGateRuns() { return ReleaseGate::instance(); }

// Needs releaseGateRuns() to have returned true, as the gate is used without a null check; the
// same holds for whenGatedDropFinished.
Qt::DropAction execGatedDrag(QDrag& drag, Qt::DropActions allowed, Qt::DropAction preferred)
{
    return ReleaseGate::instance()->exec(drag, allowed, preferred);
}

void whenGatedDropFinished(Qt::DropAction done, QObject* context, std::function<void(Qt::DropAction)> took)
{
    ReleaseGate::instance()->whenFinished(done, context, std::move(took));
}

// Outside a drag nothing is held, and no gate is created just to find that out.
bool holdGatedRelease(QObject* receiver, QEvent* event) { return running && running->hold(receiver, event); }

}  // namespace formrt::qt
