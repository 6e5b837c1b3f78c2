#pragma once
// Each view's light trails: per status record a ring of eight segments, the
// car's body frame as the view's camera saw it, and in the race state the
// segments' fades by the car's distance. Runs once per view and tick after
// the draw select; a fault stores nothing.

#include "sim/facts/car_draw_frames.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// One status record's fades of one view in the race state's trail table.
struct TrailFadeRecord {
    std::array<std::uint8_t, 8> alpha;
    std::array<std::uint8_t, 8> levelA;
    std::array<std::uint8_t, 8> levelB;
    std::array<std::uint8_t, 3> flags; // read here, written by the trails' fading
};
static_assert(sizeof(TrailFadeRecord) == 27);
using ViewTrailFades = std::array<TrailFadeRecord, 16>;
static_assert(sizeof(ViewTrailFades) * 2 == sizeof(TrailFades));

// View 0's or view 1's block of the trail table.
ViewTrailFades viewTrailFades(const RaceState& state, std::int32_t view);
void storeViewTrailFades(RaceState& state, std::int32_t view, const ViewTrailFades& fades);

void updateLightTrails(LightTrailBank& bank, RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                       const DrawData& drawData, const DrawSelect& select, const ViewCamera& camera, bool cut,
                       std::int32_t view);

// Back to the creation values: every slot and mark zero.
void resetLightTrails(LightTrailBank& bank);

} // namespace varnel::sim
