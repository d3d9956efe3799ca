#pragma once
// The Qt layer's part of a control kind: the peer its controls get.
#include "control_kinds.h"
#include "widget_peer.h"

namespace formrt {

struct LayerKind {
    qt::MadePeer (*make)(Control& control, const qt::PeerSite& site);
};

}  // namespace formrt

// The kind K with its peer, `makeKPeer` of the kind's k_peer.cpp: all of the file the
// build makes for K in this layer.
#define FORMRT_LAYER_KIND(K)                                                        \
    namespace formrt::qt {                                                          \
    MadePeer make##K##Peer(K& control, const PeerSite& site);                       \
    }                                                                               \
    namespace formrt {                                                              \
    namespace {                                                                     \
    constexpr LayerKind layerOf##K{[](Control& control, const qt::PeerSite& site) { \
        return qt::make##K##Peer(static_cast<K&>(control), site);                   \
    }};                                                                             \
    }                                                                               \
    }                                                                               \
    FORMRT_DEFINE_KIND(K, &layerOf##K)
