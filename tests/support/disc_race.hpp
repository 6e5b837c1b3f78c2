#pragma once
// The synthetic disc's races as a command-line race load prepares them (race
// kind 0), for the tests: the set-ups of host/race/disc_race.hpp and the
// preparation with two reader threads on a clock that only counts.

#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/setup/race_load.hpp"

#include <filesystem>

namespace varnel::test {

using host::defaultDiscRaceSetUp;
using host::freeRunDiscRaceSetUp;

// The run options of a headless run of the disc: --disc, --autodrive when
// asked, two reader threads.
inline host::RaceOptions discRaceOptions(const std::filesystem::path& disc, bool autopilot) {
    host::RaceOptions options;
    options.disc = disc.string();
    options.headless = true;
    options.autodrive = autopilot;
    options.threads = 2;
    return options;
}

inline core::Outcome<host::PreparedRace> prepareDiscRace(const std::filesystem::path& disc, host::RaceSetUp setUp,
                                                         bool autopilot) {
    core::CounterClock clock;
    return host::prepareRace(std::move(setUp), discRaceOptions(disc, autopilot), disc.string(), clock,
                             host::RaceKind::played, {});
}

} // namespace varnel::test
