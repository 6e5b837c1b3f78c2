/*
 * Sets up a single view that draws the scene, stamped with the hub's rules clock, and reports
 * success.
 */
#include "sim/draw_frames_build.hpp"

namespace varnel::sim {

core::Outcome<core::Done> buildDrawFrames(ViewSnapshot&, const RaceState& state, const RaceView&, const Events&,
                                          FrameFacts& building, bool) {
    building.viewCount = 1;
    building.views[0].drawsScene = 1;
    building.views[0].raceClock = state.hub[hub::rulesClock];
    return core::Done{};
}

} // namespace varnel::sim
