#pragma once
// The race's set-up: a fresh race state on its grid from the loaded race
// data and the race's configuration. setUpRace itself is declared with the
// tick entries (race_tick.hpp); the steps it is made of are here so that
// each can be checked alone.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace varnel::sim {

// Throws SimFault "set-up: " + message.
[[noreturn]] void raiseSetUpFault(const std::string& message);

// The hub words of the configuration and the race data, then the hub's car
// lists; a line-up the lists cannot hold is refused.
void lineUpHub(RaceState& state, const SimData& simData, const RaceConfig& config);

// Car record `reference` (1 to 14); another reference is refused naming
// the list it came from.
CarRecord& setUpCarRef(RaceState& state, std::uint32_t reference, const char* list);

struct PlanEntry {
    std::int32_t driver = 0; // the computer driver's number
    std::int32_t gridSlot = 0;
};
struct ComputerCarPlan {
    std::array<PlanEntry, 13> entries{};
    std::int32_t count = 0;
};
// Which driver starts from which grid slot. The shuffle of Chomper's grid
// draws from `random`, which is advanced.
ComputerCarPlan computerCarPlan(std::int32_t mode, std::int32_t classWord, std::int32_t players,
                                std::int32_t computerCars, std::uint32_t& random);

// The next value of the game's random generator.
constexpr std::uint32_t nextSetUpRandom(std::uint32_t x) { return x * 1103515245u + 12345u; }

// The random record of one car's set-up: the generator's state and the
// driver scale it is divided by.
struct SetUpRandom {
    std::uint32_t value = 0;
    float driverScale = 0.0f;
};

// A car's record from zero: wheel measures of its body, identity matrices
// and its random word; advances `random`.
void initCarRecord(CarRecord& car, std::int32_t slot, const host::CarBody& body, SetUpRandom& random);

// What the grid placement reads of the course beside the start line.
struct GridRing {
    std::int32_t nodeCount = 0;
    bool reverse = false;
    std::int32_t startNode = 0;
};

// Puts car `slot` (0 to 13) on grid slot `gridSlot`; false when it cannot be
// placed.
bool placeCar(TickFrame& frame, std::int32_t slot, const BodyRecord& body, std::int32_t gridSlot,
              const StartLine& startLine, const GridRing& ring);
// The players' cars, then the computer-driven cars, from the hub's lists.
void setUpPlayers(TickFrame& frame, const GridRing& ring);
void setUpComputerCars(TickFrame& frame, const RaceConfig& config);

// A computer-driven car's placement and its driver's words; false when it
// cannot be placed.
bool placeComputerCar(TickFrame& frame, std::int32_t slot, std::int32_t gridSlot, SetUpRandom& random);

// The first node, searching to and fro from `start`, whose stretch to the
// next node holds (px, pz); `start` when none within `count` steps does.
std::int32_t nodeSearch(const CourseRing& course, float nodeScale, float tolerance, float px, float pz,
                        std::int32_t start, std::int32_t count);

// A car's lamp kind by its node: 7 on course variant 2, 3 on a node flagged
// by bit 30, else 0.
std::uint32_t nodeKind(const RaceState& state, const CourseRing& course, std::int32_t node);

// The handles and tables of the cars' sounds in the sound driver's state.
void carSoundSetUp(SoundDriverState& driver, const SoundTables& tables);

} // namespace varnel::sim
