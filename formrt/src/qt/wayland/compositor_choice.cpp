#include "wayland/compositor_choice.h"

#include "platform.h"

namespace formrt::qt {

namespace {

// The action the source of this program's drag under way heard last.
Qt::DropAction heard = Qt::IgnoreAction;

}  // namespace

void followCompositorChoice(QDrag& drag)
{
    if (!platformChoosesDropFromKeys()) return;
    heard = Qt::IgnoreAction;
    QObject::connect(&drag, &QDrag::actionChanged, [](Qt::DropAction action) { heard = action; });
}

Qt::KeyboardModifiers dropKeys(const QDropEvent& drop)
{
    if (!platformChoosesDropFromKeys() || !drop.source()) return drop.modifiers();
    switch (heard) {
    case Qt::CopyAction: return Qt::ControlModifier;
    case Qt::MoveAction: return Qt::NoModifier;
    default: return drop.modifiers();
    }
}

}  // namespace formrt::qt
