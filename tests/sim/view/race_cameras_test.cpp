/*
 * Each test sets up a small race and runs selectCamera one tick at a time. It then compares the
 * camera and the carry with numbers worked out by hand or with the results of offsetPoint,
 * viewMatrix, placeMode3 and chaseCamera. The camera and the carry live on between ticks, so the
 * order of the select calls within a test matters: a control held from the tick before counts
 * differently from one newly pressed. The rear mirror and the finish camera are called directly on
 * the same race.
 */
#include "sim/view/race_cameras.hpp"

#include "core/maths.hpp"
#include "sim/events/fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Comparing bit patterns instead of values separates +0 from -0, which == treats as equal, and
// lets no rounding difference through.
std::uint32_t cameraBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// A one-player race in phase 3 following car 1 (hub word 23), the car at
// (32, -8, 64) turned by (0.1, 0.7, -0.05); camera constants of our own.
struct CameraRace {
    std::unique_ptr<SimData> data = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    ViewData viewData;
    ViewCamera camera;
    // The part of the camera's state that the caller keeps from tick to tick: the chase point, the
    // low mode's height and the extra stage. selectCamera both reads and changes it.
    CameraCarry carry;

    CameraRace() {
        state->hub[hub::modeWord] = 0;
        state->hub[hub::phase] = 3;
        state->hub[hub::playerCount] = 1;
        // The hub numbers cars from 1, so 1 here means cars[0]. The entry after it gives the
        // second view its car in the two-player case.
        state->hub[hub::raceCars] = 1;
        state->hub[hub::raceCars + 1] = 2;
        CarRecord& car = state->cars[0];
        // The scaled position is the plain position times 16 (2 x 16 = 32, -0.5 x 16 = -8, 4 x 16
        // = 64), with w left at 1. The camera is placed from the scaled one, while the listener
        // gets the plain one.
        car.scaledPosition = {32.0f, -8.0f, 64.0f, 1.0f};
        car.position = {2.0f, -0.5f, 4.0f, 1.0f};
        car.angles = {0.1f, 0.7f, -0.05f, 0.0f};
        car.velocity = {0.25f, 0.0f, 0.5f, 0.0f};
        // Wider than 16 bits on purpose of the finish camera's test: only the low half, 0x2345,
        // may reach the view's node.
        car.node = 0x12345;
        // These two corner depths set mode 0's reach: 1.5 - 1 = 0.5 ahead and -1.25 + 1 = -0.25
        // looking back, each then times 16.
        data->bodies[0].corners[0][2] = 1.5f;
        data->bodies[0].corners[2][2] = -1.25f;
        auto& c = viewData.cameraConstants.values;
        // The projections at 0, 22, 49 and 60 belong to modes 0, 1, 2 and 3. They all differ, so
        // the projection found after a tick tells which mode's maths ran.
        c[0] = 300.0f;
        c[1] = 250.0f;
        c[2] = 0.75f;
        c[3] = 0.5f;
        c[4] = 3.1415927f; // look-back: top, wrap, bottom, add
        c[5] = 6.2831855f;
        c[6] = -3.1415927f;
        c[7] = 6.2831855f;
        c[9] = 1.5f;
        c[22] = 280.0f;
        c[49] = 260.0f;
        c[60] = 240.0f;
    }

    // Runs one tick. The controls are, in order, the view change, the look-back and the pad bits.
    void select(ControlInput controls, std::uint8_t option, std::int32_t view = 0) {
        selectCamera(camera, viewData, *state, *data, controls, view, carry, option);
    }
};

