#include "execute_fixtures.hpp"

namespace varnel::render::test {

Scene quadScene() {
    Scene scene;
    SceneMesh mesh;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : corners) {
        SceneVertex v;
        v.position = {c[0], c[1], 0.5f};
        v.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        v.uv = {c[0] + 0.5f, 0.5f - c[1]};
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    scene.meshes.push_back(mesh);

    DrawState opaque;
    opaque.depthFunction = 5;
    opaque.depthWrite = 1;
    opaque.colourWrite = 1;
    opaque.alphaMark = 1;
    opaque.alphaWrite = 1;
    scene.drawStates.push_back(opaque);
    DrawState blend = opaque;
    blend.alphaMark = 0;
    blend.blend = 1;
    blend.blendB = 1;
    blend.blendD = 1;
    scene.drawStates.push_back(blend);
    DrawState textured = opaque;
    textured.texture = 0;
    scene.drawStates.push_back(textured);

    SceneTexture t;
    SceneTextureLevel level;
    level.width = 2;
    level.height = 2;
    level.texels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    t.levels.push_back(level);
    scene.pictures.push_back(t);
    return scene;
}

void plainStream(CommandStream& stream, std::uint32_t width, std::uint32_t height) {
    Matrix16 identity{};
    for (int i = 0; i < 4; ++i) identity[static_cast<std::size_t>(i * 5)] = 1.0f;
    StreamCamera& c = stream.camera;
    c.clip = c.clipSteady = c.previousClipSteady = identity;
    c.skyClip = c.skyClipSteady = c.previousSkyClipSteady = identity;
    c.outputWidth = width;
    c.outputHeight = height;
    c.fogColour = 0x00C08040u;
    c.fogRecord = {0x00C08040u, 0, 0, 0};
    stream.transforms.clear();
    stream.transforms.push_back({identity, identity});
    for (auto& row : stream.rows) row.clear();
}

DrawCommand quadDraw(std::int32_t material) {
    DrawCommand c;
    c.mesh = 0;
    c.firstIndex = 0;
    c.indexCount = 6;
    c.material = material;
    return c;
}

} // namespace varnel::render::test
