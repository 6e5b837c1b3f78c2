/*
 * Runs the cars' share of one tick. runTickFrame wraps the state, course, events and tape in a
 * TickFrame, whose tick() takes the player cars, then the computer cars, through a fixed list of
 * steps, and ends with passes over the whole field. The steps share no return values: they pass
 * results on through the frame's state, so their order is part of the behaviour.
 */
#include "sim/race/race_tick.hpp"

#include "sim/drivers/computer_drivers.hpp"
#include "sim/drivers/driver_lanes.hpp"
#include "sim/drivers/pad_driver.hpp"
#include "sim/drivers/pad_source.hpp"
#include "sim/physics/body_forces.hpp"
#include "sim/physics/car_lamps.hpp"
#include "sim/physics/car_motion.hpp"
#include "sim/physics/car_order.hpp"
#include "sim/physics/particles.hpp"
#include "sim/physics/rumble_sparks.hpp"
#include "sim/physics/tyre_forces.hpp"
#include "sim/race/race_sound.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace varnel::sim {

namespace {

// Hub words are unsigned; this reads 0xFFFFFFFF as -1, which matters for the phase, where tick()
// treats negative values apart.
std::int32_t signedWord(const RaceState& state, std::size_t word) { return static_cast<std::int32_t>(state.hub[word]); }

} // namespace

// A snapshot: later hub writes don't reach it, so call again after a step that may change these
// words. The difficulty level is stored as float bits, so 0x3F800000 reads as 1.0 and a plain cast
// would be wrong.
StepFacts readStepFacts(const RaceState& state, const SimData& simData) {
    StepFacts facts{};
    facts.timeStep = simData.constantF32(constants::timeStep);
    facts.stepConstant = simData.stepConstant;
    facts.phase = signedWord(state, hub::phase);
    facts.courseSub = signedWord(state, hub::courseSub);
    facts.phaseTicks = signedWord(state, hub::phaseTicks);
    facts.endTicks = signedWord(state, hub::endTicks);
    facts.mode = raceModeFromHub(state);
    facts.lapThreshold = signedWord(state, hub::lapThreshold);
    facts.firstPlayerCar = signedWord(state, hub::playerCars);
    facts.surfaceWord = signedWord(state, hub::surfaceWord);
    facts.reverse = signedWord(state, hub::reverse);
    facts.difficultyLevel = std::bit_cast<float>(state.hub[hub::difficultyLevel]);
    facts.rubberBandSwitch = state.hub[hub::rubberBandSwitch] != 0;
    facts.nodeCount = simData.course.nodeCount();
    facts.ringLength = simData.course.ringLength;
    return facts;
}

void TickFrame::playerStepList(std::uint32_t car) {
    carRef(state, car);
    wheelLoads(*this, car);
    suspensionForces(*this, car);
    tyreForces(*this, car);
    bodyForces(*this, car);
    runCarMotion(*this, car);
    edgeContact(*this, car);
    slopeFrames(*this, car);
    runSparks(*this, car);
    runWheelSmoke(*this, car);
    runDumpTimer(*this, car);
    carLamps(*this, car);
    playerFlags(*this, car);
    carCountdown(*this, car);
}

// Unlike a player's car, whose input tick() fetches beforehand, a computer car gets its driving
// from the first part of this list, so that part must stay ahead of the forces.
void TickFrame::computerStepList(std::uint32_t car) {
    carRef(state, car);
    // The driver: revving on the line before the start, then its lane, aim and pedals.
    if (static_cast<std::int32_t>(state.hub[hub::phase]) < 2) {
        startRevStep(*this, car);
        clutchLoad(*this, car);
    } else {
        gapPlanner(*this, car);
        runLaneMove(*this, car);
        lookAhead(*this, car);
        driverInput(*this, car);
        clutchLoad(*this, car);
        followAim(*this, car);
        runSwerve(*this, car);
    }
    wheelLoads(*this, car);
    suspensionForces(*this, car);
    computerTyreForces(*this, car);
    bodyForces(*this, car);
    runCarMotion(*this, car);
    edgeContact(*this, car);
    slopeFrames(*this, car);
    runSparks(*this, car);
    runWheelSmoke(*this, car);
    runDumpTimer(*this, car);
    carLamps(*this, car);
    playerFlags(*this, car);
}

void TickFrame::tick() {
    outOfRangeAsFault("tick", [this] {
        // Runs before any car moves, so its result reflects the positions at the start of the
        // tick.
        neighboursOfAllCars(*this);
        // The counts are read again on every pass: a step may change them.
        for (std::uint32_t i = 0; i < state.hub[hub::playerCount]; ++i) {
            // Checked inside the loop because the count can change; a count of 3 steps two cars,
            // then faults before reading past the list.
            if (i >= 2) raiseSimFault("tick", "a list of cars is beyond its room");
            const std::uint32_t car = state.hub[hub::playerCars + i];
            // Must precede the step list, which then works with this tick's input; a negative
            // phase leaves the pads unread.
            if (static_cast<std::int32_t>(state.hub[hub::phase]) >= 0) runPadSource(*this, car, i);
            playerStepList(car);
            playerSound(*this, i);
            rumble(*this, car, i);
        }
        for (std::uint32_t i = 0; i < state.hub[hub::computerCount]; ++i) {
            if (i >= 13) raiseSimFault("tick", "a list of cars is beyond its room");
            computerStepList(state.hub[hub::computerCars + i]);
            excursionMark(*this, i);
        }
        carsInTurn(*this);
        rankCars(state);
        statusSlots(state, simData);
    });
}

void runParticles(RaceState& state, const SimData& simData) {
    // The seed is carried back to the hub so that the next tick continues the sequence instead of
    // repeating it.
    std::uint32_t seed = state.hub[hub::particleWord];
    ageParticles(state, simData, seed);
    state.hub[hub::particleWord] = seed;
}

void runTickFrame(RaceState& state, const SimData& simData, Events& events, ReplayRun* tape) {
    TickFrame frame{state, simData, events, simData.course, tape};
    frame.tick();
}

} // namespace varnel::sim
