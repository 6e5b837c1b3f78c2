#pragma once
// What ended a run, as the problem dialog after the run needs it.

#include <cstdint>
#include <exception>
#include <string>

namespace varnel::host {

struct ProblemReport {
    static constexpr std::int32_t kOther = 0;
    static constexpr std::int32_t kDeviceLost = 1;
    static constexpr std::int32_t kOutOfMemory = 2;

    std::int32_t kind = kOther;
    std::string text;   // the exception's text
    std::string detail; // the device-removed reason of a lost device; else empty

    // Classifies a caught exception.
    static ProblemReport from(const std::exception& error);
};

} // namespace varnel::host
