#pragma once
// The ramps' level tables: 16 levels, one for each step of the options'
// volume setting, from one base level. Step 12 is the base, each step below
// one decibel down, each step above one decibel up, step 0 silence; each level
// is cut to a whole number. Computed exactly with integers, and refused where
// the exact value lies too near a whole number for the cut to be certain.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>

namespace varnel::audio {

// An unsigned 1,024-bit number, least significant word first.
using BigNumber = std::array<std::uint32_t, 32>;

// The low 1,024 bits of a × b.
BigNumber bigMultiply(const BigNumber& a, const BigNumber& b);
// x^20.
BigNumber power20(std::uint64_t x);
// base × 2^30 × 10^(n/20) (up) or × 10^(-n/20) (down), cut to a whole number.
std::uint64_t scaledLevel(std::uint32_t base, std::uint32_t n, bool up);
// The whole level n decibels below or above the base.
core::Outcome<std::uint16_t> decibelLevel(std::uint32_t base, std::uint32_t n, bool up);
core::Outcome<std::array<std::uint16_t, 16>> levelTable(std::uint32_t base);

} // namespace varnel::audio
