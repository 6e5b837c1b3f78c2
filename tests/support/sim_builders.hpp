#pragma once
// The in-memory race data of the simulation's tests: a ring course, the
// constants by name, the arctangent table and the 14 bodies; and the default
// race's configuration (14 cars, 13 computer cars).

#include "sim/car_data.hpp"
#include "sim/race_records.hpp"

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

std::unique_ptr<sim::SimData> makeSimData(const SimDataShape& shape = {});
sim::ViewData makeViewData();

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

// Car motion: motion, bump, spin, front wheel and wall constants of our own
// (a quantum of 1/1000, wheels of radius 0.5, windows that never fold a
// step, tilt within +-1), and handling records 1 to 17 of speed 50, base
// factor 0.5, rate time 0.25 and side-load factor 0.1.
void setMotionConstants(sim::SimData& data);
// Car `car` standing level at `height` above the road of a ring from
// setRing, 1 unit past node `node`'s centre, its wheels' anchors 0.8 to the
// sides and 1.2 ahead and behind, 0.5 under the body, rest length 0.5.
void settleCar(sim::RaceState& state, sim::SimData& data, std::uint32_t car, std::int32_t node, float height);

} // namespace varnel::testsupport
