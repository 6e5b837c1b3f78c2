/*
 * Checks the readers that recover sound constants from the game's MIPS code, where the numbers are
 * immediates inside instructions. A SoundCodeWriter puts the code for a known set of values into
 * an executable image, and the readers must give those values back. Other tests overwrite single
 * instructions, choose values at the edge of a range or cut the image short, and compare the
 * errors. Several table entries share one number instruction, which limits the values a test may
 * choose.
 */
#include "audio/sound_constants.hpp"

#include "support/mips_words.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::audio {
namespace {

namespace mips = test::mips;

// Builds an image from the values and lets a test patch it. The change has to run after write, or
// the code written for the values would replace the patch. Without a change the std::function is
// empty and is skipped.
assets::ExecutableImage imageOf(const test::SoundCodeValues& values,
                                const std::function<void(test::SoundCodeWriter&)>& change = {}) {
    test::SoundCodeWriter writer;
    writer.write(values);
    if (change) change(writer);
    return writer.image();
}

TEST(SoundConstants, TemplatesGiveTheirValues) {
    const test::SoundCodeValues values = test::sampleSoundCode();
    const auto image = imageOf(values);

    const auto percents = readEnginePercents(image);
    ASSERT_TRUE(percents.ok) << percents.error;
    EXPECT_EQ(percents.value, values.percents);
    // Entries without a percent read as 0 instead of being left out, so the table can be indexed
    // by number directly.
    EXPECT_EQ(std::count(percents.value.begin(), percents.value.end(), 0u), 72);
    EXPECT_EQ(percents.value[7], percents.value[9]); // one number instruction
    // These four entries also repeat another one, the percent of entry 32.
    for (int w : {80, 81, 82, 83}) EXPECT_EQ(percents.value[w], percents.value[32]);

    const auto ceilings = readEngineCeilings(image);
    ASSERT_TRUE(ceilings.ok) << ceilings.error;
    EXPECT_EQ(ceilings.value, values.ceilings);
    // addiu sign-extends its 16-bit immediate, so 0xFFFF becomes -1, which is 0xFFFFFFFF as an
    // unsigned word.
    EXPECT_EQ(ceilings.value[4], 0xFFFFFFFFu); // an addiu of 0xFFFF

    const auto ranges = readRangeTable(image);
    ASSERT_TRUE(ranges.ok) << ranges.error;
    EXPECT_EQ(ranges.value, values.ranges);
    EXPECT_EQ(ranges.value[0], ranges.value[16]);

    const auto bases = readLevelBases(image);
    ASSERT_TRUE(bases.ok) << bases.error;
    EXPECT_EQ(bases.value.levels[0][13], 18382);
    for (std::uint16_t level : bases.value.levels[3]) EXPECT_EQ(level, 100); // ramp 3 is flat
    EXPECT_EQ(bases.value.steps, values.steps);

    const auto weights = readPanWeights(image);
    ASSERT_TRUE(weights.ok) << weights.error;
    EXPECT_EQ(weights.value, values.panWeights);

    const auto constants = readCarSoundConstants(image);
    ASSERT_TRUE(constants.ok) << constants.error;
    const auto& words = constants.value.words;
    EXPECT_EQ(words[0], 1u);
    // In the sample code nearly every word here holds its own index, so a read that is off by one
    // word shows at once. Words 587 and 588 hold the bits of the float 1.0 instead.
    for (std::uint32_t w = 1; w <= 600; ++w) {
        if (w == 587 || w == 588) {
            EXPECT_EQ(words[w], std::bit_cast<std::uint32_t>(1.0f));
        } else {
            EXPECT_EQ(words[w], w) << w;
        }
    }
    // The percents and ceilings are placed behind the words checked above: entry n of the percents
    // is word 601 + n, and the first ceiling is word 701, a hundred words after the first percent.
    EXPECT_EQ(words[601 + 4], values.percents[4]);
    EXPECT_EQ(words[701], values.ceilings[0]);
}

// Both instructions carry the immediate bits 0xFFFF, but ori zero-extends them and addiu
// sign-extends them. The reader has to tell the opcodes apart: word 4 becomes 0x0000FFFF and word
// 16 becomes 0xFFFFFFFF.
TEST(SoundConstants, OriAndAddiuOfOneImmediate) {
    test::SoundCodeValues values = test::sampleSoundCode();
    const auto image = imageOf(values, [](test::SoundCodeWriter& w) {
        w.data32(0x29BDE4, mips::ori(11, 0, 0xFFFF)); // word 4
        w.data32(0x29BDEC, mips::addiu(11, 0, -1));   // word 16
    });
    const auto percents = readEnginePercents(image);
    ASSERT_TRUE(percents.ok) << percents.error;
    EXPECT_EQ(percents.value[4], 0x0000FFFFu);
    EXPECT_EQ(percents.value[16], 0xFFFFFFFFu);
}

TEST(SoundConstants, LuiRsIsNotLookedAt) {
    // Bits 21 to 25 are the rs field, which lui does not use. Setting it to 7 leaves the effect of
    // the instruction unchanged, so the template must still match.
    const auto image = imageOf(test::sampleSoundCode(),
                               [](test::SoundCodeWriter& w) { w.data32(0x29BDBC, mips::lui(3, 0x01E3) | (7u << 21)); });
    EXPECT_TRUE(readEnginePercents(image).ok);
}

// Each case replaces one instruction of otherwise good code and expects an error that names the
// function, the broken rule and the address of that instruction.
TEST(SoundConstants, MismatchesNameTheirInstruction) {
    const test::SoundCodeValues values = test::sampleSoundCode();
    const struct {
        std::uint32_t address;
        std::uint32_t word;
        // The readers return different result types, so each case wraps its reader in a function
        // that gives back only the error text.
        std::function<std::string(const assets::ExecutableImage&)> read;
        // Empty when the change must go unnoticed, as for the addiu at 0x29BE64, which does not
        // stop readCarSoundConstants.
        const char* error;
    } cases[] = {
        // The store of word 4 with word 6's immediate.
        {0x29BE10, mips::sw(11, 24, 2), [](const auto& i) { return readEnginePercents(i).error; },
         "the function that makes the table of engine percents is not the one this release's template describes: a "
         "store that is not of that number into the table at 0x29BE10"},
        {0x29BDE4, mips::ori(11, 3, 5), [](const auto& i) { return readEnginePercents(i).error; },
         "the function that makes the table of engine percents is not the one this release's template describes: a "
         "number that is not an addiu or ori from zero at 0x29BDE4"},
        {0x29BDBC, mips::lui(4, 0x01E3), [](const auto& i) { return readEnginePercents(i).error; },
         "the function that makes the table of engine percents is not the one this release's template describes: the "
         "table's address is not made by a lui of the high half at 0x29BDBC"},
        {0x29BE58, mips::sw(3, -0x62E4, 28), [](const auto& i) { return readEngineCeilings(i).error; },
         "the function that stores the engines' ceilings is not the one this release's template describes: the first "
         "ceiling is not kept in gp - 0x62E0 at 0x29BE58"},
        {0x29BF8C, mips::addiu(11, 0, 5), [](const auto& i) { return readLevelBases(i).error; },
         "the function that sets the sound levels' bases is not the one this release's template describes: a base "
         "that is not an ori from zero at 0x29BF8C"},
        {0x29BFA4, mips::ori(11, 0, 5), [](const auto& i) { return readRangeTable(i).error; },
         "the function that makes the table of ranges is not the one this release's template describes: a number "
         "that is not an addiu from zero at 0x29BFA4"},
        {0x29C154, mips::lw(30, 0x44, 3), [](const auto& i) { return readRangeTable(i).error; },
         "the function that makes the table of ranges is not the one this release's template describes: the first "
         "word is not loaded from the word 0x40 on at 0x29C154"},
        {0x29BE64, mips::addiu(3, 10, 0x6584), [](const auto& i) { return readCarSoundConstants(i).error; }, ""},
    };
    for (const auto& c : cases) {
        // A fresh image for each case, so that one patch cannot hide or cause the error of
        // another.
        const auto image = imageOf(values, [&](test::SoundCodeWriter& w) { w.data32(c.address, c.word); });
        EXPECT_EQ(c.read(image), c.error) << std::hex << c.address;
    }
}

TEST(SoundConstants, StepsAndLevelsOfTheRamps) {
    test::SoundCodeValues values = test::sampleSoundCode();
    // The table has 16 steps, numbered 0 to 15, so 15 is the last valid setting and 16 the first
    // refused.
    values.steps[2] = 15;
    EXPECT_TRUE(readLevelBases(imageOf(values)).ok);
    values.steps[2] = 16;
    EXPECT_EQ(readLevelBases(imageOf(values)).error,
              "the options' volume setting of ramp 2 is 16, beyond the table of 16 steps");
    // Puts back a valid step, since the 16 would otherwise go on failing the reads below.
    values.steps[2] = 13;
    values.levelBases[3] = 0;
    const auto zero = readLevelBases(imageOf(values));
    ASSERT_TRUE(zero.ok);
    for (std::uint16_t level : zero.value.levels[3]) EXPECT_EQ(level, 0);
    // Seven decibels down from 6302 is 6302 × 10^(-7/20), about 2814.999998. Cutting that to a
    // whole number gives 2814 or 2815 depending on the last bits of the arithmetic, so the base is
    // refused rather than guessed at.
    values.levelBases[1] = 6302; // refused by the level table itself, with no template sentence
    EXPECT_EQ(readLevelBases(imageOf(values)).error,
              "a sound level lies too near a whole number to be cut as the game's rounding would (base 6302, 7 "
              "decibels down)");
}

TEST(SoundConstants, ReadsOutsideTheFileSurfaceAfterTheChecks) {
    test::SoundCodeWriter writer;
    writer.write(test::sampleSoundCode());
    auto image = writer.image();
    // The segment ends inside the first pan weight.
    image.segments[0].fileSize = image.segments[0].memorySize = 0x310959 - image.segments[0].address;
    // The segment now ends at 0x310959, so only one of the two bytes at 0x310958 is left. A partly
    // covered read fails as a whole.
    EXPECT_EQ(readPanWeights(image).error,
              "executable: a read of 2 bytes at 0x310958 is not in the bytes the file holds");
    // An image without segments fails at the first read, the word at 0x33394c. The text in front
    // of the error comes from readCarSoundConstants; the pan weights' error above has none.
    const assets::ExecutableImage empty;
    EXPECT_EQ(readCarSoundConstants(empty).error,
              "the cars' sound constants: executable: a read of 4 bytes at 0x33394c is not in the bytes the file "
              "holds");
}

TEST(SoundConstants, WriterRefusesTwoNumbersAtOneAddress) {
    test::SoundCodeValues values = test::sampleSoundCode();
    // Entries 7 and 9 are loaded by one number instruction, which cannot hold two values. The
    // writer throws instead of letting the later value win, so a badly chosen set of values stops
    // the test that made it.
    values.percents[9] = values.percents[7] + 1;
    test::SoundCodeWriter writer;
    EXPECT_THROW(writer.write(values), std::invalid_argument);
}

} // namespace
} // namespace varnel::audio
