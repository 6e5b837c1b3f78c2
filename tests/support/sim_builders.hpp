#pragma once
// The in-memory race data of the simulation's tests: a ring course, the
// constants by name, the arctangent table and the 14 bodies; and the default
// race's configuration (14 cars, 13 computer cars).

#include "sim/race/race_tick.hpp"
#include "sim/state/car_data.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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
// drivers' class rows and car sheets, car bodies of plain measures,
// the pad tables with four vibration patterns.
std::unique_ptr<sim::SimData> makeSimData(const SimDataShape& shape = {});
// The view data of a race on makeSimData's ring of `nodes` nodes: the
// course's view data below (makeCourseViewData), with its intro shots for
// the flyover before the countdown and its demo shots.
sim::ViewData makeViewData(std::int32_t nodes = 64);

// Course rings for the look-up: node i's centre at (0, 0, spacing * i), the
// road running along +z, its cross points 0 (left) to 5 (right) across x
// from +x to -x at the height 0 (the world's y axis points down, so a
// point above the road has a negative y). The last segment, from the last
// node back to node 0, holds no point. The look-up's constants are set:
// ring and strip scale `scale`, both tolerances `tolerance`.
struct RingShape {
    std::int32_t nodes = 10;
    float spacing = 10.0f;
    std::array<std::int32_t, 6> crossX{160, 96, 32, -32, -96, -160}; // times `scale`: 10, 6, 2, -2, -6, -10
    std::array<std::int32_t, 6> crossY{};                            // a banked road: heights across it
    float scale = 0.0625f;
    float tolerance = 0.0f;
    std::array<std::uint32_t, 5> surfaces{1, 2, 3, 2, 1};     // strip k's surface kind, in cross point k's flags
    std::vector<std::pair<std::int32_t, std::int32_t>> walls; // (node, cross point) wall edges (bit 15)
    bool rightWallEveryNode = false;                          // a wall edge at cross point 5 of every node
    std::vector<std::int32_t> tunnelNodes;                    // node flag bit 30
    std::vector<std::int32_t> jumpNodes;                      // node flag bit 12
    std::vector<std::int32_t> landingNodes;                   // node flag bit 13
};
inline constexpr std::uint32_t kTunnelFlag = 1u << 30;
inline constexpr std::uint32_t kJumpFlag = 1u << 12;
inline constexpr std::uint32_t kLandingFlag = 1u << 13;

// Replaces the data's course with the ring.
void setRing(sim::SimData& data, const RingShape& shape);
std::unique_ptr<sim::SimData> makeRingSimData(const RingShape& shape = {});
sim::RaceConfig defaultTestRaceConfig();

// Engines: a known torque curve (100 + 40 i - i^2 at 500 (i + 1) rpm: it
// rises and flattens, so a lower gear can pull harder), six gears
// of ratios 3.0 down by 0.4, final drive 4.0, idle 1,000 and limit 8,000
// rpm, upshifts at 6,000 rpm and a downshift mark of 2,000 rpm.
sim::EngineData testEngineData();
// Stores `data` as engine data record `index` (0 to 16, reference 0x201 + index).
void setEngineData(sim::SimData& simData, std::size_t index, const sim::EngineData& data);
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

// Cars' sound: the course as a ring of radius 2 x nodes around the origin,
// node n's word holding reverb steps (n % 4 right, n % 3 left) and a kerb
// (bit 31) on every tenth node, its walls 6 to each side; and the sound
// facts of `cars` cars (up to 16) driving round it, car c starting 3c nodes
// on and going 0.2 + 0.01c nodes a tick, listener 0 riding car 0, at tick t.
void setUpSoundRing(sim::SimData& data);
void placeSoundCars(sim::RaceState& state, const sim::SimData& data, std::uint32_t cars, std::uint32_t tick);

// Car motion: motion, bump, spin, front wheel and wall constants of our own
// (a quantum of 1/1000, wheels of radius 0.5, windows that never fold a
// step, tilt within +-1), and handling records 1 to 17 of speed 50, base
// factor 0.5, rate time 0.25 and side-load factor 0.1.
void setMotionConstants(sim::SimData& data);
// Car `car` standing level at `height` above the road of a ring from
// setRing, 1 unit past node `node`'s centre, its wheels' anchors 0.8 to the
// sides and 1.2 ahead and behind, 0.5 under the body, rest length 0.5.
void settleCar(sim::RaceState& state, sim::SimData& data, std::uint32_t car, std::int32_t node, float height);