// The look-back control held on every tick keeps the placement free of the
// course (modes 0 and 1 then use the look-back maths), so only the view
// change is seen.
TEST(RaceCameras, ViewChangeStepsTheModeByTheCameraOption) {
    struct Case {
        std::uint8_t option;
        std::int32_t startMode;
        std::vector<std::pair<std::int32_t, std::uint8_t>> steps; // (mode, extraStage) after each press
    };
    // Option 1 walks through all four modes, while option 0 only swaps within the pair 0 and 1 or
    // the pair 2 and 3. Option 2 swaps within a pair too, but puts the extra stage between mode 1
    // and mode 0: from (1, 0) a press gives (1, 1), the next (0, 0), then (1, 0) again. The pair 2
    // and 3 has no such stage.
    const std::vector<Case> cases = {
        {1, 0, {{1, 0}, {2, 0}, {3, 0}, {0, 0}}}, {0, 0, {{1, 0}, {0, 0}}}, {0, 2, {{3, 0}, {2, 0}}},
        {2, 1, {{1, 1}, {0, 0}, {1, 0}, {1, 1}}}, {2, 3, {{2, 0}, {3, 0}}},
    };
    for (const Case& c : cases) {
        CameraRace race;
        race.camera.mode = c.startMode;
        // The look-back counts as held already, so it adds no cut of its own and the cut count
        // below equals the number of presses.
        race.camera.lookBack = 1;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            race.select({1, 1, 0}, c.option);
            EXPECT_EQ(race.camera.mode, c.steps[i].first) << "option " << int(c.option) << " press " << i;
            EXPECT_EQ(race.carry.extraStage, c.steps[i].second) << "option " << int(c.option) << " press " << i;
            EXPECT_EQ(race.camera.cutCount, static_cast<std::int32_t>(i + 1));
            EXPECT_EQ(race.camera.changed, 0); // the mode maths clear it
        }
    }
}

TEST(RaceCameras, ViewChangeIdlesBeforeTheCountdownAndInTheTwoPlayerRaceButTheLookBackStillCuts) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::uint32_t phase;
        std::uint32_t players;
    };
    // Mode word 6 is the two-player race, and it needs two players in the hub. Both cases use view
    // 0.
    for (const Case& c : {Case{"phase 0", 0, 0, 1}, Case{"two-player race", 6, 3, 2}}) {
        CameraRace race;
        race.state->hub[hub::modeWord] = c.mode;
        race.state->hub[hub::phase] = c.phase;
        race.state->hub[hub::playerCount] = c.players;
        // With option 1 a press that took effect would move mode 2 on to 3, so a mode still at 2
        // shows that it was ignored.
        race.camera.mode = 2;
        race.camera.position = {7.0f, 8.0f, 9.0f, 1.0f};
        race.select({1, 0, 0}, 1);
        EXPECT_EQ(race.camera.mode, 2) << c.name;
        EXPECT_EQ(race.camera.cutCount, 0) << c.name;
        // The look-back goes from 0 to 1 on this tick, and that change alone makes the single cut.
        // The view change pressed with it still does nothing.
        race.select({1, 1, 0}, 1);
        EXPECT_EQ(race.camera.mode, 2) << c.name;
        EXPECT_EQ(race.camera.cutCount, 1) << c.name;
        EXPECT_EQ(race.camera.lookBack, 1) << c.name;
        race.select({1, 1, 0}, 1);
        EXPECT_EQ(race.camera.cutCount, 1) << c.name; // held: no change, no cut
    }
    // Before the countdown the camera keeps its place: the flyover places it.
    CameraRace early;
    early.state->hub[hub::phase] = 0;
    early.camera.position = {7.0f, 8.0f, 9.0f, 1.0f};
    // No rotation has an element of 3, so a view matrix rebuilt on this tick could not leave this
    // value in place.
    early.camera.viewMatrix[5] = 3.0f;
    early.select({0, 0, 0}, 0);
    EXPECT_EQ(early.camera.position, (Vec4{7.0f, 8.0f, 9.0f, 1.0f}));
    EXPECT_EQ(early.camera.viewMatrix[5], 3.0f);
    EXPECT_EQ(early.camera.placed, 0);
}

TEST(RaceCameras, ACameraStandingAtItsOwnNodeIsPlacedAgainOnce) {
    CameraRace race;
    // The camera is already placed, so only the own-node flag can cause the new placement. The
    // node and the flyover words start nonzero to show that placing clears them.
    race.camera.placed = 1;
    race.camera.ownNode = 1;
    race.camera.node = 77;
    race.camera.flyoverState = {1, 2, 3, 4, 5, 6, 7};
    race.camera.placeCount = 10;
    race.select({}, 0);
    EXPECT_EQ(race.camera.placeCount, 11);
    EXPECT_EQ(race.camera.ownNode, 0);
    EXPECT_EQ(race.camera.node, 0);
    EXPECT_EQ(race.camera.flyoverState, (std::array<std::uint32_t, 7>{}));
    // The first tick cleared the own-node flag, so this one finds nothing to place and the count
    // stays at 11.
    race.select({}, 0);
    EXPECT_EQ(race.camera.placeCount, 11);

    // A camera never placed takes the same step on its first tick, which brings its count from 0
    // to 1.
    CameraRace fresh;
    fresh.select({}, 0);
    EXPECT_EQ(fresh.camera.placed, 1);
    EXPECT_EQ(fresh.camera.placeCount, 1);
}

