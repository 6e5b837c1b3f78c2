/*
 * Builds a small executable image and a set of disc entries in memory, reads the race and menu
 * sound tables from them, and checks values, rules and error texts. The whole readers run first;
 * their steps (bank groups, the random pick, the table of sounds, the cars' engines) are then
 * called alone with inputs made for one rule each. Every failure carries the prefix of the step
 * that met it, so the texts also pin the order of reading: the engines' rows come before the table
 * of sounds.
 */
#include "audio/sound_tables_reader.hpp"

#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fourteen present cars, with models 0 to 13 and the classes 0, 1, 2 in turn; the slots from 14 on
// keep their defaults. Tests change single fields of this request.
sim::RaceSoundRequest defaultRace() {
    sim::RaceSoundRequest r;
    r.mode = 0;
    r.seed = 1234;
    r.courseGroup = 3;
    for (std::uint32_t d = 0; d < 14; ++d)
        r.cars[d] = {1, static_cast<std::uint8_t>(d % 15), static_cast<std::uint8_t>(d % 3)};
    return r;
}

TEST(SoundTablesReader, DefaultRaceReadsWhole) {
    const test::SoundFixture f = test::soundFixture();
    const auto image = f.image();
    const auto tables = readRaceSoundTables(image, defaultRace(), f.entries.reader());
    ASSERT_TRUE(tables.ok) << tables.error;
    const sim::SoundTables& t = tables.value;
    EXPECT_EQ(t.present, 1);
    EXPECT_EQ(t.groups.size(), 1387u);
    EXPECT_EQ(t.sounds.size(), 912u);
    EXPECT_EQ(t.clips.size(), 15u);
    EXPECT_EQ(t.courseGroup, 3);
    EXPECT_EQ(t.streamExtents.size(), 41u);
    EXPECT_EQ(t.streamExtents[40].startSector, 1000u + 7 * 40);
    EXPECT_EQ(t.streamLevels, kDefaultStreamLevels);
    EXPECT_EQ(t.rampLevels[0][12], 16383);
    EXPECT_EQ(t.volumeSteps[0], 13);
    EXPECT_EQ(t.panWeights, f.code.panWeights);
    EXPECT_EQ(t.ranges, f.code.ranges);
    EXPECT_TRUE(t.carConstants.loaded());
    // The word left after the last draw is kept, not the seed, so later random numbers carry on
    // from the pick.
    EXPECT_EQ(t.randomWord, soundPick(1234).word);
    // Bank 911 fills groups 64 to 127: its tone 5 (sample index 5, fine tune 105 below 128).
    const sim::GroupRecord& g = t.groups[64 + 5];
    // A sample reference holds the bank in its low 16 bits and the sample's index in the high 16.
    EXPECT_EQ(g.sample, 911u | (5u << 16));
    EXPECT_EQ(g.priority, 5);
    EXPECT_EQ(g.voiceRange, 5 % 3);
    EXPECT_EQ(g.pitchSpread, 5 % 4);
    EXPECT_EQ(g.duration, 15);
    EXPECT_EQ(g.pitch, 0x3C00);
    EXPECT_EQ(g.centreWord, (61 << 8) | 105);
    // Engines 0 to 3 loaded once each; car 1's engine (model 1 → engine 1) sits 30 groups on.
    EXPECT_EQ(t.engineTables.size(), 4u);
    // engineIndex is looked up by engine number, not by car, and gives a place in engineTables; -1
    // marks an engine that no car uses. The fixture gives model m the engine m % 4, so fourteen
    // cars need just four tables and engine 4 stays at -1.
    EXPECT_EQ(t.engineIndex[0], 0);
    EXPECT_EQ(t.engineIndex[1], 1);
    EXPECT_EQ(t.engineTables[1].firstGroup, 480u + 30);
    // Group 510 is 480 + 30, so the bank's groups were written at the shifted place too, not only
    // noted in the engine table.
    EXPECT_EQ(t.groups[510].sample, 1003u);
    EXPECT_EQ(t.engineTables[0].sets[1][0].offset, 16);
    EXPECT_EQ(t.engineTables[0].sets[0][5].offset, -1);
    // The curve is signed 16-bit: 0x8000 + 23 = 32,791 is stored as -32,745.
    EXPECT_EQ(t.engineTables[0].sets[0][1].levelCurve[23], static_cast<std::int16_t>(0x8000 + 23));
    EXPECT_EQ(t.engineIndex[4], -1);
    EXPECT_EQ(t.carSlots[13].present, 1);
    EXPECT_EQ(t.carSlots[14].present, 0);
}

