/*
 * Checks one by one the steps that turn race records into the facts a renderer draws from, from
 * default entries and lights to block lists, second views and viewports. Many tests use Fixture,
 * whose fill() runs fillCarFacts alone and whose build() runs buildViewFacts on the frame's first
 * view. The ViewSnapshot keeps what lasts between frames, such as the last serial, wheel angles
 * and car positions; tests set its haveLast flag by hand to make a second call count as a later
 * frame. Most failures come back as an Outcome with a message, but a short block list throws a
 * SimFault.
 */
#include "sim/facts/frame_facts.hpp"

#include "core/maths.hpp"
#include "sim/events/events.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/view_records.hpp"
#include "sim/view/reflection_lookups.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

// Defaults are not simply zero: sign, message and some HUD event words start at -1, the viewport
// covers the whole picture, and each car has a 1 in defaultOne and in its status effect's mode.
// Clearing a FrameFacts with zeros would therefore not give a default one.
TEST(FrameFacts, DefaultsAreTheRendererDefaults) {
    const auto frame = std::make_unique<FrameFacts>();
    EXPECT_EQ(frame->viewCount, 1);
    for (const ViewFacts& view : frame->views) {
        EXPECT_EQ(view.camera.matrix, kIdentityMatrix);
        EXPECT_EQ(view.startSignal.sign, -1);
        EXPECT_EQ(view.startSignal.message, -1);
        EXPECT_EQ(view.startSignal.fadeIn, 0);
        EXPECT_EQ(view.hud.event2Words, (std::array<std::int32_t, 7>{0, -1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(view.hud.event4Words, (std::array<std::int32_t, 3>{-1, 0, 0}));
        EXPECT_EQ(view.hud.event6Word, -1);
        EXPECT_EQ(view.hud.lastEventCounter, -1);
        EXPECT_EQ(view.viewport, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
        EXPECT_EQ(view.drawsScene, 0);
        EXPECT_EQ(view.light.kind, 0);
        for (const CarFacts& car : view.cars) {
            EXPECT_EQ(car.defaultOne, 1);
            EXPECT_EQ(car.statusEffect.mode, 1);
            EXPECT_EQ(car.statusEffect.kind, 0);
            EXPECT_EQ(car.drawn, 0);
        }
    }
}

// A default car entry is zero but for its two bytes that default to 1; a
// default object entry is zero throughout.
TEST(FrameFacts, EntryInitialisersGiveTheDefaultEntries) {
    auto view = std::make_unique<ViewFacts>();
    // Filling the entries with 0x5A first makes any byte the initialisers leave out, padding
    // included, show up in the memcmp below.
    std::memset(static_cast<void*>(view->cars.data()), 0x5A, sizeof(view->cars));
    std::memset(static_cast<void*>(view->objects.data()), 0x5A, sizeof(view->objects));
    initCarFacts(view->cars.data(), view->cars.size());
    initObjectFacts(view->objects.data(), view->objects.size());

    std::array<std::uint8_t, sizeof(CarFacts)> expected{};
    expected[offsetof(CarFacts, defaultOne)] = 1;
    expected[offsetof(CarFacts, statusEffect) + offsetof(StatusEffectFacts, mode)] = 1;
    for (const CarFacts& car : view->cars) EXPECT_EQ(std::memcmp(&car, expected.data(), sizeof(CarFacts)), 0);
    const std::array<std::uint8_t, sizeof(ObjectFacts)> zero{};
    for (const ObjectFacts& object : view->objects)
        EXPECT_EQ(std::memcmp(&object, zero.data(), sizeof(ObjectFacts)), 0);
}

TEST(FrameFacts, LightFromTwoMatrices) {
    Mat4 a{};
    Mat4 b{};
    for (std::size_t i = 0; i < 16; ++i) {
        // Numbering the cells lets each expected value name its source: a[0], a[4] and a[8] are 1,
        // 5 and 9, and b[12] to b[14] are 112 to 114.
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>(100 + i);
    }
    LightFacts light;
    // Both fields are preset because the call treats them differently: spare survives it while
    // words are set to zero.
    light.spare = {7, 8, 9};
    light.words[2] = 55;
    initViewFacts(light, a, b);
    EXPECT_EQ(light.kind, 3);
    EXPECT_EQ(light.spare, (std::array<std::uint8_t, 3>{7, 8, 9})) << "the caller's bytes stay";
    // Directions are a's columns (its last row and column unused); colours
    // b's rows, the ambient colour b's last row.
    EXPECT_EQ(light.lights[0].direction, (Vec4{1.0f, 5.0f, 9.0f, 0.0f}));
    EXPECT_EQ(light.lights[1].direction, (Vec4{2.0f, 6.0f, 10.0f, 0.0f}));
    EXPECT_EQ(light.lights[2].direction, (Vec4{3.0f, 7.0f, 11.0f, 0.0f}));
    EXPECT_EQ(light.lights[0].colour, (std::array<float, 3>{100.0f, 101.0f, 102.0f}));
    EXPECT_EQ(light.lights[2].colour, (std::array<float, 3>{108.0f, 109.0f, 110.0f}));
    EXPECT_EQ(light.ambient, (std::array<float, 3>{112.0f, 113.0f, 114.0f}));
    EXPECT_EQ(light.words, (std::array<std::uint32_t, 7>{}));
}

// Equality works on raw bytes, so one differing byte in a trail fade is enough to part two frames.
// It also means that equal NaN bits match, which a comparison of floats would deny, and that any
// padding has to be initialised alike in both frames.
TEST(FrameFacts, FramesCompareByTheirBytes) {
    auto a = std::make_unique<FrameFacts>();
    auto b = std::make_unique<FrameFacts>();
    EXPECT_EQ(*a, *b);
    b->views[1].cars[13].trails.fades[7][2] = 1;
    EXPECT_FALSE(*a == *b);
    b->views[1].cars[13].trails.fades[7][2] = 0;
    a->views[0].fog.limit = std::bit_cast<float>(0x7FC00001u);
    b->views[0].fog.limit = std::bit_cast<float>(0x7FC00001u);
    EXPECT_EQ(*a, *b) << "the same NaN compares equal byte for byte";
}

// ---- Building a frame ------------------------------------------------------

std::uint32_t factBits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The records one view's facts are built from, small and zero but where a
// test says otherwise.
struct Fixture {
    std::unique_ptr<RaceState> state = makeRaceState();
    std::unique_ptr<CarDrawFrames> frames = std::make_unique<CarDrawFrames>();
    std::unique_ptr<ViewSnapshot> snapshot = std::make_unique<ViewSnapshot>();
    std::unique_ptr<FrameFacts> frame = std::make_unique<FrameFacts>();
    std::unique_ptr<RaceView> raceView = std::make_unique<RaceView>();
    ViewCamera camera;
    DrawSelect select;
    std::unique_ptr<LightTrailBank> trails = std::make_unique<LightTrailBank>();

    ViewFacts& view() { return frame->views[0]; }

    // The count goes into the race and into the view, so that the two agree when a test calls
    // fill() or build() directly. A projection scale of 1 leaves the camera's projection as it is
    // in the field of view sums.
    explicit Fixture(std::uint32_t cars = 2) {
        state->hub[hub::carCount] = cars;
        view().carCount = static_cast<std::uint8_t>(cars);
        snapshot->projectionScale = 1.0f;
    }

    core::Outcome<core::Done> fill() { return fillCarFacts(view(), *snapshot, *state, *frames); }
    // The facts land in views[0] whatever viewIndex says; the index picks source data, such as the
    // view's trail fades.
    core::Outcome<core::Done> build(std::uint32_t viewIndex = 0, float halfHeight = kWholeHalfHeight) {
        return buildViewFacts(view(), *state, *frames, camera, select, *trails, viewIndex, halfHeight, *snapshot);
    }
};

// checkDrawFrames remembers the serial it saw last and refuses the same one the next time, which
// catches a tick whose draw frames were not made anew. It has to run once per tick, since a second
// call with the same frames fails.
TEST(DrawFramesCheck, ARepeatedSerialFailsNamingItButNeverTheFirst) {
    Fixture f;
    f.frames->serial = 41;
    ASSERT_TRUE(checkDrawFrames(*f.snapshot, *f.state, *f.frames).ok) << "a fresh snapshot has seen no serial";
    const auto again = checkDrawFrames(*f.snapshot, *f.state, *f.frames);
    ASSERT_FALSE(again.ok);
    EXPECT_EQ(again.error, "the cars' draw frames are those of the tick before (serial 41): the view side did not "
                           "make them for this tick");
    f.frames->serial = 42;
    EXPECT_TRUE(checkDrawFrames(*f.snapshot, *f.state, *f.frames).ok);
    // Serial 0 on a fresh snapshot too.
    Fixture fresh;
    EXPECT_TRUE(checkDrawFrames(*fresh.snapshot, *fresh.state, *fresh.frames).ok);
}

TEST(DrawFramesCheck, FifteenCarsFailAfterTheSerialIsTaken) {
    Fixture f;
    f.state->hub[hub::carCount] = 15;
    // The serial is stored before the car count is checked, so lastSerial is 7 although the check
    // fails.
    f.frames->serial = 7;
    const auto checked = checkDrawFrames(*f.snapshot, *f.state, *f.frames);
    ASSERT_FALSE(checked.ok);
    EXPECT_EQ(checked.error, "the race's car count does not fit the pool of cars");
    EXPECT_EQ(f.snapshot->lastSerial, 7u);
    EXPECT_FALSE(f.fill().ok) << "the car facts refuse the count as well";
    f.state->hub[hub::carCount] = 14;
    EXPECT_FALSE(checkDrawFrames(*f.snapshot, *f.state, *f.frames).ok) << "the failed build consumed serial 7";
}

TEST(CarFacts, WheelStepsWrapIntoHalfATurn) {
    // A step is the new angle less the last one, moved by a full turn when it goes past half a
    // turn. From 3 to -3 the difference is -6, and adding 6.2831855 gives about 0.283, the short
    // way round.
    struct Case {
        float from;
        float to;
        float step;
    };
    const Case cases[] = {
        {3.0f, -3.0f, (-3.0f - 3.0f) + 6.2831855f}, // about 0.283, not -6.0
        {-3.0f, 3.0f, (3.0f + 3.0f) - 6.2831855f},
        {1.0f, 2.5f, 1.5f},
        {0.0f, 3.1415927f, 3.1415927f}, // exactly half a turn is kept
        {0.0f, -3.1415927f, -3.1415927f},
    };
    for (const Case& c : cases) {
        Fixture f(1);
        f.state->cars[0].wheels[2].spinAngle = c.from;
        // This fill records the angle but has nothing to compare it with. haveLast must then be
        // set for the second fill to measure a step against it.
        ASSERT_TRUE(f.fill().ok);
        EXPECT_EQ(f.view().cars[0].wheels[2].angleStep, 0.0f) << "the first frame has no step";
        f.snapshot->haveLast = 1;
        f.state->cars[0].wheels[2].spinAngle = c.to;
        ASSERT_TRUE(f.fill().ok);
        EXPECT_EQ(factBits(f.view().cars[0].wheels[2].angleStep), factBits(c.step)) << c.from << " to " << c.to;
        EXPECT_EQ(f.view().cars[0].wheels[2].angle, c.to);
        EXPECT_EQ(f.snapshot->carMemories[0].lastAngles[2], c.to);
    }
    Fixture f(1);
    f.state->cars[0].wheels[0].spinAngle = 3.0f;
    ASSERT_TRUE(f.fill().ok);
    f.snapshot->haveLast = 1;
    f.state->cars[0].wheels[0].spinAngle = -3.0f;
    ASSERT_TRUE(f.fill().ok);
    EXPECT_NEAR(f.view().cars[0].wheels[0].angleStep, 0.283, 0.0005);
}

TEST(CarFacts, ACutCountsAMoveOfMoreThan800Units) {
    struct Case {
        float dx;
        float dz;
        bool haveLast;
        std::uint32_t jumps;
    };
    // The distance is taken over x and z together and has to be greater than 800: moves of 480 and
    // 640 make exactly 800, as 480 x 480 + 640 x 640 = 800 x 800, and count no cut.
    const Case cases[] = {
        {800.0f, 0.0f, true, 0},   {800.01f, 0.0f, true, 1},
        {0.0f, -800.01f, true, 1}, {480.0f, 640.0f, true, 0}, // exactly 800 across two axes
        {5000.0f, 0.0f, false, 0},                            // the first frame counts no cut
    };
    for (const Case& c : cases) {
        Fixture f(3);
        f.state->cars[2].scaledPosition = {100.0f, 5.0f, -40.0f, 1.0f};
        ASSERT_TRUE(f.fill().ok);
        // With the flag at 0 the stored position is ignored, which is why the move of 5000 units
        // counts no cut.
        f.snapshot->haveLast = c.haveLast ? 1 : 0;
        f.state->cars[2].scaledPosition = {100.0f + c.dx, 5.0f, -40.0f + c.dz, 2.0f};
        ASSERT_TRUE(f.fill().ok);
        EXPECT_EQ(f.view().cars[2].jumps, c.jumps) << c.dx << ", " << c.dz;
        EXPECT_EQ(f.snapshot->carMemories[2].jumps, c.jumps);
        EXPECT_EQ(f.snapshot->carMemories[2].lastPosition, f.state->cars[2].scaledPosition)
            << "the fourth word is remembered as well";
    }
}

void setStatusWord(RaceState& state, std::size_t record, std::size_t word, std::uint32_t value) {
    // Writes a whole 32-bit word at byte offset word x 4, so tests address a record by word number
    // and not by field. Neither index is checked here, so the caller keeps both in range.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&state.statusSlots[record]) + word * 4, &value, 4);
}

TEST(CarFacts, TintsComeFromTheCarsStatusRecord) {
    Fixture f(2);
    // The status record is found through drawWord, not the car's index, so car 1 uses record 9.
    f.frames->cars[1].drawWord = 9;
    // Levels in words 1 to 7 (their low bytes), the opacity in word 0.
    const std::uint32_t levels[] = {0, 0x111, 0x22, 0x33, 0, 0x55, 0x66, 0x77};
    for (std::size_t w = 1; w < 8; ++w) setStatusWord(*f.state, 9, w, levels[w]);
    struct Case {
        std::int32_t opacity;
        std::uint32_t alpha;
    };
    // All five cases fit halving toward zero and keeping the low byte: 300 gives 150, 513 gives
    // 256 and so 0, and -3 gives -1 and so 255, where a right shift would give 254.
    for (const Case c : {Case{-3, 255}, Case{300, 150}, Case{513, 0}, Case{0, 0}, Case{-2, 255}}) {
        setStatusWord(*f.state, 9, 0, static_cast<std::uint32_t>(c.opacity));
        ASSERT_TRUE(f.fill().ok);
        // The tints are not in word order: they take words 1, 5, 6, 7 and 2, then the opacity over
        // white, then word 3. Each level's low byte is repeated in all three colours, so 0x111
        // gives 0x111111 under an alpha of 0x80. Word 4 goes into no tint.
        const std::array<std::uint32_t, 7> expected{0x80111111u, 0x80555555u, 0x80666666u,
                                                    0x80777777u, 0x80222222u, 0x00FFFFFFu | (c.alpha << 24),
                                                    0x80333333u};
        EXPECT_EQ(f.view().cars[1].tints, expected) << "opacity " << c.opacity;
    }
}

TEST(CarFacts, StatusEffectsByTheRecordsClass) {
    struct Case {
        std::int8_t effect;
        std::int32_t count;
        std::uint8_t kind;
        std::uint8_t mode;
        std::uint16_t shownCount;
    };
    // An effect shows when its number is a row of the table, 0 to 17, and its count is above 0; so
    // effects 18 and -1 and the counts 0 and -4 give kind 0. Of the effects shown here, 17 has
    // kind 1 and the others kind 2, and 16 alone has mode 6. The count is held at 65535, the most
    // its 16 bits take, so 70000 is cut to that.
    const Case cases[] = {
        {16, 5, 2, 6, 5}, {17, 5, 1, 1, 5}, {18, 5, 0, 1, 0}, {0, 70000, 2, 1, 65535},
        {3, 0, 0, 1, 0},  {-1, 5, 0, 1, 0}, {5, -4, 0, 1, 0},
    };
    for (const Case& c : cases) {
        Fixture f(1);
        f.frames->cars[0].drawWord = 4;
        for (std::size_t e = 0; e < 18; ++e) {
            f.snapshot->effectRows[e] = {static_cast<float>(e), 0.5f, -1.0f};
            f.snapshot->effectScales[e] = 10.0f + static_cast<float>(e);
        }
        f.state->statusSlots[4].ceiling = c.effect;
        setStatusWord(*f.state, 4, 1, static_cast<std::uint32_t>(c.count));
        ASSERT_TRUE(f.fill().ok);
        const StatusEffectFacts& effect = f.view().cars[0].statusEffect;
        EXPECT_EQ(effect.kind, c.kind) << int{c.effect};
        EXPECT_EQ(effect.mode, c.mode) << int{c.effect};
        EXPECT_EQ(effect.count, c.shownCount) << int{c.effect};
        if (c.kind != 0) {
            EXPECT_EQ(effect.a, static_cast<float>(c.effect));
            EXPECT_EQ(effect.b, 0.5f);
            EXPECT_EQ(effect.c, -1.0f);
            EXPECT_EQ(effect.d, 10.0f + static_cast<float>(c.effect));
        } else {
            EXPECT_EQ(effect.a, 0.0f);
            EXPECT_EQ(effect.d, 0.0f);
        }
    }
}

TEST(CarFacts, CopiesTheDrawFrameAndTheRecordsWords) {
    Fixture f(2);
    CarDrawFrame& frame = f.frames->cars[1];
    frame.drawWord = 15;
    for (std::size_t i = 0; i < 16; ++i) frame.body[i] = static_cast<float>(i) + 0.25f;
    frame.wheels[3] = {1.0f, 2.0f, 3.0f, 4.0f};
    frame.wheelAngles[3] = {0.5f, -0.5f};
    frame.pitch = 0.1f;
    frame.roll = 0.2f;
    frame.height = 0.3f;
    frame.spin = 9.0f;
    frame.spin16 = 0.4f;
    // bodyWord comes from the steering angle of wheel 0, and statusScale from word 8 of the status
    // record read as a float.
    f.state->cars[1].wheels[0].steerAngle = -0.75f;
    setStatusWord(*f.state, 15, 8, factBits(2.5f));
    f.snapshot->drawnModels[1] = 12;
    ASSERT_TRUE(f.fill().ok);
    const CarFacts& car = f.view().cars[1];
    EXPECT_EQ(car.body, frame.body);
    EXPECT_EQ(car.wheels[3].point, frame.wheels[3]);
    EXPECT_EQ(car.wheels[3].wheelAngles, frame.wheelAngles[3]);
    EXPECT_EQ(car.model, 12);
    EXPECT_EQ(car.bodyWord, -0.75f);
    EXPECT_EQ(car.statusScale, 2.5f);
    EXPECT_EQ(car.frameFlag, 1);
    EXPECT_EQ(car.pitch, 0.1f);
    EXPECT_EQ(car.roll, 0.2f);
    EXPECT_EQ(car.height, 0.3f);
    EXPECT_EQ(car.spin16, 0.4f);
    EXPECT_EQ(car.defaultOne, 1);
    EXPECT_EQ(f.view().carCount, 2);

    frame.drawWord = 16;
    const auto refused = f.fill();
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "car 1 names a status record (16) outside the table");
}

// ---- The view's camera, blocks, fog and cars ---------------------------------

TEST(ViewFacts, AnUnplacedCameraDrawsEveryCarWithoutDecisions) {
    // Neither the camera nor the draw select is placed. Mode and place count still pass through,
    // the mode cut to its low byte (0x102 gives 2), but the matrix is the identity and the fields
    // of view and the factor are 0. All three cars count as drawn, even car 2, which was not
    // handed over.
    Fixture f(3);
    f.camera.mode = 0x102;
    f.camera.placeCount = 9;
    f.camera.projection = 320.0f;
    f.camera.factor = 1.0f;
    f.camera.viewMatrix[0] = 5.0f;
    f.select.handedOver = {1, 1, 0};
    f.select.level[0].beside = 1;
    f.select.reflection[1].mode = 4; // not read: the camera is not placed
    f.select.blockCount = 0;
    f.view().camera.fieldOfViewX = 3.0f;
    ASSERT_TRUE(f.build().ok);
    const ViewFacts& view = f.view();
    EXPECT_EQ(view.camera.mode, 2);
    EXPECT_EQ(view.camera.placeCount, 9u);
    EXPECT_EQ(view.camera.matrix, kIdentityMatrix);
    EXPECT_EQ(view.camera.fieldOfViewX, 0.0f);
    EXPECT_EQ(view.camera.fieldOfViewY, 0.0f);
    EXPECT_EQ(view.camera.factor, 0.0f);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view.cars[i].drawn, 1) << i;
        EXPECT_EQ(view.cars[i].beside, 0) << i;
        EXPECT_EQ(view.cars[i].reflection.mode, 0) << i;
    }
}

TEST(ViewFacts, APlacedCameraGivesItsMatrixAndFieldsOfView) {
    Fixture f(0);
    f.camera.placed = 1;
    f.camera.mode = 1;
    f.camera.projection = 320.0f;
    f.camera.factor = 1.0f;
    f.camera.viewScale = 7.5f;
    // The numbers show where each cell goes: the upper 3 by 3 part is turned over its diagonal, 1,
    // 5 and 9 forming the first row, and the last row takes the camera's position. The cells
    // holding 4, 8, 12 and 13 to 16 are unused, and so is the position's fourth word.
    for (std::size_t i = 0; i < 16; ++i) f.camera.viewMatrix[i] = static_cast<float>(i + 1);
    f.camera.position = {-1.0f, -2.0f, -3.0f, -4.0f};
    // Half-height 112 over 320 x 0.35 (= 112): both fields of view are a
    // quarter turn, twice the arctangent of 1.
    f.snapshot->projectionScale = 0.35f;
    ASSERT_TRUE(f.build().ok);
    const CameraFacts& camera = f.view().camera;
    EXPECT_EQ(factBits(camera.fieldOfViewX), 0x3FC90FDBu);
    EXPECT_EQ(factBits(camera.fieldOfViewY), 0x3FC90FDBu);
    EXPECT_EQ(camera.factor, 1.0f);
    EXPECT_EQ(camera.viewScale, 7.5f);
    const Mat4 expected{1.0f, 5.0f, 9.0f,  0.0f, 2.0f,  6.0f,  10.0f, 0.0f,
                        3.0f, 7.0f, 11.0f, 0.0f, -1.0f, -2.0f, -3.0f, 1.0f};
    EXPECT_EQ(camera.matrix, expected);

    // A split view's half-height of 56 over 160 x 0.35.
    f.camera.projection = 160.0f;
    ASSERT_TRUE(f.build(0, kSplitHalfHeight).ok);
    EXPECT_EQ(factBits(f.view().camera.fieldOfViewY), 0x3FC90FDBu);
    // The width does not shrink in a split view and takes no projection scale: 320 over 160 gives
    // 2, where 320 over 320 gave 1 above.
    EXPECT_NEAR(f.view().camera.fieldOfViewX, 2.0 * std::atan(2.0), 1e-6);
}

TEST(ViewFacts, FogFromTheDrawSelectsWords) {
    struct Case {
        std::int32_t near;
        std::int32_t far;
        float projection;
        float limit;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limit is far - (far - n) x projection / n, where n is the near distance the code settles
    // on. In the first case n is 100 and the limit 1000 - 900 x 530 / 100 = -3770. An n of 0 would
    // divide by zero, so the limit is then far itself, held at 0 or above.
    const Case cases[] = {
        {100, 1000, 530.0f, 1000.0f - ((1000.0f - 100.0f) * 530.0f) / 100.0f},
        {100, 1000, 2000.0f, 1000.0f - ((1000.0f - 990.0f) * 2000.0f) / 990.0f}, // n held at far - 10
        {100, 10, 530.0f, 10.0f},                                                // far of 10 forces n to 0
        {100, -50, 530.0f, 0.0f},                                                // and a negative far gives 0
        {-600, 1000, 530.0f, 1000.0f},                                           // n below 0 is 0
        {100, 1000, nan, 1000.0f},                                               // a NaN t gives n = 0
    };
    for (const Case& c : cases) {
        Fixture f(0);
        f.camera.projection = c.projection;
        f.select.fog.wordA = static_cast<std::uint32_t>(c.near);
        f.select.fog.wordB = static_cast<std::uint32_t>(c.far);
        // The first three words become shares of 255, so 51 gives 0.2; the fourth, 77, reaches
        // none of the three colours.
        f.select.fog.keyWords = {255, 51, 0, 77};
        ASSERT_TRUE(f.build().ok);
        const FogFacts& fog = f.view().fog;
        EXPECT_EQ(fog.near, static_cast<float>(c.near));
        EXPECT_EQ(fog.far, static_cast<float>(c.far));
        EXPECT_EQ(factBits(fog.limit), factBits(c.limit)) << c.near << " " << c.far << " " << c.projection;
        EXPECT_EQ(fog.red, 1.0f);
        EXPECT_EQ(fog.green, 51.0f / 255.0f);
        EXPECT_EQ(fog.blue, 0.0f);
    }
}

TEST(ViewFacts, BillboardWeightByTheCamerasHeading) {
    struct Case {
        std::array<float, 3> words; // full turn, width, centre
        float heading;
        float weight;
    };
    // The heading is first brought into the full turn, then its distance from the centre is taken
    // the short way round and divided by the width. With a heading of -0.5, a turn of 8 and a
    // centre of 1 that is 7.5, then 6.5 or 1.5 the short way, then 1.5 / 4 = 0.375.
    const Case cases[] = {
        {{8.0f, 2.0f, 1.0f}, 2.0f, 0.5f},    // one away from the centre of a width of two
        {{8.0f, 2.0f, 3.0f}, 2.0f, 0.5f},    // the same from the other side
        {{8.0f, 2.0f, 1.0f}, -1.0f, 1.0f},   // -1 is 7: six away, the short way round two
        {{8.0f, 4.0f, 1.0f}, -0.5f, 0.375f}, // 7.5: 6.5 away, 1.5 the short way
        {{8.0f, 0.0f, 1.0f}, 2.0f, 0.0f},    // no width: no weight
        {{8.0f, -1.0f, 1.0f}, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Fixture f(0);
        f.snapshot->billboardWeight = c.words;
        f.camera.direction = {0.3f, c.heading, 0.0f, 0.0f};
        ASSERT_TRUE(f.build().ok);
        EXPECT_EQ(f.view().billboardWeight, c.weight) << c.heading;
    }
    Fixture f(0);
    // NaN is not less than or equal to 0, so the no-width case does not catch it and the weight
    // becomes NaN as well.
    f.snapshot->billboardWeight = {8.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
    ASSERT_TRUE(f.build().ok);
    EXPECT_TRUE(std::isnan(f.view().billboardWeight)) << "a NaN width is taken as a width";
}

TEST(ViewFacts, CarsDrawnBesideLitAndReflected) {
    Fixture f(4);
    f.camera.placed = 1;
    f.camera.projection = 320.0f;
    f.select.placed = 1;
    // Car 0: handed over and visible. Car 1: handed over, off screen but
    // beside the view. Car 2: not handed over. Car 3: handed over, neither.
    f.select.handedOver = {1, 1, 0, 1};
    f.select.level[0].visible = 1;
    f.select.level[1].beside = 1;
    // The edges are measured from a middle of 32768 in units of 5120, so 5120 above gives 1.0 and
    // 2560 below gives -0.5.
    f.select.level[1].minX = 32768 + 5120;
    f.select.level[1].maxX = 32768 - 2560;
    // Both flags are set for a car that was not handed over, to show that handing over comes
    // first.
    f.select.level[2].visible = 1;
    f.select.level[2].beside = 1;
    // Light does not depend on handing over or on being drawn: car 2 is neither and still gets its
    // light.
    f.select.lit = {1, 0, 1, 0};
    for (std::size_t i = 0; i < 16; ++i) {
        f.select.light[0].direction[i] = static_cast<float>(i);
        f.select.light[2].second[i] = static_cast<float>(100 + i);
    }
    f.select.reflection[0] = CarReflection{3, 64, 0.5f, 11, -12, 1, {}};
    f.select.reflection[2].mode = 1; // not handed over: no reflection
    // The view's own light is that of the car named here. An index of -1 or a car that is not lit
    // leaves kind 0, and the rebuilds below show that the light of the build before is cleared.
    f.select.viewCar = 2;
    ASSERT_TRUE(f.build().ok);
    const ViewFacts& view = f.view();
    EXPECT_EQ(view.cars[0].drawn, 1);
    EXPECT_EQ(view.cars[0].beside, 0);
    EXPECT_EQ(view.cars[1].drawn, 0);
    EXPECT_EQ(view.cars[1].beside, 1);
    EXPECT_EQ(view.cars[1].besideMinX, 1.0f);
    EXPECT_EQ(view.cars[1].besideMaxX, -0.5f);
    EXPECT_EQ(view.cars[2].drawn, 0);
    EXPECT_EQ(view.cars[2].beside, 0);
    EXPECT_EQ(view.cars[3].drawn, 0);
    EXPECT_EQ(view.cars[3].beside, 0);

    EXPECT_EQ(view.cars[0].carLight.kind, 3);
    EXPECT_EQ(view.cars[0].carLight.lights[1].direction, (Vec4{1.0f, 5.0f, 9.0f, 0.0f}));
    EXPECT_EQ(view.cars[1].carLight.kind, 0);
    EXPECT_EQ(view.cars[2].carLight.ambient, (std::array<float, 3>{112.0f, 113.0f, 114.0f}));
    EXPECT_EQ(view.light.lights[0].colour, view.cars[2].carLight.lights[0].colour) << "the view car's light";
    EXPECT_EQ(view.light.kind, 3);

    const ReflectionFacts& reflection = view.cars[0].reflection;
    EXPECT_EQ(reflection.mode, 5);
    EXPECT_EQ(reflection.weight, 64);
    EXPECT_EQ(reflection.heading, 0.5f);
    EXPECT_EQ(reflection.lateralWord, 11);
    EXPECT_EQ(reflection.turnWord, -12);
    EXPECT_EQ(reflection.shown, 1);
    EXPECT_EQ(view.cars[2].reflection.mode, 0);

    f.select.viewCar = -1;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.view().light.kind, 0) << "no view car, no view light";
    f.select.viewCar = 1;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.view().light.kind, 0) << "the view car is not lit";
}

TEST(ViewFacts, AReflectionModeOutsideTheTableEndsTheView) {
    Fixture f(2);
    f.camera.placed = 1;
    f.select.placed = 1;
    f.select.handedOver = {1, 1};
    // Car 0 has mode 0 and passes, so the failure comes from car 1; the view puts the car's number
    // in front of the text that reflectionFacts gives.
    f.select.reflection[1].mode = 4;
    const auto built = f.build();
    ASSERT_FALSE(built.ok);
    EXPECT_EQ(built.error, "car 1: a car's reflection mode 4 is not one of the table's (0 to 3)");
}

TEST(ViewFacts, ReflectionModesMapToTheRenderers) {
    // Of the table's four modes only 3 changes its number. The match is on the full unsigned
    // value, so 0xFFFFFFFF is refused like 4 and 5.
    const std::pair<std::uint32_t, std::uint8_t> modes[] = {{0, 0}, {1, 1}, {2, 2}, {3, 5}};
    for (const auto& [mode, mapped] : modes) {
        CarReflection reflection;
        reflection.mode = mode;
        const auto facts = reflectionFacts(reflection);
        ASSERT_TRUE(facts.ok);
        EXPECT_EQ(facts.value.mode, mapped);
    }
    for (const std::uint32_t mode : {4u, 5u, 0xFFFFFFFFu}) {
        CarReflection reflection;
        reflection.mode = mode;
        const auto facts = reflectionFacts(reflection);
        ASSERT_FALSE(facts.ok);
        EXPECT_EQ(facts.error,
                  "a car's reflection mode " + std::to_string(mode) + " is not one of the table's (0 to 3)");
    }
}

TEST(ViewFacts, TrailsFromTheCarsSlotAndTheViewsFades) {
    Fixture f(2);
    f.frames->cars[1].drawWord = 5;
    f.trails->slots[5].segments[7][3] = 42.0f;
    f.trails->slots[5].mask = 0x81;
    // Marks are kept by car index, while segments and mask sit in the slot numbered by the car's
    // drawWord.
    f.trails->carMarks[1] = TrailCarMark{1, 6};
    // View 1's fades of status record 5: alpha, levelA, levelB, then flags.
    auto* fades = reinterpret_cast<std::uint8_t*>(&f.state->trailTable);
    std::uint8_t* record = fades + 16 * 27 + 5 * 27;
    for (std::size_t b = 0; b < 27; ++b) record[b] = static_cast<std::uint8_t>(b + 1);
    fades[5 * 27] = 0xEE; // view 0's record is not read
    ASSERT_TRUE(f.build(1).ok);
    const TrailFacts& trails = f.view().cars[1].trails;
    EXPECT_EQ(trails.segments[7][3], 42.0f);
    EXPECT_EQ(trails.mask, 0x81);
    EXPECT_EQ(trails.marked, 1);
    EXPECT_EQ(trails.segment, 6);
    // The table keeps eight alphas, then eight of each level, while the facts group them by
    // segment: segment 0 takes bytes 0, 8 and 16, which hold 1, 9 and 17.
    for (std::size_t k = 0; k < 8; ++k) {
        const std::array<std::uint8_t, 3> expected{static_cast<std::uint8_t>(k + 1), static_cast<std::uint8_t>(k + 9),
                                                   static_cast<std::uint8_t>(k + 17)};
        EXPECT_EQ(trails.fades[k], expected) << k;
    }
    EXPECT_EQ(trails.flags, (std::array<std::uint8_t, 3>{25, 26, 27}));

    f.frames->cars[0].drawWord = 16;
    const auto refused = f.build();
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "car 0 names a status record (16) outside the table");
}

// ---- Course blocks -------------------------------------------------------------

// Draw data of `nodes` course nodes, eight lists each; list (node, sector)
// holds `perList` blocks numbered node * 1000 + sector * 100 + j.
DrawData blocksData(std::uint32_t nodes, std::uint32_t perList) {
    DrawData data;
    data.visibility.resize(nodes * 8);
    for (std::uint32_t node = 0; node < nodes; ++node) {
        for (std::uint32_t sector = 0; sector < 8; ++sector) {
            VisibilityList& list = data.visibility[node * 8 + sector];
            list.word = perList;
            // A byte cannot hold a perList above 255, and 256 becomes 0 here. The tests with such
            // long lists use kind 0, which counts by word.
            list.bytes = {static_cast<std::uint8_t>(perList), static_cast<std::uint8_t>(perList), 0, 0};
            for (std::uint32_t j = 0; j < perList; ++j)
                list.blocks.push_back(static_cast<std::uint16_t>(node * 1000 + sector * 100 + j));
        }
    }
    return data;
}

DrawSelect placedSelect(std::int32_t group, std::int32_t sector, std::vector<std::uint16_t> own,
                        std::uint32_t listFlag) {
    DrawSelect select;
    select.placed = 1;
    select.visGroup = group;
    select.visSector = sector;
    select.visKind = 0;
    select.blockCount = static_cast<std::uint32_t>(own.size());
    select.listFlag = listFlag;
    std::copy(own.begin(), own.end(), select.blocks.begin());
    return select;
}

std::vector<std::uint16_t> listOf(const BlockList& list) {
    return {list.blocks.begin(), list.blocks.begin() + list.count};
}

TEST(BlockList, NeighboursNearestFirstOnBothSidesAroundTheCourse) {
    const DrawData data = blocksData(5, 2);
    // Node 0, sector 2: the neighbours are nodes 1, 4, 2 and 3 in that order;
    // block 1200 of node 1 is already in the view's own list.
    const DrawSelect select = placedSelect(0, 2, {7, 1200}, 1);
    const BlockList widened = widenBlockList(data, select, 2);
    EXPECT_EQ(listOf(widened), (std::vector<std::uint16_t>{7, 1200, 1201, 4200, 4201, 2200, 2201, 3200, 3201}));
    EXPECT_EQ(widened.listFlag, 1u);
    EXPECT_EQ(widened.blocks[widened.count], 0) << "the rest stays zero";
}

TEST(BlockList, TheListsCountByTheSelectsKind) {
    DrawData data = blocksData(3, 4);
    for (VisibilityList& list : data.visibility) {
        // Three different counts over lists that really hold 4 blocks, so the result tells which
        // field was used: kind 1 reads the first byte, kinds 2 and 3 the second, and the other
        // kinds tried read word.
        list.bytes = {1, 2, 0, 0};
        list.word = 3;
    }
    struct Case {
        std::int32_t kind;
        std::size_t each;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{0, 3}, Case{7, 3}}) {
        DrawSelect select = placedSelect(1, 0, {}, 0);
        select.visKind = c.kind;
        EXPECT_EQ(widenBlockList(data, select, 1).count, 2 * c.each) << "kind " << c.kind;
    }
}

