// Bone matrices, the shadow's flattening and the two animation cursors.
#include "ui/character/bone_matrices.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::ui {
namespace {

// Compares floats by their bits, which tells -0 from +0; a plain == takes them as equal.
std::uint32_t boneBits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(BoneAngles, HalfATurnIsPiUnwrappedAndOneUnitMoreWraps) {
    // A full turn is 65536 units. 32768 stays at +pi, 32769 wraps to just above -pi, and 65535 is
    // one unit below zero.
    EXPECT_EQ(boneBits(angleRadians(32768)), boneBits(3.1415927f));
    const float past = angleRadians(32769);
    EXPECT_LT(past, 0.0f);
    EXPECT_GT(past, -3.1415927f);
    EXPECT_EQ(boneBits(angleRadians(0)), boneBits(0.0f));
    EXPECT_LT(angleRadians(65535), 0.0f);
}

// Builds one chain: bone k hangs from bone k - 1, and bone 0 gets parent -1. The first
// `translated` bones carry the translation flag, so a matching frame needs that many translation
// entries. Offsets and pivots vary with k to keep the bones apart.
CharacterSkeleton chainSkeleton(std::size_t bones, std::size_t translated) {
    CharacterSkeleton s;
    for (std::size_t k = 0; k < bones; ++k) {
        s.parents.push_back(static_cast<std::int16_t>(k) - 1);
        s.translationFlags.push_back(k < translated ? 1 : 0);
        s.restOffsets.push_back({0.5f * static_cast<float>(k), 1.0f, -2.0f, 0.0f});
        s.pivots.push_back({0.25f, -0.5f, 0.125f * static_cast<float>(k), 0.0f});
    }
    return s;
}

TEST(BoneMatrices, CountsOfTheFrameMustMatchTheSkeleton) {
    const CharacterSkeleton skeleton = chainSkeleton(64, 3);
    const std::vector<RotationEntry> rotations(64, RotationEntry{100, 2000, 30000});
    const std::vector<RotationEntry> fewer(63, RotationEntry{100, 2000, 30000});
    const std::vector<TranslationEntry> three(3, TranslationEntry{1, 2, 3, 0}), four(4, TranslationEntry{1, 2, 3, 0});
    struct Case {
        std::span<const RotationEntry> rotations;
        std::span<const TranslationEntry> translations;
        std::size_t matrices;
    };
    // A frame must bring one rotation per bone and one translation per flagged bone, here 64 and
    // 3. One too many is refused just like too few, and the refusal is an empty result rather than
    // a partial one.
    const Case cases[] = {{rotations, three, 64}, {rotations, four, 0}, {fewer, three, 0}, {rotations, {}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(boneMatrices(skeleton, {c.rotations, c.translations}, identityMatrix()).size(), c.matrices)
            << c.rotations.size() << " rotations, " << c.translations.size() << " translations";
    // The skeleton's own arrays must agree as well: 63 pivots for 64 bones also give an empty
    // result.
    CharacterSkeleton uneven = skeleton;
    uneven.pivots.pop_back();
    EXPECT_TRUE(boneMatrices(uneven, {rotations, three}, identityMatrix()).empty());
}

TEST(BoneMatrices, ParentsChainBeforeThePivotAndTheRootComesLast) {
    // Bone 0 has no parent and a translation track; bone 1 hangs from bone 0
    // at its rest offset; bone 2 has no parent either.
    CharacterSkeleton s;
    s.parents = {-1, 0, -1};
    s.translationFlags = {1, 0, 0};
    s.restOffsets = {{9, 9, 9, 0}, {0, 5, 0, 0}, {-4, 0, 2, 0}};
    s.pivots = {{0, 0, 0, 0}, {1, 2, 3, 0}, {0, 0, 0, 0}};
    // In units of 65536 to the turn, these are a quarter, an eighth and a sixteenth of a turn,
    // each about a different axis.
    const RotationEntry angles[] = {{0, 16384, 0}, {8192, 0, 0}, {0, 0, 4096}};
    const TranslationEntry moved[] = {{10, 0, 0, 0}};
    const Matrix4 root = translationMatrix({100, 200, 300});
    const std::vector<Matrix4> m = boneMatrices(s, {angles, moved}, root);
    ASSERT_EQ(m.size(), 3u);

    // The expected matrices are compared exactly, without a tolerance, so they are built with the
    // same operations in the same order. Elements 12 to 14 hold the translation.
    Matrix4 local0 = rotationFromAngles(angles[0]);
    local0[12] = local0[12] + 10.0f; // the track's translation, not the rest offset
    local0[13] = local0[13] + 0.0f;
    local0[14] = local0[14] + 0.0f;
    EXPECT_EQ(m[0], multiply(local0, root));

    Matrix4 local1 = rotationFromAngles(angles[1]);
    local1[13] = local1[13] + 5.0f;
    local1[12] = local1[12] + 0.0f;
    local1[14] = local1[14] + 0.0f;
    // The parent's factor is local0, not m[0]: m[0] already contains the root, which would then be
    // applied twice.
    Matrix4 world1 = multiply(local1, local0);
    // Takes the pivot (1, 2, 3), turned by the bone's matrix, off the translation, so that a point
    // at the pivot lands where the bone's origin was. The brackets matter, as float sums can
    // change in the last bit when regrouped.
    for (std::size_t j = 0; j < 3; ++j)
        world1[12 + j] = world1[12 + j] -
                         (((world1[j] * 1.0f + world1[4 + j] * 2.0f) + world1[8 + j] * 3.0f) + world1[12 + j] * 0.0f);
    EXPECT_EQ(m[1], multiply(world1, root));

    // With parent -1 this bone takes nothing from bone 1 before it in the list, and with flag 0 it
    // uses its rest offset (-4, 0, 2).
    Matrix4 local2 = rotationFromAngles(angles[2]);
    local2[12] = local2[12] + -4.0f;
    local2[13] = local2[13] + 0.0f;
    local2[14] = local2[14] + 2.0f;
    EXPECT_EQ(m[2], multiply(local2, root));
    // The chain's order matters: a parent after its child would differ.
    EXPECT_NE(m[1], multiply(multiply(local0, local1), root));
}

TEST(BoneMatrices, ProductsAreFullSoZerosKeepTheirSigns) {
    // Row (-1, 0, 0, 0) times a matrix with 0 in column 1: (-1 x 0) is -0,
    // and -0 + (0 x 0) is +0; a product that skipped zero entries would keep
    // -0.
    const Matrix4 a = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 b = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 c = multiply(a, b);
    // -0 would have the bits 0x80000000 and fail here, while a float comparison would let it pass.
    EXPECT_EQ(boneBits(c[1]), 0u);
    EXPECT_EQ(c[0], -1.0f);
    const Matrix4 r = translationMatrix({1.5f, -2.0f, 0.25f});
    // A translation matrix must equal the rotation by zero angles with the offsets added to
    // elements 12 to 14.
    const Matrix4 r0 = rotationFromAngles({0, 0, 0});
    EXPECT_EQ(r[12], r0[12] + 1.5f);
    EXPECT_EQ(r[13], r0[13] + -2.0f);
    EXPECT_EQ(r[14], r0[14] + 0.25f);
    EXPECT_EQ(boneBits(r[15]), boneBits(r0[15]));
}

TEST(BoneMatrices, LightingAndReflectionAreTheThreeProducts) {
    const Matrix4 bone = rotationFromAngles({1000, 2000, 3000});
    const Matrix4 view = rotationFromAngles({4000, 500, 60000});
    const Matrix4 light = rotationFromAngles({7, 20000, 9});
    const LightingAndReflection r = lightingAndReflectionMatrices(bone, view, identityMatrix(), light);
    EXPECT_EQ(r.reflection, multiply(bone, view));
    EXPECT_EQ(r.viewed, multiply(multiply(bone, view), identityMatrix()));
    EXPECT_EQ(r.lighting, multiply(bone, light));
    // Matrix products depend on order; this shows that the chosen angles tell bone times light
    // from light times bone, so the check above means something.
    EXPECT_NE(r.lighting, multiply(light, bone));
}

TEST(FlattenMatrices, PointsLandOnThePlaneAlongTheDirection) {
    // (3, 7, 2) along (1, 4, 0.5) onto y = 2: five units down in y, so 1.25
    // back in x and 0.625 in z, w 1.
    const Matrix4 scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // Each given matrix yields its own flattened one and acts on the point first. The doubled
    // point is 12 above the plane, three times the direction's 4, so x is 6 - 3 = 3 and z is 4 -
    // 1.5 = 2.5.
    const Matrix4 given[] = {identityMatrix(), scale};
    const std::vector<Matrix4> flat =
        flattenMatrices(given, 2.0f, {1.0f, 4.0f, 0.5f}, identityMatrix(), identityMatrix());
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(core::transformPoint(flat[0], {3, 7, 2, 1}), (core::Vector4{1.75f, 2.0f, 1.375f, 1.0f}));
    // The second matrix scales first: (6, 14, 4) lands 12 down.
    EXPECT_EQ(core::transformPoint(flat[1], {3, 7, 2, 1}), (core::Vector4{3.0f, 2.0f, 2.5f, 1.0f}));
}

TEST(KeyStep, TwoKeysLoopBackAfterTheirEnd) {
    const std::uint16_t keys[] = {0, 10};
    KeyCursor cursor{0, 0};
    for (int step = 1; step <= 11; ++step) {
        const KeyStepResult r = keyStep(cursor, keys, 10, 0);
        EXPECT_EQ(r.firstKey, 0u);
        EXPECT_EQ(r.secondKey, 1u);
        // The weight belongs to the counter before the call moves it: step 1 gives 10 / 10, step
        // 10 gives 1 / 10, and step 11 starts over at 1.
        const float expected = step == 11 ? 1.0f : (10.0f - static_cast<float>(step - 1)) / 10.0f;
        EXPECT_EQ(boneBits(r.firstWeight), boneBits(expected)) << "step " << step;
        if (step == 10) {
            EXPECT_EQ(boneBits(r.firstWeight), boneBits(0.1f));
            // The wrap happens within the tenth call, when the counter reaches the length 10, so
            // the cursor is already back at the start before step 11.
            EXPECT_EQ(cursor.keyIndex, 0u);
            EXPECT_EQ(cursor.counter, 0u);
        }
    }
}

TEST(KeyStep, KeysAdvanceAndOneKeyGivesNothing) {
    // Keys (0, 4, 6) with the loop beyond them: the cursor moves to key 1 at
    // counter 4 and stays on the last pair past the end.
    const std::uint16_t keys[] = {0, 4, 6};
    KeyCursor cursor{0, 0};
    struct Step {
        std::uint32_t first;
        float weight;
    };
    // One row per call, with the counter going from 0 to 7. From key 1 the weight is (6 - counter)
    // / 2, so counter 5 gives 0.5 and counter 7, past the last key, gives -0.5: the weight is not
    // clamped.
    const Step steps[] = {{0, 1.0f}, {0, 0.75f}, {0, 0.5f}, {0, 0.25f}, {1, 1.0f}, {1, 0.5f}, {1, 0.0f}, {1, -0.5f}};
    for (const Step& s : steps) {
        const KeyStepResult r = keyStep(cursor, keys, 100, 0);
        EXPECT_EQ(r.firstKey, s.first);
        EXPECT_EQ(r.secondKey, s.first + 1);
        EXPECT_EQ(r.firstWeight, s.weight);
    }
    // One key makes no pair to blend, so the weight is 0 and the counter stays at 3.
    const std::uint16_t one[] = {5};
    KeyCursor alone{0, 3};
    const KeyStepResult r = keyStep(alone, one, 10, 0);
    EXPECT_EQ(r.firstKey, 0u);
    EXPECT_EQ(r.firstWeight, 0.0f);
    EXPECT_EQ(alone.counter, 3u);
}

TEST(MorphTableStep, KeysAreConsumedAndTheEndKeyFinishes) {
    MorphTable table;
    // Key k goes with set k, and -1 ends the list, so sets 7 to 12 must never turn up in the
    // cursor.
    table.keys = {0, 30, -1, 0, 0, 0, 0, 0};
    table.sets = {5, 6, 7, 8, 9, 10, 11, 12};
    MorphCursor cursor;
    struct Frame {
        std::uint32_t frame;
        std::int32_t a, b;
        std::uint32_t state;
        float fraction;
    };
    // One cursor runs through all the rows. Frame 15 is halfway from key 0 to key 30, so the
    // fraction is 0.5. From frame 30 on, no further key follows: both sets are 6, the state drops
    // from 2 to 1, and the fraction is -0, which the bit comparison checks.
    const Frame frames[] = {{0, 5, 6, 2, 0.0f}, {15, 5, 6, 2, 0.5f}, {30, 6, 6, 1, -0.0f}, {31, 6, 6, 1, -0.0f}};
    for (const Frame& f : frames) {
        EXPECT_TRUE(morphTableStep(cursor, table, f.frame)) << f.frame;
        EXPECT_EQ(cursor.setA, f.a) << f.frame;
        EXPECT_EQ(cursor.setB, f.b) << f.frame;
        EXPECT_EQ(cursor.state, f.state) << f.frame;
        EXPECT_EQ(boneBits(cursor.fraction), boneBits(f.fraction)) << f.frame;
    }
}

TEST(MorphTableStep, ATableThatCannotServeTheFrame) {
    // A first key after frame 0 consumes nothing: no sets yet.
    MorphTable late;
    late.keys = {5, 10, -1, 0, 0, 0, 0, 0};
    MorphCursor cursor;
    EXPECT_FALSE(morphTableStep(cursor, late, 0));
    EXPECT_EQ(cursor.keysConsumed, 0u);
    // Eight keys without a negative end run past place 7.
    MorphTable endless;
    // Frames 0 to 6 consume one key each, which makes 7. Frame 7 would need a key after the eighth
    // to blend towards, so the step fails. The frames must run in order, as the cursor keeps its
    // place between calls.
    endless.keys = {0, 1, 2, 3, 4, 5, 6, 7};
    MorphCursor running;
    for (std::uint32_t f = 0; f < 7; ++f) EXPECT_TRUE(morphTableStep(running, endless, f)) << f;
    EXPECT_EQ(running.keysConsumed, 7u);
    EXPECT_FALSE(morphTableStep(running, endless, 7));
}

} // namespace
} // namespace varnel::ui
