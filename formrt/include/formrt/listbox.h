#pragma once
#include <vector>

#include "formrt/control.h"

namespace formrt {

class ListBoxPeer : public ControlPeer {
public:
    virtual void insertItem(int position, const String& text) = 0;
    virtual void setListIndex(int index) = 0;  // -1: no entry selected
};

class ListBox : public Control {
public:
    ListBox(Form& form, const ControlDesign& design);

    // Inserts `item` at the zero-based `position`; no position appends.
    void AddItem(const String& item, std::optional<Integer> position = {});
    // The selected entry's text, or the empty text when none is selected.
    KindReadOnly<String> Text{*this, "Text", [this] { return ListIndex >= 0 ? items_[size_t(ListIndex.get())] : String(); }};
    // A new element has no entries, so nothing selected.
    KindProperty<Integer> ListIndex{*this, "ListIndex", &ListBoxPeer::setListIndex, -1, OnLoad::AsNew};
    KindReadOnly<Integer> ListCount{*this, "ListCount", [this] { return static_cast<Integer>(items_.size()); }};
    String List(Integer index) const;

    // Runtime side: the user selected an entry (-1: none).
    void userSelected(RuntimeKey key, int index) { ListIndex.update(key, static_cast<Integer>(index)); }

protected:
    std::span<const MemberEntry> members() const override;
    void syncPeer() override;

private:
    std::vector<String> items_;
};

}  // namespace formrt
