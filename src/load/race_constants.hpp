#pragma once
// The race constants: 692 words of the executable, most of them floats of
// its small-data area, copied unchanged in a fixed arrangement.

#include "assets/game/executable.hpp"
#include "core/outcome.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>
#include <span>

namespace varnel::load {

// The release row's constants block: the small-data base address, the
// offset below it of the tick length, and word 0's float.
struct ConstantsBlock {
    std::uint32_t base = 0;
    std::uint32_t offset = 0;
    float value = 0.0f;
};

// Every word or none: a read outside the executable fails the whole record
// with the cursor's text.
core::Outcome<sim::RaceConstants> readRaceConstants(const assets::ExecutableImage& image, const ConstantsBlock& block);

// The two floats read beside the record from either side of the tick
// length (below the base by the block's offset): the key scale 4 bytes
// before it (which is also where word 18 is read from) and the step constant
// 4 bytes after it.
struct StepNeighbours {
    float keyScale = 0.0f;
    float stepConstant = 0.0f;
};
std::uint32_t keyScaleAddress(const ConstantsBlock& block);
std::uint32_t stepConstantAddress(const ConstantsBlock& block);
// Both or neither: a read outside the executable fails with the cursor's text.
core::Outcome<StepNeighbours> readStepNeighbours(const assets::ExecutableImage& image, const ConstantsBlock& block);

// Where a run of the record is read: a fixed address, or below the
// small-data base by `address` bytes, or below it by the block's offset.
enum class ConstantsSource : std::uint8_t { fixed, belowBase, belowBaseByOffset };

// One run of the record: `count` words from word `first`, `rowWords` words
// a row, rows `rowStride` bytes apart.
struct ConstantsRun {
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    ConstantsSource source = ConstantsSource::fixed;
    std::uint32_t address = 0;
    std::uint16_t rowWords = 1;
    std::uint16_t rowStride = 4;
};
// The record's runs after word 0, in word order; word 295 and word 688 are
// both the tick length below the base by the block's offset.
std::span<const ConstantsRun> raceConstantsRuns();
// The executable address word `word` (1 to 691) is read from.
std::uint32_t raceConstantAddress(const ConstantsBlock& block, std::size_t word);

} // namespace varnel::load
