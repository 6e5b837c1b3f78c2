// The course ring from its pack, and the rules' data.

#include "load/course_ring.hpp"
#include "load/rules_row.hpp"
#include "support/race_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::load {
namespace {

using assets::CoursePack;
using assets::ExecutableImage;

// Puts the two floats on the disc that group 2's height shift reads from the executable. The shift
// test uses different values for them so that a swap would show.
ExecutableImage groupTwoImage(float a, float b) {
    test::SyntheticDisc disc;
    disc.putFloat(kGroupTwoShiftA, a);
    disc.putFloat(kGroupTwoShiftB, b);
    return disc.executableImage();
}

const ExecutableImage& plainImage() {
    // Built once and shared, since these tests only read it. It serves the courses whose result
    // does not depend on the shift floats.
    static const ExecutableImage image = test::SyntheticDisc{}.executableImage();
    return image;
}

// Gives the error text of a build, or an empty string when it succeeds, so comparing with an empty
// string is the check for success.
std::string courseError(const CoursePack& pack, std::int32_t group, std::uint8_t direction = 0) {
    auto built = buildCourse(pack, group, direction, plainImage());
    return built.ok ? "" : built.error;
}

TEST(CourseRing, TheRingOfTheRaceDirection) {
    const CoursePack pack = test::race::ringPack(48, 1);
    auto forward = buildCourse(pack, 1, 0, plainImage());
    ASSERT_TRUE(forward.ok) << forward.error;
    EXPECT_EQ(forward.value.nodes.size(), 48u);
    // The ring length is the sum of the segments' length words, 48 times 256 here.
    EXPECT_EQ(forward.value.ringLength, 48 * 256);
    EXPECT_EQ(forward.value.startLine.firstNode, 0);
    EXPECT_EQ(forward.value.startLine.checkNodes, (std::array<std::int32_t, 2>{16, 32}));
    EXPECT_EQ(forward.value.startLine.slotOffsets[13], 1);
    EXPECT_EQ(forward.value.nodeFlags, pack.flagWords);
    // Halfwords sign-extended into six groups of four.
    EXPECT_EQ(forward.value.nodes[0].edges[0][0], 128);
    // The halfword 0xFF80 has to come out as -128; without the sign extension it would be 65408.
    EXPECT_EQ(forward.value.nodes[0].edges[5][0], -128);
    // The grid takes the first, third and fourth words of a pack slot.
    const auto& slot = pack.startLines[0].slots[3];
    EXPECT_EQ(std::bit_cast<std::uint32_t>(forward.value.startLine.grid[3].z), slot[2]);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(forward.value.startLine.grid[3].heading), slot[3]);

    // The reverse race reads the second lane table and start line, and only
    // its own lane table is checked.
    CoursePack patched = pack;
    // The two patches work as probes: 7 in the second table shows that the reverse race reads it,
    // and the zero base step in the first would fail the build if that table were checked.
    patched.laneTables[1][5].floats[4] = 7.0f;
    patched.laneTables[0][9].floats[1] = 0.0f;
    // Direction 2 already means reverse, so the value is not limited to 0 and 1.
    auto reverse = buildCourse(patched, 1, 2, plainImage());
    ASSERT_TRUE(reverse.ok) << reverse.error;
    EXPECT_EQ(reverse.value.lanes[5].values[4], 7.0f);
    EXPECT_EQ(reverse.value.startLine.firstNode, 47);
    EXPECT_EQ(reverse.value.startLine.slotOffsets[0], -1);
    // The same pack fails once it is read forward, which proves that the zero step really was a
    // fault.
    EXPECT_EQ(courseError(patched, 1, 0), "course group 1: the base step of node 9's lane is not a positive number");
}

TEST(CourseRing, NodeCountsAndTables) {
    EXPECT_EQ(courseError(test::race::ringPack(40, 1), 1),
              "course group 1: 40 nodes, fewer than the 41 the look-ahead needs");
    EXPECT_EQ(courseError(test::race::ringPack(41, 1), 1), "");

    // A short table is reported before the node count is looked at.
    CoursePack short40 = test::race::ringPack(40, 1);
    short40.segments.pop_back();
    EXPECT_EQ(courseError(short40, 1), "course group 1: the tables do not have a record for each of the 40 nodes");
    // The flag words are counted as well, here 47 for 48 nodes, with the same text as for a short
    // segment table.
    CoursePack shortFlags = test::race::ringPack(48, 1);
    shortFlags.flagWords.pop_back();
    EXPECT_EQ(courseError(shortFlags, 1), "course group 1: the tables do not have a record for each of the 48 nodes");
}

