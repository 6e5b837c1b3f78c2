/*
 * Pins down how a sound bank's header, the pack that joins it to its samples and the table of
 * sounds are read. The first test lays out a header by hand; the later ones take a good bank from
 * the test builders, spoil something in it and look at the error text. The spoiling is done in the
 * BankSpec before test::bankHeader turns it into bytes, or in the finished bytes, which is how a
 * header gets cut short. Where an input has two faults, the expected text also fixes which check
 * comes first.
 */
#include "audio/sound_bank.hpp"

#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One bank header written byte by byte from the format's offsets: program
// count 1, two samples, slot 3 with one reverb tone.
TEST(SoundBank, HandAssembledHeaderReadsEveryField) {
    // 0x820 is the first record of 0x20 bytes and 128 slots of 16 bytes. One tone block of 512
    // bytes follows, room for 16 tones of 32 bytes, because one slot is used; the last 512 bytes
    // are the table of sample sizes. A second used slot would push that table 512 bytes further
    // on.
    Bytes h(0x820 + 512 + 512, 0);
    const std::uint8_t first[] = {'p', 'B', 'A', 'V', 7, 0, 0, 0};
    std::copy(std::begin(first), std::end(first), h.begin());
    h[0x12] = 1;               // program count
    h[0x16] = 2;               // sample count
    h[0x18] = 90;              // master level
    h[0x19] = 33;              // master pan
    h[0x20 + 16 * 3 + 0] = 1;  // slot 3: one tone
    h[0x20 + 16 * 3 + 1] = 77; // level
    h[0x20 + 16 * 3 + 4] = 12; // pan
    const std::size_t t = 0x820;
    h[t + 0] = 9;     // priority
    h[t + 1] = 4;     // mode: reverb
    h[t + 2] = 101;   // level
    h[t + 3] = 20;    // pan
    h[t + 4] = 61;    // centre note
    h[t + 5] = 200;   // fine tune
    h[t + 6] = 10;    // lowest note
    h[t + 7] = 90;    // highest note
    h[t + 12] = 3;    // bend down
    h[t + 13] = 4;    // bend up
    // Words are stored low byte first, so 0x5A followed by 0xBF reads as 0xBF5A.
    h[t + 16] = 0x5A; // envelope word 1 = 0xBF5A
    h[t + 17] = 0xBF;
    h[t + 18] = 0xE7; // envelope word 2 = 0xE3E7
    h[t + 19] = 0xE3;
    h[t + 22] = 2; // sample number 2
    const std::size_t sizes = 0x820 + 512;
    // An entry takes two bytes and entry 0 stays zero, so sample n stands at sizes + 2 × n. The
    // 257 units of sample 2 are 0x0101, which comes out wrong if either byte is dropped.
    h[sizes + 2] = 0x10;                      // sample 1: 16 units
    h[sizes + 4] = 0x01, h[sizes + 5] = 0x01; // sample 2: 257 units

    const auto header = readBankHeader(h);
    ASSERT_TRUE(header.ok) << header.error;
    EXPECT_EQ(header.value.level, 90);
    EXPECT_EQ(header.value.pan, 33);
    EXPECT_EQ(header.value.programCount, 1);
    // Only used slots are listed, so slot 3 is programs[0] and keeps its number in the slot field.
    ASSERT_EQ(header.value.programs.size(), 1u);
    const BankProgram& p = header.value.programs[0];
    EXPECT_EQ(p.slot, 3);
    EXPECT_EQ(p.level, 77);
    EXPECT_EQ(p.pan, 12);
    ASSERT_EQ(p.tones.size(), 1u);
    const BankTone& tone = p.tones[0];
    EXPECT_EQ(tone.priority, 9);
    // The mode 4 comes back as a flag of 1, not as the mode itself.
    EXPECT_EQ(tone.reverb, 1);
    EXPECT_EQ(tone.level, 101);
    EXPECT_EQ(tone.pan, 20);
    EXPECT_EQ(tone.centreNote, 61);
    EXPECT_EQ(tone.fineTune, 200);
    EXPECT_EQ(tone.lowestNote, 10);
    EXPECT_EQ(tone.highestNote, 90);
    EXPECT_EQ(tone.bendDown, 3);
    EXPECT_EQ(tone.bendUp, 4);
    // 0xBF5A: attack exponential 1, attack rate 0x3F, decay rate 5, sustain level 0xA.
    EXPECT_EQ(tone.attackExponential, 1);
    // Bits 8 to 14 of the first word: (0xBF5A >> 8) & 0x7F is 0x3F. The decay rate is bits 4 to 7
    // and the sustain level bits 0 to 3.
    EXPECT_EQ(tone.attackRate, 0x3F);
    EXPECT_EQ(tone.decayRate, 5);
    EXPECT_EQ(tone.sustainLevel, 0xA);
    // 0xE3E7: sustain exponential 1, decreasing 1, rate 0x0F, release exponential 1, release rate 7
    // (bit 13 is not read).
    EXPECT_EQ(tone.sustainExponential, 1);
    EXPECT_EQ(tone.sustainDecreasing, 1);
    // Bits 6 to 12 of the second word: 0xE3E7 & 0x1FFF is 0x03E7, and shifted right by 6 that is
    // 0x0F. Bit 5 is the release's exponential flag and the low five bits, 7, its rate.
    EXPECT_EQ(tone.sustainRate, 0x0F);
    EXPECT_EQ(tone.releaseExponential, 1);
    EXPECT_EQ(tone.releaseRate, 7);
    // Tones number samples from 1 and the reader hands out an index from 0, so the stored 2
    // becomes 1.
    EXPECT_EQ(tone.sampleIndex, 1);
    // A unit is 8 bytes: 16 × 8 is 128 and 257 × 8 is 2056. The unused entry 0 is not handed out,
    // so sample 1 is first.
    EXPECT_EQ(header.value.sampleSizes, (std::vector<std::uint32_t>{128, 2056}));
}

