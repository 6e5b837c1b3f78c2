#pragma once
// A race's set-up as one stage of a run hands it to the next: which race is
// run, the two pads' controller set-ups, the replay it plays back, how long
// the run lasts and what the command line and the recorder add.

#include "core/outcome.hpp"
#include "replay/race_start.hpp"
#include "sim/drivers/controller_set_up.hpp"

#include <array>
#include <cstdint>
#include <functional>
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

// The two set-ups of a race: those of the controls block when there is one
// (its vibration-off words replaced by the switch's), else the defaults. The
// vibration-off word is 0 when the switch is 1, else 1. A block that is not
// a controls block gives the defaults as well.
std::array<sim::ControllerSetUp, 2> raceControls(std::uint8_t vibration, const std::vector<std::uint8_t>* block);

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

// A progress callback for one stage of a load: x becomes from + (to - from) x
// of the parent's bar. An empty parent gives an empty callback.
std::function<void(float)> progressPart(std::function<void(float)> parent, float from, float to);

} // namespace varnel::host
