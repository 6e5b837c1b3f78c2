#pragma once
// The error exit of every run.

#include <cstdint>
#include <string>

namespace varnel::host::live {

// Writes "varnel: <text>" to standard error and returns 2.
std::int32_t failRun(const std::string& text);

} // namespace varnel::host::live
