// The command button on BUTTON.
#include "formrt/commandbutton.h"
#include "window_peer.h"

namespace formrt::win32 {

namespace {

// A press that begins an automatic drag never reaches the button: the form window
// swallows it, so the button is neither shown down nor clicked.
class CommandButtonWindowPeer : public WindowPeer<CommandButtonPeer> {
public:
    using WindowPeer::WindowPeer;
    void setCaption(const String& caption) override { SetWindowTextW(window(), widen(caption).c_str()); }
};

}  // namespace

MadePeer makeCommandButtonPeer(CommandButton&, const PeerSite& site)
{
    return made(std::make_unique<CommandButtonWindowPeer>(makeChild(site, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP),
                                                          site.units));
}

}  // namespace formrt::win32
