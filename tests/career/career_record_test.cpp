/*
 * Checks the mapping between a 9024-byte image and the career record decoded from it, then the
 * making of new records from a set of constants. The image tests go both ways, so that no byte is
 * lost and fields keep their offsets. The new-record tests feed constants whose values show where
 * they came from, and read the three resulting records, one for each difficulty, together with a
 * mask of the bytes written. The last test lays such defaults over a record in use, guided by that
 * mask.
 */
#include "career/career_record.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace varnel::career {
namespace {

SaveImage randomImage(std::uint32_t seed) {
    std::mt19937 random(seed);
    SaveImage image{};
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    return image;
}

TEST(SaveImage, DecodeThenEncodeGivesEveryByteBack) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Random bytes also reach values that rules elsewhere would not store. All of them must
        // come back, so decoding may not correct a field and may not drop a gap between fields.
        const SaveImage image = randomImage(seed);
        const CareerRecord record = decodeCareerRecord(image);
        EXPECT_EQ(encodeCareerRecord(record), image) << seed;
    }
}

TEST(SaveImage, SpareBytesAreKeptInImageOrder) {
    SaveImage image{};
    // 22 single bytes lie in gaps between fields and 32 more end the image, 54 in all. They are
    // numbered from 1 in image order, so spare[3] must be 4, from byte 44, and spare[22] must be
    // 23, from byte 8992.
    const std::size_t spareOffsets[] = {17, 18, 19, 44,  45,  52,   53,   59,   60,   61,   62,
                                        87, 94, 95, 142, 143, 7962, 7963, 8860, 8861, 8862, 8863};
    std::uint8_t mark = 1;
    for (const auto at : spareOffsets) image[at] = mark++;
    for (std::size_t at = 8992; at < 9024; ++at) image[at] = mark++;
    const CareerRecord record = decodeCareerRecord(image);
    for (std::size_t k = 0; k < 54; ++k) EXPECT_EQ(record.spare[k], k + 1) << k;
    EXPECT_EQ(encodeCareerRecord(record), image);
}

// Fields at their offsets in the image, little-endian and unaligned.
TEST(SaveImage, FieldsSitAtTheirOffsets) {
    CareerRecord r{};
    r.name[0] = 'A';
    r.shortName[0] = 'B';
    r.difficulty = 2;
    r.progress = -1;
    r.distance = 0x11223344;
    r.raceCount = 0x5566;
    r.courseRuns[4] = 7;
    r.classCount = 9;
    r.rivalCourses[3][1] = 0xAB;
    r.lastCar = 0x0102;
    r.history[1].time = 0x0A0B0C0D;
    r.pairsB[13].second = 0x21;
    r.blocks[1].blockHead[0] = 0x31;
    // The last character of the last entry. A block has a head of 4 bytes and two tables of 1120,
    // each with 14 courses of 5 entries of 16 bytes; in an entry the time takes 4 bytes and the
    // name 12. The sum in the list below comes to image byte 7751.
    r.blocks[2].recordTables[1][13][4].name[11] = 0x41;
    r.blocks[2].courseTriples[13][2] = 0x51;
    r.bestTimes[4].value = 0x61;
    r.triplesE[2][2] = 0x71;
    r.ranking[4].time = 0x81;
    r.marksB[7] = 0x91;
    r.controlBlocks[0] = 0xA2;
    r.controlBlocks[183] = 0xA1;
    r.factsWordA = 0x12;
    r.factsWordB = 0x13;
    r.optionBytes[0] = 0xB2;
    r.optionBytes[3] = 0xB1;
    r.events[29].kind = 0xC1;
    r.eventCount = 0xD1;
    r.stage = 0xE1;
    const SaveImage image = encodeCareerRecord(r);
    const struct {
        std::size_t at;
        std::uint8_t byte;
    } cases[] = {{0, 'A'},
                 {20, 'B'},
                 {29, 2},
                 {30, 0xFF},
                 {32, 0x44},
                 {35, 0x11},
                 {36, 0x66},
                 {58, 7},
                 {93, 9},
                 {103, 0xAB},
                 {140, 0x02},
                 {141, 0x01},
                 {196, 0x0D},
                 {680, 0x21},
                 {2412 + 684, 0x31},
                 {684 + 2 * 2412 + 4 + 1120 + 13 * 80 + 64 + 4 + 11, 0x41},
                 {684 + 2 * 2412 + 2244 + 13 * 12 + 8, 0x51},
                 {7964 + 36, 0x61},
                 {8484 + 32, 0x71},
                 {8520 + 64, 0x81},
                 {8663, 0x91},
                 // The controller layouts, screen offsets and sound bytes the
                 // menus' boot writes (record bytes 8652, 8836, 8840, 8844)
                 // sit 12 bytes later in the image.
                 {8664, 0xA2},
                 {8847, 0xA1},
                 {8848, 0x12},
                 {8852, 0x13},
                 {8856, 0xB2},
                 {8859, 0xB1},
                 {8983, 0xC1},
                 {8984, 0xD1},
                 {8988, 0xE1}};
    for (const auto& c : cases) EXPECT_EQ(image[c.at], c.byte) << "offset " << c.at;
}

