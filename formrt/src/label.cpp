/*
 * Implements a label that passes Caption and BorderStyle to its peer as they change. Without a
 * peer the hooks do nothing, and syncPeer sends both values once there is one.
 */
#include "formrt/label.h"

#include "members.h"
#include "runtime_keys.h"

namespace formrt {

Label::Label(Form& form, const ControlDesign& design) : Control(form, design), Caption(design.caption)
{
    Caption.setHooks(runtime, {}, [this](const String& c) {
        if (auto* p = peerAs<LabelPeer>()) p->setCaption(c);
    });
    BorderStyle.setHooks(runtime, oneOf("BorderStyle", {BorderStyles::None, BorderStyles::FixedSingle}),
        [this](const Integer& v) {
            if (auto* p = peerAs<LabelPeer>()) p->setBorderStyle(v);
        });
}

std::unique_ptr<Control> Label::clone(Integer index) const
{
    // The current Caption replaces the designed one, and BorderStyle is copied after construction,
    // so the new element starts with what the label shows now.
    ControlDesign d = designOf(index);
    d.caption = Caption;
    auto copy = std::make_unique<Label>(form(), d);
    copy->BorderStyle.update(runtime, BorderStyle);
    return copy;
}

std::span<const Control::MemberEntry> Label::members() const
{
    static constexpr MemberEntry table[] = {
        property<&Label::Caption>("Caption"),
        defaultMember("Caption"),
    };
    return table;
}

void Label::syncPeer()
{
    auto* p = peerAs<LabelPeer>();
    p->setCaption(Caption);
    p->setBorderStyle(BorderStyle);
    Control::syncPeer();
}

}  // namespace formrt