// One header and the verdict expected on it. The bytes come from a function, so each case builds
// its own bank when the loop reaches it and no case can disturb another.
struct HeaderCase {
    const char* name;
    std::function<Bytes()> make;
    const char* error; // empty: accepted
};

// Uses slots 0, 5 and 9 with one tone each, leaving gaps between them. The program count is passed
// in apart from the slots so that a test can make the two disagree; a count of 4 is accepted for
// these three and a count of 2 is refused.
test::BankSpec threeSlots(std::int32_t programCount) {
    test::BankSpec bank = test::simpleBank(1);
    bank.programCount = programCount;
    bank.programs = {
        {0, 127, 64, {test::ToneSpec{}}, 0}, {5, 127, 64, {test::ToneSpec{}}, 0}, {9, 127, 64, {test::ToneSpec{}}, 0}};
    return bank;
}

// Changes the second tone, not the first, so that the expected errors must say tone 1 and a reader
// that always named tone 0 would fail. The parameter is a plain function pointer, so the lambdas
// passed to it cannot capture.
Bytes withTone(void (*change)(test::ToneSpec&)) {
    test::BankSpec bank = test::simpleBank(2);
    change(bank.programs[0].tones[1]);
    return test::bankHeader(bank);
}

TEST(SoundBank, HeaderChecksInOrder) {
    const std::vector<HeaderCase> cases = {
        {"31 bytes",
         [] {
             // One byte less than the 0x20 bytes of the first record.
             Bytes h = test::bankHeader(test::simpleBank(1));
             h.resize(31);
             return h;
         },
         "a bank header shorter than its first record"},
        {"magic reversed",
         [] {
             Bytes h = test::bankHeader(test::simpleBank(1));
             std::reverse(h.begin(), h.begin() + 4);
             return h;
         },
         "a bank header that does not start with pBAV"},
        {"version 6",
         [] {
             test::BankSpec b = test::simpleBank(1);
             b.version = 6;
             return test::bankHeader(b);
         },
         "the bank version 6"},
        {"255 samples",
         [] {
             test::BankSpec b = test::simpleBank(1);
             // The most samples a bank may have: the size table has 256 entries of two bytes, and
             // entry 0 belongs to no sample.
             b.sampleUnits.resize(255, 2);
             return test::bankHeader(b);
         },
         ""},
        {"256 samples, before the programs",
         [] {
             test::BankSpec b = test::simpleBank(1);
             b.sampleUnits.resize(256, 2);
             // A second fault on purpose. The expected error is still the one about samples, which
             // shows that the sample count is checked before any slot is read.
             b.programs[0].toneCountOverride = 17;
             return test::bankHeader(b);
         },
         "a bank of 256 samples"},
        {"master pan 128",
         [] {
             test::BankSpec b = test::simpleBank(1);
             b.pan = 128;
             return test::bankHeader(b);
         },
         "a bank level or pan above 127"},
        {"slot 12 with 17 tones",
         [] {
             test::BankSpec b = test::simpleBank(1);
             b.programs.push_back({12, 127, 64, {test::ToneSpec{}}, 17});
             // Two slots are now used, so the count agrees and the 17 tones are the only fault.
             b.programCount = 2;
             return test::bankHeader(b);
         },
         "program 12: 17 tones"},
        {"slot level 128",
         [] {
             test::BankSpec b = test::simpleBank(1);
             b.programs[0].level = 128;
             return test::bankHeader(b);
         },
         "program 0: a level or a pan above 127"},
        {"slots cut short",
         [] {
             Bytes h = test::bankHeader(test::simpleBank(1));
             // Ends inside the slot table, which runs from 0x20 to 0x820; only 14 slots are whole.
             h.resize(0x100);
             return h;
         },
         "a bank header shorter than its program slots"},
        {"three used, two counted", [] { return test::bankHeader(threeSlots(2)); },
         "3 program slots are used and the header counts 2"},
        {"three used, four counted", [] { return test::bankHeader(threeSlots(4)); }, ""},
        {"tone blocks cut short",
         [] {
             Bytes h = test::bankHeader(test::simpleBank(1));
             // The bank's single tone is complete in its first 32 bytes, yet a block must be there
             // to its full 512 bytes, so one missing byte is enough to refuse it.
             h.resize(0x820 + 511);
             return h;
         },
         "a bank header shorter than its tone blocks"},
        {"cut inside tone 1 of the first block",
         [] {
             Bytes h = test::bankHeader(test::simpleBank(2));
             // Tone 0 is whole and tone 1 has 10 of its 32 bytes. The block is short here too, but
             // the error names the tone, so a cut through a tone in use is reported ahead of the
             // short block.
             h.resize(0x820 + 32 + 10);
             return h;
         },
         "program 0, tone 1: the header ends inside it"},
        {"size table cut short",
         [] {
             Bytes h = test::bankHeader(test::simpleBank(1));
             // The size table ends the header and must be complete, even though this bank fills
             // only the entry of sample 1.
             h.pop_back();
             return h;
         },
         "a bank header shorter than its tables"},
        {"mode 1", [] { return withTone([](test::ToneSpec& t) { t.mode = 1; }); }, "program 0, tone 1: the mode 1"},
        {"vibrato", [] { return withTone([](test::ToneSpec& t) { t.vibrato = 0x100; }); },
         "program 0, tone 1: a vibrato or a portamento"},
        {"tone pan", [] { return withTone([](test::ToneSpec& t) { t.pan = 200; }); },
         "program 0, tone 1: a level or a pan above 127"},
        {"notes", [] { return withTone([](test::ToneSpec& t) { t.lowestNote = 80, t.highestNote = 79; }); },
         "program 0, tone 1: a lowest note above the highest"},
        {"sample 0", [] { return withTone([](test::ToneSpec& t) { t.sampleNumber = 0; }); },
         "program 0, tone 1: the sample number 0 of 2"},
        {"sample 3 of 2", [] { return withTone([](test::ToneSpec& t) { t.sampleNumber = 3; }); },
         "program 0, tone 1: the sample number 3 of 2"},
        {"sample 2 of 2", [] { return withTone([](test::ToneSpec& t) { t.sampleNumber = 2; }); }, ""},
    };
    for (const HeaderCase& c : cases) {
        const auto header = readBankHeader(c.make());
        // An empty text marks a header that must be accepted; these cases sit right beside a
        // refused one and show where the limit lies.
        if (*c.error == 0) {
            EXPECT_TRUE(header.ok) << c.name << ": " << header.error;
        } else {
            EXPECT_FALSE(header.ok) << c.name;
            EXPECT_EQ(header.error, c.error) << c.name;
        }
    }
}

