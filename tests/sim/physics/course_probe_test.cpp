// Where a point lies on the course ring: the ring and segment searches, the
// strip under a probe, its surface and distance, the flagged-node walk.

#include "sim/physics/course_probe.hpp"
#include "sim/physics/segment_place.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include "core/maths.hpp"
#include "support/sim_faults.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using testsupport::RingShape;

// A race state, events and the ring's data, with the tick frame over them.
struct Ring {
    // The initialisers run in the order of the members below, so `events` exists before `frame` is
    // built over it, although the list does not mention it.
    explicit Ring(const RingShape& shape = {})
        : data(testsupport::makeRingSimData(shape)), state(makeRaceState()),
          frame{*state, *data, events, data->course, nullptr} {}
    std::unique_ptr<SimData> data;
    std::unique_ptr<RaceState> state;
    Events events;
    TickFrame frame;
};

// The fields not set here are zero, so a value found in them later was written by the search.
CoursePoint pointAt(float x, float y, float z, std::int32_t startNode) {
    CoursePoint point{};
    point.position = {x, y, z, 1.0f};
    point.startNode = startNode;
    return point;
}

TEST(RingSearch, VisitsStartThenAlternatelyAheadAndBehind) {
    Ring ring;
    struct Case {
        std::int32_t start;
        float z;
        std::int32_t node;
        std::int32_t steps;
    };
    // Segment i runs from z = 10 i to 10 (i + 1); the order from 5 is 5, 6, 4, 7, 3, 8, 2 ...
    for (const Case& c : {Case{0, 5.0f, 0, 0}, Case{1, 5.0f, 0, 2}, Case{0, 15.0f, 1, 1}, Case{5, 25.0f, 2, 6},
                          Case{5, 85.0f, 8, 5}, Case{9, 5.0f, 0, 1}, Case{0, 95.0f, -1, 0}, Case{3, -1.0f, -1, 0}}) {
        // A point at z = 95 is found nowhere: the last segment closes the ring back to node 0, so
        // its far line is at z = 0 and nothing lies beyond 90 and before that line at once.
        const RingFound found = ringSearch(c.start, 10, {3.0f, -1.0f, c.z, 1.0f}, 0.0625f, 0.0f, ring.data->course);
        SCOPED_TRACE(testing::Message() << "start " << c.start << " z " << c.z);
        EXPECT_EQ(found.found, c.node >= 0);
        if (c.node < 0) continue;
        EXPECT_EQ(found.node, c.node);
        // Holds without a wrap because no case finds segment 9, the one whose next node is 0.
        EXPECT_EQ(found.nextNode, c.node + 1);
        EXPECT_EQ(found.steps, c.steps);
    }
    // The tests measure the point's distance from the two cross lines, times their length 20.
    const RingFound found = ringSearch(0, 10, {3.0f, -1.0f, 4.0f, 1.0f}, 0.0625f, 0.0f, ring.data->course);
    // (4 - 10) x 20 = -120 against the line ahead and (0 - 4) x 20 = -80 against the line behind.
    // Negative means on the inner side of the line.
    EXPECT_EQ(found.aheadTest, -120.0f);
    EXPECT_EQ(found.behindTest, -80.0f);
}

TEST(RingSearch, APointOnACrossLineIsInsideAtToleranceZero) {
    Ring ring;
    const Vec4 onLine{2.0f, 0.0f, 10.0f, 1.0f}; // the line between segments 0 and 1
    // The smallest step below zero. A point on the line measures exactly 0, so even this tolerance
    // shuts it out.
    const float below = -std::numeric_limits<float>::denorm_min();
    // Both segments accept the point on their common line, so the one visited first wins, and the
    // start node decides between them.
    EXPECT_EQ(ringSearch(0, 10, onLine, 0.0625f, 0.0f, ring.data->course).node, 0);
    EXPECT_EQ(ringSearch(1, 10, onLine, 0.0625f, 0.0f, ring.data->course).node, 1);
    EXPECT_FALSE(ringSearch(0, 10, onLine, 0.0625f, below, ring.data->course).found);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so even a huge tolerance does not let the point in.
    EXPECT_FALSE(ringSearch(0, 10, {nan, 0.0f, 5.0f, 1.0f}, 0.0625f, 1e30f, ring.data->course).found);
}

