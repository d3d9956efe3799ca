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

// Makes the widget and peer of a control, as a child of `parent`.
std::unique_ptr<ControlPeer> createPeer(Control& control, QWidget* parent, const Units& units);

}  // namespace formrt::qt
