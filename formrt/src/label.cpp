/*
 * Fills a label's caption from its design row, limits BorderStyle to None or FixedSingle, and
 * makes Caption the member its bare name reads.
 */
#include "formrt/label.h"

#include "members.h"
#include "runtime_keys.h"

namespace formrt {

Label::Label(Form& form, const ControlDesign& design) : Control(form, design)
{
    Caption.update(runtime, design.caption);
    BorderStyle.setCheck(runtime, oneOf({BorderStyles::None, BorderStyles::FixedSingle}));
}

std::span<const Control::MemberEntry> Label::members() const
{
    static constexpr MemberEntry table[] = {
        defaultMember("Caption"),
    };
    return table;
}

}  // namespace formrt
