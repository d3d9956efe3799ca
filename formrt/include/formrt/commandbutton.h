/*
 * Adds to the base control a caption, which its peer shows on the widget.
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

    // Text set before the peer is attached is kept and sent on attaching.
    KindProperty<String> Caption{*this, "Caption", &CommandButtonPeer::setCaption};
};

}  // namespace formrt