// Tone blocks are packed without gaps for unused slots. Slot 5 is the second used slot, so its
// block starts at 0x820 + 512 and not at 0x820 + 5 × 512. The priorities 55 and 99 tell the blocks
// apart.
TEST(SoundBank, ToneBlocksBelongToTheUsedSlotsInOrder) {
    test::BankSpec bank = threeSlots(4);
    bank.programs[1].tones[0].priority = 55;
    bank.programs[2].tones[0].priority = 99;
    bank.programs[2].tones[0].mode = 4;
    const auto header = readBankHeader(test::bankHeader(bank));
    ASSERT_TRUE(header.ok) << header.error;
    ASSERT_EQ(header.value.programs.size(), 3u);
    EXPECT_EQ(header.value.programs[1].slot, 5);
    EXPECT_EQ(header.value.programs[1].tones[0].priority, 55);
    EXPECT_EQ(header.value.programs[2].slot, 9);
    EXPECT_EQ(header.value.programs[2].tones[0].priority, 99);
    EXPECT_EQ(header.value.programs[2].tones[0].reverb, 1);
    EXPECT_EQ(header.value.programs[2].tones[0].sampleIndex, 0);
}

TEST(SoundBank, PacksOfTwoThreeAndFourSections) {
    const test::BankSpec bank = test::simpleBank(3);
    const Bytes header = test::bankHeader(bank);

    // Two sections are a header and its samples. State 0 goes with samples that were decoded, here
    // 56 values each, two blocks of 28.
    const auto two = readSoundBank(test::bankSamplesPack(bank));
    ASSERT_TRUE(two.ok) << two.error;
    EXPECT_EQ(two.value.samplesState, 0);
    ASSERT_EQ(two.value.samples.size(), 3u);
    EXPECT_EQ(two.value.samples[2].pcm.size(), 56u);

    // With three sections the bank is accepted in state 2 without samples: the filler in sections
    // 1 and 2 is not decoded, while the programs still come from the header.
    const auto three = readSoundBank(test::soundPack({header, Bytes(16, 0xFF), Bytes(8, 0)}));
    ASSERT_TRUE(three.ok) << three.error;
    EXPECT_EQ(three.value.samplesState, 2);
    EXPECT_TRUE(three.value.samples.empty());
    EXPECT_EQ(three.value.programs.size(), 1u);

    const auto four = readSoundBank(test::soundPack({header, {}, {}, {}}));
    EXPECT_EQ(four.error, "a pack of 4 sections");

    // Section 1 16 bytes longer than the sizes add up to: state 1, no samples.
    Bytes samples;
    for (int i = 0; i < 3; ++i) {
        const Bytes s = test::bankSampleBytes(2, static_cast<unsigned>(i));
        samples.insert(samples.end(), s.begin(), s.end());
    }
    // The added bytes are zeros. A length that disagrees with the sizes does not fail the read; it
    // only leaves the samples out.
    samples.resize(samples.size() + 16);
    const auto longer = readSoundBank(test::soundPack({header, samples}));
    ASSERT_TRUE(longer.ok) << longer.error;
    EXPECT_EQ(longer.value.samplesState, 1);
    EXPECT_TRUE(longer.value.samples.empty());

    // A size of 0 makes an empty sample, refused under its own number.
    test::BankSpec zero = bank;
    // The section below leaves out the bytes of sample 1, so its length still agrees with the
    // sizes. With those bytes left in, the bank would end in state 1 and the empty sample would
    // never be reached. The error counts samples from 0.
    zero.sampleUnits[1] = 0;
    Bytes cut = test::bankSampleBytes(2, 0);
    const Bytes third = test::bankSampleBytes(2, 2);
    cut.insert(cut.end(), third.begin(), third.end());
    const auto empty = readSoundBank(test::soundPack({test::bankHeader(zero), cut}));
    EXPECT_EQ(empty.error, "sample 1: no block ends the sample");

    // Braces make a vector of the two bytes 1 and 0, whereas Bytes(3, 0) further down is three
    // zeros.
    EXPECT_EQ(readSoundBank(Bytes{1, 0}).error, "a pack shorter than its count");
}

