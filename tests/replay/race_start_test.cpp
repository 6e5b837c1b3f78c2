#include "replay/race_start.hpp"

#include "core/bytes.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Word k of a block (0 is the count).
std::uint32_t wordAt(const Bytes& block, std::size_t k) { return core::loadLe32(block.data() + 4 * k); }
void setWord(Bytes& block, std::size_t k, std::uint32_t value) { test::set32(block, 4 * k, value); }
// Word numbers of the table (1 is "selection.mode").
constexpr std::size_t kSelectionMode = 1, kSelectionReverse = 4, kConfigMode = 50, kConfigReverse = 53, kSeed = 67;

RaceStart sample() {
    RaceStart s{};
    s.selection.mode = 3;
    s.config.mode = 3;
    s.selection.reverse = true;
    s.config.reverse = 5;
    s.selection.group = 2;
    s.config.surfaceWord = 2;
    s.players[1].ownColours[3][2] = 0xABCDEF;
    s.config.trackChoice = 0xFFFFFFFF;
    s.seed = 0xBEEF;
    s.introTicks = 3;
    s.frameWordStart = 77;
    return s;
}

TEST(RaceStartWords, TheBlockGrowsWithWhatItMustCarry) {
    RaceStart s = sample();
    Bytes block = raceStartWords(s);
    ASSERT_EQ(block.size(), 280u);
    EXPECT_EQ(wordAt(block, 0), 70u);
    EXPECT_EQ(wordAt(block, 49), 0xABCDEFu) << "players[1].ownColours[3][2] is word 49";
    EXPECT_EQ(wordAt(block, 61), 0x7FFFFFFFu) << "config.bestSections[0] of a new record";
    EXPECT_EQ(wordAt(block, kSeed), 0xBEEFu);
    EXPECT_EQ(wordAt(block, 69), 77u);

    s.volumeSteps = {13, 13, 12};
    block = raceStartWords(s);
    ASSERT_EQ(block.size(), 284u);
    EXPECT_EQ(wordAt(block, 70), 0x0C0D0Du);

    s.volumeSteps = {13, 13, 13};
    s.cameraOptions = 1;
    block = raceStartWords(s);
    ASSERT_EQ(block.size(), 288u);
    EXPECT_EQ(wordAt(block, 70), 0x0D0D0Du);
    EXPECT_EQ(wordAt(block, 71), 1u);
}

TEST(RaceStartWords, ABlockReadsBackToTheSameRecord) {
    RaceStart s = sample();
    for (const auto& steps : {std::array<std::uint8_t, 3>{13, 13, 13}, {0, 15, 7}}) {
        for (const std::uint8_t camera : {0, 1}) {
            s.volumeSteps = steps;
            s.cameraOptions = camera;
            const auto back = parseStartBlock(raceStartWords(s));
            ASSERT_TRUE(back.ok) << back.error;
            EXPECT_EQ(back.value, s);
        }
    }
    // Steps 13, 13, 13 in a 71-word block read fine, and write back as 70 words.
    Bytes block = raceStartWords(sample());
    block[0] = 71;
    block.insert(block.end(), {13, 13, 13, 0});
    const auto back = parseStartBlock(block);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(raceStartWords(back.value).size(), 280u);
}

TEST(ParseStartBlock, EachProblemHasItsText) {
    const Bytes good = raceStartWords(sample());
    auto with = [&](std::size_t word, std::uint32_t value) {
        Bytes b = good;
        setWord(b, word, value);
        return b;
    };
    auto grown = [&](std::uint32_t count, std::initializer_list<std::uint32_t> extra) {
        Bytes b = good;
        setWord(b, 0, count);
        for (const auto w : extra)
            b.insert(b.end(), {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)});
        return b;
    };
    const struct {
        Bytes block;
        const char* failure;
    } cases[] = {
        {Bytes(good.begin(), good.end() - 4), "race start: 276 bytes, expected 280, 284 or 288"},
        {with(0, 69), "race start: the word count is not 70, 71 or 72"},
        {grown(72, {0x0D0D0D}), "race start: the word count 72 does not match the block's 284 bytes"},
        {grown(71, {0x100F0F0F}),
         "race start: the volume steps word 269422351 holds a step beyond the 16 of the tables"},
        {grown(71, {0x0F0F10}), "race start: the volume steps word 986896 holds a step beyond the 16 of the tables"},
        {grown(72, {0x0D0D0D, 2}),
         "race start: the camera options word is 2, not 1 (the extra chase camera, the only option)"},
        {with(kSelectionReverse, 2), "race start: the selection.reverse word is not 0 or 1"},
        {with(kConfigMode, 7), "race start: the config.mode word 7 is not a race mode that a menu or the demo starts "
                               "(docs/research/q6-modes.md 2)"},
        {with(kSeed, 65536), "race start: the seed does not fit 16 bits"},
        {[&] {
             Bytes b = with(kSelectionMode, 0xFFFFFFFF);
             setWord(b, kSeed, 70000);
             return b;
         }(),
         "race start: the selection.mode word -1 is not a race mode that a menu or the demo starts "
         "(docs/research/q6-modes.md 2)"},
        {[&] {
             Bytes b = with(kSelectionReverse, 2);
             setWord(b, 0, 71);
             b.insert(b.end(), {16, 0, 0, 0});
             return b;
         }(),
         "race start: the volume steps word 16 holds a step beyond the 16 of the tables"},
        {with(kConfigMode, 8), "race start: the race mode is 3 for the loader and 8 for the simulation"},
        {with(kSelectionReverse, 0), "race start: the direction is 0 for the loader and 5 for the simulation"},
        {with(kConfigReverse, 0), "race start: the direction is 1 for the loader and 0 for the simulation"},
        {with(54, 0xFFFFFFFF), "race start: the course group is 2 for the loader and 4294967295 for the simulation"},
    };
    for (const auto& c : cases) {
        const auto result = parseStartBlock(c.block);
        EXPECT_FALSE(result.ok) << c.failure;
        EXPECT_EQ(result.error, c.failure);
    }
    EXPECT_TRUE(parseStartBlock(grown(71, {0x0F0F0F})).ok);
}

} // namespace
} // namespace varnel::host
