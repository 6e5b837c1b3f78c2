#pragma once
// The race set-ups the program builds by itself: the default controller
// set-up, the default race's words, the two-player race's words, a demo
// race's words; the builders that derive one set-up from another; and the
// one tick of an attract-mode demo race.

#include "audio/tick_mixer.hpp"
#include "core/outcome.hpp"
#include "host/race/race_session.hpp"
#include "host/race/race_set_up.hpp"
#include "host/race_modes/race_modes.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::host {

// The two pads' default controller set-up records; the vibration-off word is
// 0 when the vibration switch is 1, else 1.
std::array<sim::ControllerSetUp, 2> defaultControls(std::uint8_t vibration);
std::array<sim::ControllerSetUp, 2> defaultControls();

// config.bestLap of a selection: 56765 for any menu class but 0, else the
// round's entry of 59765, 78765, 86765, 132765, or 0 past round 3.
std::uint32_t bestLapFor(const RaceSelection& selection);

RaceStart defaultRaceConfig();
RaceStart twoPlayerRaceConfig();

// A race's default best times: the lap and three sections in milliseconds
// (0x7FFFFFFF: no section time); absent where the mode and course have none.
struct BestTimes {
    std::uint32_t bestLap = 0;
    std::array<std::uint32_t, 3> sections{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    bool present = false;
    bool operator==(const BestTimes&) const = default;
};
BestTimes defaultBestTimes(std::uint32_t mode, std::uint32_t group, bool reverse, std::int32_t menuClass,
                           std::int32_t menuRound);

// The race start words of a race-mode row, as the command line builds them:
// the time of day (the course sub when the row lets it be chosen) clamped to
// 0 to 2, the reverse switch dropped where the row forbids it, the laps
// clamped into the row's range, on the two-player default for mode 6 and the
// one-player default otherwise. Least version of the race-mode table's
// builders: the menus' own builder joins it with the menus.
RaceStart raceSetupForMode(const RaceModeRow& row, bool reverse, std::int32_t timeOfDay, std::int32_t laps);

// The demo race's words from the chosen demo's entry: word 0 the course
// group, 1 the course within it, 2 the track choice, 3 the car count, 4 the
// seed (low 16 bits), 9 the frame word start, 10 the class word.
RaceStart demoSetUpDefaults(const std::array<std::uint32_t, 11>& entry);

// A copy whose camera cycle is set when `on` is and the set-up plays no
// recorded race, else clear.
RaceSetUp withSecondPad(const RaceSetUp& setUp, bool on);
// A copy whose camera options byte is `options`, unless the set-up plays a
// recorded race, which keeps the recording's byte.
RaceSetUp withFlagByte(const RaceSetUp& setUp, std::uint8_t options);
// A copy whose race press schedule is `presses`.
RaceSetUp withRacePresses(const RaceSetUp& setUp, std::vector<std::uint64_t> presses);

// One tick of an attract-mode demo race: neutral pads, the tick word
// `first + second`, the mixer's last report (zeros without a mixer); the
// tick's sound is mixed at once. True when the demo is over.
core::Outcome<bool> runDemoTick(RaceSession& session, audio::TickMixer* mixer, std::uint32_t first,
                                std::uint32_t second, bool skip);

} // namespace varnel::host
