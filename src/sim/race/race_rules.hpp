#pragma once
// The race's rules, the last step of a live tick: every car's laps and
// sectors on the course's ring, the players' lap and sector times, the split
// times against the cars around them, the time extensions, the finish and
// the pause on Start. The phase machine, the race clock and the music are the
// race step's; the rules call them through RaceStepCalls.

#include "sim/events/events.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

struct LapContext {
    const RulesRowData* records = nullptr; // the record gates, record times, qualifying places, extensions
    std::int32_t ringLength = 0;
    std::int32_t nodeCount = 0;
    bool reverse = false;
    std::array<std::int32_t, 2> checkNodes{};
    float lapTimeScale = 0.0f;
    float remainingTimeScale = 0.0f;
};
LapContext makeLapContext(const RaceState& state, const SimData& simData);

struct RulesContext;

// The race step's own steps the rules run; a null entry is skipped. The six
// music flags go to the music step.
using RulesCall = void (*)(RulesContext&);
struct RaceStepCalls {
    RulesCall finishPlayers = nullptr;
    RulesCall raceClockStep = nullptr;
    void (*raceMusicStep)(RulesContext&, const std::array<bool, 6>& flags) = nullptr;
    RulesCall phaseStep = nullptr;
    RulesCall endChecks = nullptr;
    RulesCall flyoverStep = nullptr;
    // The sound driver's lap flag of a player whose lap changed.
    void (*lapFlag)(RulesContext&, std::int32_t player) = nullptr;
    // The beep of a time extension (only with sound tables).
    RulesCall extensionBeep = nullptr;
};

struct RulesContext {
    RaceState& state;
    const SimData& simData;
    Events& events;
    TickFrame frame;
    LapContext laps;
    const RaceStepCalls& calls;
};

// The rules' random draw: advances hub word 678 by the game's LCG and
// answers its upper 16 bits.
std::uint32_t nextRulesRandom(RaceState& state);
// Asks for race sound `sound` as the rules do (nothing without sound tables).
void requestRulesSound(RulesContext& context, std::int32_t sound);

// The converted time of t ticks: truncate(float(t) x scale x 1000) plus the
// low four bits of `random`.
std::int32_t lapTimeFromTicks(std::int32_t ticks, float scale, std::uint32_t random);

// Counts a car's laps and sectors; returns its lap before the call.
std::int32_t lapCount(CarRecord& car, const LapContext& laps);
// The record gate (1 to 4) the car crossed, 0 for none; gate 1..4 asks for
// that gate's end alone.
std::int32_t sectorCrossing(const CarRecord& car, const LapContext& laps, std::int32_t gate);

// 0, 1 (a player the race has no tables for) or 2 (a lap beyond the tables).
std::int32_t playerLapStep(RulesContext& context, CarRecord& car);
std::int32_t computerLapStep(RulesContext& context, CarRecord& car);
std::int32_t sectorStep(RulesContext& context, CarRecord& car);
void replayLapCounts(RulesContext& context);
void twoPlayerLeader(RaceState& state);
// The six music flags of the tick.
std::array<bool, 6> musicFlags(const RaceState& state);

void rules(RaceState& state, const SimData& simData, Events& events, const RaceStepCalls& calls);

} // namespace varnel::sim