TEST(RingSearch, OneNodeRingTriesItsOnlySegmentOnce) {
    Ring ring({.nodes = 1});
    // With one node both cross lines are the same line at z = 0, so a point on it fits and one at
    // 0.5 does not.
    const RingFound found = ringSearch(0, 1, {1.0f, 0.0f, 0.0f, 1.0f}, 0.0625f, 0.0f, ring.data->course);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.node, 0);
    EXPECT_EQ(found.nextNode, 0);
    EXPECT_EQ(found.steps, 0);
    EXPECT_FALSE(ringSearch(0, 1, {1.0f, 0.0f, 0.5f, 1.0f}, 0.0625f, 0.0f, ring.data->course).found);
    // A count of 0 is simply not found here; the searches that take a whole frame raise a fault
    // for it.
    EXPECT_FALSE(ringSearch(0, 0, {1.0f, 0.0f, 0.0f, 1.0f}, 0.0625f, 0.0f, ring.data->course).found);
}

TEST(SegmentSearch, FillsThePointOnlyWhenFound) {
    Ring ring;
    // z = 37 is in segment 3, the second one visited from 2, hence one step.
    CoursePoint point = pointAt(-3.0f, -1.0f, 37.0f, 2);
    const SegmentFound found = segmentSearch(ring.frame, point);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.node, 3);
    EXPECT_EQ(point.node, 3);
    EXPECT_EQ(point.nextNode, 4);
    // Numbers count from 1 and nodes from 0, so node 3 has number 4.
    EXPECT_EQ(point.nodeNumber, 4);
    EXPECT_EQ(point.nextNumber, 5);
    EXPECT_EQ(point.steps, 1);
    EXPECT_EQ(point.startNode, 2);
    EXPECT_EQ(point.scale, 0.0625f);
    EXPECT_EQ(point.weight, 1.0f);
    EXPECT_EQ(point.reserved, (std::array<std::int32_t, 2>{0, 0}));

    CoursePoint outside = pointAt(0.0f, 0.0f, 500.0f, 4);
    // A successful search sets these to 0, so the sevens show that a failed one leaves them alone.
    outside.reserved = {7, 7};
    const CoursePoint before = outside;
    EXPECT_FALSE(segmentSearch(ring.frame, outside).found);
    // Compares the whole point as bytes, so a change to any of its fields would show.
    EXPECT_EQ(std::memcmp(&before, &outside, sizeof outside), 0);
}

