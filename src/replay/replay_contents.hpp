#pragma once
// A replay file read back for a run: its fields, the race start from its
// start block and the two controller set-up records from its controls block,
// all checked once when the file is loaded and then shared read-only by the
// race's set-up and stage. Each tick's pad samples are checked when the tick
// is played.

#include "core/outcome.hpp"
#include "replay/controls_block.hpp"
#include "replay/race_start.hpp"
#include "replay/replay_file.hpp"
#include "sim/drivers/controller_set_up.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnel::host {

struct PadDriverReplay {
    ReplayFile file{};
    RaceStart start{};
    std::array<sim::ControllerSetUp, 2> controls{};
};

// Checks a whole file: the pad driver's record shape, forms no newer than
// the file's version, the start and controls blocks, the seed, and every
// tick's pause byte and volume steps.
core::Outcome<PadDriverReplay> readReplayContents(std::span<const std::uint8_t> bytes);
// The tick input of one tick: its two samples, each checked.
core::Outcome<sim::TickInput> readPadSamples(const PadDriverReplay& replay, std::uint64_t tick);
// None when the file's ticks have no own bytes or the tick is past the last.
std::optional<sim::PauseInput> replayPauseInput(const PadDriverReplay& replay, std::uint64_t tick);
// Only for ticks with four own bytes: the tick's three volume steps.
std::optional<std::array<std::uint8_t, 3>> replayVolumeSteps(const PadDriverReplay& replay, std::uint64_t tick);

// A tick's pause byte: 0 to 4 a choice with no value; 32 to 46 choice 1 with
// the value byte - 33; anything else none.
std::optional<sim::PauseInput> pauseInputFromByte(std::uint8_t byte);
// The byte a pause input is stored as: the low byte of value + 33 when it
// has a value, else its choice.
std::uint8_t pauseByteOf(const sim::PauseInput& input);
// Byte 0 is 0 or 1, byte 1 at most 4, and a disconnected pad's other bytes are 0.
bool isPadSample(std::span<const std::uint8_t, 20> sample);

// A pad record as its 20 sample bytes, and back.
std::array<std::uint8_t, 20> padSampleBytes(const sim::PadRecord& pad);
sim::PadRecord padRecordFrom(std::span<const std::uint8_t, 20> sample);

} // namespace varnel::host
