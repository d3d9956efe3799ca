#pragma once
// A form's design as data: the frame and a table of controls in twips.
#include <optional>
#include <vector>

#include "formrt/kinds.h"
#include "formrt/types.h"

namespace formrt {

#define FORMRT_KIND_ENUMERATOR(K) K,
enum class ControlKind { FORMRT_KINDS(FORMRT_KIND_ENUMERATOR) };
#undef FORMRT_KIND_ENUMERATOR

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
    ControlKind kind = ControlKind::Label;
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
