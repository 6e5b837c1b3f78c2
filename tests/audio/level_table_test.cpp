#include "audio/level_table.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varnel::audio {
namespace {

using Levels = std::array<std::uint16_t, 16>;

TEST(LevelTable, WorkedBases) {
    const struct {
        std::uint32_t base;
        Levels levels;
    } cases[] = {
        {16383, {0, 4617, 5180, 5812, 6522, 7318, 8210, 9212, 10336, 11598, 13013, 14601, 16383, 18382, 20624, 23141}},
        {100, {0, 28, 31, 35, 39, 44, 50, 56, 63, 70, 79, 89, 100, 112, 125, 141}},
        {65535,
         {0, 18470, 20723, 23252, 26089, 29273, 32845, 36853, 41349, 46395, 52056, 58408, 65535, 65535, 65535, 65535}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {0, {}},
    };
    for (const auto& c : cases) {
        const auto table = levelTable(c.base);
        ASSERT_TRUE(table.ok) << c.base << ": " << table.error;
        EXPECT_EQ(table.value, c.levels) << c.base;
    }
}

TEST(LevelTable, Refusals) {
    EXPECT_EQ(levelTable(65536).error, "a sound level's base 65536 is not a halfword");
    EXPECT_EQ(levelTable(6302).error, "a sound level lies too near a whole number to be cut as the game's rounding "
                                      "would (base 6302, 7 decibels down)");
    EXPECT_EQ(levelTable(26119).error, "a sound level lies too near a whole number to be cut as the game's rounding "
                                       "would (base 26119, 1 decibels up)");
    // 6302 at 7 decibels down is a hair below 2815.
    EXPECT_EQ(scaledLevel(6302, 7, false) >> 30, 2814u);
}

// An independent reference: long double powers, wherever the exact value is
// far enough from a whole number for them to decide the cut.
TEST(LevelTable, AgreesWithFloatingPointAwayFromWholeNumbers) {
    int compared = 0;
    for (std::uint32_t base = 3; base <= 65535; base += 997) {
        for (std::uint32_t n = 1; n <= 11; ++n) {
            const long double exact = base * std::pow(10.0L, -static_cast<long double>(n) / 20.0L);
            const long double fraction = exact - std::floor(exact);
            if (fraction < 1e-6L || fraction > 1 - 1e-6L) continue;
            const auto level = decibelLevel(base, n, false);
            ASSERT_TRUE(level.ok) << base << " " << n;
            EXPECT_EQ(level.value, static_cast<std::uint16_t>(std::floor(exact))) << base << " " << n;
            ++compared;
        }
    }
    EXPECT_GT(compared, 600);
}

TEST(LevelTable, BigMultiplyKeepsTheLowWords) {
    BigNumber a{};
    a[31] = 0x80000000u;
    a[0] = 3;
    BigNumber two{};
    two[0] = 2;
    const BigNumber product = bigMultiply(a, two);
    EXPECT_EQ(product[31], 0u); // the top bit leaves the 1,024 bits
    EXPECT_EQ(product[0], 6u);
    const BigNumber p = power20(2);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(p[i], i == 0 ? (1u << 20) : 0u);
}

} // namespace
} // namespace varnel::audio
