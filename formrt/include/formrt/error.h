#pragma once
// Runtime errors. A handler never catches them: the dispatch point does, reports the
// error and ends the program.
#include <exception>
#include <stdexcept>
#include <string>

namespace formrt {

enum class ErrorCode : int {
    InvalidArgument = 5,
    Overflow = 6,
    TypeMismatch = 13,
    FileNotFound = 53,
    FileAccess = 75,
    ArrayElementMissing = 340,
    AlreadyLoaded = 360,
    InvalidPropertyValue = 380,
    ObjectRequired = 424,
    NoSuchMember = 438,
    InvalidPicture = 481,
};

class RuntimeError : public std::runtime_error {
public:
    RuntimeError(ErrorCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ErrorCode code() const { return code_; }
    int number() const { return static_cast<int>(code_); }

private:
    ErrorCode code_;
};

// The report of what a handler or the building of a form threw, without the program's
// name: "runtime error N: ..." for the runtime's own errors, "internal error: ..." for
// anything else.
std::string errorReport(std::exception_ptr error);

[[noreturn]] inline void raise(ErrorCode code, const std::string& message)
{
    throw RuntimeError(code, message);
}

}  // namespace formrt
