/*
 * A text label that adds a caption and a border style to the base control, each with its own peer
 * call.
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

    Property<String> Caption;
    // Design rows have no border field, so a designed label starts unframed until code sets this.
    Property<Integer> BorderStyle{BorderStyles::None};

protected:
    std::unique_ptr<Control> clone(Integer index) const override;
    std::span<const MemberEntry> members() const override;
    void syncPeer() override;
};

}  // namespace formrt
