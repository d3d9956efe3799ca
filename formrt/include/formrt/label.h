/*
 * A label has two properties of its own, caption and border style, each tied to the peer setter
 * that shows it on the widget; the border style's declared default is None, the caption's empty
 * text.
 */
#pragma once
#include "formrt/control.h"

namespace formrt {

class LabelPeer : public ControlPeer {
public:
    virtual void setCaption(const String& caption) = 0;
    virtual void setBorderStyle(Integer style) = 0;
};

// BorderStyle.
namespace BorderStyles {
constexpr Integer None = 0;
constexpr Integer FixedSingle = 1;
}  // namespace BorderStyles

class Label : public Control {
public:
    Label(Form& form, const ControlDesign& design);

    KindProperty<String> Caption{*this, "Caption", &LabelPeer::setCaption};
    KindProperty<Integer> BorderStyle{*this, "BorderStyle", &LabelPeer::setBorderStyle, BorderStyles::None};

protected:
    std::span<const MemberEntry> members() const override;
};

}  // namespace formrt
