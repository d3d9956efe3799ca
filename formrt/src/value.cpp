#include "formrt/value.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "formrt/error.h"

namespace formrt {

namespace {

// rint rounds halves to even under the default rounding mode, which nothing here changes.
template <class T>
T roundToInteger(double x)
{
    // NaN would pass both range tests below, since its comparisons are false, and casting it to an
    // integer is undefined.
    if (!std::isfinite(x)) raise(ErrorCode::Overflow, "Overflow");
    // Rounding comes before the range test, so 2.5 gives 2, 3.5 gives 4, and a value just above
    // the maximum that rounds down to it still fits.
    const double r = std::rint(x);
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        raise(ErrorCode::Overflow, "Overflow");
    return static_cast<T>(r);
}

double parseNumber(const String& s)
{
    size_t used = 0;
    double d = 0;
    try {
        // stod throws for text without a number and for one beyond a double's range, such as
        // "1e999"; both become TypeMismatch.
        d = std::stod(s, &used);
    } catch (const std::exception&) {
        raise(ErrorCode::TypeMismatch, "Type mismatch");
    }
    while (used < s.size() && s[used] == ' ') ++used;
    // Trailing spaces are allowed, other leftovers are not: "12 " gives 12, while "12a" stops at
    // used = 2 and raises.
    if (used != s.size()) raise(ErrorCode::TypeMismatch, "Type mismatch");
    return d;
}

}  // namespace

SharedText::SharedText(String text)
{
    // Empty text is held as a null pointer, which get and take both read as the empty string.
    if (!text.empty()) text_ = std::make_shared<String>(std::move(text));
}

const String& SharedText::get() const
{
    static const String empty;
    return text_ ? *text_ : empty;
}

String SharedText::take() &&
{
    if (!text_) return {};
    // Alone: no other holder can see the text go. (A holder is only made by copying one.)
    if (text_.use_count() == 1) return std::move(*std::exchange(text_, nullptr));
    // Other holders still read this string, so the caller gets a copy.
    return *text_;
}

Integer CInt(double x) { return roundToInteger<Integer>(x); }
Long CLng(double x) { return roundToInteger<Long>(x); }

double Value::toDouble() const
{
    struct {
        double operator()(std::monostate) const { return 0; }
        // True counts as -1, so toInteger gives -1 for it and it equals the number -1.
        double operator()(Boolean b) const { return b ? -1 : 0; }
        double operator()(Integer i) const { return i; }
        double operator()(Long l) const { return l; }
        double operator()(Single s) const { return s; }
        double operator()(double d) const { return d; }
        double operator()(const SharedText& s) const { return parseNumber(s); }
    } visitor;
    return std::visit(visitor, v_);
}

Single Value::toSingle() const
{
    const double d = toDouble();
    // Only finite values can overflow here; infinity and NaN pass through to the Single.
    if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<Single>::max()))
        raise(ErrorCode::Overflow, "Overflow");
    return static_cast<Single>(d);
}

Integer Value::toInteger() const { return CInt(toDouble()); }
Long Value::toLong() const { return CLng(toDouble()); }

Boolean Value::toBoolean() const
{
    // Only these exact spellings count. Other text must be a number: "0" is false, "0.5" is true,
    // and "true" raises TypeMismatch.
    if (const auto* s = std::get_if<SharedText>(&v_)) {
        if (s->get() == "True") return true;
        if (s->get() == "False") return false;
    }
    return toDouble() != 0;
}

String Value::toString() const&
{
    struct {
        String operator()(std::monostate) const { return {}; }
        String operator()(Boolean b) const { return b ? "True" : "False"; }
        String operator()(Integer i) const { return std::to_string(i); }
        String operator()(Long l) const { return std::to_string(l); }
        String operator()(Single s) const { return format(s); }
        String operator()(double d) const { return format(d); }
        String operator()(const SharedText& s) const { return s; }
        static String format(double d)
        {
            char buf[32];
            // Seven significant digits: 0.1 gives "0.1" and 12345678 gives "1.234568e+07".
            std::snprintf(buf, sizeof buf, "%.7g", d);
            return buf;
        }
    } visitor;
    return std::visit(visitor, v_);
}

String Value::toString() &&
{
    if (auto* s = std::get_if<SharedText>(&v_)) return std::move(*s).take();
    return std::as_const(*this).toString();
}

SharedText Value::text() const
{
    // Text is shared with the result, not formatted anew.
    if (const auto* s = std::get_if<SharedText>(&v_)) return *s;
    return toString();
}

bool operator==(const Value& a, const Value& b)
{
    if (a.isString() && b.isString()) return std::get<SharedText>(a.v_).get() == std::get<SharedText>(b.v_).get();
    if (a.isEmpty() && b.isEmpty()) return true;
    if (a.isString() || b.isString()) {
        // Empty against a text is the empty text; a number against a text is never equal.
        const Value& other = a.isString() ? b : a;
        const String& text = std::get<SharedText>(a.isString() ? a.v_ : b.v_);
        return other.isEmpty() && text.empty();
    }
    // Empty counts as 0 here, so it equals 0 and False.
    return a.toDouble() == b.toDouble();
}

}  // namespace formrt
