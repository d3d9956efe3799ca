/*
 * Builds the checks that refuse a property value outside a list or range, with one shared error
 * that says what is allowed.
 */
#include "members.h"

#include <algorithm>
#include <string>

#include "formrt/error.h"

namespace formrt {

void invalidPropertyValue(std::string_view property, long long value, std::string_view allowed)
{
    raise(ErrorCode::InvalidPropertyValue, "Invalid property value: " + std::string(property) + " " +
                                               std::to_string(value) + " (" + std::string(allowed) + ")");
}

KindProperty<Integer>::Check oneOf(std::initializer_list<Integer> allowed)
{
    std::string said;  // "0, 2 or 99"
    for (size_t i = 0; i < allowed.size(); ++i) {
        // For 0, 2 and 99, the second value is preceded by a comma and the last by "or".
        if (i > 0) said += i + 1 == allowed.size() ? " or " : ", ";
        said += std::to_string(allowed.begin()[i]);
    }
    // The values are copied into the check, since an initializer_list's array does not outlive the
    // call that made it.
    return [values = std::vector<Integer>(allowed), said](std::string_view property, const Integer& v) {
        if (std::find(values.begin(), values.end(), v) == values.end()) invalidPropertyValue(property, v, said);
    };
}

Property<Integer>::Hook oneOf(std::string_view property, std::initializer_list<Integer> allowed)
{
    // Only a view of the name is kept, so its text must outlive the hook, as a literal does.
    return [property, check = oneOf(allowed)](const Integer& v) { check(property, v); };
}

void checkRange(std::string_view property, Integer value, Integer low, Integer high)
{
    if (value < low || value > high)
        invalidPropertyValue(property, value, std::to_string(low) + " to " + std::to_string(high));
}

}  // namespace formrt
