#pragma once
// Members reached by name other than a kind's properties (the base's, methods, the
// default member), and the checks of a property's allowed values.
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "formrt/control.h"

namespace formrt {

namespace members_detail {

template <class T>
T fromValue(const Value& v);
template <>
inline Single fromValue<Single>(const Value& v) { return v.toSingle(); }
template <>
inline Integer fromValue<Integer>(const Value& v) { return v.toInteger(); }
template <>
inline Boolean fromValue<Boolean>(const Value& v) { return v.toBoolean(); }
template <>
inline String fromValue<String>(const Value& v) { return v.toString(); }

template <class M>
struct PropertyOf;
template <class C, class T>
struct PropertyOf<Property<T> C::*> {
    using Class = C;
    using Type = T;
    static constexpr bool writable = true;
};

}  // namespace members_detail

// One of the base's properties by name: `property<&Control::Left>("Left")`. A kind's own
// are reached by their declaration (KindProperty).
template <auto P>
constexpr Control::MemberEntry property(std::string_view name)
{
    using Of = members_detail::PropertyOf<decltype(P)>;
    using C = typename Of::Class;
    Control::MemberEntry m{name};
    m.get = [](Control& c) { return Value((static_cast<C&>(c).*P).get()); };
    if constexpr (Of::writable)
        m.set = [](Control& c, const Value& v) {
            static_cast<C&>(c).*P = members_detail::fromValue<typename Of::Type>(v);
        };
    return m;
}

// A method by name, given the function that takes its arguments.
constexpr Control::MemberEntry method(std::string_view name, void (*call)(Control&, std::span<const Value>))
{
    Control::MemberEntry m{name};
    m.call = call;
    return m;
}

// The default member (`Source.value()`, the member a control's bare name reads): the
// member of that name itself, not a copy of it.
constexpr Control::MemberEntry defaultMember(std::string_view of)
{
    Control::MemberEntry m{""};
    m.aliasOf = of;
    return m;
}

// The runtime's error for a value a property does not take, naming the property, the value
// and what it takes.
[[noreturn]] void invalidPropertyValue(std::string_view property, long long value, std::string_view allowed);

// A property check: the value must be one of `allowed`.
Property<Integer>::Hook oneOf(std::string_view property, std::initializer_list<Integer> allowed);
// The same for a kind's property, which gives its own name.
KindProperty<Integer>::Check oneOf(std::initializer_list<Integer> allowed);
// The value must lie from `low` to `high`.
void checkRange(std::string_view property, Integer value, Integer low, Integer high);

}  // namespace formrt
