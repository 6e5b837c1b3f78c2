/*
 * Builds occluder trees from plain triangle lists and checks what their segment queries answer. A
 * hand-placed triangle fixes the rules at the edges of a hit, small lists fix which triangles are
 * kept and how they share a leaf, and a generated course compares the tree with a test of each
 * triangle in turn. A query gives only yes or no, so the comparison needs no nearest hit and
 * allows no tolerance.
 */
#include "render/rtdata/course_occluder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace varnel::render {
namespace {

using Vec = std::array<float, 3>;

// The triangle (0, 0, 0), (1, 0, 0), (0, 0, 1) in the ground plane.
const CourseTriangle kGround = {0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(CourseOccluder, OneTriangleByHand) {
    const auto tree = RtCourseOccluder::build(std::vector<CourseTriangle>{kGround});
    ASSERT_TRUE(tree);
    // A single triangle makes the root itself a leaf, whose range starts at 0 and holds one.
    ASSERT_EQ(tree->nodes.size(), 1u);
    EXPECT_EQ(tree->nodes[0].first, 0u);
    EXPECT_EQ(tree->nodes[0].count, 1u);
    struct Case {
        const char* name;
        Vec origin;
        Vec direction;
        // Measured in multiples of direction, which need not be unit length: the long direction
        // below falls 4 per unit of t, so it meets the ground from height 1 at t = 0.25, inside
        // its limit of 0.3.
        float limit;
        bool hit;
    };
    // On kGround u is x and v is z, and a hit needs 0 < t < limit with both ends excluded. The
    // slanted segment reaches (0.25, 0, 0.25) at t = 1; the edge-on one runs within the plane and
    // counts as a miss.
    const Case cases[] = {
        // straight down: two zero direction components clip through 1e30
        {"through the middle", {0.25f, 1, 0.25f}, {0, -1, 0}, 2, true},
        {"a long direction", {0.25f, 1, 0.25f}, {0, -4, 0}, 0.3f, true},
        {"t = limit", {0.25f, 1, 0.25f}, {0, -1, 0}, 1, false},
        {"t = 0", {0.25f, 0, 0.25f}, {0, -1, 0}, 2, false},
        {"behind", {0.25f, -1, 0.25f}, {0, -1, 0}, 2, false},
        {"u + v = 1 grazes the edge", {0.5f, 1, 0.5f}, {0, -1, 0}, 2, true},
        {"outside the edge", {0.5f, 1, 0.5625f}, {0, -1, 0}, 2, false},
        {"edge-on", {-1, 0, 0.25f}, {1, 0, 0}, 4, false},
        {"slanted", {-1, 1, 0.25f}, {1.25f, -1, 0}, 2, true},
    };
    for (const Case& c : cases) EXPECT_EQ(tree->query(c.origin, c.direction, c.limit), c.hit) << c.name;
}

TEST(CourseOccluder, TreeShape) {
    // Five triangles with one centroid are one leaf of five.
    std::vector<CourseTriangle> same;
    // Triangle i spans -i to i on the x axis, so the sizes differ while the centroids all stay at
    // the origin and give a split nothing to separate. They have no area, yet being finite they
    // are kept.
    for (int i = 0; i < 5; ++i) same.push_back({-float(i), 0, 0, float(i), 0, 0, 0, 0, 0});
    const auto leaf = RtCourseOccluder::build(same);
    ASSERT_EQ(leaf->nodes.size(), 1u);
    EXPECT_EQ(leaf->nodes[0].count, 5u);
    // Nothing to hold: no tree. A triangle that is not finite is left out.
    EXPECT_FALSE(RtCourseOccluder::build({}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(RtCourseOccluder::build(std::vector<CourseTriangle>{{nan, 0, 0, 1, 0, 0, 0, 0, 1}}));
    // One bad coordinate among the nine drops a triangle, and the good one between the two bad
    // ones must still be found.
    const auto mixed = RtCourseOccluder::build(
        std::vector<CourseTriangle>{{0, inf, 0, 1, 0, 0, 0, 0, 1}, kGround, {nan, nan, nan, 0, 0, 0, 1, 1, 1}});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->triangles.size(), 1u);
    EXPECT_TRUE(mixed->query({0.25f, 1, 0.25f}, {0, -1, 0}, 2));
}

// A course: a bumpy ground grid with walls standing on it.
std::vector<CourseTriangle> course(int cells) {
    std::vector<CourseTriangle> out;
    // Heights depend only on the grid point, so neighbouring cells meet without gaps.
    const auto height = [](int x, int z) { return 0.5f * std::sin(x * 0.7f) * std::cos(z * 0.45f); };
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            const float x0 = float(x), x1 = float(x + 1), z0 = float(z), z1 = float(z + 1);
            out.push_back({x0, height(x, z), z0, x1, height(x + 1, z), z0, x0, height(x, z + 1), z1});
            out.push_back({x1, height(x + 1, z), z0, x1, height(x + 1, z + 1), z1, x0, height(x, z + 1), z1});
            // Gives one wall in every eleven cells along a row, shifted from row to row: x = 0,
            // 11, 22, 33 for z = 0, and x = 9, 20, 31 for z = 1.
            if ((x * 7 + z * 3) % 11 == 0) // a wall across the cell
                out.push_back({x0, 0, z0 + 0.5f, x1, 0, z0 + 0.5f, x0 + 0.5f, 2.5f, z0 + 0.5f});
        }
    return out;
}

TEST(CourseOccluder, RandomSegmentsAnswerAsATestOfEveryTriangle) {
    const std::vector<CourseTriangle> triangles = course(40);
    const auto tree = RtCourseOccluder::build(triangles);
    ASSERT_TRUE(tree);
    std::vector<OccluderTriangle> all;
    for (const CourseTriangle& t : triangles)
        all.push_back(
            {{t[0], t[1], t[2]}, {t[3] - t[0], t[4] - t[1], t[5] - t[2]}, {t[6] - t[0], t[7] - t[1], t[8] - t[2]}});
    std::mt19937 random(99);
    // Origins reach 2 past the 40-cell grid on each side, and from below the lowest ground (-0.5)
    // to above the wall tops (2.5).
    std::uniform_real_distribution<float> across(-2.0f, 42.0f);
    std::uniform_real_distribution<float> up(-1.0f, 4.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 10000; ++i) {
        const Vec origin = {across(random), up(random), across(random)};
        Vec direction = {unit(random) * 8, unit(random) * 2, unit(random) * 8};
        // The zeroed axis cycles as i grows: x at 0, z at 5, y at 10.
        if (i % 5 == 0) direction[i % 3] = 0.0f; // zero components too
        if (i % 7 == 0) direction = {0, -1, 0};  // toward the ground from above
        const float limit = 0.5f + std::fabs(unit(random)) * 3;
        bool brute = false;
        for (const OccluderTriangle& t : all) brute = brute || segmentHitsTriangle(t, origin, direction, limit);
        ASSERT_EQ(tree->query(origin, direction, limit), brute) << "segment " << i;
        hits += brute ? 1 : 0;
    }
    // Without these bounds a query that gave one constant answer could pass on segments that
    // nearly all hit or all missed.
    EXPECT_GT(hits, 1000); // both answers are well represented
    EXPECT_LT(hits, 9000);
}

} // namespace
} // namespace varnel::render