TEST(CourseLookUp, StripAndSurfaceUnderAVerticalProbe) {
    struct Case {
        float x;
        std::int32_t strip;
        // Node and cross point of each wall. The lookup runs in segment 1, so walls on nodes 1 and
        // 2 both bear on it.
        std::vector<std::pair<std::int32_t, std::int32_t>> walls;
        bool flatNormal; // false: past cross point 5, the normal is zero
    };
    // Cross points at x = 10, 6, 2, -2, -6, -10; strips' surfaces 1, 2, 3, 2, 1.
    const std::array<std::uint32_t, 5> surfaces{1, 2, 3, 2, 1};
    for (const Case& c : {
             Case{8.0f, 0, {}, true},
             Case{4.0f, 1, {}, true},
             Case{0.5f, 2, {}, true},
             Case{-4.0f, 3, {}, true},
             Case{-8.0f, 4, {}, true},
             Case{12.0f, 0, {{1, 0}}, true},  // a wall at the left edge on the node
             Case{12.0f, 0, {{2, 0}}, true},  // ... or on the next node
             Case{12.0f, 1, {{1, 1}}, true},  // no wall at the edge: on to the first wall
             Case{12.0f, 4, {}, false},       // no wall: past cross point 5
             Case{-12.0f, 4, {{2, 5}}, true}, // the right edge's wall holds strip 4
             Case{-12.0f, 4, {}, false},
         }) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " walls " << c.walls.size());
        Ring ring({.walls = c.walls});
        CoursePlace place{};
        // y grows downwards, so this probe points from the point down to the road.
        place.direction = {0.0f, 1.0f, 0.0f};
        CoursePoint point = pointAt(c.x, -1.5f, 14.0f, 0);
        const float distance = courseLookUp(ring.frame, place, point);
        EXPECT_EQ(place.node, 1);
        EXPECT_EQ(place.segmentNode, 1);
        EXPECT_EQ(place.segmentNext, 2);
        EXPECT_EQ(point.nodeNumber, 2);
        EXPECT_EQ(point.nextNumber, 3);
        EXPECT_EQ(place.surface, static_cast<std::int32_t>(surfaces[static_cast<std::size_t>(c.strip)]));
        // Strips are 4 wide, counted from the left edge at x = 10: strip 3 starts at 10 - 12 = -2.
        const float leftX = 10.0f - 4.0f * static_cast<float>(c.strip);
        if (c.flatNormal) {
            // Corners 0 and 1 are left and right on the node, 2 and 3 left and right on the next
            // node.
            EXPECT_EQ(place.corners[0], (Vec4{leftX, 0.0f, 10.0f, 1.0f}));
            EXPECT_EQ(place.corners[3], (Vec4{leftX - 4.0f, 0.0f, 20.0f, 1.0f}));
            EXPECT_EQ(place.worldNormal, (Vec4{0.0f, -1.0f, 0.0f, 0.0f}));
        } else {
            // Past the last cross point left and right corner fall together at x = -10. The strip
            // has no width, so its normal is zero, yet the surface is still strip 4's and the
            // distance below still 1.5.
            EXPECT_EQ(place.corners[0], place.corners[1]);
            EXPECT_EQ(place.corners[0], (Vec4{-10.0f, 0.0f, 10.0f, 1.0f}));
            EXPECT_EQ(place.corners[2], (Vec4{-10.0f, 0.0f, 20.0f, 1.0f}));
            EXPECT_EQ(place.worldNormal, (Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
        }
        EXPECT_EQ(place.diagonalCB,
                  (std::array<float, 4>{place.corners[2][0] - place.corners[1][0], 0.0f, 10.0f, 0.0f}));
        // The road lies 1.5 below the point along the probe.
        EXPECT_NEAR(distance, 1.5f, 1e-5f);
    }
}

TEST(CourseLookUp, MiddleStripBendsItsNormalAndPlacesThePoint) {
    Ring ring;
    CoursePlace place{};
    place.direction = {0.0f, 1.0f, 0.0f};
    // A value no lookup would write, so it shows whether the camber was filled. The second half of
    // the test relies on it staying.
    place.camber.node = -7;
    CoursePoint point = pointAt(-1.2f, -2.0f, 24.0f, 2);
    const float distance = courseLookUp(ring.frame, place, point);
    EXPECT_NEAR(distance, 2.0f, 1e-5f);
    EXPECT_EQ(place.camber.node, 2);
    EXPECT_EQ(place.camber.position, point.position);
    EXPECT_EQ(place.camber.centre, (Vec4{0.0f, 0.0f, 20.0f, 0.0f}));
    // Segment 2 starts at z = 20, so 24 is 4 along it, and 4 of its length of 10 is the fraction
    // 0.4.
    EXPECT_NEAR(place.camber.place.along, 4.0f, 1e-5f);
    EXPECT_NEAR(place.camber.place.lateral, 1.2f, 1e-5f); // right of the centre line
    EXPECT_NEAR(place.camber.place.fraction, 0.4f, 1e-6f);
    // r = 1.2 / the right wall (12): the normal is tilted by the strip's
    // corner product, its length made 1.
    const Vec4& n = place.probeNormal;
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
    // The field has two uses: the bend for the middle strip, and the strip's right edge for the
    // others, as the check with w = 0 and positive z shows below.
    EXPECT_NE(place.bendOrEdge, (Vec4{}));

    // Another strip keeps the camber as it was and hands out the right edge.
    CoursePlace edge{};
    edge.direction = {0.0f, 1.0f, 0.0f};
    edge.camber.node = -7;
    // x = 5 lies between the cross points at 6 and 2, which is strip 1.
    CoursePoint other = pointAt(5.0f, -2.0f, 24.0f, 2);
    (void)courseLookUp(ring.frame, edge, other);
    EXPECT_EQ(edge.camber.node, -7);
    EXPECT_EQ(edge.bendOrEdge[3], 0.0f);
    EXPECT_GT(edge.bendOrEdge[2], 0.0f);
}

