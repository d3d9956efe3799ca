#pragma once
// The Win32 layer's part of a control kind: the peer its controls get.
#include "control_kinds.h"
#include "window_peer.h"

namespace formrt {

struct LayerKind {
    win32::MadePeer (*make)(Control& control, const win32::PeerSite& site);
};

}  // namespace formrt

// The kind K with its peer, `makeKPeer` of the kind's k_peer.cpp: all of the file the
// build makes for K in this layer.
#define FORMRT_LAYER_KIND(K)                                                           \
    namespace formrt::win32 {                                                          \
    MadePeer make##K##Peer(K& control, const PeerSite& site);                          \
    }                                                                                  \
    namespace formrt {                                                                 \
    namespace {                                                                        \
    constexpr LayerKind layerOf##K{[](Control& control, const win32::PeerSite& site) { \
        return win32::make##K##Peer(static_cast<K&>(control), site);                   \
    }};                                                                                \
    }                                                                                  \
    }                                                                                  \
    FORMRT_DEFINE_KIND(K, &layerOf##K)