TEST(CourseRing, NodeChecksInOrder) {
    const CoursePack pack = test::race::ringPack(48, 3);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // a fresh copy of the pack, so the cases do not add up.
        void (*patch)(CoursePack&);
        const char* text;
    };
    const Case cases[] = {
        {"length word 0", [](CoursePack& p) { p.segments[3].lengthWord = 0; },
         "the length word of node 3 is 0, not positive"},
        {"NaN length",
         [](CoursePack& p) {
             // The length word is made positive so that its own check passes and the NaN in the
             // float length is what gets reported.
             p.segments[3].lengthWord = 1;
             p.segments[3].floats[6] = std::numeric_limits<float>::quiet_NaN();
         },
         "the length of node 3's segment is not a positive number"},
        {"infinite base step", [](CoursePack& p) { p.laneTables[0][3].floats[1] = INFINITY; },
         "the base step of node 3's lane is not a positive number"},
        {"an earlier node first",
         [](CoursePack& p) {
             // Both nodes are faulty. The checks finish one node before going on to the next, so
             // node 2's lane is reported before node 3's length word.
             p.laneTables[0][2].floats[1] = -1.0f;
             p.segments[3].lengthWord = -5;
         },
         "the base step of node 2's lane is not a positive number"},
        {"start node N", [](CoursePack& p) { p.startLines[0].words[0] = 48; },
         "the start line's first node is 48, not a node of the course"},
        {"start node -1", [](CoursePack& p) { p.startLines[0].words[0] = 0xFFFFFFFF; },
         "the start line's first node is -1, not a node of the course"},
    };
    for (const Case& c : cases) {
        CoursePack patched = pack;
        c.patch(patched);
        EXPECT_EQ(courseError(patched, 3), std::string("course group 3: ") + c.text) << c.name;
    }
    CoursePack subnormal = pack;
    // The smallest float above zero passes, so the rule is strictly greater than zero, with no
    // smallest useful length.
    subnormal.segments[3].floats[6] = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(courseError(subnormal, 3), "");
}

TEST(CourseRing, RingLengthFitsItsWord) {
    CoursePack pack = test::race::ringPack(41, 1);
    for (auto& segment : pack.segments) segment.lengthWord = 52377649; // 41 of them: 2,147,483,609
    // The 38 fills the gap to the largest signed 32-bit value, which is still accepted.
    pack.segments[0].lengthWord += 38;                                 // 2,147,483,647
    auto built = buildCourse(pack, 1, 0, plainImage());
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.value.ringLength, 2147483647);
    // One more unit, on the last node, makes the sum 2,147,483,648, so the limit is crossed only
    // when the final segment is added.
    pack.segments[40].lengthWord += 1;
    EXPECT_EQ(courseError(pack, 1), "course group 1: the ring is longer than its 32-bit word");
}

TEST(CourseRing, GroupsOutsideTheDisc) {
    const CoursePack pack = test::race::ringPack(48, 1);
    // Groups run from 0 to 6. The pack belongs to group 1, so it would not match either, but the
    // range is reported first.
    EXPECT_EQ(courseError(pack, 7), "course group 7: the disc has 7");
    // The text prints the group as an unsigned word, which turns -1 into 4294967295.
    EXPECT_EQ(courseError(pack, -1), "course group 4294967295: the disc has 7");
    EXPECT_EQ(courseError(pack, 2), "course group 2: the pack is the one of group 1");
}

TEST(CourseRing, GroupTwoLowersThreeNodes) {
    // The shift touches nodes 149 to 151, so 152 nodes is the least that group 2 can have.
    EXPECT_EQ(courseError(test::race::ringPack(151, 2), 2),
              "course group 2: 151 nodes, too few for the shift of node 151");

    const CoursePack pack = test::race::ringPack(152, 2);
    auto built = buildCourse(pack, 2, 0, groupTwoImage(0.25f, 0.5f));
    ASSERT_TRUE(built.ok) << built.error;
    for (std::size_t i = 0; i < 152; ++i) {
        const float before = std::bit_cast<float>(pack.nodes[i].place[1]);
        const float after = std::bit_cast<float>(built.value.nodes[i].position[1]);
        // The second float lowers node 150 and the first its two neighbours; the other nodes must
        // keep their height.
        const float lowered = i == 150 ? 0.5f : (i == 149 || i == 151 ? 0.25f : 0.0f);
        EXPECT_EQ(after, before - lowered) << "node " << i;
        EXPECT_EQ(built.value.nodes[i].position[0], pack.nodes[i].place[0]);
    }

    // Other groups are never shifted; an executable without the two floats
    // fails group 2 with the cursor's text.
    ExecutableImage cut = groupTwoImage(0.25f, 0.5f);
    auto& last = cut.segments.back();
    // If the segment started after the first float, the subtraction below would not give a usable
    // size.
    ASSERT_LT(last.address, kGroupTwoShiftA);
    last.fileSize = kGroupTwoShiftB - last.address; // A is there, B is not
    auto missing = buildCourse(pack, 2, 0, cut);
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error.rfind("course group 2: ", 0), 0u) << missing.error;
    EXPECT_NE(missing.error.find("332b18"), std::string::npos) << missing.error;
    // A failed build hands back no nodes, so a course without its shift cannot be used by mistake.
    EXPECT_TRUE(missing.value.nodes.empty());
    const CoursePack other = test::race::ringPack(152, 4);
    // The image does hold both floats, so it is the group and not their absence that leaves the
    // nodes where they are.
    auto unshifted = buildCourse(other, 4, 0, groupTwoImage(0.25f, 0.5f));
    ASSERT_TRUE(unshifted.ok);
    EXPECT_EQ(unshifted.value.nodes[150].position, other.nodes[150].place);
}