TEST(BlockList, NothingWidensWithoutAPlacedSelectOrNodes) {
    const DrawData data = blocksData(4, 3);
    DrawSelect select = placedSelect(1, 3, {9, 8}, 2);
    EXPECT_EQ(listOf(widenBlockList(data, select, 0)), (std::vector<std::uint16_t>{9, 8}));
    // Sectors run from 0 to 7; at node x 8 + 8 the index would land in the next node's lists.
    select.visSector = 8;
    EXPECT_EQ(listOf(widenBlockList(data, select, 1)), (std::vector<std::uint16_t>{9, 8}));
    select.visSector = 3;
    select.placed = 0;
    EXPECT_EQ(listOf(widenBlockList(data, select, 1)), (std::vector<std::uint16_t>{9, 8}));
    EXPECT_EQ(listOf(widenBlockList(DrawData{}, placedSelect(1, 3, {9, 8}, 2), 1)), (std::vector<std::uint16_t>{9, 8}));
}

TEST(BlockList, AShortListFaultsEvenWhenTheResultIsFull) {
    DrawData data = blocksData(6, 256);
    // The own list and nodes 1, 5 and 2 fill all 1,024 entries; node 4's
    // list says 40 blocks but holds 39.
    std::vector<std::uint16_t> own(256);
    // Numbers from 60000 up match no block of this course, so no double keeps the count below 4 x
    // 256 = 1024.
    for (std::size_t j = 0; j < own.size(); ++j) own[j] = static_cast<std::uint16_t>(60000 + j);
    DrawSelect select = placedSelect(0, 0, own, 0);
    ASSERT_EQ(widenBlockList(data, select, 2).count, 1024u);
    // Node 4 comes last in the order 1, 5, 2, 4, when the result is already full. Its list is
    // checked all the same, so bad draw data does not pass just because there was no room.
    data.visibility[4 * 8].word = 40;
    data.visibility[4 * 8].blocks.resize(39);
    try {
        (void)widenBlockList(data, select, 2);
        FAIL() << "a short list passed";
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "draw select 0x21D0B0: the list holds fewer blocks than its count");
    }
    // A count above 256 is held at 256.
    data = blocksData(2, 300);
    select = placedSelect(0, 0, {}, 0);
    EXPECT_EQ(widenBlockList(data, select, 1).count, 256u) << "both sides are node 1 on a two-node course";
}

