/*
 * Turns an exception, which must not be null, into report text, trying RuntimeError first so that
 * its number reaches the report.
 */
#include "formrt/error.h"

namespace formrt {

std::string errorReport(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RuntimeError& e) {
        return "runtime error " + std::to_string(e.number()) + ": " + e.what();
    } catch (const std::exception& e) {
        return std::string("internal error: ") + e.what();
    } catch (...) {
        return "internal error: an exception of unknown type";
    }
}

}  // namespace formrt
