/*
 * Sorts a caught exception by its dynamic type into a lost device, exhausted memory or anything
 * else, starting from the last and keeping the exception's text unless a case replaces it.
 */
#include "host/problem_report.hpp"

#include "core/outcome.hpp"
#include "rhi/error.hpp"

#include <new>

namespace varnel::host {

namespace {
constexpr std::int32_t kGraphicsOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);
}

ProblemReport ProblemReport::from(const std::exception& error) {
    ProblemReport problem{kOther, error.what(), {}};
    if (const auto* graphics = dynamic_cast<const rhi::Error*>(&error)) {
        // The lost flag is tested before the error code, so a lost device stays one even if its
        // code reports exhausted memory.
        if (graphics->deviceLost) {
            problem.kind = kDeviceLost;
            if (graphics->report) problem.detail = *graphics->report;
        } else if (graphics->hr == kGraphicsOutOfMemory) {
            problem.kind = kOutOfMemory;
        }
    } else if (const auto* lost = dynamic_cast<const core::DeviceLostError*>(&error)) {
        problem.kind = kDeviceLost;
        problem.detail = lost->detail;
    } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        problem.kind = kOutOfMemory;
        // The standard leaves the text of std::bad_alloc to the library, so a readable one is put
        // in its place.
        problem.text = "out of memory: the system memory ran out (std::bad_alloc)";
    } else if (dynamic_cast<const core::OutOfMemoryError*>(&error) != nullptr) {
        problem.kind = kOutOfMemory;
    }
    return problem;
}

} // namespace varnel::host
