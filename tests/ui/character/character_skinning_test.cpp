// The batched skinning against the one-vertex reference, bit for bit, over
// spans that fill batches exactly, leave a short batch or fit in one, and
// the pipelines' own edges.
#include "support/skinning_reference.hpp"
#include "ui/character/character_skinning.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace varnel::ui {
namespace {

// Runs skinPositions, lightVertices and reflectionCoordinates beside the reference on the same
// input and compares raw bits, then pins chosen edges with hand-worked values. The fixed seed
// gives SkinFixture the same data for the same size in each run, so a failing label can be
// reproduced. The fixture turns the numbers into vertices, weights, bone matrices and a colour
// matrix, and input() picks which of them a test hands over. The draws share one state, so adding
// or moving one changes the data drawn after it.
struct SkinNumbers {
    std::uint32_t state = 4242;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
    // Dropping the low 8 bits leaves 24, which a float holds exactly, so the factor runs from 0 to
    // just under 1 without rounding.
    float in(float low, float high) { return low + (high - low) * static_cast<float>(next() >> 8) * 0x1p-24f; }
    std::int16_t i16(int low, int high) {
        // The remainder makes high exclusive: i16(-900, 900) gives -900 to 899. high must be above
        // low, or the divisor is 0 or wraps to a huge value.
        return static_cast<std::int16_t>(low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low)));
    }
};

// A part of one skin group of `grouped` vertices (bones with a repeat) and
// three vertices after it, with positions and normals to blend.
struct SkinFixture {
    std::vector<std::array<std::int16_t, 3>> a, b;
    std::vector<std::array<float, 3>> na, nb;
    std::vector<std::array<std::uint8_t, 4>> weights;
    std::vector<SkinGroupRecord> groups;
    std::vector<Matrix4> matrices;
    Matrix4 colours{};

    explicit SkinFixture(std::uint32_t grouped) {
        SkinNumbers n;
        const std::uint32_t count = grouped + 3;
        for (std::uint32_t v = 0; v < count; ++v) {
            // Braces evaluate their items from left to right, so the three draws land in x, y, z
            // order with any compiler; plain function arguments would not promise that.
            a.push_back({n.i16(-900, 900), n.i16(-900, 900), n.i16(-900, 900)});
            b.push_back({n.i16(-900, 900), n.i16(-900, 900), n.i16(-900, 900)});
            na.push_back({n.in(-1, 1), n.in(-1, 1), n.in(-1, 1)});
            nb.push_back({n.in(-1, 1), n.in(-1, 1), n.in(-1, 1)});
            // The two limits keep the third weight from wrapping: at most 199 + 49 = 248 is taken,
            // which leaves at least 7. The four then sum to 255.
            const auto w0 = static_cast<std::uint8_t>(n.next() % 200);
            const auto w1 = static_cast<std::uint8_t>(n.next() % 50);
            weights.push_back({w0, w1, static_cast<std::uint8_t>(255 - w0 - w1), 0});
        }
        // Zero components so the signs of zero sums show.
        a[0] = {0, 0, 0};
        na[0] = {0.0f, -0.0f, 0.0f};
        // Bone 2 stands in two slots, so a vertex's first and third weights both act through it.
        // The fourth slot is -1 and its weight is 0. The count stops at `grouped`, which leaves
        // the last three vertices outside the group.
        groups = {{{2, 5, 2, -1}, grouped}};
        matrices.resize(8);
        for (Matrix4& m : matrices) {
            for (float& v : m) v = n.in(-1.0f, 1.0f);
            // Elements 3, 7, 11 and 15 get the values of an affine matrix, and 12 to 14 are the
            // translation, of which x alone is widened to +-50. This has to come after the loop
            // that fills all sixteen.
            m[3] = m[7] = m[11] = 0.0f;
            m[15] = 1.0f;
            m[12] = n.in(-50.0f, 50.0f);
        }
        // The range reaches below zero so that some colour sums can go negative and meet the
        // clamp.
        for (float& v : colours) v = n.in(-0.2f, 0.6f);
    }

