#include "formrt/commandbutton.h"

namespace formrt {

CommandButton::CommandButton(Form& form, const ControlDesign& design)
    : Control(form, design), Caption(design.caption)
{
    Caption.setHooks({}, [this](const String& c) {
        if (auto* p = peerAs<CommandButtonPeer>()) p->setCaption(c);
    });
}

std::unique_ptr<Control> CommandButton::clone(Integer index) const
{
    ControlDesign d = designOf(index);
    d.caption = Caption;
    return std::make_unique<CommandButton>(form(), d);
}

std::span<const Control::MemberEntry> CommandButton::members() const
{
    static const MemberEntry table[] = {
        {"Caption", [](Control& c) { return Value(static_cast<CommandButton&>(c).Caption.get()); },
         [](Control& c, const Value& v) { static_cast<CommandButton&>(c).Caption = v.toString(); },
         nullptr},
    };
    return table;
}

void CommandButton::syncPeer()
{
    peerAs<CommandButtonPeer>()->setCaption(Caption);
    Control::syncPeer();
}

}  // namespace formrt
