// The Win32 peer of each control kind: one line a kind, naming the function its peer file
// defines.
#include "formrt/commandbutton.h"
#include "formrt/label.h"
#include "formrt/listbox.h"
#include "formrt/textbox.h"
#include "window_peer.h"

namespace formrt::win32 {

MadePeer makeLabelPeer(Label& label, const PeerSite& site);
MadePeer makeListBoxPeer(ListBox& list, const PeerSite& site);
MadePeer makeCommandButtonPeer(CommandButton& button, const PeerSite& site);
MadePeer makeTextBoxPeer(TextBox& box, const PeerSite& site);

namespace {

struct PeerKind {
    ControlKind kind;
    MadePeer (*make)(Control& control, const PeerSite& site);
};

template <class T, MadePeer (*make)(T&, const PeerSite&)>
constexpr PeerKind peerKind(ControlKind kind)
{
    return {kind, [](Control& control, const PeerSite& site) { return make(static_cast<T&>(control), site); }};
}

constexpr PeerKind kinds[] = {
    peerKind<Label, makeLabelPeer>(ControlKind::Label),
    peerKind<ListBox, makeListBoxPeer>(ControlKind::ListBox),
    peerKind<CommandButton, makeCommandButtonPeer>(ControlKind::CommandButton),
    peerKind<TextBox, makeTextBoxPeer>(ControlKind::TextBox),
};

}  // namespace

MadePeer makePeer(Control& control, const PeerSite& site)
{
    for (const auto& k : kinds)
        if (k.kind == control.kind()) return k.make(control, site);
    return {};
}

}  // namespace formrt::win32
