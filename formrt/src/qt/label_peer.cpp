#include <QLabel>

#include "formrt/label.h"
#include "widget_peer.h"

namespace formrt::qt {

namespace {

class LabelWidgetPeer : public WidgetPeer<LabelPeer, QLabel> {
public:
    using WidgetPeer::WidgetPeer;
    void setCaption(const String& caption) override { w()->setText(QString::fromStdString(caption)); }
    void setBorderStyle(Integer style) override
    {
        w()->setFrameStyle(style == BorderStyles::FixedSingle ? QFrame::Box | QFrame::Plain
                                                              : QFrame::NoFrame);
        w()->setLineWidth(1);
    }
};

}  // namespace

std::unique_ptr<ControlPeer> createLabelPeer(Label& label, QWidget* parent, const Units& units)
{
    auto* widget = new QLabel(parent);
    widget->setObjectName(QString::fromStdString(label.name()));
    widget->setTextFormat(Qt::PlainText);  // a caption is text, never markup
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    widget->setWordWrap(true);
    return std::make_unique<LabelWidgetPeer>(widget, units);
}

}  // namespace formrt::qt
