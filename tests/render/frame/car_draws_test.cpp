// A race car's draws: parts by level and visibility, shared slot transforms,
// tints, the reflection overlay, the shadow, and the refusals.
#include "render/frame/frame_steps.hpp"
#include "step_fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::render {
namespace {

using namespace test_steps;

// The visibility modes as the tests use them: 0 is drawn regardless, 1 and 2 depend on whether the
// wheel's face is seen, and 3 needs a reflection. Kind 0 takes the body's transform, 1 a wheel's
// and 2 a hub's.
CarDraw part(std::uint8_t kind, std::uint8_t index, std::uint8_t mode, std::uint8_t glass, CoursePass body,
             CoursePass environment = {}) {
    CarDraw p;
    p.transformKind = kind;
    p.transformIndex = index;
    p.drawMode = mode;
    p.flag = glass;
    p.pass = std::move(body);
    p.environment = std::move(environment);
    return p;
}

// Model 7 at level 4: a body of three draws (tint 10 untextured, tint 10
// textured, tint 3), wheel 0, hub 1, glass, a reflection-only part and a
// second part of wheel 0; a shadow of mesh 20 and a lift of 2.
std::unique_ptr<Scene> carScene() {
    // Every part has a mesh number of its own except the wheel's overlay, which repeats 12, so a
    // list of meshes is enough to tell which parts were drawn and in what order.
    auto scene = emptyScene();
    CarSet set;
    set.model = 7;
    set.levels[4] = {
        part(0, 0, 0, 0, pass(10, {draw(0, 3, 0, 10), draw(3, 3, 1, 10), draw(6, 3, 1, 3)}), pass(11, {draw(0, 6, 2)})),
        part(1, 0, 0, 0, pass(12, {draw(0, 3, 1)}), pass(12, {draw(3, 3, 2)})),
        part(2, 1, 0, 0, pass(13, {draw(0, 3, 1)})),
        part(0, 0, 0, 1, pass(14, {draw(0, 3, 1)})),
        part(0, 0, 3, 0, pass(15, {draw(0, 3, 1)})),
        part(1, 0, 0, 0, pass(16, {draw(0, 3, 1)}))};
    // Level 0 holds the same wheel twice, mesh 30 for visibility 1 and mesh 31 for visibility 2,
    // so the mesh drawn gives away the choice made.
    set.levels[0] = {part(1, 0, 1, 0, pass(30, {draw(0, 3, 1)})), part(1, 0, 2, 0, pass(31, {draw(0, 3, 1)}))};
    set.shadow = pass(20, {draw(0, 12, 0)});
    // Used as the shadow's lift in the height worked out below.
    set.wheelRadius = 2.0f;
    scene->carSets.push_back(std::move(set));
    return scene;
}

// Values the tests trace: the car stands at z 50, its wheels at heights 1 to 4, and its model
// matches the set's, without which the draws are refused.
sim::ViewFacts carFacts() {
    sim::ViewFacts f = cameraFacts();
    f.carCount = 1;
    sim::CarFacts& car = f.cars[0];
    car.model = 7;
    car.zero = 6; // level 6 draws as level 4
    car.drawn = 1;
    car.body = translation(0, 0, 50);
    // The colour that draws of tint 10 take. Its top byte, 0x80, is read over 128 and gives the
    // alpha of 1.0.
    car.tints[0] = 0x80FFFFFFu;
    car.reflection.mode = 1;
    for (int k = 0; k < 4; ++k) car.wheels[k].point = {1.0f, static_cast<float>(k + 1), 3.0f, 0.0f};
    return f;
}

// Reduces a row to its mesh numbers, so one comparison checks which parts were drawn, how many and
// in which order.
std::vector<std::int32_t> meshes(const std::vector<DrawCommand>& row) {
    std::vector<std::int32_t> out;
    for (const DrawCommand& c : row) out.push_back(c.mesh);
    return out;
}
// The same for the transform indices, which show the parts that share a slot.
std::vector<std::uint32_t> transformsOf(const std::vector<DrawCommand>& row) {
    std::vector<std::uint32_t> out;
    for (const DrawCommand& c : row) out.push_back(c.transform);
    return out;
}

TEST(CarDraws, PartsSlotsTintsReflectionAndShadow) {
    const auto scene = carScene();
    const sim::ViewFacts facts = carFacts();
    CommandStream s = cameraStream();
    ASSERT_TRUE(raceCarDraws(s, *scene, facts, nullptr, 1.0f).ok);

    // The body part gives three commands, one per draw; the others give one each. Mesh 14 is
    // missing because glass goes to a row of its own.
    EXPECT_EQ(meshes(s.rows[kCarBodiesRow]), (std::vector<std::int32_t>{10, 10, 10, 12, 13, 15, 16}));
    EXPECT_EQ(transformsOf(s.rows[kCarBodiesRow]), (std::vector<std::uint32_t>{1, 1, 1, 2, 3, 1, 2}))
        << "every part of a slot shares its transform";
    EXPECT_EQ(meshes(s.rows[kCarGlassRow]), (std::vector<std::int32_t>{14}));
    // Only the parts with an environment pass appear, and they reuse the transforms of the parts
    // they cover.
    EXPECT_EQ(meshes(s.rows[kCarEnvironmentRow]), (std::vector<std::int32_t>{11, 12}));
    EXPECT_EQ(transformsOf(s.rows[kCarEnvironmentRow]), (std::vector<std::uint32_t>{1, 2}));

    const std::vector<DrawCommand>& body = s.rows[kCarBodiesRow];
    EXPECT_EQ(body[0].tint, (Float4{1.0f, 1.0f, 1.0f, 1.0f})) << "tint 10 untextured: 255 / 255";
    // A textured draw reads the colour over 128, so 255 comes out just under 2. The fraction is
    // exact in a float, which allows the equality test.
    EXPECT_EQ(body[1].tint, (Float4{1.9921875f, 1.9921875f, 1.9921875f, 1.0f})) << "tint 10 textured: 255 / 128";
    EXPECT_EQ(body[2].tint, (Float4{1.0f, 1.0f, 1.0f, 1.0f})) << "tint 3 names no tint";
    EXPECT_EQ(body[2].firstIndex, 6u);
    EXPECT_EQ(body[2].material, 1);

    // One block of constants serves the whole car, so every body command points at block 0.
    ASSERT_EQ(s.litConstants.size(), 1u);
    EXPECT_EQ(s.litConstants[0].lightKind, 0x40000000u);
    EXPECT_EQ(s.litConstants[0].environmentMode, 1u);
    for (const DrawCommand& c : body) EXPECT_EQ(c.lit, 0u);

    ASSERT_EQ(s.rows[kShadowsRow].size(), 1u);
    const DrawCommand& shadow = s.rows[kShadowsRow][0];
    EXPECT_EQ(shadow.mesh, 20);
    EXPECT_EQ(shadow.indexCount, 12u);
    EXPECT_EQ(shadow.tint, (Float4{0.0f, 0.0f, 0.0f, 0.5f}));
    // Slots are handed out at first use: body 1, wheel 2, hub 3, shadow 4. Index 0 is not the
    // car's.
    ASSERT_EQ(s.transforms.size(), 5u);
    EXPECT_EQ(shadow.transform, 4u);
    // The mean of 1, 2, 3 and 4 is 2.5; with the lift of 2 and less 1.2 the shadow stands at 3.3.
    // The sum is grouped on purpose: the comparison is exact, and floats added in another order
    // may differ in the last bit.
    const float y = (((1.0f + 2.0f) + 3.0f) + 4.0f) * 0.25f;
    EXPECT_EQ(s.transforms[4].world[13], (y + 2.0f) - 1.2f) << "wheels' mean height, the lift, less 1.2";
    EXPECT_EQ(s.transforms[4].world[14], 50.0f);

    EXPECT_EQ(s.transforms[2].world[12], 1.0f) << "wheel 0 stands at its position in the car";
    EXPECT_EQ(s.transforms[2].world[13], 1.0f);
    // The body's 50 plus the wheel's own 3.
    EXPECT_EQ(s.transforms[2].world[14], 53.0f);
    for (const StreamTransform& t : s.transforms) EXPECT_EQ(t.world, t.previousWorld) << "no previous facts";
}

TEST(CarDraws, NoReflectionNoOverlayAndAPosedShadowOfScaleZeroIsNotDrawn) {
    const auto scene = carScene();
    sim::ViewFacts facts = carFacts();
    // Without a reflection mesh 15 and both overlays must go, while the ordinary parts keep their
    // order.
    facts.cars[0].reflection.mode = 0;
    facts.cars[0].frameFlag = 1; // a posed shadow
    facts.cars[0].spin16 = 0.0f; // of scale 0
    CommandStream s = cameraStream();
    ASSERT_TRUE(raceCarDraws(s, *scene, facts, nullptr, 1.0f).ok);
    EXPECT_EQ(meshes(s.rows[kCarBodiesRow]), (std::vector<std::int32_t>{10, 10, 10, 12, 13, 16}))
        << "the reflection-only part is skipped";
    EXPECT_TRUE(s.rows[kCarEnvironmentRow].empty());
    EXPECT_TRUE(s.rows[kShadowsRow].empty());
    EXPECT_EQ(s.litConstants[0].environmentMode, 0u);

    // The scale is taken over 21, so 21 gives a factor of 1 and the shadow appears again.
    facts.cars[0].spin16 = 21.0f;
    CommandStream t = cameraStream();
    ASSERT_TRUE(raceCarDraws(t, *scene, facts, nullptr, 1.0f).ok);
    ASSERT_EQ(t.rows[kShadowsRow].size(), 1u);
    const Matrix16& m = t.transforms[t.rows[kShadowsRow][0].transform].world;
    EXPECT_EQ((std::array<float, 4>{m[4], m[5], m[6], m[7]}), (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}))
        << "a posed shadow's second row is the scale over 21";
}

