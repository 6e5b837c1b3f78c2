// The props-and-effects step's own draws: the chain check, the sky, the
// switchable pieces with their tints, the course blocks, and the order of
// the steps.
#include "render/frame/frame_steps.hpp"
#include "step_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::render {
namespace {

using namespace test_steps;

// Each test builds a small scene, runs a step on a fresh command stream and reads back the rows
// that step filled. Mesh numbers encode where a draw came from: 100 plus the piece value for
// props, ten times the block plus the pass for course blocks. propScene() and blockScene() supply
// the geometry, while piece() and setPieces() supply the placements and the values that switch
// them. Refusals are compared by their full text, so rewording a message in the steps breaks a
// test here.
PropPlacement piece(std::uint32_t code, float z) {
    PropPlacement p;
    p.kind = code;
    // The last row holds the translation, so z comes back as world[14] of the recorded transform.
    p.transform = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, z, 1}}};
    return p;
}

// Piece geometry 0 to 7 (mesh 100 + value); geometry 4 has tints 10 to 12 and 5.
std::unique_ptr<Scene> propScene() {
    auto scene = emptyScene();
    for (std::uint32_t v = 0; v < 8; ++v) scene->propParts.push_back(pass(100 + v, {draw(0, 3, 1)}));
    // Five draws, so a shown geometry 4 puts mesh 104 in the row five times. The second has 0 as
    // its third argument, which makes it the untextured one, and that changes the divisor of its
    // tint.
    scene->propParts[4] =
        pass(104, {draw(0, 3, 1, 10), draw(3, 3, 0, 10), draw(6, 3, 1, 11), draw(9, 3, 1, 12), draw(12, 3, 1, 5)});
    return scene;
}

// The case tables count in this order: level 0 is fadeIn, 1 is fadeOut, 2 is blink. A level of 0
// or a variant of -1 hides what it controls.
void setPieces(sim::ViewFacts& f, std::array<std::int32_t, 3> levels, std::array<std::int32_t, 2> variants,
               std::uint8_t set) {
    f.startSignal.fadeIn = levels[0];
    f.startSignal.fadeOut = levels[1];
    f.startSignal.blink = levels[2];
    f.startSignal.sign = variants[0];
    f.startSignal.message = variants[1];
    f.startSignal.reverse = set;
}

TEST(Props, SwitchCodesChooseTheGeometry) {
    auto scene = propScene();
    // No case expects a draw from codes 8, 11, 13 or 19, so placing them checks that they stay
    // hidden. Using the code as z lets a transform be traced back to its placement.
    for (const std::uint32_t code : {0u, 1u, 4u, 7u, 8u, 11u, 12u, 13u, 19u, 20u, 21u})
        scene->propPlacements.push_back(piece(code, static_cast<float>(code)));
    sim::ViewFacts f = cameraFacts();
    struct Case {
        std::array<std::int32_t, 3> levels;
        std::array<std::int32_t, 2> variants;
        std::uint8_t set;
        std::vector<std::int32_t> meshes;
    };
    const Case cases[] = {
        {{0, 0, 0}, {-1, -1}, 0, {}},
        {{0, 1, 0}, {-1, -1}, 0, {100}}, // code 0 follows level 1
        {{1, 0, 0}, {-1, -1}, 0, {101}}, // code 1 follows level 0
        {{0, 0, 1}, {-1, -1}, 0, {104, 104, 104, 104, 104}},
        {{0, 0, 0}, {3, 6}, 0, {103, 106}}, // codes 7 and 12 draw their variants
        {{0, 0, 0}, {3, 6}, 1, {103, 106}}, // codes 20 and 21
        {{0, 0, 0}, {2, -1}, 1, {102}},
    };
    for (const Case& c : cases) {
        // All six fields are rewritten for each case, so nothing carries over in the shared facts.
        setPieces(f, c.levels, c.variants, c.set);
        CommandStream s = cameraStream();
        const StepResult r = propDraws(s, *scene, f);
        ASSERT_TRUE(r.ok) << r.error;
        std::vector<std::int32_t> got;
        for (const DrawCommand& d : s.rows[kPropsRow]) got.push_back(d.mesh);
        EXPECT_EQ(got, c.meshes);
        ASSERT_EQ(s.litConstants.size(), 1u) << "one block even when no piece is shown";
        EXPECT_EQ(s.litConstants[0].coursePiece, 1u);
    }
    setPieces(f, {0, 0, 0}, {3, 6}, 1);
    CommandStream s = cameraStream();
    ASSERT_TRUE(propDraws(s, *scene, f).ok);
    // Eleven pieces are placed and two are shown, yet there are only three transforms: hidden
    // placements take no slot.
    ASSERT_EQ(s.transforms.size(), 3u);
    EXPECT_EQ(s.transforms[1].world[14], 20.0f) << "code 20's placement";
    EXPECT_EQ(s.transforms[1].world, s.transforms[1].previousWorld) << "props do not move";
}