TEST(CourseLookUp, ProbeAlongTheRoadGivesOneHundred) {
    Ring ring;
    CoursePlace place{};
    place.direction = {0.0f, 0.0f, 1.0f}; // the strip's normal has no probe-frame z
    CoursePoint point = pointAt(8.0f, -1.0f, 5.0f, 0);
    // A probe parallel to the road never meets it, so the distance along it would be a division by
    // zero; 100 is the fixed answer instead.
    EXPECT_EQ(courseLookUp(ring.frame, place, point), 100.0f);
    EXPECT_EQ(place.probeNormal[2], 0.0f);
    EXPECT_EQ(place.directionFlat, 1.0f);
}

TEST(CourseLookUp, VerticalFormWritesNothingBack) {
    Ring ring;
    const auto before = raceStateHash(*ring.state);
    // This form takes a position and a start node and hands back the distance alone. The hash over
    // the race state shows that the lookup leaves no trace there.
    EXPECT_NEAR(courseLookUp(ring.frame, Vec4{3.0f, -0.75f, 55.0f, 1.0f}, 4), 0.75f, 1e-5f);
    EXPECT_EQ(raceStateHash(*ring.state), before);
}

TEST(CourseLookUp, Faults) {
    Ring ring;
    Ring empty({.nodes = 0});
    Ring flagless;
    // Keeps the flags of nodes 0 to 4 only. A walk from 4 to 6 leaves them at node 5, while one
    // from 2 to 4 stays within them.
    flagless.data->course.nodeFlags.resize(5);
    Ring noCamber;
    // Keeps the camber record of node 0 alone, so a lookup in segment 1 fails if it needs that
    // record.
    noCamber.data->course.segments.resize(1);
    CoursePlace place{};
    place.direction = {0.0f, 1.0f, 0.0f};
    struct Case {
        std::string text;
        std::function<void()> call;
    };
    const std::vector<Case> cases{
        {"courseLookUp: the course has no nodes",
         [&] {
             (void)courseLookUp(empty.frame, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, 0);
         }},
        {"segmentSearch: the course has no nodes",
         [&] {
             // `segmentSearch` raises a fault for an empty course, whereas a point in no segment
             // merely comes back as not found. `courseLookUp` raises a fault for both.
             CoursePoint point = pointAt(0.0f, 0.0f, 5.0f, 0);
             (void)segmentSearch(empty.frame, point);
         }},
        {"courseLookUp: the point is in no segment",
         [&] {
             (void)courseLookUp(ring.frame, Vec4{0.0f, 0.0f, 500.0f, 1.0f}, 0);
         }},
        {"a node outside the course",
         [&] {
             (void)courseLookUp(ring.frame, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, 10);
         }},
        {"a node outside the course",
         [&] {
             (void)courseLookUp(ring.frame, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, -1);
         }},
        // The middle strip reads the node's camber record; other strips do not.
        {"a node outside the course",
         [&] {
             (void)courseLookUp(noCamber.frame, Vec4{0.0f, 0.0f, 15.0f, 1.0f}, 1);
         }},
        {"no fault",
         [&] {
             (void)courseLookUp(noCamber.frame, Vec4{8.0f, 0.0f, 15.0f, 1.0f}, 1);
         }},
        {"flaggedNode: a flagged node is searched outside the course",
         [&] { (void)flaggedNode(ring.frame, 10, 0, 1); }},
        {"flaggedNode: a flagged node is searched outside the course",
         [&] { (void)flaggedNode(ring.frame, 0, -1, 1); }},
        {"flaggedNode: a flagged node is searched outside the course",
         [&] { (void)flaggedNode(empty.frame, 0, 0, 1); }},
        {"a node outside the course", [&] { (void)flaggedNode(flagless.frame, 4, 6, 1); }},
        {"no fault", [&] { (void)flaggedNode(flagless.frame, 2, 4, 1); }},
    };
    // A call that completes yields the text "no fault", so cases that must succeed can share the
    // table with those that must not.
    for (const Case& c : cases) EXPECT_EQ(simFaultText(c.call), c.text);
}

