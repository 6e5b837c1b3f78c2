#pragma once
// Car sheets: the 276-byte description of one car the class table
// and the players' own entries hold, read into the race data's three
// parallel arrays.

#include "assets/game/executable.hpp"
#include "core/outcome.hpp"
#include "load/entry_reads.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>
#include <span>

namespace varnel::load {

// Little-endian words of a byte range up to a limit: a word whose four
// bytes lie within the limit reads the data's bytes (0 past the data's
// end); a word past the limit reads 0 and clears `ok`.
struct SpecWordView {
    std::span<const std::uint8_t> bytes;
    std::size_t limit = 0;
    bool ok = true;
    std::uint32_t word(std::size_t at);
};

inline constexpr std::size_t kSpecBytes = 276;
inline constexpr std::size_t kPlayerSpecBytes = 268;
inline constexpr std::uint32_t kPlayerSpecTable = 0x2F2838;   // the class table list from its fifth entry
inline constexpr std::uint32_t kSpeedFactorBits = 0x3E8E38E4; // 0.2777778: km/h to m/s

// The car sheet that starts at byte `at`; fails only on the gear count.
core::Outcome<sim::CarSpec> readCarSpec(SpecWordView& view, std::size_t at);
// Once per car sheet: head word 6 from 0 to 1 and the speed from km/h
// to m/s; a marked sheet is left as it is.
void convertCarSpeed(sim::CarSpec& spec);
// Entry k (0 to 16) of the race data's car sheets.
void storeCarSpec(sim::SimData& simData, std::size_t k, const sim::CarSpec& spec);

core::Outcome<std::uint32_t> playerSpecEntry(const assets::ExecutableImage& image, std::uint32_t carClass,
                                             std::uint32_t variant);
core::Outcome<sim::CarSpec> readPlayerSpec(std::span<const std::uint8_t> bytes);
// The players' car sheets into entries 15 and 16.
core::Outcome<core::Done> loadPlayerSpecs(const assets::ExecutableImage& image, const host::RaceStart& words,
                                          const EntryReader& reader, sim::SimData& simData);

} // namespace varnel::load
