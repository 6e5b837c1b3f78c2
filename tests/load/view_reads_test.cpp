// The camera's constants, the draw data, the billboards' weight and the
// light file read out of synthetic executables and files.

#include "load/view_reads.hpp"

#include "support/byte_writer.hpp"
#include "support/mips_words.hpp"
#include "support/race_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace varnel::load {
namespace {

using assets::ExecutableImage;
using test::race::Bytes;
using test::race::LightFileParts;

// The image with nothing held from `address` on, in whichever segment.
ExecutableImage cutAt(ExecutableImage image, std::uint32_t address) {
    // Segments that start at or past the address go first, since the subtraction below would wrap
    // for them. The image is taken by value, so the caller's own stays whole.
    std::erase_if(image.segments, [&](const auto& segment) { return segment.address >= address; });
    // Shortens a segment that runs across the address: cut at 0x332EC0, one that starts at
    // 0x332000 keeps 0xEC0 bytes. The sum is made in 64 bits so that it cannot wrap.
    for (auto& segment : image.segments)
        if (segment.address + std::uint64_t{segment.fileSize} > address) segment.fileSize = address - segment.address;
    return image;
}

TEST(CameraConstants, EachFromItsAddressBitForBit) {
    test::SyntheticDisc disc;
    test::race::putCameraConstants(disc);
    disc.put32(0x332688, 0x7FC01234u); // index 8: a NaN with payload
    disc.put32(0x333B60, 0xFF800000u); // index 152: -infinity
    disc.putFloat(0x332EC4, -6.5f);    // index 153
    const ExecutableImage image = disc.executableImage();
    auto read = readCameraConstants(image);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.value.values[8]), 0x7FC01234u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.value.values[152]), 0xFF800000u);
    EXPECT_EQ(read.value.values[153], -6.5f);
    // The builder writes 1 + i/8 at index i's address: the order of the
    // table shows in the values.
    for (std::size_t i : {2u, 10u, 17u, 21u, 23u, 67u, 68u, 69u, 96u, 97u, 150u, 151u})
        EXPECT_EQ(read.value.values[i], 1.0f + static_cast<float>(i) / 8.0f) << "index " << i;
    // But for the projections, the far plane and the flyover's near factor.
    for (std::size_t i : {0u, 1u, 22u, 49u, 60u}) EXPECT_EQ(read.value.values[i], 360.0f) << "index " << i;
    EXPECT_EQ(read.value.values[9], 4096.0f);
    EXPECT_EQ(read.value.values[13], 1.0f / 1024.0f);
    // The table's order is not the order of addresses: index 0 lies 4 bytes above index 1, and
    // index 17 lies above index 67. Checking pairs catches two entries that were swapped.
    struct Address {
        std::size_t index;
        std::uint32_t address;
    };
    for (const Address& a :
         {Address{0, 0x332694}, Address{1, 0x332690}, Address{17, 0x333248}, Address{67, 0x332768},
          Address{68, 0x333B04}, Address{96, 0x3327D8}, Address{150, 0x332EC0}, Address{153, 0x332EC4}})
        EXPECT_EQ(cameraConstantAddress(a.index), a.address) << "index " << a.index;
}

TEST(CameraConstants, TheFirstMissedAddressIsNamed) {
    test::SyntheticDisc disc;
    test::race::putCameraConstants(disc);
    // Cutting at 0x332EC0 misses indices 150 and 153 and the 0x333xxx ones;
    // index 10 (0x333268) is read first.
    auto read = readCameraConstants(cutAt(disc.executableImage(), 0x332EC0));
    ASSERT_FALSE(read.ok);
    EXPECT_EQ(read.error, "executable: a read of 4 bytes at 0x333268 is not in the bytes the file holds");
    // Index 0 lies below the cut and the builder puts 360 there, yet a failed read hands back
    // zeros and not the part it had gathered.
    EXPECT_EQ(read.value.values[0], 0.0f);
}

// Makes lists that can be told apart: list i has the length 100 + i, i as its fourth count and the
// blocks i and 7, so list 5 has 105, 5 and {5, 7}. List 3 gets no blocks, which covers an empty
// list.
std::vector<assets::VisibilityList> listsOf(std::size_t count) {
    std::vector<assets::VisibilityList> lists(count);
    for (std::size_t i = 0; i < count; ++i) {
        lists[i].length = static_cast<std::uint32_t>(100 + i);
        lists[i].counts = {1, 2, 3, static_cast<std::uint8_t>(i)};
        if (i != 3) lists[i].blocks = {static_cast<std::uint16_t>(i), 7};
    }
    return lists;
}

