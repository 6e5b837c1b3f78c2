#pragma once
// The course's moving scenery run as events: each scenery object of the
// view's scenery may start an event when the leading car reaches its range;
// the event takes one of 64 slots, animates its points from the object's
// animation, moves by its type's motion kind, drives its type's sound
// through the scenery sound calls, flashes its lamps, and ends with its
// animation or when the car leaves its range. The light of each slot's node
// is set afterwards (scenery_lights). Single precision in the game's order.

#include "sim/sound_driver/scenery_sounds.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// A sound listener's pose: position, rotation (its second lane the heading)
// and velocity.
using ListenerPose = std::array<Vec4, 3>;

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
