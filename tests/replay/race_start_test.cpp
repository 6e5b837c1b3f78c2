/*
 * Checks the start block of a replay, a run of little-endian 32-bit words whose first word is
 * their count. raceStartWords turns a RaceStart into the block and parseStartBlock turns it back
 * or returns a text for the first problem found. The tests pin the position of the words, the
 * three block sizes, the accepted ranges and the order in which problems are reported. They start
 * either from a valid sample that is then damaged word by word or from a block laid out by hand.
 */
#include "replay/race_start.hpp"

#include "core/bytes.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Word k of a block (0 is the count).
std::uint32_t wordAt(const Bytes& block, std::size_t k) { return core::loadLe32(block.data() + 4 * k); }
// Overwrites a word in place and leaves the block's size and count alone, so a test that wants
// those to change has to do it itself.
void setWord(Bytes& block, std::size_t k, std::uint32_t value) { test::set32(block, 4 * k, value); }
// Word numbers of the table (1 is "selection.mode").
constexpr std::size_t kSelectionMode = 1, kSelectionReverse = 4, kConfigMode = 50, kConfigReverse = 53, kSeed = 67;

// A start that parses, used as the base for the damaged blocks. The fields that the loader and the
// simulation both hold have to agree or parsing fails: mode 3 with 3, group 2 with surface word 2.
// The direction agrees by being zero or nonzero, so true pairs with 5.
RaceStart sampleStart() {
    RaceStart s{};
    s.selection.mode = 3;
    s.config.mode = 3;
    s.selection.reverse = true;
    s.config.reverse = 5;
    s.selection.group = 2;
    s.config.surfaceWord = 2;
    // The last colour byte of the second player, which is the last word before the config part. A
    // miscounted player record would move it.
    s.players[1].ownColours[3][2] = 0xEF;
    // Reads as -1, since the range check on this word is signed.
    s.config.trackChoice = 0xFFFFFFFF;
    s.seed = 0xBEEF;
    s.introTicks = 3;
    s.frameWordStart = 77;
    return s;
}

// The optional words sit at the end of the block in a fixed order, so the camera options cannot be
// written without the volume steps before them.
TEST(RaceStartWords, TheBlockGrowsWithWhatItMustCarry) {
    RaceStart s = sampleStart();
    Bytes block = raceStartWords(s);
    ASSERT_EQ(block.size(), 280u);
    // The count includes its own word: 70 words of four bytes are the 280 bytes above.
    EXPECT_EQ(wordAt(block, 0), 70u);
    EXPECT_EQ(wordAt(block, 49), 0xEFu) << "players[1].ownColours[3][2] is word 49";
    EXPECT_EQ(wordAt(block, 61), 0x7FFFFFFFu) << "config.bestSections[0] of a new record";
    EXPECT_EQ(wordAt(block, kSeed), 0xBEEFu);
    EXPECT_EQ(wordAt(block, 69), 77u);

    s.volumeSteps = {13, 13, 12};
    block = raceStartWords(s);
    ASSERT_EQ(block.size(), 284u);
    // The first step is the lowest byte, so 13, 13, 12 becomes 0x0C0D0D and not 0x0D0D0C.
    EXPECT_EQ(wordAt(block, 70), 0x0C0D0Du);

    s.volumeSteps = {13, 13, 13};
    s.cameraOptions = 1;
    block = raceStartWords(s);
    ASSERT_EQ(block.size(), 288u);
    // The steps are back at their defaults but are written all the same, because word 71 needs a
    // word 70 in front of it.
    EXPECT_EQ(wordAt(block, 70), 0x0D0D0Du);
    EXPECT_EQ(wordAt(block, 71), 1u);
}

// The four combinations of steps and camera options cover all three block sizes: 280 bytes with
// neither, 284 with changed steps, and 288 for both rows with camera options.
TEST(RaceStartWords, ABlockReadsBackToTheSameRecord) {
    RaceStart s = sampleStart();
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
    Bytes block = raceStartWords(sampleStart());
    // The count is little-endian and small, so changing its lowest byte turns 70 into 71. The four
    // bytes inserted next are the matching steps word; without them the count would not fit the
    // size.
    block[0] = 71;
    block.insert(block.end(), {13, 13, 13, 0});
    const auto back = parseStartBlock(block);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(raceStartWords(back.value).size(), 280u);
}

