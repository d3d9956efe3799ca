#include "textbox/text_drop.h"

#include <memory>

#include "convert.h"
#include "platform.h"
#include "runtime_keys.h"
#include "textbox/text_mime.h"
#include "wayland/compositor_choice.h"
#include "x11/drop_delete.h"

namespace formrt::qt {

void acceptTextDrops(QAbstractScrollArea& editor, bool accepts)
{
    if (accepts) watchDropsFromOtherPrograms();
    editor.setAcceptDrops(accepts);
    editor.viewport()->setAcceptDrops(accepts);
}

namespace {

// The action a drop of `data` onto `box` with `keys` held takes unless its handler says
// otherwise.
Qt::DropAction keyedAction(const TextBox& box, const DataObject& data, Qt::KeyboardModifiers keys,
                           Qt::DropActions possible)
{
    return actionOf(box.dragEffect(runtime, data, effectsOf(possible), shiftMask(keys)));
}

// What a drop of this program's own drag carries, kept for its decision after the drop:
// the drag lets go of its data once it has ended.
std::shared_ptr<QMimeData> copyOf(const QMimeData& mime)
{
    auto copy = std::make_shared<QMimeData>();
    for (const QString& format : mime.formats()) copy->setData(format, mime.data(format));
    return copy;
}

}  // namespace

void answerTextDrag(const TextBox& box, QDragMoveEvent& e)
{
    const DataObject data = dataOf(e.mimeData());
    if (!box.acceptsDrop(runtime, data) || effectsOf(e.possibleActions()) == DropEffects::None) return e.ignore();
    if (!platformChoosesDropFromKeys()) return e.acceptProposedAction();
    // The compositor goes by this answer (sway, KWin) unless the keys it sees ask otherwise
    // (mutter): it is what the keys ask for, a move when none are held.
    e.setDropAction(keyedAction(box, data, dragKeys(e), e.possibleActions()));
    e.accept();
}

void dropText(TextBox& box, QObject& widget, const Units& units, QDropEvent& e, QPoint at)
{
    const Qt::DropActions possible = e.possibleActions();
    const Integer buttons = buttonMask(e.buttons());
    const Single x(units.toTwips(at.x())), y(units.toTwips(at.y()));
    if (decidedAfterDrop(e)) {
        // Taken for now; the box decides once the keys held at the drop are known, and the
        // source, this program, hears it then.
        deferOwnDrop(widget, [&box, mime = copyOf(*e.mimeData()), possible, buttons, x, y](Qt::KeyboardModifiers keys) {
            DataObject data = dataOf(mime.get());
            const Long allowed = effectsOf(possible);
            const Integer shift = shiftMask(keys);
            return actionOf(box.drop(runtime, data,
                                     {allowed, box.dragEffect(runtime, data, allowed, shift), buttons, shift, x, y}));
        });
        e.setDropAction(keyedAction(box, dataOf(e.mimeData()), dragKeys(e), possible));
        e.accept();
        return;
    }
    DataObject data = dataOf(e.mimeData());
    const Qt::DropAction proposed =
        platformChoosesDropFromKeys() ? keyedAction(box, data, dropKeys(e), possible) : e.proposedAction();
    const Long effect = box.drop(runtime, data,
                                 {effectsOf(possible), effectsOf(proposed), buttons, shiftMask(dropKeys(e)), x, y});
    if (effect == DropEffects::None) return e.ignore();
    // Another program's text moved here: it goes from there before the drop is done.
    if (effect == DropEffects::Move && !e.source()) askDropSourceToDelete();
    e.setDropAction(actionOf(effect));
    e.accept();
}

}  // namespace formrt::qt
