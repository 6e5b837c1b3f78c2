// The course card's trail: the three strip lists the game computes from a
// camera on the course's path, and the workspace that keeps them.

#include "render/menu/course_card_trail.hpp"

#include "render/menu/course_card_fixture.hpp"

#include <gtest/gtest.h>

namespace varnel::render::menu::trail_tests {
namespace {

const TrailColours kColours{0x00402010u, 0x00050607u};

TEST(CourseCardTrail, StripsOfTheLinesAndThePath) {
    const assets::CourseCards cards = test::menu::courseCardFixture();
    TrailWorkspace w;
    const TrailWorkspace& t = courseCardTrail(w, cards, {0, 0, 0, 990, 2}, kColours);
    // The highlighted segment: one strip at depth 1000, alpha (1000 - 990) x 32 / 32.
    ASSERT_EQ(t.a.strips(), 1u);
    ASSERT_EQ(t.a.vertices.size(), 3u);
    EXPECT_EQ(t.a.vertices[0].x, 220.0f);
    EXPECT_EQ(t.a.vertices[0].y, 24.0f);
    EXPECT_EQ(t.a.vertices[0].depth, 1000);
    EXPECT_EQ(t.a.vertices[0].alpha, 10u);
    EXPECT_EQ(t.a.vertices[0].rgb, 0x00C8FFu);
    // The other segments: the strip with a vertex at depth 1285 (over the far
    // depth 1000) leaves nothing; the one at exactly 1000 stays; near 0 and
    // alpha word 0 make 1000 x 30 / 32 = 937, whose bit 7 gives alpha 0.
    ASSERT_EQ(t.b.strips(), 1u);
    EXPECT_EQ(t.b.vertices.size(), 3u);
    EXPECT_EQ(t.b.vertices[0].x, 120.0f);
    EXPECT_EQ(t.b.vertices[0].alpha, 0u);
    EXPECT_EQ(t.refused.tooFar, 1u);
    EXPECT_EQ(t.refused.hidden + t.refused.outside + t.refused.tooNear, 0u);
    // The path keeps its vertex behind the camera, at 0 with kick 0.
    ASSERT_EQ(t.c.strips(), 1u);
    ASSERT_EQ(t.c.vertices.size(), 4u);
    const TrailVertex& front = t.c.vertices[0];
    const TrailVertex& behind = t.c.vertices[1];
    const TrailVertex& deep = t.c.vertices[2];
    EXPECT_EQ(front.kick, 1u);
    EXPECT_EQ(front.depth, 125); // 1000 >> 3
    // Each byte c1 + (d x c0 >> 8): 7 + 7, 6 + 15, 5 + 31.
    EXPECT_EQ(front.rgb, 0x24150Eu);
    EXPECT_EQ(front.alpha, 64u);
    EXPECT_EQ(behind.kick, 0u);
    EXPECT_EQ(behind.x, 0.0f);
    EXPECT_EQ(behind.y, 0.0f);
    EXPECT_EQ(behind.rgb, kColours.c1);
    // Depth 2000: past the path's depth limit (kick 0) and past 1016 (d 0, colour c1).
    EXPECT_EQ(deep.kick, 0u);
    EXPECT_EQ(deep.depth, 0);
    EXPECT_EQ(deep.rgb, kColours.c1);
}

TEST(CourseCardTrail, RefusedLineVerticesByReason) {
    const struct {
        const char* name;
        std::int32_t nearWord;
        std::size_t aVertices;
        TrailRefusals refused;
    } cases[] = {
        {"all in front and near enough", 990, 3, {0, 0, 0, 1}},
        {"the near word past every depth drops the highlighted strip", 1001, 0, {0, 0, 1, 1}},
    };
    const assets::CourseCards cards = test::menu::courseCardFixture();
    for (const auto& c : cases) {
        TrailWorkspace w;
        const TrailWorkspace& t = courseCardTrail(w, cards, {0, 0, 0, c.nearWord, 2}, kColours);
        EXPECT_EQ(t.a.vertices.size(), c.aVertices) << c.name;
        EXPECT_EQ(t.a.starts.size(), c.aVertices == 0 ? 1u : 2u) << c.name;
        EXPECT_EQ(t.refused.tooNear, c.refused.tooNear) << c.name;
        EXPECT_EQ(t.refused.tooFar, c.refused.tooFar) << c.name;
    }
}

TEST(CourseCardTrail, ComputedOnceForEqualInputs) {
    const assets::CourseCards cards = test::menu::courseCardFixture();
    TrailWorkspace w;
    courseCardTrail(w, cards, {0, 0, 0, 990, 2}, kColours);
    courseCardTrail(w, cards, {0, 0, 0, 990, 2}, kColours);
    EXPECT_EQ(w.computations, 1u);
    // A moved position computes all three sets again (the same here: every path point is the origin).
    const TrailWorkspace& moved = courseCardTrail(w, cards, {0, 1, 0, 990, 2}, kColours);
    EXPECT_EQ(w.computations, 2u);
    EXPECT_EQ(moved.a.strips(), 1u);
    EXPECT_EQ(moved.b.strips(), 1u);
    EXPECT_EQ(moved.c.strips(), 1u);
    // Other colours too.
    courseCardTrail(w, cards, {0, 1, 0, 990, 2}, {1, 2});
    EXPECT_EQ(w.computations, 3u);
}

TEST(CourseCardTrail, TheCamerasTwoPoints) {
    const struct {
        const char* name;
        std::size_t points;
        std::array<float, 3> at;
        std::int32_t course, backCount;
        std::size_t aVertices;
    } cases[] = {
        // Both camera points on one path point: dx = dz = 0 and the yaw is
        // atan2f(0, 0) = 0, so the view stays the identity.
        {"a back count of 0", 4, {0, 0, 0}, 0, 0, 3},
        // The one course of 1371 path points is moved by (-1000, -500) first.
        {"the moved course", 1371, {1000.0f, 0.0f, 500.0f}, 0, 0, 3},
        {"another course at the same points is not moved", 1370, {1000.0f, 0.0f, 500.0f}, 0, 0, 0},
        {"a course without a mesh draws nothing", 4, {0, 0, 0}, 3, 0, 0},
        {"a course past the cards draws nothing", 4, {0, 0, 0}, 14, 0, 0},
    };
    for (const auto& c : cases) {
        assets::CourseCards cards = test::menu::courseCardFixture(c.points);
        cards.meshes[0].pathPoints.assign(c.points, c.at);
        TrailWorkspace w;
        const TrailWorkspace& t = courseCardTrail(w, cards, {c.course, 7, c.backCount, 990, 2}, kColours);
        EXPECT_EQ(t.a.vertices.size(), c.aVertices) << c.name;
        if (c.aVertices != 0) {
            EXPECT_EQ(t.a.vertices[0].x, 220.0f) << c.name;
        }
    }
}

} // namespace
} // namespace varnel::render::menu::trail_tests
