#pragma once
// The load's ray-tracing decision: which ray-traced effects a scene gets,
// and the data they need, built once on the loading thread.
//
// Least version: the records the scene drawer keeps and a set-up that
// turns ray tracing off; its owner fills in the geometry table, the
// occluder, the lighting bake and the reflections' mip levels.

#include "render/rtdata/rt_setup.hpp"
#include "render/settings/settings.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace varnel::render {

struct RtGeometryTable;
struct Scene;

// One course node's point: its position and whether it lies in a tunnel.
struct CourseNodePoint {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::uint8_t inTunnel = 0;
};

struct RtDecision {
    RtOptions options;
    std::shared_ptr<const RtGeometryTable> geometry;
    RtSceneState sceneState;
    std::uint64_t reflectionMipBytes = 0;
    const char* refusal = nullptr;
};

// The decision for the scene. `lightRecord` and `nodePoints` may be absent
// (null, empty).
RtDecision setUpRayTracing(const Settings& settings, Scene& scene, bool rayQueries, const sim::LightFacts* lightRecord,
                           std::span<const CourseNodePoint> nodePoints);

} // namespace varnel::render
