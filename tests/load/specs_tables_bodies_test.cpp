// Car sheets, the class table, the line-up table, the time limits
// and the car bodies.

#include "core/bytes.hpp"
#include "load/car_bodies.hpp"
#include "load/car_specs.hpp"
#include "load/class_table.hpp"
#include "support/byte_writer.hpp"
#include "support/car_builders.hpp"
#include "support/race_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace varnel::load {
namespace {

using assets::ExecutableImage;
using test::race::Bytes;

// An archive in memory that counts its reads.
struct Archive {
    std::map<unsigned, Bytes> entries;
    std::map<unsigned, int> reads;
    EntryReader reader() {
        return [this](unsigned entry) -> core::Outcome<std::vector<unsigned char>> {
            // Counted before the lookup, so a read that fails is counted as well.
            ++reads[entry];
            auto found = entries.find(entry);
            if (found == entries.end()) return core::Outcome<std::vector<unsigned char>>::failure("no such entry");
            return found->second;
        };
    }
};

// Takes the word's bits as a float without converting the number: 0x42480000 becomes 50.0.
float f32(std::uint32_t word) { return std::bit_cast<float>(word); }

TEST(CarSpecs, ReadAndConvertOnce) {
    const Bytes bytes = test::race::specBytes({});
    // The second value is the limit in bytes up to which words may be read. It need not be the
    // size of the bytes, as the cut view further down shows.
    SpecWordView view{bytes, bytes.size()};
    auto read = readCarSpec(view, 0);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(view.ok);
    sim::CarSpec spec = read.value;
    EXPECT_EQ(f32(spec.head[2]), 1200.0f);
    EXPECT_EQ(spec.head[6], 0u);
    // These expected words hold their byte offset in the sheet in the low bits, so they tell where
    // each word is read from. Engine word 43, for one, lies at 32 + 4 * 43 = 204.
    EXPECT_EQ(spec.head[7], 240u | 0x5000000u);
    EXPECT_EQ(spec.head[14], 272u | 0x5000000u);
    EXPECT_EQ(spec.engine[29], 6u);
    EXPECT_EQ(spec.engine[43], 204u | 0x5000000u);
    EXPECT_EQ(spec.speedBlock[5], 232u | 0x5000000u);

    // 180 km/h is 50.000004 m/s in single precision; a marked spec is left alone.
    convertCarSpeed(spec);
    // Exactly 50.0 would be 0x42480000. The expected bits are one unit in the last place higher,
    // so a conversion that rounds in another way fails here.
    EXPECT_EQ(spec.speedBlock[0], 0x42480001u);
    // Head word 6 is the mark. Without it a second conversion would divide again and turn 50 m/s
    // into about 13.9.
    EXPECT_EQ(spec.head[6], 1u);
    convertCarSpeed(spec);
    EXPECT_EQ(spec.speedBlock[0], 0x42480001u);

    // The nearest gear counts on either side of the accepted range.
    for (std::uint32_t gears : {0u, 9u}) {
        test::race::SpecShape shape;
        shape.gears = gears;
        const Bytes bad = test::race::specBytes(shape);
        SpecWordView badView{bad, bad.size()};
        auto refused = readCarSpec(badView, 0);
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "a car sheet has " + std::to_string(gears) + " gears, the engine data holds 1 to 8");
    }

    // A word past the limit reads 0 and clears the flag.
    SpecWordView cut{bytes, 200};
    // 200 bytes still hold the gear word at byte 148, so the gear check has a good value to look
    // at. The shortfall shows in the view's flag, which a caller has to test besides the outcome.
    auto cutRead = readCarSpec(cut, 0);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cutRead.value.speedBlock[0], 0u);
}

