#include <QLabel>

#include "convert.h"
#include "formrt/label.h"
#include "widget_peer.h"

namespace formrt::qt {

namespace {

class LabelWidgetPeer : public WidgetPeer<LabelPeer, QLabel> {
public:
    using WidgetPeer::WidgetPeer;
    void setCaption(const String& caption) override { w()->setText(fromUtf8(caption)); }
    void setBorderStyle(Integer style) override
    {
        w()->setFrameStyle(style == BorderStyles::FixedSingle ? QFrame::Box | QFrame::Plain
                                                              : QFrame::NoFrame);
        w()->setLineWidth(1);
    }
};

}  // namespace

MadePeer makeLabelPeer(Label&, const PeerSite& site)
{
    auto* widget = new QLabel(site.parent);
    widget->setTextFormat(Qt::PlainText);  // a caption is text, never markup
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget->setWordWrap(true);
    return made(std::make_unique<LabelWidgetPeer>(widget, site.units));
}

}  // namespace formrt::qt
