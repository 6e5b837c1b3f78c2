#pragma once
// The count of every allocation a test program makes while asked to. A
// program that links varnel_allocation_count has its global operator new and
// delete replaced by ones that count (allocation_count.cpp); the counting is
// off until a test turns it on.

#include <atomic>
#include <cstdint>

namespace varnel::test {

// On while allocations are counted.
extern std::atomic<bool> gCounting;
// The allocations counted since it was last set to zero.
extern std::atomic<std::uint64_t> gAllocations;

inline void countAllocations(bool on) { gCounting = on; }
// The allocations counted since the last call.
inline std::uint64_t takeAllocations() { return gAllocations.exchange(0); }

} // namespace varnel::test
