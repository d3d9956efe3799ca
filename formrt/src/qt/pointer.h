#pragma once
// The one owner of the pointer's shape over the form: the form's own pointer (MousePointer,
// MouseIcon) and, while an in-window drag runs, the drag's.
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include "formrt/picture.h"
#include "formrt/types.h"

namespace formrt::qt {

class FormPointer {
public:
    explicit FormPointer(QWidget& window) : window_(&window) {}
    ~FormPointer() { endDrag(); }
    FormPointer(const FormPointer&) = delete;
    FormPointer& operator=(const FormPointer&) = delete;

    // Shows `pointer` (one of Pointers); `icon` for Pointers::Custom. Showing what is
    // already shown does nothing, and the pointer made from a picture is kept for as long
    // as that same picture comes back: making a system cursor is costly.
    // A picture is shown at the desktop's pointer size for `scale` (see toCursor).
    void show(Integer pointer, const Picture& icon, double scale);

    // The drag's pointer, `icon` or the toolkit's drag pointer for an empty picture, until
    // endDrag; the form's own comes back then. It is the application's pointer, not the
    // window's: the controls' widgets keep pointers of their own (a text box's I-beam),
    // which a drag's must cover.
    void showDrag(const Picture& icon, double scale);
    void endDrag();

private:
    QPointer<QWidget> window_;
    bool shown_ = false;
    Integer pointer_ = 0;
    Picture icon_;      // shown with Pointers::Custom
    Picture madeFrom_;  // the picture `made_` shows
    double madeScale_ = 0;
    QCursor made_;
    bool dragging_ = false;
};

}  // namespace formrt::qt
