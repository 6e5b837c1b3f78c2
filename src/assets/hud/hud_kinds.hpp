#pragma once
// HUD kinds: the race HUD of each car class and variant (0 to 26) and the
// two-player kind 27, their archive files, the gauge limits, the HUD's
// texture records and the palette-sweep gauges of the tachometer kinds.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

inline constexpr int kLastHudKind = 26;      // the last kind a car class names
inline constexpr int kTwoPlayerHudKind = 27; // the split-screen race's kind
inline constexpr int kGaugeLimitCount = 26;  // kinds 0 to 25; the others have no limit

// A kind's gauge class: 0 needle, 1 tachometer (palette sweep), 2 two-player.
struct HudKindFiles {
    std::int32_t kind = 0;
    std::uint8_t kindClass = 0;
    std::int32_t gaugeFile = 0; // needle file (class 0), tachometer file (class 1), 0 (class 2)
    std::int32_t firstPanelFile = 0;
    std::int32_t secondPanelFile = 0;
};

core::Outcome<int> hudKindOf(std::int32_t carClass, std::int32_t variant);
std::uint8_t hudKindClass(std::int32_t kind);

core::Outcome<HudKindFiles> readHudKindFiles(const ExecutableImage& image, const ReleaseRow& row, std::int32_t kind);
// Table 0 needle, 1 tachometer, 2 first panel, 3 second panel.
core::Outcome<int> hudKindFile(ExeCursor& cursor, const ReleaseRow& row, std::uint32_t table, std::int32_t kind,
                               std::uint32_t baseEntry);

using GaugeLimits = std::array<std::int32_t, kGaugeLimitCount>;
core::Outcome<GaugeLimits> readGaugeLimits(const ExecutableImage& image, const ReleaseRow& row);
// The limit of a kind, or 0 for a kind that has none (27 and any other).
std::int32_t gaugeLimitOf(const GaugeLimits& limits, std::int32_t kind);

core::Outcome<std::vector<TextureRecord>> readHudTextureRecords(const ExecutableImage& image, const ReleaseRow& row);

// Palette-sweep gauges of the tachometer kinds.
struct SweepGauge {
    std::int32_t sprite = 0;   // index into RaceHud::sprites
    std::int32_t position = 0; // the sweep position
};

bool hasSweepGauge(std::int32_t kind);
core::Outcome<SweepGauge> sweepGaugeOf(std::int32_t kind, std::int32_t value);

} // namespace varnel::assets