TEST(ViewFacts, BlocksFromTheOwnOrTheWidenedList) {
    const DrawData data = blocksData(3, 1);
    Fixture f(0);
    // The last argument is the split: entries from index 2 on have afterSplit set, which includes
    // the blocks added by widening.
    f.select = placedSelect(0, 1, {5, 6, 7}, 2);
    f.view().blocks[900].block = 99;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.view().blockCount, 3);
    EXPECT_EQ(f.view().blocks[0].block, 5);
    EXPECT_EQ(f.view().blocks[1].afterSplit, 0);
    EXPECT_EQ(f.view().blocks[2].block, 7);
    EXPECT_EQ(f.view().blocks[2].afterSplit, 1);
    EXPECT_EQ(f.view().blocks[900].block, 0) << "every entry is cleared";

    f.snapshot->extraNodes = 1;
    ASSERT_TRUE(f.build().ok) << "no draw data: the own list";
    EXPECT_EQ(f.view().blockCount, 3);
    f.snapshot->drawData = &data;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.view().blockCount, 5);
    EXPECT_EQ(f.view().blocks[3].block, 1100);
    EXPECT_EQ(f.view().blocks[4].block, 2100);
    EXPECT_EQ(f.view().blocks[4].afterSplit, 1);
}

// ---- Fade and flash ------------------------------------------------------------