TEST(CarDraws, WheelFacesChooseBetweenVisibilityOneAndTwo) {
    auto scene = carScene();
    sim::ViewFacts facts = carFacts();
    // Selects level 0, whose two wheel parts exclude each other.
    facts.cars[0].zero = 0;
    // A face of three equal points has no area, which a race counts as seen.
    CommandStream seen = cameraStream();
    ASSERT_TRUE(raceCarDraws(seen, *scene, facts, nullptr, 1.0f).ok);
    // With the face seen, only the part of visibility 2 is drawn.
    EXPECT_EQ(meshes(seen.rows[kCarBodiesRow]), (std::vector<std::int32_t>{31}));

    facts.cars[0].defaultOne = 0; // no face test: the level counts as holding no visibility-2 part
    CommandStream untested = cameraStream();
    ASSERT_TRUE(raceCarDraws(untested, *scene, facts, nullptr, 1.0f).ok);
    EXPECT_EQ(meshes(untested.rows[kCarBodiesRow]), (std::vector<std::int32_t>{30}));
}

TEST(CarDraws, ShownCarsAndTheirPreviousEntries) {
    const auto scene = carScene();
    sim::ViewFacts facts = carFacts();
    facts.cars[0].drawn = 0;
    facts.cars[0].beside = 1;
    // The extent starts beyond the 1.0 of the normal window but within 1.33, so widening the
    // window alone decides whether the car is drawn.
    facts.cars[0].besideMinX = 1.1f;
    facts.cars[0].besideMaxX = 1.4f;
    CommandStream narrow = cameraStream();
    ASSERT_TRUE(raceCarDraws(narrow, *scene, facts, nullptr, 1.0f).ok);
    EXPECT_TRUE(narrow.rows[kCarBodiesRow].empty()) << "outside the 4:3 window";
    CommandStream wide = cameraStream();
    ASSERT_TRUE(raceCarDraws(wide, *scene, facts, nullptr, 1.33f).ok);
    EXPECT_FALSE(wide.rows[kCarBodiesRow].empty()) << "inside the widened window";

    facts.cars[0].drawn = 1;
    // Copied after drawn is set, so the car is shown in both facts and only its position differs.
    sim::ViewFacts before = facts;
    before.cars[0].body = translation(0, 0, 40);
    CommandStream moved = cameraStream();
    ASSERT_TRUE(raceCarDraws(moved, *scene, facts, &before, 1.0f).ok);
    // Transform 1 is the body's. It carries both places, 40 and 50, and so the car's motion
    // between the pictures.
    EXPECT_EQ(moved.transforms[1].previousWorld[14], 40.0f);
    EXPECT_EQ(moved.transforms[1].world[14], 50.0f);

    // The jump serial no longer matches, so the old place is ignored and the previous matrix
    // equals the current one.
    before.cars[0].jumps = 1; // the car jumped: no motion
    CommandStream jumped = cameraStream();
    ASSERT_TRUE(raceCarDraws(jumped, *scene, facts, &before, 1.0f).ok);
    EXPECT_EQ(jumped.transforms[1].previousWorld, jumped.transforms[1].world);
}