TEST(SoundTablesReader, MenusReadFourBanksAndTheLevels) {
    const test::SoundFixture f = test::soundFixture();
    const auto tables = readMenuSoundTables(f.image(), f.entries.reader());
    ASSERT_TRUE(tables.ok) << tables.error;
    const sim::SoundTables& t = tables.value;
    EXPECT_EQ(t.present, 1);
    EXPECT_TRUE(t.clips.empty() && t.engineTables.empty());
    EXPECT_EQ(t.randomWord, 0u);
    for (std::int16_t i : t.engineIndex) EXPECT_EQ(i, -1);
    // Without a race no sound gets a clip, so the rows keep their zeros, although the list of
    // clips is empty as well.
    for (const sim::SoundEntry& s : t.sounds) EXPECT_EQ(s.clipWord + s.clipLength + s.queues, 0);
    EXPECT_FALSE(t.carConstants.loaded());
    EXPECT_EQ(t.groups[320].sample, 981u);
    EXPECT_EQ(t.groups[0].sample, 985u);
    // The groups have their full size from the start, and those that no bank fills stay zero.
    EXPECT_EQ(t.groups[64].sample, 0u); // 911 is a race bank
}

TEST(SoundTablesReader, BankGroupChecks) {
    test::SoundEntries entries;
    const test::BankSpec spec = test::simpleBank(4);
    const std::vector<BankSoundWord> two = {{7, 1, 2}, {8, 2, 3}};
    // Packs and reads back a bank of four tones with the given first group. Only two sound words
    // are passed, so tones 2 and 3 have none.
    const auto tableOf = [&](std::uint32_t firstGroup, const std::vector<BankSoundWord>& words) {
        return readBankTable(test::bankTablePack(spec, firstGroup, words)).value;
    };
    std::vector<sim::GroupRecord> groups(1387);
    // 65535 is the largest bank that fits the low 16 bits of a sample reference; one more would
    // run into the index.
    EXPECT_TRUE(checkBankGroups(65535, tableOf(0, two), groups, 0).ok);
    EXPECT_EQ(checkBankGroups(65536, tableOf(0, two), groups, 0).error,
              "the bank 65536 is not an entry a sample reference can name");
    // Four tones from 1020 on make the sounds 1020 to 1023, and 1023 is 0x3FF. From 1021 on, the
    // fourth tone would be 1024; the first three are written before that is found, so a caller
    // must not use the groups after a failure.
    EXPECT_TRUE(checkBankGroups(5, tableOf(1020, two), groups, 0).ok); // ends at 1023
    EXPECT_EQ(checkBankGroups(5, tableOf(1021, two), groups, 0).error,
              "the bank 5 makes the sound 1024, past the largest the game's loader makes (0x3FF)");
    EXPECT_EQ(groups[1023].sample, 5u | (2u << 16)); // written before the failure
    // A first group near 2^32 is refused, not wrapped.
    EXPECT_EQ(checkBankGroups(5, tableOf(0xFFFFFFFF, two), groups, 30).error,
              "the bank 5 makes the sound 4294967325, past the largest the game's loader makes (0x3FF)");
    // Missing words are zero.
    EXPECT_EQ(groups[1023].voiceRange, 0);
    EXPECT_EQ(groups[1023].duration, 0);
    // After the bank at 1021, group 1022 is tone 1 with the second word's duration 8, and group
    // 1023 is tone 2, past the two words.
    EXPECT_EQ(groups[1022].duration, 8);

    // A slot equal to the count.
    test::BankSpec slotted = spec;
    slotted.programs[0].slot = 1;
    slotted.programCount = 1;
    const auto bad = readBankTable(test::bankTablePack(slotted, 0, two));
    // Reading the table accepts the slot; it is the group check that refuses it, since a count of
    // 1 allows slot 0 alone.
    ASSERT_TRUE(bad.ok) << bad.error;
    EXPECT_EQ(checkBankGroups(9, bad.value, groups, 0).error, "the bank 9 uses the program slot 1 and counts 1");

    // centreWord: fine tune 128 or more keeps the note, below 128 adds one.
    BankTone tone;
    tone.centreNote = 60;
    tone.fineTune = 128;
    EXPECT_EQ(groupRecord(1, tone, {}).centreWord, (60 << 8) | 128);
    tone.fineTune = 127;
    EXPECT_EQ(groupRecord(1, tone, {}).centreWord, (61 << 8) | 127);
}

