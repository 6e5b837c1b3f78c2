/*
 * Builds by hand a small scene and the facts of one view of it. The scene's passes pick quads out
 * of five shared meshes by index range, and its draw states share one flat picture. The facts
 * refer to the scene by number, such as blocks 0 and 1 and scenery type 0, so the two functions
 * have to be changed together.
 */
#include "support/frame_scene.hpp"

#include <bit>

namespace varnel::test {

namespace {

// A strip of `quads` quads along x at height y: four vertices and six
// indices a quad.
render::SceneMesh quadMesh(std::uint32_t quads, float y) {
    // Quad q owns vertices 4q to 4q + 3 and indices 6q to 6q + 5, so a draw picks whole quads by
    // multiples of six: first index 12 with count 6 is quad 2, which spans x 20 to 28. The step of
    // 10 leaves a gap of 2 between neighbours.
    render::SceneMesh mesh;
    for (std::uint32_t q = 0; q < quads; ++q) {
        const float x = static_cast<float>(q) * 10.0f;
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        const float corners[4][2] = {{x, 0.0f}, {x + 8.0f, 0.0f}, {x, 8.0f}, {x + 8.0f, 8.0f}};
        for (const auto& c : corners) {
            render::SceneVertex v;
            v.position = {c[0], y + c[1], 0.0f};
            v.colour = {1.0f, 1.0f, 1.0f, 1.0f};
            // The u coordinate runs on along the strip, so quad 1 goes from 1.25 to 2.25, while v
            // stays between 0 and 1 whatever the strip's height.
            v.uv = {c[0] / 8.0f, c[1] / 8.0f};
            mesh.vertices.push_back(v);
        }
        // The two triangles share the diagonal from corner 1 to corner 2 and wind the same way.
        for (const std::uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) mesh.indices.push_back(base + i);
    }
    return mesh;
}

render::PassDraw draw(std::uint32_t first, std::uint32_t count, std::uint32_t state, std::uint8_t tint = 0) {
    render::PassDraw d;
    d.firstIndex = first;
    d.indexCount = count;
    d.drawState = state;
    d.tableColourType = tint;
    return d;
}

render::CoursePass pass(std::uint32_t mesh, std::vector<render::PassDraw> draws) {
    render::CoursePass p;
    p.mesh = mesh;
    p.draws = std::move(draws);
    return p;
}

// Glass selects draw state 9 instead of 1 and is also stored as the part's flag. A part of kind 0
// gets a second pass over the same six indices with blended state 2; other kinds keep an empty
// environment pass.
render::CarDraw carPart(std::uint8_t kind, std::uint8_t index, std::uint32_t first, std::uint8_t glass,
                        std::uint8_t tint) {
    render::CarDraw part;
    part.transformKind = kind;
    part.transformIndex = index;
    part.pass = pass(kFrameCarMesh, {draw(first, 6, glass != 0 ? 9 : 1, tint)});
    part.drawMode = 0;
    part.flag = glass;
    if (kind == 0) part.environment = pass(kFrameCarMesh, {draw(first, 6, 2)});
    return part;
}

} // namespace

render::Scene frameScene() {
    render::Scene scene;
    // Passes name a mesh by its place in this list, so the order here must agree with the kFrame
    // mesh constants.
    scene.meshes.push_back(quadMesh(4, 0.0f));  // the course
    scene.meshes.push_back(quadMesh(3, 50.0f)); // the sky
    scene.meshes.push_back(quadMesh(2, 0.0f));  // the prop
    scene.meshes.push_back(quadMesh(8, 0.0f));  // the car
    scene.meshes.push_back(quadMesh(1, 0.0f));  // the scenery type

    render::SceneTexture picture;
    render::SceneTextureLevel level;
    level.width = 4;
    level.height = 4;
    level.texels.assign(16, 0xFF8040C0u);
    picture.levels.push_back(level);
    scene.pictures.push_back(picture);

    scene.drawStates.resize(kFrameDrawStates);
    // State 0 keeps its defaults and so is the one state not pointed at the picture. States 2 to 9
    // blend, which needs kFrameDrawStates to be at least 10.
    for (std::uint32_t i = 1; i < kFrameDrawStates; ++i) scene.drawStates[i].texture = 0;
    for (const std::uint32_t i : {2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) scene.drawStates[i].blend = 1;

    // Each block has a pair of passes, the second using only blended state 2. Block 0 draws quads
    // 0 and 1, then quad 2; block 1 draws quad 3, the mesh's last, then quads 0 and 1 again.
    scene.blockPasses.push_back(
        {pass(kFrameCourseMesh, {draw(0, 6, 1), draw(6, 6, 0)}), pass(kFrameCourseMesh, {draw(12, 6, 2)})});
    scene.blockPasses.push_back(
        {pass(kFrameCourseMesh, {draw(18, 6, 1)}), pass(kFrameCourseMesh, {draw(0, 6, 2), draw(6, 6, 2)})});

    // The lamp entries are pushed in block order, one for each entry of blockPasses: the glow and
    // glare go to block 0, the blinking strip to block 1.
    render::BlockLamps first;
    render::CourseGlow glow;
    glow.position = {10.0f, 30.0f, 50.0f};
    glow.colour = 0x80FFC040u;
    glow.haloAlpha = 64;
    first.glows.push_back(glow);
    render::CourseGlare glare;
    glare.drawState = 2;
    glare.position = {-20.0f, 25.0f, 60.0f};
    glare.cornerA = {-4.0f, -4.0f, 0.0f};
    glare.cornerB = {4.0f, 4.0f, 0.0f};
    glare.textureRect = {0.0f, 0.0f, 1.0f, 1.0f};
    glare.blinkPhase = 10;
    glare.blinkCycle = -1;
    first.glares.push_back(glare);
    scene.blockLamps.push_back(first);
    render::BlockLamps second;
    render::BlinkingStrip strip;
    strip.drawState = 2;
    // One triangle with its middle vertex raised: (0, 20), (5, 25) and (10, 20), with phases 0, 20
    // and 40. Vertices and phases are pushed in step, one phase to a vertex.
    for (int k = 0; k < 3; ++k) {
        render::SceneVertex v;
        v.position = {static_cast<float>(k) * 5.0f, 20.0f + static_cast<float>(k & 1) * 5.0f, 80.0f};
        v.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        strip.vertices.push_back(v);
        strip.phases.push_back(static_cast<std::uint16_t>(k * 20));
    }
    strip.indices = {0, 1, 2};
    second.blinkingStrips.push_back(strip);
    scene.blockLamps.push_back(second);

    for (std::uint32_t s = 0; s < 3; ++s) scene.skyPasses.push_back(pass(kFrameSkyMesh, {draw(6 * s, 6, 1)}));

    // Twelve indices cover both quads of the prop mesh in a single draw.
    scene.propParts.push_back(pass(kFramePropMesh, {draw(0, 12, 1)}));
    render::PropPlacement placement;
    placement.kind = 0;
    // The translation is the fourth row, which puts the prop at (30, 0, 40).
    placement.transform = {
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {30.0f, 0.0f, 40.0f, 1.0f}}};
    scene.propPlacements.push_back(placement);

    render::CarSet car;
    car.model = 0;
    car.hinges[0].present = 1;
    car.hinges[0].pivot = {0.0f, 5.0f, -10.0f};
    // Level 0 gets ten parts: one of kind 0, four each of kinds 1 and 2 with indices 0 to 3, and a
    // glass one. They use car quads 0 to 3.
    std::vector<render::CarDraw>& parts = car.levels[0];
    parts.push_back(carPart(0, 0, 0, 0, 10));
    for (std::uint8_t w = 0; w < 4; ++w) parts.push_back(carPart(1, w, 6, 0, 0));
    for (std::uint8_t w = 0; w < 4; ++w) parts.push_back(carPart(2, w, 12, 0, 0));
    parts.push_back(carPart(0, 0, 18, 1, 0));
    // Every further level holds a single part on quad 4, so its first index, 24, tells it apart
    // from level 0. The shadow takes the last quad, indices 42 to 47.
    for (std::uint32_t l = 1; l < render::kCarLevelCount; ++l) car.levels[l] = {carPart(0, 0, 24, 0, 0)};
    car.shadow = pass(kFrameCarMesh, {draw(42, 6, 2)});
    assets::TrailRecord trail;
    trail.channel = 1;
    trail.from = {-6.0f, 4.0f, -20.0f};
    trail.to = {6.0f, 4.0f, -20.0f};
    trail.bytes = {255, 32, 32, 128, 0, 0};
    car.lightTrails.push_back(trail);
    car.wheelRadius = 3.0f;
    scene.carSets.push_back(std::move(car));

    scene.sceneryTypes.resize(render::kSceneryTypes);
    render::SceneryType& type = scene.sceneryTypes[0];
    type.present = true;
    render::PartDraws sceneryPart;
    sceneryPart.pass = pass(kFrameSceneryMesh, {draw(0, 6, 1)});
    sceneryPart.environment = pass(kFrameSceneryMesh, {draw(0, 6, 2)});
    type.draws.push_back(sceneryPart);

    // Each effect has a blended state of its own, from 3 to 8, which no pass above uses, so a
    // draw's state number tells which effect it came from.
    scene.smokeStates = {3, 4, 5};
    scene.lampGlowState = 6;
    scene.lightTrailState = 7;
    scene.sparkState = 8;
    for (std::size_t b = 0; b < scene.sparkConstants.size(); ++b) {
        // The cast keeps the low eight bits, so the pattern wraps past 255: byte 36 would be 252
        // and byte 37 would be 3.
        scene.sparkConstants[b] = static_cast<std::uint8_t>(b * 7);
    }
    scene.reflectionSky = 0;
    scene.reflectionStrips = {0, 0, 0};
    return scene;
}

// The arrays are filled from entry 0 and their counts are set by hand, so a new car, block,
// particle or object needs its count raised as well.
sim::ViewFacts frameSceneFacts() {
    sim::ViewFacts v;
    v.camera.matrix = sim::kIdentityMatrix;
    v.camera.matrix[12] = 0.0f;
    v.camera.matrix[13] = 20.0f;
    v.camera.matrix[14] = -200.0f;
    v.camera.fieldOfViewY = 0.9f;
    v.camera.fieldOfViewX = 1.2f;
    v.camera.factor = 1.0f;
    v.camera.viewScale = 8000.0f;
    v.camera.placeCount = 1;
    v.raceWord = 1;

    v.carCount = 1;
    sim::CarFacts& car = v.cars[0];
    car.body = sim::kIdentityMatrix;
    car.body[14] = -100.0f;
    for (std::size_t w = 0; w < 4; ++w) {
        // The points form a rectangle: even wheels at x -6, odd at 6, the first two at z 10 and
        // the last two at -10. The angles differ too, from 0 to 1.5 in steps of 0.5.
        car.wheels[w].point = {w % 2 == 0 ? -6.0f : 6.0f, 3.0f, w < 2 ? 10.0f : -10.0f, 1.0f};
        car.wheels[w].angle = 0.5f * static_cast<float>(w);
        car.wheels[w].angleStep = 0.25f;
    }
    car.drawn = 1;
    car.jumps = 1;
    car.carLight.kind = 3;
    car.tints[0] = 0x80402010u;
    car.statusEffect.a = 5.0f;
    car.statusEffect.b = 4.0f;
    car.statusEffect.c = 20.0f;
    car.statusEffect.count = 200;
    car.statusEffect.kind = 2;
    car.statusEffect.mode = 1;
    car.trails.marked = 1;
    car.trails.segment = 2;
    car.trails.mask = 0x07;
    // The segments start from the body's matrix, so the body has to be placed first. Each lies 4
    // further back in z, from -100 for segment 0 to -128 for segment 7.
    for (std::size_t s = 0; s < 8; ++s) {
        car.trails.segments[s] = car.body;
        car.trails.segments[s][14] -= static_cast<float>(s) * 4.0f;
        car.trails.fades[s] = {200, 100, 50};
    }

    v.blockCount = 2;
    v.blocks[0].block = 0;
    v.blocks[1].block = 1;
    v.blocks[1].afterSplit = 1;

    v.light.kind = 3;
    v.light.lights[0] = {{0.0f, -1.0f, 0.0f, 0.0f}, {0.8f, 0.8f, 0.7f}};
    v.light.lights[1] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.3f}};
    v.light.lights[2] = {{0.0f, 0.0f, 1.0f, 0.0f}, {0.1f, 0.1f, 0.1f}};
    v.light.ambient = {0.3f, 0.3f, 0.35f};
    v.fog = {0.0f, 6000.0f, 0.5f, 0.6f, 0.7f, 1000.0f};
    v.billboardWeight = 1.0f;
    v.startSignal.fadeOut = 1; // the second switch group on: the prop of kind 0 shows

    v.particleCount = 1;
    v.particles[0] = {10.0f, 5.0f, 40.0f, 1.0f, 16.0f, {128, 128, 128, 100}, 0};
    v.ringCount = 1;
    v.ring[0].age = 0;
    // Each record byte holds its own offset, so a byte read from the wrong place shows.
    for (std::size_t b = 0; b < v.ring[0].record.size(); ++b) v.ring[0].record[b] = static_cast<std::uint8_t>(b);

    v.objectCount = 1;
    sim::ObjectFacts& object = v.objects[0];
    object.slot = 3;
    // Type 0 is the only scenery type the scene marks as present. The slot, 3, differs from the
    // object's place in the array, 0, so the two can be told apart.
    object.type = 0;
    object.partCount = 1;
    object.cuts = 1;
    object.parts[0] = sim::kIdentityMatrix;
    object.parts[0][12] = -40.0f;
    object.parts[0][14] = 30.0f;

    v.fadeColour = {255, 128, 0, 64};
    v.flashColour = {0, 0, 0, 0};
    v.drawsScene = 1;
    return v;
}

} // namespace varnel::test
