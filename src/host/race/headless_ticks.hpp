#pragma once
// The tick loop of a race run with no window: every tick stepped and its
// sound mixed on the calling thread, its frame facts checked and hashed, its
// picture built (not shown) and each view's command stream hashed.

#include "audio/tick_mixer.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/race/race_stage.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::render {
class SceneDrawer;
}

namespace varnel::host {

// What the loop ran. Every hash starts at the FNV-1a 64 offset basis and
// folds 8-byte little-endian values.
struct HeadlessResult {
    std::uint64_t ticks = 0;
    std::uint64_t replayHash = 0;    // each tick's state hash, then events hash
    std::uint64_t viewFactsHash = 0; // each tick's frame facts hash
    std::optional<std::uint64_t> audioHash;
    std::uint64_t commandStreamHash = 0; // each drawn view's stream hash
    std::uint32_t framesBuilt = 0;
    std::uint32_t noCameraTicks = 0;
    std::int64_t simulationTime = 0; // nanoseconds in the steps
    std::int64_t frameTime = 0;      // nanoseconds building pictures
    std::uint8_t endReason = 0;      // 1 to 4 when the race ended
    std::string stopText;            // the simulation's refusal that stopped the run
};

// Steps the stage's race from its first tick while the count is below both
// `maxTicks` and the stage's tick limit, until the race ends or a tick stops
// it. A tick that is refused fails the run with its text; facts that do not
// check fail it with "tick N: " and the check's text; a frame the drawer
// refuses with the drawer's text. A failed result's figures are all zero.
core::Outcome<HeadlessResult> runHeadlessTicks(RaceSession& session, render::SceneDrawer& drawer, RaceStage& stage,
                                               std::uint64_t maxTicks, const core::Clock& clock,
                                               audio::TickMixer* mixer);

} // namespace varnel::host