TEST(RulesRow, PairsAndClassRowsOfTheDirection) {
    test::SyntheticDisc disc;
    // The rank word is put at the entry for menu class 2 and round 1, the same pair the start
    // words name below.
    test::race::putRankWord(disc, 2, 1, 0xABCD);
    const ExecutableImage image = disc.executableImage();
    const CoursePack pack = test::race::ringPack(48, 1);
    host::RaceStart words;
    words.selection.menuClass = 2;
    words.selection.menuRound = 1;
    words.selection.playerCount = 1;
    words.selection.carCount = 1;

    struct Case {
        std::uint32_t carClass, variant;
        bool reverse;
        std::uint32_t row;
    };
    // From class 6 on the choice is ignored; the reverse race takes the
    // second set of pairs and rows.
    for (const Case c :
         {Case{6, 2, false, 24}, Case{5, 2, false, 17}, Case{0, 1, true, 27 + 1}, Case{9, 0, true, 27 + 27}}) {
        // Up to class 5 the row is three times the class plus the choice, 3 * 5 + 2 = 17. From
        // class 6 on it is the class plus 18, so 6 gives 24. The reverse race adds 27.
        words.players[0].carClass = c.carClass;
        words.players[0].variant = c.variant;
        words.selection.reverse = c.reverse;
        auto rules = rulesRowData(pack, words, image);
        ASSERT_TRUE(rules.ok) << rules.error;
        EXPECT_EQ(rules.value.pairs, pack.directionPairs[c.reverse ? 1 : 0]);
        // The expected row is fetched by its number through the pack's own reader, so only the
        // choice of the row is under test.
        auto row = assets::classRowsOf(pack, 0, static_cast<int>(c.row));
        ASSERT_TRUE(row.ok) << row.error;
        EXPECT_EQ(rules.value.classRow, row.value.words) << c.carClass << " " << c.variant;
        EXPECT_EQ(rules.value.classWord, 0xABCDu);
        EXPECT_TRUE(rules.value.timeExtensions.empty());
    }
}

TEST(RulesRow, Failures) {
    test::SyntheticDisc disc;
    const ExecutableImage image = disc.executableImage();
    const CoursePack pack = test::race::ringPack(48, 1);
    host::RaceStart words;
    words.selection.playerCount = 1;
    words.selection.carCount = 1;
    // Class 37 adds 18 like the other classes from 6 on. Row 54 is the last one there is, so 55 is
    // the first to fail.
    words.players[0].carClass = 37; // row 55: the pack holds 54 and one more in section 5
    auto past = rulesRowData(pack, words, image);
    ASSERT_FALSE(past.ok);
    auto rowText = assets::classRowsOf(pack, 0, 55);
    ASSERT_FALSE(rowText.ok);
    // The row reader's text is joined on, not repeated here, so the two cannot drift apart.
    EXPECT_EQ(past.error, "the first player's class 37 and choice 0 name the row 55: " + rowText.error);

    // The class word's failures pass on unchanged: the start words' check first.
    words.players[0].carClass = 0;
    // The player's class is valid again, so the failure can only come from the menu class, and its
    // text must arrive without the prefix about the row.
    words.selection.menuClass = 6;
    auto unchecked = rulesRowData(pack, words, image);
    ASSERT_FALSE(unchecked.ok);
    auto check = readClassWord(image, words);
    EXPECT_EQ(unchecked.error, check.error);
    EXPECT_NE(check.error.find("name no entry of the rank table"), std::string::npos) << check.error;
}

} // namespace
} // namespace varnel::load