TEST(SoundTablesReader, LaterBankWinsAndBankGroupsList) {
    test::SoundFixture f = test::soundFixture();
    // 923 comes after 911 in the race's list of banks, and a later bank overwrites the groups it
    // shares with an earlier one.
    f.entries.addBank(923, 64, 64); // over 911's groups
    const auto tables = readRaceSoundTables(f.image(), defaultRace(), f.entries.reader());
    ASSERT_TRUE(tables.ok) << tables.error;
    EXPECT_EQ(tables.value.groups[64].sample, 923u);

    // Lists one bank's groups with their numbers without filling a whole table: 32 tones from
    // group 352 on, the last being 383.
    const auto groups = readBankGroups(987, f.entries.reader());
    ASSERT_TRUE(groups.ok);
    ASSERT_EQ(groups.value.size(), 32u);
    EXPECT_EQ(groups.value[0].group, 352u);
    EXPECT_EQ(groups.value[31].record.sample, 987u | (31u << 16));
}

TEST(SoundTablesReader, ModesAndBanks) {
    sim::RaceSoundRequest r;
    // The order counts, since later banks overwrite earlier ones. Modes 0 to 6 add a bank of their
    // own after 985, modes 7 and -1 add none, and mode 8 also goes without 927.
    const std::pair<std::int32_t, std::vector<std::uint32_t>> cases[] = {
        {0, {985, 911, 923, 925, 927}}, {1, {985, 915, 923, 925, 927}}, {2, {985, 921, 923, 925, 927}},
        {3, {985, 917, 923, 925, 927}}, {4, {985, 913, 923, 925, 927}}, {5, {985, 919, 923, 925, 927}},
        {6, {985, 915, 923, 925, 927}}, {7, {985, 923, 925, 927}},      {8, {985, 923, 925}},
        {-1, {985, 923, 925, 927}}};
    for (const auto& [mode, banks] : cases) {
        r.mode = mode;
        EXPECT_EQ(raceSoundBanks(r), banks) << mode;
    }
    const test::SoundFixture f = test::soundFixture();
    sim::RaceSoundRequest demo = defaultRace();
    demo.mode = 8;
    demo.seed = 500;
    const auto tables = readRaceSoundTables(f.image(), demo, f.entries.reader());
    ASSERT_TRUE(tables.ok) << tables.error;
    // Mode 8 makes no draws: the word is still the starting one, seed + 1. With no bank of the
    // mode's own, group 64 stays empty as well.
    EXPECT_EQ(tables.value.randomWord, 501u);
    EXPECT_TRUE(tables.value.clips.empty());
    EXPECT_EQ(tables.value.groups[64].sample, 0u);
}

