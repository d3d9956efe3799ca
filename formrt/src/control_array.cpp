/*
 * Maps indexes to the controls of one array and funnels their events into the array's shared
 * handlers. A new element is cloned from an existing one, handed to the form, which returns the
 * reference kept here, and then adopted, which records it and wires its events.
 */
#include "formrt/control_array.h"

#include "formrt/error.h"
#include "formrt/form.h"
#include "runtime_keys.h"

namespace formrt {

Control& ControlArrayBase::element(Integer index) const
{
    auto it = elements_.find(index);
    if (it == elements_.end())
        raise(ErrorCode::ArrayElementMissing,
              "Control array element '" + name_ + "(" + std::to_string(index) + ")' doesn't exist");
    return *it->second;
}

Control& ControlArrayBase::loadElement(Integer index)
{
    if (elements_.empty())
        raise(ErrorCode::ArrayElementMissing, "Control array '" + name_ + "' has no element to copy");
    if (isLoaded(index))
        raise(ErrorCode::AlreadyLoaded,
              "Object already loaded: '" + name_ + "(" + std::to_string(index) + ")'");
    auto copy = elements_.begin()->second->clone(index);
    // Done before the form gets the copy, so a widget attached from then on starts hidden through
    // syncPeer.
    copy->Visible.update(runtime, false);
    Control& added = form_.add(runtime, std::move(copy));
    adopt(runtime, added);
    return added;
}

void ControlArrayBase::adopt(RuntimeKey, Control& element)
{
    // The element must carry an index, since the optional is read unchecked.
    const Integer index = *element.index();
    elements_[index] = &element;
    wire(element, index);
}

void ControlArrayBase::wire(Control& element, Integer index)
{
    // Each element hands its events to the array's one handler, with its index first.
    element.MouseDown = [this, index](Integer b, Integer s, Single x, Single y) {
        // The array's handler is looked up when the event fires, so one assigned after wiring
        // still works. The lambdas hold this, so the array must not move while its elements can
        // raise events.
        if (MouseDown) MouseDown(index, b, s, x, y);
    };
    element.MouseMove = [this, index](Integer b, Integer s, Single x, Single y) {
        if (MouseMove) MouseMove(index, b, s, x, y);
    };
    element.MouseUp = [this, index](Integer b, Integer s, Single x, Single y) {
        if (MouseUp) MouseUp(index, b, s, x, y);
    };
    element.DragOver = [this, index](Control& src, Single x, Single y, Integer state) {
        if (DragOver) DragOver(index, src, x, y, state);
    };
    element.DragDrop = [this, index](Control& src, Single x, Single y) {
        if (DragDrop) DragDrop(index, src, x, y);
    };
}

}  // namespace formrt
