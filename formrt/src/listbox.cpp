/*
 * Keeps a list's entries in items_, which is the master copy, and mirrors them to the peer when
 * there is one.
 */
#include "formrt/listbox.h"

#include "formrt/error.h"
#include "members.h"
#include "runtime_keys.h"

namespace formrt {

ListBox::ListBox(Form& form, const ControlDesign& design) : Control(form, design)
{
    // The range is read from items_ at each check, so it follows the list: three entries allow -1
    // to 2, an empty list only -1.
    ListIndex.setCheck(runtime, [this](std::string_view name, const Integer& v) {
        checkRange(name, v, -1, static_cast<Integer>(int(items_.size()) - 1));
    });
}

void ListBox::AddItem(const String& item, std::optional<Integer> position)
{
    const Integer at = position.value_or(static_cast<Integer>(items_.size()));
    if (at < 0 || size_t(at) > items_.size())
        raise(ErrorCode::InvalidArgument, "AddItem: position " + std::to_string(at) +
                                              " is outside 0 to " + std::to_string(items_.size()));
    // Stops at 32767 entries, so the highest index is 32766 and still fits 16 bits.
    if (items_.size() >= size_t(INT16_MAX))
        raise(ErrorCode::Overflow, "AddItem: the list is full");
    items_.insert(items_.begin() + at, item);
    // The selected entry keeps its selection when an entry goes in above it.
    if (ListIndex >= at) ListIndex.update(runtime, static_cast<Integer>(ListIndex + 1));
    // The entry goes in before the index is sent, so the index already counts it.
    if (auto* p = peerAs<ListBoxPeer>()) {
        p->insertItem(at, item);
        p->setListIndex(ListIndex);
    }
}

String ListBox::List(Integer index) const
{
    if (index < 0 || size_t(index) >= items_.size()) return {};
    return items_[size_t(index)];
}

std::span<const Control::MemberEntry> ListBox::members() const
{
    static constexpr MemberEntry table[] = {
        defaultMember("Text"),
    };
    return table;
}

// Gives a new peer the entries added before it existed, ahead of the base's own sync. Expects a
// ListBoxPeer to be attached.
void ListBox::syncPeer()
{
    auto* p = peerAs<ListBoxPeer>();
    for (size_t i = 0; i < items_.size(); ++i) p->insertItem(int(i), items_[i]);
    Control::syncPeer();
}

}  // namespace formrt