TEST(SoundTablesReader, SoundPickAndTheTableOfSounds) {
    // Seed 0 starts from the word 1.
    const sim::SoundPick zero = soundPick(0);
    std::uint32_t s = 1u * 1103515245u + 12345u;
    EXPECT_EQ(zero.draws[0], (s & 0x7FFFFFFF) % 2);

    // Seed 41: the words and draws worked by hand.
    // s0 = 42; s1 = 42 × 1103515245 + 12345 mod 2^32 = 0xCE2CE6EF (bit 31 cleared: 0x4E2CE6EF = 1311565551) → % 2 = 1
    const sim::SoundPick pick = soundPick(41);
    // 42 times the multiplier is even and the added 12345 is odd, so the first word is odd and the
    // draw is 1.
    EXPECT_EQ(pick.draws[0], 1);
    std::uint32_t w = 42;
    // One modulus for each draw. Bit 31 is cleared only for the remainder; the next step goes on
    // from the full 32-bit word.
    const std::uint32_t m[8] = {2, 3, 2, 3, 2, 3, 3, 5};
    for (int k = 0; k < 8; ++k) {
        w = w * 1103515245u + 12345u;
        EXPECT_EQ(pick.draws[k], (w & 0x7FFFFFFFu) % m[k]) << k;
    }
    EXPECT_EQ(pick.word, w);

    const test::SoundFixture f = test::soundFixture();
    sim::SoundTables tables;
    // The rows must exist before the call: the reader fills them in place, while the clips are its
    // own list to build.
    tables.sounds.resize(912);
    sim::RaceSoundRequest r = defaultRace();
    r.courseSub = 2;
    sim::SoundPick chosen;
    // Hand-picked draws, so the entries expected below do not depend on the random generator.
    chosen.draws = {1, 2, 0, 1, 1, 0, 2, 4};
    ASSERT_TRUE(readRaceSoundEntries(f.image(), r, chosen, tables).ok);
    // Section -1 means the whole entry; four of the clips are sections 0 to 3 of the one pack
    // 1096.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected = {
        {1098, -1}, {1096, 0},  {1096, 1},  {1103, -1}, {1104, -1}, {1107, -1}, {1110, -1}, {1096, 2},
        {1096, 3},  {1114, -1}, {1115, -1}, {1116, -1}, {1117, -1}, {1123, -1}, {1125, -1}};
    ASSERT_EQ(tables.clips.size(), 15u);
    for (std::size_t k = 0; k < 15; ++k) {
        EXPECT_EQ(tables.clips[k].entry, expected[k].first) << k;
        EXPECT_EQ(tables.clips[k].section, expected[k].second) << k;
        // clipWord is the place in the list of clips, not the disc entry.
        EXPECT_EQ(tables.sounds[k].clipWord, static_cast<std::int32_t>(k));
    }
    // Row 1 reads entry 1099's rows: 1 + 1099 % 9 = 2 sectors, 2 << 11 >> 8 = 16.
    EXPECT_EQ(tables.sounds[1].clipLength, 16);
    EXPECT_EQ(tables.sounds[1].duration, 100 + 1099);
    EXPECT_EQ(tables.sounds[1].queues, 1);
    EXPECT_EQ(tables.sounds[1].gap, 1099 % 60);
    r.rampWord = 1;
    // Emptied so that index 14 holds this call's last clip and not one left by the call before. A
    // nonzero rampWord turns the last clip from 1125 to 1126; further down, courseSub 0 turns it
    // to 1124.
    tables.clips.clear();
    ASSERT_TRUE(readRaceSoundEntries(f.image(), r, chosen, tables).ok);
    EXPECT_EQ(tables.clips[14].entry, 1126u);
    r.rampWord = 0;
    r.courseSub = 0;
    tables.clips.clear();
    ASSERT_TRUE(readRaceSoundEntries(f.image(), r, chosen, tables).ok);
    EXPECT_EQ(tables.clips[14].entry, 1124u);
}