// Builds constants that can be traced: the tables count up from round starts, so a value found in
// a record gives the index it was read from. A first-place time of 10102, for example, is
// timesA[102].
NewRecordConstants sampleConstants() {
    NewRecordConstants c{};
    c.stage = 10;
    c.countdown = 0x105; // the low byte is kept
    c.carWon = 0;
    c.rivalCourse = {3, 4, 5, 6};
    c.stepA = 100;
    c.stepB = 200;
    c.stepCD = 10;
    c.baseC = 1000;
    c.baseD = 2000;
    c.triple = {1, 2, 3};
    c.baseR = 50;
    c.stepR = -5;
    c.baseP = 7;
    c.stepP = 1;
    c.multiplier = 3;
    c.wordC = 0xC0;
    c.wordD = 0xD0;
    const char* names[9] = {"ANN", "BOB", "CY", "DEE", "EVE", "RIVAL0", "RIVAL1", "RIVAL2", "RIVAL3"};
    for (std::size_t k = 0; k < 9; ++k) std::strncpy(c.names[k].data(), names[k], 9);
    c.playerName = "PLAYER";
    c.pairB0 = {1, 2, 3, 4, 5, 6, 7};
    c.pairB1 = {10, 20, 30, 40, 50, 60, 70};
    c.blockTexts = {"EASY", "NORMAL", "HARD"};
    for (std::size_t k = 0; k < 36; ++k) c.colours[k] = static_cast<std::uint8_t>(k + 1);
    // 3 difficulties x 3 blocks x 14 courses make 126 times in each table; the triples hold three
    // numbers for each of these, 378 in all.
    for (std::size_t k = 0; k < 126; ++k) {
        c.timesA[k] = static_cast<std::int32_t>(10000 + k);
        c.timesB[k] = static_cast<std::int32_t>(20000 + k);
    }
    for (std::size_t k = 0; k < 378; ++k) c.triples[k] = static_cast<std::int32_t>(k);
    for (std::size_t k = 0; k < 15; ++k) {
        c.bestA[k] = static_cast<std::int32_t>(300 + k);
        c.bestB[k] = static_cast<std::int32_t>(400 + k);
    }
    return c;
}

