#pragma once
// A form's design as data: the frame and a table of controls in twips.
#include <optional>
#include <vector>

#include "formrt/kinds.h"
#include "formrt/types.h"

namespace formrt {

struct KindEntry;

// A kind of formrt/kinds.h, `ControlKind::TextBox`. Each constant is defined beside the
// kind's peer in the toolkit layer, so a program links the code and the peer of only the
// kinds its design names. The default is no kind, which no control can be made of.
class ControlKind {
public:
    constexpr ControlKind() = default;
#define FORMRT_KIND_CONSTANT(K) static const ControlKind K;
    FORMRT_KINDS(FORMRT_KIND_CONSTANT)
#undef FORMRT_KIND_CONSTANT

    // What makes the kind's controls (formrt/src/control_kinds.h); null for no kind.
    const KindEntry* entry() const { return entry_; }
    friend bool operator==(const ControlKind&, const ControlKind&) = default;

private:
    // Only the constants' definitions make a kind (FORMRT_DEFINE_KIND).
    constexpr explicit ControlKind(const KindEntry* entry) : entry_(entry) {}
    const KindEntry* entry_ = nullptr;
};

// One row of the design table.
struct ControlDesign {
    ControlDesign() = default;
    ControlDesign(String name, ControlKind kind, std::optional<Integer> index, String caption,
                  Single left, Single top, Single width, Single height)
        : name(std::move(name)), kind(kind), index(index), caption(std::move(caption)), left(left),
          top(top), width(width), height(height)
    {
    }

    String name;
    ControlKind kind;  // none: a row the runtime cannot build
    std::optional<Integer> index;  // set: element of the control array `name`
    String caption;                // Caption, or Text for a text box
    Single left = 0, top = 0, width = 0, height = 0;
    Boolean multiLine = false;
    Integer tabIndex = 0;
};

struct FormDesign {
    String caption = "Form1";
    Single clientWidth = 4680;
    Single clientHeight = 3195;
    std::vector<ControlDesign> controls;
};

}  // namespace formrt
