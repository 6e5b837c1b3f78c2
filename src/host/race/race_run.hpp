#pragma once
// A prepared race stepped headless from its first tick to its end: each
// tick the stage's session step and then, inline, the tick's sound and the
// replay hash (stepAndMix), with no window and no pictures. What the run
// ended with, its tick count and both hashes are kept for printing.

#include "host/race/race_stage.hpp"
#include "replay/control_state.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varnel::host {

struct RaceRunReport {
    std::uint64_t ticks = 0; // ticks stepped
    // The kind of the tick the run stopped at (3 the race ended, 1 stopped,
    // 2 refused), or 0 when the tick cap came first.
    std::uint8_t endKind = 0;
    std::uint8_t endReason = 0; // 1 to 4 with kind 3
    std::string text;           // the stopping tick's text
    std::uint64_t replayHash = 0;
    std::optional<std::uint64_t> audioHash; // with a mixer
};

// The controls of tick t; none gives the tick the idle pads (or, with a
// recorded file, the file's samples).
using RunControls = std::function<std::optional<ControlState>(std::uint64_t tick)>;

// Steps the stage's race from tick 0 until a tick does not step or `tickCap`
// ticks have run. A race that ended on the cap's last tick reports kind 3
// all the same. `controls` may be empty.
RaceRunReport runRaceToEnd(RaceStage& stage, std::uint64_t tickCap, const RunControls& controls = {});

// One line: the ticks, how the run ended, the replay hash and the audio hash
// ("no sound" without a mixer), hashes as 16 lower-case hexadecimal digits.
std::string describeRaceRun(const RaceRunReport& report);

} // namespace varnel::host
