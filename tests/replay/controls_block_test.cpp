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

TEST(ControlsBlock, ReadBackWithTheReservedBytesIgnored) {
    std::array<SetUpRecordBytes, 2> records{};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 64; ++k) records[p][k] = static_cast<std::uint8_t>(0x80 + 50 * p + k);
    auto block = controlsBlockOf(records);
    for (std::size_t p = 0; p < 2; ++p)
        for (const std::size_t zero : {40u, 63u, 71u, 73u, 80u, 83u}) block[92 * p + zero] = 0xEE;
    const auto back = controlsBlockFrom(block);
    ASSERT_TRUE(back.has_value());
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k < 64; ++k)
            EXPECT_EQ((*back)[p][k], k == 54 || k == 55 ? 0 : records[p][k]) << p << " " << k;

    // The reader's own table: the pairs (74, 77), (75, 78), (76, 79) are record
    // bytes 48 to 53, the word at 88 comes before the word at 84.
    std::vector<std::uint8_t> hand(184, 0);
    for (std::size_t k = 0; k < 92; ++k) hand[k] = static_cast<std::uint8_t>(k);
    const auto first = (*controlsBlockFrom(hand))[0];
    const std::uint8_t expected[] = {74, 77, 75, 78, 76, 79, 0, 0, 88, 89, 90, 91, 84, 85, 86, 87};
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(first[48 + k], expected[k]) << 48 + k;
    EXPECT_EQ(first[47], 72);

    for (const std::size_t size : {0u, 183u, 185u, 368u})
        EXPECT_FALSE(controlsBlockFrom(std::vector<std::uint8_t>(size, 0)).has_value()) << size;
}

} // namespace
} // namespace varnel::host
