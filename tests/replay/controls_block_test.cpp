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

} // namespace
} // namespace varnel::host
