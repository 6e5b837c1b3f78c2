#pragma once
// A small scene built by hand for frame building's tests, and a view's facts
// that see all of it: two course blocks (the first with a glow and a glare,
// the second with a blinking strip), three sky records, one prop, a car set
// with body, wheel, hub and glass parts and a light trail, a scenery type,
// and the effect materials (smoke, lamp glow, light trails, sparks).

#include "render/scene/scene.hpp"
#include "sim/facts/frame_facts.hpp"

namespace varnel::test {

// Meshes of the scene, by role.
inline constexpr std::uint32_t kFrameCourseMesh = 0;
inline constexpr std::uint32_t kFrameSkyMesh = 1;
inline constexpr std::uint32_t kFramePropMesh = 2;
inline constexpr std::uint32_t kFrameCarMesh = 3;
inline constexpr std::uint32_t kFrameSceneryMesh = 4;
// Draw states: 0 untextured, 1 textured opaque, 2 textured blended, 3 to 5
// smoke, 6 the lamp glow, 7 the light trails, 8 the sparks, 9 the glass.
inline constexpr std::uint32_t kFrameDrawStates = 10;

render::Scene frameScene();

// One view: the camera at (0, 20, -200) looking along +z (fields of view
// 0.9 vertical and 1.2 horizontal, planes 1 and 8000), both blocks, three
// lights, fog, the car drawn ahead of the camera with its trail lamps lit,
// one smoke particle, one spark emitter of age 0, one scenery object of
// type 0 and the prop's switch group on. Serials (camera, scene, car,
// object) are 1.
sim::ViewFacts frameSceneFacts();

} // namespace varnel::test
