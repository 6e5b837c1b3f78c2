/*
 * Builds the eight sections of a course pack, joins them behind a 48-byte header and reads the
 * result back, comparing single fields or the exact error text. Header faults are written into the
 * joined pack, while section faults are made before joining, so the header still fits and the
 * section's own reader has to find them. The group number handed to the reader must equal the
 * course word in section 7, and it also begins the error text. The remaining tests call section
 * readers directly, look up class rows beyond their table, and read section 0 without a pack.
 */
#include "assets/course/course_pack.hpp"

#include "core/bytes.hpp"
#include "support/course_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using namespace test::course;

// Sections 0, 2 and 7 grow with the node count, so three counts are read. Fields of record n - 1
// are compared because a wrong record size shows at the last record, while record 0 would still
// look right.
TEST(CoursePack, ReadsEverySectionForOneToThreeNodes) {
    for (std::uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const auto sections = coursePackSections(n, 4);
        // 16 bytes of header, then 64 for a node and 40 for a segment, rounded up to 16: one node
        // takes 120, padded to 128; two take 224 and need no padding; three take 328, padded to
        // 336.
        EXPECT_EQ(sections[0].size(), (104 * n + 16 + 15) / 16 * 16);
        // Two words and one flag word per node, padded alike: 12 becomes 16, 16 stays, 20 becomes
        // 32.
        EXPECT_EQ(sections[7].size(), (4 * n + 8 + 15) / 16 * 16);
        auto pack = readCoursePack(assembleCoursePack(sections), 4);
        ASSERT_TRUE(pack.ok) << pack.error;
        const CoursePack& p = pack.value;
        EXPECT_EQ(p.headerWord, 0xC0FFEEu);
        ASSERT_EQ(p.nodes.size(), n);
        ASSERT_EQ(p.segments.size(), n);
        // The 24 groups run from -12 to 11, so the first and last show both the sign and the full
        // length of the array.
        EXPECT_EQ(p.nodes[n - 1].groups[0], -12);
        EXPECT_EQ(p.nodes[n - 1].groups[23], 11);
        EXPECT_EQ(p.segments[n - 1].floats[6], 10.0f);
        EXPECT_EQ(p.segments[n - 1].further, n - 1);
        EXPECT_EQ(p.startLines[1].words[0], n - 1);
        EXPECT_EQ(p.startLines[1].words[1], 1001u);
        EXPECT_EQ(p.startLines[0].pairWords[0], 6u);  // file offset 24: word 6
        EXPECT_EQ(p.startLines[0].halves[0], 8u);     // low half of word 8
        EXPECT_EQ(p.startLines[0].slots[17][3], 91u); // last word of the line
        ASSERT_EQ(p.laneTables[1].size(), n);
        EXPECT_EQ(p.laneTables[0][0].offsets[0], -1);
        EXPECT_EQ(p.laneTables[1][n - 1].fourth, 1u);
        EXPECT_EQ(p.laneTables[1][n - 1].floats[1], 1.0f);
        // The 16 words of this section count up from 100; direction 1, pair 3, second word is
        // index 8 + 6 + 1 = 15, the last.
        EXPECT_EQ(p.directionPairs[1][3][1], 115u);
        // Each word holds its own index: row 53, word 3 is 53 * 4 + 3 = 215, the last of the 54
        // rows.
        EXPECT_EQ(p.classRows[53].words[3], 215u);
        EXPECT_EQ(p.section5.size(), 16u);
        // The last byte of the table: 251 * 12 + 3 * 3 + 2 = 3023. A byte keeps that modulo 256,
        // which is 207, hence the cast.
        EXPECT_EQ(p.colourTable[251].colours[3][2], static_cast<std::uint8_t>(3023));
        EXPECT_EQ(p.courseWord, 4u);
        ASSERT_EQ(p.flagWords.size(), n);
        EXPECT_EQ(p.flagWords[n - 1], (n - 1) % 2);
    }
}

