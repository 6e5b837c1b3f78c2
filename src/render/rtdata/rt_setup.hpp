#pragma once
// The load's decision on the ray-traced effects, and what frames read of it:
// which effects the scene gets (the options), the data they need built on
// the processor (the geometry table, the course occluder, the lighting
// bake's input, the reflections' mip levels) and the per-scene shadow state
// that frame building completes.

#include "render/rtdata/course_occluder.hpp"
#include "render/rtdata/geometry_table.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "render/settings/settings.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace varnel::render {

struct Scene;

struct RtOptions {
    std::uint8_t enabled = 0;             // any ray-traced effect is on
    std::int32_t carLevels = 1;           // how many of a car's levels the ray-traced world holds
    std::uint8_t shadows = 0;             // ray-traced sun shadows
    std::uint8_t reflections = 0;         // ray-traced reflections
    std::uint8_t lighting = 0;            // the ray-traced lighting look
    std::shared_ptr<RtLightingBake> bake; // set only when lighting is on
};

// The per-scene ray-traced shadow state: its starting values made at load,
// completed by frames.
struct RtSceneState {
    std::shared_ptr<RtCourseOccluder> occluder; // set when the ray-traced shadows are on
    bool courseHasLamps = false;                // a night course: no sun
    bool sunKnown = false;
    std::array<float, 4> sunDirection{};
    bool frameLightWanted = false;               // the load found the sun; the first frame checks it
    std::array<float, 4> lightRecordDirection{}; // the record's direction before its height was limited
    bool frameLightKnown = false;
    std::array<float, 4> frameLightDirection{};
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