TEST(SoundTablesReader, FailurePrefixesInReadingOrder) {
    const auto race = [](const test::SoundFixture& f) {
        return readRaceSoundTables(f.image(), defaultRace(), f.entries.reader()).error;
    };
    test::SoundFixture f = test::soundFixture();
    // A bank's table lies in the entry after the bank: 912 for 911, and 1002 for the engine bank
    // 1001.
    f.entries.entries.erase(912);
    EXPECT_EQ(race(f), "the table of the sound bank 911: no entry 912");
    f = test::soundFixture();
    f.entries.entries[912] = test::soundPack({Bytes(40, 0)});
    EXPECT_EQ(race(f), "the sound bank 911: a bank header that does not start with pBAV");
    f = test::soundFixture();
    // The key is set, model and class. Word 0 of the row is the engine and word 1 its bank; they
    // are checked apart, each with its own text.
    f.code.engineRows[{0, 0, 0}].words[0] = 100;
    EXPECT_EQ(race(f), "the cars' engines: car 0 (model 0, class 0) has a row with the engine 100, which the game's "
                       "table does not hold");
    f = test::soundFixture();
    // The bank word is taken as signed, so all bits set reads as -1.
    f.code.engineRows[{0, 0, 0}].words[1] = 0xFFFFFFFF;
    EXPECT_EQ(race(f), "the cars' engines: car 0 (model 0, class 0) has a row with the bank -1");
    f = test::soundFixture();
    f.entries.entries.erase(1002);
    EXPECT_EQ(race(f), "the cars' engines: the table of the engine bank 1001: no entry 1002");
    f = test::soundFixture();
    f.entries.entries[1002] = test::soundPack(
        {test::bankHeader(test::simpleBank(24)), test::bankSoundTable(400, {}), test::engineSection(32, 8)});
    EXPECT_EQ(race(f), "the cars' engines: the engine bank 1001: engine table: the group size is 8, not 16");
    f = test::soundFixture();
    // Sixteen records make a valid section, but an engine needs two sets of 16, so this fails one
    // step later than the wrong group size above.
    f.entries.entries[1002] = test::soundPack(
        {test::bankHeader(test::simpleBank(24)), test::bankSoundTable(400, {}), test::engineSection(16)});
    EXPECT_EQ(race(f), "the cars' engines: the engine bank 1001: an engine table of 16 records, not two sets of 16");

    // The executable: a bare image fails first at the engine rows.
    const test::SoundFixture whole = test::soundFixture();
    const assets::ExecutableImage empty;
    EXPECT_EQ(readRaceSoundTables(empty, defaultRace(), whole.entries.reader()).error,
              "the cars' engines: the rows of the cars' engines: executable: a read of 4 bytes at 0x311270 is not in "
              "the bytes the file holds");
    test::SoundCodeWriter cut;
    cut.write(whole.code);
    auto image = cut.image();
    auto& segment = image.segments[0];
    // Both sizes shrink together, so no zero-filled tail is left in memory and a read past the end
    // fails.
    const auto cutAt = [&](std::uint32_t end) { segment.fileSize = segment.memorySize = end - segment.address; };
    // 16 × 1098 = 17,568 bytes on, the segment ends at 0x312090. The engines' rows begin at
    // 0x311270, below the cut, so reading gets past them and stops in the table of sounds.
    cutAt(0x30DBF0 + 16 * 1098);
    EXPECT_EQ(readRaceSoundTables(image, defaultRace(), whole.entries.reader()).error,
              "the table of sounds: executable: a read of 4 bytes at 0x3120a0 is not in the bytes the file holds");
    // The steps lie past the cut: the missed read leaves zero words for the next ramp's template.
    EXPECT_EQ(readMenuSoundTables(image, whole.entries.reader()).error,
              "the sound ramps' levels: the function that sets the sound levels' bases is not the one this release's "
              "template describes: a base that is not an ori from zero at 0x29BF84");
}

