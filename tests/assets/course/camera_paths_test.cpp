/*
 * Checks the camera path reader and the camera path selector against bytes built in memory. The
 * tests take well-formed data, overwrite single fields by byte position and compare the error
 * texts, which pins down the order of the checks too. The positions follow the layout: a file
 * opens with a count and four offsets, 20 bytes; a section has a 16-byte header, 16-byte records,
 * then the shot bodies.
 */
#include "assets/course/camera_paths.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "support/course_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnel::assets {
namespace {

using namespace test::course;

// The first number of a spec is the shot kind, so the first section covers kinds 0 to 3; the other
// two come back as the record's table words. The third section has no shots and must read as an
// empty list.
std::array<Bytes, 4> fourSections() {
    const CameraShotSpec intro[] = {{0, 1, 2}, {1, 3, 4}, {2, 0, 0}, {3, 0, 0}, {0, 5, 6}};
    const CameraShotSpec one[] = {{1, 0, 0}};
    return {cameraPathSection(intro), cameraPathSection(one), cameraPathSection({}), cameraPathSection(one)};
}

TEST(CameraPaths, ReadsFourSectionsOfEveryShotKind) {
    auto file = readCameraPathFile(cameraPathFile(fourSections()));
    ASSERT_TRUE(file.ok) << file.error;
    const auto& intro = file.value.introShots;
    ASSERT_EQ(intro.size(), 5u);
    EXPECT_EQ(file.value.otherShots[0].size(), 1u);
    EXPECT_TRUE(file.value.otherShots[1].empty());
    EXPECT_EQ(file.value.otherShots[2].size(), 1u);

    const CameraShot& single = intro[0];
    EXPECT_EQ(single.tableWord0, 1u);
    EXPECT_EQ(single.tableWord1, 2u);
    EXPECT_FALSE(single.twoPoints);
    EXPECT_EQ(single.pointA, single.pointB);
    EXPECT_EQ(single.pointA.kinds, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(single.value0, 8.0f);
    EXPECT_EQ(single.word, 0xDEADBEEFu);
    EXPECT_EQ(single.pointA.vector3[0], 16.0f);
    EXPECT_EQ(single.pointA.scalar, 44.0f);
    EXPECT_EQ(single.value1, 0.0f);
    EXPECT_FALSE(single.extra.has_value());

    const CameraShot& two = intro[1];
    EXPECT_TRUE(two.twoPoints);
    EXPECT_EQ(two.pointB.kinds, (std::array<std::uint8_t, 2>{2, 3}));
    // The expected floats tell where they were read: 1016 is shot 1, byte 16 of its body.
    EXPECT_EQ(two.pointA.vector3[0], 1016.0f);
    EXPECT_EQ(two.pointB.scalar, 1076.0f);
    EXPECT_EQ(two.value0, 1080.0f);
    EXPECT_EQ(two.value2, 1092.0f);

    ASSERT_TRUE(intro[2].extra.has_value());
    EXPECT_EQ(intro[2].extra->words, (std::array<std::uint16_t, 2>{7, 8}));
    // Shot 2, byte 76: the last float of an 80-byte body.
    EXPECT_EQ(intro[2].extra->vector4[3], 2000.0f + 48 + 4 + 24);
    ASSERT_TRUE(intro[3].extra.has_value());
    EXPECT_TRUE(intro[3].twoPoints);
}

TEST(CameraPaths, RefusesTheFileLevelFaults) {
    const Bytes good = cameraPathFile(fourSections());
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    // Twelve bytes hold a right count but not the 20 bytes of the whole table.
    Bytes shortTable(12, 0);
    set32(shortTable, 0, 4);
    Bytes inside = good;
    set32(inside, 4, 10);
    Bytes past = good;
    set32(past, 4, static_cast<std::uint32_t>(good.size() + 1));
    // Byte 8 holds section 1's start, which is also section 0's end, so the error names section 0.
    Bytes beyond = good;
    set32(beyond, 8, static_cast<std::uint32_t>(good.size() + 1));
    const std::string whole = " of a file of " + std::to_string(good.size()) + " bytes";
    // Three bytes cannot hold the count, which then reads as 0.
    const std::vector<Case> cases = {
        {"3 bytes", Bytes{4, 0, 0}, "camera path: the file starts with a section count of 0, not 4"},
        {"count 5", Bytes{5, 0, 0, 0}, "camera path: the file starts with a section count of 5, not 4"},
        {"12 bytes", shortTable, "camera path: the file is shorter than its section table"},
        {"inside the table", inside,
         "camera path: section 0 at offset 10" + whole + " starts inside the section table"},
        {"past the end", past,
         "camera path: section 0 at offset " + std::to_string(good.size() + 1) + whole + " starts past the end"},
        {"ends past the end", beyond, "camera path: section 0 at offset 20" + whole + " ends past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readCameraPathFile(c.bytes).error, c.error);
    }
}

TEST(CameraPaths, DecodesAnEarlierSectionBeforeCheckingTheNextOnesBounds) {
    auto sections = fourSections();
    Bytes file = cameraPathFile(sections);
    const std::uint32_t second = static_cast<std::uint32_t>(20 + sections[0].size());
    // Section 2 starts before section 1: section 1's end falls below its start.
    set32(file, 12, second - 16);
    const std::string whole = " of a file of " + std::to_string(file.size()) + " bytes";
    EXPECT_EQ(readCameraPathFile(file).error, "camera path: section 1 at offset " + std::to_string(second) + whole +
                                                  ": the section offsets do not rise");
    // A fault inside section 0 is reported first.
    set32(file, 20 + 16 + 4, 9);
    // Section 2's bad offset is still in the file, so this text appears only if section 0 is
    // decoded before section 1's bounds are checked.
    EXPECT_EQ(readCameraPathFile(file).error, "camera path: section 0: record 0 is numbered 9");
    // Equal offsets make an empty section.
    Bytes empty = cameraPathFile(sections);
    // Section 0 now starts and ends at 20: its bounds pass, and the missing header is the fault.
    set32(empty, 8, 20);
    EXPECT_EQ(readCameraPathFile(empty).error, "camera path: section 0: shorter than its header");
}

TEST(CameraPaths, RefusesEachSectionFault) {
    // Three records put the bodies at 16 + 3 * 16 = 64, the base the edits below use for shot 0.
    const CameraShotSpec shots[] = {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}};
    const Bytes good = cameraPathSection(shots);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        void (*edit)(Bytes&);
        std::string error;
    };
    // The count 0x10000000 times 16 bytes is 2^32, which wraps to 0 in 32 bits, so this case fails
    // if the reader multiplies in that width. The "body past" case starts an 80-byte body 79 bytes
    // before the end, one byte too late.
    const Case cases[] = {
        {"magic", [](Bytes& s) { s[2] = 'M'; }, "the magic is not \"CAm\""},
        {"size", [](Bytes& s) { set32(s, 4, 10); }, "its size says 10 bytes and the file gives it "},
        {"records offset", [](Bytes& s) { set32(s, 12, 32); }, "the records start at 32, not 16"},
        {"count", [](Bytes& s) { set32(s, 8, 0x10000000); }, "its 268435456 records run past the section"},
        {"number", [](Bytes& s) { set32(s, 16 + 32 + 4, 3); }, "record 2 is numbered 3"},
        {"kind", [](Bytes& s) { set32(s, 16 + 16 + 8, 4); }, "record 1 has the shot kind 4"},
        {"body past", [](Bytes& s) { set32(s, 16 + 16 + 12, static_cast<std::uint32_t>(s.size() - 79)); },
         "the shot of record 1 runs past the section"},
        {"first fault in file order",
         [](Bytes& s) {
             // Both faults are in shot 0; byte 4 comes before byte 44, so the kind is the one
             // reported.
             set32(s, 64 + 4, 5);
             setF32(s, 64 + 44, std::numeric_limits<float>::quiet_NaN());
         },
         "the shot of record 0: the point kind 5"},
        {"infinite float", [](Bytes& s) { setF32(s, 64 + 8, -INFINITY); },
         "the shot of record 0: a float that is not finite"},
    };
    (void)nan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes section = good;
        c.edit(section);
        CameraPathFile file;
        auto read = readCameraPathSection(2, section, file);
        ASSERT_FALSE(read.ok) << c.name;
        std::string expected = "camera path: section 2: " + c.error;
        // The section's real size is not in the case table, so the size message is completed here.
        if (std::string(c.name) == "size") expected += std::to_string(section.size());
        EXPECT_EQ(read.error, expected);
    }
    // A kind-2 body ending exactly at the section's end is accepted; the raw word is never tested.
    const CameraShotSpec last[] = {{2, 0, 0}};
    Bytes exact = cameraPathSection(last);
    EXPECT_EQ(exact.size(), 32u + 80);
    // Byte 12 of the body is the raw word, where the bit pattern of a NaN is no fault.
    setF32(exact, 32 + 12, nan);
    CameraPathFile file;
    EXPECT_TRUE(readCameraPathSection(1, exact, file).ok);
    EXPECT_EQ(file.otherShots[0].size(), 1u);
}

