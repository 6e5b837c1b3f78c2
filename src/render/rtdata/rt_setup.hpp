#pragma once
// What the load decides about ray tracing and what frames read of it: the
// options, the lighting bake's sun and the per-scene shadow state that frame
// building completes.
//
// Least version: the fields frame building reads; its owner fills in the
// set-up, the geometry table and the whole bake.

#include "render/rtdata/course_occluder.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::render {

// Least version of the lighting bake: its sun; its owner fills in the rest.
struct RtLightingBake {
    std::uint8_t sunAtLoad = 0;
    std::array<float, 3> sunDirection{};
    std::array<float, 3> sunColour{};
    std::array<float, 3> skyAmbient{};
};

struct RtOptions {
    std::uint8_t enabled = 0;     // any ray-traced effect is on
    std::int32_t carLevels = 1;   // how many of a car's levels the ray-traced world holds
    std::uint8_t shadows = 0;     // ray-traced sun shadows
    std::uint8_t reflections = 0; // ray-traced reflections
    std::uint8_t lighting = 0;    // the ray-traced lighting look
    std::shared_ptr<RtLightingBake> bake;
};

// The per-scene ray-traced shadow state: made at load, completed by frames.
struct RtSceneState {
    std::shared_ptr<RtCourseOccluder> occluder;
    bool courseHasLamps = false; // a night course: no sun
    bool sunKnown = false;
    std::array<float, 4> sunDirection{};
    bool frameLightWanted = false;
    std::array<float, 4> lightRecordDirection{};
    bool frameLightKnown = false;
    std::array<float, 4> frameLightDirection{};
};

} // namespace varnel::render