TEST(FlaggedNode, WalksTheShorterWayByRisingIndex) {
    struct Case {
        std::vector<std::int32_t> jumps; // nodes with bit 12
        std::int32_t from, to;
        std::int32_t found;
    };
    // The walk begins at whichever end reaches the other in fewer rising steps. From 1 up to 8
    // takes 7 and from 8 round to 1 takes 3, so it begins at 8 whichever of them is `from`. At 2
    // and 7 both ways take 5, and the walk from 7 passes node 9 but not node 3.
    for (const Case& c : {
             Case{{9, 1}, 1, 8, 9}, // 8, 9, 0, 1: the first flagged of the walk
             Case{{1}, 1, 8, 1},
             Case{{0, 1}, 8, 1, 0}, // from 8 to 1 walks the same nodes
             Case{{5}, 1, 8, -1},   // off the walk
             Case{{2, 6}, 6, 2, 2}, // 2 to 6 either way round
             Case{{6}, 2, 6, 6},
             Case{{3}, 3, 3, 3},
             Case{{4}, 3, 3, -1},
             Case{{7}, 2, 7, 7}, // half the ring apart: from `to`, 7, 8, 9, 0, 1, 2
             Case{{3}, 2, 7, -1},
         }) {
        Ring ring({.jumpNodes = c.jumps});
        // The last argument is a bit number, not a mask, and -1 means that no node on the walk has
        // the bit.
        EXPECT_EQ(flaggedNode(ring.frame, c.from, c.to, 12), c.found) << c.from << " to " << c.to;
    }
    // Three neighbouring nodes on the one walk 8, 9, 0, 1 carry different flags. Asking for bit 30
    // must pass over node 9, which comes first but has another flag.
    Ring ring({.tunnelNodes = {0}, .jumpNodes = {9}, .landingNodes = {1}});
    EXPECT_EQ(flaggedNode(ring.frame, 1, 8, 30), 0);
    EXPECT_EQ(flaggedNode(ring.frame, 1, 8, 13), 1);
    EXPECT_EQ(flaggedNode(ring.frame, 1, 8, 12), 9);
}

TEST(ProbeFrame, PutsThePointAtTheOriginAndTheDirectionOnZ) {
    const auto data = testsupport::makeSimData({.nodes = 1});
    struct Case {
        std::array<float, 3> d;
    };
    // Directions need not have length 1. The first is vertical and has no flat part at all, so its
    // `directionFlat` is 0.
    for (const Case& c : {Case{{0.0f, 1.0f, 0.0f}}, Case{{0.0f, 0.0f, 2.0f}}, Case{{3.0f, 0.0f, 4.0f}},
                          Case{{-1.0f, 2.0f, -2.0f}}, Case{{1.0f, -1.0f, 0.0f}}}) {
        const Vec4 p{5.0f, -2.0f, 7.0f, 1.0f};
        const ProbeFrame frame = probeFrame(c.d, p, data->arctangent);
        EXPECT_EQ(frame.directionFlat, std::sqrt(c.d[2] * c.d[2] + c.d[0] * c.d[0]));
        const float length = std::sqrt(c.d[0] * c.d[0] + c.d[1] * c.d[1] + c.d[2] * c.d[2]);
        const Vec4 origin = core::transformPoint(frame.toProbe, p);
        const Vec4 along = core::transformPoint(frame.toProbe, {p[0] + c.d[0], p[1] + c.d[1], p[2] + c.d[2], 1.0f});
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(origin[i], 0.0f, 1e-4f);
        EXPECT_NEAR(along[0], 0.0f, 1e-3f);
        EXPECT_NEAR(along[1], 0.0f, 1e-3f);
        // The transform turns and moves but does not scale: (3, 0, 4) ends up at z = 5, its own
        // length.
        EXPECT_NEAR(along[2], length, 1e-3f);
    }
}

