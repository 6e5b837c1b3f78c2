// The shot camera, heading and light, the figures' poses and the title
// level; and the menus' figure drawn as screen triangles.
#include "ui/character/figure_animation.hpp"
#include "ui/character/shot_poses.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::ui {
namespace {

// Pins the shot and figure functions to worked values, comparing bits where the sign of a zero or
// the last rounding counts. lookingDownZ feeds both the camera tests and FigureFixture, so a
// change to its eye or focal length also moves the pixel positions expected further down. tenBones
// and trackOf are built to match, and the track tests then break one count at a time. The figure
// tests pass a skeleton, a pose and a camera through animateFigure and read the screen triangles
// it leaves.
std::uint32_t poseBits(float v) { return std::bit_cast<std::uint32_t>(v); }

CameraRow lookingDownZ() {
    CameraRow row;
    row.eye = {0.0f, 0.0f, -10.0f};
    row.focalLength = 320.0f;
    row.target = {0.0f, 0.0f, 0.0f};
    row.up = {0.0f, 10.0f, -10.0f};
    return row;
}

TEST(ShotCamera, AxesFieldsOfViewAndWords) {
    const ShotCamera c = rowCamera(lookingDownZ(), {1.0f, 2.0f, 0.25f, -0.0f});
    // The rows are the right, up and forward axes and then the eye. Right is -x and up is -y here,
    // which sets the signs of the screen positions in the figure tests.
    EXPECT_EQ(c.cameraToWorld, (Matrix4{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1}));
    // The tangent of the half angle is 1, a field of 90 degrees. The expected value goes through
    // the same atanFloat, so the bits can be compared.
    EXPECT_EQ(poseBits(c.horizontalFov), poseBits(2.0f * core::atanFloat(1.0f)));
    EXPECT_EQ(poseBits(c.verticalFov), poseBits(2.0f * core::atanFloat(112.0f / 640.0f)));
    EXPECT_EQ(c.k2, poseBits(0.25f));
    // The sign of -0 survives only if the word is carried over as bits.
    EXPECT_EQ(c.k3, 0x80000000u);
    // The heading of a camera looking along +x.
    CameraRow side = lookingDownZ();
    side.target = {5.0f, 0.0f, -10.0f};
    // The eye-to-target step is (5, 0, 0). x is the first argument and z the second, so heading 0
    // looks along +z and this one is a quarter turn.
    EXPECT_EQ(poseBits(cameraHeading(side)), poseBits(core::atan2f(5.0f, 0.0f)));
}

TEST(ShotCamera, ATargetOnTheEyeGivesZeroAxesAndKeepsTheEye) {
    CameraRow row = lookingDownZ();
    row.target = row.eye;
    const ShotCamera c = rowCamera(row, {1.0f, 1.0f, 0.0f, 0.0f});
    // The view direction has length 0, and dividing by it would give NaN, which fails this
    // comparison. The loop covers the three axis rows; the eye's row is checked after it.
    for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(c.cameraToWorld[k], 0.0f) << k;
    EXPECT_EQ(c.cameraToWorld[14], -10.0f);
    EXPECT_EQ(c.cameraToWorld[15], 1.0f);
}

TEST(ShotLight, BlocksByTheSwitchTickAndTheLightsMatrices) {
    ShotLightRecord r;
    r.present = 1;
    r.track = 3;
    r.vertexAnimation = 7;
    r.figureTrack0 = 4;
    r.figureTrack1 = -1;
    // Different fills show which block was taken; 0 would mean neither.
    r.blockA.fill(1);
    r.blockB.fill(2);
    r.position = {1, 2, 3};
    r.lightsPresent = 1;
    // Three directions come first, then three colours from word 9, (1, 2, 4) being the first, and
    // the last three words are the constant colour.
    r.lightWords = {0, 3, -4, 2, 0, 0, 0, 0, 0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f};
    struct Case {
        std::uint16_t switchTick;
        std::uint32_t row;
        std::uint8_t hidden;
    };
    // Block B starts after the switch tick, not on it: row 30 still gives A and row 31 gives B. A
    // switch tick of 0 means no switch, so row 500 stays with A.
    for (const Case& c : {Case{30, 0, 1}, Case{30, 30, 1}, Case{30, 31, 2}, Case{0, 500, 1}}) {
        r.switchTick = c.switchTick;
        const ShotLight l = buildShotLight(r, c.row);
        EXPECT_EQ(l.hidden[0], c.hidden) << c.switchTick << " " << c.row;
        EXPECT_EQ(l.row, c.row);
    }
    const ShotLight l = buildShotLight(r, 5);
    // Track 0 is the low byte and track 1 the high byte, where -1 becomes 0xFF.
    EXPECT_EQ(l.figureTracks, 0xFF04);
    EXPECT_EQ(l.track, 3);
    EXPECT_EQ(l.vertexAnimation, 7);
    EXPECT_EQ(l.position, r.position);
    // (0, 3, -4) becomes (0, -0.6, 0.8); (2, 0, 0) becomes (1, -0, -0); a
    // zero direction stays zero. Column i is direction i.
    EXPECT_EQ(l.lightDirections[0], 0.0f);
    // Directions are scaled to length 1 with y and z negated and x kept: (0, 3, -4) has length 5,
    // so y is -3/5 and z is 4/5.
    EXPECT_EQ(l.lightDirections[4], -0.6f);
    EXPECT_EQ(l.lightDirections[8], 0.8f);
    EXPECT_EQ(l.lightDirections[1], 1.0f);
    EXPECT_EQ(l.lightDirections[2], 0.0f);
    // Compared as bits because -0 == 0: y is negated even when it is zero.
    EXPECT_EQ(poseBits(l.lightDirections[5]), 0x80000000u);
    // Colours come out halved: 1 gives 0.5, 4 gives 2 and the constant 0.5 gives 0.25.
    EXPECT_EQ(l.lightColours[0], 0.5f);
    EXPECT_EQ(l.lightColours[2], 2.0f);
    EXPECT_EQ(l.lightColours[12], 0.25f);
    EXPECT_EQ(l.lightColours[3], 0.0f);
    // Without its present byte only the track bytes come.
    r.present = 0;
    const ShotLight absent = buildShotLight(r, 5);
    EXPECT_EQ(absent.figureTracks, 0xFF04);
    // The record still says 7, row 5 and a block of ones, so 0xFF, 0 and 0 are the values of an
    // absent record and not copies.
    EXPECT_EQ(absent.vertexAnimation, 0xFF);
    EXPECT_EQ(absent.row, 0u);
    EXPECT_EQ(absent.hidden[0], 0);
}

// A chain in which each bone hangs one unit along y from the one before. Only bone 0 is flagged
// for translation, which agrees with the single translation per frame that trackOf writes.
CharacterSkeleton tenBones() {
    CharacterSkeleton s;
    for (std::int16_t k = 0; k < 10; ++k) {
        s.parents.push_back(static_cast<std::int16_t>(k - 1));
        s.translationFlags.push_back(k == 0 ? 1 : 0);
        s.restOffsets.push_back({0.0f, 1.0f, 0.0f, 0.0f});
        s.pivots.push_back({});
    }
    return s;
}

// Rotations are stored frame by frame, bones in order within a frame. The angles grow with both
// indices and the translation's x is the frame number, so two frames of one track cannot pass for
// each other.
FigureTrack trackOf(std::uint32_t bones, std::uint32_t frames) {
    FigureTrack t;
    t.boneCount = bones;
    t.frameCount = frames;
    t.translationsPerFrame = 1;
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t b = 0; b < bones; ++b)
            t.rotations.push_back({static_cast<std::uint16_t>(f * 900), static_cast<std::uint16_t>(b * 300), 0});
        t.translations.push_back({static_cast<float>(f), 0.0f, 0.0f, 0.0f});
    }
    return t;
}