TEST(CoursePack, RefusesABrokenHeaderInOrder) {
    const Bytes good = coursePack(2, 1);
    // A null error marks a case whose text depends on the built layout; the loop then checks only
    // that the pack is refused, and the text is compared after it.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"47 bytes", Bytes(good.begin(), good.begin() + 47),
                     "course group 1: course pack: 47 bytes, less than its 48-byte header"});
    Bytes count = good;
    set32(count, 0, 9);
    cases.push_back({"count", count, "course group 1: course pack: the header counts 9 sections, not 8"});
    Bytes first = good;
    set32(first, 4, 52);
    cases.push_back(
        {"offset 0", first, "course group 1: course pack: section 0 starts at 52, not at the end of the header, 48"});
    Bytes zeros = good;
    set32(zeros, 44, 1);
    cases.push_back({"zero words", zeros, "course group 1: course pack: the two words after the offsets are not zero"});
    Bytes equal = good;
    // Section 3 now starts and ends at the same place. Offsets have to rise strictly, so an empty
    // section is refused.
    set32(equal, 4 + 4 * 4, core::loadLe32(&good[4 + 4 * 3])); // offset[4] = offset[3]
    cases.push_back({"empty section", equal, nullptr});
    Bytes longer = good;
    longer.push_back(0);
    cases.push_back({"one byte more", longer, nullptr});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pack = readCoursePack(c.bytes, 1);
        ASSERT_FALSE(pack.ok);
        if (c.error) {
            EXPECT_EQ(pack.error, c.error);
        }
        EXPECT_TRUE(pack.value.nodes.empty());
    }
    // Index 4 is the case named "empty section", so this line depends on the order of the
    // push_back calls above.
    auto equalRead = readCoursePack(cases[4].bytes, 1);
    EXPECT_NE(equalRead.error.find("section 3 starts at"), std::string::npos) << equalRead.error;
    EXPECT_NE(equalRead.error.find("the offsets do not rise"), std::string::npos);
    auto longerRead = readCoursePack(longer, 1);
    EXPECT_EQ(longerRead.error, "course group 1: course pack: the last section ends at " + std::to_string(good.size()) +
                                    ", the pack has " + std::to_string(good.size() + 1) + " bytes");
}