// A section is one list for each of 8 octants, so the count must be a multiple of 8. A count of 0
// is refused as well, although it is such a multiple; 16 lists are two sections.
TEST(DrawData, WholeSectionsOfEightOctants) {
    test::SyntheticDisc disc;
    const ExecutableImage image = disc.executableImage();
    for (std::size_t count : {0u, 7u, 9u, 12u}) {
        const auto lists = listsOf(count);
        auto data = loadDrawData(1, lists, image);
        EXPECT_FALSE(data.ok) << count;
        EXPECT_EQ(data.error, "draw data: the visibility lists are not whole sections of 8 octants") << count;
    }
    const auto lists = listsOf(16);
    auto data = loadDrawData(-2, lists, image);
    ASSERT_TRUE(data.ok) << data.error;
    EXPECT_EQ(data.value.visibilityWord, -2);
    ASSERT_EQ(data.value.visibility.size(), 16u);
    EXPECT_EQ(data.value.visibility[5].word, 105u);
    EXPECT_EQ(data.value.visibility[5].bytes[3], 5);
    EXPECT_EQ(data.value.visibility[5].blocks, (std::vector<std::uint16_t>{5, 7}));
    EXPECT_TRUE(data.value.visibility[3].blocks.empty());
}

TEST(DrawData, ScalarsAndTablesFromTheirAddresses) {
    test::SyntheticDisc disc;
    disc.putFloat(0x332D48, 6.25f);
    disc.putFloat(0x332D4C, 0.75f);
    disc.putFloat(0x332688, 99.0f); // camera constant 8: not read here
    disc.putFloat(0x33268C, 3.0f);
    disc.putFloat(0x332F50, -4.0f);
    disc.putFloat(0x2F5460 + 20 * 5 + 4 * 4, 11.0f);
    // tableB is stored in rows of 16 bytes but kept as three floats, so the word at offset 12 is
    // skipped. Row 17 is the last that fits: 0x2F5640 + 16 * 18 is 0x2F5760, where tableC begins.
    disc.putFloat(0x2F5640 + 16 * 17 + 8, 12.0f);
    disc.putFloat(0x2F5640 + 16 * 17 + 12, 13.0f); // the unread fourth word
    disc.putFloat(0x2F5760 + 4 * 17, 14.0f);
    const auto lists = listsOf(8);
    auto data = loadDrawData(0, lists, disc.executableImage());
    ASSERT_TRUE(data.ok) << data.error;
    // Slot 2 stays 0 although 99 lies at the address of camera constant 8: this reader leaves that
    // scalar to be filled later.
    EXPECT_EQ(data.value.scalars, (std::array<float, 5>{6.25f, 0.75f, 0.0f, 3.0f, -4.0f}));
    EXPECT_EQ(data.value.tableA[5][4], 11.0f);
    EXPECT_EQ(data.value.tableB[17], (std::array<float, 3>{0.0f, 0.0f, 12.0f}));
    EXPECT_EQ(data.value.tableC[17], 14.0f);
    EXPECT_EQ(data.value.light.nodeCount, 0u);

    auto cut = loadDrawData(0, lists, cutAt(disc.executableImage(), 0x2F5460));
    ASSERT_FALSE(cut.ok);
    // The scalars are read first: the first miss is named, not the table's.
    EXPECT_EQ(cut.error, "executable: a read of 4 bytes at 0x332d48 is not in the bytes the file holds");
}

// The first two weights do not depend on the key. The third comes from 0x332D64 when 3 divides the
// key and from 0x332D60 otherwise: key 6 gives 4, while key 20 leaves 2 and gives 3.
TEST(BillboardWeight, ThirdValueByCourseKeyModThree) {
    test::SyntheticDisc disc;
    disc.putFloat(0x332D54, 1.0f);
    disc.putFloat(0x332D58, 2.0f);
    disc.putFloat(0x332D60, 3.0f);
    disc.putFloat(0x332D64, 4.0f);
    const ExecutableImage image = disc.executableImage();
    for (std::uint32_t key : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 20u}) {
        auto weight = readBillboardWeight(image, key);
        ASSERT_TRUE(weight.ok) << weight.error;
        EXPECT_EQ(weight.value, (sim::BillboardWeight{1.0f, 2.0f, key % 3 == 0 ? 4.0f : 3.0f})) << key;
    }
}

