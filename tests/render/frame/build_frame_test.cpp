// Frame building over the hand-built scene: the request's checks, the
// interpolation of facts and transforms, the camera block, the post values
// (depth of field, grade, fades, layers), the character tick and the cars'
// ray-traced lamps.
#include "render/frame/build_frame.hpp"

#include "core/maths.hpp"
#include "render/frame/character_tick.hpp"
#include "render/frame/depth_of_field.hpp"
#include "support/frame_scene.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace varnel::render {
namespace {

// The size is used by later expectations: the jitter test divides by this 640 for the width of a
// pixel, and the refusal texts name a line of the 448. A setting not named here keeps its default.
Settings frameSettings() {
    Settings s;
    s.width = 640;
    s.height = 448;
    return s;
}

// One scene, one set of facts and an empty cache, built anew for each test, so nothing a test
// changes reaches the next. The cache stands for "no earlier picture", which is why a first build
// reports no history.
struct Fixture {
    Scene scene = test::frameScene();
    std::unique_ptr<sim::ViewFacts> facts = std::make_unique<sim::ViewFacts>(test::frameSceneFacts());
    HudLayer layer;
    Settings settings = frameSettings();
    std::unique_ptr<CachedView> cache = std::make_unique<CachedView>();

    // The request holds plain pointers into the fixture, so the fixture must outlive it, and a
    // change made to the facts after this call is still seen by the build. Previous and current
    // are the same facts, so with alpha 1 there is nothing to blend.
    DrawRequest request() const {
        DrawRequest r;
        r.previous = facts.get();
        r.current = facts.get();
        r.alpha = 1.0f;
        r.layer = &layer;
        return r;
    }
};

// Each case changes one fresh request and names the text it must give. Where a case breaks two
// rules at once, the text tells which check runs first.
TEST(BuildFrame, RequestChecksInTheirOrder) {
    Fixture f;
    HudLayer bound;
    bound.quads.resize(1);
    bound.quads[0].picture = kBoundPicture1;
    HudLayer backwards;
    backwards.quads.resize(3);
    backwards.triangles.resize(2);
    // Both counts lie within the three quads, so the step back from 2 to 1 is the only thing wrong
    // with this layer.
    backwards.triangles[0].quadsBefore = 2;
    backwards.triangles[1].quadsBefore = 1;
    HudLayer full;
    // Exactly at capacity is accepted. The pre-grade case below goes one triangle over and is
    // refused, which pins the limit from both sides.
    full.quads.resize(kLayerQuads);
    full.triangles.resize(kLayerTriangles);
    auto bigFacts = std::make_unique<sim::ViewFacts>(*f.facts);
    // One more than the 14 cars the facts can hold.
    bigFacts->carCount = 15;
    const Matrix16 sweep{};
    struct Case {
        const char* name;
        // Receives the case's own copies of the request and the settings, to change in place
        // before the check.
        std::function<void(DrawRequest&, Settings&)> change;
        const char* text; // empty: accepted
    };
    const Case cases[] = {
        {"facts over capacity", [&](DrawRequest& r, Settings&) { r.previous = bigFacts.get(); },
         "the view's facts are over their capacity"},
        {"NaN alpha", [](DrawRequest& r, Settings&) { r.alpha = std::numeric_limits<float>::quiet_NaN(); },
         "the interpolation's alpha is outside 0 to 1"},
        {"alpha 0", [](DrawRequest& r, Settings&) { r.alpha = 0.0f; }, ""},
        {"alpha above 1", [](DrawRequest& r, Settings&) { r.alpha = 1.0001f; },
         "the interpolation's alpha is outside 0 to 1"},
        {"a layer exactly full", [&](DrawRequest& r, Settings&) { r.layer = &full; }, ""},
        {"pre-grade over capacity",
         [&](DrawRequest& r, Settings&) {
             // Static because the request keeps only a pointer to the layer, and the check reads
             // it after this lambda has returned; a plain local would be gone by then.
             static HudLayer over;
             over.triangles.resize(kLayerTriangles + 1);
             r.preGradeLayer = &over;
         },
         "the pre-grade 2D layer is over the capacity of a frame"},
        {"triangles going back", [&](DrawRequest& r, Settings&) { r.layer = &backwards; },
         "the 2D layer's triangles are out of order among its quads (a quadsBefore that goes back or names quads "
         "the layer lacks)"},
        {"a bound picture", [&](DrawRequest& r, Settings&) { r.layer = &bound; },
         "a 2D layer of the frame names a bound picture, which only the menus' recorder binds"},
        {"a pre-grade layer bound and out of order: the bound picture first",
         [&](DrawRequest& r, Settings&) {
             // Two faults in one layer: a bound picture, and a triangle that wants 5 quads before
             // it where the layer has 1. The expected text names the picture, so that check must
             // come before the order check. Static for the same reason as the layer above.
             static HudLayer both;
             both.quads.resize(1);
             both.quads[0].picture = kBoundPicture0;
             both.triangles.resize(1);
             both.triangles[0].quadsBefore = 5;
             r.preGradeLayer = &both;
         },
         "a 2D layer of the frame names a bound picture, which only the menus' recorder binds"},
        {"pre-grade out of order", [&](DrawRequest& r, Settings&) { r.preGradeLayer = &backwards; },
         "the pre-grade 2D layer's triangles are out of order among its quads"},
        {"a sweep without a menu floor", [&](DrawRequest& r, Settings&) { r.turntableSweep = &sweep; },
         "a turntable sweep is given for a frame with no menu floor (only a turntable's frame has one)"},
        {"zero width before the screen fill",
         [](DrawRequest&, Settings& s) {
             // The zoom is out of range too, so the expected text holds only while the render size
             // is checked before the screen fill.
             s.width = 0;
             s.screenFillZoom = 0.5f;
         },
         "the settings' render size is zero"},
        {"zoom 0.5", [](DrawRequest&, Settings& s) { s.screenFillZoom = 0.5f; },
         "the settings' screen fill is outside its range (a zoom of 1 to 4, a line of the 448)"},
        {"zoom 4 and line 448",
         [](DrawRequest&, Settings& s) {
             // The upper ends of both ranges belong to them: 4 and 448 are still accepted.
             s.screenFillZoom = 4.0f;
             s.screenFillLine = 448.0f;
         },
         ""},
        {"a NaN line", [](DrawRequest&, Settings& s) { s.screenFillLine = std::nanf(""); },
         "the settings' screen fill is outside its range (a zoom of 1 to 4, a line of the 448)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are copied for every case, so one case's broken value can't make the next one fail.
        DrawRequest r = f.request();
        Settings s = f.settings;
        c.change(r, s);
        const auto checked = checkDrawRequest(r, s);
        EXPECT_EQ(checked.ok, std::string(c.text).empty());
        EXPECT_EQ(checked.error, c.text);
    }
}

// Copies the sixteen elements in index order, which leaves the rotation in elements 0 to 10 and
// the translation in 12 to 14, where the tests below write it.
Matrix16 rotationY(float angle) {
    const core::Matrix4 m = core::rotationY(angle);
    Matrix16 out{};
    for (std::size_t i = 0; i < 16; ++i) out[i] = m[i];
    return out;
}

// Rotations must blend by angle and not element by element. Halfway between 0.2 and 1.0 is 0.6,
// with a cosine of about 0.825; the mean of the two cosines would be about 0.760, far outside the
// tolerance.
TEST(BuildFrame, TransformsBlendTheirRotationAndTranslation) {
    Matrix16 a = rotationY(0.2f);
    Matrix16 b = rotationY(1.0f);
    a[12] = 10.0f;
    b[12] = 20.0f;
    b[15] = 7.0f; // the fourth word of the translation row is the current one
    const Matrix16 half = interpolateTransform(a, b, 0.5f);
    const Matrix16 expected = rotationY(0.6f);
    // These nine are the 3x3 rotation. They are compared with a tolerance because the blend passes
    // through quaternions and loses the last bits.
    for (const std::size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(half[i], expected[i], 2e-6f) << i;
    EXPECT_EQ(half[12], 15.0f);
    EXPECT_EQ(half[15], 7.0f);
    // Equal rotations keep the current words as they are.
    Matrix16 c = a;
    // Only the translation differs from a, by 4 in y, so a quarter of the way gives exactly 1. The
    // rotation is compared for equality, which a trip through a quaternion would not reliably
    // meet.
    c[13] = 4.0f;
    const Matrix16 moved = interpolateTransform(a, c, 0.25f);
    for (const std::size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(moved[i], c[i]);
    EXPECT_EQ(moved[13], 1.0f);
    // Rotations more than half a turn apart take the short way round.
    const Matrix16 wide = interpolateTransform(rotationY(-3.0f), rotationY(3.0f), 0.5f);
    // Element 0 is the cosine of the angle. A plain mean of -3 and 3 is 0, with cosine 1; the
    // short way crosses half a turn, with cosine -1.
    EXPECT_NEAR(wide[0], -1.0f, 1e-5f);
    // Every diagonal branch of the quaternion gives back its matrix.
    for (const float angle : {0.0f, 3.1f, -2.5f}) {
        // The diagonal of the rotation sums to 1 + 2 cos(angle): 3 at angle 0, about -1 at 3.1 and
        // about -0.6 at -2.5. Positive and negative sums are both covered.
        const Matrix16 m = rotationY(angle);
        // The start lies half a radian away, so the equal-rotation shortcut does not apply, and
        // alpha 1 must rebuild m from its quaternion.
        const Matrix16 back = interpolateTransform(rotationY(angle + 0.5f), m, 1.0f);
        for (const std::size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_NEAR(back[i], m[i], 2e-6f) << angle;
        const Float4 q = quaternionOf(m);
        // The squares must sum to 1: a quaternion of another length would scale the matrix made
        // from it.
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-5f) << angle;
    }
}

// Before and after start as equal copies, serials included, so every difference in the result
// comes from a field set here. The steps build on each other: a serial raised in one step stays
// raised until it is set back.
TEST(BuildFrame, FactsBlendCarsAndCameraByTheirSerials) {
    Fixture f;
    auto before = std::make_unique<sim::ViewFacts>(*f.facts);
    auto after = std::make_unique<sim::ViewFacts>(*f.facts);
    auto out = std::make_unique<sim::ViewFacts>();
    after->camera.matrix[12] = 100.0f;
    after->cars[0].body[12] = 40.0f;
    after->cars[0].wheels[0].point = {2.0f, 2.0f, 2.0f, 9.0f};
    after->cars[0].wheels[0].angle = 1.0f;
    after->cars[0].wheels[0].angleStep = 0.5f;
    after->objects[0].parts[0][13] = 8.0f;
    // At one half the camera goes from 0 to 50 of 100 and the car from 0 to 20 of 40. The wheel's
    // spin is worked out backwards from the current angle, 1 - 0.5 x 0.5 = 0.75, so the previous
    // angle does not enter it.
    interpolateViewFacts(*out, *before, *after, 0.5f);
    EXPECT_EQ(out->camera.matrix[12], 50.0f);
    EXPECT_EQ(out->cars[0].body[12], 20.0f);
    EXPECT_EQ(out->cars[0].wheels[0].point[0], (before->cars[0].wheels[0].point[0] + 2.0f) * 0.5f);
    EXPECT_EQ(out->cars[0].wheels[0].point[3], 9.0f) << "the word after the position is the current one";
    EXPECT_EQ(out->cars[0].wheels[0].angle, 0.75f) << "spin = current - (1 - x) x its turn per tick";
    EXPECT_EQ(out->objects[0].parts[0][13], 4.0f);
    // A camera cut: the camera is the current one, the cars still blend.
    after->camera.placeCount = 2;
    // The same output is written again. It still holds 50 from the first call, so the 100 expected
    // next shows that a cut camera is copied and not merely left alone.
    interpolateViewFacts(*out, *before, *after, 0.5f);
    EXPECT_EQ(out->camera.matrix[12], 100.0f);
    EXPECT_EQ(out->cars[0].body[12], 20.0f);
    // A car that jumped, and an object of another serial, are not blended.
    after->cars[0].jumps = 2;
    // Cars and objects carry their own serials. With both changed, each takes its current value
    // whole: 40 and 8 in place of the blended 20 and 4.
    after->objects[0].cuts = 2;
    interpolateViewFacts(*out, *before, *after, 0.5f);
    EXPECT_EQ(out->cars[0].body[12], 40.0f);
    EXPECT_EQ(out->objects[0].parts[0][13], 8.0f);
    // Shadow poses blend only when both facts give one.
    after->cars[0].jumps = 1;
    // Set only on the current facts at first, so the height is taken whole as 6. Once the previous
    // facts carry the flag too, with a height of 2, the blend gives (2 + 6) / 2 = 4.
    after->cars[0].frameFlag = 1;
    after->cars[0].height = 6.0f;
    interpolateViewFacts(*out, *before, *after, 0.5f);
    EXPECT_EQ(out->cars[0].height, 6.0f);
    before->cars[0].frameFlag = 1;
    before->cars[0].height = 2.0f;
    interpolateViewFacts(*out, *before, *after, 0.5f);
    EXPECT_EQ(out->cars[0].height, 4.0f);
}

// The clip-space point of a world point through a row-vector matrix.
std::array<float, 4> project(const Matrix16& m, float x, float y, float z) {
    std::array<float, 4> out{};
    // The point's fourth coordinate is taken as 1, so elements 12 to 15 are added unscaled.
    // Nothing is divided here: out[3] is the w a caller must divide by.
    for (std::size_t c = 0; c < 4; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
    return out;
}

// Builds the same view several times, changing the settings or the cache between builds, and
// compares the camera blocks. The first build is the plain case the zoomed one is measured
// against.
TEST(BuildFrame, TheCameraBlock) {
    Fixture f;
    auto built = buildFrame(f.request(), *f.cache, f.settings, f.scene);
    ASSERT_TRUE(built.ok) << built.error;
    const StreamCamera& c = built.value.stream.camera;
    // Reversed depth: the near plane maps to 1, the far plane to 0, on the axis.
    const auto near = project(c.clipSteady, 0.0f, 20.0f, -199.0f);
    // The camera stands at z -200 and height 20, so z -199 is a distance of 1, the near plane, and
    // z 7800 a distance of 8000, the far plane. Height 20 keeps both points on the axis.
    const auto far = project(c.clipSteady, 0.0f, 20.0f, 7800.0f);
    EXPECT_NEAR(near[2] / near[3], 1.0f, 1e-6f);
    EXPECT_NEAR(far[2] / far[3], 0.0f, 1e-6f);
    EXPECT_EQ(c.clip, c.clipSteady) << "no jitter without temporal anti-aliasing";
    EXPECT_EQ(c.jitter, (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(c.historyValid, 0u);
    // Without history the previous matrix is filled with the current one, so a point projected
    // through both shows no motion.
    EXPECT_EQ(c.previousClipSteady, c.clipSteady) << "the first picture has no history";
    EXPECT_EQ(c.lightCount, 3u);
    EXPECT_EQ(c.lightColours[1], (Float4{0.2f, 0.2f, 0.3f, 0.0f}));
    EXPECT_EQ(c.fogStart, 1000.0f);
    EXPECT_EQ(c.fogEnd, 6000.0f);
    EXPECT_EQ(c.fogOn, 1.0f);
    // The fog words hold the bits of floats, not packed colours: 0.5 is 0x3F000000 and 1.0 is
    // 0x3F800000.
    EXPECT_EQ(c.fogColour, std::bit_cast<std::uint32_t>(0.5f));
    EXPECT_EQ(c.fogRecord[3], std::bit_cast<std::uint32_t>(1.0f));
    EXPECT_EQ(c.cameraPosition, (Float4{0.0f, 20.0f, -200.0f, 1.0f}));
    // Stops the test here if the list is empty, since the next lines index it.
    ASSERT_FALSE(built.value.stream.transforms.empty());
    EXPECT_EQ(built.value.stream.transforms[0].world, sim::kIdentityMatrix) << "transform 0 is the identity pair";
    EXPECT_EQ(built.value.stream.transforms[0].previousWorld, sim::kIdentityMatrix);

    // Zoom 2 about the middle line doubles x and y of the clip point.
    Settings zoomed = f.settings;
    zoomed.screenFillZoom = 2.0f;
    auto two = buildFrame(f.request(), *f.cache, zoomed, f.scene);
    ASSERT_TRUE(two.ok) << two.error;
    // The point is off the axis in x and y, because on the axis both clip coordinates are 0 and
    // doubling would show nothing. w must stay as it was: if it doubled too, the division would
    // undo the zoom.
    const auto p1 = project(c.clipSteady, 30.0f, 40.0f, 100.0f);
    const auto p2 = project(two.value.stream.camera.clipSteady, 30.0f, 40.0f, 100.0f);
    EXPECT_FLOAT_EQ(p2[0], 2.0f * p1[0]);
    EXPECT_FLOAT_EQ(p2[1], 2.0f * p1[1]);
    EXPECT_EQ(p2[3], p1[3]);

    // With anti-aliasing and jitter, the next picture of the same camera reads
    // its history.
    Settings taa = f.settings;
    taa.taa = true;
    taa.jitter = true;
    taa.jitterPhases = 8;
    auto first = buildFrame(f.request(), *f.cache, taa, f.scene);
    ASSERT_TRUE(first.ok) << first.error;
    DrawRequest next = f.request();
    next.frameNumber = 1;
    // History travels by value: the view a build returns in cachedView has to be handed to the
    // next build as its cache. That is where the previous matrix and jitter checked below come
    // from.
    auto second = buildFrame(next, first.value.cachedView, taa, f.scene);
    ASSERT_TRUE(second.ok) << second.error;
    const StreamCamera& s = second.value.stream.camera;
    EXPECT_EQ(s.historyValid, 1u);
    EXPECT_EQ(s.previousClipSteady, first.value.stream.camera.clipSteady);
    EXPECT_EQ(s.previousJitter, first.value.stream.camera.jitter);
    // frame 1 takes Halton index 2: (1/4, 1/3).
    EXPECT_FLOAT_EQ(s.jitter[0], (0.25f - 0.5f) * 2.0f / 640.0f);
    // Clip carries the jitter and clipSteady does not, so the two must differ now. The screen is 2
    // clip units wide over 640 pixels, so (0.25 - 0.5) x 2 / 640 is a quarter of a pixel to the
    // left, -0.00078125.
    EXPECT_NE(s.clip, s.clipSteady);
    // Index 0 is the point (0, 0). In x the sequence halves: index 1 gives 0.5 and index 2 the
    // 0.25 used above.
    EXPECT_EQ(halton23(0), (std::array<float, 2>{0.0f, 0.0f}));
    EXPECT_EQ(halton23(1), (std::array<float, 2>{0.5f, 1.0f / 3.0f}));
}

TEST(BuildFrame, PostValuesAndLayers) {
    Fixture f;
    f.layer.width = 853.5f;
    f.layer.quads.resize(2);
    HudLayer pre;
    pre.triangles.resize(1);
    // Taken before the facts are filled in below, which works because the request points at them.
    DrawRequest r = f.request();
    r.preGradeLayer = &pre;
    f.facts->mirror = 1;
    f.facts->otherByte = 1;
    const float grade[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    // Copies the bits of the floats unchanged; assigning them one by one could convert the values
    // if the words are integers.
    std::memcpy(f.facts->otherWords.data(), grade, sizeof grade);
    auto built = buildFrame(r, *f.cache, f.settings, f.scene);
    ASSERT_TRUE(built.ok) << built.error;
    const CommandStream& s = built.value.stream;
    EXPECT_EQ(s.layer.width, 853.5f);
    EXPECT_EQ(s.layer.quads.size(), 2u);
    EXPECT_EQ(s.preGradeLayer.triangles.size(), 1u);
    EXPECT_EQ(s.mirrored, 1);
    EXPECT_EQ(s.fadeColours[0], (Float4{1.0f, 128.0f / 255.0f, 0.0f, 0.5f}));
    // Saturation 0 with unit scales: every output channel takes 38, 75 and 15
    // of red, green and blue.
    EXPECT_EQ(s.grade.on, 1);
    // The first index is the input channel and k the output. The shares 38, 75 and 15 add up to
    // 128, so each output's weights sum to 1 and a grey keeps its brightness. Division by 128 is
    // exact in a float, so equality is a fair test.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s.grade.matrixRows[0][k], 38.0f / 128.0f);
        EXPECT_EQ(s.grade.matrixRows[1][k], 75.0f / 128.0f);
        EXPECT_EQ(s.grade.matrixRows[2][k], 15.0f / 128.0f);
    }
    EXPECT_EQ(s.grade.levelsOn, 0);
    EXPECT_EQ(s.grade.levelScale, 1.0f);
    EXPECT_EQ(s.grade.levelOffset, 2.0f);
}

// Goes from the refusals through the 24-bit depth numbers and the level lists to the finished
// planes, which are built from both.
TEST(DepthOfField, PlanesAndLevels) {
    DepthOfFieldFacts dof;
    dof.on = 1;
    // Equal planes would make the mapping divide by their difference, 0. They are refused only
    // when a blur needs them, so the blur check has to come first.
    dof.zNear = 10.0f;
    dof.zFar = 10.0f;
    // Both blurs 0: nothing, even with unusable planes.
    auto none = depthOfFieldPlanes(dof, 1.0f, 100.0f);
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.value.on, 0);
    dof.nearBlur = 5.0f;
    auto refused = depthOfFieldPlanes(dof, 1.0f, 100.0f);
    EXPECT_EQ(refused.error, "the depth of field has no usable planes: its projection's are 10.000000 and "
                             "10.000000, the camera's 1.000000 and 100.000000");

    dof.zNear = 1.0f;
    dof.zFar = 1000.0f;
    const DepthMapping m = depthMapping(dof.zNear, dof.zFar);
    // Depth is reversed here as well: the near plane gives the largest 24-bit number, 2^24 - 1,
    // and the far plane the smallest used, 1. Distances of 0 and below take the largest.
    EXPECT_EQ(depth24(m, 1.0f), 16777215u);
    EXPECT_EQ(depth24(m, 1000.0f), 1u);
    EXPECT_EQ(depth24(m, 0.0f), 16777215u) << "an infinite depth";
    EXPECT_EQ(depth24(m, -1.0f), 16777215u) << "a negative depth";

    // Four near levels stepping down; a first threshold below 1 gives a single
    // level at depth 1 of opacity 127.
    const DepthLevels four = nearLevels(1000, 400);
    ASSERT_EQ(four.count, 4u);
    // The range is split in three: (1000 - 400) / 3 = 200, so the thresholds are 1000, 800, 600
    // and 400.
    EXPECT_EQ(four.levels[1].threshold, 800u);
    EXPECT_EQ(four.levels[3].opacity, 127u);
    const DepthLevels one = nearLevels(0, 0);
    ASSERT_EQ(one.count, 1u);
    EXPECT_EQ(one.levels[0].threshold, 1u);
    EXPECT_EQ(one.levels[0].opacity, 127u);
    // A far range whose thresholds pass 16,777,215 stops early.
    const DepthLevels far = farLevels(16776700, 16777515); // steps of 271
    // 815 / 3 rounds down to 271. The first two thresholds, 16776700 and 16776971, fit in 24 bits;
    // the third would be 16777242, over the limit, so the list ends at two.
    EXPECT_EQ(far.count, 2u);
    // The first threshold is already one past the limit, so no level is left.
    EXPECT_EQ(farLevels(16777216, 0).count, 0u);

    dof.nearFocus = 50.0f;
    dof.nearBlur = 20.0f;
    dof.farFocus = 400.0f;
    dof.farBlur = 100.0f;
    auto planes = depthOfFieldPlanes(dof, 1.0f, 1000.0f);
    ASSERT_TRUE(planes.ok) << planes.error;
    EXPECT_EQ(planes.value.nearCount, 4u);
    EXPECT_EQ(planes.value.farCount, 4u);
    // The first near plane is the reversed depth of the near focus itself.
    const float n = 1.0f, fz = 1000.0f;
    // Reversed depth at distance d for planes 1 and 1000: it gives 1 at d = 1 and 0 at d = 1000,
    // and about 0.01902 at the near focus of 50. The tolerance leaves room for the rounding to
    // 24-bit steps.
    const float expected = n * fz / (50.0f * (fz - n)) - n / (fz - n);
    EXPECT_NEAR(planes.value.nearPlanes[0], expected, 1e-4f);
    // Opacities are fractions of 128, not of 255.
    EXPECT_EQ(planes.value.nearAlphas[0], 15.0f / 128.0f);
}

// Refusals come first, then a tick that passes. That order matters because a good tick gives its
// arrays away to the stream.
TEST(CharacterTick, ChecksAndMovesThePose) {
    Scene scene = test::frameScene();
    CommandStream stream;
    CharacterTick tick;
    EXPECT_EQ(characterTick(stream, scene, tick).error,
              "a character tick is given for a scene that has no character geometry");
    auto geometry = std::make_shared<SceneCharacterGeometry>();
    geometry->mesh = test::kFrameCarMesh; // 48 indices
    geometry->slotCount = 10;
    // The scene shares this object and holds no copy, so later writes through geometry, such as
    // mesh 99, are what the next tick sees.
    scene.characterGeometry = geometry;
    scene.characterPresent = true;
    struct Case {
        const char* name;
        std::function<void(CharacterTick&)> fill;
        const char* text;
    };
    const Case cases[] = {
        {"empty", [](CharacterTick&) {}, ""},
        {"a table and skin parts",
         [](CharacterTick& t) {
             // A table and skin parts exclude each other; the last case shows that skin parts
             // alone pass.
             t.table.resize(1);
             t.skinParts.resize(1);
         },
         "a character tick has a table and skin parts"},
        {"a range one past the slots",
         [](CharacterTick& t) {
             // Slots run from 0 to 9, and two slots from 9 reach slot 10. The table has the
             // matching 2 entries, so only the range is at fault.
             t.slotRanges = {{9, 2}};
             t.table.resize(2);
         },
         "a character slot range is beyond the scene's 10 slots"},
        {"ranges and table disagree",
         [](CharacterTick& t) {
             // Both ranges fit the scene's slots; only their total, 2 + 1, disagrees with the
             // table's 2.
             t.slotRanges = {{0, 2}, {5, 1}};
             t.table.resize(2);
         },
         "the character's slot ranges hold 3 entries and its table 2"},
        {"a material the scene lacks",
         [](CharacterTick& t) {
             t.draws = {{test::kFrameDrawStates, 0, 3}};
         },
         "a character draw names a material the scene lacks"},
        {"a draw to the mesh's last index",
         [](CharacterTick& t) {
             // A draw is material, first index, index count. 45 + 3 = 48 ends exactly at the end
             // of the mesh and is allowed.
             t.draws = {{1, 45, 3}};
         },
         ""},
        {"one index further",
         [](CharacterTick& t) {
             // The first draw is good and the second ends at 49, so the check has to go through
             // the whole list.
             t.draws = {{1, 0, 3}, {1, 46, 3}};
         },
         "a character draw takes indices beyond the character mesh's"},
        {"skin parts alone", [](CharacterTick& t) { t.skinParts.resize(2); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandStream s;
        CharacterTick t;
        c.fill(t);
        const auto done = characterTick(s, scene, t);
        EXPECT_EQ(done.error, c.text);
    }
    scene.characterGeometry = nullptr;
    // The tick is still empty at this point, so the mesh is checked even when nothing would be
    // drawn.
    geometry->mesh = 99;
    scene.characterGeometry = geometry;
    EXPECT_EQ(characterTick(stream, scene, tick).error, "the character's mesh is not in the scene");

    // A good tick: the draws in the character row, the arrays moved over and
    // given back after the picture.
    geometry->mesh = test::kFrameCarMesh;
    tick.draws = {{1, 0, 6}, {2, 6, 6}};
    tick.slotRanges = {{2, 3}};
    // Three entries for the one range of three slots, as the check demands.
    tick.table.resize(3);
    tick.table[1][4] = 7;
    tick.matrices[2].resize(4);
    tick.tints[1] = {0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_TRUE(characterTick(stream, scene, tick).ok);
    ASSERT_EQ(stream.rows[kCharacterRow].size(), 2u);
    EXPECT_EQ(stream.rows[kCharacterRow][1].mesh, static_cast<std::int32_t>(test::kFrameCarMesh));
    EXPECT_EQ(stream.rows[kCharacterRow][1].firstIndex, 6u);
    EXPECT_EQ(stream.rows[kCharacterRow][1].material, 2);
    EXPECT_EQ(stream.character.table.size(), 3u);
    EXPECT_EQ(stream.character.table[1][4], 7u);
    EXPECT_EQ(stream.character.matrices[2].size(), 4u);
    EXPECT_TRUE(tick.table.empty());
    // Remembers where the moved table lives, to recognise the same memory after it is given back.
    const void* storage = stream.character.table.data();
    // Gives the tick a table of its own before the return. Afterwards the stream holds this
    // one-entry table and the tick the old storage, so the two are swapped and neither buffer is
    // freed.
    tick.table.resize(1);
    returnCharacterStorage(tick, stream);
    EXPECT_EQ(tick.table.data(), storage);
    EXPECT_EQ(stream.character.table.size(), 1u);
}

// The list is capped at 96 lamps, filled in car order. At eight lamps a car that is cars 0 to 11,
// and cars 12 and 13 get none.
TEST(BuildFrame, CarLampsKeepTheFirstNinetySix) {
    Scene scene = test::frameScene();
    while (scene.carSets.size() < sim::kFactsCars) {
        CarSet copy;
        // Only the light trails are copied, which is enough for each car to have its trail lamp.
        copy.lightTrails = scene.carSets[0].lightTrails;
        scene.carSets.push_back(std::move(copy));
    }
    auto facts = std::make_unique<sim::ViewFacts>(test::frameSceneFacts());
    facts->carCount = sim::kFactsCars;
    for (std::size_t j = 0; j < sim::kFactsCars; ++j) {
        facts->cars[j] = facts->cars[0];
        facts->cars[j].statusEffect.kind = 7; // seven headlamps and one trail lamp each: 112 lights
        // Each car stands at x equal to its number, so a lamp's position tells whose it is.
        facts->cars[j].body[12] = static_cast<float>(j);
    }
    RayTracingRecord record;
    gatherCarLamps(record, scene, *facts, 1.0f);
    ASSERT_EQ(record.lights.size(), 96u);
    // Car 0: seven headlamps, then its trail lamp; car 11 ends the list.
    EXPECT_EQ(record.lights[0].position[0], 5.0f);
    EXPECT_EQ(record.lights[1].position[0], -5.0f) << "lamp 1 mirrors the offset";
    EXPECT_EQ(record.lights[0].range, 2800.0f);
    EXPECT_EQ(record.lights[0].cosOuter, 0.8f);
    EXPECT_EQ(record.lights[7].range, 440.0f);
    EXPECT_EQ(record.lights[7].cosOuter, -2.0f) << "a trail lamp is a point light";
    // The colour byte 100 becomes a fraction of 255 and is then scaled by 1.4 and 1.15, about
    // 0.631.
    EXPECT_FLOAT_EQ(record.lights[7].colour[0], 1.0f * (100.0f / 255.0f * 1.4f) * 1.15f);
    EXPECT_EQ(record.lights[95].position[0], 11.0f);
    // A car drawn only wide counts when its extent meets the widened screen.
    facts->carCount = 1;
    facts->cars[0].drawn = 0;
    facts->cars[0].beside = 1;
    // The extent is measured in half-widths of the unwidened screen. At 1.0 it starts outside; at
    // 1.33 its left end, 1.1, is inside, and a partial overlap is enough although 1.4 is not.
    facts->cars[0].besideMinX = 1.1f;
    facts->cars[0].besideMaxX = 1.4f;
    RayTracingRecord narrow;
    gatherCarLamps(narrow, scene, *facts, 1.0f);
    EXPECT_TRUE(narrow.lights.empty());
    // The record can be used again because the first call left it empty, so the eight lamps all
    // come from this call.
    gatherCarLamps(narrow, scene, *facts, 1.33f);
    EXPECT_EQ(narrow.lights.size(), 8u);
}

} // namespace
} // namespace varnel::render
