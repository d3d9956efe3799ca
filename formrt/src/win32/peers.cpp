// The Win32 peer of a control, from its kind's entry: `makeCheckBoxPeer`, defined in the
// kind's checkbox_peer.cpp, for the kind CheckBox (peers.h, in the file the build makes for
// it).
#include "peers.h"

namespace formrt::win32 {

MadePeer makePeer(Control& control, const PeerSite& site)
{
    const KindEntry* kind = control.kind().entry();
    if (!kind || !kind->layer) return {};
    return kind->layer->make(control, site);
}

}  // namespace formrt::win32
