#pragma once
// What the window system gives a form, and which one a form starts on.
#include <functional>
#include <string>

#include "formrt/design.h"

namespace formrt::qt {

// Whether the platform lets an ordinary window take the pointer. A Wayland compositor gives
// no grab but to popups, and needs none: while a button is held it sends the moves and the
// release to the pressed window anyway.
bool platformGrabsPointer();

// Whether the platform's drag pointer tells a drag under way and whether it will be taken
// (X11's drag pointers). A Wayland compositor keeps the pointer as it was: a drag there
// carries an image of what it drags.
bool platformShowsDragPointer();

// Whether a system drag's end waits until the target is done with the drop (Wayland: the
// data source hears the drop finished or cancelled), so a target that took the text has
// asked for it by then. An X11 drag ends at the drop; the target asks for the text after.
bool platformEndsDragWhenTargetIsDone();

// Whether the compositor, not the drop, sees the keys held during a system drag and
// chooses its action from them (Wayland).
bool platformChoosesDropFromKeys();

// The platform a form should start on when the user chose none, or "" to leave the
// toolkit's own choice. env(name) reads an environment variable, "" when unset.
//
// The toolkit's Wayland plugin does not give a text box's drag and drop what it needs:
// the source of a drag is never told that the target moved the text, and a drop does not
// see the keys held. A form with a text box therefore starts on XWayland (the X11
// platform) where a Wayland session offers one whose display answers(DISPLAY); one that
// cannot be reached leaves the form on Wayland.
std::string platformFor(const FormDesign& design, const std::function<std::string(const char*)>& env,
                        const std::function<bool(const std::string&)>& answers);

// Whether an X server takes a connection at `display`, with the authority the environment
// names, as the toolkit's X11 platform would connect.
bool displayAnswers(const std::string& display);

// Applies platformFor to this process before the application starts.
void choosePlatform(const FormDesign& design);

}  // namespace formrt::qt
