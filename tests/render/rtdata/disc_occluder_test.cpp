// The course occluder over the synthetic disc's courses, built from the
// geometry table as the load builds it: 10,000 random segments answer as a
// test of every course triangle does.
#include "render/rtdata/course_occluder.hpp"
#include "render/rtdata/geometry_table.hpp"

#include "render/disc_scenes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace varnel::render {
namespace {

using Vec = std::array<float, 3>;

// The occluder takes every whole triangle of the course's row, alpha-tested
// or not; an index past its mesh's vertices names no triangle.
TEST(CourseOccluderFromTable, TheCourseRowsTriangles) {
    Scene scene;
    scene.drawStates.resize(2);
    scene.drawStates[1].alphaTest = 1;
    SceneMesh mesh;
    for (float x : {0.0f, 10.0f, 20.0f}) {
        SceneVertex a, b;
        a.position = {x, 0, 0};
        b.position = {x, 0, 10};
        mesh.vertices.push_back(a);
        mesh.vertices.push_back(b);
    }
    mesh.indices = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 99, 4, 5};
    scene.meshes.push_back(std::move(mesh));
    PassDraw opaque;
    opaque.indexCount = 6;
    PassDraw cutOut;
    cutOut.firstIndex = 6;
    cutOut.indexCount = 8; // a third triangle names vertex 99; two indices left over
    cutOut.drawState = 1;
    scene.blockPasses.push_back({CoursePass{0, {opaque, cutOut}}, CoursePass{}});
    const RtGeometryTable table = rtGeometryTable(scene, 1);
    const auto tree = RtCourseOccluder::build(scene, table);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->triangles.size(), 3u);
    EXPECT_TRUE(tree->query({15, 5, 2}, {0, -1, 0}, 10));  // on the alpha-tested triangle
    EXPECT_FALSE(tree->query({25, 5, 2}, {0, -1, 0}, 10)); // past the course
    // No course row: no occluder.
    scene.drawStates[0].blend = 1;
    scene.drawStates[1].blend = 1;
    EXPECT_FALSE(RtCourseOccluder::build(scene, rtGeometryTable(scene, 1)));
}

TEST(DiscOccluder, RandomSegmentsAnswerAsEveryTriangle) {
    auto races = fixtures::discRaceScenes(false);
    if (!races) GTEST_SKIP() << "run through ctest, which names the build folder";
    for (const fixtures::DiscScene& race : *races) {
        SCOPED_TRACE(race.name);
        const Scene& scene = race.scene;
        const RtGeometryTable table = rtGeometryTable(scene, 1);
        const auto row = table.find(0, 0, 0, 0);
        ASSERT_TRUE(row);
        // Every whole triangle of the course row's ranges, straight from the meshes.
        std::vector<OccluderTriangle> all;
        Vec lo = {1e30f, 1e30f, 1e30f};
        Vec hi = {-1e30f, -1e30f, -1e30f};
        for (const RtGeometry& range : table.geometries[table.rows[*row].geometryList]) {
            const SceneMesh& mesh = scene.meshes[range.mesh];
            for (std::uint32_t k = 0; k + 3 <= range.indexCount; k += 3) {
                Vec v[3];
                for (int c = 0; c < 3; ++c) v[c] = mesh.vertices[mesh.indices[range.firstIndex + k + c]].position;
                all.push_back({v[0],
                               {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]},
                               {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]}});
                for (const Vec& p : v)
                    for (int a = 0; a < 3; ++a) {
                        lo[a] = std::min(lo[a], p[a]);
                        hi[a] = std::max(hi[a], p[a]);
                    }
            }
        }
        const auto tree = RtCourseOccluder::build(scene, table);
        ASSERT_TRUE(tree);
        ASSERT_EQ(tree->triangles.size(), all.size());

        std::mt19937 random(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<std::size_t> pick(0, all.size() - 1);
        const auto inBox = [&] {
            Vec p;
            for (int a = 0; a < 3; ++a) p[a] = lo[a] - 50.0f + (hi[a] - lo[a] + 100.0f) * unit(random);
            return p;
        };
        int hits = 0;
        for (int i = 0; i < 10000; ++i) {
            const Vec origin = inBox();
            Vec target = inBox();
            if (i % 2 == 0) { // toward a point of a triangle, often reached
                const OccluderTriangle& t = all[pick(random)];
                const float u = unit(random) * 0.5f;
                const float v = unit(random) * 0.5f;
                for (int a = 0; a < 3; ++a) target[a] = t.origin[a] + u * t.edge1[a] + v * t.edge2[a];
            }
            Vec direction = {target[0] - origin[0], target[1] - origin[1], target[2] - origin[2]};
            if (i % 9 == 0) direction[i % 3] = 0.0f;
            const float limit = 0.25f + 1.5f * unit(random);
            bool brute = false;
            for (const OccluderTriangle& t : all) brute = brute || segmentHitsTriangle(t, origin, direction, limit);
            ASSERT_EQ(tree->query(origin, direction, limit), brute) << "segment " << i;
            hits += brute ? 1 : 0;
        }
        std::printf("%s: %zu course triangles in %zu nodes; %d of 10,000 segments hit\n", race.name.c_str(), all.size(),
                    tree->nodes.size(), hits);
        EXPECT_GT(hits, 500);
        EXPECT_LT(hits, 9500);
    }
}

} // namespace
} // namespace varnel::render
