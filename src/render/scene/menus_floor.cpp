// The menus' floor tile and platform.

#include "render/scene/scene_stages.hpp"

namespace varnel::render {

// Adds the menus' floor tile and platform to a scene being built, each as an interned draw state,
// a mesh and an index count. menusFloorAndPlatform registers the tile in every case, but the
// platform only when its picture has levels. floorMesh keeps the vertices in order, so the
// geometry's indices can be copied unchanged.
SceneMesh floorMesh(const assets::FloorGeometry& geometry) {
    SceneMesh mesh;
    for (const assets::FloorVertex& f : geometry.vertices) {
        SceneVertex v;
        v.position = {f.x, f.y, f.z};
        v.colour = f.colour;
        v.uv = {f.u, f.v};
        v.extra = {f.flag != 0 ? 1.0f : 0.0f, f.value, 0.0f};
        mesh.vertices.push_back(v);
    }
    mesh.indices = geometry.indices;
    return mesh;
}

DrawState floorTileState() {
    DrawState s;
    s.texture = kNone;
    s.magnifyLinear = 1;
    s.blend = 1, s.blendA = 0, s.blendB = 1, s.blendC = 0, s.blendD = 1, s.blendFix = 0;
    s.alphaTest = 1, s.alphaFunction = 6, s.alphaReference = 64, s.alphaFail = 1;
    s.depthFunction = 5, s.depthWrite = 1;
    s.colourWrite = 1, s.alphaWrite = 1;
    s.untextured = 1;
    return s;
}

// Starts from the tile's state, so a change to its blend, alpha test or depth settings reaches the
// platform too.
DrawState platformState(std::uint32_t picture) {
    DrawState s = floorTileState();
    s.texture = picture;
    s.magnifyLinear = 0;
    s.wrapU = 1;
    s.wrapV = 1;
    s.textureAlpha = 1;
    s.untextured = 0;
    return s;
}

void menusFloorAndPlatform(SceneBuild& build, const assets::CourseView& assets) {
    Scene& scene = build.scene;
    scene.menusFloorTile.present = true;
    scene.menusFloorTile.drawState = build.internDrawState(floorTileState());
    // Without indices the tile stays present with indexCount 0 and mesh left at 0, so indexCount
    // tells whether a mesh was added.
    if (!assets.floorTileGeometry.indices.empty()) {
        scene.menusFloorTile.indexCount = static_cast<std::uint32_t>(assets.floorTileGeometry.indices.size());
        scene.menusFloorTile.mesh = build.addMesh(floorMesh(assets.floorTileGeometry));
    }
    if (assets.platformPicture.levels.empty()) return;
    // Taken before the push, so it is the new picture's index: 40 when 40 pictures are already
    // there.
    const auto picture = static_cast<std::uint32_t>(scene.pictures.size());
    scene.pictures.push_back(textureFromLevels(assets.platformPicture));
    scene.menusPlatform.present = true;
    scene.menusPlatform.drawState = build.internDrawState(platformState(picture));
    if (!assets.platformGeometry.indices.empty()) {
        scene.menusPlatform.indexCount = static_cast<std::uint32_t>(assets.platformGeometry.indices.size());
        scene.menusPlatform.mesh = build.addMesh(floorMesh(assets.platformGeometry));
    }
}

} // namespace varnel::render