TEST(SoundTablesReader, EngineRules) {
    test::SoundFixture f = test::soundFixture();
    // Both rows are in set 1, which difficulty 4 selects. Their engines differ from the fixture's
    // model % 4 (1 and 3), so a read from set 0 would show.
    f.code.engineRows[{1, 1, 0}].words[0] = 3;
    f.code.engineRows[{1, 7, 2}].words[0] = 2;
    sim::RaceSoundRequest r = defaultRace();
    r.cars = {};
    r.cars[0] = {1, 20, 5}; // clamped to 14, 2
    r.cars[1] = {1, 14, 2}; // the same engine as car 0: nothing loaded, no +30
    r.cars[2] = {1, 7, 2};
    r.cars[3] = {0, 40, 9}; // kept as it is
    r.mode = 1;
    r.difficulty = 4;
    sim::SoundTables tables;
    tables.groups.resize(1387);
    ASSERT_TRUE(readCarEngines(f.image(), r, f.entries.reader(), tables).ok);
    EXPECT_EQ(tables.carSlots[0].model, 14);
    EXPECT_EQ(tables.carSlots[0].carClass, 2);
    // In mode 1 car 2 is turned into model 1, class 0, whatever was asked for; mode 0 below keeps
    // its model 7.
    EXPECT_EQ(tables.carSlots[2].model, 1);
    EXPECT_EQ(tables.carSlots[2].carClass, 0);
    // An absent car is neither clamped nor given an engine.
    EXPECT_EQ(tables.carSlots[3].model, 40);
    EXPECT_EQ(tables.carSlots[3].present, 0);
    ASSERT_EQ(tables.engineTables.size(), 2u);
    EXPECT_EQ(tables.engineTables[0].firstGroup, 560u); // engine 2 (14 % 4), car 0's offset
    EXPECT_EQ(tables.engineIndex[3], 1);                // model 1 class 0 of set 1
    r.mode = 0;
    ASSERT_TRUE(readCarEngines(f.image(), r, f.entries.reader(), tables).ok);
    EXPECT_EQ(tables.carSlots[2].model, 7);
    // Car 2 now reads the row of model 7, class 2, which names engine 2, already loaded for car 0.
    // One table serves all three cars, and the two tables of the earlier call are gone.
    EXPECT_EQ(tables.engineIndex[2], 0);
    EXPECT_EQ(tables.engineTables.size(), 1u);

    // Car 1's engine bank with no tones and a first group 30 short of 2^32:
    // its groups 30 further would wrap round to group 14.
    r.cars = {};
    r.cars[0] = {1, 0, 0};
    r.cars[1] = {1, 1, 0};
    // With no tones no sound number is ever made, so the limit of 0x3FF cannot catch this; the sum
    // of first group and offset needs its own check.
    f.entries.addEngineBank(1003, 0xFFFFFFF0u, 0);
    EXPECT_EQ(readCarEngines(f.image(), r, f.entries.reader(), tables).error,
              "the engine bank 1003: the first group 4294967280, 30 further for car 1, passes 32 bits");

    // A header alone is refused: at least one group of 16 records, 2,112 bytes, has to follow it.
    EXPECT_EQ(readEngineTableSection(Bytes(16, 0)).error,
              "engine table: 16 bytes are not a header and a whole number of groups of 16 records of 132");
    Bytes tail = test::engineSection(16);
    // Byte 127 of record 3, after the 16 header bytes and three records of 132. It lies behind the
    // record's last field, where only zeros are accepted.
    tail[16 + 132 * 3 + 127] = 1;
    EXPECT_EQ(readEngineTableSection(tail).error,
              "engine table: record 3 has bytes after its last field that are not zero");
    Bytes header = test::engineSection(16);
    header[12] = 1;
    EXPECT_EQ(readEngineTableSection(header).error, "engine table: the last two words of the header are not zero");
    // Three whole groups pass the section reader, which checks the layout only; the count of
    // exactly 32 records is makeEngineTable's rule.
    const auto three = readEngineTableSection(test::engineSection(48));
    ASSERT_TRUE(three.ok);
    EXPECT_EQ(makeEngineTable(three.value.records, 0).error, "an engine table of 48 records, not two sets of 16");
}

} // namespace
} // namespace varnel::audio
