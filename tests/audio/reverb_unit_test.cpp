// The reverb unit: its filters' taps, mode loading and the work area.

#include "audio/reverb_unit.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace varnel::audio {
namespace {

// The taps by offset, written out from the filters' table.
const std::map<int, int> kDownTaps = {{0, -1},      {-2, 2},     {-4, -10},    {-6, 35},     {-8, -103},   {-10, 266},
                                      {-12, -616},  {-14, 1332}, {-16, -2960}, {-18, 10246}, {-19, 16384}, {-20, 10246},
                                      {-22, -2960}, {-24, 1332}, {-26, -616},  {-28, 266},   {-30, -103},  {-32, 35},
                                      {-34, -10},   {-36, 2},    {-38, -1}};
const std::map<int, int> kUpTaps = {{0, 10246}, {1, 10246}, {-1, -2960}, {2, -2960}, {-2, 1332}, {3, 1332}, {-3, -616},
                                    {4, -616},  {-4, 266},  {5, 266},    {-5, -103}, {6, -103},  {-6, 35},  {7, 35},
                                    {-7, -10},  {8, -10},   {-8, 2},     {9, 2},     {-9, -1},   {10, -1}};

std::int64_t floorShift(std::int64_t v, int shift) { return v >> shift; }

TEST(ReverbUnit, ImpulsesThroughDownAndUpGiveTheirTaps) {
    const std::uint32_t count = 1000; // any position: the history wraps
    for (int k = -63; k <= 0; ++k) {
        std::array<std::int16_t, 64> history{};
        history[(count + static_cast<std::uint32_t>(k)) & 63] = 32767;
        const auto tap = kDownTaps.count(k) ? kDownTaps.at(k) : 0;
        EXPECT_EQ(reverbDown(history, count), floorShift(std::int64_t{tap} * 32767, 15)) << k;
    }
    for (int k = -20; k <= 11; ++k) {
        std::array<std::int16_t, 32> ring{};
        ring[(count - 11 + static_cast<std::uint32_t>(k)) & 31] = -8000;
        const auto tap = kUpTaps.count(k) ? kUpTaps.at(k) : 0;
        EXPECT_EQ(reverbUp(ring, count), floorShift(std::int64_t{tap} * -8000, 14)) << k;
    }
    std::array<std::int16_t, 64> full{};
    for (const auto& [k, tap] : kDownTaps)
        full[(count + static_cast<std::uint32_t>(k)) & 63] = tap > 0 ? 32767 : -32768;
    EXPECT_EQ(reverbDown(full, count), 32767); // the sum clamps
}

TEST(ReverbUnit, WithoutAModeOrWithDepthZeroItSaysNothing) {
    ReverbUnit idle;
    idle.putInUse();
    for (int j = 0; j < 200; ++j) EXPECT_EQ(idle.frame(30000, -30000), (std::pair<std::int16_t, std::int16_t>{0, 0}));

    ReverbUnit unit;
    const auto modes = test::fixtureReverbModes();
    ASSERT_TRUE(unit.load(modes[3]));
    EXPECT_EQ(unit.size(), 2312u * 4);
    EXPECT_EQ(unit.frame(20000, 20000), (std::pair<std::int16_t, std::int16_t>{0, 0})); // rings start at zero
    for (int j = 0; j < 400; ++j) EXPECT_EQ(unit.frame(20000, -15000), (std::pair<std::int16_t, std::int16_t>{0, 0}));
    EXPECT_TRUE(std::any_of(unit.workArea().begin(), unit.workArea().end(), [](std::int16_t v) { return v != 0; }));

    // With depths it answers, and a new mode clears the work area and the depths.
    unit.setDepths(0x7FFF, -0x4000);
    bool heard = false;
    // The combs read what the reflections wrote a few thousand steps before.
    for (int j = 0; j < 20000; ++j) heard |= unit.frame(20000, -15000) != std::pair<std::int16_t, std::int16_t>{0, 0};
    EXPECT_TRUE(heard);
    ASSERT_TRUE(unit.load(modes[1]));
    EXPECT_EQ(unit.depthLeft(), 0);
    EXPECT_TRUE(std::all_of(unit.workArea().begin(), unit.workArea().end(), [](std::int16_t v) { return v == 0; }));
}

TEST(ReverbUnit, TheLargestModeUsesTheWholeWorkArea) {
    ReverbUnit unit;
    ReverbMode big;
    big.workAreaSize = 12297;
    EXPECT_FALSE(unit.load(big));
    EXPECT_EQ(unit.size(), 1u);
    big.workAreaSize = 0;
    EXPECT_FALSE(unit.load(big));

    // Every write lands at the current position: each pass of C writes every sample.
    big.workAreaSize = 12296;
    big.registers[2] = 0x7FFF;
    big.registers[3] = 0x7FFF;
    big.registers[30] = big.registers[31] = 0x7FFF;
    ASSERT_TRUE(unit.load(big));
    EXPECT_EQ(unit.size(), 49184u);
    EXPECT_EQ(unit.workArea().size(), 49184u);
    for (std::uint32_t j = 0; j < 2 * 49184 + 200; ++j) unit.frame(20000, 20000);
    EXPECT_EQ(std::count(unit.workArea().begin(), unit.workArea().end(), std::int16_t{0}), 0);
}

TEST(ReverbUnit, AddressesWrapAtBothEnds) {
    ReverbUnit unit;
    ReverbMode mode;
    mode.workAreaSize = 2; // N = 8
    ASSERT_TRUE(unit.load(mode));
    EXPECT_EQ(unit.wrap(-1), 7u);
    EXPECT_EQ(unit.wrap(-20), 4u);
    EXPECT_EQ(unit.wrap(8), 0u);
    EXPECT_EQ(unit.wrap(8 + 4 * 65535), (8 + 4 * 65535) % 8);
}

// One step by hand: the four comb products are summed before the shift.
TEST(ReverbUnit, TheCombsSumTheirProductsBeforeTheShift) {
    ReverbMode mode;
    mode.workAreaSize = 12296;
    auto& reg = mode.registers;
    reg[2] = 0x8000;                            // reflection volume -1: it writes -(in)
    reg[3] = reg[4] = reg[5] = reg[6] = 0x4000; // every comb at one half
    reg[10] = reg[18] = 1;                      // left reflections write at C + 4
    reg[11] = reg[19] = 3;                      // right ones at C + 12
    reg[12] = reg[14] = reg[20] = reg[22] = 1;  // left combs all read C + 4
    reg[13] = reg[15] = reg[21] = reg[23] = 3;  // right combs all read C + 12
    reg[26] = reg[28] = 100;                    // all-passes with volume 0 pass through
    reg[27] = reg[29] = 200;
    reg[30] = reg[31] = 0x8000; // input volume -1
    ReverbUnit unit;
    ASSERT_TRUE(unit.load(mode));
    unit.setDepths(-0x8000, -0x8000);
    // li = 3, ri = -5; the reflections write -3 and 5; the combs see 4 x -3 x 16384 and 4 x 5 x 16384.
    // Summed then shifted: -6 and 10 (each product shifted first would give -8 and 8).
    EXPECT_EQ(unit.step(-3, 5), (std::pair<std::int16_t, std::int16_t>{6, -10}));
    EXPECT_EQ(unit.workArea()[4], -3);
    EXPECT_EQ(unit.workArea()[12], 5);
    EXPECT_EQ(unit.workArea()[400], -6);
    EXPECT_EQ(unit.workArea()[800], 10);
}

// A run of frames is the same as those frames one by one: whatever phase it
// starts in, whatever its length (longer than the run's own parts too), from
// inputs beyond 16 bits that the histories clamp.
TEST(ReverbUnit, ARunIsItsFramesOneByOne) {
    // A small work area with registers at random, so that the combs soon
    // read what the reflections wrote and the output moves.
    std::mt19937 random(7);
    ReverbMode mode;
    mode.workAreaSize = 300;
    for (auto& r : mode.registers) r = static_cast<std::uint16_t>(random());
    ReverbUnit byFrame, byRun;
    ASSERT_TRUE(byFrame.load(mode));
    ASSERT_TRUE(byRun.load(mode));
    byFrame.setDepths(0x7FFF, -0x6000);
    byRun.setDepths(0x7FFF, -0x6000);
    std::uint32_t heard = 0;
    std::uniform_int_distribution<std::int32_t> input(-60000, 60000);
    for (const std::uint32_t frames : {1u, 2u, 255u, 256u, 257u, 800u, 3u, 513u, 0u, 1600u}) {
        std::vector<std::int32_t> a(frames), b(frames), left(frames, 5), right(frames, -5);
        for (std::uint32_t j = 0; j < frames; ++j) {
            a[j] = input(random);
            b[j] = input(random);
        }
        byRun.run(a.data(), b.data(), frames, left.data(), right.data());
        for (std::uint32_t j = 0; j < frames; ++j) {
            const auto [l, r] = byFrame.frame(a[j], b[j]);
            ASSERT_EQ(left[j], 5 + l) << frames << " frames, frame " << j;
            ASSERT_EQ(right[j], -5 + r) << frames << " frames, frame " << j;
            heard += l != 0 && r != 0;
        }
    }
    EXPECT_GT(heard, 3000u);
    EXPECT_EQ(byRun.workArea(), byFrame.workArea());
}

} // namespace
} // namespace varnel::audio
