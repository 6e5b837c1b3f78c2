/*
 * Turns the scenery event pool into a view's object list. A first pass compares every slot with
 * what was remembered of it and raises that slot's cut count on a break; the listing pass then
 * copies the count into the object's entry, so the passes cannot be swapped. The memories are
 * found by slot number, which ties the cut count to the slot and not to the object in it. The
 * shared scenery state is written last, and only if no object failed.
 */
#include "sim/facts/object_facts.hpp"

#include "core/text.hpp"
#include "sim/view/scenery_types.hpp"

#include <algorithm>
#include <bit>

namespace varnel::sim {

namespace {

constexpr float kCutDistanceSquared = 640000.0f; // 800 units

// Elements 12 to 15 of the first point's matrix stand for the whole object; movement of its other
// points is not looked at.
Vec4 objectPosition(const SceneryEventSlot& slot) {
    const Mat4& m = slot.points[0].matrix;
    return {m[12], m[13], m[14], m[15]};
}

// Adds at most one cut per call, however many reasons apply. An empty slot adds none but is still
// remembered as empty, so the next object to appear there counts as a cut.
void countCut(ObjectMemory& memory, const SceneryEventSlot& slot) {
    const Vec4 position = objectPosition(slot);
    const auto lastFrame = static_cast<std::uint32_t>(memory.lastFrame);
    const auto frame = static_cast<std::uint32_t>(slot.previousFrame);
    // The frame may stand still or advance by one. Unsigned arithmetic makes the step from the
    // initial -1 to 0 count as an advance.
    const bool frameOk = frame == lastFrame + 1u || frame == lastFrame;
    bool moved = false;
    if (slot.inUse != 0 && memory.wasPresent != 0) {
        const float dx = memory.lastPosition[0] - position[0];
        const float dy = memory.lastPosition[1] - position[1];
        const float dz = memory.lastPosition[2] - position[2];
        // Exactly 800 units is not yet a jump, and a NaN distance compares false, so it is not one
        // either.
        moved = ((dy * dy) + (dx * dx)) + (dz * dz) > kCutDistanceSquared;
    }
    if (slot.inUse != 0 && (memory.wasPresent == 0 || moved || memory.lastObject != slot.object ||
                            memory.lastType != slot.type || !frameOk))
        memory.cuts += 1;
    memory.wasPresent = slot.inUse;
    memory.lastPosition = position;
    memory.lastObject = slot.object;
    memory.lastType = slot.type;
    memory.lastFrame = slot.previousFrame;
}

BeaconFacts beaconFacts(const BeaconKeyframe& key) {
    BeaconFacts facts;
    facts.w0 = std::bit_cast<std::uint32_t>(key.w0);
    facts.w1 = std::bit_cast<std::uint32_t>(key.w1);
    facts.w2 = std::bit_cast<std::uint32_t>(key.w2);
    // Lowest byte first: 0x44332211 gives 0x11, 0x22, 0x33, 0x44.
    for (std::size_t b = 0; b < 4; ++b) facts.colour[b] = static_cast<std::uint8_t>(key.w3 >> (8 * b));
    facts.w4 = static_cast<std::uint16_t>(key.w4);
    facts.w5 = static_cast<std::uint16_t>(key.w5);
    facts.w10 = key.w10;
    facts.w11 = key.w11;
    return facts;
}

} // namespace

core::Outcome<core::Done> buildObjectFacts(ViewSnapshot& snapshot, const SceneryEventPool& pool, ViewFacts& view) {
    for (std::size_t j = 0; j < pool.slots.size(); ++j) countCut(snapshot.objectMemories[j], pool.slots[j]);

    view.objectCount = 0;
    // With the type loop outside, entries come out by type and then by slot number. A slot whose
    // type is outside the table matches no pass and is not listed.
    for (std::size_t type = 0; type < kSceneryTypeCount; ++type) {
        const std::uint32_t parts = sceneryTypeTable[type].partCount;
        const BeaconEntry& beacons = snapshot.beacons[type];
        for (std::size_t j = 0; j < pool.slots.size(); ++j) {
            const SceneryEventSlot& slot = pool.slots[j];
            if (slot.inUse == 0 || slot.type != static_cast<std::int32_t>(type)) continue;
            const std::uint32_t bones = slot.pointCount;
            // A single bone serves all parts; otherwise each part needs its own. Three parts pass
            // with one bone or with three, but fail with two, and zero bones always fail.
            if (parts < 1 || parts > 5 || (bones != 1 && parts > bones))
                return core::Outcome<core::Done>::failure(
                    core::formatText("scenery object of type %zu has %u parts and %u bones", type, parts, bones));
            ObjectFacts& entry = view.objects[view.objectCount++];
            entry = ObjectFacts{};
            entry.slot = static_cast<std::uint8_t>(j);
            entry.type = static_cast<std::uint8_t>(type);
            entry.partCount = static_cast<std::uint8_t>(parts);
            entry.cuts = snapshot.objectMemories[j].cuts;
            if (slot.lightValid != 0) initViewFacts(entry.light, slot.light.direction, slot.light.second);
            for (std::uint32_t k = 0; k < parts; ++k) entry.parts[k] = slot.points[bones == 1 ? 0 : k].matrix;
            const std::size_t keyframes = std::min<std::size_t>(beacons.count, beacons.keyframes.size());
            for (std::size_t k = 0; k < keyframes; ++k) {
                // Bit k lights keyframe k, and lit ones are packed together: mask 5 puts keyframes
                // 0 and 2 into entries 0 and 1.
                if (k > 7 || (slot.lampMask & (1u << k)) == 0) continue;
                entry.beacons[entry.beaconCount++] = beaconFacts(beacons.keyframes[k]);
            }
        }
    }

    SceneryStateFacts& state = view.sceneryState;
    state.flag = pool.beacon.valid;
    state.lastBeaconFloat = snapshot.lastBeaconFloat;
    state.beaconColour = snapshot.beaconColour;
    for (std::size_t w = 0; w < 16; ++w) state.poolWords[w] = std::bit_cast<std::uint32_t>(pool.beacon.matrix[w]);
    return core::Done{};
}

} // namespace varnel::sim