// ---- View data of a whole course: draw select, fog, reflections, trails ----
// The view data of a course of `nodes` nodes (160 by default), every part
// the view steps read filled with values of our own:
// - camera constants: mode 0's projection (0) 512, the view scale (9) 1000,
//   the other modes' projections (1, 22, 49, 60) 512, 448, 384 and 320,
//   constant 68 (the carry's height) 1.25 and 152 the bits 0x3F800000;
// - draw scalars: the full turn 2 pi, the octant pi/4, the y scale 1.0, the
//   depth scalar 10000 and the trails' depth 0.5 (so, with a factor of 1.0
//   and the view scale 1000, a view-space z from about 0.9 to 1110 is in
//   front); level row r: distances 0.1, 0.2, 0.4, 0.8 times (r + 1), far
//   limit 2.0;
// - ceil(nodes / 20) sections of eight visibility lists: list (g, s) holds
//   eight blocks 16 (8 g + s) + k, its word (the normal count) 3 + (g + s)
//   mod 4, bytes {2 (the mirror's count), 1 (the split views' count), g (the
//   flag), s (the mirror's flag)};
// - the light: three records (record r's direction rows r + 1 apart, its
//   second matrix row 3 all 0.1 (r + 1)), run table A (0: the first half,
//   1: the second), run table B (1: the first quarter, 2: the rest),
//   station table k of nibble k + (node mod 4), tint scale 128 each;
// - the fog: words 0x11, 0x22, 0x33, 0x44 and keyframes at keys nodes,
//   3/4 nodes, 1/4 nodes and 0 (first values 10 (i + 1) + j, second 100 (i +
//   1) + j for keyframe i and lane j);
// - reflection rows for four surface groups: group q's rows [0, 40) mode q,
//   [40, 100) mode 1, [100, 4000) mode 2;
// - two intro shots (ending at ticks 30 and 60), one demo shot in each of
//   the three sections and one scenery object of type 3.
inline constexpr std::int32_t kViewDataNodes = 160;
sim::ViewData makeCourseViewData(std::int32_t nodes = kViewDataNodes);
// Computer drivers: the course's driving lines and camber walls, and the
// cars around a driver. Every node's driving line gets the centre and
// widths given, a length of `length` and no offset from the node's centre;
// every node's camber record the usable half widths given.
void setDrivingLines(sim::SimData& data, float centre, float leftWidth, float rightWidth, float length = 1.0f);
void setCamberWalls(sim::SimData& data, float wallLeft, float wallRight);
// Lists car `other` in car `car`'s neighbour lists at the next free entry:
// ahead for a positive key gap, behind for a negative one; `other` stands
// `lateral` across the road.
void listNeighbour(sim::RaceState& state, std::uint32_t car, std::uint32_t other, std::int32_t gap, float lateral);
// Makes car `car` the race's leader (the first player's car) at rank key `key`.
void setLeader(sim::RaceState& state, std::uint32_t car, std::int32_t key);
// Demo camera: tables of demo shots. An entry covers nodes `lower` to
// `upper` (wrapping over the ring's end when upper < lower); a chained entry
// (a moving shot) may start playing, `length` nodes before its end, easing
// over `duration` ticks (0: the camera constants' default).
struct DemoEntryShape {
    std::uint16_t upper = 0;
    std::uint16_t lower = 0;
    bool chained = false;
    float length = 0.0f;
    float easeA = 0.0f;
    float easeB = 0.0f;
    float duration = 0.0f;
};
sim::DemoShot demoShot(const DemoEntryShape& shape);
// Three sections for a ring of 64 nodes, by falling upper bound: section 1
// a plain entry over 20 to 40 and a wrapping one over 50 to 10; section 2
// two chained entries over 32 to 63 and 0 to 31; section 3 empty.
sim::DemoShotLists demoTables();

// Frame facts: both particle pools full of live world particles (particle
// k at (k, 2k, -k) with w 1 + k / 1024, life 1 and size 2), and the sixteen
// status records in use (record s: class s % 18, words 1 to 7 = 16 s + 1 to
// 16 s + 7, word 1 also its count, opacity 128 - 8 s, scale 0.5 + s).
void fillParticlePools(sim::RaceState& state);
void fillStatusRecords(sim::RaceState& state);
// All 64 scenery slots in use: slot j holds object j of the j % 16-th type
// that has parts (0 to 13, 18, 19), five bones whose matrices hold j + k /
// 8, the object at (100 j, 0, 0), every lamp lit and a light in the even
// slots.
void fillScenerySlots(sim::SceneryEventPool& pool);

} // namespace varnel::testsupport
