/*
 * Runs a body and turns an escaped exception into a message, a stored report and exit code 2.
 */
#include "host/live/runs/run_guard.hpp"

#include "core/outcome.hpp"
#include "rhi/error.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host::live {

std::int32_t runGuarded(const RunBody& body, const RaceOptions& options, std::optional<ProblemReport>& report) {
    try {
        return body(options);
    } catch (const rhi::Error& error) {
        // Handlers are tried in order, so both device errors must come before std::exception, or
        // they would be announced as internal errors.
        return reportRunFailure(error, "the graphics device: ", report);
    } catch (const core::DeviceLostError& error) {
        return reportRunFailure(error, "the graphics device: ", report);
    } catch (const std::exception& error) {
        return reportRunFailure(error, "internal error: ", report);
    }
}

std::int32_t reportRunFailure(const std::exception& error, const char* prefix, std::optional<ProblemReport>& report) {
    ProblemReport problem = ProblemReport::from(error);
    std::fprintf(stderr, "varnel: %s%s\n", prefix, problem.text.c_str());
    if (!problem.detail.empty()) std::fprintf(stderr, "%s", problem.detail.c_str());
    // Moved last, since the printing above still reads it.
    report = std::move(problem);
    return 2;
}

} // namespace varnel::host::live
