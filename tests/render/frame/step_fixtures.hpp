#pragma once
// Small hand-built scenes, facts and streams for the scene steps' tests: a
// camera at the origin looking down +z with a plain perspective clip, and
// scene records made up draw by draw.

#include "render/frame/frame_steps.hpp"
#include "support/allocation_count.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

namespace varnel::render::test_steps {

inline constexpr Matrix16 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Draw state 0 untextured, 1 and 2 textured.
inline void addDrawStates(Scene& scene) {
    scene.drawStates.resize(4);
    scene.drawStates[0].texture = kNone;
    scene.drawStates[1].texture = 0;
    scene.drawStates[2].texture = 1;
    scene.drawStates[3].texture = 2;
}

inline PassDraw draw(std::uint32_t first, std::uint32_t count, std::uint32_t material, std::uint8_t tint = 0) {
    PassDraw d;
    d.firstIndex = first;
    d.indexCount = count;
    d.drawState = material;
    d.tableColourType = tint;
    return d;
}

inline CoursePass pass(std::uint32_t mesh, std::vector<PassDraw> draws) {
    CoursePass p;
    p.mesh = mesh;
    p.draws = std::move(draws);
    return p;
}

inline std::unique_ptr<Scene> emptyScene() {
    auto scene = std::make_unique<Scene>();
    addDrawStates(*scene);
    return scene;
}

// A camera at the origin, axes the world's, both angles 1.0, planes 1 and 1000.
inline sim::ViewFacts cameraFacts() {
    sim::ViewFacts f;
    f.camera.matrix = kIdentity;
    f.camera.fieldOfViewY = 1.0f;
    f.camera.fieldOfViewX = 1.0f;
    f.camera.factor = 1.0f;
    f.camera.viewScale = 1000.0f;
    return f;
}

// Clip = (x, y, 1, z): x/w and y/w the view plane, depth 1/z.
inline CommandStream cameraStream() {
    CommandStream s;
    s.camera.clip = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    s.camera.clipSteady = s.camera.clip;
    s.camera.outputWidth = 640;
    s.camera.outputHeight = 448;
    s.camera.lightCount = 1;
    s.camera.lightDirections[0] = {0.0f, 1.0f, 0.0f, 0.0f};
    s.camera.lightColours[0] = {0.6f, 0.6f, 0.6f, 0.0f};
    s.camera.ambient = {0.45f, 0.45f, 0.45f, 0.0f};
    s.pushTransform({kIdentity, kIdentity});
    return s;
}

inline Matrix16 translation(float x, float y, float z) {
    Matrix16 m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

inline SceneContext contextOf(const Scene& scene, const sim::ViewFacts& facts) { return SceneContext{scene, facts}; }

} // namespace varnel::render::test_steps
