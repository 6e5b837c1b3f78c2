#pragma once
// The in-memory race data of the simulation's tests: a ring course, the
// constants by name, the arctangent table and the 14 bodies; and the default
// race's configuration (14 cars, 13 computer cars).

#include "sim/race_records.hpp"
#include "sim/race_tick.hpp"

#include <cstdint>
#include <memory>

namespace varnel::testsupport {

struct SimDataShape {
    std::int32_t nodes = 64;
    float timeStep = 1.0f / 60.0f;
};

// A ring of `nodes` nodes on a circle of radius 160 about the origin,
// counter-clockwise seen from above (node i at the angle 2 pi i / n): every
// segment's length word 256, cross points 8 units either side of a node
// (group 0 outside, group 5 inside, at the node scale 1/16 and tolerance 0),
// the start line at node 0 with its grid of 14 slots behind it (a forward
// race passes its nodes towards lower numbers), slot g between nodes g + 1
// and g + 2, alternately outside and inside. Thirteen computer
// drivers' class rows and specifications, car bodies of plain measures,
// the pad tables with four vibration patterns.
std::unique_ptr<sim::SimData> makeSimData(const SimDataShape& shape = {});
sim::ViewData makeViewData();
sim::RaceConfig defaultTestRaceConfig();

// The start line of a race run in reverse on makeSimData's ring: node n - 1,
// grid slot g between nodes n - 3 - g and n - 2 - g.
sim::StartLine reverseStartLine(std::int32_t nodes);

// A configuration of `mode` (0 to 6, 8) with the class word given: the
// default race's words with the mode's car count (14; 2 or 6 in the
// two-player race; 1 in time attack and free run; the class table's head in
// the demo).
sim::RaceConfig raceConfigFor(std::int32_t mode, std::int32_t classWord = 0);
// Gives the computer-driven cars' bodies the driver numbers the race's plan
// asks of them, and the players' bodies their markers.
void fitBodiesToRace(sim::SimData& data, const sim::RaceConfig& config);

// A race set up on makeSimData's data and ready to tick.
struct TestRace {
    std::unique_ptr<sim::SimData> data;
    std::unique_ptr<sim::RaceState> state;
    sim::RaceConfig config;
    sim::ViewData viewData;
    sim::RaceView view;
    std::array<sim::ControllerSetUp, 2> controls{};
    sim::Events events; // the set-up's, then the last tick's
    std::uint32_t ticks = 0;
};
TestRace setUpTestRace(const sim::RaceConfig& config, const SimDataShape& shape = {160});

// Steps `count` ticks with the same pads; the race's events are the last
// tick's.
void stepTicks(TestRace& race, std::uint32_t count, const sim::PadPair& pads = {});

// Words by number.
std::uint32_t hubWord(const sim::RaceState& state, std::size_t word);
void setHubWord(sim::RaceState& state, std::size_t word, std::uint32_t value);
std::uint32_t carWord(const sim::RaceState& state, std::uint32_t car, std::size_t word); // car 1 to 14
void setCarWord(sim::RaceState& state, std::uint32_t car, std::size_t word, std::uint32_t value);
float carFloat(const sim::RaceState& state, std::uint32_t car, std::size_t word);

} // namespace varnel::testsupport