TEST(CameraPaths, SelectorChecksEveryWordAndLooksUpLeniently) {
    ReleaseRow row = kReleaseTable[0];
    row.cameraPathTable = 0x1000;
    row.cameraPathRows = 7;
    row.cameraPathColumns = 3;
    row.cameraPathFirstEntry = 464;
    row.cameraPathEntryCount = 30;
    ExecutableImage image;
    // Two halves of 7 rows by 3 columns make 42 words; the remainder keeps their values inside the
    // 30 entries, 464 to 493.
    for (std::uint32_t i = 0; i < 42; ++i) put32(image.bytes, 464 + i % 30);
    image.segments = {{0x1000, 0, static_cast<std::uint32_t>(image.bytes.size()), 0x1000}};
    auto selector = selectCameraPaths(image, row);
    ASSERT_TRUE(selector.ok) << selector.error;
    EXPECT_EQ(selector.value.at(9, 1, false), 465u) << "row past the table reads row 0";
    // The flag picks the second half: word 21 + 6 * 3 + 2 = 41, the table's last.
    EXPECT_EQ(selector.value.at(6, 2, true), 464u + 41 % 30);
    // Column 5 is past the three columns and reads column 0, here word 21.
    EXPECT_EQ(selector.value.at(0, 5, true), 464u + 21 % 30);

    // The nearest values outside the range: one below the first entry and one above the last.
    for (std::uint32_t bad : {463u, 494u}) {
        ExecutableImage broken = image;
        set32(broken.bytes, 4 * 5, bad);
        EXPECT_EQ(selectCameraPaths(broken, row).error, "camera-path selector: word 5 is " + std::to_string(bad) +
                                                            ", not one of the 30 camera-path entries from 464");
    }
    ExecutableImage shortImage = image;
    // The segment now backs 40 words, two fewer than the table needs.
    shortImage.segments[0].fileSize = 40 * 4;
    EXPECT_EQ(selectCameraPaths(shortImage, row).error.rfind("camera-path selector: ", 0), 0u);
    EXPECT_FALSE(selectCameraPaths(shortImage, row).ok);
    row.cameraPathRows = 0;
    EXPECT_EQ(selectCameraPaths(image, row).error, "camera-path selector: the release row has no table");
}

} // namespace
} // namespace varnel::assets
