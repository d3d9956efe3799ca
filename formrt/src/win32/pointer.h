#pragma once
// The one owner of the pointer's shape over the form: the form's own pointer (MousePointer,
// MouseIcon) and, while an in-window drag runs, the drag's.
#include <windows.h>

#include "formrt/picture.h"
#include "formrt/types.h"

namespace formrt::win32 {

// A system cursor made from a picture, pointing with its hot spot, at the scale's pointer
// size (32 screen pixels a side at 1, 48 at 1.5, 64 at 2): the file's image of that size
// where it has one, else the picture scaled to it (an icon still pointing with its centre,
// a cursor with the pixel that holds the centre of its own hot pixel). Raises
// InvalidPicture for a picture the system cannot take.
HCURSOR toCursor(const Picture& picture, double scale);

class FormPointer {
public:
    FormPointer() = default;
    ~FormPointer();
    FormPointer(const FormPointer&) = delete;
    FormPointer& operator=(const FormPointer&) = delete;

    // The form's pointer, one of Pointers; `icon` for Pointers::Custom. The cursor made
    // from a picture is kept for as long as that same picture comes back.
    void show(Integer pointer, const Picture& icon, double scale);
    // The drag's pointer until endDrag: `icon`, or the system's arrow for an empty picture.
    void showDrag(const Picture& icon, double scale);
    void endDrag();
    // What the form's client area shows now.
    HCURSOR shown() const { return dragging_ ? drag_ : form_; }

private:
    static void retire(HCURSOR old, HCURSOR next);

    HCURSOR form_ = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR made_ = nullptr;  // from madeFrom_, at madeScale_
    Picture madeFrom_;
    double madeScale_ = 0;
    HCURSOR drag_ = nullptr;
    HCURSOR dragMade_ = nullptr;
    bool dragging_ = false;
};

}  // namespace formrt::win32
