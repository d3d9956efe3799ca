#pragma once
// Controls that share one name and one set of handlers, told apart by a 16-bit index.
#include <functional>
#include <map>
#include <memory>

#include "formrt/control.h"

namespace formrt {

using IndexedMouseHandler =
    std::function<void(Integer Index, Integer Button, Integer Shift, Single X, Single Y)>;
using IndexedDragOverHandler =
    std::function<void(Integer Index, Control& Source, Single X, Single Y, Integer State)>;
using IndexedDragDropHandler =
    std::function<void(Integer Index, Control& Source, Single X, Single Y)>;

class ControlArrayBase {
public:
    virtual ~ControlArrayBase() = default;
    const String& name() const { return name_; }

    IndexedMouseHandler MouseDown, MouseMove, MouseUp;
    IndexedDragOverHandler DragOver;
    IndexedDragDropHandler DragDrop;

    bool isLoaded(Integer index) const { return elements_.count(index) != 0; }
    Control& element(Integer index) const;
    // Loads element `index` as a copy of the lowest loaded element, hidden.
    Control& loadElement(Integer index);

    // Runtime side: takes a designed element.
    void adopt(RuntimeKey, Control& element);

protected:
    ControlArrayBase(Form& form, String name) : form_(form), name_(std::move(name)) {}

private:
    void wire(Control& element, Integer index);
    Form& form_;
    String name_;
    std::map<Integer, Control*> elements_;
};

template <class T>
class ControlArray : public ControlArrayBase {
public:
    ControlArray(Form& form, String name) : ControlArrayBase(form, std::move(name)) {}
    T& operator()(Integer index) const { return static_cast<T&>(element(index)); }
    T& Load(Integer index) { return static_cast<T&>(loadElement(index)); }
};

}  // namespace formrt
