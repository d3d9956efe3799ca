#include "formrt/msgbox.h"

#include "formrt/error.h"
#include "formrt/form.h"
#include "runtime_keys.h"

namespace formrt {

MessageBoxRequest messageBox(const String& prompt, Integer style, const String& title)
{
    MessageBoxRequest box{prompt, MsgBoxIcon::None, title};
    switch (style) {
    case MsgBoxStyles::OkOnly: break;
    case MsgBoxStyles::OkOnly + MsgBoxStyles::Information: box.icon = MsgBoxIcon::Information; break;
    default: raise(ErrorCode::InvalidArgument, "message box style " + std::to_string(style) + " is not supported");
    }
    return box;
}

Integer Form::MsgBox(const String& prompt, Integer style, const String& title)
{
    const MessageBoxRequest box = messageBox(prompt, style, title);
    // Without a window there is nobody to ask: the box counts as closed with its one button.
    if (peer_) {
        peer_->messageBox(box);
        settlePointer();
    }
    return MsgBoxResults::Ok;
}

void Form::settlePointer()
{
    // The form hears no input while the box is up, so the release of the press that
    // opened it went by unheard: what the mouse holds now decides whether the press,
    // and a drag it began, still stand.
    if (peer_->heldButtons() != 0) return;
    endPress(runtime);
    if (dragSource_) endDrag(runtime, *dragSource_, false);
}

}  // namespace formrt
