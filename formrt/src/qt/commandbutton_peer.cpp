#include <QPushButton>

#include "formrt/commandbutton.h"
#include "widget_peer.h"

namespace formrt::qt {

namespace {

// A press that begins an automatic drag never reaches the button: the form window
// swallows it, so the button is neither shown down nor clicked.
class CommandButtonWidgetPeer : public WidgetPeer<CommandButtonPeer, QPushButton> {
public:
    using WidgetPeer::WidgetPeer;
    void setCaption(const String& caption) override { w()->setText(QString::fromStdString(caption)); }
};

}  // namespace

std::unique_ptr<ControlPeer> createCommandButtonPeer(CommandButton& button, QWidget* parent,
                                                     const Units& units)
{
    auto* widget = new QPushButton(parent);
    widget->setObjectName(QString::fromStdString(button.name()));
    return std::make_unique<CommandButtonWidgetPeer>(widget, units);
}

}  // namespace formrt::qt