TEST(Props, TintsFromTheLevelsAndTheMaterial) {
    auto scene = propScene();
    scene->propPlacements.push_back(piece(4, 0));
    sim::ViewFacts f = cameraFacts();
    // Blink must not be 0, or code 4 would draw nothing. Tint 10 reads level 128, tint 11 reads
    // 255 and tint 12 reads 1.
    setPieces(f, {128, 255, 1}, {-1, -1}, 0);
    CommandStream s = cameraStream();
    ASSERT_TRUE(propDraws(s, *scene, f).ok);
    const std::vector<DrawCommand>& row = s.rows[kPropsRow];
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0].tint, (Float4{1.0f, 1.0f, 1.0f, 1.0f})) << "level 128 over 128 (textured)";
    EXPECT_EQ(row[1].tint, (Float4{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f})) << "untextured";
    // 255 / 128 = 1.9921875 is exact in a float, and tints above 1 are not clamped.
    EXPECT_EQ(row[2].tint, (Float4{1.9921875f, 1.9921875f, 1.9921875f, 1.0f})) << "level 255";
    EXPECT_EQ(row[3].tint[0], 1.0f / 128.0f);
    EXPECT_EQ(row[4].tint, (Float4{1.0f, 1.0f, 1.0f, 1.0f})) << "tint 5: 128";
    for (const DrawCommand& d : row) EXPECT_EQ(d.lit, 0u);
}

TEST(Props, APieceValueBeyondTheGeometryIsRefused) {
    auto scene = propScene();
    scene->propPlacements.push_back(piece(1, 0));
    scene->propPlacements.push_back(piece(7, 0));
    sim::ViewFacts f = cameraFacts();
    // Variant 8 is one past the last geometry, 7. Code 1 is placed first and shown by fadeIn, so
    // its draw is already recorded when code 7 is refused. A caller therefore can't take the
    // stream as untouched after a failure.
    setPieces(f, {1, 0, 0}, {8, -1}, 0);
    CommandStream s = cameraStream();
    const StepResult r = propDraws(s, *scene, f);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the props' piece value 8 names no geometry of the scene's 8");
    EXPECT_EQ(s.rows[kPropsRow].size(), 1u) << "the refused piece added nothing";
}

TEST(Sky, RecordsOneZeroTwo) {
    auto scene = emptyScene();
    // With two passes the missing third is skipped without error; once it is added, its mesh 52
    // comes last.
    scene->skyPasses = {pass(50, {draw(0, 3, 1)}), pass(51, {draw(0, 3, 1), draw(3, 3, 2)})};
    CommandStream s = cameraStream();
    skyDraws(s, *scene, cameraFacts());
    std::vector<std::int32_t> got;
    for (const DrawCommand& d : s.rows[kSkyRow]) got.push_back(d.mesh);
    EXPECT_EQ(got, (std::vector<std::int32_t>{51, 51, 50}));
    scene->skyPasses.push_back(pass(52, {draw(0, 3, 1)}));
    CommandStream t = cameraStream();
    skyDraws(t, *scene, cameraFacts());
    EXPECT_EQ(t.rows[kSkyRow].back().mesh, 52);
}

std::unique_ptr<Scene> blockScene() {
    auto scene = emptyScene();
    scene->blockPasses.resize(3);
    for (std::uint32_t b = 0; b < 3; ++b) {
        scene->blockPasses[b][0] = pass(10 * b, {draw(0, 3, 1), draw(3, 3, 2)});
        scene->blockPasses[b][1] = pass(10 * b + 1, {draw(0, 6, 1)});
    }
    PassDraw glass = draw(6, 6, 3);
    glass.windowGlass = 1;
    // The position is stored as float bits in unsigned words. Assigning the floats directly would
    // convert their values instead of keeping the bits.
    glass.redrawPosition = {std::bit_cast<std::uint32_t>(0.0f), std::bit_cast<std::uint32_t>(-10.0f),
                            std::bit_cast<std::uint32_t>(10.0f)};
    // Appended last, the glass is the third draw of block 2, and so index 2 of the row when that
    // block is drawn first.
    scene->blockPasses[2][0].draws.push_back(glass);
    return scene;
}

