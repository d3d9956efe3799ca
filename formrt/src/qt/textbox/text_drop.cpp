#include "textbox/text_drop.h"

#include "convert.h"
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

void answerTextDrag(const TextBox& box, QDragMoveEvent& e)
{
    const DataObject data = dataOf(e.mimeData());
    if (!box.acceptsDrop(runtime, data) || effectsOf(e.possibleActions()) == DropEffects::None) return e.ignore();
    e.acceptProposedAction();
}

void dropText(TextBox& box, const Units& units, QDropEvent& e, QPoint at)
{
    DataObject data = dataOf(e.mimeData());
    const Long effect = box.drop(runtime, data,
                                 {effectsOf(e.possibleActions()), effectsOf(e.proposedAction()), buttonMask(e.buttons()),
                                  shiftMask(dropKeys(e)), Single(units.toTwips(at.x())), Single(units.toTwips(at.y()))});
    if (effect == DropEffects::None) return e.ignore();
    // Another program's text moved here: it goes from there before the drop is done.
    if (effect == DropEffects::Move && !e.source()) askDropSourceToDelete();
    e.setDropAction(actionOf(effect));
    e.accept();
}

}  // namespace formrt::qt