// The cases also fix the order of the checks: block size, word count, the optional words at the
// end, the ranges of the other words, and last the agreement between the loader's and the
// simulation's words.
TEST(ParseStartBlock, EachProblemHasItsText) {
    const Bytes good = raceStartWords(sampleStart());
    // Works on a copy, so a case cannot leak its damage into the next one.
    auto with = [&](std::size_t word, std::uint32_t value) {
        Bytes b = good;
        setWord(b, word, value);
        return b;
    };
    // The count and the appended words are given separately so that they can contradict each
    // other: a count of 72 with one extra word makes a 284-byte block that claims 288.
    auto grown = [&](std::uint32_t count, std::initializer_list<std::uint32_t> extra) {
        Bytes b = good;
        setWord(b, 0, count);
        for (const auto w : extra)
            b.insert(b.end(), {std::uint8_t(w), std::uint8_t(w >> 8), std::uint8_t(w >> 16), std::uint8_t(w >> 24)});
        return b;
    };
    // The steps word is refused if any of its four bytes exceeds 15, the unused top byte included:
    // 0x100F0F0F fails on its top byte, 0x0F0F10 on its lowest. Mode 7 and mode 8 both differ from
    // the sample's 3, but 7 is no known mode and fails the earlier range check, while 8 is one and
    // gets as far as the comparison.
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
             // Two bad words in one block: the mode is word 1 and the seed word 67, so the mode is
             // the one reported. The mode is printed as signed, 0xFFFFFFFF as -1.
             Bytes b = with(kSelectionMode, 0xFFFFFFFF);
             setWord(b, kSeed, 70000);
             return b;
         }(),
         "race start: the selection.mode word -1 is not a race mode that a menu or the demo starts "
         "(docs/research/q6-modes.md 2)"},
        {[&] {
             // The bad direction word comes first in the block, yet the steps word at its end is
             // reported, because the optional words are checked before the rest.
             Bytes b = with(kSelectionReverse, 2);
             setWord(b, 0, 71);
             b.insert(b.end(), {16, 0, 0, 0});
             return b;
         }(),
         "race start: the volume steps word 16 holds a step beyond the 16 of the tables"},
        {with(kConfigMode, 8), "race start: the race mode is 3 for the loader and 8 for the simulation"},
        {with(kSelectionReverse, 0), "race start: the direction is 0 for the loader and 5 for the simulation"},
        {with(kConfigReverse, 0), "race start: the direction is 1 for the loader and 0 for the simulation"},
        {with(54, 5), "race start: the course group is 2 for the loader and 5 for the simulation"},
    };
    for (const auto& c : cases) {
        const auto result = parseStartBlock(c.block);
        EXPECT_FALSE(result.ok) << c.failure;
        EXPECT_EQ(result.error, c.failure);
    }
    // Fifteen in all three steps is the upper end and still reads, which shows that the refusals
    // above are not caused by the longer block.
    EXPECT_TRUE(parseStartBlock(grown(71, {0x0F0F0F})).ok);
}

