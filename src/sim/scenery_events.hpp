#pragma once
// The course's moving scenery run as events: each scenery object of the
// view's scenery may start an event when the leading car reaches its range;
// the event takes one of 64 slots, animates its points from the object's
// animation, moves by its type's motion kind, drives its type's sound
// through the scenery sound calls, flashes its lamps, and ends with its
// animation or when the car leaves its range. The light of each slot's node
// is set afterwards (scenery_lights). Single precision in the game's order.

#include "sim/driver/scenery_sounds.hpp"
#include "sim/race_state.hpp"
#include "sim/view_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

inline constexpr std::size_t kSceneryEventSlots = 64;

// A sound listener's pose: position, rotation (its second lane the heading)
// and velocity.
using ListenerPose = std::array<Vec4, 3>;
inline constexpr std::size_t kEventPoints = 8;

// The light of a slot's course node: two 4x4 records blended by the node's
// middle station weight.
struct NodeLight {
    LightRecord direction{};
    LightRecord second{};
};

// One point of an event's skeleton.
struct EventPoint {
    Vec4 angles{};
    Vec4 position{};
    Mat4 matrix{};
};

struct SceneryEventSlot {
    std::uint8_t inUse = 0;
    std::int32_t type = 0;      // the scenery type, 0 to 19
    std::int32_t object = -1;   // the scenery object's index, -1 when free
    std::uint8_t rangeFlag = 0; // 1: the event follows the object's node ranges
    std::int32_t lightNode = 0;
    std::uint8_t lightValid = 0;
    NodeLight light{};
    std::uint8_t pointCount = 0; // the skeleton's bone count when the event started
    std::int32_t animation = 0;
    std::int32_t frame = 0;
    std::int32_t previousFrame = 0;
    std::int32_t wingFrame = 0;
    std::uint8_t glide = 0;
    std::array<EventPoint, kEventPoints> points{};
    std::array<std::int32_t, 5> lampCounters{};
    std::uint8_t lampMask = 0; // bit i set while lamp i is lit
};

struct BeaconSpin {
    float angle = 0.0f;
    std::uint8_t valid = 0;
    Mat4 matrix{};
};

// The scenery events' record, kept in the race's view between ticks.
struct SceneryEventPool {
    std::array<SceneryEventSlot, kSceneryEventSlots> slots{};
    std::array<std::uint8_t, kSceneryEventSlots> started{}; // by scenery object
    std::array<std::uint8_t, kSceneryEventSlots> slotOf{};  // by scenery object
    float scroll = 0.0f;                                    // the phase of motion kinds 4 and 5
    std::uint8_t ready = 0;
    std::uint32_t seed = 0; // the pool's own random word (the scenery sounds draw from it too)
    BeaconSpin beacon{};
    SceneryState sounds{}; // what the scenery sounds keep: the kinds' last positions and pitch drift
};

// What a tick hands the scenery events.
struct SceneryEventFacts {
    std::uint32_t leaderNode = 0; // car 1's course node (hub word 758)
    std::uint32_t leaderLap = 0;  // car 1's lap (hub word 775)
    std::int32_t laps = 0;        // the race's lap count
    std::int32_t mode = 0;
    std::int32_t courseSub = 0;
    std::uint8_t firstTick = 0; // the race's first tick (the flyover tick counter is 1)
    std::uint8_t paused = 0;
    std::int32_t libraryRandom = 0;
};

SceneryEventFacts sceneryEventFacts(const RaceState& state);

// One tick of the scenery events, with the sound calls or none.
void sceneryEvents(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts,
                   ScenerySoundCalls* calls);
inline void sceneryEventsSilent(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts) {
    sceneryEvents(pool, scenery, facts, nullptr);
}
inline void sceneryEventsWithSound(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts,
                                   ScenerySoundCalls& calls) {
    sceneryEvents(pool, scenery, facts, &calls);
}

// The stored form (axes in the rows, the translation in the last row) of
// T(position) Rx(x) Ry(y) Rz(z), rotation about Z first.
Mat4 pointPose(const Vec4& angles, const Vec4& position);

} // namespace varnel::sim
