#pragma once
// The key to the runtime side of the core: the entry points through which the toolkit
// layer feeds input, attaches its widgets and reports what the user did (`pointer`,
// `attach`, `drop`, ...). Each takes a RuntimeKey first. A program cannot make one: only
// RuntimeKeys can, and only the runtime's own sources and the tests' support see its
// definition (formrt/src/runtime_keys.h).
namespace formrt {

class RuntimeKeys;

class RuntimeKey {
    friend class RuntimeKeys;
    constexpr RuntimeKey() = default;
};

}  // namespace formrt