TEST(FigureTracks, FramesWrapAndMalformedTracksGiveNothing) {
    const CharacterSkeleton s = tenBones();
    const std::vector<FigureTrack> tracks = {trackOf(10, 4), trackOf(11, 4), trackOf(10, 0)};
    // Frame 9 of a 4-frame track is 9 mod 4 = 1. The comparison with frame 2 shows that poses do
    // differ between frames.
    EXPECT_EQ(sampleFigureTrack(s, tracks, 0, 9), sampleFigureTrack(s, tracks, 0, 1));
    EXPECT_NE(sampleFigureTrack(s, tracks, 0, 9), sampleFigureTrack(s, tracks, 0, 2));
    EXPECT_EQ(sampleFigureTrack(s, tracks, 0, 9).size(), 10u);
    EXPECT_TRUE(sampleFigureTrack(s, tracks, 1, 0).empty()); // eleven bones
    EXPECT_TRUE(sampleFigureTrack(s, tracks, 2, 0).empty()); // no frames
    EXPECT_TRUE(sampleFigureTrack(s, tracks, 3, 0).empty()); // past the tracks
    FigureTrack short_ = trackOf(10, 4);
    // Three translations are left for four frames. Frame 0 still has its own, yet the result is
    // empty, so the track is judged as a whole.
    short_.translations.pop_back();
    const std::vector<FigureTrack> shortened = {short_};
    EXPECT_TRUE(sampleFigureTrack(s, shortened, 0, 0).empty());
    // Bone 0 of frame 3 carries the track's translation (3, 0, 0) from the
    // origin; a bone past the pose gives zeros.
    const auto bone = sampleFigureBone(s, tracks, 0, 3, 0);
    EXPECT_EQ(bone[0], 3.0f);
    // w tells a found bone from the all-zero answer for a missing one.
    EXPECT_EQ(bone[3], 1.0f);
    EXPECT_EQ(sampleFigureBone(s, tracks, 0, 3, 10), (std::array<float, 4>{}));
    EXPECT_EQ(sampleFigureBone(s, tracks, 1, 3, 0), (std::array<float, 4>{}));
}

