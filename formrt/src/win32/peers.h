#pragma once
// The Win32 layer's part of a control kind: the peer its controls get.
#include "control_kinds.h"
#include "window_peer.h"

namespace formrt {

struct LayerKind {
    win32::MadePeer (*make)(Control& control, const win32::PeerSite& site);
};

}  // namespace formrt

// The kind K with its peer: the file the build makes for K in this layer.
#define FORMRT_LAYER_KIND(K) FORMRT_DEFINE_LAYER_KIND(win32, K)