TEST(CarSpecs, PlayersSheets) {
    test::SyntheticDisc disc;
    std::array<std::uint32_t, 19> list{};
    // Steps of 10 keep the list words apart from the small variants added to them, so a wrong list
    // index shows.
    for (std::uint32_t k = 0; k < 19; ++k) list[k] = 400 + 10 * k;
    test::race::putClassTableList(disc, list);
    const ExecutableImage image = disc.executableImage();

    auto entry = playerSpecEntry(image, 2, 3);
    ASSERT_TRUE(entry.ok) << entry.error;
    // A player's class c uses list word c + 4, and the variant is added to it: class 2 with
    // variant 3 gives 460 + 3 = 463.
    EXPECT_EQ(entry.value, list[6] + 3);
    // 15 is the first class whose list word, 15 + 4, lies past the 19. Class -1 would land on word
    // 3, inside the list, and is refused all the same.
    for (std::uint32_t carClass : {15u, 0xFFFFFFFFu}) {
        auto refused = playerSpecEntry(image, carClass, 0);
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, "the player's car class " + std::to_string(static_cast<std::int32_t>(carClass)) +
                                     " is not one of the executable's table");
    }
    // The variant is an unsigned word read as signed: list word 4 is 440, and 440 - 500 gives -60.
    auto negative = playerSpecEntry(image, 0, static_cast<std::uint32_t>(-500));
    ASSERT_FALSE(negative.ok);
    EXPECT_EQ(negative.error, "the player's variant -500 makes the entry number -60");

    Archive archive;
    test::race::SpecShape first;
    first.weight = 900.0f;
    test::race::SpecShape second;
    second.weight = 950.0f;
    // Classes 0 and 1 use list words 4 and 5. The two weights differ, so swapped players would
    // show.
    archive.entries[list[4] + 1] = test::race::playerSpecEntry(first);
    archive.entries[list[5]] = test::race::playerSpecEntry(second);
    host::RaceStart words;
    words.selection.playerCount = 2;
    words.players[0] = {.carClass = 0, .variant = 1};
    words.players[1] = {.carClass = 1, .variant = 0};
    auto data = std::make_unique<sim::SimData>();
    auto loaded = loadPlayerSpecs(image, words, archive.reader(), *data);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // Player p is stored at place 15 + p, behind the 15 places that belong to the class table's
    // records.
    EXPECT_EQ(f32(data->specHeads[15][2]), 900.0f);
    EXPECT_EQ(f32(data->specHeads[16][2]), 950.0f);
    // Loading also converts the speed, so the stored sheet already holds m/s.
    EXPECT_EQ(data->specSpeedBlocks[15][0], 0x42480001u);
    // Words 13 and 14 lie past the player's entry.
    EXPECT_EQ(data->specHeads[15][13], 0u);
    EXPECT_EQ(data->specHeads[15][14], 0u);
    // The places of the class records are left alone.
    EXPECT_EQ(data->specHeads[0], (std::array<std::uint32_t, 15>{}));

    // No players: nothing read or stored.
    words.selection.playerCount = 0;
    auto none = std::make_unique<sim::SimData>();
    Archive empty;
    EXPECT_TRUE(loadPlayerSpecs(image, words, empty.reader(), *none).ok);
    // The archive is empty, so any read would have failed the call as well as left a count.
    EXPECT_TRUE(empty.reads.empty());
    EXPECT_EQ(none->specHeads[15], (std::array<std::uint32_t, 15>{}));

    // Failures name the player.
    words.selection.playerCount = 1;
    // The class is checked before a read, so the archive's contents do not matter for this
    // failure.
    words.players[0].carClass = 15;
    EXPECT_EQ(loadPlayerSpecs(image, words, archive.reader(), *none).error,
              "player 0: the player's car class 15 is not one of the executable's table");
    words.players[0] = {.carClass = 0, .variant = 1};
    // A sheet of the class table is two words longer than a player's. The length must match
    // exactly, so a longer entry is refused too and not just cut.
    archive.entries[list[4] + 1] = test::race::specBytes({});
    EXPECT_EQ(loadPlayerSpecs(image, words, archive.reader(), *none).error,
              "player 0: a player's car sheet is 276 bytes, not 268");
    // A failed read names the entry as well as the player, while a sheet that was read and then
    // refused names the player alone.
    archive.entries.erase(list[4] + 1);
    EXPECT_EQ(loadPlayerSpecs(image, words, archive.reader(), *none).error,
              "the car sheet of player 0 (entry " + std::to_string(list[4] + 1) + "): no such entry");
}