// A 72-word block laid out by hand from the word table: every word a value
// of its own inside the range of the races the game sets up (the six pairs
// the loader and the simulation share agree), read back field by field.
TEST(ParseStartBlock, EachWordLandsInItsField) {
    // Kept apart from raceStartWords on purpose of the check: if the writer and the reader shared
    // a wrong position, a round trip would not notice it, while these fixed word numbers do.
    std::vector<std::uint32_t> words(72);
    words[0] = 72;
    words[1] = words[50] = 8;  // selection.mode, config.mode
    words[2] = words[51] = 2;  // difficulty
    words[3] = words[52] = 18; // class word
    words[4] = 1;              // selection.reverse
    // The direction is compared as zero or nonzero, so the top bit alone agrees with a
    // selection.reverse of 1.
    words[53] = 0x80000000;    // config.reverse, any nonzero word
    words[5] = words[54] = 6;  // group, surface word
    words[6] = words[55] = 2;  // course within the group
    words[7] = 7;              // selection.carCount
    words[8] = 2;              // selection.playerCount
    words[9] = 9;              // selection.computerCars
    words[10] = 5;             // selection.menuClass
    words[11] = 3;             // selection.menuRound
    // The two player records take 19 words each, 12 to 30 and 31 to 49, and end right before
    // config.mode at word 50. Words that allow large values are lifted by 1000; manual and the
    // colours have to stay small to pass their ranges.
    for (std::uint32_t p = 0; p < 2; ++p) {
        const std::uint32_t base = 12 + 19 * p; // word numbers, small enough for the byte words
        words[base] = 1000 + base;              // carClass
        words[base + 1] = 1001 + base;          // variant
        for (std::uint32_t k = 2; k < 19; ++k) words[base + k] = base + k;
    }
    words[56] = 56;   // lapThreshold
    words[57] = 14;   // config.carCount
    words[58] = 0;    // rampWord
    words[59] = 59;   // rubberBandSwitch
    words[60] = 1;    // checkpointRace
    words[61] = 1061; // bestSections
    words[62] = 1062;
    words[63] = 1063;
    words[64] = 1064;       // bestLap
    words[65] = 13;         // trackChoice
    words[66] = 0xFFFFFFFF; // libraryRandom, any word
    words[67] = 0xFFFF;     // seed
    words[68] = 1068;       // introTicks
    words[69] = 0x80000001; // frameWordStart, any word
    // From the lowest byte up this gives 0, 10 and 15, both ends of the step range and a value
    // between them.
    words[70] = 0x000F0A00; // volume steps 0, 10, 15
    words[71] = 1;          // camera options
    Bytes block;
    for (const auto w : words) test::put32(block, w);
    ASSERT_EQ(block.size(), 288u);

    const auto read = parseStartBlock(block);
    ASSERT_TRUE(read.ok) << read.error;
    const RaceStart& s = read.value;
    const auto& sel = s.selection;
    EXPECT_EQ(sel.mode, 8u);
    EXPECT_EQ(sel.difficulty, 2u);
    EXPECT_EQ(sel.classWord, 18u);
    EXPECT_TRUE(sel.reverse);
    EXPECT_EQ(sel.group, 6u);
    EXPECT_EQ(sel.courseSub, 2u);
    EXPECT_EQ(sel.carCount, 7u);
    EXPECT_EQ(sel.playerCount, 2u);
    EXPECT_EQ(sel.computerCars, 9u);
    EXPECT_EQ(sel.menuClass, 5u);
    EXPECT_EQ(sel.menuRound, 3u);
    for (std::size_t p = 0; p < 2; ++p) {
        const auto& c = s.players[p];
        const std::uint32_t base = 12 + 19 * static_cast<std::uint32_t>(p);
        EXPECT_EQ(c.carClass, 1000 + base) << p;
        EXPECT_EQ(c.variant, 1001 + base) << p;
        EXPECT_EQ(c.bodyVariant, base + 2) << p;
        EXPECT_EQ(c.partSet, base + 3) << p;
        EXPECT_EQ(c.colour, base + 4) << p;
        EXPECT_EQ(c.number, base + 5) << p;
        EXPECT_EQ(c.manual, base + 6) << p;
        // The colours are four rows of three words from base + 7 on, so [3][2] is base + 18: word
        // 30 for the first player and word 49 for the second.
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 3; ++j)
                EXPECT_EQ(c.ownColours[i][j], base + 7 + 3 * i + j) << p << " " << i << " " << j;
    }
    const auto& cfg = s.config;
    EXPECT_EQ(cfg.mode, 8u);
    EXPECT_EQ(cfg.difficulty, 2u);
    EXPECT_EQ(cfg.classWord, 18u);
    // The word comes back as it was stored and is not reduced to 1, which the comparison with the
    // whole block at the end also needs.
    EXPECT_EQ(cfg.reverse, 0x80000000u);
    EXPECT_EQ(cfg.surfaceWord, 6u);
    EXPECT_EQ(cfg.courseSub, 2u);
    EXPECT_EQ(cfg.lapThreshold, 56u);
    EXPECT_EQ(cfg.carCount, 14u);
    EXPECT_EQ(cfg.rampWord, 0u);
    EXPECT_EQ(cfg.rubberBandSwitch, 59u);
    EXPECT_EQ(cfg.checkpointRace, 1u);
    EXPECT_EQ(cfg.bestSections, (std::array<std::uint32_t, 3>{1061, 1062, 1063}));
    EXPECT_EQ(cfg.bestLap, 1064u);
    EXPECT_EQ(cfg.trackChoice, 13u);
    EXPECT_EQ(cfg.libraryRandom, 0xFFFFFFFFu);
    EXPECT_EQ(s.seed, 0xFFFF);
    EXPECT_EQ(s.introTicks, 1068u);
    EXPECT_EQ(s.frameWordStart, 0x80000001u);
    EXPECT_EQ(s.volumeSteps, (std::array<std::uint8_t, 3>{0, 10, 15}));
    EXPECT_EQ(s.cameraOptions, 1);
    // The camera option is set, so the writer produces the same 72 words the block was built with
    // and the two can be compared byte for byte.
    EXPECT_EQ(raceStartWords(s), block) << "the writer lays the words out as the table does";
}

