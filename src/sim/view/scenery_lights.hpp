#pragma once
// The light of the scenery events' course nodes: once a tick every slot in
// use takes the two light records of its node, blended from the course's
// light by the node's middle station weight.

#include "sim/state/view_records.hpp"
#include "sim/view/scenery_events.hpp"

#include <cstdint>

namespace varnel::sim {

NodeLight nodeLight(const LightData& light, std::uint32_t node);
// Nothing on a light of no nodes; a slot whose node lies outside the light
// is a fault, and the slots before it keep their new light.
void updateLightNodes(SceneryEventPool& pool, const LightData& light);

} // namespace varnel::sim
