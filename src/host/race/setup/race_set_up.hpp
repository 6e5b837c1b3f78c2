#pragma once
// What a run gives its race (the second step of a race's set-up, after the
// openers of race_openers.hpp read the options): the race's set-up as one
// stage of a run hands it to the next (which race is run, the two pads'
// controller set-ups, the replay it plays back, how long the run lasts and
// what the command line and the recorder add), the copies that change one
// of its parts, and the HUD it chooses.

#include "core/outcome.hpp"
#include "replay/race_start.hpp"
#include "sim/drivers/controller_set_up.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::host {

// A replay file read back and checked once, shared read-only by a race's
// set-up and its stage.
struct PadDriverReplay;

// The 48 voice states of one tick as a recording kept them.
using RecordedVoiceState = std::array<std::uint8_t, 48>;

// Moved, never copied, once it holds a replay.
struct RaceSetUp {
    RaceStart start{};
    std::array<sim::ControllerSetUp, 2> controls{};
    std::shared_ptr<const PadDriverReplay> replay;
    // The replay's tick count; 3,600 for a race set up from a replay path
    // left empty; 0 for demo and player races.
    std::uint64_t tickCount = 0;
    // 1 when the race's camera button cycles the camera's modes.
    std::uint8_t cameraCycle = 0;
    std::vector<std::uint64_t> racePresses; // the --race-press words
    // One record a tick, used in place of the mixer's report; the openers
    // leave it empty.
    std::shared_ptr<const std::vector<RecordedVoiceState>> recordedVoiceStates;
};

// A cleared set-up: everything zero but the three best-section words of its
// race start (0x7FFFFFFF) and its three volume steps (13).
RaceSetUp newRaceSetUp();
// Race start words cleared the same way.
RaceStart newRaceStartRecord();
// newRaceSetUp with the race start words and the two set-ups copied in.
RaceSetUp raceSetUpFrom(const RaceStart& start, const std::array<sim::ControllerSetUp, 2>& controls);

// A copy whose camera cycle is set when `on` is and the set-up plays no
// recorded race, else clear.
RaceSetUp withSecondPad(const RaceSetUp& setUp, bool on);
// A copy whose camera options byte is `options`, unless the set-up plays a
// recorded race, which keeps the recording's byte.
RaceSetUp withFlagByte(const RaceSetUp& setUp, std::uint8_t options);
// A copy whose race press schedule is `presses`.
RaceSetUp withRacePresses(const RaceSetUp& setUp, std::vector<std::uint64_t> presses);

// The race's HUD kind and the two players' cars it was chosen from.
struct HudChoice {
    std::uint32_t kind = 0;
    std::uint32_t firstClass = 0;
    std::uint32_t firstVariant = 0;
    std::uint32_t secondClass = 0;
    std::uint32_t secondVariant = 0;
    bool operator==(const HudChoice&) const = default;
};

// The two-player race (mode 6) has HUD kind 27; any other race the kind of
// the first player's car. Failure: "the HUD's kind: " and the cause.
core::Outcome<HudChoice> chooseRaceHud(const RaceSetUp& setUp);

} // namespace varnel::host