// The table holds one byte for each course key, and that byte is added to the first light file
// entry: key 6 holds 12, so its file is lightFileEntry + 12.
TEST(LightFileTable, EntryByCourseKey) {
    test::SyntheticDisc disc;
    const assets::ReleaseRow& row = disc.row();
    disc.put8(row.lightFileKeyTable + 6, 12);
    disc.put8(row.lightFileKeyTable + 20, 3);
    const ExecutableImage image = disc.executableImage();
    EXPECT_EQ(lightFileTable(row, image, 6).value, row.lightFileEntry + 12);
    EXPECT_EQ(lightFileTable(row, image, 20).value, row.lightFileEntry + 3);
    // The 21 keys are 0 to 20, so 21 is the first one refused, and by the table's size rather than
    // by a missed read.
    auto outside = lightFileTable(row, image, 21);
    EXPECT_EQ(outside.error, "the course key 21 has no light file (the table holds 21 keys)");
    auto cut = lightFileTable(row, cutAt(image, row.lightFileKeyTable + 6), 6);
    EXPECT_EQ(cut.error, "the light file's table: executable: a read of 1 bytes at 0x2f57b6 is not in the bytes "
                         "the file holds");
}

// The executable is needed beside the file because the tint scale is read from it. disc is
// declared before image, whose initialiser calls it.
struct LightFile : ::testing::Test {
    test::SyntheticDisc disc;
    ExecutableImage image = disc.executableImage();

    void SetUp() override {
        disc.putFloat(disc.row().lightFileTable, 255.0f);
        disc.putFloat(disc.row().lightFileTable + 12, 64.0f);
        // Taken again after the two puts, so that the image holds them; the member's first value
        // was made earlier.
        image = disc.executableImage();
    }
    core::Outcome<sim::LightData> read(const Bytes& bytes) { return readLightFile(bytes, image, disc.row()); }
    std::string errorOf(const Bytes& bytes) { return read(bytes).error; }
};

TEST_F(LightFile, ReadsRecordsTablesAndTint) {
    LightFileParts parts = test::race::lightFileParts(10);
    // Row 0 has the length 5, from 3 and 4, and the fourth values 9, 7 and 7 must come out as 0.
    // The two zero rows cover a length of 0, which must not end in a division that gives NaN.
    parts.directions[1] = {3.0f, 0.0f, -4.0f, 9.0f, 0.0f, 0.0f, 0.0f, 7.0f,
                           0.0f, 0.0f, 0.0f,  7.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    auto light = read(test::race::lightFile(parts));
    ASSERT_TRUE(light.ok) << light.error;
    EXPECT_EQ(light.value.nodeCount, 10u);
    EXPECT_EQ(light.value.tintScale, (std::array<float, 4>{255.0f, 0.0f, 0.0f, 64.0f}));
    EXPECT_EQ(light.value.runsA, parts.runsA);
    EXPECT_EQ(light.value.stationTables[4], parts.stations[4]);
    ASSERT_EQ(light.value.secondMatrices.size(), 2u);
    EXPECT_EQ(light.value.secondMatrices[1], parts.seconds[1]);
    // Row 0 (3, 0, -4) negated and normalised: (-0.6, -0, 0.8, 0); rows 1
    // and 2 are zero: (-0, -0, -0, 0); row 3 unchanged; then transposed.
    const sim::LightRecord& d = light.value.directionMatrices[1];
    const float negZero = -0.0f;
    // Laid out after the transpose: row 3 of the file, 1, 2, 3, 4, stands at the places 3, 7, 11
    // and 15.
    const sim::LightRecord want = {-0.6f, negZero, negZero, 1.0f, negZero, negZero, negZero, 2.0f,
                                   0.8f,  negZero, negZero, 3.0f, 0.0f,    0.0f,    0.0f,    4.0f};
    // Comparing bits tells -0 from 0, which == on floats does not.
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(d[k]), std::bit_cast<std::uint32_t>(want[k])) << k;
}

