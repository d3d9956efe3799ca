#pragma once
// Properties read and written like fields (`Label1(i).Top = ...`). A write is checked,
// stored, then handed to the owner so the widget follows.
#include <functional>
#include <type_traits>
#include <utility>

#include "formrt/runtime_key.h"
#include "formrt/value.h"

namespace formrt {

template <class T>
class Property {
    // Text is kept shared: a text handed over in a value, or by another holder, is not
    // copied (see SharedText).
    static constexpr bool isText = std::is_same_v<T, String>;
    using Stored = std::conditional_t<isText, SharedText, T>;

public:
    using Hook = std::function<void(const T&)>;

    explicit Property(T initial = T{}) : value_(std::move(initial)) {}
    Property(const Property&) = delete;

    Property& operator=(const T& v) { return set(Stored(v)); }
    // A value that is going away is taken, not copied: a large text is held once.
    Property& operator=(T&& v) { return set(Stored(std::move(v))); }
    Property& operator=(const char* v) requires isText { return set(Stored(v)); }
    // A value's text is shared with the value.
    Property& operator=(const Value& v) requires isText { return set(v.text()); }
    Property& operator=(const Property& other) { return set(other.value_); }

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // Runtime side: `check` may raise before the value is taken; `changed` runs after.
    void setHooks(RuntimeKey, Hook check, Hook changed)
    {
        check_ = std::move(check);
        changed_ = std::move(changed);
    }
    // Runtime side: a change made by the user through the widget, not by the program.
    void update(RuntimeKey, T v) { value_ = Stored(std::move(v)); }

protected:
    // A kind's property (KindProperty) sets its own hooks, and copies another's value
    // without them.
    void hook(Hook check, Hook changed)
    {
        check_ = std::move(check);
        changed_ = std::move(changed);
    }
    void copyValue(const Property& other) { value_ = other.value_; }

private:
    Property& set(Stored v)
    {
        if (check_) check_(v);
        value_ = std::move(v);
        // The hook's own hold: a text it is shown stays alive if the property is set again
        // while it runs.
        if (changed_) changed_(Stored(value_));
        return *this;
    }

    Stored value_;
    Hook check_;
    Hook changed_;
};

// A property the program only reads, computed when read.
template <class T>
class ReadOnly {
public:
    explicit ReadOnly(std::function<T()> get) : get_(std::move(get)) {}
    ReadOnly(const ReadOnly&) = delete;
    T get() const { return get_(); }
    operator T() const { return get_(); }

private:
    std::function<T()> get_;
};

}  // namespace formrt