TEST(ClassTable, EntriesByMode) {
    test::SyntheticDisc disc;
    std::array<std::uint32_t, 19> list{};
    for (std::uint32_t k = 0; k < 19; ++k) list[k] = 1000 + 100 * k;
    test::race::putClassTableList(disc, list);
    const ExecutableImage image = disc.executableImage();
    struct Case {
        std::int32_t mode, classWord;
        // Empty where the mode has no class table, which is a success and not a failure.
        std::optional<std::uint32_t> entry;
    };
    // Difficulty 2, group 3 throughout.
    const Case cases[] = {
        {0, 0, 3 + list[2]}, {0, 1, 3 + 7 + list[2]}, {1, 0, 211},          {1, 1, 211}, {2, 0, {}}, {2, 1, {}},
        {3, 1, {}},          {4, 0, 3 + 14 + 188},    {4, 1, 205},          {5, 1, 211}, {6, 0, {}}, {6, 1, 215},
        {7, 1, {}},          {8, 0, 38 + list[0]},    {8, 1, 38 + list[1]},
    };
    // Mode 0 gives group + 7 * class word + list[difficulty], so class word 1 moves on by seven
    // groups. Mode 1 gives 209 + difficulty and ignores group and class word. Mode 4 gives group +
    // 7 * difficulty + 188, here 3 + 14 + 188 = 205. Mode 8 gives 35 + group + list[class word]
    // and ignores the difficulty.
    for (const Case& c : cases) {
        auto entry = classTableEntry(image, {c.mode, 2, c.classWord, 3});
        ASSERT_TRUE(entry.ok) << entry.error;
        EXPECT_EQ(entry.value, c.entry) << "mode " << c.mode << " class word " << c.classWord;
    }
    // In mode 0 the difficulty is the list index, and these two values lie just outside 0 to 18.
    for (std::int32_t difficulty : {19, -1}) {
        auto refused = classTableEntry(image, {0, difficulty, 0, 0});
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.error,
                  "the class table choice (mode 0) indexes the executable's table out of its 19 entries");
    }
    // A negative entry means none; one past 2^31 - 1 fails.
    EXPECT_EQ(classTableEntry(image, {4, -100, 0, 0}).value, std::nullopt);
    // 7 * 306783378 is 2147483646 and still fits a signed 32-bit word. Adding the group 3 and the
    // list word 1000 goes past it, so the sum needs 64 bits, as does the expected text.
    EXPECT_EQ(classTableEntry(image, {0, 0, 306783378, 3}).error,
              "the class table choice makes the entry number " + std::to_string(3 + 7LL * 306783378 + list[0]));
}

TEST(ClassTable, RecordsHeadAndOffsets) {
    const std::int32_t models[] = {3, 7};
    Bytes table = test::race::classTable(14, models);
    // Class 2: engine offset -1000 floors the engine words; weight offset 10 is added.
    test::setF32(table, 4 + 276 * 2 + 264, -1000.0f);
    // Record 2 starts at 4 + 276 * 2 and its engine words at byte 32 of it. Word 19 is raised to
    // 1500 so that one word stays above zero after the offset: 1500 - 1000 = 500.
    test::setF32(table, 4 + 276 * 2 + 32 + 4 * 19, 1500.0f);
    auto records = readClassRecords(table);
    ASSERT_TRUE(records.ok) << records.error;
    const sim::CarSpec& two = records.value[2];
    // The weight 1200 plus the offset 10.
    EXPECT_EQ(f32(two.head[2]), 1210.0f);
    for (std::size_t i = 0; i < 19; ++i) EXPECT_EQ(two.engine[i], 0u) << i; // 120 + i - 1000 < 0
    EXPECT_EQ(f32(two.engine[19]), 500.0f);
    // The class records come out with their speed already converted.
    EXPECT_EQ(two.speedBlock[0], 0x42480001u);
    // Head word 8 is the car's model, here the second one given to the builder.
    EXPECT_EQ(static_cast<std::int32_t>(records.value[1].head[8]), 7);
    EXPECT_EQ(readClassTableHead(table).value, 14u);
    // The head is a four-byte word, so three bytes count as no table.
    EXPECT_EQ(readClassTableHead(Bytes(3)).error, "the class table is empty");

    // The full size is 4 + 15 * 276 = 4144, and this copy lacks the last word.
    Bytes shortTable(table.begin(), table.begin() + 4140);
    EXPECT_EQ(readClassRecords(shortTable).error, "the class table is 4140 bytes, not 4144");
    // Byte 148 of a record is engine word 29, the gear count. One bad record refuses the whole
    // table, and the text names it.
    test::set32(table, 4 + 276 * 4 + 148, 9);
    EXPECT_EQ(readClassRecords(table).error, "class 4: a car sheet has 9 gears, the engine data holds 1 to 8");

    // One byte short of 15 * 8 = 120.
    EXPECT_EQ(readLineUpTable(Bytes(119)).error, "the line-up table is 119 bytes, shorter than 15 records of 8");
    auto lineUp = readLineUpTable(test::race::lineUpTable());
    ASSERT_TRUE(lineUp.ok);
    // The last record, which shows that the table is read to its end.
    EXPECT_EQ(lineUp.value[14], (sim::LineUpTableEntry{15, 114}));
}

