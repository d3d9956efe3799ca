#pragma once
// A multi-line text box that drags its selection to other programs and takes text dropped
// from them, through the desktop's own drag and drop.
#include <optional>

#include "formrt/control.h"
#include "formrt/dataobject.h"

namespace formrt {

// OLEDragMode.
namespace OLEDragModes {
constexpr Integer Manual = 0;     // the box starts no drag by itself
constexpr Integer Automatic = 1;  // dragging the selection with the mouse starts one
}  // namespace OLEDragModes

// OLEDropMode.
namespace OLEDropModes {
constexpr Integer None = 0;       // accepts no drop
constexpr Integer Manual = 1;     // accepts every drop; OLEDragDrop decides
constexpr Integer Automatic = 2;  // accepts drops that carry text
}  // namespace OLEDropModes

using OLEStartDragHandler = std::function<void(DataObject& Data, Long& AllowedEffects)>;
using OLEDragDropHandler = std::function<void(DataObject& Data, Long& Effect, Integer Button,
                                              Integer Shift, Single X, Single Y)>;

class TextBoxPeer : public ControlPeer {
public:
    virtual void setText(const String& text) = 0;
    virtual String selectedText() const = 0;
    virtual void setAcceptsDrops(Boolean accepts) = 0;
    // Puts dropped text in at a point of the box (twips from its top-left).
    virtual void insertAt(const String& text, Single x, Single y) = 0;
};

class TextBox : public Control {
public:
    TextBox(Form& form, const ControlDesign& design);

    KindProperty<String> Text{*this, "Text", &TextBoxPeer::setText};
    // The text the user has selected; nothing is selected in a box without a widget.
    KindReadOnly<String> SelText{*this, "SelText", [this] {
        auto* p = peerAs<TextBoxPeer>();
        return p ? p->selectedText() : String();
    }};
    KindProperty<Integer> OLEDragMode{*this, "OLEDragMode", notShown, OLEDragModes::Manual};
    KindProperty<Integer> OLEDropMode{*this, "OLEDropMode", +[](TextBoxPeer& p, const Integer& mode) {
        p.setAcceptsDrops(mode != OLEDropModes::None);
    }, OLEDropModes::None};

    OLEStartDragHandler OLEStartDrag;
    OLEDragDropHandler OLEDragDrop;

    // Runtime side -------------------------------------------------------------------

    // The user changed the text through the widget.
    void userEdited(RuntimeKey key, String text) { Text.update(key, std::move(text)); }

    // The user drags `selection` out of the box: raises OLEStartDrag and returns what the
    // drag offers and the effects it allows; nothing when no drag must start.
    struct DragOffer {
        String text;
        Long allowedEffects;
    };
    std::optional<DragOffer> beginOLEDrag(RuntimeKey, const String& selection);
    // The desktop's drag that beginOLEDrag offered is over. It took the release of the
    // press that began it, so the box hears no MouseUp. False when the form has ended.
    bool oleDragEnded(RuntimeKey);

    // Whether a drag offering `data` may be dropped here.
    bool acceptsDrop(RuntimeKey, const DataObject& data) const;
    // The effect a drag over the box asks for with `shift` held, where the toolkit's target
    // chooses it (OLE): none where the box takes no such drop, else a copy with Ctrl alone
    // held and a move otherwise, or the one of them the source allows.
    Long dragEffect(RuntimeKey, const DataObject& data, Long allowed, Integer shift) const;
    // A drop, as the toolkit reports it.
    struct DropInput {
        Long allowed;        // the effects the source allows
        Long proposed;       // the effect the keys ask for
        Integer button = 0;  // the buttons and keys held
        Integer shift = 0;
        Single x = 0, y = 0;  // twips from the box's top-left
    };
    // A drop of `data`: raises OLEDragDrop and returns the effect to report to the source,
    // one of the allowed effects or None.
    Long drop(RuntimeKey, DataObject& data, const DropInput& input);

protected:
    std::span<const MemberEntry> members() const override;
};

}  // namespace formrt
