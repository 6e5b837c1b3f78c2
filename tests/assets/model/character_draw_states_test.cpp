#include "assets/model/character_draw_states.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace varnel::assets {
namespace {

CharacterDrawState state(std::array<std::uint8_t, 20> b) {
    return CharacterDrawState{b[0],  b[1],  b[2],  b[3],  b[4],  b[5],  b[6],  b[7],  b[8],  b[9],
                              b[10], b[11], b[12], b[13], b[14], b[15], b[16], b[17], b[18], b[19]};
}

TEST(CharacterDrawStates, TheSixModesDecodeToTheirGoldenStates) {
    // A, B, D, C, fix; alpha test, method, ref, fail; destination test, mode;
    // depth test, method, write; correction; colour flag and bytes.
    const std::array<CharacterDrawState, 6> golden = {
        state({0, 1, 1, 2, 127, 1, 6, 80, 3, 0, 0, 1, 2, 1, 1, 0, 0, 0, 0, 0}),
        state({0, 1, 1, 0, 127, 1, 6, 80, 1, 0, 0, 1, 2, 1, 1, 0, 0, 0, 0, 0}),
        state({0, 1, 1, 2, 127, 1, 1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0}),
        state({0, 1, 1, 2, 0, 1, 1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0}),
        state({0, 1, 1, 0, 127, 1, 6, 80, 3, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0}),
        state({1, 2, 2, 2, 64, 1, 1, 0, 0, 1, 1, 1, 2, 1, 0, 1, 80, 80, 80, 80}),
    };
    for (std::uint32_t m = 0; m < 6; ++m) {
        EXPECT_EQ(characterModeDrawState(m), golden[m]) << m;
        EXPECT_EQ(decodeCharacterDrawState(characterModeWrites(m)), golden[m]) << m;
    }
    EXPECT_EQ(characterModeWrites(5).size(), 4u);
    for (const std::uint32_t m : {6u, 7u, 0xffffffffu}) {
        EXPECT_EQ(characterModeDrawState(m), CharacterDrawState{});
        EXPECT_EQ(characterModeDrawState(m).depthWrite, 0);
    }
}

TEST(CharacterDrawStates, DecodesListsFieldByField) {
    const RegisterWrite test{0x5350d, 0x48};
    // No ZBUF_2: the default buffer value writes depth.
    EXPECT_EQ(decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0x44, 0x43}}).depthWrite, 1);
    // ZBUF_2 with its mask bit set writes none; the first write counts.
    EXPECT_EQ(
        decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0x44, 0x43}, {0x100000000ull, 0x4f}, {0, 0x4f}})
            .depthWrite,
        0);
    // FBA_2 of 2 is not alpha correction; only a whole value of 1 is.
    EXPECT_EQ(decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0x44, 0x43}, {2, 0x4b}}).alphaCorrection, 0);
    EXPECT_EQ(decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0x44, 0x43}, {1, 0x4a}}).alphaCorrection, 0);
    // Any FBA_2 write of 1 turns it on, not only the first FBA_2 of the list.
    EXPECT_EQ(
        decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0x44, 0x43}, {0, 0x4b}, {1, 0x4b}}).alphaCorrection,
        1);
    // Selector 3 reads as 2, in every one of the four places.
    const CharacterDrawState threes = decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0xff, 0x43}});
    EXPECT_EQ(threes.blendA, 2);
    EXPECT_EQ(threes.blendB, 2);
    EXPECT_EQ(threes.blendC, 2);
    EXPECT_EQ(threes.blendD, 2);
    const CharacterDrawState a3 =
        decodeCharacterDrawState(std::vector<RegisterWrite>{test, {0x3 | (0x80ull << 32), 0x43}});
    EXPECT_EQ(a3.blendA, 2);
    EXPECT_EQ(a3.blendB, 0);
    EXPECT_EQ(a3.blendFix, 128);
    // Every TEST field, all four depth methods kept.
    const CharacterDrawState t = decodeCharacterDrawState(std::vector<RegisterWrite>{{0x7ffff, 0x48}, {0, 0x43}});
    EXPECT_EQ(t.alphaTestMethod, 7);
    EXPECT_EQ(t.alphaRef, 255);
    EXPECT_EQ(t.alphaFail, 3);
    EXPECT_EQ(t.depthMethod, 3);
    EXPECT_EQ(t.destinationAlphaTest, 1);
    EXPECT_EQ(t.destinationAlphaMode, 1);
}

TEST(CharacterDrawStates, ConcurrentFirstCallsShareOneTable) {
    std::vector<const CharacterDrawState*> seen(8);
    {
        std::vector<std::jthread> threads;
        for (std::size_t k = 0; k < seen.size(); ++k) {
            threads.emplace_back([&seen, k] { seen[k] = &characterModeDrawState(static_cast<std::uint32_t>(k % 6)); });
        }
    }
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k], &characterModeDrawState(static_cast<std::uint32_t>(k % 6)));
        EXPECT_EQ(*seen[k], decodeCharacterDrawState(characterModeWrites(static_cast<std::uint32_t>(k % 6))));
    }
}

} // namespace
} // namespace varnel::assets
