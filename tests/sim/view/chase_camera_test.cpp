// The chase camera: its follow angles, the wall probe beside the road, the
// pull toward the car, and the low and rear placements.

#include "sim/state/sim_fault.hpp"
#include "sim/view/chase_camera.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using testsupport::RingShape;
namespace k = chaseconst;

// Writes one wrap set as four constants in a row: the upper limit, the amount taken off above it,
// the lower limit and the amount added below it.
void setWrap(CameraConstants& c, std::size_t set, float high, float sub, float low, float add) {
    c.values[set] = high;
    c.values[set + 1] = sub;
    c.values[set + 2] = low;
    c.values[set + 3] = add;
}

// Wrap sets too wide to wrap, a reach of 6 with the probe 1 lower and 0.5
// up, a pull of 2 and the camera 1.5 up.
CameraConstants chaseConstants() {
    CameraConstants c{};
    for (std::size_t set : {k::yawStepWrap, k::pitchStepWrap, k::yawWrap, k::pitchWrap, k::rollWrap})
        setWrap(c, set, 100.0f, 200.0f, -100.0f, 200.0f);
    c.values[k::pitchFollow] = 0.5f;
    c.values[k::reach] = 6.0f;
    c.values[k::probeDrop] = 1.0f;
    c.values[k::probeOffset] = 0.5f;
    c.values[k::pull] = 2.0f;
    c.values[k::offset] = 1.5f;
    return c;
}

// The ring's data and the stage over it: walls at the left edge (cross
// point 0) of nodes 2 and 3, unless asked otherwise.
struct Stage {
    // data is built before the body runs, and stage then points into it at the course. Whoever
    // copies stage must keep this Stage alive for as long as the copy is used.
    explicit Stage(RingShape shape = {.walls = {{2, 0}, {3, 0}}}) : data(testsupport::makeRingSimData(shape)) {
        stage = {&data->course, 0.0625f, 0.0f, 0.0625f, data->arctangent};
    }
    std::unique_ptr<SimData> data;
    ChaseStage stage{};
};

// Followed at (x, -1, 22) facing +z with the angles 0: the probe lands at
// (x, -0.5, 22 + 4 - 6 - 1) = (x, -0.5, 19), in segment 1.
ChaseFollowed followedAt(float x, float lateral) {
    ChaseFollowed f{};
    f.anchor = {x, -1.0f, 22.0f, 0.0f};
    f.probeBase = {x, -1.0f, 22.0f, 0.0f};
    f.height = 4.0f;
    // The search starts one node before the segment that holds the probe, so it has to step
    // forward to find it.
    f.startNode = 0;
    // The sign picks the side that is probed: negative takes the left edge, zero or positive the
    // right.
    f.lateral = lateral;
    return f;
}

TEST(FollowAngles, TurnsAnEighthOfTheYawGap) {
    struct Case {
        Vec4 follow, followed;
        float yawStepHigh; // the yaw step set wraps above this by 1.0 (and below its negation)
        Vec4 next;
    };
    // First case: the yaw gap is 0.8, an eighth of it 0.1, so 0.2 becomes 0.3; the pitch covers
    // half its gap, 0.1 + 0.5 x 0.4 = 0.3; the third lane ignores the followed 9.0; the fourth
    // gains the 0.25 passed in. Second case: the gap 0.8 is above 0.5, so it becomes -0.2 and the
    // yaw 0.2 - 0.025 = 0.175. In the third the step set's limit of 100 is out of reach, so the
    // turn across the half circle does not depend on that set.
    for (const Case& c : {
             Case{{0.2f, 0.1f, 0.3f, 0.5f}, {1.0f, 0.5f, 9.0f, 9.0f}, 100.0f, {0.3f, 0.3f, 0.3f, 0.75f}},
             Case{{0.2f, 0.1f, 0.3f, 0.5f}, {1.0f, 0.5f, 9.0f, 9.0f}, 0.5f, {0.175f, 0.3f, 0.3f, 0.75f}},
             // 3.0 to -3.0 is 0.2831853 forward across the half turn.
             Case{{3.0f, 0.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f, 0.0f}, 100.0f, {3.0353982f, 0.0f, 0.0f, 0.25f}},
         }) {
        CameraConstants constants = chaseConstants();
        setWrap(constants, k::yawStepWrap, c.yawStepHigh, 1.0f, -c.yawStepHigh, 1.0f);
        Vec4 follow = c.follow;
        const Vec4 angles = followAngles(follow, c.followed, constants, 0.25f);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(follow[i], c.next[i], 1e-6f) << i;
            // The result is the updated follow state with all four lanes negated; the state itself
            // keeps its sign for the next call.
            EXPECT_EQ(angles[i], -follow[i]);
        }
    }
}