// A replay comes from outside: a word past the range the game's own races
// give it is refused by name and value before the game does arithmetic on
// it (3 + manual in the HUD, track + 6 in the race's music); the ends of
// each range read.
TEST(ParseStartBlock, AWordOutsideTheGamesRangeIsRefusedByName) {
    // The sample must itself be valid, because the rows replace a single word and expect either
    // success or that word's text.
    const Bytes good = raceStartWords(sampleStart());
    // The numbers are those of the word table: 18 is 12 + 6, the manual word of player 0, and 37
    // is 31 + 6, that of player 1. Ranges are tested on the signed value, so 0x80000000 is the
    // lowest track choice and passes, while the same word as a best lap is below 0 and fails.
    const struct {
        std::size_t word;
        std::uint32_t value;
        const char* failure; // empty: the block reads
    } cases[] = {
        {18, 0x7FFFFFFF,
         "race start: the players[0].manual word 2147483647 is outside the range -128 to 127 of the races the game "
         "sets up"},
        {65, 0x7FFFFFFF,
         "race start: the config.trackChoice word 2147483647 is outside the range -2147483648 to 13 of the races the "
         "game sets up"},
        {65, 14,
         "race start: the config.trackChoice word 14 is outside the range -2147483648 to 13 of the races the "
         "game sets up"},
        {65, 13, ""},
        {65, 0x80000000, ""},
        {18, 0xFFFFFF80, ""}, // -128
        {37, 128,
         "race start: the players[1].manual word 128 is outside the range -128 to 127 of the races the game "
         "sets up"},
        {7, 15,
         "race start: the selection.carCount word 15 is outside the range 0 to 14 of the races the game sets "
         "up"},
        {56, 0xFFFFFFFF,
         "race start: the config.lapThreshold word -1 is outside the range 0 to 99 of the races the "
         "game sets up"},
        {49, 256,
         "race start: the players[1].ownColours[3][2] word 256 is outside the range 0 to 255 of the races "
         "the game sets up"},
        {64, 0x80000000,
         "race start: the config.bestLap word -2147483648 is outside the range 0 to 2147483647 of "
         "the races the game sets up"},
        {69, 0xFFFFFFFF, ""}, // frameWordStart: any word
    };
    for (const auto& c : cases) {
        Bytes block = good;
        setWord(block, c.word, c.value);
        const auto result = parseStartBlock(block);
        // An empty text stands for success, so both the flag and the error are checked for
        // accepted rows as well.
        EXPECT_EQ(result.ok, c.failure[0] == 0) << c.word << " " << c.value;
        EXPECT_EQ(result.error, c.failure);
    }
    // Two words out of range: the first in block order is named.
    Bytes both = good;
    // Word 65 is set before word 18 to show that the order of the block decides, not the order in
    // which the words were damaged.
    setWord(both, 65, 0x7FFFFFFF);
    setWord(both, 18, 0x7FFFFFFF);
    EXPECT_EQ(parseStartBlock(both).error,
              "race start: the players[0].manual word 2147483647 is outside the range -128 "
              "to 127 of the races the game sets up");
}

} // namespace
} // namespace varnel::host