TEST(TitleLevel, RisesHoldsAndFalls) {
    // The rise takes 60 rows from 120 and the fall 60 rows from 420, with fractions dropped: row
    // 179 is 59 x 128 / 60 = 125.9, giving 125, and row 479 is 128 / 60 = 2.1, giving 2.
    const std::pair<std::int32_t, std::int32_t> rows[] = {{0, 0},     {119, 0},   {120, 0},   {150, 64},
                                                          {179, 125}, {180, 128}, {419, 128}, {420, 128},
                                                          {450, 64},  {479, 2},   {480, 0},   {900, 0}};
    for (const auto& [row, level] : rows) EXPECT_EQ(titleLevel(row), level) << row;
}

// A one-bone figure of one rigid skin group seen from (0, 0, -10) along +z.
struct FigureFixture {
    FigureSkeleton figure;
    FigureCamera camera;
    std::vector<RotationEntry> rotations{RotationEntry{0, 0, 0}};
    FigureFixture() {
        figure.skeleton.parents = {-1};
        figure.skeleton.translationFlags = {0};
        figure.skeleton.restOffsets = {{0, 0, 0, 0}};
        figure.skeleton.pivots = {{0, 0, 0, 0}};
        camera.row = lookingDownZ();
    }
    // The translations can stay empty because no bone of these figures has its translation flag
    // set. The rotations must number the same as the bones.
    TrackFrame pose() const { return {rotations, {}}; }
};

TEST(FigureAnimation, ProjectsVisibleTrianglesAndDropsThoseNearTheCamera) {
    FigureFixture f;
    FigureSkinGroup group;
    // At half scale: vertex 0 on the forward axis at depth 10; 1 and 2 one
    // unit beside it; 3 at depth 0.5.
    f.figure.positionScale = 0.5f;
    group.positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, -19}};
    // Only the first triangle may survive: the second uses the vertex at depth 0.5, and the third
    // names vertex 9 of four.
    group.triangles = {{0, 1, 2}, {0, 1, 3}, {0, 1, 9}};
    f.figure.skinGroups.push_back(group);
    // Starts with five stale entries, so the call has to replace the contents and not append to
    // them.
    std::vector<FigureTriangle> triangles(5);
    FigureScratch scratch;
    ASSERT_TRUE(animateFigure(f.figure, f.pose(), f.camera, triangles, scratch));
    ASSERT_EQ(triangles.size(), 1u);
    EXPECT_EQ(triangles[0].x0, 320.0f);
    EXPECT_EQ(triangles[0].y0, 224.0f);
    // The right axis is -x and the up axis -y: x 1 goes left, y 1 up.
    EXPECT_LT(triangles[0].x1, 320.0f);
    // One unit at depth 10 with focal length 320 is 32 pixels. Vertically the same 32 is taken
    // from 112 and the result doubled, so y 1 lands at 160.
    EXPECT_NEAR(triangles[0].x1, 320.0f - 32.0f, 0.01f);
    EXPECT_NEAR(triangles[0].y2, (112.0f - 32.0f) * 2.0f, 0.01f);
}

