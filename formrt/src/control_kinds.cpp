#include "control_kinds.h"

#include "formrt/error.h"
#include "formrt/kind_headers.h"

namespace formrt {

namespace {

#define FORMRT_KIND_ENTRY(K) controlKind<K>(ControlKind::K),
constexpr ControlKindEntry kinds[] = {FORMRT_KINDS(FORMRT_KIND_ENTRY)};
#undef FORMRT_KIND_ENTRY

}  // namespace

const ControlKindEntry& controlKindOf(const ControlDesign& design)
{
    for (const auto& k : kinds)
        if (k.kind == design.kind) return k;
    raise(ErrorCode::InvalidArgument, "'" + design.name + "': this kind of control is not supported");
}

}  // namespace formrt