TEST(FadeAndFlash, TheLastClockStepGivesTheFade) {
    struct Case {
        std::uint8_t kind;
        std::int32_t age;
        std::int32_t flyoverTicks;
        std::array<std::uint8_t, 4> fade;
        std::array<std::uint8_t, 4> flash;
    };
    // The fade values fit 127 x (30 - age) / 30 rounded down: age 10 gives 84 and age 29 gives 4.
    // The ages tried outside 0 to 29 give no fade. The flash depends on the kind: 3 gives 128, 2
    // gives 64 at 61 flyover ticks and none at 1 or 0, and kinds 0 and 1 give none.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 0, 127}, {0, 0, 0, 0}},         {0, 29, 0, {0, 0, 0, 4}, {0, 0, 0, 0}},
        {0, 30, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},          {0, -1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {2, 10, 61, {0, 0, 0, 84}, {255, 255, 255, 64}}, {2, 10, 1, {0, 0, 0, 84}, {0, 0, 0, 0}},
        {2, 10, 0, {0, 0, 0, 84}, {0, 0, 0, 0}},         {3, 10, 0, {0, 0, 0, 84}, {255, 255, 255, 128}},
        {1, 10, 61, {0, 0, 0, 84}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.state->flyoverTickCounter = c.flyoverTicks;
        // A lead-in event takes the place of this fade, so none of the 9s nor the 99 may appear.
        f.raceView->screenFade[0] = FadeGroup{{9, 9, 9}, 1, 99};
        Events events;
        events.leadIn.push_back(LeadInEvent{3, 0}); // only the last counts
        events.leadIn.push_back(LeadInEvent{c.kind, c.age});
        fadeAndFlash(f.view(), events, *f.raceView, *f.state);
        EXPECT_EQ(f.view().fadeColour, c.fade) << int{c.kind} << " " << c.age;
        EXPECT_EQ(f.view().flashColour, c.flash) << int{c.kind} << " " << c.age;
    }
}

TEST(FadeAndFlash, WithoutAClockStepTheViewRecordsFadeShows) {
    Fixture f;
    f.raceView->screenFade[0] = FadeGroup{{10, 20, 30}, 7, 0x140}; // the level's low byte
    // The first group becomes the fade and the second the flash; the values 7 and 8 between colour
    // and level are not shown.
    f.raceView->screenFade[1] = FadeGroup{{1, 2, 3}, 8, 64};
    fadeAndFlash(f.view(), Events{}, *f.raceView, *f.state);
    EXPECT_EQ(f.view().fadeColour, (std::array<std::uint8_t, 4>{10, 20, 30, 0x40}));
    EXPECT_EQ(f.view().flashColour, (std::array<std::uint8_t, 4>{1, 2, 3, 64}));
}

// ---- Split views and the rear mirror ---------------------------------------------

void placeCamera(ViewCamera& camera, float projection, std::int32_t placeCount) {
    camera.placed = 1;
    camera.projection = projection;
    camera.placeCount = placeCount;
    camera.factor = 1.0f;
}

TEST(SecondViews, TheTwoPlayerRaceSplitsThePicture) {
    Fixture f(2);
    f.snapshot->projectionScale = 0.35f;
    placeCamera(f.raceView->first.camera, 160.0f, 3);
    placeCamera(f.raceView->second.camera, 80.0f, 4);
    // Only the second draw select is placed, so the two views follow different rules: the first
    // draws every car and the second just the visible car 1.
    f.raceView->second.select.placed = 1;
    f.raceView->second.select.handedOver = {1, 1};
    f.raceView->second.select.level[1].visible = 1;
    f.view().drawsScene = 1;
    f.view().hud.carLap = 5;
    ASSERT_TRUE(splitViews(*f.frame, *f.state, *f.raceView, *f.snapshot).ok);
    const ViewFacts& first = f.frame->views[0];
    const ViewFacts& second = f.frame->views[1];
    EXPECT_EQ(f.frame->viewCount, 2);
    EXPECT_EQ(first.viewport, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.5f}));
    EXPECT_EQ(second.viewport, (std::array<float, 4>{0.0f, 0.5f, 1.0f, 0.5f}));
    EXPECT_EQ(first.drawsScene, 1);
    EXPECT_EQ(second.drawsScene, 0);
    EXPECT_EQ(first.viewIndex, 0);
    EXPECT_EQ(second.viewIndex, 1);
    EXPECT_EQ(second.hud.carLap, 5u) << "the second view starts as a copy of the first";
    // Half-height 56 over 160 x 0.35: a quarter turn; the second camera's
    // own projection gives its own.
    EXPECT_EQ(factBits(first.camera.fieldOfViewY), 0x3FC90FDBu);
    EXPECT_EQ(first.camera.placeCount, 3u);
    EXPECT_EQ(second.camera.placeCount, 4u);
    EXPECT_NEAR(second.camera.fieldOfViewY, 2.0 * std::atan(2.0), 1e-6);
    EXPECT_EQ(first.cars[0].drawn, 1) << "the first draw select is not placed: every car is drawn";
    EXPECT_EQ(second.cars[0].drawn, 0);
    EXPECT_EQ(second.cars[1].drawn, 1);
}