TEST(QuadFrame, DiagonalsAndUnitNormal) {
    // The corners are A, B, C, D in turn. C - B = (4, 0, 4) and D - A = (-4, 0, 4); their cross
    // product is (0, -32, 0), which at length 1 is straight up, since y grows downwards.
    const QuadFrame flat = quadFrame({2, 0, 0, 1}, {-2, 0, 0, 1}, {2, 0, 4, 1}, {-2, 0, 4, 1});
    EXPECT_EQ(flat.diagonalCB, (Vec4{4, 0, 4, 0}));
    EXPECT_EQ(flat.diagonalDA, (Vec4{-4, 0, 4, 0}));
    EXPECT_EQ(flat.normal, (Vec4{0, -1, 0, 0}));
    // A and B coincide, and so do C and D. Both diagonals are (0, 0, 3), their product is zero,
    // and the normal stays zero instead of becoming NaN.
    const QuadFrame line = quadFrame({1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 3, 1}, {1, 0, 3, 1});
    EXPECT_EQ(line.normal, (Vec4{0, 0, 0, 0}));
}

TEST(PlaceOnSegment, ClampsAlongAndMeasuresTheSides) {
    // Yaw 0: along is x, the side offset z; half widths 4 (left) and 6
    // (right), walls 5 and 2 (no room on the right).
    const SegmentCamber camber{0.0f, 10.0f, 0.5f, 4.0f, 6.0f, 5.0f, 2.0f};
    struct Case {
        float x, z;
        bool reversed;
        SegmentPlace place;
    };
    // The segment's length changes with the side offset, 10 + 0.5 x offset: 9 at -2, 11 at 2 and 6
    // at -8. `along` is held between 0 and that length, and the fraction is taken of it, while the
    // distance scales the fraction by the plain 10. The offset is then measured against the half
    // width of its own side: -2 / 4 = -0.5, but 2 / 6 on the right. Beyond the edge the edge
    // distance turns negative, 4 - 8 = -4.
    for (const Case& c : {
             Case{3.0f,
                  -2.0f,
                  false,
                  {3.0f, -2.0f, 3.0f / 9.0f, 10.0f - 3.0f / 9.0f * 10.0f, -0.5f, 2.0f, -2.0f / 3.0f}},
             Case{3.0f, -2.0f, true, {3.0f, -2.0f, 3.0f / 9.0f, 3.0f / 9.0f * 10.0f, -0.5f, 2.0f, -2.0f / 3.0f}},
             Case{-1.0f, 2.0f, false, {0.0f, 2.0f, 0.0f, 10.0f, 2.0f / 6.0f, 4.0f, 1.0f}},
             Case{20.0f, 2.0f, false, {11.0f, 2.0f, 1.0f, 0.0f, 2.0f / 6.0f, 4.0f, 1.0f}},
             Case{5.0f,
                  -8.0f,
                  false,
                  {5.0f, -8.0f, 5.0f / 6.0f, 10.0f - 5.0f / 6.0f * 10.0f, -2.0f, -4.0f, -8.0f / 3.0f}},
         }) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        // Start and point are both shifted by 1, so the result has to come from their difference.
        // The height of 9 must have no effect.
        const SegmentPlace got =
            placeOnSegment({1.0f, 0.0f, 1.0f, 0.0f}, {1.0f + c.x, 9.0f, 1.0f + c.z, 0.0f}, camber, c.reversed);
        EXPECT_NEAR(got.along, c.place.along, 1e-5f);
        EXPECT_NEAR(got.lateral, c.place.lateral, 1e-5f);
        EXPECT_NEAR(got.fraction, c.place.fraction, 1e-5f);
        EXPECT_NEAR(got.distance, c.place.distance, 1e-4f);
        EXPECT_NEAR(got.lateralRatio, c.place.lateralRatio, 1e-5f);
        EXPECT_NEAR(got.edgeDistance, c.place.edgeDistance, 1e-5f);
        EXPECT_NEAR(got.lateralFactor, c.place.lateralFactor, 1e-5f);
    }
}

} // namespace
} // namespace varnel::sim
