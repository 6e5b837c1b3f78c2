#pragma once
// What the load decides about ray tracing and what frames read of it: the
// options (with the lighting bake) and the per-scene shadow state that frame
// building completes.

#include "render/rtdata/course_occluder.hpp"
#include "render/rtdata/lighting_bake.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::render {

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

} // namespace varnel::render