// The transforms a picture made are the next picture's "before": read where
// that picture made them, worked out where it did not, never when the car
// has no previous entry; the stream is the same either way.
TEST(CarDraws, APicturesTransformsServeTheNextAsItsBefore) {
    const auto scene = carScene();
    sim::ViewFacts before = carFacts();
    before.cars[0].body = translation(0, 0, 40);
    // Each wheel turns by a different amount between the two facts, so a matrix taken from the
    // wrong picture or wheel would not compare equal.
    for (int k = 0; k < 4; ++k) before.cars[0].wheels[k].angle = 0.3f * static_cast<float>(k + 1);
    sim::ViewFacts facts = carFacts();
    for (int k = 0; k < 4; ++k) facts.cars[0].wheels[k].angle = 0.5f * static_cast<float>(k + 1);

    CarTransformList first;
    CommandStream earlier = cameraStream();
    // The last argument is filled with the transforms this picture makes; the one before it, null
    // here, is the record of the picture before.
    ASSERT_TRUE(raceCarDraws(earlier, *scene, before, nullptr, 1.0f, nullptr, &first).ok);
    // The body is bit 0, wheel k bit 1 + k and hub k bit 5 + k, so hub 1 is bit 6. Only slots that
    // a part or the shadow used are marked.
    EXPECT_EQ(first[0].made, 1u << 0 | 1u << 1 | 1u << 6 | 1u << kCarShadowTransform) << "body, wheel 0, hub 1, shadow";
    EXPECT_EQ(first[1].made, 0u) << "no second car";

    CommandStream alone = cameraStream();
    ASSERT_TRUE(raceCarDraws(alone, *scene, facts, &before, 1.0f).ok);
    CarTransformList second;
    CommandStream remembered = cameraStream();
    ASSERT_TRUE(raceCarDraws(remembered, *scene, facts, &before, 1.0f, &first, &second).ok);
    ASSERT_EQ(remembered.transforms.size(), alone.transforms.size());
    for (std::size_t t = 0; t < alone.transforms.size(); ++t) {
        EXPECT_EQ(remembered.transforms[t].world, alone.transforms[t].world) << t;
        EXPECT_EQ(remembered.transforms[t].previousWorld, alone.transforms[t].previousWorld) << t;
        // Indices can be compared across pictures because both draw the same parts in the same
        // order and so hand out the same slots.
        EXPECT_EQ(remembered.transforms[t].previousWorld, earlier.transforms[t].world) << t;
    }
    EXPECT_EQ(second[0].made, first[0].made);

    // The record is what is read: a slot it does not hold is worked out.
    CarTransformList marked = first;
    // 99 is a value no real matrix here has, planted to show where the record is read. Both slots
    // get it, but hub 1's bit is then cleared, so its planted value must not turn up.
    marked[0].matrices[1][12] = 99.0f;
    marked[0].matrices[6][12] = 99.0f;
    marked[0].made = static_cast<std::uint16_t>(marked[0].made & ~(1u << 6));
    CommandStream read = cameraStream();
    ASSERT_TRUE(raceCarDraws(read, *scene, facts, &before, 1.0f, &marked, nullptr).ok);
    std::vector<float> shifts;
    for (const StreamTransform& t : read.transforms) shifts.push_back(t.previousWorld[12]);
    EXPECT_EQ(std::count(shifts.begin(), shifts.end(), 99.0f), 1) << "wheel 0's, not hub 1's";

    // A car that jumped has no before: the record is not read.
    before.cars[0].jumps = 1;
    // Wheel 0 is still marked in the record, so only the jump check keeps the 99 out.
    CommandStream jumped = cameraStream();
    ASSERT_TRUE(raceCarDraws(jumped, *scene, facts, &before, 1.0f, &marked, nullptr).ok);
    for (const StreamTransform& t : jumped.transforms) EXPECT_EQ(t.previousWorld, t.world);
}