TEST(ClassTable, TimeLimitsAndLineUpTableEntries) {
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    // The entry is 212 + difficulty in mode 1, and mode 5 with difficulty 0 starts at 212 too.
    EXPECT_EQ(lineUpTableEntry(row, 1, 2), 214u);
    EXPECT_EQ(lineUpTableEntry(row, 5, 0), 212u);
    // A negative difficulty gives no entry. It is not added to 212, which would name an entry of
    // another kind.
    EXPECT_EQ(lineUpTableEntry(row, 1, -1), std::nullopt);
    EXPECT_EQ(lineUpTableEntry(row, 0, 1), std::nullopt);

    const TimeLimitChoice modeZero = timeLimitEntry(row, 0, 2, 2, 3);
    EXPECT_TRUE(modeZero.present);
    EXPECT_EQ(modeZero.entry, 244u);
    // In mode 0 a difficulty takes 63 bytes, seven groups of 9, so difficulty 2 and group 3 start
    // at 126 + 27 = 153.
    EXPECT_EQ(modeZero.offset, 2 * 63 + 3 * 9);
    EXPECT_EQ(modeZero.count, 9u);
    // The same choice with class word 1 in place of 2 has no time limit.
    EXPECT_FALSE(timeLimitEntry(row, 0, 1, 2, 3).present);
    const TimeLimitChoice modeFour = timeLimitEntry(row, 4, 0, 3, 0);
    EXPECT_EQ(modeFour.entry, 245u);
    // In mode 4 a difficulty takes 297 bytes, and difficulty 3 starts at 3 * 297.
    EXPECT_EQ(modeFour.offset, 891);
    EXPECT_EQ(modeFour.count, 297u);

    const Bytes limits = test::race::timeLimits(1000);
    // The builder's byte at offset n is n modulo 256, so offset 891 reads as 123.
    EXPECT_EQ(readTimeLimit(limits, 891).value, static_cast<std::uint8_t>(891));
    EXPECT_EQ(readTimeLimit(limits, 1000).error, "the time limit at offset 1000 is not inside its entry (1000 bytes)");
    EXPECT_EQ(readTimeLimit(limits, -1).error, "the time limit at offset -1 is not inside its entry (1000 bytes)");
    // Difficulty 3 of mode 4 needs 1,188 bytes: its first byte is there, its row is not.
    EXPECT_EQ(readTimeExtensions(limits, 891, 297).error,
              "the time extensions at offset 891 (297 bytes) are not inside their entry (1000 bytes)");
    // 594 + 297 = 891 lies inside the 1000 bytes, so the whole row is there.
    EXPECT_EQ(readTimeExtensions(limits, 594, 297).value.size(), 297u);
}