TEST(RaceCameras, RefusalsNameTheirCauseAndLeaveTheCameraAsItWas) {
    struct Case {
        const char* name;
        // Spoils one thing in a race that would otherwise be accepted, before the call is made.
        std::function<void(CameraRace&)> set;
        std::int32_t view;
        const char* text;
    };
    // View 1 is refused here because the race has one player, while view 2 is refused as a number
    // outside 0 and 1. Car number 15 lies outside the pool.
    const std::vector<Case> cases = {
        {"mode 4", [](CameraRace& r) { r.camera.mode = 4; }, 0,
         "camera 0x200518: modes 0 to 3 are ported; the follow camera (mode 4: the library's double arctangent) "
         "and the values above are not"},
        {"mode -1", [](CameraRace& r) { r.camera.mode = -1; }, 0,
         "camera 0x200518: modes 0 to 3 are ported; the follow camera (mode 4: the library's double arctangent) "
         "and the values above are not"},
        {"two players", [](CameraRace& r) { r.state->hub[hub::playerCount] = 2; }, 0,
         "camera: more than one player outside the two-player race has no second view"},
        {"second view", [](CameraRace&) {}, 1,
         "camera: only the two-player race has a second view (the mirror view of one player is not ported)"},
        {"playback", [](CameraRace& r) { r.state->hub[hub::playbackFlag] = 1; }, 0,
         "camera: the demo's and a replay's camera is not ported"},
        {"no car", [](CameraRace& r) { r.state->hub[hub::raceCars] = 15; }, 0,
         "camera: the race's first view follows no car of the pool"},
        {"view 2", [](CameraRace&) {}, 2, "camera: a view other than 0 and 1"},
        {"mode word 7", [](CameraRace& r) { r.state->hub[hub::modeWord] = 7; }, 0,
         "the race's mode word is 7, which no writer of the hub's first word produces "
         "(docs/research/q6-modes.md 2)"},
    };
    for (const Case& c : cases) {
        CameraRace race;
        c.set(race);
        race.camera.cutCount = 5;
        race.camera.lookBack = 0;
        const ViewCamera before = race.camera;
        // The look-back is newly pressed, so a call that got through would raise the cut count to
        // 6 and set the look-back flag. Finding 5 and 0 afterwards shows that the refusal came
        // before either was stored.
        EXPECT_EQ(simFaultText([&] { race.select({0, 1, 0}, 1, c.view); }), c.text) << c.name;
        EXPECT_EQ(race.camera.cutCount, before.cutCount) << c.name;
        EXPECT_EQ(race.camera.lookBack, 0) << c.name;
    }
}

// Hand-assembled: a yaw alone turns (0, 0, d) about Y; a pitch alone about
// X; (s, c) are the sine and cosine of the negated angle.
TEST(RaceCameras, OffsetPointTurnsTheReachByTheNegatedAngles) {
    const float a = 0.75f;
    const float k = 16.0f;
    // The reach is 0.75 x 16 = 12, which a float holds exactly, so the sines and cosines are the
    // only rounded inputs.
    const float d = a * k;
    {
        // The expected values use the same core::sinCos as the rest of the program, not the
        // standard library's sine, whose last bit could differ and fail the bit comparison.
        const core::SineCosine sc = core::sinCos(-0.7f);
        const Vec4 got = offsetPoint({0.0f, 0.7f, 0.0f, 0.0f}, a, k);
        EXPECT_EQ(cameraBits(got[0]), cameraBits(d * sc.sine));
        EXPECT_EQ(cameraBits(got[1]), cameraBits(0.0f));
        EXPECT_EQ(cameraBits(got[2]), cameraBits(d * sc.cosine));
        EXPECT_EQ(cameraBits(got[3]), cameraBits(1.0f));
    }
    {
        const core::SineCosine sc = core::sinCos(-0.3f);
        const Vec4 got = offsetPoint({0.3f, 0.0f, 0.0f, 0.0f}, a, k);
        EXPECT_EQ(cameraBits(got[0]), cameraBits(0.0f));
        // The sine of -0.3 is about -0.296, so y comes to about +3.55: a positive pitch moves the
        // point toward positive y.
        EXPECT_EQ(cameraBits(got[1]), cameraBits(-(sc.sine * d)));
        EXPECT_EQ(cameraBits(got[2]), cameraBits(sc.cosine * d));
    }
    // a x k is formed as a x k + 0: a negative zero reach leaves +0.
    const Vec4 zero = offsetPoint({0.0f, 0.0f, 0.0f, 0.0f}, -0.0f, k);
    EXPECT_EQ(cameraBits(zero[2]), cameraBits(0.0f));
}

