#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <cmath>

#include "convert.h"
#include "formrt/label.h"
#include "widget_peer.h"

namespace formrt::qt {

namespace {

// A label whose single-line frame is one screen pixel thick at any scale. Under a scale of
// Qt's own (QT_SCALE_FACTOR) the toolkit's frame line is a logical pixel, which covers
// one or two screen pixels by where it falls; there the label draws its frame itself, on
// the first and last screen pixels it shows, with the text as far inside as before.
class FramedLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setBox(bool box)
    {
        box_ = box;
        // The toolkit keeps a frame's width as the contents margins: they go first.
        setContentsMargins(0, 0, 0, 0);
        if (!box) {
            setFrameStyle(QFrame::NoFrame);
            return;
        }
        setFrameStyle(QFrame::Box | QFrame::Plain);
        const bool own = devicePixelRatioF() != 1;
        setLineWidth(own ? 0 : 1);
        if (own) setContentsMargins(1, 1, 1, 1);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ScreenChangeInternal && box_) setBox(true);  // another scale
        return QLabel::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        if (!box_ || lineWidth() != 0) return;
        const double r = devicePixelRatioF();
        // The screen pixels this label shows: those whose corner lies inside it.
        const QPoint at = mapTo(window(), QPoint(0, 0));
        const auto first = [r](int edge) { return int(std::ceil(edge * r - 1e-9)); };
        const int x0 = first(at.x()), x1 = first(at.x() + width()) - 1;
        const int y0 = first(at.y()), y1 = first(at.y() + height()) - 1;
        // Screen pixels, in this label's logical coordinates.
        const auto pixels = [&](int dx, int dy, int w, int h) {
            return QRectF(dx / r - at.x(), dy / r - at.y(), w / r, h / r);
        };
        QPainter painter(this);
        const QColor ink = palette().color(foregroundRole());
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        painter.fillRect(pixels(x0, y0, w, 1), ink);
        painter.fillRect(pixels(x0, y1, w, 1), ink);
        painter.fillRect(pixels(x0, y0, 1, h), ink);
        painter.fillRect(pixels(x1, y0, 1, h), ink);
    }

private:
    bool box_ = false;
};

class LabelWidgetPeer : public WidgetPeer<LabelPeer, FramedLabel> {
public:
    using WidgetPeer::WidgetPeer;
    void setCaption(const String& caption) override { w()->setText(fromUtf8(caption)); }
    void setBorderStyle(Integer style) override { w()->setBox(style == BorderStyles::FixedSingle); }
};

}  // namespace

MadePeer makeLabelPeer(Label&, const PeerSite& site)
{
    auto* widget = new FramedLabel(site.parent);
    widget->setTextFormat(Qt::PlainText);  // a caption is text, never markup
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget->setWordWrap(true);
    return made(std::make_unique<LabelWidgetPeer>(widget, site.units));
}

}  // namespace formrt::qt
