#pragma once
// `--race-press view@T`: the checks of the press list against the run
// before its first tick, and whether a tick lies inside a press.

#include "core/outcome.hpp"
#include "replay/race_start.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace varnel::host {

struct RacePressTexts {
    std::string error;
    std::string warning;
};

// The checks themselves; both texts empty when every press is fine.
RacePressTexts parseRacePresses(std::span<const std::uint64_t> presses, std::uint64_t runTicks,
                                std::uint64_t flyoverTicks, bool twoPlayer);
// The checks against the race about to run, whose intro shots end at
// `introShotsEnd`: the flyover is the race start's recorded intro, else the
// one those shots make, else 720 ticks; a warning is printed on standard
// output and the outcome stays ok.
core::Outcome<core::Done> checkRacePresses(std::span<const std::uint64_t> presses, const RaceStart& race,
                                           std::uint32_t introShotsEnd, std::uint64_t runTicks);
// True when the tick lies in [T, T + 3) for a press T.
bool racePressDue(std::span<const std::uint64_t> presses, std::uint64_t tick);

} // namespace varnel::host
