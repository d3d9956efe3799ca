/*
 * Keeps a button's caption and its widget in step: a write to Caption reaches the widget at once
 * when one is attached, and attaching one later pushes the stored caption.
 */
#include "formrt/commandbutton.h"

#include "members.h"
#include "runtime_keys.h"

namespace formrt {

CommandButton::CommandButton(Form& form, const ControlDesign& design)
    : Control(form, design), Caption(design.caption)
{
    Caption.setHooks(runtime, {}, [this](const String& c) {
        if (auto* p = peerAs<CommandButtonPeer>()) p->setCaption(c);
    });
}

std::unique_ptr<Control> CommandButton::clone(Integer index) const
{
    ControlDesign d = designOf(index);
    // designOf fills only the fields common to all controls, so without this line the copy would
    // lose the caption.
    d.caption = Caption;
    return std::make_unique<CommandButton>(form(), d);
}

std::span<const Control::MemberEntry> CommandButton::members() const
{
    static constexpr MemberEntry table[] = {
        property<&CommandButton::Caption>("Caption"),
    };
    return table;
}

void CommandButton::syncPeer()
{
    peerAs<CommandButtonPeer>()->setCaption(Caption);
    Control::syncPeer();
}

}  // namespace formrt
