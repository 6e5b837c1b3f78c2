/*
 * Turns an error text into a printed line and an exit code.
 */
#include "host/live/runs/fail_run.hpp"

#include <cstdio>

namespace varnel::host::live {

std::int32_t failRun(const std::string& text) {
    std::fprintf(stderr, "varnel: %s\n", text.c_str());
    return 2;
}

} // namespace varnel::host::live