TEST(FollowAngles, WrapsTheNewYawBySet) {
    // Here the limits act on the new angles, not on the gap. The yaw steps to 0.2 + 0.8 / 8 = 0.3
    // and the pitch to -0.2 - 0.5 x 0.6 = -0.5 before either is wrapped.
    CameraConstants constants = chaseConstants();
    setWrap(constants, k::yawWrap, 0.25f, 1.0f, -0.25f, 2.0f);
    setWrap(constants, k::pitchWrap, 0.25f, 1.0f, -0.25f, 2.0f);
    Vec4 follow{0.2f, -0.2f, 0.0f, 0.0f};
    (void)followAngles(follow, {1.0f, -0.8f, 0.0f, 0.0f}, constants, 0.0f);
    EXPECT_NEAR(follow[0], 0.3f - 1.0f, 1e-6f);  // above 0.25: less 1
    EXPECT_NEAR(follow[1], -0.5f + 2.0f, 1e-6f); // below -0.25: plus 2
}

TEST(ChaseRotation, RollThenYawThenPitch) {
    // The fourth lane is 9 to show that it has no effect on the matrix.
    const Vec4 angles{0.4f, -0.3f, 0.2f, 9.0f};
    const Mat4 r = chaseRotation(angles);
    // The same product in double precision.
    const double sy = std::sin(0.4), cy = std::cos(0.4), sp = std::sin(-0.3), cp = std::cos(-0.3);
    const double sr = std::sin(0.2), cr = std::cos(0.2);
    // The rows are multiplied in the order roll, yaw, pitch, and swapping any two changes the
    // result. angles[2] turns x and y, angles[0] turns y and z, and angles[1] turns x and z.
    const double roll[3][3] = {{cr, sr, 0}, {-sr, cr, 0}, {0, 0, 1}};
    const double yaw[3][3] = {{1, 0, 0}, {0, cy, sy}, {0, -sy, cy}};
    const double pitch[3][3] = {{cp, 0, -sp}, {0, 1, 0}, {sp, 0, cp}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double ry[3]{};
            for (int m = 0; m < 3; ++m)
                for (int n = 0; n < 3; ++n) ry[n] += roll[i][m] * yaw[m][n];
            double e = 0;
            for (int n = 0; n < 3; ++n) e += ry[n] * pitch[n][j];
            EXPECT_NEAR(r[4 * i + j], e, 2e-6) << i << ", " << j;
        }
    EXPECT_EQ(r[15], 1.0f);
    EXPECT_EQ(chaseRotation({0.0f, 0.0f, 0.0f, 0.0f}), (Mat4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(ChaseCamera, KeepAnglesPlacesWithTheCurrentAngles) {
    Stage s;
    const CameraConstants constants = chaseConstants();
    Vec4 follow{0.7f, 0.1f, 0.0f, 0.0f};
    ChaseRecord record{};
    const CameraPlacement placed = chaseCamera(follow, {0.0f, 0.0f, 0.0f, 0.0f}, followedAt(4.0f, -1.0f), 2.0f, true,
                                               false, s.stage, record, constants);
    EXPECT_EQ(follow, (Vec4{0.7f, 0.1f, 0.0f, 0.0f}));
    EXPECT_EQ(placed.angles, (Vec4{0.0f, 0.0f, 0.0f, 0.0f}));
    // The scale of 2 passed to chaseCamera applies to the camera's offset only; the probe keeps
    // its unscaled distance from probeBase.
    EXPECT_EQ(record.probe.position, (Vec4{4.0f, -0.5f, 19.0f, 1.0f}));
    EXPECT_EQ(record.segmentNode, 1);
    EXPECT_EQ(record.nextNode, 2);
    EXPECT_EQ(record.probe.nodeNumber, 2);
    // Node 1 has no wall on the left: strip 0; node 2's wall is cross point 0 too.
    EXPECT_EQ(record.stripNode, 0);
    EXPECT_EQ(record.stripNext, 0);
    // The wall at x = 10 is 6 beyond the probe: no pull. Position: (0, 1.5, 4 - 6, 1) x 2 + anchor.
    EXPECT_NEAR(record.wallLeft, 6.0f, 1e-5f);
    EXPECT_EQ(placed.position, (Vec4{4.0f, 2.0f, 18.0f, 2.0f}));
}

TEST(ChaseCamera, FollowAnglesTurnTheCamera) {
    Stage s;
    const CameraConstants constants = chaseConstants();
    Vec4 follow{0.0f, 0.0f, 0.0f, 0.0f};
    ChaseFollowed followed = followedAt(4.0f, -1.0f);
    followed.angles = {0.8f, 0.0f, 0.0f, 0.0f};
    ChaseRecord record{};
    // With the keep flag false the current angles passed in, all 5, are replaced by the negated
    // follow angles: 0.8 / 8 gives a follow yaw of 0.1 and a camera yaw of -0.1.
    const CameraPlacement placed =
        chaseCamera(follow, {5.0f, 5.0f, 5.0f, 5.0f}, followed, 1.0f, false, false, s.stage, record, constants);
    EXPECT_NEAR(follow[0], 0.1f, 1e-7f);
    EXPECT_EQ(placed.angles[0], -follow[0]);
}

TEST(ChaseCamera, AWallBehindTheProbePullsTheCameraIn) {
    struct Case {
        float x, lateral;
        float presetRight;
        bool multiplyHeight;
        float wall; // the probed side's distance
        float reach;
    };
    const CameraConstants constants = chaseConstants();
    // A negative distance means the probe is past the wall, and the reach becomes 6 + 2 x
    // distance: -1 gives 4, and -5 gives -4. A distance of zero or more leaves the reach at 6.
    for (const Case& c : {
             Case{11.0f, -1.0f, 0.0f, false, -1.0f, 6.0f - 2.0f},  // left wall at -1.0: reach less the pull
             Case{8.0f, -1.0f, -5.0f, false, 2.0f, 6.0f - 10.0f},  // left not negative: the right one pulls
             Case{11.0f, -1.0f, -5.0f, false, -1.0f, 6.0f - 2.0f}, // the left one first
             Case{11.0f, -1.0f, 0.0f, true, -1.0f, 6.0f - 2.0f},   // the height times the reach
             Case{-11.0f, 1.0f, 0.0f, false, -1.0f, 6.0f - 2.0f},  // the right wall
             Case{-7.0f, 1.0f, 0.0f, false, 3.0f, 6.0f},
         }) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " right " << c.presetRight);
        Stage s({.walls = {{1, 0}, {2, 0}}, .rightWallEveryNode = true});
        Vec4 follow{};
        ChaseRecord record{};
        // A probe on the left leaves wallRight as it was, so a distance already in the record can
        // still pull the camera. The second case relies on this: the left wall gives 2, and the
        // preset -5 on the right does the pulling.
        record.wallRight = c.presetRight;
        const CameraPlacement placed = chaseCamera(follow, {0.0f, 0.0f, 0.0f, 0.0f}, followedAt(c.x, c.lateral), 1.0f,
                                                   true, c.multiplyHeight, s.stage, record, constants);
        const float probed = c.lateral < 0.0f ? record.wallLeft : record.wallRight;
        EXPECT_NEAR(probed, c.wall, 1e-5f);
        // The height is 4, so the first case puts the camera at z = 22 + 4 - 4 = 22, the second at
        // 22 + 4 + 4 = 30, and the multiplied one at 22 + 4 x 4 = 38.
        const float n = c.multiplyHeight ? 4.0f * c.reach : 4.0f - c.reach;
        EXPECT_NEAR(placed.position[2], n + 22.0f, 1e-4f);
        if (c.lateral >= 0.0f) {
            EXPECT_EQ(record.stripNode, 4); // cross point 5's wall, less one
            EXPECT_EQ(record.wallQuad[1], (Vec4{-10.0f, 0.0f, 10.0f, 1.0f}));
        }
    }
}

TEST(ChaseCamera, InnermostWallWins) {
    // Each wall is a node and a cross point. On the left the higher cross point is nearer the
    // middle, so node 1 gives 2 rather than 0. On the right the lower one is, so node 1 gives 4
    // rather than 5, and the strip is one less: 3.
    Stage s({.walls = {{1, 0}, {1, 2}, {2, 1}, {1, 5}, {1, 4}, {2, 5}}});
    ChaseRecord left{};
    left.probe.position = {0.0f, 0.0f, 15.0f, 1.0f};
    left.lateral = -0.5f;
    ASSERT_TRUE(chaseProbe(left, s.stage));
    EXPECT_EQ(left.stripNode, 2);
    EXPECT_EQ(left.stripNext, 1);
    ChaseRecord right = left;
    // The copy brings the left probe's strips along; clearing them makes sure that the 3 and 4
    // below come from the second probe.
    right.stripNode = right.stripNext = 0;
    right.lateral = 0.0f; // not negative: the right side
    ASSERT_TRUE(chaseProbe(right, s.stage));
    EXPECT_EQ(right.stripNode, 3);
    EXPECT_EQ(right.stripNext, 4);
    // Corner 0 is node 1 at cross point 3, where strip 3 begins; corner 3 is node 2 at cross point
    // 5, where strip 4 ends.
    EXPECT_EQ(right.ground.corners[0], (Vec4{-2.0f, 0.0f, 10.0f, 1.0f}));
    EXPECT_EQ(right.ground.corners[3], (Vec4{-10.0f, 0.0f, 20.0f, 1.0f}));
}

TEST(ChaseCamera, Faults) {
    const CameraConstants constants = chaseConstants();
    Stage walls;
    Stage empty({.nodes = 0});
    Stage banked({.crossY = {-16, -8, 0, 0, -8, -16}, .walls = {{1, 0}, {2, 0}}});
    const std::vector<float> shortTable(1, 0.0f);
    auto run = [&](ChaseStage stage, float x, float lateral, float z = 22.0f) {
        // The stage is captured by value but still points at its course, so walls, empty and
        // banked must outlive the calls made at the end of the test.
        return [=, &constants] {
            Vec4 follow{};
            ChaseRecord record{};
            ChaseFollowed followed = followedAt(x, lateral);
            followed.probeBase[2] = z;
            (void)chaseCamera(follow, {}, followed, 1.0f, true, false, stage, record, constants);
        };
    };
    ChaseStage noCourse = walls.stage;
    noCourse.course = nullptr;
    ChaseStage noTable = walls.stage;
    noTable.arctangent = {};
    ChaseStage tableTooShort = banked.stage;
    // One entry gets past the check for a missing table, so the fault comes from the lookup
    // itself, on the banked ring that passes with the full table.
    tableTooShort.arctangent = shortTable;
    struct Case {
        std::string text;
        std::function<void()> call;
    };
    const std::vector<Case> cases{
        {"camera mode 1: the chase camera's ground test needs the course (the stage's input has none)",
         run(noCourse, 4.0f, -1.0f)},
        {"camera mode 1: the chase camera's ground test needs the course (the stage's input has none)",
         run(noTable, 4.0f, -1.0f)},
        {"camera mode 1: the course has no nodes", run(empty.stage, 4.0f, -1.0f)},
        {"camera mode 1: the probe point is in no segment", run(walls.stage, 4.0f, -1.0f, 500.0f)},
        {"an entry outside the node", run(walls.stage, -4.0f, 1.0f)}, // no wall on the right
        {"no fault", run(banked.stage, 4.0f, -1.0f)},
        {"camera mode 1: an index outside the arctangent table", run(tableTooShort, 4.0f, -1.0f)},
    };
    // The whole text is compared, so rewording a fault breaks this test.
    for (const Case& c : cases) EXPECT_EQ(simFaultText(c.call), c.text);
}

TEST(QuadCorners, ScaledOffsetsFromTheirCentres) {
    QuadCornersRecord record{};
    record.centres = {Vec4{1.0f, 2.0f, 3.0f, 9.0f}, Vec4{1.0f, 2.0f, 13.0f, 9.0f}};
    // Offsets 0 and 1 belong to the first centre, 2 and 3 to the second. Corner 0 is x = 1 + 16 x
    // 0.25 = 5 and corner 3 is x = 1 - 4 = -3. The centres' fourth lane, 9, is replaced by 1.
    record.crossPoints = {{{16, 0, 0}, {-16, 0, 0}, {16, 0, 0}, {-16, 0, 0}}};
    record.scale = 0.25f;
    quadCorners(record);
    EXPECT_EQ(record.corners[0], (Vec4{5.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(record.corners[3], (Vec4{-3.0f, 2.0f, 13.0f, 1.0f}));
    // Corner 2 less corner 1: (5, 2, 13) - (-3, 2, 3). The normal has unit length and points
    // toward -y.
    EXPECT_EQ(record.frame.diagonalCB, (Vec4{8.0f, 0.0f, 10.0f, 0.0f}));
    EXPECT_EQ(record.frame.normal, (Vec4{0.0f, -1.0f, 0.0f, 0.0f}));
}

TEST(PlaceMode2, LowersTheAnchorAndPicksTheRoll) {
    struct Case {
        float testA, testB;
        float roll;
    };
    // Test A goes first: at -1 it gives minus value A, -0.3, although B is also set. With A at 0,
    // a B of 1 gives value B with its sign kept, 0.4, and a B of 0 leaves no roll.
    for (const Case& c : {Case{-1.0f, 1.0f, -0.3f}, Case{0.0f, 1.0f, 0.4f}, Case{0.0f, 0.0f, 0.0f}}) {
        CameraConstants constants{};
        constants.values[k::mode2Pitch] = 0.05f;
        setWrap(constants, k::mode2Wrap, 3.0f, 6.0f, -3.0f, 6.0f);
        constants.values[k::mode2RollTestA] = c.testA;
        constants.values[k::mode2RollValueA] = 0.3f;
        constants.values[k::mode2RollTestB] = c.testB;
        constants.values[k::mode2RollValueB] = 0.4f;
        const CameraPlacement placed =
            placeMode2({1.0f, 2.0f, 3.0f, 4.0f}, {0.5f, -2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 7.0f}, 0.5f, constants);
        // The 0.5 passed in comes off the anchor's y, and the fourth lane is kept.
        EXPECT_EQ(placed.position, (Vec4{1.0f, 1.5f, 3.0f, 4.0f}));
        EXPECT_EQ(placed.angles, (Vec4{0.05f, 2.0f, c.roll, 7.0f}));
    }
}

TEST(PlaceMode3, LiftsBehindAndWrapsThePitchAtItsBase) {
    CameraConstants constants{};
    constants.values[k::mode3Lift] = 3.0f;
    constants.values[k::mode3PitchBase] = 0.2f;
    // This set has three values, not the four that setWrap writes, because the pitch base serves
    // as the upper limit.
    constants.values[k::mode3Wrap] = 1.0f;      // subtract
    constants.values[k::mode3Wrap + 1] = -1.0f; // low
    constants.values[k::mode3Wrap + 2] = 2.0f;  // add
    constants.values[k::mode3Drop] = 0.5f;
    struct Case {
        float pitch;
        float cameraPitch;
    };
    // The base is added first, then the sum is wrapped and negated. 0 + 0.2 is not above the base
    // and stays; 0.5 + 0.2 = 0.7 is, so it loses 1; -1.5 + 0.2 = -1.3 is below -1 and gains 2.
    for (const Case& c : {Case{0.0f, -0.2f}, Case{0.5f, -(0.7f - 1.0f)}, Case{-1.5f, -(-1.3f + 2.0f)}}) {
        const CameraPlacement placed =
            placeMode3({1.0f, 2.0f, 3.0f, 0.0f}, {0.0f, c.pitch, 0.25f, 0.5f}, 2.0f, constants);
        EXPECT_NEAR(placed.angles[1], c.cameraPitch, 1e-6f);
        EXPECT_EQ(placed.angles[0], 0.0f);
        EXPECT_EQ(placed.angles[2], 0.25f);
        EXPECT_EQ(placed.angles[3], -0.5f);
        if (c.pitch == 0.0f) {
            // With the scale of 2, y is 2 - 2 x 0.5 = 1 and z is 3 + 2 x 3 = 9. The other pitches
            // check the angles only.
            EXPECT_EQ(placed.position, (Vec4{1.0f, 1.0f, 9.0f, 1.0f}));
        }
    }
}

} // namespace
} // namespace varnel::sim
