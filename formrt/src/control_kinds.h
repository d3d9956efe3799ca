#pragma once
// The control kinds a form is built from: the entry of each kind of formrt/kinds.h makes
// both its controls and its control arrays, and holds its toolkit layer's part.
#include <memory>

#include "formrt/control_array.h"
#include "formrt/design.h"

namespace formrt {

// A kind's part in a toolkit layer (its peer), which each layer defines in its peers.h;
// null where the kind is linked without a toolkit.
struct LayerKind;

struct KindEntry {
    std::unique_ptr<Control> (*make)(Form& form, const ControlDesign& design);
    std::unique_ptr<ControlArrayBase> (*makeArray)(Form& form, String name);
    const LayerKind* layer;
};

template <class T>
constexpr KindEntry kindEntry(const LayerKind* layer)
{
    return {[](Form& form, const ControlDesign& design) -> std::unique_ptr<Control> {
                return std::make_unique<T>(form, design);
            },
            [](Form& form, String name) -> std::unique_ptr<ControlArrayBase> {
                return std::make_unique<ControlArray<T>>(form, std::move(name));
            },
            layer};
}

// The entry of the design row's kind; a row without one is a runtime error naming it.
const KindEntry& controlKindOf(const ControlDesign& design);

}  // namespace formrt

// Defines ControlKind::K with its entry, the layer's part given: in a file of its own that
// the build makes, which a program links only when its design names the kind.
#define FORMRT_DEFINE_KIND(K, LAYER)                          \
    namespace formrt {                                        \
    namespace {                                               \
    constexpr KindEntry entryOf##K = kindEntry<K>(LAYER);     \
    }                                                         \
    constinit const ControlKind ControlKind::K{&entryOf##K}; \
    }

// A toolkit layer's part of a kind, in the layer's namespace NS: its LayerKind (the layer's
// peers.h) holds `make`, which gives a control of the kind its peer, `NS::makeKPeer` of the
// kind's k_peer.cpp. All of the file the build makes for K in that layer.
#define FORMRT_DEFINE_LAYER_KIND(NS, K)                                             \
    namespace formrt::NS {                                                          \
    MadePeer make##K##Peer(K& control, const PeerSite& site);                       \
    }                                                                               \
    namespace formrt {                                                              \
    namespace {                                                                     \
    constexpr LayerKind layerOf##K{[](Control& control, const NS::PeerSite& site) { \
        return NS::make##K##Peer(static_cast<K&>(control), site);                   \
    }};                                                                             \
    }                                                                               \
    }                                                                               \
    FORMRT_DEFINE_KIND(K, &layerOf##K)
