#pragma once
// What the window system gives a form.
//
// A form runs on the platform the toolkit chooses, natively on Wayland too: there a text
// box's drag reaches and takes text from native programs, which it cannot from XWayland
// on every compositor, and the runtime makes up for what the toolkit's Wayland plugin
// does not give a drag (see platformEndsDragWhenTargetIsDone, platformChoosesDropFromKeys).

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

}  // namespace formrt::qt
