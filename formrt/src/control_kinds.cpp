/*
 * Picks the table row whose functions build a control, or a control array, of the kind a design
 * names.
 */
#include "control_kinds.h"

#include "formrt/commandbutton.h"
#include "formrt/error.h"
#include "formrt/label.h"
#include "formrt/listbox.h"
#include "formrt/textbox.h"

namespace formrt {

namespace {

// One line a kind.
constexpr ControlKindEntry kinds[] = {
    controlKind<Label>(ControlKind::Label),
    controlKind<ListBox>(ControlKind::ListBox),
    controlKind<CommandButton>(ControlKind::CommandButton),
    controlKind<TextBox>(ControlKind::TextBox),
};

}  // namespace

const ControlKindEntry& controlKindOf(const ControlDesign& design)
{
    // The rows have static storage, so the returned reference stays valid; a kind with no row
    // falls through to the error.
    for (const auto& k : kinds)
        if (k.kind == design.kind) return k;
    raise(ErrorCode::InvalidArgument, "'" + design.name + "': this kind of control is not supported");
}

}  // namespace formrt
