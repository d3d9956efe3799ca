#pragma once
// The Qt layer's part of a control kind: the peer its controls get.
#include "control_kinds.h"
#include "widget_peer.h"

namespace formrt {

struct LayerKind {
    qt::MadePeer (*make)(Control& control, const qt::PeerSite& site);
};

}  // namespace formrt

// The kind K with its peer: the file the build makes for K in this layer.
#define FORMRT_LAYER_KIND(K) FORMRT_DEFINE_LAYER_KIND(qt, K)
