/*
 * Fills race start words from built-in values or a demo entry, derives changed copies of a set-up,
 * and runs one demo tick. Mode, class word and car count are held in both the selection and the
 * config, so the builders that change them write both sides. The two-player start is the
 * one-player start with fields overridden, so a change to the default reaches it too.
 */
#include "host/race/race_setups.hpp"

#include "host/race/pad_words.hpp"
#include "host/race/race_stage.hpp"

#include <algorithm>
#include <utility>

namespace varnel::host {

std::array<sim::ControllerSetUp, 2> defaultControls(std::uint8_t vibration) {
    static constexpr std::uint8_t kRows[40] = {
        0x06, 0x0D, 0x0E, 0x0A, 0x09, 0x0B, 0x07, 0x08, 0x11, 0x0D, 0x0E, 0x0A, 0x09, 0x0B,
        0x07, 0x08, 0x11, 0x22, 0x23, 0x0A, 0x09, 0x0B, 0x07, 0x08, 0x13, 0x14, 0x15, 0x05,
        0x03, 0x0B, 0x09, 0x0A, 0x17, 0x0A, 0x09, 0x05, 0x03, 0x0B, 0x07, 0x08,
    };
    sim::ControllerSetUp record;
    // The copy has no bounds check: sources must have room for all 40 bytes.
    std::copy(std::begin(kRows), std::end(kRows), record.sources.begin());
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

std::uint32_t bestLapFor(const RaceSelection& selection) {
    if (selection.menuClass != 0) return 56765;
    static constexpr std::uint32_t kRounds[4] = {59765, 78765, 86765, 132765};
    return selection.menuRound < 4 ? kRounds[selection.menuRound] : 0;
}

RaceStart defaultRaceConfig() {
    RaceStart start{};
    start.selection.difficulty = 1;
    start.selection.group = 2;
    start.selection.carCount = 14;
    start.selection.playerCount = 1;
    start.selection.computerCars = 13;
    // The cast stores 0xFFFFFFFF, the largest word, not a negative number.
    start.players[0].colour = static_cast<std::uint32_t>(-1);
    start.players[0].number = 7;
    start.players[0].ownColours = {{{200, 32, 40}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    start.config.difficulty = 1;
    start.config.surfaceWord = 2;
    start.config.lapThreshold = 3;
    start.config.carCount = 14;
    start.config.bestSections = {2147483647, 2147483647, 2147483647};
    // The selection's menu class and round are still zero here, so this gives 59765. Setting
    // either one must come before this call.
    start.config.bestLap = bestLapFor(start.selection);
    start.config.libraryRandom = 1;
    start.seed = 1;
    start.volumeSteps = {13, 13, 13};
    start.cameraOptions = 0;
    return start;
}

RaceStart twoPlayerRaceConfig() {
    RaceStart start = defaultRaceConfig();
    start.selection.mode = 6;
    start.config.mode = 6;
    start.selection.classWord = 0;
    start.config.classWord = 0;
    start.selection.carCount = 2;
    start.config.carCount = 2;
    start.selection.playerCount = 2;
    start.selection.computerCars = 0;
    // The second player starts as a copy of the first, so this line has to precede the number and
    // colours that tell them apart.
    start.players[1] = start.players[0];
    start.players[1].number = 8;
    start.players[1].ownColours = {{{40, 90, 210}, {235, 235, 235}, {24, 24, 28}, {24, 24, 28}}};
    start.config.bestLap = 0;
    return start;
}

// Entry words 5 to 8 are not read. Word 3 fills both the car count and the computer cars, so no
// car is left for a player: 14 there means 14 computer cars, where the one-player default has 13
// of 14. The seed keeps 16 bits, so 0x12345 becomes 0x2345.
RaceStart demoSetUpDefaults(const std::array<std::uint32_t, 11>& entry) {
    RaceStart start{};
    start.selection.mode = 8;
    start.config.mode = 8;
    start.selection.group = entry[0];
    start.config.surfaceWord = entry[0];
    start.selection.courseSub = entry[1];
    start.config.courseSub = entry[1];
    start.selection.carCount = entry[3];
    start.selection.computerCars = entry[3];
    start.config.carCount = entry[3];
    start.selection.classWord = entry[10];
    start.config.classWord = entry[10];
    start.config.trackChoice = entry[2];
    start.config.bestSections = {2147483647, 2147483647, 2147483647};
    start.config.libraryRandom = 1;
    start.seed = static_cast<std::uint16_t>(entry[4] & 0xFFFF);
    start.frameWordStart = entry[9];
    start.volumeSteps = {13, 13, 13};
    return start;
}

RaceSetUp withSecondPad(const RaceSetUp& setUp, bool on) {
    RaceSetUp copy = setUp;
    copy.cameraCycle = on && !setUp.replay ? 1 : 0;
    return copy;
}

RaceSetUp withFlagByte(const RaceSetUp& setUp, std::uint8_t options) {
    RaceSetUp copy = setUp;
    if (!setUp.replay) copy.start.cameraOptions = options;
    return copy;
}

RaceSetUp withRacePresses(const RaceSetUp& setUp, std::vector<std::uint64_t> presses) {
    RaceSetUp copy = setUp;
    // The new schedule replaces the old one; presses already in the set-up are not merged in.
    copy.racePresses = std::move(presses);
    return copy;
}

core::Outcome<bool> runDemoTick(RaceSession& session, audio::TickMixer* mixer, std::uint32_t first,
                                std::uint32_t second, bool skip) {
    sim::TickInput input = sim::TickInput::make(first, neutralPads(false), second);
    // The report is read before this tick is mixed, so the simulation sees the mixer as the
    // previous tick left it.
    if (mixer != nullptr) fillMixerReport(input, mixer->report());
    auto result = session.stepDemo(input, skip);
    // A refused tick is not mixed, but the tick that ends the demo is, since its result is still
    // ok.
    if (result.ok && mixer != nullptr) mixer->runTick(session.tickEvents());
    return result;
}

} // namespace varnel::host
