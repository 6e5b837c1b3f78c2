/*
 * Decides which ray-traced effects a load gets and builds their data in dependency order. The
 * geometry table comes first, as the occluder is built from it; the lamp flag follows, then the
 * lighting bake that reads it. An early return leaves the options at their defaults.
 */
#include "render/rtdata/ray_tracing_setup.hpp"

#include "render/scene/scene.hpp"
#include "render/scene/texture_mips.hpp"

#include <algorithm>

namespace varnel::render {

RtDecision setUpRayTracing(const Settings& settings, Scene& scene, bool rayQueries, const sim::LightFacts* light,
                           std::span<const CourseNodePoint> nodePoints) {
    RtDecision decision;
    const bool lighting = settings.rtLighting;
    // The lighting look brings the shadows with it, so the occluder and lamp flag exist whenever
    // the bake runs.
    const bool shadows = settings.rayShadows || lighting;
    const bool enabled = shadows || settings.rayReflections;
    if (!enabled || scene.blockPasses.empty()) return decision;

    // The reference count and the table share one allocation.
    auto table = std::make_shared<const RtGeometryTable>(rtGeometryTable(scene, 1));
    // Tested before the adapter, so a course with nothing to trace gives no refusal text.
    if (!table->find(0, 0, 0, 0)) return decision;
    if (!rayQueries) {
        decision.refusal =
            lighting ? "lighting is game: the adapter has no ray queries (DXR 1.1), so the ray-traced lighting is off"
                     : "ray tracing is off: the adapter has no ray queries (DXR 1.1)";
        return decision;
    }

    decision.options.enabled = true;
    decision.options.carLevels = 1;
    decision.options.shadows = shadows;
    decision.options.reflections = settings.rayReflections;
    decision.options.lighting = lighting;
    decision.geometry = table;
    if (shadows) {
        decision.sceneState.occluder = RtCourseOccluder::build(scene, *table);
        // Must be set before the bake, which takes no sun from the light record when a block has
        // glows.
        decision.sceneState.courseHasLamps = std::any_of(scene.blockLamps.begin(), scene.blockLamps.end(),
                                                         [](const BlockLamps& l) { return !l.glows.empty(); });
    }
    if (lighting) decision.options.bake = RtLightingBake::build(scene, light, decision.sceneState, nodePoints);
    if (settings.rayReflections) decision.reflectionMipBytes = extendTextureMips(scene);
    return decision;
}

} // namespace varnel::render