// A skinned vertex lands at the weighted average of its bones' places, not
// at the blend's raw sum (weights summing to 255): bone 1 stands a unit to
// the side of bone 0, a vertex at its origin 32 pixels to the left.
TEST(FigureAnimation, SkinnedVerticesLieBetweenTheirBones) {
    FigureFixture f;
    f.figure.skeleton.parents = {-1, -1};
    f.figure.skeleton.translationFlags = {0, 0};
    f.figure.skeleton.restOffsets = {{0, 0, 0, 0}, {1, 0, 0, 0}};
    f.figure.skeleton.pivots = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    // One rotation per bone, to match the second bone; without it animateFigure would refuse the
    // pose.
    f.rotations.assign(2, RotationEntry{0, 0, 0});
    const struct {
        std::array<std::uint8_t, 4> weights;
        float x;
    } cases[] = {
        {{255, 0, 0, 0}, 320.0f},
        {{0, 255, 0, 0}, 288.0f},
        {{51, 204, 0, 0}, 320.0f - 32.0f * 0.8f},
        {{100, 100, 0, 0}, 304.0f}, // weights of another sum average alike
    };
    for (const auto& c : cases) {
        FigureSkinGroup group;
        // The three vertices coincide, so the triangle has no area and must still be kept. At the
        // origin, the position scale has no effect on them either.
        group.positions = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
        group.weights.assign(3, c.weights);
        // The unused slots hold -1, and their weights are 0 in all the cases.
        group.bones = {SkinGroupRecord{{0, 1, -1, -1}, 3}};
        group.triangles = {{0, 1, 2}};
        f.figure.skinGroups = {group};
        std::vector<FigureTriangle> triangles;
        FigureScratch scratch;
        ASSERT_TRUE(animateFigure(f.figure, f.pose(), f.camera, triangles, scratch));
        ASSERT_EQ(triangles.size(), 1u) << c.x;
        // Weights 51 and 204 are 0.2 and 0.8 of 255, giving 320 - 25.6 = 294.4. Weights 100 and
        // 100 are divided by their own sum of 200, which gives the midpoint 304.
        EXPECT_NEAR(triangles[0].x0, c.x, 0.001f);
        EXPECT_NEAR(triangles[0].y0, 224.0f, 0.001f) << c.x;
    }
}

TEST(FigureAnimation, APoseOfAnotherBoneCountAndAFigureBehindTheCamera) {
    FigureFixture f;
    FigureSkinGroup group;
    group.positions = {{0, 0, -20}, {1, 0, -20}, {0, 1, -20}};
    group.triangles = {{0, 1, 2}};
    f.figure.skinGroups.push_back(group);
    std::vector<FigureTriangle> triangles(3);
    FigureScratch scratch;
    // A figure with nothing to show is a success with an empty list; false is kept for a pose that
    // does not fit.
    EXPECT_TRUE(animateFigure(f.figure, f.pose(), f.camera, triangles, scratch));
    EXPECT_TRUE(triangles.empty());
    const std::vector<RotationEntry> two(2, RotationEntry{0, 0, 0});
    triangles.resize(2);
    // Two rotations for one bone are refused, and the two stale triangles must go as well, so a
    // caller that ignores the result draws nothing old.
    EXPECT_FALSE(animateFigure(f.figure, {two, {}}, f.camera, triangles, scratch));
    EXPECT_TRUE(triangles.empty());
}

} // namespace
} // namespace varnel::ui
