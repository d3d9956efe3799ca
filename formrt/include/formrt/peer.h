#pragma once
// The narrow interfaces between the core and the toolkit. Geometry is in twips: the
// toolkit converts. A core object without a peer (tests without a display) still works.
#include <memory>

#include "formrt/msgbox.h"
#include "formrt/picture.h"
#include "formrt/types.h"

namespace formrt {

class Control;

struct Size {
    Single width = 0, height = 0;
};

class ControlPeer {
public:
    virtual ~ControlPeer() = default;
    virtual void setGeometry(Single left, Single top, Single width, Single height) = 0;
    virtual void setVisible(Boolean visible) = 0;
};

class FormPeer {
public:
    virtual ~FormPeer() = default;
    virtual void setCaption(const String& caption) = 0;
    // The window's outer size in twips, frame and title bar included, as the window
    // system has it now.
    virtual Size outerSize() const = 0;
    // Shows the box modal to the program; returns once the user has closed it.
    virtual void messageBox(const MessageBoxRequest& box) = 0;
    // The mouse buttons held now (Button mask), as the window system last told: input
    // to the form stops while a box is up, releases included.
    virtual Integer heldButtons() const = 0;
    // The pointer for the whole of an in-window drag; an empty picture: the toolkit's own.
    virtual void beginDragPointer(const Picture& icon) = 0;
    virtual void endDragPointer() = 0;
    // Makes the widget of a control loaded after the form was shown.
    virtual std::unique_ptr<ControlPeer> createPeer(Control& control) = 0;
};

}  // namespace formrt
