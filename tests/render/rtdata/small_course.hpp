#pragma once
// A small hand-made course for the ray-tracing tests: one block of two
// triangles on the ground (a 100 x 100 square facing up), one plain 8 x 8
// picture drawn on it and a black 8 x 8 sky; with lamps, a night course.

#include "render/scene/scene.hpp"
#include "sim/facts/frame_facts.hpp"

namespace varnel::render::fixtures {

inline SceneTexture plainPicture(std::uint32_t side, std::uint32_t texel) {
    SceneTexture picture;
    SceneTextureLevel level;
    level.width = side;
    level.height = side;
    level.texels.assign(std::size_t{side} * side, texel);
    picture.levels.push_back(std::move(level));
    return picture;
}

inline SceneVertex vertexAt(float x, float y, float z) {
    SceneVertex v;
    v.position = {x, y, z};
    return v;
}

inline Scene smallCourse(bool night) {
    Scene scene;
    DrawState ground;
    ground.texture = 0;
    scene.drawStates.push_back(ground);
    SceneMesh mesh;
    mesh.vertices = {vertexAt(0, 0, 0), vertexAt(0, 0, 100), vertexAt(100, 0, 0), vertexAt(100, 0, 100)};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    scene.meshes.push_back(std::move(mesh));
    PassDraw draw;
    draw.indexCount = 6;
    scene.blockPasses.push_back({CoursePass{0, {draw}}, CoursePass{0, {}}});
    scene.pictures.push_back(plainPicture(8, 0xFF808080u));
    scene.pictures.push_back(plainPicture(8, 0xFF000000u));
    scene.reflectionSky = 1;
    scene.blockLamps.resize(1);
    if (night) scene.blockLamps[0].glows.push_back({{50, 10, 50}, 0x00FFFFFFu, 0});
    return scene;
}

// A record of one white light straight down.
inline sim::LightFacts whiteLightDown() {
    sim::LightFacts light;
    light.kind = 3;
    light.lights[0].direction = {0, -1, 0, 0};
    light.lights[0].colour = {1, 1, 1};
    return light;
}

} // namespace varnel::render::fixtures
