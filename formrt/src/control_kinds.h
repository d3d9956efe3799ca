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