TEST(ClassTable, TheStep) {
    test::SyntheticDisc disc;
    std::array<std::uint32_t, 19> list{};
    for (std::uint32_t k = 0; k < 19; ++k) list[k] = 300 + k;
    test::race::putClassTableList(disc, list);
    const ExecutableImage image = disc.executableImage();
    const assets::ReleaseRow& row = disc.row();
    const std::int32_t models[] = {4};

    Archive archive;
    // Mode 1 with difficulty 2 needs entry 209 + 2 for the class table and 212 + 2 for the line-up
    // table.
    archive.entries[211] = test::race::classTable(5, models);
    archive.entries[214] = test::race::lineUpTable();
    // Rows 0 and 1 are complete and row 2 has only its first 10 bytes, which the failure below
    // relies on.
    archive.entries[245] = test::race::timeLimits(297 * 2 + 10);
    // Group 4 and difficulty 1 of mode 4, entry 199.
    archive.entries[4 + 7 * 1 + 188] = test::race::classTable(9, models);

    host::RaceStart words;
    words.selection = {.mode = 1, .difficulty = 2};
    auto duel = std::make_unique<sim::SimData>();
    std::vector<std::uint8_t> classBytes;
    auto loaded = loadClassTable(image, row, words, archive.reader(), classBytes, *duel);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // The raw table is handed back to the caller unchanged, besides being unpacked into the
    // simulation's data.
    EXPECT_EQ(classBytes, archive.entries[211]);
    EXPECT_EQ(duel->classTableHead, 5u);
    EXPECT_EQ(static_cast<std::int32_t>(duel->specHeads[14][8]), 4);
    EXPECT_EQ(duel->lineUpTable[0], (sim::LineUpTableEntry{1, 100}));
    // Mode 1 has a line-up table and no time limit, so the field stays zero.
    EXPECT_EQ(duel->timeLimit, 0);

    // Mode 4: the time limit and its 297-byte row; a row cut short fails.
    words.selection = {.mode = 4, .difficulty = 1, .group = 4};
    auto timed = std::make_unique<sim::SimData>();
    classBytes.clear();
    ASSERT_TRUE(loadClassTable(image, row, words, archive.reader(), classBytes, *timed).ok);
    // The limit is the first byte of the row of difficulty 1. Offset 297 modulo 256 is 41.
    EXPECT_EQ(timed->timeLimit, static_cast<std::uint8_t>(297));
    EXPECT_EQ(timed->rules.timeExtensions.size(), 297u);
    // The row's last byte lies at 297 + 296 = 593, which pins both its start and its length.
    EXPECT_EQ(timed->rules.timeExtensions.back(), static_cast<std::uint8_t>(593));
    words.selection.difficulty = 2;
    // Difficulty 2 needs its own class table, entry 206. Without it the load would stop there and
    // never reach the row that is cut short.
    archive.entries[4 + 14 + 188] = test::race::classTable(9, models);
    EXPECT_EQ(loadClassTable(image, row, words, archive.reader(), classBytes, *timed).error,
              "the time extensions: the time extensions at offset 594 (297 bytes) are not inside their entry (604 "
              "bytes)");

    // Modes without tables read nothing and leave the fields zero.
    for (std::uint32_t mode : {2u, 3u, 7u, 6u}) {
        // The class word matters for mode 6: with 0 it has no class table, with 1 it would ask for
        // entry 215.
        words.selection = {.mode = mode, .difficulty = 1, .classWord = 0};
        Archive none;
        auto data = std::make_unique<sim::SimData>();
        classBytes.clear();
        ASSERT_TRUE(loadClassTable(image, row, words, none.reader(), classBytes, *data).ok);
        EXPECT_TRUE(none.reads.empty()) << mode;
        EXPECT_TRUE(classBytes.empty());
        EXPECT_EQ(data->classTableHead, 0u);
        EXPECT_EQ(data->specHeads[0], (std::array<std::uint32_t, 15>{}));
    }

    // Failures name their part.
    words.selection = {.mode = 0, .difficulty = 19};
    EXPECT_EQ(loadClassTable(image, row, words, archive.reader(), classBytes, *timed).error,
              "the class table's entry: the class table choice (mode 0) indexes the executable's table out of its 19 "
              "entries");
    words.selection = {.mode = 1, .difficulty = 0};
    // Entry 209 is the class table of mode 1 with difficulty 0.
    archive.entries[209] = Bytes(4140);
    EXPECT_EQ(loadClassTable(image, row, words, archive.reader(), classBytes, *timed).error,
              "the class table (archive entry 209): the class table is 4140 bytes, not 4144");
    // The class table has to be good again, or its failure would hide that of the line-up table.
    archive.entries[209] = test::race::classTable(5, models);
    archive.entries[212] = Bytes(119);
    EXPECT_EQ(loadClassTable(image, row, words, archive.reader(), classBytes, *timed).error,
              "the line-up table: the line-up table is 119 bytes, shorter than 15 records of 8");
    // Class word 2 in mode 0 is the choice that has a time limit. Its class table is entry 0 + 7 *
    // 2 + 300 = 314, and entry 244 is left out, so the load gets past the class table and fails at
    // the limits.
    words.selection = {.mode = 0, .difficulty = 0, .classWord = 2};
    archive.entries[300 + 14] = test::race::classTable(5, models);
    EXPECT_EQ(loadClassTable(image, row, words, archive.reader(), classBytes, *timed).error,
              "the time limits (entry 244): no such entry");
}

