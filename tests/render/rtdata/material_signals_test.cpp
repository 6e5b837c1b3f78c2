/*
 * Checks how draw counts become a material class with a confidence, how a texture's alpha is
 * sorted into four classes, and how the object lamps are spread over the sphere. The classifier is
 * fed through a helper that keeps the kinds and their total consistent. The lamps are recomputed
 * here from a separate hash and compared exactly, then followed into the packed cells built from
 * them.
 */
#include "render/rtdata/material_signals.hpp"

#include "core/maths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace varnel::render {
namespace {

// Plain draws count as kind 0 and enter the total, which is how they dilute the evidence of the
// other kinds.
SignalCounts counts(std::initializer_list<std::pair<int, std::uint32_t>> kinds, std::uint32_t extraPlain = 0) {
    SignalCounts c;
    for (const auto& [kind, n] : kinds) {
        c.kinds[kind] += n;
        if (kind != 7) c.total += n; // kind 7 adds to no total
    }
    c.kinds[0] += extraPlain;
    c.total += extraPlain;
    return c;
}

TEST(MaterialSignals, Classification) {
    struct Case {
        const char* name;
        SignalCounts counts;
        std::uint8_t signalClass;
        std::uint8_t kind;
        float confidence;
    };
    // Two cases are cut by 0.6 because the total holds draws besides the winner's: one sky draw of
    // 2, and one kind 4 draw of 5. Kinds 5 and 6 agree on class 12 and fill their total of 3, so
    // 0.9 stays whole. Kinds 2 and 5 disagree, which gives class 14 and kind 11.
    const Case cases[] = {
        {"sky and a plain draw", counts({{1, 1}}, 1), 13, 1, 0.95f * 0.6f},
        {"sky alone", counts({{1, 3}}), 13, 1, 0.95f},
        {"a glare and a blinking strip", counts({{5, 1}, {6, 2}}), 12, 5, 0.9f},
        {"window glass and a glare", counts({{2, 1}, {5, 1}}), 14, 11, 0.3f},
        {"kind 7 under many plain draws", counts({{7, 1}}, 5), 3, 7, 0.7f},
        {"kinds 1 to 6 win over 7 to 10", counts({{4, 1}, {9, 4}}), 6, 4, 0.8f * 0.6f},
        {"a cut-out, alpha tested", counts({{10, 2}}), 14, 10, 0.4f},
        {"never drawn", counts({}), 14, 0, 0.0f},
        {"plain draws only", counts({}, 3), 14, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const MaterialSignal s = classifySignals(c.counts);
        EXPECT_EQ(s.materialClass, c.signalClass) << c.name;
        EXPECT_EQ(s.kind, c.kind) << c.name;
        // The comparison is exact, so the expected values are written as the same float product,
        // not as a rounded 0.57.
        EXPECT_EQ(s.confidence, c.confidence) << c.name;
    }
    EXPECT_FLOAT_EQ(0.95f * 0.6f, 0.57f);
    EXPECT_EQ(signalKindConfidence(7), 0.7f);
    EXPECT_EQ(signalKindConfidence(13), 0.0f);
    EXPECT_EQ(std::string_view(materialClassName(0)), "asphalt");
    EXPECT_EQ(std::string_view(materialClassName(3)), "metal_painted");
    EXPECT_EQ(std::string_view(materialClassName(14)), "mixed");
}

TEST(MaterialSignals, AlphaClasses) {
    const auto texture = [](std::vector<std::uint32_t> alphas, std::uint32_t w, std::uint32_t h) {
        SceneTextureLevel level{w, h, {}, {}, {}};
        // The colour bits are set to a nonzero value to show that only the top byte is read.
        for (std::uint32_t a : alphas) level.texels.push_back(a << 24 | 0x123456u);
        return SceneTexture{{level}};
    };
    // The classes are 0 for opaque, 1 for texels of 0 or 255 only, 2 for values between, and 3
    // when the texel count does not fit the size or there is no level.
    EXPECT_EQ(textureAlphaClass(texture({255, 255, 255, 255}, 2, 2)), 0);
    EXPECT_EQ(textureAlphaClass(texture({255, 0, 255, 0}, 2, 2)), 1);
    EXPECT_EQ(textureAlphaClass(texture({0, 128, 0, 0}, 2, 2)), 2);
    EXPECT_EQ(textureAlphaClass(texture({255, 255, 255}, 2, 2)), 3);
    EXPECT_EQ(textureAlphaClass(SceneTexture{}), 3);
    SceneTexture compressed{{SceneTextureLevel{2, 2, {}, std::vector<std::uint8_t>(16), {0, 255, 255, 0}}}};
    compressed.compressed = true;
    // With no texels present, the class comes from the level's last list, 0 and 255 only. Once the
    // blocks are gone, that list no longer counts.
    EXPECT_EQ(textureAlphaClass(compressed), 1);
    compressed.levels[0].blocks.clear();
    EXPECT_EQ(textureAlphaClass(compressed), 3);
}

// The published PCG hash (state = input x 747796405 + 2891336453, then the
// output permutation), written apart from the lamps' own arithmetic.
std::uint32_t pcgHash(std::uint32_t input) {
    // Unsigned arithmetic wraps at 32 bits, which the hash relies on. Input 0 gives the state
    // 2891336453.
    const std::uint32_t state = input * 747796405u + 2891336453u;
    // The top four bits choose a shift of 4 to 19; for input 0 they are 10, so the shift is 14.
    const std::uint32_t word = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    return (word >> 22u) ^ word;
}

TEST(MaterialSignals, ObjectLampsFollowThePcgHash) {
    const std::uint32_t n = 1000;
    const std::vector<ObjectLamp> lamps = rtObjectLamps(n);
    ASSERT_EQ(lamps.size(), n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Dropping eight bits leaves 24, which a float holds exactly, so the result lies in 0 to 1
        // with 1 excluded.
        const float uz = static_cast<float>(pcgHash(2 * i) >> 8) * (1.0f / 16777216.0f);
        const float ua = static_cast<float>(pcgHash(2 * i + 1) >> 8) * (1.0f / 16777216.0f);
        // Each lamp stays in the middle 70 percent of its own slice of height: lamp 0 of 1000
        // falls between 0.9997 and 0.9983.
        const float z = std::clamp(1.0f - 2.0f * (float(i) + 0.15f + 0.7f * uz) / float(n), -1.0f, 1.0f);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float angle = (float(i) + 0.5f * (ua - 0.5f)) * 2.3999631f;
        ASSERT_EQ(lamps[i].direction[2], z) << i;
        // The sine and cosine must come from the core maths functions, as another library could
        // differ in the last bit and fail the exact match.
        ASSERT_EQ(lamps[i].direction[0], r * core::cosf(angle)) << i;
        ASSERT_EQ(lamps[i].direction[1], r * core::sinf(angle)) << i;
    }
    for (int axis = 0; axis < 6; ++axis) {
        float sum = 0;
        // The weights are normalised for each axis over the lamps, not for each lamp over the
        // axes.
        for (const ObjectLamp& lamp : lamps) sum += lamp.weights[axis];
        EXPECT_NEAR(sum, 1.0f, 1e-4f);
    }
    // One lamp: near the +z pole; each axis weight 1 or 0.
    const std::vector<ObjectLamp> one = rtObjectLamps(1);
    EXPECT_GT(one[0].direction[2], 0.0f);
    for (float w : one[0].weights) EXPECT_TRUE(w == 0.0f || w == 1.0f);
    // Axis 5 faces away from a lamp with positive z, so its sum is zero and the weight must stay 0
    // instead of becoming a division by zero.
    EXPECT_EQ(one[0].weights[5], 0.0f);
    EXPECT_TRUE(rtObjectLamps(0).empty());
    const auto cells = expandLampCells(one);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0][3], 0.0f);
    EXPECT_EQ(cells[0][2], one[0].direction[2]);
    // The weights start at slot 4, after the direction and a zero; the row ends in zero padding.
    EXPECT_EQ(cells[0][4 + 4], one[0].weights[4]);
    EXPECT_EQ(cells[0][11], 0.0f);
}

} // namespace
} // namespace varnel::render
