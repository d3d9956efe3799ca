#pragma once
// The drop side of a text box: an OLE drop target on its window. The box answers drags over
// it (the effect the keys ask for, or none where it takes no such drop); a drop raises
// OLEDragDrop, and the effect written there goes back to the source.
#include <windows.h>
#include <ole2.h>

#include "formrt/textbox.h"
#include "formrt/units.h"

namespace formrt::win32 {

// Takes drops on `window` for `box` while `accepts`: registered with OLE (on the thread
// that called OleInitialize), revoked with forget() or at its end.
class TextDropTarget {
public:
    TextDropTarget(TextBox& box, HWND window, const Units& units);
    ~TextDropTarget();
    TextDropTarget(const TextDropTarget&) = delete;
    TextDropTarget& operator=(const TextDropTarget&) = delete;

    void accept(bool accepts);
    // The window is going: revoked while it still is one.
    void forget();

private:
    class Target;
    Target* target_;
    HWND window_;
    bool registered_ = false;
};

// The runtime's shift mask and buttons of OLE's key state (MK_*).
Integer shiftOfKeys(DWORD keys);
Integer buttonsOfKeys(DWORD keys);

}  // namespace formrt::win32