TEST(CourseBlocks, LastListedFirstAndTheWindowGlassShift) {
    const auto scene = blockScene();
    sim::ViewFacts f = cameraFacts();
    f.blockCount = 2;
    f.blocks[0].block = 0;
    f.blocks[1].block = 2;
    CommandStream s = cameraStream();
    ASSERT_TRUE(courseBlockDraws(s, *scene, f).ok);
    std::vector<std::int32_t> pass0, pass1;
    for (const DrawCommand& d : s.rows[kCourse0Row]) pass0.push_back(d.mesh);
    for (const DrawCommand& d : s.rows[kCourse1Row]) pass1.push_back(d.mesh);
    EXPECT_EQ(pass0, (std::vector<std::int32_t>{20, 20, 20, 0, 0}));
    EXPECT_EQ(pass1, (std::vector<std::int32_t>{21, 1}));
    EXPECT_EQ(s.rows[kCourse0Row][0].uvShift, (std::array<float, 2>{0.0f, 0.0f}));
    // The anchor lies ahead and up (y negative is down here): bearing 0 (negated), elevation -pi/4.
    const std::array<float, 2> shift = s.rows[kCourse0Row][2].uvShift;
    // Float comparison takes -0.0 and 0.0 as equal, so either sign passes.
    EXPECT_EQ(shift[0], -0.0f);
    // Elevation is divided by pi, so -pi/4 gives -0.25. Bearing is divided by a full turn, so the
    // quarter turn below gives 0.25.
    EXPECT_NEAR(shift[1], -0.25f, 1e-6f);
    EXPECT_EQ(directionShift({0, 0, 0}, {-1, 0, 0}), (std::array<float, 2>{0.25f, 0.0f})) << "a quarter turn left";

    // Block 3 is one past the last, 2. Block 0 is still listed and valid, and even its draws must
    // stay out of the row.
    f.blocks[1].block = 3;
    CommandStream t = cameraStream();
    const StepResult r = courseBlockDraws(t, *scene, f);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the course's block list names block 3, and the scene has 3");
    EXPECT_TRUE(t.rows[kCourse0Row].empty()) << "refused before anything is appended";
}

TEST(PropsAndEffects, TheChainCheckComesFirst) {
    auto scene = blockScene();
    scene->animation.chains.push_back({1, false, 0});
    scene->animation.variants = {2, 2, 2, 2, 2, 2, 2, 2};
    sim::ViewFacts f = cameraFacts();
    f.blockCount = 1;
    // 8 and 14 are the highest chain numbers accepted; 9 and 15 are one past them. One bad number
    // is enough to refuse the frame, and the message names both.
    const struct {
        std::uint32_t small, big;
        const char* text;
    } cases[] = {
        {8, 14, ""},
        {9, 0,
         "the props' animated pictures name chain 9 of the small patch and 0 of the big, which the game has no "
         "such chain of"},
        {0, 15,
         "the props' animated pictures name chain 0 of the small patch and 15 of the big, which the game has "
         "no such chain of"},
    };
    for (const auto& c : cases) {
        f.startSignal.signalPhase = c.small;
        f.startSignal.signalCar = c.big;
        CommandStream s = cameraStream();
        const StepResult r = propsAndEffects(s, contextOf(*scene, f));
        EXPECT_EQ(r.error, c.text);
        // Block 0 would fill this row, so an empty row shows that the check ran before the course
        // was drawn.
        EXPECT_EQ(s.rows[kCourse0Row].empty(), !r.ok) << "a refused frame appends nothing";
        if (r.ok) {
            EXPECT_EQ(s.rows[kCourse0Row][0].material, 2) << "small chain 8 picks its eighth variant";
        }
    }
    auto plain = blockScene();
    // signalCar still holds 15 from the last case, so both chain numbers are out of range here.
    f.startSignal.signalPhase = 1000;
    CommandStream s = cameraStream();
    EXPECT_TRUE(propsAndEffects(s, contextOf(*plain, f)).ok) << "no animated pictures: no check";
}

} // namespace
} // namespace varnel::render
