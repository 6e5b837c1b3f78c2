#pragma once
// A course card of our own for the trail's tests and pictures: a camera
// whose path points all lie at the origin looking along +z (so a back count
// of 0 leaves the view the identity), a projection with its centre at
// (2048, 2048) of the console's screen (layer x 320, y 224) and a depth of
// 600000 / z - 3000 (1000 at z 150, 2000 at z 120, 0 at z 200), the far
// depth 1000 and the path depth limit 1500.

#include "assets/menu/readers/course_card_loads.hpp"

#include <bit>
#include <cstdint>
#include <vector>

namespace varnel::test::menu {

inline assets::ModelVertex cardVertex(float x, float y, float z, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    assets::ModelVertex v;
    v.position = {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z)};
    v.colour = {r, g, b};
    return v;
}

// Course 0: one highlighted segment of one triangle strip; two other
// segments, the first of whose strips has a vertex too far away (z 140,
// depth 1285); a path strip of four vertices: in front (depth 1000), behind
// the camera, at depth 2000, in front.
inline assets::CourseCards courseCardFixture(std::size_t pathPoints = 4) {
    assets::CourseCards cards;
    cards.meshes.resize(14);
    assets::CourseCardMesh& m = cards.meshes[0];
    m.pathPoints.assign(pathPoints, {0.0f, 0.0f, 0.0f});
    m.pointsPerRow = 1;
    std::array<std::uint8_t, 16> row{};
    row[2] = 1; // the highlighted segment 0
    m.visibilityRows.assign(pathPoints, row);
    const float d = 15000.0f; // 100 layer units at z 150
    m.vertices = {
        cardVertex(-d, -d, 150, 255, 200, 0), cardVertex(d, -d, 150, 255, 120, 0), cardVertex(0, d, 150, 255, 40, 0),
        // the other segments
        cardVertex(-d, d, 150, 0, 0, 255), cardVertex(d, d, 150, 0, 0, 255), cardVertex(0, 2 * d, 150, 0, 0, 255),
        cardVertex(d, 2 * d, 140, 0, 0, 255), cardVertex(-2 * d, -d, 150, 0, 255, 0),
        cardVertex(-2 * d, d, 150, 0, 255, 0), cardVertex(-d, 0, 150, 0, 255, 0)};
    m.stripStarts = {0, 3, 7, 10};
    m.partParts = {{0, 1}};
    m.baseParts = {{1, 2}, {2, 3}};
    m.routeVertices = {{{0, 0, 150}}, {{0, 0, -10}}, {{100, 0, 120}}, {{0, 100, 150}}};
    m.routeStripStarts = {0, 4};
    cards.projection = {1.0f, 1.0f, 1.0f, 2048.0f, 2048.0f, 0.0f, 3000.0f, 100.0f, 200.0f};
    cards.projectionFlag = 0;
    cards.viewConstants = {0.0f, 1500.0f, 1000.0f};
    return cards;
}

} // namespace varnel::test::menu
