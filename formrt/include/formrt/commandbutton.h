/*
 * A push button that adds just a caption to the base control, with a matching peer call through
 * which the toolkit's widget can show it.
 */
#pragma once
#include "formrt/control.h"

namespace formrt {

class CommandButtonPeer : public ControlPeer {
public:
    virtual void setCaption(const String& caption) = 0;
};

class CommandButton : public Control {
public:
    CommandButton(Form& form, const ControlDesign& design);

    Property<String> Caption;

protected:
    std::unique_ptr<Control> clone(Integer index) const override;
    std::span<const MemberEntry> members() const override;
    void syncPeer() override;
};

}  // namespace formrt
