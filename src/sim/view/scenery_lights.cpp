/*
 * Blends the course's light for the scenery slots in use. updateLightNodes checks a slot's node
 * and passes it to nodeLight, which looks up one record index in each of two run lists and mixes
 * the records they name by the node's weight. The result stays in the slot, marked valid.
 */
#include "sim/view/scenery_lights.hpp"

#include "sim/events/fault.hpp"
#include "sim/view/light_lookups.hpp"

#include <string>

namespace varnel::sim {

namespace {

const LightRecord& recordOf(const std::vector<LightRecord>& list, std::uint32_t index) {
    if (index >= list.size()) raiseSimFault("light 0x22AC88", "a record the light table does not have");
    return list[index];
}

} // namespace

NodeLight nodeLight(const LightData& light, std::uint32_t node) {
    const std::uint32_t n = light.nodeCount;
    const std::uint32_t ra = lightRuns(light.runsA, n, node).atNode;
    const std::uint32_t rb = lightRuns(light.runsB, n, node).atNode;
    const float w = stationWeights(light.stationTables[2], n, node).atNode;
    NodeLight result;
    // The blend takes run A's record first, whatever the lookup order, and one weight serves both
    // matrix lists, so direction and second stay in step.
    const LightRecord& db = recordOf(light.directionMatrices, rb);
    const LightRecord& da = recordOf(light.directionMatrices, ra);
    result.direction = blendLightRecords(w, da, db);
    const LightRecord& sb = recordOf(light.secondMatrices, rb);
    const LightRecord& sa = recordOf(light.secondMatrices, ra);
    result.second = blendLightRecords(w, sa, sb);
    return result;
}

void updateLightNodes(SceneryEventPool& pool, const LightData& light) {
    // Returning here leaves light and lightValid of the slots as they were.
    if (light.nodeCount == 0) return;
    for (SceneryEventSlot& slot : pool.slots) {
        if (slot.inUse == 0) continue;
        if (slot.lightNode < 0 || static_cast<std::uint32_t>(slot.lightNode) >= light.nodeCount) {
            const std::string message =
                "an object's light node " + std::to_string(slot.lightNode) + " is outside the course's light";
            raiseSimFault("scenery 0x22AF78", message.c_str());
        }
        slot.light = nodeLight(light, static_cast<std::uint32_t>(slot.lightNode));
        slot.lightValid = 1;
    }
}

} // namespace varnel::sim
