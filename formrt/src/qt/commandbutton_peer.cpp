#include <QPushButton>

#include "convert.h"
#include "formrt/commandbutton.h"
#include "widget_peer.h"

namespace formrt::qt {

namespace {

// A press that begins an automatic drag never reaches the button: the form window
// swallows it, so the button is neither shown down nor clicked.
class CommandButtonWidgetPeer : public WidgetPeer<CommandButtonPeer, QPushButton> {
public:
    using WidgetPeer::WidgetPeer;
    void setCaption(const String& caption) override { w()->setText(fromUtf8(caption)); }
};

}  // namespace

MadePeer makeCommandButtonPeer(CommandButton&, const PeerSite& site)
{
    return made(std::make_unique<CommandButtonWidgetPeer>(new QPushButton(site.parent), site.units));
}

}  // namespace formrt::qt
