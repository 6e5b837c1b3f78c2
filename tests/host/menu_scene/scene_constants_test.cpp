// The menus' scene constants: the integer square root against the IEEE one,
// the lights' two normalisations, and the constants read from a synthetic
// executable.
#include "host/menu_scene/scene_constants.hpp"

#include "core/maths.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::host::live {
namespace {

// Checks the scene constants at two levels: the maths on hand-picked inputs, then the reading of
// an executable. Floats are compared by their bits where a NaN or the sign of a zero matters,
// since == finds a NaN unequal to itself and -0 equal to 0. For the reading, putSceneFloats must
// fill the synthetic disc first; the image taken from it then goes to menuSceneConstants with a
// release row that names the addresses. The failure cases keep such an image and move one address
// in a copy of the row.
std::uint32_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST(SceneConstants, SquareRoot) {
    struct Case {
        float in;
        std::uint32_t out;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The root of -0 keeps its sign, while a negative input, even the subnormal -2.5e-40, gives
    // the NaN 0x7FC00000 and is not taken for -0. Bits 1 are the smallest subnormal.
    for (const Case c :
         {Case{-0.0f, 0x80000000u}, Case{0.0f, 0u}, Case{-1.0f, 0x7FC00000u}, Case{-2.5e-40f, 0x7FC00000u},
          Case{2.0f, floatBits(std::sqrt(2.0f))}, Case{inf, floatBits(inf)}, Case{4.0f, floatBits(2.0f)},
          Case{std::bit_cast<float>(1u), floatBits(std::sqrt(std::bit_cast<float>(1u)))}}) {
        EXPECT_EQ(floatBits(sqrtFloat(c.in)), c.out) << c.in;
    }
    // Infinities and NaNs give x * x + x.
    EXPECT_TRUE(std::isnan(sqrtFloat(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(sqrtFloat(-inf)));
    // Correct rounding over normal and subnormal inputs, odd and even exponents.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x00012345u) {
        // The odd step of 74565 varies the low mantissa bits too, and takes about 28,700 samples,
        // some 113 of them subnormal (below 0x00800000).
        const float x = std::bit_cast<float>(bits);
        ASSERT_EQ(floatBits(sqrtFloat(x)), floatBits(std::sqrt(x))) << std::hex << bits;
    }
}

TEST(SceneConstants, LightSets) {
    const std::array<float, 7> a{0.5f, 0.8f, 0.2f, 0.6f, 0.3f, -0.4f, 0.7f};
    const std::array<float, 6> b{0.5f, 0.3f, 0.6f, -0.4f, 0.2f, 0.7f};
    const LightSet setA = makeLightSetA(a);
    const LightSet setB = makeLightSetB(b);
    // Light 0 has one shape in both sets: (p, 1, p), and set 1 keeps y's sign.
    EXPECT_LT(setA.light[0].direction[1], 0.0f);
    EXPECT_EQ(setB.light[0].direction[1], -setA.light[0].direction[1]);
    EXPECT_EQ(setB.light[0].direction[0], setA.light[0].direction[0]);
    // The seven inputs differ, so the values show their slots: 0.6, 0.6, 0.5 are a[3], a[3], a[0],
    // and the ambient 0.2 is a[2].
    EXPECT_EQ(setA.light[1].colour, (std::array<float, 3>{0.6f, 0.6f, 0.5f}));
    EXPECT_EQ(setA.ambient, (std::array<float, 3>{0.2f, 0.2f, 0.2f}));

    // The second normalisation is its own rounding step: (3, 4, 0) over 5.
    const std::array<float, 4> d = lightDirection({3.0f, 4.0f, 0.0f}, 25.0f, false);
    // 25 is the squared length 3 * 3 + 4 * 4. The sum below keeps its order, y * y first, because
    // another order may round differently and the comparison is exact.
    const float x = 3.0f / 5.0f, y = 4.0f / 5.0f;
    const float r = sqrtFloat(y * y + x * x + 0.0f);
    EXPECT_EQ(d, (std::array<float, 4>{-x / r, -y / r, -0.0f / r, 0.0f}));

    const std::array<float, 8> eight{1, 2, 3, 4, 5, 6, 7, 8};
    for (const LightSet& set : {setA, setB, makeLightSetC(a), makeLightSetF(eight)}) {
        EXPECT_EQ(set.count, 3);
        EXPECT_EQ(set.light[3].direction, (std::array<float, 4>{}));
        EXPECT_EQ(set.light[3].colour, (std::array<float, 3>{}));
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(set.light[i].direction[3], 0.0f);
    }
}

// The block's floats where a synthetic executable holds them.
void putSceneFloats(test::SyntheticDisc& disc) {
    // Entries 0, 1, 2, 10 and 11 are the starts of runs of floats 4 bytes apart; entries 3 to 9
    // are the address of one float each.
    const auto& block = disc.row().menuSceneConstants;
    for (std::uint32_t i = 0; i < 7; ++i) disc.putFloat(block[0] + 4 * i, 0.1f * static_cast<float>(i + 1));
    for (std::uint32_t i = 0; i < 6; ++i) disc.putFloat(block[1] + 4 * i, 0.2f * static_cast<float>(i + 1));
    for (std::uint32_t i = 0; i < 7; ++i) disc.putFloat(block[2] + 4 * i, 0.3f * static_cast<float>(i + 1));
    for (std::uint32_t i = 0; i < 5; ++i) disc.putFloat(block[3 + i], 1.0f + static_cast<float>(i));
    disc.putFloat(block[8], 0.75f);
    disc.putFloat(block[9], 0.625f);
    for (std::uint32_t i = 0; i < 5; ++i) disc.putFloat(block[10] + 4 * i, 0.05f * static_cast<float>(i + 1));
    for (std::uint32_t i = 0; i < 8; ++i) disc.putFloat(block[11] + 4 * i, 0.125f * static_cast<float>(i + 1));
    disc.putFloat(kPaintParameterAddress, 3.5f);
    // Rows lie 32 bytes apart with seven floats written in each, word w of a row holding row + w.
    for (std::uint32_t row = 0; row < disc.row().vsCarCameraRowCount; ++row) {
        for (std::uint32_t w = 0; w < 7; ++w)
            disc.putFloat(disc.row().vsCarCameraRowTable + 32 * row + 4 * w, static_cast<float>(row + w));
    }
}

TEST(SceneConstants, ReadFromTheExecutable) {
    test::SyntheticDisc disc;
    putSceneFloats(disc);
    const assets::ExecutableImage image = disc.executableImage();
    const auto read = menuSceneConstants(image, disc.row());
    ASSERT_TRUE(read.ok) << read.error;
    const MenuSceneConstants& c = read.value;
    EXPECT_EQ(c.scales, (std::array<float, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c.paintParameter, 3.5f);
    ASSERT_EQ(c.vsCarCameras.size(), disc.row().vsCarCameraRowCount);
    // Row 2 gives 6 = 2 + 4, so second begins at the row's word 4.
    EXPECT_EQ(c.vsCarCameras[2].second[0], 6.0f);
    const float halfA = core::atanFloat(0.47554347f);
    EXPECT_EQ(c.viewAngleA, halfA + halfA);
    EXPECT_EQ(c.nearClip, 4.0f);
    EXPECT_EQ(c.farClip, 30000.0f);
    // Set 5: fixed vectors, colours d and h.
    const LightSet& awards = c.lightSet(5);
    EXPECT_EQ(awards.light[1].colour, (std::array<float, 3>{0.625f, 0.625f, 0.625f}));
    EXPECT_EQ(awards.ambient, (std::array<float, 3>{0.75f, 0.75f, 0.75f}));
    // 5450 is 35 * 35 + 25 * 25 + 60 * 60, the squared length passed beside the vector.
    EXPECT_EQ(awards.light[0].direction, lightDirection({35.0f, 25.0f, 60.0f}, 5450.0f, false));
    // Set 3: the turntable's, from e0..e4.
    EXPECT_EQ(c.lightSet(3).ambient, (std::array<float, 3>{0.25f, 0.25f, 0.05f}));
    // e0 to e4 hold 0.05 to 0.25 in steps of 0.05, so this colour is e1, e1, e4 and the ambient
    // above is e4, e4, e0.
    EXPECT_EQ(c.lightSet(3).light[2].colour, (std::array<float, 3>{0.1f, 0.1f, 0.25f}));
    EXPECT_EQ(c.lightSet(4).ambient, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));

    // A table of no rows is a success with an empty list, not a failure.
    assets::ReleaseRow noRows = disc.row();
    noRows.vsCarCameraRowCount = 0;
    const auto empty = menuSceneConstants(image, noRows);
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_TRUE(empty.value.vsCarCameras.empty());
}

TEST(SceneConstants, Failures) {
    test::SyntheticDisc disc;
    putSceneFloats(disc);
    const assets::ExecutableImage image = disc.executableImage();
    assets::ReleaseRow outside = disc.row();
    outside.menuSceneConstants[11] = 0x7FFFFF00;
    const auto missed = menuSceneConstants(image, outside);
    ASSERT_FALSE(missed.ok);
    // rfind with position 0 matches at the start alone, so the prefix is fixed and the detail
    // after it is left free.
    EXPECT_EQ(missed.error.rfind("the menus' scene constants: ", 0), 0u) << missed.error;

    assets::ReleaseRow badRows = disc.row();
    // The scene block stays readable here, so the other prefix shows which of the two reads
    // failed.
    badRows.vsCarCameraRowTable = 0x7FFFFF00;
    const auto rows = menuSceneConstants(image, badRows);
    ASSERT_FALSE(rows.ok);
    EXPECT_EQ(rows.error.rfind("the VS car page's camera rows: ", 0), 0u) << rows.error;
}

} // namespace
} // namespace varnel::host::live
