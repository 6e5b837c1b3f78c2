// The race start words and controller set-ups the program builds by itself.

#include "host/race/setup/race_start_words.hpp"

#include "replay/controls_block.hpp"

#include <algorithm>

namespace varnel::host {

std::array<sim::ControllerSetUp, 2> defaultControls(std::uint8_t vibration) {
    static constexpr std::uint8_t kRows[40] = {
        0x06, 0x0D, 0x0E, 0x0A, 0x09, 0x0B, 0x07, 0x08, 0x11, 0x0D, 0x0E, 0x0A, 0x09, 0x0B,
        0x07, 0x08, 0x11, 0x22, 0x23, 0x0A, 0x09, 0x0B, 0x07, 0x08, 0x13, 0x14, 0x15, 0x05,
        0x03, 0x0B, 0x09, 0x0A, 0x17, 0x0A, 0x09, 0x05, 0x03, 0x0B, 0x07, 0x08,
    };
    sim::ControllerSetUp record;
    // std::copy does not check its target, so sources must have room for all 40 bytes.
    std::copy(std::begin(kRows), std::end(kRows), record.sources.begin());
    // The sense is turned round: a vibration of exactly 1 stores 0, and any other value stores 1,
    // which is off.
    record.vibrationOff = vibration == 1 ? 0 : 1;
    record.steeringRow = 1;
    record.acceleratorRow = 1;
    record.brakeRow = 1;
    record.steeringCentre = 0x80;
    record.steeringLimits = {0x06, 0x4B};
    record.acceleratorLimits = {0x06, 0x90};
    record.brakeLimits = {0x06, 0x90};
    record.wheelLower = 1;
    record.wheelUpper = 1;
    return {record, record};
}

std::array<sim::ControllerSetUp, 2> defaultControls() { return defaultControls(0); }

std::array<sim::ControllerSetUp, 2> raceControls(std::uint8_t vibration, const std::vector<std::uint8_t>* block) {
    if (block != nullptr) {
        // A block that cannot be read gives no error; it falls through to the default controllers,
        // just as a null one does.
        if (auto setUps = controlsBlockFrom(*block)) {
            // The switch passed in overrides the vibration setting of both set-ups read from the
            // block.
            for (sim::ControllerSetUp& setUp : *setUps) setUp.vibrationOff = vibration == 1 ? 0 : 1;
            return *setUps;
        }
    }
    return defaultControls(vibration);
}

std::uint32_t bestLapFor(const RaceSelection& selection) {
    // A menu class other than 0 settles the time without looking at the round. With class 0, round
    // 1 gives 78765 and round 4 or above gives 0. The same four numbers stand in defaultBestTimes,
    // so a change to one table belongs in the other too.
    if (selection.menuClass != 0) return 56765;
    static constexpr std::uint32_t kRounds[4] = {59765, 78765, 86765, 132765};
    return selection.menuRound < 4 ? kRounds[selection.menuRound] : 0;
}

RaceStart defaultRaceConfig() {
    // Several values are held twice, in the selection and in the configuration, and the two have
    // to agree: 14 cars appear in both, made up of 1 player and 13 computer cars.
    RaceStart start{};
    start.selection.difficulty = 1;
    start.selection.group = 2;
    start.selection.carCount = 14;
    start.selection.playerCount = 1;
    start.selection.computerCars = 13;
    start.players[0].colour = static_cast<std::uint32_t>(-1);
    start.players[0].number = 7;
    start.players[0].ownColours = {{{200, 32, 40}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    start.config.difficulty = 1;
    start.config.surfaceWord = 2;
    start.config.lapThreshold = 3;
    start.config.carCount = 14;
    start.config.bestSections = {2147483647, 2147483647, 2147483647};
    // Read from the selection, so it comes after the selection is filled; its cleared class and
    // round give 59765.
    start.config.bestLap = bestLapFor(start.selection);
    start.config.libraryRandom = 1;
    start.seed = 1;
    start.volumeSteps = {13, 13, 13};
    start.cameraOptions = 0;
    return start;
}

RaceStart twoPlayerRaceConfig() {
    // Changes only what differs from the default race, so the 3 laps and group 2 carry over. Mode,
    // class word and car count are each written in both the selection and the configuration.
    RaceStart start = defaultRaceConfig();
    start.selection.mode = 6;
    start.config.mode = 6;
    start.selection.classWord = 0;
    start.config.classWord = 0;
    start.selection.carCount = 2;
    start.config.carCount = 2;
    start.selection.playerCount = 2;
    start.selection.computerCars = 0;
    // The whole first player is copied before the number and colours are changed; the other way
    // round the copy would wipe them out.
    start.players[1] = start.players[0];
    start.players[1].number = 8;
    start.players[1].ownColours = {{{40, 90, 210}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    // Clears the 59765 that came with the default race. raceStartForRow later puts in the time for
    // its own course.
    start.config.bestLap = 0;
    return start;
}

BestTimes defaultBestTimes(std::uint32_t mode, std::uint32_t group, bool reverse, std::int32_t menuClass,
                           std::int32_t menuRound) {
    // Gives a lap time with no section times: the sections keep 0x7FFFFFFF, the same value that a
    // cleared race start holds.
    const auto lapOnly = [](std::uint32_t lap) { return BestTimes{lap, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, true}; };
    switch (mode) {
        case 0:
            // Mode 0 looks up by group when the menu class is not 0, and by round when it is:
            // class 1 with group 3 gives 71765, class 0 with round 3 gives 132765. An index
            // outside its table gives the default BestTimes.
            if (menuClass != 0) {
                static constexpr std::uint32_t kGroups[7] = {65765, 89765, 56765, 71765, 79765, 121765, 34765};
                return group < 7 ? lapOnly(kGroups[group]) : BestTimes{};
            } else {
                static constexpr std::uint32_t kRounds[4] = {59765, 78765, 86765, 132765};
                return menuRound >= 0 && menuRound < 4 ? lapOnly(kRounds[menuRound]) : BestTimes{};
            }
        case 1:
            return lapOnly(75765);
        case 2:
            // Only group 2 has times here, one set for each direction. The three sections add up
            // to the lap, as 17733 + 19222 + 17810 = 54765, so a changed section needs a changed
            // lap.
            if (group != 2) return {};
            return reverse ? BestTimes{55765, {19188, 18905, 17672}, true}
                           : BestTimes{54765, {17733, 19222, 17810}, true};
        case 3:
        case 6:
            // The lap is mode 2's forward one, without its sections; a reversed course has no time
            // in these modes.
            return group == 2 && !reverse ? lapOnly(54765) : BestTimes{};
        case 4:
            return lapOnly(599999);
        case 5:
            return lapOnly(55765);
        default:
            return {};
    }
}

RaceStart raceSetupForMode(const RaceModeRow& row, bool reverse, std::int32_t timeOfDay, std::int32_t laps) {
    CourseChoice course;
    course.classWord = row.classWord;
    course.group = row.group;
    // A row that fixes the time of day ignores the one asked for. Otherwise it is held to 0 to 2,
    // so 5 becomes 2 and -1 becomes 0.
    course.courseSub = row.timeOfDayAllowed ? static_cast<std::uint32_t>(std::clamp(timeOfDay, 0, 2)) : row.courseSub;
    // Reverse is dropped without an error when the row does not allow it.
    course.reverse = row.reverseAllowed && reverse;
    // std::clamp needs lapsMin to be no greater than lapsMax, so each row has to keep that order.
    course.laps = std::clamp(laps, row.lapsMin, row.lapsMax);
    return raceStartForRow(row, course);
}

RaceStart raceStartForRow(const RaceModeRow& row, const CourseChoice& course) {
    // Mode 6 needs the other base because that one fills in the second player; the assignments
    // below then overwrite the course and car words of either base.
    RaceStart start = row.mode == 6 ? twoPlayerRaceConfig() : defaultRaceConfig();
    start.selection.mode = row.mode;
    start.selection.classWord = course.classWord;
    start.selection.reverse = course.reverse;
    start.selection.group = course.group;
    start.selection.courseSub = course.courseSub;
    start.selection.carCount = row.carCount;
    start.selection.playerCount = row.playerCount;
    start.selection.computerCars = row.computerCars;
    start.config.mode = row.mode;
    start.config.classWord = course.classWord;
    start.config.reverse = course.reverse ? 1 : 0;
    start.config.surfaceWord = course.group;
    start.config.courseSub = course.courseSub;
    start.config.lapThreshold = static_cast<std::uint32_t>(course.laps);
    start.config.carCount = row.carCount;
    start.config.checkpointRace = row.checkpointRace != 0 ? 1 : 0;
    // The menu class and round are not set from the row, so they are still the base's zeros. A
    // mode 0 race therefore gets 59765 whatever its group, and mode 6 on group 2 forwards gets
    // 54765.
    const BestTimes best =
        defaultBestTimes(row.mode, course.group, course.reverse, static_cast<std::int32_t>(start.selection.menuClass),
                         static_cast<std::int32_t>(start.selection.menuRound));
    start.config.bestLap = best.present ? best.bestLap : 0;
    start.config.bestSections =
        best.present ? best.sections : std::array<std::uint32_t, 3>{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    return start;
}

RaceStart demoSetUpDefaults(const std::array<std::uint32_t, 11>& entry) {
    // Starts from cleared words and not from the default race, so what is not set here, such as
    // the players and the lap threshold, keeps its cleared value.
    RaceStart start{};
    start.selection.mode = 8;
    start.config.mode = 8;
    start.selection.group = entry[0];
    start.config.surfaceWord = entry[0];
    start.selection.courseSub = entry[1];
    start.config.courseSub = entry[1];
    start.selection.carCount = entry[3];
    // All the cars are computer cars, so word 3 fills this count as well as both car counts.
    start.selection.computerCars = entry[3];
    start.config.carCount = entry[3];
    start.selection.classWord = entry[10];
    start.config.classWord = entry[10];
    start.config.trackChoice = entry[2];
    start.config.bestSections = {2147483647, 2147483647, 2147483647};
    start.config.libraryRandom = 1;
    // Only the low 16 bits of word 4 are kept: 0x12345 gives a seed of 0x2345.
    start.seed = static_cast<std::uint16_t>(entry[4] & 0xFFFF);
    start.frameWordStart = entry[9];
    start.volumeSteps = {13, 13, 13};
    return start;
}

} // namespace varnel::host