TEST(CarDraws, AWheelIndexPastTheFourWheelsTakesTheBodysSlot) {
    auto scene = carScene();
    // Indices 7 and 9 lie outside the wheels 0 to 3, and kind 3 is neither wheel nor hub. All fall
    // back to the body's transform 1. Mesh 11 needs a seen face, and is left out.
    scene->carSets[0].levels[4] = {
        part(0, 0, 0, 0, pass(10, {draw(0, 3, 1)})), part(1, 7, 2, 0, pass(11, {draw(0, 3, 1)})),
        part(2, 9, 0, 0, pass(12, {draw(0, 3, 1)})), part(3, 2, 0, 0, pass(13, {draw(0, 3, 1)}))};
    CommandStream s = cameraStream();
    ASSERT_TRUE(raceCarDraws(s, *scene, carFacts(), nullptr, 1.0f).ok);
    EXPECT_EQ(meshes(s.rows[kCarBodiesRow]), (std::vector<std::int32_t>{10, 12, 13})) << "no face seen for wheel 7";
    EXPECT_EQ(transformsOf(s.rows[kCarBodiesRow]), (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST(CarDraws, Refusals) {
    auto scene = carScene();
    // Brings the scene to 14 car sets, indices 0 to 13, so that index 14 is the first without one.
    for (int k = 1; k < 14; ++k) {
        CarSet copy;
        copy.model = 7;
        scene->carSets.push_back(std::move(copy));
    }
    sim::ViewFacts facts = carFacts();
    // The good car each refusal starts from, changed in one field at most, so a single check is
    // hit.
    const sim::CarFacts car = facts.cars[0];
    struct Case {
        sim::CarFacts car;
        std::uint32_t index;
        const char* text;
    };
    sim::CarFacts otherModel = car;
    otherModel.model = 9;
    sim::CarFacts menusMap = car;
    menusMap.reflection.mode = 4;
    const Case cases[] = {
        {car, 14, "car 14 is in the race, and the scene has 14 cars"},
        {otherModel, 0, "car 0 is model 9, and the scene's car 0 is model 7"},
        {menusMap, 0, "car 0 reflects the menus' map, and the scene holds none"},
    };
    for (const Case& c : cases) {
        CommandStream s = cameraStream();
        // Called directly, since the index is then free to pass the end of the cars. The same car
        // serves as current and previous.
        const StepResult r = drawCar(s, *scene, facts, c.car, c.car, c.index, false);
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.text);
        // A refusal must come before the first draw is added, leaving no half-drawn car in the
        // row.
        EXPECT_TRUE(s.rows[kCarBodiesRow].empty());
    }
}

} // namespace
} // namespace varnel::render
