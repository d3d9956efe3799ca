#pragma once
// The control kinds a form is built from: an entry for each kind of formrt/kinds.h makes
// both its controls and its control arrays.
#include <memory>

#include "formrt/control_array.h"
#include "formrt/design.h"

namespace formrt {

struct ControlKindEntry {
    ControlKind kind;
    std::unique_ptr<Control> (*make)(Form& form, const ControlDesign& design);
    std::unique_ptr<ControlArrayBase> (*makeArray)(Form& form, String name);
};

template <class T>
constexpr ControlKindEntry controlKind(ControlKind kind)
{
    return {kind,
            [](Form& form, const ControlDesign& design) -> std::unique_ptr<Control> {
                return std::make_unique<T>(form, design);
            },
            [](Form& form, String name) -> std::unique_ptr<ControlArrayBase> {
                return std::make_unique<ControlArray<T>>(form, std::move(name));
            }};
}

// The entry of the design row's kind; a kind without one is a runtime error naming the row.
const ControlKindEntry& controlKindOf(const ControlDesign& design);

}  // namespace formrt