TEST(SoundBank, TableOfSoundsCountsAndRecords) {
    // A table without records is just its first record of 8 bytes: the first group, then at byte 4
    // the count. That is valid and gives an empty list.
    Bytes eight = test::bankSoundTable(77, {});
    auto table = readBankSoundTable(eight);
    ASSERT_TRUE(table.ok);
    EXPECT_EQ(table.value.firstGroup, 77u);
    EXPECT_TRUE(table.value.words.empty());

    // Now the count claims a record that the 8 bytes cannot hold.
    eight[4] = 1;
    EXPECT_EQ(readBankSoundTable(eight).error, "a table of sounds that counts 1 records and holds 8 bytes");
    EXPECT_EQ(readBankSoundTable(Bytes(7, 0)).error, "a table of sounds shorter than its first record");

    // A count near 2^32 is refused, not wrapped into a small size.
    Bytes huge = test::bankSoundTable(0, {});
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    EXPECT_EQ(readBankSoundTable(huge).error, "a table of sounds that counts 4294967295 records and holds 8 bytes");
    huge[4] = 0xAB, huge[5] = 0xAA, huge[6] = 0xAA, huge[7] = 0x15; // 12 × n wraps to 4 in 32 bits
    huge.resize(12);
    EXPECT_FALSE(readBankSoundTable(huge).ok);

    const BankSoundWord word{0xFFFF, 3, 9};
    Bytes one = test::bankSoundTable(5, {&word, 1});
    // One record needs 8 + 12 = 20 bytes. The four bytes of 0xEE after it are ignored, so a table
    // may be longer than its count asks for, but not shorter.
    one.resize(24, 0xEE);
    table = readBankSoundTable(one);
    ASSERT_TRUE(table.ok) << table.error;
    ASSERT_EQ(table.value.words.size(), 1u);
    EXPECT_EQ(table.value.words[0].duration, 0xFFFF);
    EXPECT_EQ(table.value.words[0].voiceRange, 3);
    EXPECT_EQ(table.value.words[0].pitchSpread, 9);
}