TEST(NewRecord, FillsEachDifficultysRecord) {
    const auto defaults = newCareerRecord(sampleConstants());
    ASSERT_TRUE(defaults.ok) << defaults.error;
    for (std::int8_t d = 0; d < 3; ++d) {
        const CareerRecord& r = defaults.value.records[d];
        EXPECT_STREQ(r.name.data(), "PLAYER");
        EXPECT_STREQ(r.shortName.data(), "PLAYER");
        EXPECT_EQ(r.difficulty, d) << "a short player name leaves byte 29 alone";
        EXPECT_EQ(r.stage, 10);
        EXPECT_EQ(r.countdown, 5);
        EXPECT_EQ(r.modeCount, 4);
        EXPECT_EQ(r.courseCount, 4);
        EXPECT_EQ(r.carState[0], 1);
        EXPECT_EQ(r.carState[15], 1);
        EXPECT_EQ(r.carState[1], 0);
        EXPECT_EQ(r.rivalCourses[0][0], 3);
        EXPECT_EQ(r.rivalCourses[1][0], 0);
        EXPECT_EQ(r.rivalCourses[1][1], 1);
        EXPECT_EQ(r.rivalCourses[2][1], 6);
        EXPECT_EQ(r.colourSets[2][3][2], 36);
        EXPECT_EQ(r.pairsB[8].first, 2) << "pairB0[1]";
        EXPECT_EQ(r.pairsB[13].second, 70) << "pairB1[6]";
        // Record tables: times stepped per place from the difficulty's first time.
        const auto& entries = r.blocks[1].recordTables[0][4];
        // 42 times belong to a difficulty and 14 to a block, so for difficulty 2, block 1 and
        // course 4 the index is 84 + 14 + 4 = 102. Each place then adds stepA, 100, which puts the
        // third place at 10302.
        EXPECT_EQ(entries[0].time, 10000 + 42 * d + 14 + 4);
        EXPECT_EQ(entries[2].time, 10000 + 42 * d + 14 + 4 + 200);
        EXPECT_EQ(r.blocks[1].recordTables[1][4][1].time, 20000 + 42 * d + 14 + 4 + 200);
        EXPECT_EQ(r.blocks[2].courseTriples[13][2], 126 * d + 84 + 39 + 2);
        // The rival's name on its course's first record of block 0 and 1.
        EXPECT_STREQ(reinterpret_cast<const char*>(r.blocks[0].recordTables[0][3][0].name.data()), "RIVAL0");
        EXPECT_STREQ(reinterpret_cast<const char*>(r.blocks[1].recordTables[1][4][0].name.data()), "RIVAL0");
        EXPECT_STREQ(reinterpret_cast<const char*>(r.blocks[0].recordTables[0][3][1].name.data()), "BOB");
        EXPECT_STREQ(reinterpret_cast<const char*>(r.blocks[2].recordTables[0][3][0].name.data()), "ANN")
            << "block 2 has no rivals";
        EXPECT_EQ(r.bestTimes[4].value, 400 + 5 * d + 4);
        EXPECT_EQ(r.ranking[4].time, 30);
        EXPECT_EQ(r.rankingPairs[4].second, 90);
        EXPECT_EQ(r.tablesD[2][4].time, 2040);
        EXPECT_EQ(r.triplesE[1][2], 3);
        EXPECT_EQ(r.wordD, 0xD0);
        // "NORMAL" overwrites the start of block 1's first record entry.
        EXPECT_EQ(r.blocks[1].blockHead[0], 'N');
        // The head has only 4 bytes and takes "NORM". The "AL" and the closing zero run on into
        // the time of the first entry, whose low byte is therefore 'A'.
        EXPECT_EQ(r.blocks[1].recordTables[0][0][0].time & 0xFF, 'A');
    }
    EXPECT_EQ(defaults.value.written[0][29], 0) << "byte 29 is not the routine's";
    EXPECT_EQ(defaults.value.written[0][8988], 1);
    EXPECT_EQ(defaults.value.written[0][17], 0);
}

