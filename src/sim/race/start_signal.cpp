/*
 * Drives the start signal's sign, message and fade levels, one step per tick. startSignalInput
 * condenses the race state into a flat record, which can also be stored as 44 bytes and restored,
 * so step() needs nothing else from the race. step() chooses a stage from mode and phase, leaves
 * running laps to lapRules, then eases the levels towards that stage. Stage, sign, message and
 * counters persist between ticks, so a skipped or repeated step changes the outcome.
 */
#include "sim/race/start_signal.hpp"

#include "core/maths.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <bit>

namespace varnel::sim {

namespace {

const CarRecord* poolCar(const RaceState& state, std::size_t hubWord) {
    const std::uint32_t reference = state.hub[hubWord];
    // One compare rejects both ends: 0 wraps to 0xFFFFFFFF and fails like 15 does, while 1 to 14
    // map to cars[0] to cars[13].
    if (reference - 1u >= 14u) return nullptr;
    return &state.cars[reference - 1];
}

} // namespace

StartSignalInput startSignalInput(const RaceState& state, const SimData& simData) {
    const int mode = raceModeFromHub(state);
    const CarRecord* first = poolCar(state, hub::playerCars);
    if (first == nullptr) raiseSimFault("start signal", "the race's first view follows no car of the pool");
    StartSignalInput input;
    input.mode = static_cast<std::uint32_t>(mode);
    input.phase = state.hub[hub::phase];
    input.phaseTicks = static_cast<std::int32_t>(state.hub[hub::phaseTicks]);
    input.reverse = state.hub[hub::reverse] != 0 ? 1 : 0;
    input.startNode = static_cast<std::int32_t>(state.hub[hub::startNode]);
    input.laps = static_cast<std::int32_t>(state.hub[hub::lapThreshold]);
    input.nodeCount = simData.course.nodeCount();
    input.carLap = first->lapCount;
    input.carLapsDone = static_cast<std::int32_t>(first->lapsDone);
    input.carNode = first->node;
    input.carPlace = first->place;
    if (mode == 6) {
        const CarRecord* second = poolCar(state, hub::playerCars + 1);
        if (second == nullptr)
            raiseSimFault("start signal", "the two-player race's second player has no car of the pool");
        // Compared as unsigned, so a lap count of -1 would win over 3. The lap may come from one
        // car while node and laps done come from the one ahead; the place stays the first
        // player's.
        input.carLap = static_cast<std::int32_t>(
            std::max(static_cast<std::uint32_t>(first->lapCount), static_cast<std::uint32_t>(second->lapCount)));
        // The car further along the course (the first on a tie).
        const CarRecord* ahead =
            static_cast<std::uint32_t>(second->ringDistance) > static_cast<std::uint32_t>(first->ringDistance) ? second
                                                                                                               : first;
        input.carLapsDone = static_cast<std::int32_t>(ahead->lapsDone);
        input.carNode = ahead->node;
    }
    return input;
}

// The bit cast compiles only while the record is exactly 44 bytes; reordering its fields would
// still compile but misread stored bytes.
StartSignalInput startSignalInputOf(const std::array<std::uint8_t, 44>& recorded) {
    return std::bit_cast<StartSignalInput>(recorded);
}

std::array<std::uint8_t, 44> recordedStartSignal(const StartSignalInput& input) {
    return std::bit_cast<std::array<std::uint8_t, 44>>(input);
}

void StartSignal::lapRules(const StartSignalInput& input) {
    const std::int64_t nodes = input.nodeCount;
    // Nodes covered since the start node, wrapped into one lap: with 1000 nodes, start 20 and car
    // 970, -950 becomes 50. Reverse swaps the operands.
    std::int64_t a = input.reverse != 0 ? std::int64_t{input.carNode} - input.startNode
                                        : std::int64_t{input.startNode} - input.carNode;
    if (a < 0) a += nodes;
    const bool finalLap = std::int64_t{input.carLapsDone} == std::int64_t{input.laps} - 1;
    if (input.carLap == 0) {
        sign = 10;
        stage = 1;
    } else if (stage == 1 && a > 10) {
        stage = 2;
        sign = -1;
    } else if (a >= nodes - 250 && a <= nodes - 248 && finalLap) {
        // With 1000 nodes this is nodes 750 to 752 of the last lap; the sign then holds, since
        // step() feeds it back.
        sign = 11;
    }
    if (a >= nodes - 50 && a <= nodes - 48) {
        if (input.carLap == 0) {
            message = 12;
            lastMessage = -1;
        } else if (finalLap) {
            // Waiting for an empty message gives one choice per lap; otherwise each tick in the
            // window would flip between a number and its neighbour.
            message = 13;
        } else if (message == -1 && input.mode == 0) {
            std::int32_t m = input.carPlace <= 1 ? 14 : (input.carPlace <= 5 ? 16 : 18);
            // Repeating a tier alternates: 14, then 15, then 14 again.
            if (m == lastMessage) m += 1;
            message = m;
            lastMessage = m;
        }
    } else if (a > nodes / 2 - 10 && a < nodes / 2 + 10) {
        // Clearing around half a lap re-arms the choice for the next approach to the line.
        message = -1;
    }
}

void StartSignal::step(const StartSignalInput& input) {
    std::int32_t b = -1;
    std::int32_t a = 0;
    if (input.mode == 3 || input.mode >= 7) {
        stage = 2;
        fadeIn = 0;
        message = -1;
    } else if (input.phase == 0) {
        fadeIn = 128;
        blinkTicks = 0;
        stage = 0;
        message = -1;
    } else if (input.phase == 2) {
        fadeOut = 128;
        stage = 1;
        message = -1;
        fadeIn = 0;
        blinkTicks = 0;
        lapRules(input);
        b = sign;
        a = fadeOut;
    } else {
        // The tick count wraps as the console's word does.
        const auto ticks13 = static_cast<std::int32_t>(static_cast<std::uint32_t>(input.phaseTicks) + 13u);
        // True from phase tick 407, 13 ticks before the lap rules take over at 420: enough for
        // fadeOut to climb from 16 to 128 at 10 a tick.
        if (stage == 0 && ticks13 / 60 > 6) stage = 1;
        a = fadeOut;
        const std::int32_t d = input.phaseTicks / 60 - 4;
        if (d < 0) {
            stage = 0;
            message = -1;
        } else if (d <= 2) {
            // Phase ticks 240 to 419 show signs 7, 8 and 9, 60 ticks each.
            b = d + 7;
        } else {
            lapRules(input);
            b = sign;
        }
    }
    sign = b;
    if (stage == 0) {
        fadeIn = std::min(fadeIn + 10, 128);
        fadeOut = std::max(a - 2, 16);
        blink = 0;
    } else {
        fadeIn = std::max(fadeIn - 2, 16);
        if (stage == 1) {
            fadeOut = std::min(a + 10, 128);
            blink = 0;
        } else if (stage == 2) {
            fadeOut = std::max(a - 2, 16);
            blinkTicks = static_cast<std::int32_t>(static_cast<std::uint32_t>(blinkTicks) + 1u);
            const float pi = std::bit_cast<float>(0x40490FDBu);
            float x = static_cast<float>(blinkTicks % 90) * pi;
            // Maps a 90-tick cycle onto -pi to pi. At tick 0 the cosine is -1 and the level 161,
            // clamped to 128; at tick 45 it is 1 and the level 8, raised to 16.
            x = (x + x) / 90.0f - pi;
            const float c = core::cosf(x);
            const double v = static_cast<double>((1.0f - c) * 128.0f) * -1.2 * 0.5;
            blink = std::clamp(8 - static_cast<std::int32_t>(v), 16, 128);
        }
    }
    ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) + 1u);
}

} // namespace varnel::sim
