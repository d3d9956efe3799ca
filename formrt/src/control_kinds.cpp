/*
 * Turns a design row into its kind's entry, so Form::build can call make without a null check.
 */
#include "control_kinds.h"

#include "formrt/error.h"

namespace formrt {

const KindEntry& controlKindOf(const ControlDesign& design)
{
    if (!design.kind.entry())
        raise(ErrorCode::InvalidArgument, "'" + design.name + "': this kind of control is not supported");
    return *design.kind.entry();
}

}  // namespace formrt
