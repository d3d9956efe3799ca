#pragma once
// The pointer over the form after a text box's drag or menu held it. The toolkit may not
// hear that the pointer left the box meanwhile: it then counts the pointer in the box still
// and leaves the box's I-beam on the window wherever the pointer goes next.
#include <QAbstractScrollArea>

namespace formrt::qt {

// Tells the window that the pointer left the box, then what it is over now.
void repairPointer(QAbstractScrollArea& box);

// The same once the menu the box just opened (if any) is gone: while it is open it holds
// the pointer, which may be over the form once it is gone, and the window does not always
// hear of that.
void repairPointerAfterMenu(QAbstractScrollArea& box);

}  // namespace formrt::qt
