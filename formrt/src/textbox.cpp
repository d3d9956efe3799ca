#include "formrt/textbox.h"

#include "formrt/error.h"
#include "formrt/form.h"
#include "members.h"
#include "runtime_keys.h"

namespace formrt {

namespace {

// The effect a drop reports: one the source allows, copy where both are named. An effect
// the source does not allow leaves the one it offered.
Long reportedEffect(Long effect, Long allowed, Long offered)
{
    if (effect == DropEffects::None) return DropEffects::None;
    // Effects are bit masks, so this keeps what both sides name. A Move where only Copy is allowed
    // leaves nothing, and the result is `offered`.
    const Long granted = effect & allowed;
    if (granted & DropEffects::Copy) return DropEffects::Copy;
    if (granted & DropEffects::Move) return DropEffects::Move;
    return offered;
}

}  // namespace

TextBox::TextBox(Form& form, const ControlDesign& design) : Control(form, design)
{
    if (!design.multiLine)
        raise(ErrorCode::InvalidArgument, "'" + design.name + "': only multi-line text boxes are supported");
    Text.update(runtime, design.caption);
    OLEDragMode.setCheck(runtime, oneOf({OLEDragModes::Manual, OLEDragModes::Automatic}));
    OLEDropMode.setCheck(runtime, oneOf({OLEDropModes::None, OLEDropModes::Manual, OLEDropModes::Automatic}));
}

std::optional<TextBox::DragOffer> TextBox::beginOLEDrag(RuntimeKey, const String& selection)
{
    if (OLEDragMode != OLEDragModes::Automatic || form().ended()) return std::nullopt;
    // The box offers its selection by itself; the handler may replace it.
    DataObject data;
    data.SetData(selection, ClipboardFormats::Text);
    Long allowed = DropEffects::Copy | DropEffects::Move;
    if (OLEStartDrag && !form().runEvent(runtime, [&] { OLEStartDrag(data, allowed); })) return std::nullopt;
    allowed &= DropEffects::Copy | DropEffects::Move;
    std::optional<String> text = data.text();
    if (!text || allowed == DropEffects::None) return std::nullopt;
    return DragOffer{std::move(*text), allowed};
}

bool TextBox::oleDragEnded(RuntimeKey)
{
    if (form().ended()) return false;
    form().endPress(runtime);
    return true;
}

bool TextBox::acceptsDrop(RuntimeKey, const DataObject& data) const
{
    if (form().ended()) return false;
    switch (OLEDropMode) {
    case OLEDropModes::Manual: return true;
    // Automatic can only insert text, so it needs that format; Manual takes any data and leaves
    // the choice to the handler.
    case OLEDropModes::Automatic: return data.hasFormat(ClipboardFormats::Text);
    default: return false;
    }
}

Long TextBox::dragEffect(RuntimeKey, const DataObject& data, Long allowed, Integer shift) const
{
    if (!acceptsDrop(runtime, data)) return DropEffects::None;
    allowed &= DropEffects::Copy | DropEffects::Move;
    const Long wanted = shift == ShiftKeys::Ctrl ? DropEffects::Copy : DropEffects::Move;
    return (allowed & wanted) ? wanted : allowed == DropEffects::None ? DropEffects::None : allowed;
}

Long TextBox::drop(RuntimeKey, DataObject& data, const DropInput& in)
{
    const auto [allowed, proposed, button, shift, x, y] = in;
    if (!acceptsDrop(runtime, data)) return DropEffects::None;
    // Text that was offered but never came fails the drop: no handler, nothing changes.
    if (data.hasFormat(ClipboardFormats::Text) && !data.receive(runtime, ClipboardFormats::Text))
        return DropEffects::None;
    const Long offered = reportedEffect(proposed, allowed, DropEffects::None);
    Long effect = offered;
    if (OLEDragDrop) {
        if (!form().runEvent(runtime, [&] { OLEDragDrop(data, effect, button, shift, x, y); }))
            return DropEffects::None;
        return reportedEffect(effect, allowed, offered);
    }
    // Unhandled, an automatic box puts the text in where it was dropped; a manual one
    // did nothing with it, and says so.
    if (OLEDropMode != OLEDropModes::Automatic) return DropEffects::None;
    if (auto* p = peerAs<TextBoxPeer>())
        if (auto text = data.text()) p->insertAt(*text, x, y);
    return effect;
}

std::span<const Control::MemberEntry> TextBox::members() const
{
    static constexpr MemberEntry table[] = {
        defaultMember("Text"),
    };
    return table;
}

}  // namespace formrt
