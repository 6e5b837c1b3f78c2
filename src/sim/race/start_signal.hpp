#pragma once
// The start signal: the state behind the race's big sign (the countdown
// lamps, the start and final-lap signs, the lap messages shortly before the
// line, the sign's two fade levels and its blink). The live race steps it
// each tick from the race state; a replay steps it from the facts recorded
// for the tick.

#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

struct SimData;

// What the signal reads of one tick; a replay keeps one of these a tick.
struct StartSignalInput {
    std::uint32_t mode = 0;
    std::uint32_t phase = 0;
    std::int32_t phaseTicks = 0;
    std::uint8_t reverse = 0;
    std::array<std::uint8_t, 3> unused{};
    std::int32_t startNode = 0;
    std::int32_t laps = 0;
    std::int32_t nodeCount = 0;
    std::int32_t carLap = 0;
    std::int32_t carLapsDone = 0;
    std::int32_t carNode = 0;
    std::int32_t carPlace = 0; // 0 the leader
    bool operator==(const StartSignalInput&) const = default;
};
static_assert(sizeof(StartSignalInput) == 44);

// Signs: -1 none, 7 to 9 the countdown, 10 the start, 11 the final lap.
// Messages: -1 none, 12 to 19.
struct StartSignal {
    std::int32_t stage = 0; // 0 before the start, 1 lit, 2 out
    std::int32_t lastMessage = 0;
    std::int32_t sign = -1;
    std::int32_t message = -1;
    std::int32_t fadeIn = 0;  // 16 to 128
    std::int32_t fadeOut = 0; // 16 to 128
    std::int32_t blink = 0;   // 0 or 16 to 128
    std::int32_t blinkTicks = 0;
    std::int32_t ticks = 0;
    bool operator==(const StartSignal&) const = default;

    void step(const StartSignalInput& input);

private:
    void lapRules(const StartSignalInput& input);
};

// The input of the live race: the followed car is hub word 8's; in the
// two-player race hub word 9's car takes part in the lap and the node.
StartSignalInput startSignalInput(const RaceState& state, const SimData& simData);

// The 44 bytes a replay keeps for a tick, in the record's own order.
StartSignalInput startSignalInputOf(const std::array<std::uint8_t, 44>& recorded);
std::array<std::uint8_t, 44> recordedStartSignal(const StartSignalInput& input);

} // namespace varnel::sim
