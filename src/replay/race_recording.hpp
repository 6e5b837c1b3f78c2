#pragma once
// A race as it is played, kept for its replay file: the race's start, the
// pads' controller set-up, and for every tick the pause input, the two pad
// samples and the volume steps in force. Written, the recording is a replay
// file of the lowest version that holds its forms.
//
// A tick is kept only in a form the replay reader gives back equal: a
// disconnected pad is stored with its other bytes 0 (the pad driver ignores
// them) and a connected one with byte 0 as 1; any other tick the file cannot
// hold (a pause input that would read back as another, a pad kind beyond 4,
// a volume step beyond 15) is the recording's problem, and the recording is
// then refused rather than written as a file that replays another race.

#include "core/outcome.hpp"
#include "replay/controls_block.hpp"
#include "replay/race_start.hpp"
#include "sim/drivers/controller_set_up.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

struct RecordedRace {
    RaceStart start{};
    std::array<sim::ControllerSetUp, 2> controls{};
    std::vector<std::uint8_t> inputs;                     // 41 bytes a tick: the pause byte, then two 20-byte samples
    std::vector<std::array<std::uint8_t, 3>> volumeSteps; // the steps in force at each tick
    bool stepsChanged = false;
    std::uint64_t tickCount = 0;
    bool countdownSeen = false;
    std::string problem; // "tick N: " and the first tick the file could not hold; empty when none
};

inline constexpr const char* kRecorderBuildId = "varnel host recorder";

void beginRecording(RecordedRace& race, const RaceStart& start, const std::array<sim::ControllerSetUp, 2>& controls);
// Appends one tick; the new tick count.
std::uint64_t recordTick(RecordedRace& race, const sim::PadPair& pads, const sim::PauseInput& pause, bool countdown,
                         const std::optional<std::array<std::uint8_t, 3>>& steps);
// The replay file's bytes; "the recording: " and the problem when a tick or
// the start could not be held, or the replay writer's failure.
core::Outcome<std::vector<std::uint8_t>> writeRecordedRace(const RecordedRace& race);

} // namespace varnel::host
