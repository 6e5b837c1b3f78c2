#pragma once
// Process-wide counts of operator new: the bytes it holds, with a peak that
// a benchmark resets before each run, and how many times it was called.

#include <cstddef>
#include <cstdint>

namespace varnel::bench {

std::size_t heldBytes();
std::size_t peakBytes();
// Sets the peak to what is held now.
void resetPeak();
std::uint64_t allocationCount();

} // namespace varnel::bench
