#pragma once
// A value of any of the runtime's types, as late-bound member access hands them over, with
// the runtime's conversions and its equality.
#include <memory>
#include <variant>

#include "formrt/types.h"

namespace formrt {

// A text that its copies share instead of copying: it never changes once made, so whoever
// holds one keeps what it was given when another holder is given another text. A dropped
// text of many megabytes is held once by the data object, the handler's value and the box.
class SharedText {
public:
    SharedText() = default;
    SharedText(String text);
    SharedText(const char* text) : SharedText(String(text)) {}

    const String& get() const;
    operator const String&() const { return get(); }
    // The text out of a holder that is going away: moved when no one else shares it.
    String take() &&;

private:
    std::shared_ptr<String> text_;  // null for the empty text; never changed once made
};

class Value {
public:
    Value() = default;  // Empty
    Value(Boolean b) : v_(b) {}
    Value(Integer i) : v_(i) {}
    Value(Long l) : v_(l) {}
    Value(Single s) : v_(s) {}
    Value(double d) : v_(d) {}
    Value(String s) : v_(SharedText(std::move(s))) {}
    Value(const char* s) : v_(SharedText(s)) {}
    Value(SharedText s) : v_(std::move(s)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool isString() const { return std::holds_alternative<SharedText>(v_); }
    bool isNumeric() const { return !isEmpty() && !isString(); }

    // Conversions raise TypeMismatch for a text that is no number, Overflow out of range.
    double toDouble() const;
    Single toSingle() const;
    Integer toInteger() const;
    Long toLong() const;
    Boolean toBoolean() const;
    String toString() const&;
    // A text moves out of a value that is going away: a large one is not copied.
    String toString() &&;
    // As toString, a text's storage shared, not copied.
    SharedText text() const;

    operator Single() const { return toSingle(); }
    operator String() const { return toString(); }
    operator Boolean() const { return toBoolean(); }

    // Equality of values of any type: texts exactly (length and characters, case counts),
    // numbers by value, Empty as the empty text or zero; a text never equals a number.
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, Boolean, Integer, Long, Single, double, SharedText> v_;
};

// Nearest integer, halves to even; outside the type's range is an Overflow error.
Integer CInt(double x);
Long CLng(double x);

}  // namespace formrt
