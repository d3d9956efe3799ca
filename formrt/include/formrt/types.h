#pragma once
// The value types the programs see: 16-bit Integer, 32-bit Long, single-precision Single,
// and UTF-8 text.
#include <cstdint>
#include <string>

namespace formrt {

using Integer = std::int16_t;
using Long = std::int32_t;
using Single = float;
using Boolean = bool;
using String = std::string;

}  // namespace formrt
