#pragma once
// A control kind's properties, each declared once. The member's declaration gives its name
// (`Source["Caption"]` reads and writes it), how the widget shows it and whether a control
// array's Load copies it; the control does the rest: it pushes every change and, when the
// widget is made, every property to the widget, and copies each one into a new element.
#include <functional>
#include <string_view>
#include <type_traits>

#include "formrt/peer.h"
#include "formrt/property.h"
#include "formrt/value.h"

namespace formrt {

class Control;

// One of a kind's properties as its control knows it: by name, to copy and to show.
class DeclaredProperty {
public:
    DeclaredProperty(const DeclaredProperty&) = delete;
    DeclaredProperty& operator=(const DeclaredProperty&) = delete;

    std::string_view name() const { return name_; }
    virtual Value read() const = 0;
    virtual bool writable() const { return false; }
    virtual void write(const Value&) {}
    // Into the same property of a new element of the control's array, unchecked.
    virtual void copyTo(DeclaredProperty& /*same*/) const {}
    // Onto the control's newly made widget.
    virtual void show(ControlPeer& /*peer*/) const {}

protected:
    DeclaredProperty(Control& owner, std::string_view name);  // joins the owner's list
    ~DeclaredProperty() = default;
    ControlPeer* peer() const;  // the owner's widget, once it has one

private:
    Control& owner_;
    std::string_view name_;
};

// A property the widget does not show (it only changes what the runtime does).
struct NotShown {};
inline constexpr NotShown notShown;

// What a control array's Load does with a property: copies it, or leaves it as a new
// control of the kind has it (a list's selection, whose entries are not copied).
enum class OnLoad { Copied, AsNew };

// `KindProperty<String> Caption{*this, "Caption", &LabelPeer::setCaption};`: the owner, the
// name, how the widget shows it (a setter of the kind's peer, a function of the peer and
// the value, or `notShown`), then optionally its first value and OnLoad::AsNew.
template <class T>
class KindProperty : public Property<T>, public DeclaredProperty {
    using Show = std::function<void(ControlPeer&, const T&)>;

public:
    // The values it takes: raises for any other, told the property's name.
    using Check = std::function<void(std::string_view name, const T&)>;

    template <class P, class A>
    KindProperty(Control& owner, std::string_view name, void (P::*setter)(A), T initial = T{},
                 OnLoad load = OnLoad::Copied)
        : KindProperty(owner, name, Show([setter](ControlPeer& p, const T& v) { (static_cast<P&>(p).*setter)(v); }),
                       std::move(initial), load)
    {
    }
    template <class P>
    KindProperty(Control& owner, std::string_view name, void (*show)(P&, const T&), T initial = T{},
                 OnLoad load = OnLoad::Copied)
        : KindProperty(owner, name, Show([show](ControlPeer& p, const T& v) { show(static_cast<P&>(p), v); }),
                       std::move(initial), load)
    {
    }
    KindProperty(Control& owner, std::string_view name, NotShown, T initial = T{}, OnLoad load = OnLoad::Copied)
        : KindProperty(owner, name, Show(), std::move(initial), load)
    {
    }

    using Property<T>::operator=;
    KindProperty& operator=(const KindProperty& other)
    {
        Property<T>::operator=(other);
        return *this;
    }

    // Runtime side.
    void setCheck(RuntimeKey, Check check)
    {
        this->hook([this, check = std::move(check)](const T& v) { check(name(), v); }, changed());
    }

    Value read() const override { return Value(this->get()); }
    bool writable() const override { return true; }
    void write(const Value& v) override
    {
        if constexpr (std::is_same_v<T, String>)
            *this = v;  // shares the value's text
        else if constexpr (std::is_same_v<T, Integer>)
            *this = v.toInteger();
        else if constexpr (std::is_same_v<T, Single>)
            *this = v.toSingle();
        else if constexpr (std::is_same_v<T, Boolean>)
            *this = v.toBoolean();
        else
            static_assert(std::is_same_v<T, String>, "a kind's property of a type no value converts to");
    }
    void copyTo(DeclaredProperty& same) const override
    {
        if (load_ == OnLoad::Copied) static_cast<KindProperty&>(same).copyValue(*this);
    }
    void show(ControlPeer& peer) const override
    {
        if (show_) show_(peer, this->get());
    }

private:
    KindProperty(Control& owner, std::string_view name, Show show, T initial, OnLoad load)
        : Property<T>(std::move(initial)), DeclaredProperty(owner, name), show_(std::move(show)), load_(load)
    {
        this->hook({}, changed());
    }
    typename Property<T>::Hook changed()
    {
        return [this](const T& v) {
            if (ControlPeer* p = peer(); p && show_) show_(*p, v);
        };
    }

    Show show_;
    OnLoad load_;
};

// A property the program only reads, computed when read: `KindReadOnly<Integer> ListCount{
// *this, "ListCount", [this] { return ...; }};`. Neither copied nor shown.
template <class T>
class KindReadOnly : public ReadOnly<T>, public DeclaredProperty {
public:
    KindReadOnly(Control& owner, std::string_view name, std::function<T()> get)
        : ReadOnly<T>(std::move(get)), DeclaredProperty(owner, name)
    {
    }
    Value read() const override { return Value(this->get()); }
};

}  // namespace formrt
