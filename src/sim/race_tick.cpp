/*
 * Advances a race by one tick and answers the calls made around it. tickRace runs pad vibration,
 * sound and particles first, then has a TickFrame step the player cars, the computer cars and
 * finally the order of the whole field. The steps share the words of state.hub, so the order of
 * calls decides whether a step reads this tick's value or the last one's. The hub's car lists hold
 * car numbers that count from 1, while state.cars is indexed from 0.
 */
#include "sim/race_tick.hpp"

#include "sim/body_forces.hpp"
#include "sim/car_lamps.hpp"
#include "sim/car_motion.hpp"
#include "sim/car_order.hpp"
#include "sim/computer_drivers.hpp"
#include "sim/driver_lanes.hpp"
#include "sim/pad_driver.hpp"
#include "sim/pad_source.hpp"
#include "sim/particles.hpp"
#include "sim/race_sound.hpp"
#include "sim/rumble_sparks.hpp"
#include "sim/sim_fault.hpp"
#include "sim/tyre_forces.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace varnel::sim {

namespace {

// Hub words are stored unsigned; read this way, 0xFFFFFFFF is -1, which the tests for a negative
// phase rely on.
std::int32_t signedWord(const RaceState& state, std::size_t word) { return static_cast<std::int32_t>(state.hub[word]); }

} // namespace

StepFacts readStepFacts(const RaceState& state, const SimData& simData) {
    StepFacts facts{};
    facts.timeStep = simData.constantF32(constants::timeStep);
    facts.stepConstant = simData.constantF32(constants::stepConstant);
    facts.phase = signedWord(state, hub::phase);
    facts.courseSub = signedWord(state, hub::courseSub);
    facts.phaseTicks = signedWord(state, hub::phaseTicks);
    facts.endTicks = signedWord(state, hub::endTicks);
    facts.mode = raceModeFromHub(state);
    facts.lapThreshold = signedWord(state, hub::lapThreshold);
    facts.firstPlayerCar = signedWord(state, hub::playerCars);
    facts.surfaceWord = signedWord(state, hub::surfaceWord);
    facts.reverse = signedWord(state, hub::reverse);
    // This word holds a float's bit pattern: 0x3F800000 has to come out as 1.0, where a plain
    // conversion would give 1065353216.0.
    facts.difficultyLevel = std::bit_cast<float>(state.hub[hub::difficultyLevel]);
    facts.rubberBandSwitch = state.hub[hub::rubberBandSwitch] != 0;
    facts.nodeCount = simData.course.nodeCount();
    facts.ringLength = simData.course.ringLength;
    return facts;
}

// From wheelLoads on, this is the same sequence as in computerStepList except for the tyre step,
// so a change of order here usually belongs there too.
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
}

void TickFrame::computerStepList(std::uint32_t car) {
    carRef(state, car);
    // The driver: revving on the line before the start, then its lane, aim and pedals.
    if (static_cast<std::int32_t>(state.hub[hub::phase]) < 2) {
        // A negative phase lands here as well, because the word is compared as signed. clutchLoad
        // runs in both branches, but in the other one it has to sit between driverInput and
        // followAim.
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
        neighboursOfAllCars(*this);
        // The counts are read again on every pass: a step may change them.
        for (std::uint32_t i = 0; i < state.hub[hub::playerCount]; ++i) {
            // The check stands before the list is read, so a count of 3 steps two cars and faults
            // on the third pass.
            if (i >= 2) raiseSimFault("tick", "a list of cars is beyond its room");
            const std::uint32_t car = state.hub[hub::playerCars + i];
            if (static_cast<std::int32_t>(state.hub[hub::phase]) >= 0) runPadSource(*this, car, i);
            playerStepList(car);
            rumble(*this, car, i);
        }
        for (std::uint32_t i = 0; i < state.hub[hub::computerCount]; ++i) {
            if (i >= 13) raiseSimFault("tick", "a list of cars is beyond its room");
            computerStepList(state.hub[hub::computerCars + i]);
            // This takes the place in the list, whereas computerStepList takes the car number
            // found there.
            excursionMark(*this, i);
        }
        // These run after both lists, so they see the positions that every car ends the tick with.
        carsInTurn(*this);
        rankCars(state);
        statusSlots(state, simData);
    });
}

void runParticles(RaceState& state, const SimData& simData) {
    // The word is worked on as a local copy; if ageParticles throws, the hub keeps the old value.
    std::uint32_t seed = state.hub[hub::particleWord];
    ageParticles(state, simData, seed);
    state.hub[hub::particleWord] = seed;
}

void runTickFrame(RaceState& state, const SimData& simData, Events& events, ReplayRun* tape) {
    TickFrame frame{state, simData, events, simData.course, tape};
    frame.tick();
}

void tickRace(RaceState& state, const SimData& simData, const ViewData&, RaceView&,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events) {
    state.hub[hub::tickWord] = input.tickWord;
    padVibration(state, simData.pad, controls, input.pads);
    // The sound: the streams' progress of the mixer's last report, then the
    // flush against its voice states (nothing when the race has no sound).
    streamProgressTick(state, simData, input, events);
    // The flush comes before the cars are stepped, so whatever they change in this tick reaches it
    // one tick later at the earliest.
    soundFlush(state, simData, input, events);
    runParticles(state, simData);
    runTickFrame(state, simData, events, input.replayRun);
}

bool tickDemo(RaceState& state, const SimData& simData, const ViewData& viewData, RaceView& view,
              const std::array<ControllerSetUp, 2>& controls, const TickInput& input, Events& events, bool skip,
              bool demoRun) {
    TickInput demoInput = input;
    demoInput.replayRun = nullptr;
    tickRace(state, simData, viewData, view, controls, demoInput, events);
    // The tick has already run when skip is looked at. With demoRun set, skip does nothing and
    // only a fade of kind 3 gives true.
    if (skip && !demoRun) return true;
    return view.fade.kind == 3;
}

// Gives no value on success and a message on refusal; nothing in the state changes until every
// check has passed.
std::optional<std::string> queryRace(RaceState& state, const SimData&, RaceQuery query) {
    if (query != RaceQuery::endAsWin) return std::string("the race knows no such query");
    if (state.endFlag != 0) return std::string("the race has already ended");
    const std::uint32_t first = state.hub[hub::playerCars];
    // The subtraction is unsigned, so 0 wraps to a huge number and one comparison refuses both 0
    // and anything above 14.
    if (first - 1u >= 14u) return std::string("the race has no first player's car");
    state.cars[first - 1].place = 0;
    state.endReason = 0x20003;
    state.endFlag = 1;
    return std::nullopt;
}

std::string buildDrawFrames(const ViewSnapshot& snapshot, const RaceState& state, const RaceView&, const Events&,
                            FrameFacts& building, bool) {
    building.viewCount = 1;
    building.tickWord = state.hub[hub::tickWord];
    building.stateHash = snapshot.viewGeneration;
    return {};
}

} // namespace varnel::sim
