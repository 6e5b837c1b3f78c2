#pragma once
// Process-wide counts of the bytes that operator new holds, with a peak that
// a benchmark resets before each run.

#include <cstddef>

namespace varnel::bench {

std::size_t heldBytes();
std::size_t peakBytes();
// Sets the peak to what is held now.
void resetPeak();

} // namespace varnel::bench