    // A rigid input differs only by its missing skin groups; the weights and the default bone are
    // set either way. The blend weights 0.375 and 0.625 are exact in binary and sum to exactly 1.
    // Keep the fixture alive while the input is in use.
    PartSkinInput input(bool blended, bool rigid) const {
        PartSkinInput in;
        in.positionsA = a;
        in.normalsA = na;
        if (blended) {
            in.positionsB = b;
            in.normalsB = nb;
            in.weightA = 0.375f;
            in.weightB = 0.625f;
        }
        in.scale = 1.5f;
        if (!rigid) in.skinGroups = groups;
        in.weights = weights;
        in.defaultBone = 3;
        return in;
    }
};

template <class T> bool sameBits(const std::vector<T>& x, const std::vector<T>& y) {
    // memcmp tells -0 from +0 and accepts equal NaN bits, neither of which == does. The sizes are
    // compared first, so it cannot read past the shorter vector.
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(T)) == 0;
}

TEST(SkinBatches, EqualTheOneVertexFormBitForBit) {
    // With the three extra vertices the parts hold 133, 4, 130, 131 and 259. Each size runs
    // blended and not, rigid and not, which makes twenty inputs.
    for (const std::uint32_t grouped : {130u, 1u, 127u, 128u, 256u})
        for (const bool blended : {false, true})
            for (const bool rigid : {false, true}) {
                const SkinFixture f(grouped);
                const PartSkinInput in = f.input(blended, rigid);
                std::vector<std::array<float, 4>> p, pRef;
                std::vector<std::array<std::int32_t, 4>> c, cRef;
                std::vector<std::array<float, 2>> uv, uvRef;
                skinPositions(in, f.matrices, p);
                lightVertices(in, f.matrices, f.colours, c);
                reflectionCoordinates(in, f.matrices, 64.0f, 32.0f, uv);
                test::one_vertex::skinPositions(in, f.matrices, pRef);
                test::one_vertex::lightVertices(in, f.matrices, f.colours, cRef);
                test::one_vertex::reflectionCoordinates(in, f.matrices, 64.0f, 32.0f, uvRef);
                const std::string label = std::to_string(grouped) + " grouped, blended " + std::to_string(blended) +
                                          ", rigid " + std::to_string(rigid);
                // Vertices past the last group still get an entry, so the output stays index for
                // index with the input.
                EXPECT_EQ(p.size(), grouped + 3) << label;
                EXPECT_TRUE(sameBits(p, pRef)) << label;
                EXPECT_TRUE(sameBits(c, cRef)) << label;
                EXPECT_TRUE(sameBits(uv, uvRef)) << label;
                if (!rigid) {
                    // The vertices after the group have no weights.
                    EXPECT_EQ(p.back(), (std::array<float, 4>{0, 0, 0, 0})) << label;
                    // A vertex inside the group has weights, so its w cannot be 0. This keeps the
                    // test from passing on output that is zero throughout.
                    EXPECT_NE(p.front()[3], 0.0f) << label;
                }
            }
}

TEST(SkinBatches, OutputsKeepTheirCapacity) {
    const SkinFixture f(200);
    const PartSkinInput in = f.input(true, false);
    std::vector<std::array<float, 4>> p;
    p.reserve(1000);
    // 203 vertices fit in the 1000 reserved, so an unchanged address and capacity show that the
    // vector was neither reallocated nor swapped for another.
    const auto* before = p.data();
    skinPositions(in, f.matrices, p);
    EXPECT_EQ(p.data(), before);
    EXPECT_EQ(p.capacity(), 1000u);
}

TEST(SkinBatches, ARigidPartGoesByItsDefaultBone) {
    // Body parts by bone 3, the shadow by bone 0: w is what the matrix gives.
    std::vector<Matrix4> m(4, identityMatrix());
    m[0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 2};
    // Doubling and then moving takes (1, 2, 3) to (2 + 10, 4 + 20, 6 + 30) = (12, 24, 36). Matrix
    // 0 moves the same point to the origin with w 2, which would show a w forced to 1. Bones 1 and
    // 2 stay the identity, so a wrong index shows too.
    m[3] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    const std::array<std::int16_t, 3> p[] = {{1, 2, 3}};
    const std::array<float, 3> n[] = {{0.0f, 1.0f, 0.0f}};
    struct Case {
        std::int16_t bone;
        std::array<float, 4> position;
    };
    for (const Case& c : {Case{3, {12, 24, 36, 1}}, Case{0, {0, 0, 0, 2}}}) {
        PartSkinInput in;
        in.positionsA = p;
        in.normalsA = n;
        in.defaultBone = c.bone;
        std::vector<std::array<float, 4>> out;
        skinPositions(in, m, out);
        EXPECT_EQ(out[0], c.position) << "bone " << c.bone;
    }
}