TEST_F(LightFile, BundleAndBlockHeaders) {
    const Bytes good = test::race::lightFile(test::race::lightFileParts(4));
    // The bundle's header is two words, the second being the block's offset, so 7 bytes are one
    // too few.
    EXPECT_EQ(errorOf(Bytes(7, 0)), "the light file is shorter than its bundle's header");
    EXPECT_EQ(errorOf(Bytes(8, 0)), "the light file's bundle has no block");
    Bytes three(12, 0);
    three[0] = 3;
    EXPECT_EQ(errorOf(three), "the light file's bundle has no block");

    // The block moved to S - 39 and S - 40 of a file padded after it.
    const std::string header = "the light block's header is outside the file (or the bundle's offset is)";
    // The block's header is 40 bytes, one word and nine table offsets. With 39 bytes left it does
    // not fit; with 40 it does, so that file may fail over its contents but not with this message.
    for (std::uint32_t back : {39u, 40u}) {
        Bytes moved = good;
        test::set32(moved, 4, static_cast<std::uint32_t>(moved.size() - back));
        const std::string error = errorOf(moved);
        if (back == 39)
            EXPECT_EQ(error, header);
        else
            EXPECT_NE(error, header);
    }
    // In 32 bits 0xFFFFFFF0 + 40 wraps to 24, which would look like a place inside the file, so
    // the bound must not be computed in that width.
    Bytes huge = good;
    test::set32(huge, 4, 0xFFFFFFF0u);
    EXPECT_EQ(errorOf(huge), header);
}

TEST_F(LightFile, TableOffsets) {
    const Bytes good = test::race::lightFile(test::race::lightFileParts(4));
    // Offsets sit at block + 4 + 4t, the block at 8.
    const auto offsetAt = [](std::size_t t) { return 8 + 4 + 4 * t; };
    Bytes past = good;
    test::set32(past, offsetAt(8), static_cast<std::uint32_t>(good.size() - 8 + 1));
    EXPECT_EQ(errorOf(past), "the light file's tables are out of order or outside the file");
    Bytes swapped = good;
    test::set32(swapped, offsetAt(4), 0xFFFFFFFFu); // a 64-bit sum far past the end
    EXPECT_EQ(errorOf(swapped), "the light file's tables are out of order or outside the file");

    LightFileParts parts = test::race::lightFileParts(4);
    parts.stations[2].clear(); // equal offsets: an empty table is allowed by the layout
    EXPECT_EQ(errorOf(test::race::lightFile(parts)), "a station table has fewer nibbles than the 4 nodes");

    // The 3 is written as the count of records, while each record table holds two.
    EXPECT_EQ(errorOf(test::race::lightFile(test::race::lightFileParts(4), 3)),
              "the light file's record tables do not hold its count of records");
    // A file with no records at all gets the same refusal, so a light file that loads has at least
    // one.
    LightFileParts noRecords = test::race::lightFileParts(4);
    noRecords.directions.clear();
    noRecords.seconds.clear();
    EXPECT_EQ(errorOf(test::race::lightFile(noRecords)),
              "the light file's record tables do not hold its count of records");
}

// A run-length table holds pairs of a record's index and the nodes it covers, and both tables must
// cover the same number of nodes, above 0. {0, 6, 1, 5} gives 6 nodes to record 0 and 5 to record
// 1, 11 in all.
TEST_F(LightFile, RunAndStationTables) {
    struct Case {
        const char* what;
        Bytes runsA;
        Bytes runsB;
        std::size_t stationBytes;
        std::string error;
    };
    // With two records the indices are 0 and 1, so 2 is the first refused. A station table spends
    // a nibble on each node: 10 nodes fit in 5 bytes, 11 need 6.
    const Case cases[] = {
        {"three bytes", {0, 4, 1}, {1, 4}, 2, "a run-length table is not whole pairs"},
        {"record C of C", {0, 3, 2, 1}, {1, 4}, 2, "a run-length table names record 2 of 2"},
        {"unequal totals", {0, 4}, {1, 5}, 3, "the two run-length tables cover 4 and 5 nodes"},
        {"zero totals", {0, 0}, {}, 0, "the two run-length tables cover 0 and 0 nodes"},
        {"10 nodes, 4 bytes", {0, 10}, {1, 10}, 4, "a station table has fewer nibbles than the 10 nodes"},
        {"10 nodes, 5 bytes", {0, 10}, {1, 10}, 5, ""},
        {"11 nodes, 5 bytes", {0, 11}, {1, 11}, 5, "a station table has fewer nibbles than the 11 nodes"},
        {"11 nodes, 6 bytes", {0, 6, 1, 5}, {1, 11}, 6, ""},
    };
    for (const Case& c : cases) {
        LightFileParts parts = test::race::lightFileParts(4);
        parts.runsA = c.runsA;
        parts.runsB = c.runsB;
        for (Bytes& s : parts.stations) s.assign(c.stationBytes, 0x21);
        auto light = read(test::race::lightFile(parts));
        EXPECT_EQ(light.error, c.error) << c.what;
        EXPECT_EQ(light.ok, c.error.empty()) << c.what;
    }
}