TEST(CarBodies, TheBodyFile) {
    // The measures start at byte 16 and take 112 bytes, so the file is 128 bytes with nothing to
    // spare.
    const Bytes file = test::race::carBodyFile(16);
    auto body = readCarBodyFile(file);
    ASSERT_TRUE(body.ok) << body.error;
    const Bytes measures = test::cars::measuresBlock();
    EXPECT_EQ(body.value.words[5], core::loadLe32(measures.data() + 20));
    EXPECT_EQ(body.value.words[6], core::loadLe32(measures.data() + 32)); // words 6 and 7 skipped
    // 26 of the 28 words are kept. From stored word 6 on the source lies two words further, so
    // stored word 25 is source word 27 at byte 108.
    EXPECT_EQ(body.value.words[25], core::loadLe32(measures.data() + 108));

    // The car file's section table points at its measures too.
    auto carFile = readCarBodyFile(test::cars::carFile({}));
    ASSERT_TRUE(carFile.ok) << carFile.error;
    EXPECT_EQ(carFile.value.words, body.value.words);

    EXPECT_EQ(readCarBodyFile(Bytes(7)).error, "a car body file of 7 bytes has no header");
    // Eight bytes are enough for a header. Its second word, the measures' offset, is 0 here, and 0
    // + 112 goes beyond the file.
    EXPECT_EQ(readCarBodyFile(Bytes(8)).error, "the car's measures at offset 0 do not lie inside the file of 8 bytes");
    Bytes cut = file;
    // Losing a single byte is enough, as the measures run to the file's end.
    cut.pop_back();
    EXPECT_EQ(readCarBodyFile(cut).error, "the car's measures at offset 16 do not lie inside the file of 127 bytes");
    // An offset whose sum with 112 wraps a 32-bit word is still outside.
    Bytes wrapping = file;
    // In 32 bits this offset plus 112 wraps to 48, which would pass as inside the 128 bytes.
    test::set32(wrapping, 4, 0xFFFFFFC0u);
    EXPECT_EQ(readCarBodyFile(wrapping).error,
              "the car's measures at offset 4294967232 do not lie inside the file of 128 bytes");
}

TEST(CarBodies, OneReadPerModel) {
    Archive archive;
    // First entry, entries per model and number of models: model 5 is at 269 + 5 * 10 = 319 and
    // model 17, the last one, at 439.
    const CarBodyEntries entries{269, 10, 18};
    std::array<std::uint32_t, 28> measures{};
    for (std::uint32_t k = 0; k < 28; ++k) measures[k] = 0x100 + k;
    archive.entries[269 + 50] = test::race::carBodyFile(8, measures);
    // Only the two bodies needed are in the archive. Their first words differ, so a car given the
    // wrong body would show.
    measures[0] = 0x999;
    archive.entries[269 + 170] = test::race::carBodyFile(8, measures);
    LineUp lineUp{};
    lineUp[0].model = 5;
    lineUp[1].model = 17;
    lineUp[2].model = 5;
    // With three cars the bad model is never looked at. The same line-up with a count of 4 fails
    // further down.
    lineUp[3].model = 20; // beyond the car count
    auto data = std::make_unique<sim::SimData>();
    auto loaded = loadCarBodies(entries, lineUp, 3, archive.reader(), *data);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // Cars 0 and 2 share model 5, so its entry is read once and both get the same words.
    EXPECT_EQ(archive.reads[319], 1);
    EXPECT_EQ(archive.reads[439], 1);
    EXPECT_EQ(data->carBodies[0].words, data->carBodies[2].words);
    EXPECT_EQ(data->carBodies[0].words[0], 0x100u);
    EXPECT_EQ(data->carBodies[1].words[0], 0x999u);
    EXPECT_EQ(data->carModels[1], 17);
    EXPECT_EQ(data->carModels[3], 0);
    EXPECT_EQ(data->carBodies[3].words, (std::array<std::uint32_t, 26>{}));

    // Models run from 0 to 17, and the text names the first car outside that range.
    EXPECT_EQ(loadCarBodies(entries, lineUp, 4, archive.reader(), *data).error,
              "car 3 has the model 20, the disc has 18");
    lineUp[0].model = -1;
    EXPECT_EQ(loadCarBodies(entries, lineUp, 1, archive.reader(), *data).error,
              "car 0 has the model -1, the disc has 18");
    lineUp[0].model = 2;
    // Model 2 is in range, but its entry 269 + 2 * 10 = 289 is not in the archive.
    EXPECT_EQ(loadCarBodies(entries, lineUp, 1, archive.reader(), *data).error,
              "the body of model 2 (entry 289): no such entry");
    // Now the entry can be read but not used, so the text names the model without an entry number.
    archive.entries[289] = Bytes(8);
    EXPECT_EQ(loadCarBodies(entries, lineUp, 1, archive.reader(), *data).error,
              "model 2: the car's measures at offset 0 do not lie inside the file of 8 bytes");
    // Entry 289 still holds the bad body of car 0's model, so this passes only because no car is
    // looked at.
    EXPECT_TRUE(loadCarBodies(entries, lineUp, 0, archive.reader(), *data).ok);
}

} // namespace
} // namespace varnel::load