TEST(RaceCameras, ViewMatrixIsTheRotationWithTheNegatedPositionTurnedIntoItsLastRow) {
    const Vec4 p{10.0f, -2.0f, 30.0f, 1.0f};
    {
        // Yaw alone: rows (c, 0, -s), (0, 1, 0), (s, 0, c) of sinCos(-y).
        const core::SineCosine sc = core::sinCos(-0.7f);
        const float s = sc.sine, c = sc.cosine;
        const Mat4 m = viewMatrix({0.0f, 0.7f, 0.0f, 0.0f}, p);
        // The matrix is stored by rows for row vectors, so the translation sits in elements 12 to
        // 14. It is the negated position times the rotation, not the position itself: y, untouched
        // by a yaw, is simply -(-2) = 2.
        const Mat4 expected{c,
                            0.0f,
                            -s,
                            0.0f,
                            0.0f,
                            1.0f,
                            0.0f,
                            0.0f,
                            s,
                            0.0f,
                            c,
                            0.0f,
                            -10.0f * c + -30.0f * s,
                            2.0f,
                            -10.0f * -s + -30.0f * c,
                            1.0f};
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(cameraBits(m[i]), cameraBits(expected[i])) << "element " << i;
    }
    {
        // Yaw then pitch: Ry(-y) stored times Rx(-x) stored.
        const core::SineCosine y = core::sinCos(-0.7f);
        const core::SineCosine x = core::sinCos(-0.3f);
        const Mat4 m = viewMatrix({0.3f, 0.7f, 0.0f, 0.0f}, p);
        // The product written out. In the first row, for example, -sin y times the pitch matrix's
        // -sin x gives the positive y.sine * x.sine, and -sin y times cos x gives the last
        // element.
        const std::array<float, 9> r{y.cosine, y.sine * x.sine,      -y.sine * x.cosine, 0.0f, x.cosine, x.sine,
                                     y.sine,   -(y.cosine * x.sine), y.cosine * x.cosine};
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_EQ(cameraBits(m[4 * i + j]), cameraBits(r[3 * i + j])) << "element " << i << ", " << j;
        for (std::size_t j = 0; j < 3; ++j) {
            // Float addition depends on its order, so the brackets fix the sequence x, y, z. The
            // final + 0.0f turns a sum of -0 into +0, which a comparison of bits would notice.
            const float row = ((-p[0] * r[j] + -p[1] * r[3 + j]) + -p[2] * r[6 + j]) + 0.0f;
            EXPECT_EQ(cameraBits(m[12 + j]), cameraBits(row)) << "translation " << j;
        }
        EXPECT_EQ(m[3], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
    }
}

TEST(RaceCameras, ModeZeroSitsBehindTheCarAndTheLookBackTurnsHalfRound) {
    CameraRace race;
    const Vec4 angles{0.1f, 0.7f, -0.05f, 0.0f};
    race.select({}, 0);
    const Vec4 m = offsetPoint(angles, 1.5f - 1.0f, 16.0f);
    // The turned reach of 8 is added to the car's scaled position, then y drops by 16 x 0.75 = 12.
    // The w components are added as well, so the camera's w is 1 + 1 = 2.
    EXPECT_EQ(race.camera.position, (Vec4{m[0] + 32.0f, (m[1] + -8.0f) - 16.0f * 0.75f, m[2] + 64.0f, m[3] + 1.0f}));
    EXPECT_EQ(race.camera.direction, (Vec4{-0.1f, -0.7f, 0.05f, -0.0f}));
    EXPECT_EQ(race.camera.projection, 300.0f);
    EXPECT_EQ(race.camera.viewScale, 1.5f);
    EXPECT_EQ(race.camera.factor, 1.0f);
    // The matrix is built from the stored direction, which already holds the negated angles, and
    // viewMatrix negates them once more.
    EXPECT_EQ(race.camera.viewMatrix, viewMatrix(race.camera.direction, race.camera.position));
    EXPECT_EQ(race.camera.listener[0], (Vec4{2.0f, -0.5f, 4.0f, 1.0f}));
    EXPECT_EQ(race.camera.listener[1], (Vec4{0.1f, 0.7f, -0.05f, 0.0f}));
    EXPECT_EQ(race.camera.listener[2], (Vec4{0.25f, 0.0f, 0.5f, 0.0f}));

    race.select({0, 1, 0}, 0);
    EXPECT_EQ(race.camera.lookingBack, 1);
    // The reach looking back is (-1.25 + 1) x 16 = -4, and the height uses constant 3: 16 x 0.5 =
    // 8 in place of 12.
    const Vec4 back = offsetPoint(angles, -1.25f + 1.0f, 16.0f);
    EXPECT_EQ(race.camera.position[1], (back[1] + -8.0f) - 16.0f * 0.5f);
    // l = pi + 0.7 is past the top: less a turn.
    EXPECT_EQ(race.camera.direction[1], -((3.1415927f + 0.7f) - 6.2831855f));
    // The pitch keeps its sign here, unlike the forward view, where it is stored as -0.1.
    EXPECT_EQ(race.camera.direction[0], 0.1f);
}

TEST(RaceCameras, TheLowModeMovesItsHeightByThePadAndTheRearMirrorTurnsTheFirstCamera) {
    CameraRace race;
    race.camera.mode = 2;
    race.carry.height = 3.0f;
    // Pad bit 0x4 lowers the height by 1 and bit 0x1 raises it by 1. The height is kept in the
    // carry, so each call starts from the last one's result.
    race.select({0, 0, 0x4}, 0);
    EXPECT_EQ(race.carry.height, 2.0f);
    EXPECT_EQ(race.camera.projection, 260.0f);
    race.select({0, 0, 0x5}, 0);
    EXPECT_EQ(race.carry.height, 2.0f); // down, then up
    race.select({0, 0, 0x1}, 0);
    EXPECT_EQ(race.carry.height, 3.0f);

    ViewCamera mirror;
    // A stale count that the copy of the first camera has to overwrite.
    mirror.cutCount = 99;
    // Set on the first camera so that the mirror's 0 below shows that this flag is not simply
    // copied along.
    race.camera.ownNode = 1;
    rearMirrorCamera(mirror, race.camera, race.viewData, *race.state, *race.data);
    const CameraPlacement rear = placeMode3(race.state->cars[0].scaledPosition, race.state->cars[0].angles, 16.0f,
                                            race.viewData.cameraConstants);
    EXPECT_EQ(mirror.mode, 3);
    EXPECT_EQ(mirror.projection, 240.0f);
    EXPECT_EQ(mirror.position, rear.position);
    EXPECT_EQ(mirror.direction, rear.angles);
    EXPECT_EQ(mirror.viewMatrix, viewMatrix(rear.angles, rear.position));
    EXPECT_EQ(mirror.cutCount, race.camera.cutCount); // a copy of the first camera
    EXPECT_EQ(mirror.ownNode, 0);
}

// The chase mode hands the chase camera the carry (its point first set from
// the car's angles when the mode has just changed), the car's position, k,
// the pause flag (hub word 47 set and hub word 49 above 0), the extra stage
// and the course with the race's constants 19, 20 and 636.
TEST(RaceCameras, TheChaseModeHandsTheChaseCameraItsCarryAndFlags) {
    struct Case {
        const char* what;
        std::uint32_t paused;
        // Signed, although the hub holds unsigned words, because the clock counts as running only
        // above 0.
        std::int32_t pauseClock;
        std::uint8_t extraStage;
        std::uint8_t changed;
    };
    const Case cases[] = {
        {"paused with the clock running: the angles are kept", 1, 5, 0, 1},
        {"paused with the clock at 0: followed", 1, 0, 0, 1},
        {"running: followed", 0, 5, 0, 0},
        {"the extra stage", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ring of the chase camera's own tests (nodes 10 apart along z,
        // walls on the left of nodes 2 and 3), the car at (4, -1, 22).
        CameraRace race;
        race.data = testsupport::makeRingSimData({.walls = {{2, 0}, {3, 0}}});
        // The ring data has just replaced the bodies that the constructor filled, so the corner
        // depths must be set again.
        race.data->bodies[0].corners[0][2] = 1.5f;
        race.data->bodies[0].corners[2][2] = -1.25f;
        const Vec4 at{4.0f, -1.0f, 22.0f, 0.0f};
        // Only the plain position moves. The scaled one stays at (32, -8, 64), and the chase
        // camera is given both.
        race.state->cars[0].position = at;
        race.state->cars[0].node = 0;
        race.state->cars[0].lateralOffset = -1.0f; // the left side, where the walls are
        // The race's ring scale, tolerance and cross point scale.
        race.data->constants[constants::ringScale] = std::bit_cast<std::uint32_t>(0.0625f);
        race.data->constants[constants::ringTolerance] = 0;
        race.data->constants[constants::crossPointScale] = std::bit_cast<std::uint32_t>(0.0625f);
        // Wrap sets too wide to wrap, the chase camera's reach and offsets.
        auto& k = race.viewData.cameraConstants.values;
        // Each set is four values in the order top, wrap, bottom, add, as in the look-back's. With
        // limits of 100 and -100 no angle here is wrapped.
        for (std::size_t set : {23u, 27u, 31u, 35u, 39u}) {
            k[set] = 100.0f;
            k[set + 1] = 200.0f;
            k[set + 2] = -100.0f;
            k[set + 3] = 200.0f;
        }
        k[43] = 0.5f;
        k[44] = 6.0f;
        k[45] = 1.0f;
        k[46] = 0.5f;
        k[47] = 2.0f;
        k[48] = 1.5f;
        race.state->hub[hub::paused] = c.paused;
        race.state->hub[hub::pauseClock] = static_cast<std::uint32_t>(c.pauseClock);
        race.camera.mode = 1;
        race.camera.changed = c.changed;
        race.camera.placed = 1;
        race.camera.direction = {0.2f, 0.3f, 0.0f, 0.0f};
        race.carry.point = {0.125f, 0.625f, 0.5f, 7.0f};
        race.carry.extraStage = c.extraStage;

        // What the chase camera is given, built from the list above.
        Vec4 point = c.changed != 0 ? Vec4{0.1f, 0.7f, 0.0f, 7.0f} : race.carry.point;
        const bool keep = c.paused != 0 && c.pauseClock > 0;
        const ChaseFollowed followed{race.state->cars[0].scaledPosition, at, race.state->cars[0].angles, -1.25f, 0,
                                     race.state->cars[0].lateralOffset};
        const ChaseStage stage{&race.data->course, race.data->constantF32(19), race.data->constantF32(20),
                               race.data->constantF32(636), race.data->arctangent};
        ChaseRecord record{};
        // This has to run before the tick, because the tick overwrites the camera direction that
        // goes in here. It works on its own copy of the point and updates it, which gives the
        // value the carry must hold afterwards.
        const CameraPlacement want = chaseCamera(point, race.camera.direction, followed, 16.0f, keep, c.extraStage != 0,
                                                 stage, record, race.viewData.cameraConstants);

        race.select({0, 0, 0}, 0);
        EXPECT_EQ(race.carry.point, point);
        EXPECT_EQ(race.camera.position, want.position);
        EXPECT_EQ(race.camera.direction, want.angles);
        EXPECT_EQ(race.camera.projection, 280.0f);
        EXPECT_EQ(race.camera.changed, 0);
        if (keep) {
            EXPECT_EQ(race.carry.point, (Vec4{0.1f, 0.7f, 0.0f, 7.0f})) << "set from the car, then kept";
        }
    }
}

TEST(RaceCameras, FinishCameraStoresTheLowHalfOfTheViewCarsNode) {
    CameraRace race;
    // View 0 follows cars[0], so 0x12345 is stored as 0x2345, and the other view's entry stays
    // inactive.
    finishCamera(*race.state, 0);
    EXPECT_EQ(race.state->viewNodes[0].node, 0x2345);
    EXPECT_EQ(race.state->viewNodes[0].active, 1);
    EXPECT_EQ(race.state->viewNodes[1].active, 0);
}

} // namespace
} // namespace varnel::sim
