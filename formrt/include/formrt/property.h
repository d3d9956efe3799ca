#pragma once
// Properties read and written like fields (`Label1(i).Top = ...`). A write is checked,
// stored, then handed to the owner so the widget follows.
#include <functional>
#include <utility>

#include "formrt/runtime_key.h"

namespace formrt {

template <class T>
class Property {
public:
    using Hook = std::function<void(const T&)>;

    explicit Property(T initial = T{}) : value_(std::move(initial)) {}
    Property(const Property&) = delete;

    Property& operator=(const T& v)
    {
        if (check_) check_(v);
        value_ = v;
        if (changed_) changed_(value_);
        return *this;
    }
    // A value that is going away is taken, not copied: a large text is held once.
    Property& operator=(T&& v)
    {
        if (check_) check_(v);
        value_ = std::move(v);
        if (changed_) changed_(value_);
        return *this;
    }
    Property& operator=(const Property& other) { return *this = other.get(); }

    const T& get() const { return value_; }
    operator const T&() const { return value_; }

    // Runtime side: `check` may raise before the value is taken; `changed` runs after.
    void setHooks(RuntimeKey, Hook check, Hook changed)
    {
        check_ = std::move(check);
        changed_ = std::move(changed);
    }
    // Runtime side: a change made by the user through the widget, not by the program.
    void update(RuntimeKey, T v) { value_ = std::move(v); }

private:
    T value_;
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