TEST(SecondViews, TheRearMirrorOnlyInTheOnePlayersLiveRace) {
    Fixture f;
    f.raceView->rearMirror = 1;
    // This is a state in which the mirror shows; each change below breaks one of its conditions.
    f.state->hub[hub::modeWord] = 1;
    f.state->hub[hub::playerCount] = 1;
    f.state->hub[hub::phase] = 2;
    EXPECT_TRUE(showsRearMirror(*f.state, *f.raceView, false));
    EXPECT_FALSE(showsRearMirror(*f.state, *f.raceView, true)) << "never in a replay";
    struct Change {
        const char* what;
        void (*apply)(RaceState&, RaceView&);
    };
    const Change changes[] = {
        {"no mirror option", [](RaceState&, RaceView& v) { v.rearMirror = 0; }},
        {"the two-player race", [](RaceState& s, RaceView&) { s.hub[hub::modeWord] = 6; }},
        {"two players", [](RaceState& s, RaceView&) { s.hub[hub::playerCount] = 2; }},
        {"before the countdown", [](RaceState& s, RaceView&) { s.hub[hub::phase] = 0; }},
        {"the no-camera word", [](RaceState& s, RaceView&) { s.hub[hub::playbackFlag] = 1; }},
        {"a chase camera", [](RaceState&, RaceView& v) { v.first.camera.mode = 1; }},
    };
    for (const Change& change : changes) {
        // A new fixture for each change keeps the changes from adding up, so each one must hide
        // the mirror by itself.
        Fixture g;
        g.raceView->rearMirror = 1;
        g.state->hub[hub::modeWord] = 1;
        g.state->hub[hub::playerCount] = 1;
        g.state->hub[hub::phase] = 2;
        change.apply(*g.state, *g.raceView);
        EXPECT_FALSE(showsRearMirror(*g.state, *g.raceView, false)) << change.what;
    }
}

