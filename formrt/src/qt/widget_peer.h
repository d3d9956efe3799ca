#pragma once
// What every Qt peer shares: its widget, twips to pixels, and the hooks the form window
// uses to route the mouse.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "formrt/peer.h"
#include "formrt/units.h"

namespace formrt::qt {

// A control's rectangle in logical pixels, by the one rounding of its edges (Units::edge).
inline QRect pixelRect(const Units& u, double left, double top, double width, double height)
{
    const int x0 = u.edge(left), y0 = u.edge(top);
    const int x1 = u.edge(left + width), y1 = u.edge(top + height);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

// What the form window needs of a control's widget to route the mouse. Each kind's peer
// is one object with two faces: the core's interface for its kind, through which the
// control drives the widget, and this one; both are taken when the peer is made.
class QtPeer {
public:
    virtual ~QtPeer() = default;
    virtual QWidget* widget() const = 0;
    // The widgets that receive this control's mouse events (a scroll area's viewport too).
    virtual QList<QWidget*> inputWidgets() const { return {widget()}; }
    // A press the widget answers itself before the program hears of it; true when the
    // widget must not see the press as well.
    virtual bool pressed(QWidget* /*receiver*/, QPointF /*pos*/) { return false; }
};

// The common base of the peers: `Interface` is the kind's peer interface in the core, `W`
// the widget, owned by the peer.
template <class Interface, class W>
class WidgetPeer : public Interface, public QtPeer {
public:
    WidgetPeer(W* widget, const Units& units) : widget_(widget), units_(units) {}
    ~WidgetPeer() override { delete widget_.data(); }

    void setGeometry(Single left, Single top, Single width, Single height) override
    {
        widget_->setGeometry(pixelRect(units_, left, top, width, height));
    }
    void setVisible(Boolean visible) override { widget_->setVisible(visible); }
    QWidget* widget() const override { return widget_; }

protected:
    W* w() const { return widget_; }
    const Units& units() const { return units_; }

private:
    QPointer<W> widget_;
    const Units& units_;
};

// Where a peer's widget goes: a child of the form's client area, at the form's units.
struct PeerSite {
    QWidget* parent;
    const Units& units;
};

// A peer as made: the object, once as the core holds it and once as the form window does.
struct MadePeer {
    std::unique_ptr<ControlPeer> peer;
    QtPeer* qt = nullptr;
};

template <class P>
MadePeer made(std::unique_ptr<P> peer)
{
    QtPeer* qt = peer.get();
    return {std::move(peer), qt};
}

// Makes the widget and peer of a control by its kind (peers.cpp, from the kind's entry); the
// widget is named after the control. A kind without a peer makes none.
MadePeer makePeer(Control& control, const PeerSite& site);

}  // namespace formrt::qt
