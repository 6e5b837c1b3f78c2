#pragma once
// How many times operator new was called in this program.

#include <cstdint>

namespace varnel::bench {

std::uint64_t allocationCount();

} // namespace varnel::bench
