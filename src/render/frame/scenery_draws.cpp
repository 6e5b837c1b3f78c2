// The scenery objects of a view: every part under its own transform pair and
// lighting block, in the scene-objects and scene-object-environment rows.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include <algorithm>
#include <string>

namespace varnel::render {

// Both rows of a part go through here, so they carry the same four ones and differ only in the row
// and the draw list.
void addPlainDrawList(CommandStream& stream, std::size_t row, const CoursePass& list, std::uint32_t transform,
                      std::uint32_t lit) {
    addDrawList(stream, row, list, transform, {1.0f, 1.0f, 1.0f, 1.0f}, lit);
}

StepResult drawSceneryObject(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                             const sim::ObjectFacts& current, const sim::ObjectFacts& previous) {
    const std::uint8_t type = current.type;
    // The range test comes first, because a type past the end of the list must not be used to
    // index it.
    if (type >= scene.sceneryTypes.size() || !scene.sceneryTypes[type].present) {
        return steps::refuse("a scenery object of type " + std::to_string(type) +
                             " is in the race, and the scene does not hold that type");
    }
    const std::vector<PartDraws>& parts = scene.sceneryTypes[type].draws;
    // The loop below indexes both snapshots by the scene's part number, so both counts have to
    // match before anything is pushed.
    if (current.partCount != parts.size() || previous.partCount != parts.size()) {
        return steps::refuse("a scenery object of type " + std::to_string(type) + " has " +
                             std::to_string(current.partCount) + " parts, and the scene's type has " +
                             std::to_string(parts.size()));
    }
    for (std::uint32_t i = 0; i < parts.size(); ++i) {
        const std::uint32_t t = steps::addTransform(stream, current.parts[i], previous.parts[i]);
        LitConstants lit = objectLitConstants(facts, current.light, current.parts[i], scene.reflectionSky, stream, 0);
        // The top two bits are set, the part index starts at bit 16 and the object's id goes in
        // the low bits: part 2 of object 5 gives 0xC0020005. It has to be set before the push,
        // which hands the block to the stream.
        lit.lightKind = 0xC0000000u | (i << 16) | facts::objectId(current);
        const std::uint32_t l = stream.pushLitConstants(lit);
        addPlainDrawList(stream, kSceneObjectsRow, parts[i].pass, t, l);
        addPlainDrawList(stream, kSceneObjectEnvironmentRow, parts[i].environment, t, l);
    }
    return core::Done{};
}

StepResult sceneryObjectDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& current,
                              const sim::ViewFacts* previous) {
    const std::uint32_t count = std::min<std::uint32_t>(current.objectCount, sim::kFactsObjects);
    for (std::uint32_t i = 0; i < count; ++i) {
        const sim::ObjectFacts& object = current.objects[i];
        // Without an earlier record the object serves as its own predecessor, so both transforms
        // of each pair are equal and the object shows no movement.
        const sim::ObjectFacts* before = previous != nullptr ? findObjectFacts(*previous, object) : nullptr;
        StepResult r = drawSceneryObject(stream, scene, current, object, before != nullptr ? *before : object);
        if (!r.ok) return r;
    }
    return core::Done{};
}

} // namespace varnel::render
