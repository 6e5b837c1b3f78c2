#pragma once
// The load's ray-tracing decision: which ray-traced effects a scene gets,
// and the data they need, built once on the loading thread (the geometry
// table, the course occluder, the lighting bake's input and the extra mip
// levels of the reflections).

#include "render/rtdata/geometry_table.hpp"
#include "render/rtdata/rt_setup.hpp"
#include "render/settings/settings.hpp"
#include "sim/facts/frame_facts.hpp"

#include <cstdint>
#include <memory>
#include <span>

namespace varnel::render {

struct Scene;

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
RtDecision setUpRayTracing(const Settings& settings, Scene& scene, bool rayQueries, const sim::LightFacts* lightRecord,
                           std::span<const CourseNodePoint> nodePoints);

} // namespace varnel::render
