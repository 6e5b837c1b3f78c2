#pragma once
// The sound data the boot executable holds: plain words read by address (the
// cars' sound constants, the pan weights) and tables the game's code writes
// with instructions whose immediates are the values (the engine percents and
// ceilings, the ramps' level bases, the table of ranges). Each instruction
// such a value is taken from is checked against a template first.

#include "assets/game/executable.hpp"
#include "core/outcome.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::audio {

// One stored value of a template.
struct TemplateRow {
    std::uint32_t index = 0; // the word of the result (for the level bases, the ramp)
    std::uint32_t numberAddress = 0;
    std::uint32_t storeAddress = 0;
    std::uint32_t storeBase = 0;
    std::uint32_t storeOffset = 0;
};

struct LevelBases {
    std::array<std::array<std::uint16_t, 16>, 4> levels{}; // ramp-major
    std::array<std::uint8_t, 4> steps{};
};

inline constexpr std::uint32_t kPanWeightsAddress = 0x310958;
inline constexpr std::uint32_t kVolumeStepsAddress = 0x334380;
inline constexpr std::uint32_t kDopplerTableAddress = 0x310A70;
inline constexpr std::uint32_t kArctangentTableAddress = 0x2E2820;
inline constexpr std::uint32_t kArctangentEntries = 16384;

std::string templateMismatch(const char* what, const char* reason, std::uint32_t address);

core::Outcome<sim::CarSoundConstants> readCarSoundConstants(const assets::ExecutableImage& image);
core::Outcome<std::array<std::uint32_t, 100>> readEnginePercents(const assets::ExecutableImage& image);
core::Outcome<std::array<std::uint32_t, 5>> readEngineCeilings(const assets::ExecutableImage& image);
core::Outcome<LevelBases> readLevelBases(const assets::ExecutableImage& image);
core::Outcome<std::array<std::int32_t, 28>> readRangeTable(const assets::ExecutableImage& image);
core::Outcome<std::array<std::uint16_t, 128>> readPanWeights(const assets::ExecutableImage& image);
// The game's arctangent table: 16,384 floats, atan of i / 16383.
core::Outcome<std::vector<float>> readArctangentTable(const assets::ExecutableImage& image);

// The rows of the templates, for the builders of synthetic executables.
struct EngineTemplateRows {
    std::array<TemplateRow, 28> percents;
    std::array<TemplateRow, 4> ceilings;
    std::array<TemplateRow, 4> levelBases;
    std::array<TemplateRow, 27> ranges;
};
const EngineTemplateRows& soundTemplateRows();

} // namespace varnel::audio