TEST(NewRecord, RefusesTextsTheSlotCannotHold) {
    // A null failure marks a text that just fits: 19 characters and the zero fill bytes 0 to 19,
    // right up to the short name at 20; a block text of 15 fills 16 bytes. The name of 20 with a %
    // added is also too long, so its message shows that the % is looked for first.
    const struct {
        const char* what;
        void (*change)(NewRecordConstants&);
        const char* failure;
    } cases[] = {
        {"player name of 19", [](NewRecordConstants& c) { c.playerName = std::string(19, 'P'); }, nullptr},
        {"player name of 20", [](NewRecordConstants& c) { c.playerName = std::string(20, 'P'); },
         "a text of the new-record initialiser is longer than its field in the slot"},
        {"% before any length check", [](NewRecordConstants& c) { c.playerName = std::string(20, 'P') + "%"; },
         "a text of the new-record initialiser holds a `%`: the game's formatted copy would read it as a conversion"},
        {"% in a name", [](NewRecordConstants& c) { c.names[8][2] = '%'; },
         "a text of the new-record initialiser holds a `%`: the game's formatted copy would read it as a conversion"},
        {"block text of 15", [](NewRecordConstants& c) { c.blockTexts[2] = std::string(15, 'B'); }, nullptr},
        {"block text of 16", [](NewRecordConstants& c) { c.blockTexts[2] = std::string(16, 'B'); },
         "a text of the new-record initialiser is longer than its field in the slot"},
        {"name without a zero byte", [](NewRecordConstants& c) { c.names[4].fill('N'); },
         "a text of the new-record initialiser is longer than its field in the slot"},
    };
    for (const auto& c : cases) {
        auto constants = sampleConstants();
        c.change(constants);
        const auto result = newCareerRecord(constants);
        if (c.failure == nullptr)
            EXPECT_TRUE(result.ok) << c.what << ": " << result.error;
        else
            EXPECT_EQ(result.error, c.failure) << c.what;
    }
    SaveImage image{};
    SaveImage mask{};
    // Called directly, the initialiser takes the difficulty from image byte 29. With 3 there it
    // refuses before it writes to the image, which still holds just that one byte.
    image[29] = 3;
    EXPECT_EQ(initialiseNewRecord(sampleConstants(), image, mask).error,
              "the new-record initialiser takes a difficulty from 0 to 2");
    SaveImage untouched{};
    untouched[29] = 3;
    EXPECT_EQ(image, untouched);
}

TEST(NewRecord, ALongPlayerNameOverwritesTheDifficultyByte) {
    auto constants = sampleConstants();
    // The short name starts at byte 20, so ten letters reach byte 29, where the difficulty is
    // kept. The letter is what remains there, in place of the 1 that this record would otherwise
    // hold.
    constants.playerName = "ABCDEFGHIJ"; // 20 + 9 is 'J'
    const auto defaults = newCareerRecord(constants);
    ASSERT_TRUE(defaults.ok);
    EXPECT_EQ(defaults.value.records[1].difficulty, 'J');
}

TEST(CareerSlotName, TakesTheDefaultsWhereTheRoutineWrites) {
    const auto defaults = newCareerRecord(sampleConstants());
    ASSERT_TRUE(defaults.ok);
    CareerRecord current{};
    current.spare[0] = 0x77;  // the routine never writes the spare bytes
    current.miscA = 0x55;     // nor miscA
    current.distance = 12345; // it zeroes the distance
    current.eventCount = 3;
    current.events[1].kind = 9;
    // Where the mask is set the default's byte is taken, elsewhere the current record's. The
    // difficulty follows neither: it is the given number held to 0 to 2, so -1 gives 0 and 7 gives
    // 2.
    for (const auto& [given, expected] : {std::pair<std::int8_t, std::int8_t>{-1, 0}, {0, 0}, {2, 2}, {7, 2}}) {
        const CareerRecord r = careerSlotName(defaults.value, current, given);
        EXPECT_EQ(r.difficulty, expected);
        EXPECT_EQ(r.eventCount, 0);
        EXPECT_EQ(r.events[1].kind, 0);
        EXPECT_EQ(r.spare[0], 0x77);
        EXPECT_EQ(r.miscA, 0x55);
        EXPECT_EQ(r.distance, 0u);
        EXPECT_EQ(r.stage, 10);
    }
    // With a mask that marks nothing, the default record itself.
    RecordDefaults bare{};
    // An empty mask does not mean that the current record is kept: the default record is used
    // whole, so miscA is 0 and not 0x55. The event count is cleared from 4 and the difficulty is
    // set all the same.
    bare.records[1].stage = 99;
    bare.records[1].eventCount = 4;
    const CareerRecord r = careerSlotName(bare, current, 1);
    EXPECT_EQ(r.stage, 99);
    EXPECT_EQ(r.miscA, 0);
    EXPECT_EQ(r.difficulty, 1);
    EXPECT_EQ(r.eventCount, 0);
}

} // namespace
} // namespace varnel::career
