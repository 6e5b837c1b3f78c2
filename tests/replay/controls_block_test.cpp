#include "replay/controls_block.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(ControlsBlock, RecordsGoWhereTheGameKeepsThem) {
    std::array<SetUpRecordBytes, 2> records{};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 64; ++k) records[p][k] = static_cast<std::uint8_t>(100 * p + k + 1);
    const auto block = controlsBlockOf(records);
    ASSERT_EQ(block.size(), 184u);
    // (block byte, record byte + 1 or 0 for a zero byte), for each player.
    const struct {
        std::size_t at;
        std::uint8_t from; // 0: the byte is 0
    } cases[] = {{0, 1},   {39, 40}, {40, 0}, {63, 0},  {64, 41}, {67, 44}, {68, 45}, {70, 47},
                 {71, 0},  {72, 48}, {73, 0}, {74, 49}, {75, 51}, {76, 53}, {77, 50}, {78, 52},
                 {79, 54}, {80, 0},  {83, 0}, {84, 61}, {87, 64}, {88, 57}, {91, 60}};
    for (std::size_t p = 0; p < 2; ++p)
        for (const auto& c : cases)
            EXPECT_EQ(block[92 * p + c.at], c.from == 0 ? 0 : 100 * p + c.from) << p << " " << c.at;
    // Bytes 54 and 55 (values 55 and 56) are carried nowhere.
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 92; ++k) {
            EXPECT_NE(block[92 * p + k], 100 * p + 55);
            EXPECT_NE(block[92 * p + k], 100 * p + 56);
        }
}

// The pad part's words as the game's table places them, from a block whose
// byte k holds k.
std::uint32_t wordAt(std::size_t at) {
    return static_cast<std::uint32_t>(at & 0xFF) | static_cast<std::uint32_t>((at + 1) & 0xFF) << 8 |
           static_cast<std::uint32_t>((at + 2) & 0xFF) << 16 | static_cast<std::uint32_t>((at + 3) & 0xFF) << 24;
}

TEST(ControlsBlock, SetUpsReadEveryFieldFromItsPlace) {
    std::vector<std::uint8_t> block(184);
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(k);
    const auto setUps = controlsBlockFrom(block);
    ASSERT_TRUE(setUps.has_value());
    for (std::size_t p = 0; p < 2; ++p) {
        const sim::ControllerSetUp& s = (*setUps)[p];
        const std::size_t r = 92 * p;
        const auto at = [&](std::size_t offset) { return static_cast<std::uint8_t>(r + offset); };
        for (std::size_t k = 0; k < 40; ++k) EXPECT_EQ(s.sources[k], at(k)) << p << " " << k;
        EXPECT_EQ(s.vibrationOff, wordAt(r + 64)) << p;
        EXPECT_EQ(s.steeringRow, at(68));
        EXPECT_EQ(s.acceleratorRow, at(69));
        EXPECT_EQ(s.brakeRow, at(70));
        EXPECT_EQ(s.steeringCentre, at(72));
        EXPECT_EQ(s.steeringLimits, (std::array<std::uint8_t, 2>{at(74), at(77)}));
        EXPECT_EQ(s.acceleratorLimits, (std::array<std::uint8_t, 2>{at(75), at(78)}));
        EXPECT_EQ(s.brakeLimits, (std::array<std::uint8_t, 2>{at(76), at(79)}));
        EXPECT_EQ(s.zero, (std::array<std::uint8_t, 2>{0, 0}));
        EXPECT_EQ(s.wheelLower, wordAt(r + 88)) << p;
        EXPECT_EQ(s.wheelUpper, wordAt(r + 84)) << p;
    }
    for (std::size_t size : {0u, 183u, 185u, 368u})
        EXPECT_FALSE(controlsBlockFrom(std::vector<std::uint8_t>(size)).has_value()) << size;
}

TEST(ControlsBlock, SetUpsComeBackThroughTheBlock) {
    std::array<SetUpRecordBytes, 2> records{};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 64; ++k) records[p][k] = static_cast<std::uint8_t>(7 * k + 3 * p + 1);
    const auto setUps = controlsBlockFrom(controlsBlockOf(records));
    ASSERT_TRUE(setUps.has_value());
    for (std::size_t p = 0; p < 2; ++p) {
        SetUpRecordBytes expected = records[p];
        expected[54] = expected[55] = 0; // not carried
        EXPECT_EQ(sim::bytesOf((*setUps)[p]), expected) << p;
    }
}

} // namespace
} // namespace varnel::host
