#pragma once
// The starting values of the per-frame ray-traced shadow state: made at load
// by the ray-tracing set-up and the lighting bake, kept by the scene drawer,
// read and completed by frame building every frame.

#include "render/rtdata/course_occluder.hpp"

#include <array>
#include <memory>

namespace varnel::render {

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
