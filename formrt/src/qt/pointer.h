#pragma once
// The form's own pointer over its window: the standard arrow, a cross-hair or a picture.
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include "formrt/picture.h"
#include "formrt/types.h"

namespace formrt::qt {

class FormPointer {
public:
    explicit FormPointer(QWidget& window) : window_(&window) {}

    // Shows `pointer` (one of Pointers); `icon` for Pointers::Custom. Showing what is
    // already shown does nothing, and the pointer made from a picture is kept for as long
    // as that same picture comes back: making a system cursor is costly.
    // A picture is shown at the desktop's pointer size for `scale` (see toCursor).
    void show(Integer pointer, const Picture& icon, double scale);

private:
    QPointer<QWidget> window_;
    bool shown_ = false;
    Integer pointer_ = 0;
    Picture icon_;      // shown with Pointers::Custom
    Picture madeFrom_;  // the picture `made_` shows
    double madeScale_ = 0;
    QCursor made_;
};

}  // namespace formrt::qt
