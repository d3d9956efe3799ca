#include "formrt/label.h"

#include "formrt/error.h"

namespace formrt {

Label::Label(Form& form, const ControlDesign& design) : Control(form, design), Caption(design.caption)
{
    Caption.setHooks({}, [this](const String& c) {
        if (auto* p = peerAs<LabelPeer>()) p->setCaption(c);
    });
    BorderStyle.setHooks(
        [](const Integer& v) {
            if (v != BorderStyles::None && v != BorderStyles::FixedSingle)
                raise(ErrorCode::InvalidPropertyValue,
                      "Invalid property value: BorderStyle " + std::to_string(v));
        },
        [this](const Integer& v) {
            if (auto* p = peerAs<LabelPeer>()) p->setBorderStyle(v);
        });
}

std::unique_ptr<Control> Label::clone(Integer index) const
{
    ControlDesign d = designOf(index);
    d.caption = Caption;
    auto copy = std::make_unique<Label>(form(), d);
    copy->BorderStyle.update(BorderStyle);
    return copy;
}

std::span<const Control::MemberEntry> Label::members() const
{
    static const MemberEntry table[] = {
        {"", [](Control& c) { return Value(static_cast<Label&>(c).Caption.get()); },
         [](Control& c, const Value& v) { static_cast<Label&>(c).Caption = v.toString(); }, nullptr},
        {"Caption", [](Control& c) { return Value(static_cast<Label&>(c).Caption.get()); },
         [](Control& c, const Value& v) { static_cast<Label&>(c).Caption = v.toString(); }, nullptr},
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
