#pragma once
// The load's decision on the ray-traced effects: which the scene gets, and
// the data they need built on the processor (the geometry table, the course
// occluder, the lighting bake's input and the reflections' mip levels).

#include "render/rtdata/geometry_table.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "render/rtdata/rt_scene_state.hpp"
#include "render/settings/settings.hpp"
#include "sim/facts/frame_facts.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace varnel::render {

struct Scene;

// What later stages read of the decision.
struct RtOptions {
    bool enabled = false;                 // any ray-traced effect is on
    std::int32_t carLevels = 1;           // a car's levels of detail that get geometry rows
    bool shadows = false;                 // ray-traced sun shadows
    bool reflections = false;             // ray-traced reflections
    bool lighting = false;                // the ray-traced lighting look
    std::shared_ptr<RtLightingBake> bake; // set only when lighting is on
};

struct RtDecision {
    RtOptions options;
    std::shared_ptr<const RtGeometryTable> geometry; // set once the adapter check is passed
    RtSceneState sceneState;
    std::uint64_t reflectionMipBytes = 0; // mip bytes the reflections added to the pictures
    const char* refusal = nullptr;        // why ray tracing is off, when the adapter says so
};

// Decided once per load, after texture filtering and before compression. A
// scene without a traceable course turns ray tracing off silently; an
// adapter without inline ray queries turns it off with a sentence. The
// light record and the node points may be absent (null, empty).
RtDecision setUpRayTracing(const Settings& settings, Scene& scene, bool rayQueries, const sim::LightFacts* light,
                           std::span<const CourseNodePoint> nodePoints);

} // namespace varnel::render