TEST(SkinBatches, BlendingOneAndZeroGivesTheAPositionsWithTheSumsZeroSigns) {
    // A's zero x blended with B's negative x: (-7 x 0) + (0 x 1) is +0.
    const std::array<std::int16_t, 3> a[] = {{0, 5, -3}};
    const std::array<std::int16_t, 3> b[] = {{-7, 9, 2}};
    const std::array<float, 3> n[] = {{0.0f, 1.0f, 0.0f}};
    // Negating x makes the signs of zero products matter in the transform as well as in the blend.
    const Matrix4 flip = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 ms[] = {flip};
    PartSkinInput in;
    in.positionsA = a;
    in.positionsB = b;
    in.normalsA = n;
    in.normalsB = n;
    in.weightA = 1.0f;
    in.weightB = 0.0f;
    in.defaultBone = 0;
    std::vector<std::array<float, 4>> out;
    skinPositions(in, ms, out);
    // == treats +0 and -0 as equal, so this settles the values alone; the sign of x needs the bit
    // comparison below.
    EXPECT_EQ(out[0], (std::array<float, 4>{0, 5, -3, 1}));
    // x = ((+0 x -1 + 5 x 0) + -3 x 0) + 1 x 0: -0 + 0 + -0 + 0 is +0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(out[0][0]), 0u);
}

TEST(SkinBatches, ColoursOfLightsAwayAndTheFourthChannelsFloor) {
    const std::array<std::int16_t, 3> p[] = {{0, 0, 0}};
    const std::array<float, 3> away[] = {{-1.0f, -1.0f, -1.0f}};
    const Matrix4 bones[] = {identityMatrix()};
    struct Case {
        std::array<float, 4> fourthRow;
        std::array<std::int32_t, 4> colour;
    };
    // Ordered comparisons with NaN are false, so what a clamp returns depends on the order of its
    // operands; both NaN signs are tried.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {{0.5f, 2.0f, -1.0f, 0.01f}, {127, 255, 0, 255}}, // clamped, the fourth at its floor
        {{0.25f, 0.0f, 1.0f, 0.5f}, {63, 0, 255, 1024}},  // the fourth above its floor
        {{nan, -nan, 0.0f, nan}, {0, 0, 0, 255}},         // NaN: 0, and 255 for the fourth
        {{0.1f, 0.1f, 0.1f, -3.0f}, {25, 25, 25, 255}},
    };
    for (const Case& c : cases) {
        // The normal points away from all three axes, so only the fourth row may reach the colour:
        // 0.5 gives 127 (127.5 cut down), where a light of -1 added in would end at 0. Likewise
        // 0.25 gives 63 and 0.1 gives 25.
        Matrix4 l = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
        for (std::size_t k = 0; k < 4; ++k) l[12 + k] = c.fourthRow[k];
        PartSkinInput in;
        in.positionsA = p;
        in.normalsA = away;
        std::vector<std::array<std::int32_t, 4>> out;
        lightVertices(in, bones, l, out);
        EXPECT_EQ(out[0], c.colour) << c.fourthRow[0] << " " << c.fourthRow[3];
    }
    // The fourth channel of a whole fixture never goes below 255.
    const SkinFixture f(300);
    std::vector<std::array<std::int32_t, 4>> lit;
    // Covers 303 vertices, including the three without weights, under colours of both signs.
    lightVertices(f.input(true, false), f.matrices, f.colours, lit);
    for (const auto& c : lit) EXPECT_GE(c[3], 255);
}

} // namespace
} // namespace varnel::ui