TEST_F(LightFile, TintScaleOutsideTheExecutable) {
    // Two of the four floats remain and the third, 8 bytes in, is the first missed. The light file
    // itself is whole, so the error comes from the executable.
    image = cutAt(image, disc.row().lightFileTable + 8);
    EXPECT_EQ(errorOf(test::race::lightFile(test::race::lightFileParts(4))),
              "the tint scale: executable: a read of 4 bytes at 0x2f57d8 is not in the bytes the file holds");
}

constexpr std::uint32_t kFogCode = 0x336000;
constexpr std::uint32_t kFogFrames = 0x335000;
// On MIPS the instruction after a jump runs before the jump takes effect, so a case that returns a
// constant is this return followed by the instruction that sets the result register.
constexpr std::uint32_t kReturn = test::mips::jr(test::mips::kRa);

TEST(FogData, TheRowFromTheCaseInstructions) {
    struct Case {
        std::uint32_t first;
        std::uint32_t second;
        std::string error; // empty: row `row`
        std::int32_t row;
    };
    const std::string notConstant = "the fog's course map: the code for key 4 is not a constant return";
    // The row is the constant that the second instruction leaves in register 2. 0x24030001 sets
    // register 3 instead, and a nop in first place means that the case does not return at once, so
    // both are refused. 0x2402FFFF gives -1, and 15 is one past the last row, 14.
    const Case cases[] = {
        {kReturn, 0x0000102D, "", 0},
        {kReturn, test::mips::addiu(2, 0, 5), "", 5},
        {kReturn, 0x2402FFFF, "the course key 4 has no fog row (the original maps it to -1)", 0},
        {kReturn, 0x24030001, notConstant, 0},
        {test::mips::nop(), 0x24020005, notConstant, 0},
        {kReturn, 0x2402000F, "the fog row 15 is past the table's 15 rows", 0},
    };
    for (const Case& c : cases) {
        test::SyntheticDisc disc;
        test::race::putFogCase(disc, 4, kFogCode, c.first, c.second);
        // The sentinel 50 is stored before these two keys and is kept as the first keyframe, so
        // three come out; the key 0 ends the run.
        const std::int32_t keys[] = {40, 0};
        test::race::putFogRow(disc, static_cast<std::uint32_t>(c.row), kFogFrames, 50, keys);
        auto fog = loadFogData(disc.executableImage(), disc.row(), 4);
        EXPECT_EQ(fog.error, c.error) << std::hex << c.second;
        if (!c.error.empty()) continue;
        EXPECT_EQ(fog.value.words, (std::array<std::uint32_t, 4>{1, 2, 3, 4u + static_cast<std::uint32_t>(c.row)}));
        ASSERT_EQ(fog.value.keyframes.size(), 3u);
        EXPECT_EQ(fog.value.keyframes[0].key, 50);
        EXPECT_EQ(fog.value.keyframes[1].first, (std::array<float, 4>{40.0f, 40.25f, 40.5f, 40.75f}));
        EXPECT_EQ(fog.value.keyframes[2].second, (std::array<float, 4>{-0.0f, -0.5f, -1.0f, -1.5f}));
    }
    // The fog's jump table covers the keys 0 to 19, one fewer than the light file's table, so key
    // 20 is accepted there and refused here.
    test::SyntheticDisc disc;
    EXPECT_EQ(loadFogData(disc.executableImage(), disc.row(), 20).error,
              "the course key 20 is past the fog's jump table of 20 keys");
}