TEST(SecondViews, TheMirrorsWindowFieldsOfViewAndNoTrails) {
    Fixture f(1);
    // The mirror uses scales of its own, about 0.368 for the height and 0.8 for the width; with
    // 0.35 the checks at the end would fail.
    f.snapshot->projectionScale = 0.35f;
    placeCamera(f.raceView->second.camera, 150.0f, 8);
    // Trails wait in both places the mirror could take them from, the second view's own bank and
    // the facts of the first view.
    f.raceView->second.trails.slots[0].segments[0][0] = 3.0f;
    f.view().cars[0].trails.segments[0][0] = 5.0f;
    f.view().drawsScene = 1;
    f.view().hud.shown = 1;
    ASSERT_TRUE(rearMirrorView(*f.frame, *f.state, *f.raceView, *f.snapshot).ok);
    const ViewFacts& mirror = f.frame->views[1];
    EXPECT_EQ(f.frame->viewCount, 2);
    EXPECT_EQ(factBits(mirror.viewport[0]), 0x3EA00000u);
    EXPECT_EQ(factBits(mirror.viewport[1]), 0x3DADB6DBu);
    EXPECT_EQ(factBits(mirror.viewport[2]), 0x3EC00000u);
    EXPECT_EQ(factBits(mirror.viewport[3]), 0x3E092492u);
    EXPECT_EQ(render::viewportPixels(mirror.viewport[0], mirror.viewport[1], mirror.viewport[2], mirror.viewport[3],
                                     640, 448),
              (render::PixelRect{200, 38, 240, 60}));
    EXPECT_EQ(mirror.mirror, 1);
    EXPECT_EQ(mirror.drawsScene, 0);
    EXPECT_EQ(mirror.viewIndex, 1);
    EXPECT_EQ(mirror.hud.shown, 0);
    EXPECT_EQ(f.frame->views[0].hud.shown, 1);
    EXPECT_EQ(f.frame->views[0].mirror, 0);
    EXPECT_EQ(mirror.camera.placeCount, 8u);
    EXPECT_EQ(mirror.cars[0].trails.segments[0][0], 0.0f) << "no trails in the mirror";
    // 120 / (150 x 0.8) is 1: a quarter turn; the height from 15 over
    // 150 x 0.368, not the view data's projection scale.
    EXPECT_EQ(factBits(mirror.camera.fieldOfViewX), 0x3FC90FDBu);
    EXPECT_NEAR(mirror.camera.fieldOfViewY, 2.0 * std::atan(15.0 / (150.0 * 0.368)), 1e-6);
}

