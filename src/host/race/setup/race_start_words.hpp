#pragma once
// The race start words and controller set-ups the program builds by itself,
// from which the openers make a race's set-up: the default controllers and
// the controls block's, the default race's words, the two-player race's, a
// race-mode row's, a demo race's, and the default best times.

#include "host/race_modes/race_modes.hpp"
#include "replay/race_start.hpp"
#include "sim/drivers/controller_set_up.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::host {

// The two pads' default controller set-up records; the vibration-off word is
// 0 when the vibration switch is 1, else 1.
std::array<sim::ControllerSetUp, 2> defaultControls(std::uint8_t vibration);
std::array<sim::ControllerSetUp, 2> defaultControls();

// The two set-ups of a race: those of the controls block when there is one
// (its vibration-off words replaced by the switch's), else the defaults. The
// vibration-off word is 0 when the switch is 1, else 1. A block that is not
// a controls block gives the defaults as well.
std::array<sim::ControllerSetUp, 2> raceControls(std::uint8_t vibration, const std::vector<std::uint8_t>* block);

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

// The course of a race the menus chose, already checked by the request.
struct CourseChoice {
    std::uint32_t classWord = 0;
    std::uint32_t group = 0;
    std::uint32_t courseSub = 0;
    bool reverse = false;
    std::int32_t laps = 0;
    bool operator==(const CourseChoice&) const = default;
};

// The race start words of a race-mode row, as the command line builds them:
// the time of day (the course sub when the row lets it be chosen) clamped to
// 0 to 2, the reverse switch dropped where the row forbids it, the laps
// clamped into the row's range, on the two-player default for mode 6 and the
// one-player default otherwise.
RaceStart raceSetupForMode(const RaceModeRow& row, bool reverse, std::int32_t timeOfDay, std::int32_t laps);

// The same words on the course the menus chose, taken as it stands: nothing
// is clamped and the row's reverse, time-of-day and lap columns are not read.
// The mode, the cars, the players, the checkpoint switch and the default
// come from the row; the default best times from the row's mode and the
// chosen course.
RaceStart raceStartForRow(const RaceModeRow& row, const CourseChoice& course);

// The demo race's words from the chosen demo's entry: word 0 the course
// group, 1 the course within it, 2 the track choice, 3 the car count, 4 the
// seed (low 16 bits), 9 the frame word start, 10 the class word.
RaceStart demoSetUpDefaults(const std::array<std::uint32_t, 11>& entry);

} // namespace varnel::host
