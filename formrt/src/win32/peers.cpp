// The Win32 peer of each control kind of formrt/kinds.h: `makeCheckBoxPeer`, defined in
// the kind's checkbox_peer.cpp, for the kind CheckBox.
#include "formrt/kind_headers.h"
#include "window_peer.h"

namespace formrt::win32 {

#define FORMRT_PEER_FACTORY(K) MadePeer make##K##Peer(K& control, const PeerSite& site);
FORMRT_KINDS(FORMRT_PEER_FACTORY)
#undef FORMRT_PEER_FACTORY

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

#define FORMRT_PEER_KIND(K) peerKind<K, make##K##Peer>(ControlKind::K),
constexpr PeerKind kinds[] = {FORMRT_KINDS(FORMRT_PEER_KIND)};
#undef FORMRT_PEER_KIND

}  // namespace

MadePeer makePeer(Control& control, const PeerSite& site)
{
    for (const auto& k : kinds)
        if (k.kind == control.kind()) return k.make(control, site);
    return {};
}

}  // namespace formrt::win32
