#pragma once
// The ten reverb modes of the game's sound driver module: for each, the size
// of its work area and its 32 registers, checked against the release.

#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::audio {

inline constexpr int kReverbModeCount = 10;
inline constexpr std::uint32_t kReverbWorkTableBytes = 40;
inline constexpr std::uint32_t kReverbRegisterRecordBytes = 68;
inline constexpr std::uint32_t kReverbRegisterTableBytes = kReverbModeCount * kReverbRegisterRecordBytes;

struct ReverbMode {
    std::uint32_t workAreaSize = 0; // in units of 4 samples
    // Registers 0, 1 and 10 to 29 are positions in the work area (same
    // units); 2 to 9, 30 and 31 are volumes.
    std::array<std::uint16_t, 32> registers{};
};

// Checks the module's size and its tables against the release row.
core::Outcome<std::vector<ReverbMode>> readReverbTables(std::span<const std::uint8_t> module,
                                                        const assets::ReleaseRow& row);

// Reads the driver module named by the game's release row and checks it.
core::Outcome<std::vector<ReverbMode>> checkReverbModes(const assets::GameFiles& game);

} // namespace varnel::audio
