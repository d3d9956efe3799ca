// The Qt peer of a control, from its kind's entry: `makeCheckBoxPeer`, defined in the kind's
// checkbox_peer.cpp, for the kind CheckBox (peers.h, in the file the build makes for it).
#include "peers.h"

#include "convert.h"

namespace formrt::qt {

MadePeer makePeer(Control& control, const PeerSite& site)
{
    const KindEntry* kind = control.kind().entry();
    if (!kind || !kind->layer) return {};
    MadePeer made = kind->layer->make(control, site);
    made.qt->widget()->setObjectName(objectNameOf(control));
    return made;
}

}  // namespace formrt::qt