TEST(CoursePack, RefusesEachSectionsFaultsWithItsNumbers) {
    struct Case {
        const char* name;
        std::uint32_t nodes;
        // Works on the separate sections. Joining them afterwards gives offsets that match the new
        // sizes, so a resized section reaches its own check instead of failing in the header.
        void (*edit)(std::array<Bytes, 8>&);
        const char* error;
    };
    // The limits follow from the node count. Three nodes put the segment table at 16 + 3 * 64 =
    // 208. Lane records take 32 bytes, so two tables for two nodes need 16 + 2 * 2 * 32 = 144, and
    // for three nodes the second table starts at 16 + 3 * 32 = 112. A section cut to its unpadded
    // size is refused as well, since the padding counts as part of it.
    const Case cases[] = {
        {"unpadded section 0", 1, [](auto& s) { s[0].resize(120); },
         "course group 2: course pack, section 0: 120 bytes, where 1 nodes and segments take 120 (128 padded)"},
        {"no nodes", 1, [](auto& s) { set32(s[0], 0, 0); }, "course group 2: course pack, section 0: no nodes"},
        {"node table", 2, [](auto& s) { set32(s[0], 8, 32); },
         "course group 2: course pack, section 0: the node table starts at 32, not 16"},
        {"segment table", 3, [](auto& s) { set32(s[0], 12, 200); },
         "course group 2: course pack, section 0: the segment table starts at 200, where 3 nodes of 64 bytes end at "
         "208"},
        {"start lines", 1, [](auto& s) { s[1].resize(735); },
         "course group 2: course pack, section 1: 735 bytes, not two start lines of 368"},
        {"lane size", 2, [](auto& s) { s[2].resize(128); },
         "course group 2: course pack, section 2: 128 bytes, where a header and two lane tables of 2 records take 144"},
        {"lane header", 1, [](auto& s) { set32(s[2], 4, 1); },
         "course group 2: course pack, section 2: the header's first two words are not zero"},
        {"lane offsets", 3, [](auto& s) { set32(s[2], 12, 16); },
         "course group 2: course pack, section 2: the lane tables start at 16 and 16, not at 16 and 112"},
        {"pairs", 1, [](auto& s) { s[3].resize(60); }, "course group 2: course pack, section 3: 60 bytes, not 64"},
        {"class rows", 1, [](auto& s) { s[4].resize(880); },
         "course group 2: course pack, section 4: 880 bytes, not 864"},
        {"colours", 1, [](auto& s) { s[6].resize(3008); },
         "course group 2: course pack, section 6: 3008 bytes, not 3024"},
        {"flag size N=3", 3, [](auto& s) { s[7].resize(20); },
         "course group 2: course pack, section 7: 20 bytes, where 3 flag words take 20 (32 padded)"},
        {"course word", 2, [](auto& s) { set32(s[7], 0, 5); },
         "course group 2: course pack, section 7: its course word is 5, not the group 2"},
        {"flag count", 2, [](auto& s) { set32(s[7], 4, 3); },
         "course group 2: course pack, section 7: it counts 3 nodes, section 0 has 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sections = coursePackSections(c.nodes, 2);
        c.edit(sections);
        auto pack = readCoursePack(assembleCoursePack(sections), 2);
        ASSERT_FALSE(pack.ok);
        EXPECT_EQ(pack.error, c.error);
    }
    EXPECT_EQ(coursePackSections(2, 0)[7].size(), 16u) << "8 + 8 bytes need no padding";
}

// The section readers write straight into the caller's pack, so a failed call can leave fields
// changed. The flag section counts 7 nodes against 2 and is refused, but its course word is
// already stored. The header word is kept whatever its value.
TEST(CoursePack, KeepsTheCourseWordAndHeaderWordAsRead) {
    auto sections = coursePackSections(2, 3);
    set32(sections[7], 4, 7);
    set32(sections[0], 4, 0xFFFFFFFF);
    CoursePack pack;
    EXPECT_FALSE(readFlagWords(sections[7], 2, 3, pack).ok);
    EXPECT_EQ(pack.courseWord, 3u) << "stored before the count check";
    EXPECT_TRUE(readNodesAndSegments(sections[0], pack).ok);
    EXPECT_EQ(pack.headerWord, 0xFFFFFFFFu);
}

TEST(CoursePack, ClassRowsSpillIntoDirectionOneAndSectionFive) {
    auto pack = readCoursePack(coursePack(1, 0), 0);
    ASSERT_TRUE(pack.ok) << pack.error;
    // Each direction has 27 rows and the two lie end to end, so row 30 of direction 0 is row 3 of
    // direction 1.
    auto spill = classRowsOf(pack.value, 0, 30);
    ASSERT_TRUE(spill.ok);
    EXPECT_EQ(spill.value, pack.value.classRows[27 + 3]);
    // Row 27 of direction 1 is index 54, the first behind the 54 rows of section 4. It is taken
    // from section 5, whose 16 bytes hold exactly one row; row 28 would need 16 more.
    auto fifth = classRowsOf(pack.value, 1, 27);
    ASSERT_TRUE(fifth.ok);
    EXPECT_EQ(fifth.value.words[0], 0x55555555u);
    EXPECT_EQ(classRowsOf(pack.value, 1, 28).error, "the class row 28 of direction 1 is past section 5 (16 bytes)");
    EXPECT_EQ(classRowsOf(pack.value, 0, -1).error, "the class row -1 of direction 0 is no address of the pack");
    EXPECT_EQ(classRowsOf(pack.value, 2, 0).error, "the class row 0 of direction 2 is no address of the pack");
    // One byte short of a row: a partly present row is refused, not filled up.
    pack.value.section5.resize(15);
    EXPECT_EQ(classRowsOf(pack.value, 1, 27).error, "the class row 27 of direction 1 is past section 5 (15 bytes)");
}

// No group is passed, so there is no course word to compare, and the error starts at "course pack"
// without a group in front.
TEST(CourseTrack, ReadsSectionZeroAloneWithoutAGroup) {
    const auto sections = coursePackSections(3, 0);
    auto track = readCourseTrack(sections[0]);
    ASSERT_TRUE(track.ok) << track.error;
    EXPECT_EQ(track.value.headerWord, 0xC0FFEEu);
    EXPECT_EQ(track.value.nodes.size(), 3u);
    EXPECT_EQ(track.value.segments.size(), 3u);
    Bytes none = sections[0];
    set32(none, 0, 0);
    EXPECT_EQ(readCourseTrack(none).error, "course pack, section 0: no nodes");
}

} // namespace
} // namespace varnel::assets