TEST(FogData, KeyframeRuns) {
    std::vector<std::int32_t> long32;
    // The keys fall from 1000 to 969 under a sentinel of 2000, so the missing end is the one thing
    // wrong with the run.
    for (std::int32_t k = 0; k < 32; ++k) long32.push_back(1000 - k);
    std::vector<std::int32_t> ends33 = long32;
    ends33.push_back(-3);
    struct Case {
        const char* what;
        // The key of the record before the table. It is kept and must lie above the first key, and
        // the keys after it must fall strictly: 9, 5, -1 gives three keyframes, while 9, 5, 5 and
        // 5, 5 are refused.
        std::int32_t sentinel;
        std::vector<std::int32_t> keys;
        std::string error;
        std::size_t frames;
    };
    const Case cases[] = {
        {"a key of 0 at once", 9, {0}, "", 2},
        {"a negative end", 9, {5, -1}, "", 3},
        {"32 above zero", 2000, long32, "the fog row 2's keyframes do not end at or below node 0 within 32 records", 0},
        {"33rd ends too late", 2000, ends33,
         "the fog row 2's keyframes do not end at or below node 0 within 32 records", 0},
        {"a repeated key",
         9,
         {5, 5, 0},
         "the fog row 2's keyframe keys do not fall (the sentinel before the table included)",
         0},
        {"sentinel not above",
         5,
         {5, 0},
         "the fog row 2's keyframe keys do not fall (the sentinel before the table included)",
         0},
    };
    for (const Case& c : cases) {
        test::SyntheticDisc disc;
        // Makes course key 0 choose row 2, the row that the expected messages name.
        test::race::putFogCase(disc, 0, kFogCode, kReturn, test::mips::addiu(2, 0, 2));
        test::race::putFogRow(disc, 2, kFogFrames, c.sentinel, c.keys);
        auto fog = loadFogData(disc.executableImage(), disc.row(), 0);
        EXPECT_EQ(fog.error, c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(fog.value.keyframes.size(), c.frames) << c.what;
        } else {
            EXPECT_TRUE(fog.value.keyframes.empty()) << c.what;
        }
    }
}

TEST(FogData, ReadsOutsideTheExecutable) {
    test::SyntheticDisc disc;
    disc.put32(disc.row().fogCourseMap, 0x7F000000); // a case address outside the file
    auto fog = loadFogData(disc.executableImage(), disc.row(), 0);
    EXPECT_EQ(fog.error.rfind("the fog's course map: executable: a read of 4 bytes at 0x7f000000", 0), 0u) << fog.error;
    test::SyntheticDisc pointer;
    test::race::putFogCase(pointer, 0, kFogCode, kReturn, 0x0000102D);
    // The address missed, 0x7EFFFFC0, is 0x40 below this pointer: the sentinel is the 64-byte
    // record before the table and is read first.
    pointer.put32(pointer.row().fogTable2, 0x7F000000);
    fog = loadFogData(pointer.executableImage(), pointer.row(), 0);
    EXPECT_EQ(fog.error.rfind("the fog's row 0: executable: a read of 4 bytes at 0x7effffc0", 0), 0u) << fog.error;
}

// Address of row 0. A row is 12 bytes, two floats and a mode word, so row 2 is at kRows + 24.
constexpr std::uint32_t kRows = 0x334000;
using Row = test::race::ReflectionRowWords;

struct Reflections : ::testing::Test {
    assets::ReleaseRow row = assets::kReleaseTable[0];
    std::unique_ptr<test::SyntheticDisc> disc;

    // The group count is set before the disc is built from the row. An earlier call's disc is
    // replaced, so none of its rows are left over. The count may differ from the number of
    // addresses, as in the case of no groups.
    void make(std::uint32_t groups, std::span<const std::uint32_t> addresses, std::span<const Row> rows) {
        row.reflectionModeCount = groups;
        disc = std::make_unique<test::SyntheticDisc>(row);
        test::race::putReflectionTables(*disc, addresses);
        test::race::putReflectionRows(*disc, kRows, rows);
    }
    core::Outcome<sim::ReflectionModes> read() { return readReflectionModes(disc->executableImage(), row); }
};

