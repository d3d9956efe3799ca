#pragma once
// The runtime side's key, for the runtime's own sources and the tests' support; never
// for a program, whose include path does not reach this folder.
#include "formrt/runtime_key.h"

namespace formrt {

class RuntimeKeys {
public:
    static constexpr RuntimeKey make() { return {}; }
};

inline constexpr RuntimeKey runtime = RuntimeKeys::make();

}  // namespace formrt
