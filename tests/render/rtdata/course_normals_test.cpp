#include "render/rtdata/course_normals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnel::render {
namespace {

using Vec = std::array<float, 3>;
constexpr float kCrease = 0.76604444f; // cos 40 degrees

struct Mesh {
    std::vector<Vec> positions;
    std::vector<std::uint32_t> indices;
    NormalMesh view() const { return {positions, indices}; }
};

// Adds a quad p0 p1 p2 p3 with its own four vertices (as the game's meshes
// duplicate them) as triangles (0, 1, 2) and (0, 2, 3).
void quad(Mesh& m, Vec p0, Vec p1, Vec p2, Vec p3) {
    const auto b = static_cast<std::uint32_t>(m.positions.size());
    m.positions.insert(m.positions.end(), {p0, p1, p2, p3});
    m.indices.insert(m.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

Vec unitNormal(Vec a, Vec b, Vec c) {
    const Vec e1 = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vec e2 = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    Vec n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {n[0] / l, n[1] / l, n[2] / l};
}

CourseNormals run(const std::vector<Mesh>& meshes, const std::vector<std::vector<NormalDraw>>& drawsPerMesh) {
    std::vector<NormalMesh> views;
    std::vector<NormalPass> passes;
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        views.push_back(meshes[i].view());
        passes.push_back({static_cast<std::uint32_t>(i), drawsPerMesh[i]});
    }
    return courseNormals(views, passes, kCrease);
}

std::vector<NormalDraw> whole(const Mesh& m) { return {{0, static_cast<std::uint32_t>(m.indices.size()), false}}; }

TEST(CourseNormals, ACubeCornerKeepsItsCreases) {
    Mesh m;
    quad(m, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}); // floor
    quad(m, {0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}); // wall x = 0
    quad(m, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}); // wall z = 0
    const CourseNormals got = run({m}, {whole(m)});
    EXPECT_EQ(got.stats.vertices, 12u);
    EXPECT_EQ(got.stats.weldedPositions, 7u);
    EXPECT_EQ(got.stats.creaseSplits, 4u); // the corner and the three edge ends shared by two faces
    EXPECT_EQ(got.stats.straddlingVertices, 0u);
    EXPECT_EQ(got.stats.triangles, 6u);
    EXPECT_EQ(got.stats.degenerateTriangles, 0u);
    ASSERT_EQ(got.normals.size(), 12u);
    for (const VertexNormal& v : got.normals) {
        const std::uint32_t face = v.vertex / 4;
        EXPECT_EQ(v.normal, unitNormal(m.positions[face * 4], m.positions[face * 4 + 1], m.positions[face * 4 + 2]))
            << "vertex " << v.vertex;
    }
}

TEST(CourseNormals, AVertexOfTwoGroupsTakesTheLargerFaces) {
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}, {0, 1, 0}};
    m.indices = {0, 1, 2, 0, 2, 3, 0, 4, 1}; // a 2 x 2 floor and a small wall on its edge
    const CourseNormals got = run({m}, {whole(m)});
    EXPECT_EQ(got.stats.straddlingVertices, 2u);
    EXPECT_EQ(got.stats.creaseSplits, 2u);
    const Vec floor = unitNormal(m.positions[0], m.positions[1], m.positions[2]);
    EXPECT_EQ(got.normals[0].normal, floor);
    EXPECT_EQ(got.normals[1].normal, floor);
    EXPECT_EQ(got.normals[4].normal, unitNormal(m.positions[0], m.positions[4], m.positions[1]));
}

TEST(CourseNormals, BothWindingsOfAWallMakeOneGroup) {
    Mesh m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    m.indices = {0, 1, 2, 0, 2, 1};
    const CourseNormals got = run({m}, {whole(m)});
    EXPECT_EQ(got.stats.creaseSplits, 0u);
    EXPECT_EQ(got.stats.straddlingVertices, 0u);
    const Vec first = unitNormal(m.positions[0], m.positions[1], m.positions[2]);
    for (const VertexNormal& v : got.normals) EXPECT_EQ(v.normal, first); // the faces do not cancel
}

TEST(CourseNormals, WeldingIsBitForBitAcrossMeshes) {
    // Two meshes meet at an edge; their faces are 10 degrees apart, so the
    // shared positions weld and smooth to one normal.
    const float c = std::cos(0.17453292f), s = std::sin(0.17453292f);
    Mesh a;
    a.positions = {{0, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
    a.indices = {0, 1, 2};
    Mesh b;
    b.positions = {{0, 0, 0}, {c, s, 0}, {0, 0, 1}};
    b.indices = {0, 1, 2};
    const CourseNormals welded = run({a, b}, {whole(a), whole(b)});
    EXPECT_EQ(welded.stats.vertices, 6u);
    EXPECT_EQ(welded.stats.weldedPositions, 4u);
    EXPECT_EQ(welded.stats.creaseSplits, 0u);
    EXPECT_EQ(welded.normals[0].normal, welded.normals[3].normal); // (0, 0, 0) in both meshes
    EXPECT_EQ(welded.normals[1].normal, welded.normals[5].normal); // (0, 0, 1) in both
    EXPECT_NE(welded.normals[0].normal, welded.normals[2].normal);

    // -0 and +0 are different positions.
    b.positions[0] = {-0.0f, 0, 0};
    const CourseNormals apart = run({a, b}, {whole(a), whole(b)});
    EXPECT_EQ(apart.stats.weldedPositions, 5u);
    EXPECT_NE(apart.normals[0].normal, apart.normals[3].normal);
}

TEST(CourseNormals, WhichTrianglesADrawGives) {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}, {3, 0, 0}, {5, 5, 5}};
    m.indices = {0, 1, 2, 3, 4, 2, 5, 6, 6, 7, 7, 6};
    const std::vector<NormalDraw> draws = {
        {1, 6, false},  // a first index that is not a multiple of 3: triangles 0 (1..3) and 1 (4..6)
        {0, 3, false},  // triangle number 0 again: not taken twice
        {6, 6, true},   // a billboard keeps its offsets
        {9, 2, false},  // fewer than 3 indices
        {9, 30, false}, // past the mesh's indices: triangle 3 (7, 7, 6) only, degenerate
    };
    const CourseNormals got = run({m}, {draws});
    EXPECT_EQ(got.stats.triangles, 3u);
    EXPECT_EQ(got.stats.degenerateTriangles, 1u);
    // Named: 1, 2, 3 (positions 1..3), 4, 2, 5 (4..6) and 7, 7, 6; vertex 0 is not written.
    std::vector<std::uint32_t> written;
    for (const VertexNormal& v : got.normals) written.push_back(v.vertex);
    EXPECT_EQ(written, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(got.normals[0].normal, (Vec{0, 1, 0}));
    EXPECT_EQ(got.normals[5].normal, (Vec{0, 0, 0})); // 6 and 7 have only the degenerate triangle
    EXPECT_EQ(got.normals[6].normal, (Vec{0, 0, 0}));
}

TEST(CourseNormals, PassesMeetMeshesOnceAndSkipMissingOnes) {
    Mesh m;
    quad(m, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0});
    const std::vector<NormalDraw> draws = whole(m);
    const std::vector<NormalMesh> views = {m.view()};
    const std::vector<NormalPass> passes = {{0, draws}, {7, draws}, {0, draws}};
    const CourseNormals got = courseNormals(views, passes, kCrease);
    EXPECT_EQ(got.stats.vertices, 4u);
    EXPECT_EQ(got.stats.triangles, 2u);
}

} // namespace
} // namespace varnel::render