// ---- Viewports and tint words --------------------------------------------------

TEST(ViewportPixels, EdgesRoundAndStayInsideTheOutput) {
    struct Case {
        std::array<float, 4> fractions;
        std::uint32_t width;
        std::uint32_t height;
        render::PixelRect rect;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Left and right edges are rounded on their own, by adding a half and dropping the fraction,
    // and the width is what lies between them. With 641 pixels the left edge at 320.5 becomes 321
    // and the width 641 - 321 = 320, so two neighbouring halves leave no gap. Edges are held
    // inside the output, a right edge left of the left one gives width 0, and a NaN edge counts as
    // 0.
    const Case cases[] = {
        {{0.5f, 0.0f, 0.5f, 1.0f}, 641, 448, {321, 0, 320, 448}}, // 320.5 + 0.5 is 321
        {{0.0f, 0.0f, 1.0f, 1.0f}, 640, 448, {0, 0, 640, 448}},
        {{-0.5f, -1.0f, 3.0f, 3.0f}, 640, 448, {0, 0, 640, 448}},
        {{0.0f, 0.0f, 0.0001f, 1.0f}, 640, 448, {0, 0, 0, 448}}, // an empty viewport
        {{0.75f, 0.5f, -0.5f, 0.25f}, 640, 448, {480, 224, 0, 112}},
        {{nan, 0.0f, 0.5f, 0.5f}, 640, 448, {0, 0, 0, 224}},
        {{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            render::viewportPixels(c.fractions[0], c.fractions[1], c.fractions[2], c.fractions[3], c.width, c.height),
            c.rect)
            << c.fractions[0] << " " << c.fractions[1] << " " << c.fractions[2] << " " << c.fractions[3];
    }
}

TEST(TwoPlayerViewports, UpperAndLowerHalvesInTheTwoPlayerRaceOnly) {
    // Recognisable values show that the modes other than 6 leave the rectangles alone, so callers
    // must look at the returned count before using them.
    const render::PixelRect untouched{1, 2, 3, 4};
    for (const std::int32_t mode : {0, 1, 5, 8, -6}) {
        std::array<render::PixelRect, 2> rects{untouched, untouched};
        EXPECT_EQ(twoPlayerViewports(mode, 640, 448, rects), 0u) << mode;
        EXPECT_EQ(rects[0], untouched);
        EXPECT_EQ(rects[1], untouched);
    }
    std::array<render::PixelRect, 2> rects{};
    ASSERT_EQ(twoPlayerViewports(6, 640, 448, rects), 2u);
    EXPECT_EQ(rects[0], (render::PixelRect{0, 0, 640, 224}));
    EXPECT_EQ(rects[1], (render::PixelRect{0, 224, 640, 224}));
    // With an odd height the extra line goes to the upper half: 541 and 540 lines add up to 1081,
    // and the lower one starts where the upper ends.
    ASSERT_EQ(twoPlayerViewports(6, 1921, 1081, rects), 2u);
    EXPECT_EQ(rects[0], (render::PixelRect{0, 0, 1921, 541})) << "540.5 + 0.5";
    EXPECT_EQ(rects[1], (render::PixelRect{0, 541, 1921, 540}));
    ASSERT_EQ(twoPlayerViewports(6, -640, 448, rects), 2u);
    EXPECT_EQ(rects[0], (render::PixelRect{0, 0, 0, 224})) << "a negative width is no picture";
}

TEST(TintWords, SevenTriplesInTheTintWordsByteOrder) {
    // The third value of a triple is 16 bits wide and holds two channels: in 0x8030 the low byte
    // 0x30 is blue and the high byte 0x80 alpha.
    std::array<TintTriple, 7> triples{};
    for (std::size_t k = 0; k < 7; ++k)
        triples[k] = {static_cast<std::uint8_t>(0x10 + k), static_cast<std::uint8_t>(0x20 + k),
                      static_cast<std::uint16_t>(0x8030 + k)};
    triples[6] = {255, 255, 0xFFFF};
    const std::array<std::uint32_t, 7> words = packSevenWords(triples);
    EXPECT_EQ(words[0], 0x80302010u); // red, green, blue, alpha from the low byte up
    EXPECT_EQ(words[5], 0x80352515u);
    EXPECT_EQ(words[6], 0xFFFFFFFFu);
}

} // namespace
} // namespace varnel::sim