// Section 0 of this pack is the bank header and section 1 the table of sounds. Both are read, and
// the result also gives the bank's tone count.
TEST(SoundBank, TablePackReadsTheHeaderBeforeItsTable) {
    const test::BankSpec bank = test::simpleBank(2);
    const BankSoundWord words[] = {{1, 2, 3}, {4, 5, 6}};
    const auto table = readBankTable(test::bankTablePack(bank, 300, words));
    ASSERT_TRUE(table.ok) << table.error;
    EXPECT_EQ(table.value.firstGroup, 300u);
    EXPECT_EQ(table.value.words.size(), 2u);
    EXPECT_EQ(table.value.toneCount(), 2u);

    Bytes badHeader = test::bankHeader(bank);
    // Byte 4 holds the version. The 3-byte table is faulty as well, so getting the version error
    // proves that the header is read first; the next check keeps the same table under a good
    // header and gets the table's own error.
    badHeader[4] = 8;
    EXPECT_EQ(readBankTable(test::soundPack({badHeader, Bytes(3, 0)})).error, "the bank version 8");
    EXPECT_EQ(readBankTable(test::soundPack({test::bankHeader(bank), Bytes(3, 0)})).error,
              "a table of sounds shorter than its first record");
    EXPECT_EQ(readBankTable(test::soundPack({test::bankHeader(bank)})).error,
              "section 1 of a pack of 1: past the count");
}

} // namespace
} // namespace varnel::audio
