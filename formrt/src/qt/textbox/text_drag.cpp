#include "textbox/text_drag.h"

#include <QDrag>
#include <QPointer>
#include <memory>

#include "convert.h"
#include "drag_release.h"
#include "platform.h"
#include "runtime_keys.h"
#include "textbox/drag_image.h"
#include "textbox/dragged_text.h"
#include "textbox/editor_text.h"
#include "textbox/pointer_repair.h"
#include "textbox/text_mime.h"
#include "wayland/compositor_choice.h"

namespace formrt::qt {

void dragSelection(TextBox& box, QPlainTextEdit& editor)
{
    QTextCursor dragged = editor.textCursor();
    if (!dragged.hasSelection()) return;
    const auto offer = box.beginOLEDrag(runtime, toUtf8(withLineFeeds(dragged.selectedText())));
    if (!offer) return;
    auto* mime = new DraggedText;
    const std::shared_ptr<const bool> asked = mime->asked();
    const QString text = fromUtf8(offer->text);
    offerText(*mime, text);
    auto* drag = new QDrag(&editor);
    drag->setMimeData(mime);
    if (!platformShowsDragPointer()) {  // then the text under the pointer shows the drag
        drag->setPixmap(textDragImage(text, editor));
        drag->setHotSpot(QPoint(0, 0));
    }
    const Qt::DropActions allowed = actionsOf(offer->allowedEffects);
    const QPointer<QPlainTextEdit> alive(&editor);
    followCompositorChoice(*drag);
    // The desktop's drag runs its own event loop until the drop.
    const Qt::DropAction done = execDrag(*drag, allowed, allowed & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
    if (!alive || !box.oleDragEnded(runtime)) return;
    repairPointer(editor);
    if (!(allowed & Qt::MoveAction)) return;
    // The target moved the text: it leaves this box. Where the drag ends only once the
    // target is done with the drop, a target that never asked for the text took none.
    // The cursor follows edits made while another program's target is still at work.
    const bool taken = *asked || !platformEndsDragWhenTargetIsDone();
    whenDropFinished(done, &editor, [dragged, taken](Qt::DropAction took) mutable {
        if (took == Qt::MoveAction && taken) dragged.removeSelectedText();
    });
}

}  // namespace formrt::qt
