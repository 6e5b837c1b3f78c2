#pragma once
// The race's set-up and tick entries, the per-tick car loop and the facts
// every step shares: the cars' steps, the particles and the tick's frame run
// from here in the game's order.

#include "sim/events/events.hpp"
#include "sim/race/race_entries.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel::sim {

// The race-wide words many steps read, taken afresh when asked for.
struct StepFacts {
    float timeStep = 0.0f;
    float stepConstant = 0.0f;
    std::int32_t phase = 0;
    std::int32_t courseSub = 0;
    std::int32_t phaseTicks = 0;
    std::int32_t endTicks = 0;
    std::int32_t mode = 0;
    std::int32_t lapThreshold = 0;
    std::int32_t firstPlayerCar = 0;
    std::int32_t surfaceWord = 0;
    std::int32_t reverse = 0;
    float difficultyLevel = 0.0f;
    bool rubberBandSwitch = false;
    std::int32_t nodeCount = 0;
    std::int32_t ringLength = 0;
};
StepFacts readStepFacts(const RaceState& state, const SimData& simData);

// One call of the car loop; owns nothing.
struct TickFrame {
    RaceState& state;
    const SimData& simData;
    Events& events;
    const CourseRing& course;
    ReplayRun* tape; // the replay tape the pad source reads and writes, or none

    void tick();
    void playerStepList(std::uint32_t car);
    void computerStepList(std::uint32_t car);
};

// What a per-car step receives: the tick, the car's reference (1 to 14)
// and its index (the player 0 or 1, or the computer car's place in its list).
struct CarStepRef {
    TickFrame& frame;
    std::uint32_t car;
    std::uint32_t index;
};

void runParticles(RaceState& state, const SimData& simData);
void runTickFrame(RaceState& state, const SimData& simData, Events& events, ReplayRun* tape);

// The race's set-up: hub words and car lists from the configuration.
void setUpRace(RaceState& state, const SimData& simData, const RaceConfig& config, std::uint16_t seed, Events& events);

} // namespace varnel::sim
