#pragma once
// The simulation tests' count of allocations: the test program replaces the
// global operator new once (in cars_sound_tick_test.cpp) and counts while
// asked to.

#include <cstdint>

namespace varnel::sim {

void countAllocations(bool on);
// The allocations counted since the last call.
std::uint64_t takeAllocations();

} // namespace varnel::sim
