#pragma once
// Small scenes and streams for the executor's tests.

#include "render/frame/command_stream.hpp"
#include "render/scene/scene.hpp"

#include <cstdint>
#include <vector>

namespace varnel::render::fixtures {

// A scene of one quad mesh (z 0.5, corners +-0.5 in clip space) and three
// materials: an opaque writer, an alpha blend and a textured opaque writer
// over a 2 x 2 picture (red, green / blue, white).
Scene quadScene();

// A stream for width x height with identity matrices, one transform, a
// grey-blue fog colour and no commands.
void plainStream(CommandStream& stream, std::uint32_t width, std::uint32_t height);

// The course, the sky and the props of a scene seen from a camera at
// (0, -30, -150) looking at (0, 0, 40) (+y is down), for width x height.
void cameraStream(const Scene& scene, CommandStream& stream, std::uint32_t width, std::uint32_t height);

// The clip matrix of a camera at `eye` looking at `at` (+y is down).
Matrix16 lookAtClip(const std::array<float, 3>& eye, const std::array<float, 3>& at, std::uint32_t width,
                    std::uint32_t height);

// A scene colour target's read-back (half floats) clamped to 0..1, x 255,
// rounded, and the FNV-1a 64 of those bytes.
struct ScenePicture {
    std::vector<std::uint8_t> rgba;
    std::uint64_t digest = 0;
};
ScenePicture sceneColourPicture(const std::vector<std::uint8_t>& halves);

// A draw of the quad with a material.
DrawCommand quadDraw(std::int32_t material);

// quadScene with a second mesh, a car body part of 16 triangles in a 4 x 2
// grid over the middle of the screen (z 0.6): the top row's 8 triangles
// have vertex alpha 1.0, the bottom row's 0.5. One car set draws it (mesh 1,
// indices 0 to 47) with material 1, the alpha blend.
Scene carPartScene();

} // namespace varnel::render::fixtures