TEST_F(Reflections, GroupsShareOneRunOfRows) {
    const Row rows[] = {{0.0f, 100.0f, 2}, {100.0f, 4000.0f, 1}, {0.0f, 50.0f, 3}, {50.0f, 4000.0f, 0}};
    // Groups 0..7: four share row 0, one starts at row 1, three at row 2.
    const std::uint32_t addresses[] = {kRows, kRows, kRows + 12, kRows + 24, kRows, kRows + 24, kRows, kRows + 24};
    make(8, addresses, rows);
    auto modes = read();
    ASSERT_TRUE(modes.ok) << modes.error;
    ASSERT_EQ(modes.value.rows.size(), 4u); // the first end row lies before the last group: reading goes on
    EXPECT_EQ(modes.value.rows[0].mode, 2u);
    EXPECT_EQ(modes.value.rows[3].end, 4000.0f);
    EXPECT_EQ(modes.value.groupFirstRow, (std::vector<std::uint32_t>{0, 0, 1, 2, 0, 2, 0, 2}));

    // Group 0's rows end at the next larger first row (row 1); the mode 3
    // row belongs to group 3 only.
    EXPECT_TRUE(checkModeThreeRows(modes.value, 0, false).ok);
    // Group 2 starts at row 1 and ends before row 2, so the mode 3 row right after it does not
    // count against it.
    EXPECT_TRUE(checkModeThreeRows(modes.value, 2, false).ok);
    EXPECT_EQ(checkModeThreeRows(modes.value, 3, false).error,
              "the course group 3's reflection table has a mode 3 row (row 2) but the course's reflection file "
              "holds no mode 3 picture: the game never draws that");
    EXPECT_TRUE(checkModeThreeRows(modes.value, 3, true).ok);
    EXPECT_EQ(checkModeThreeRows(modes.value, 8, false).error,
              "the reflection modes have no table for the course group 8");
}

TEST_F(Reflections, Refusals) {
    const std::uint32_t one[] = {kRows};
    struct Case {
        const char* what;
        std::uint32_t groups;
        std::vector<std::uint32_t> addresses;
        std::vector<Row> rows;
        std::string error;
    };
    const std::vector<Row> good = {{0.0f, 100.0f, 2}, {100.0f, 4000.0f, 1}};
    // More rows than the 128 that may be read, each good by itself, with none that ends at 4000.
    std::vector<Row> neverEnds(130, Row{0.0f, 1.0f, 0});
    // Nine groups are one more than the eight accepted above. A row that ends where it starts is
    // refused, and so is a NaN end, which compares false with everything and would slip through a
    // plain test of end <= start. An address 6 bytes on falls inside a 12-byte row.
    const Case cases[] = {
        {"no groups", 0, {kRows}, good, "the reflection modes' group count 0 does not fit the draw data"},
        {"nine groups", 9, std::vector<std::uint32_t>(9, kRows), good,
         "the reflection modes' group count 9 does not fit the draw data"},
        {"one group", 1, {one[0]}, good, ""},
        {"start = end",
         1,
         {kRows},
         {{10.0f, 10.0f, 0}, {10.0f, 4000.0f, 0}},
         "the reflection modes: the row at " + std::to_string(kRows) + " ends before it starts"},
        {"a NaN end",
         1,
         {kRows},
         {{0.0f, std::numeric_limits<float>::quiet_NaN(), 0}},
         "the reflection modes: the row at " + std::to_string(kRows) + " ends before it starts"},
        {"mode 4",
         1,
         {kRows},
         {{0.0f, 1.0f, 0}, {1.0f, 4000.0f, 4}},
         "the reflection modes: row 1 (at " + std::to_string(kRows + 12) + ") has the mode 4, above 3"},
        {"6 bytes off", 2, {kRows, kRows + 6}, good, "the reflection modes' table 1 does not start on a row"},
        {"no end row", 1, {kRows}, neverEnds, "the reflection modes' rows do not end within 128 rows"},
    };
    for (const Case& c : cases) {
        make(c.groups, c.addresses, c.rows);
        auto modes = read();
        EXPECT_EQ(modes.error, c.error) << c.what;
        if (!c.error.empty()) {
            // A refusal leaves no rows behind, even when the first ones were good, as with mode 4
            // in row 1.
            EXPECT_TRUE(modes.value.rows.empty()) << c.what;
        }
    }
}

} // namespace
} // namespace varnel::load
