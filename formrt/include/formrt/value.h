#pragma once
// A value of any of the runtime's types, as late-bound member access hands them over, with
// the runtime's conversions and its equality.
#include <variant>

#include "formrt/types.h"

namespace formrt {

class Value {
public:
    Value() = default;  // Empty
    Value(Boolean b) : v_(b) {}
    Value(Integer i) : v_(i) {}
    Value(Long l) : v_(l) {}
    Value(Single s) : v_(s) {}
    Value(double d) : v_(d) {}
    Value(String s) : v_(std::move(s)) {}
    Value(const char* s) : v_(String(s)) {}

    bool isEmpty() const { return std::holds_alternative<std::monostate>(v_); }
    bool isString() const { return std::holds_alternative<String>(v_); }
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

    operator Single() const { return toSingle(); }
    operator String() const { return toString(); }
    operator Boolean() const { return toBoolean(); }

    // Equality of values of any type: texts exactly (length and characters, case counts),
    // numbers by value, Empty as the empty text or zero; a text never equals a number.
    friend bool operator==(const Value& a, const Value& b);

private:
    std::variant<std::monostate, Boolean, Integer, Long, Single, double, String> v_;
};

// Nearest integer, halves to even; outside the type's range is an Overflow error.
Integer CInt(double x);
Long CLng(double x);

}  // namespace formrt
