#pragma once
// The VS car page's camera rows (a table of the executable) and the
// turntable paths (archive entries of camera shots) the menus' 3D scene
// films a car or an engine along.

#include "assets/game/executable.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/release_row.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct VsCarCameraRow {
    std::uint32_t address = 0;     // where the row was read, for messages
    std::array<float, 3> first{};  // words 0 to 2
    std::array<float, 3> second{}; // words 4 to 6
};

struct ShotRows {
    std::vector<VsCarCameraRow> rows;
    // Null for an empty list; an index past the end gives the last row.
    const VsCarCameraRow* row(std::uint32_t index) const;
};

// Six groups of four floats and one float, as stored.
using TurntableCameraState = std::array<float, 25>;

struct TurntableShot {
    std::uint32_t frames = 0;
    std::uint32_t advance = 0; // frames from this shot's start to the next's, played overlapping
    TurntableCameraState from{};
    TurntableCameraState to{};
};

struct TurntableSwitchEvent {
    std::uint16_t frame = 0; // from 1
    std::uint8_t switchIndex = 0;
    std::uint8_t value = 0;
};

struct TurntablePath {
    std::vector<TurntableShot> shots;
    std::array<std::uint8_t, 3> initialSwitches{};
    std::vector<TurntableSwitchEvent> events;
    // Sums of the advance and of the frames words, 32-bit, wrapping.
    std::uint32_t frameCount() const;
    std::uint32_t shotFrameCount() const;
};

core::Outcome<ShotRows> readVsCarCameraRows(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<TurntablePath> readTurntableShots(const GameFiles& game, std::uint32_t entry, bool withSwitchTrack);
core::Outcome<TurntablePath> parseTurntablePath(std::span<const std::uint8_t> bytes, bool withSwitchTrack);
core::Outcome<TurntablePath> failTurntablePath(std::string text);
TurntableCameraState readTurntableCameraState(FileView& view, std::uint64_t offset);

} // namespace varnel::assets
