/*
 * Checks two readers of prop data: the table at the head of a course's props file, and the
 * placement lists stored in the executable. The first half builds one good file and then breaks
 * copies of it one word at a time, so each error message has a single cause. The second half uses
 * the Placements fixture, which lays out a pointer table, a list of record numbers and the records
 * in one segment. A lookup there goes from course group to list and from list entry to record, and
 * each step has a bounds or value check.
 */
#include "assets/course/props_table.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/bytes.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varnel::assets {
namespace {

using namespace test::course;

const std::uint64_t kPropsTex0 = test::gs::tex0(0x100, 2, test::gs::kPSMT4, 6, 6);

TEST(PropsTable, ReadsTheChainsAndThePartSet) {
    const Bytes set = partSet({simplePartSource(3, kPropsTex0)}, {0x80000000});
    // The file starts with a count and one 32-bit offset per entry, the last being the part set.
    // Two chains make 3 entries, so the table takes 4 + 3 * 4 = 16 bytes and the first chain
    // begins at 16.
    const Bytes file = propsFile({Bytes(32, 1), Bytes(16, 2)}, set);
    auto table = readPropsTable(FileView(file));
    ASSERT_TRUE(table.ok) << table.error;
    ASSERT_EQ(table.value.chains.size(), 2u);
    EXPECT_EQ(table.value.chains[0].offset, 16u);
    EXPECT_EQ(table.value.chains[0].length, 32u);
    EXPECT_EQ(table.value.chains[1].length, 16u);
    ASSERT_EQ(table.value.parts.size(), 1u);
    EXPECT_EQ(table.value.parts[0].environment, 0x80);

    // A table with just the part set is valid and yields no chains; that is the smallest table,
    // since a count of 0 is refused below.
    auto lone = readPropsTable(FileView(propsFile({}, set)));
    ASSERT_TRUE(lone.ok) << lone.error;
    EXPECT_TRUE(lone.value.chains.empty());

    EXPECT_EQ(readPropsTable(FileView(Bytes{1, 0, 0})).error,
              "course props: read of 4 bytes at offset 0x0 is outside the file (3 bytes)");
    // The two counts just outside the accepted range of 1 to 64.
    for (std::uint32_t n : {0u, 65u}) {
        Bytes bad = file;
        set32(bad, 0, n);
        EXPECT_EQ(readPropsTable(FileView(bad)).error, "course props: a table of " + std::to_string(n) + " entries");
    }
    Bytes equal = file;
    // Makes the second offset equal to the first, 16. Equal offsets are refused too, so the order
    // has to be strictly ascending.
    set32(equal, 8, 16);
    EXPECT_EQ(readPropsTable(FileView(equal)).error, "course props: the table's entries are not in ascending order");
    Bytes outside = file;
    // Word 12 is the third offset, the one that points to the part set.
    set32(outside, 12, 0x10000);
    EXPECT_EQ(readPropsTable(FileView(outside)).error.rfind("course props: pointer 0x10000", 0), 0u);
    Bytes badSet = file;
    // Follows that same offset to the set and zeroes its first word, the part count.
    set32(badSet, core::loadLe32(&file[12]), 0);
    EXPECT_EQ(readPropsTable(FileView(badSet)).error.rfind("course props: a part set of 0 parts at offset 0x", 0), 0u);
}

// An executable with the list table at 0x1000, lists after it and the records at 0x8000.
struct Placements {
    ReleaseRow row = kReleaseTable[0];
    ExecutableImage image;

    explicit Placements(const std::vector<std::int16_t>& list) {
        // The row gives addresses, while the bytes are indexed from the segment's start at 0x1000.
        // The records at 0x8000 are thus written from 0x7000, and the lists at 0x1100 from 0x100.
        row.propPlacementLists = 0x1000;
        row.propPlacementGroups = 7;
        row.propPlacementRecords = 0x8000;
        row.propPlacementRecordSize = 20;
        image.bytes.assign(0x8000 + 20 * 8, 0);
        // All 7 groups point to the same list, so a test may ask for whichever group it likes.
        for (std::uint32_t g = 0; g < 7; ++g) set32(image.bytes, 4 * g, 0x1100);
        for (std::size_t i = 0; i < list.size(); ++i)
            set16(image.bytes, 0x100 + 2 * i, static_cast<std::uint16_t>(list[i]));
        // Each record's values derive from its number r: kind 100 + r, angle 0.5 * r and z equal
        // to r. The tests can tell from them which record was read.
        for (std::uint32_t r = 0; r < 8; ++r) {
            const std::size_t at = 0x7000 + 20 * r;
            set32(image.bytes, at, 100 + r);
            setF32(image.bytes, at + 4, 0.5f * r);
            setF32(image.bytes, at + 8, 1.0f);
            setF32(image.bytes, at + 12, 2.0f);
            setF32(image.bytes, at + 16, static_cast<float>(r));
        }
        image.segments = {{0x1000, 0, static_cast<std::uint32_t>(image.bytes.size()),
                           static_cast<std::uint32_t>(image.bytes.size())}};
    }
};

TEST(PropPlacements, ReadsTheListUpToItsEndMarker) {
    // Record 3 is listed twice and must come out twice, in list order.
    Placements p({3, 1, 3, -1});
    auto placements = readPropPlacements(p.image, p.row, 4);
    ASSERT_TRUE(placements.ok) << placements.error;
    ASSERT_EQ(placements.value.size(), 3u);
    EXPECT_EQ(placements.value[0].kind, 103u);
    EXPECT_EQ(placements.value[1].angle, 0.5f);
    EXPECT_EQ(placements.value[2].z, 3.0f);

    Placements empty({-1});
    EXPECT_TRUE(readPropPlacements(empty.image, empty.row, 0).value.empty());
    EXPECT_EQ(readPropPlacements(empty.image, empty.row, 7).error,
              "prop placements: course group 7, and the table holds 7");
    // Only -1 ends a list; another negative number is an error with the same message as a list
    // that runs on too long.
    Placements minus2({1, -2, -1});
    EXPECT_EQ(readPropPlacements(minus2.image, minus2.row, 0).error,
              "prop placements: the list of group 0 does not end with -1 within 512 records");
}

TEST(PropPlacements, Accepts512PlacementsAndRefusesA513th) {
    std::vector<std::int16_t> list(512, 2);
    // The end marker is not counted, so 512 placements followed by -1 in the 513th place is the
    // longest valid list.
    list.push_back(-1);
    Placements most(list);
    auto placements = readPropPlacements(most.image, most.row, 1);
    ASSERT_TRUE(placements.ok) << placements.error;
    EXPECT_EQ(placements.value.size(), 512u);
    list.back() = 2;
    list.push_back(-1);
    Placements over(list);
    EXPECT_EQ(readPropPlacements(over.image, over.row, 1).error,
              "prop placements: the list of group 1 does not end with -1 within 512 records");
}

TEST(PropPlacements, RefusesFloatsThatAreNotFiniteAndReadsOutsideTheImage) {
    Placements nan({0, 5, -1});
    // Offset 4 is the record's first float and offset 16, used below, is its last, so the check is
    // tried at both ends.
    setF32(nan.image.bytes, 0x7000 + 20 * 5 + 4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(readPropPlacements(nan.image, nan.row, 0).error,
              "prop placements: record 5 holds a float that is not finite");
    Placements inf({6, -1});
    setF32(inf.image.bytes, 0x7000 + 20 * 6 + 16, std::numeric_limits<float>::infinity());
    EXPECT_EQ(readPropPlacements(inf.image, inf.row, 0).error,
              "prop placements: record 6 holds a float that is not finite");
    // Record 400 would start at 0x7000 + 20 * 400 = 36672, past the 32928 bytes of the image.
    Placements far({400, -1});
    auto missed = readPropPlacements(far.image, far.row, 0);
    ASSERT_FALSE(missed.ok);
    EXPECT_EQ(missed.error.rfind("prop placements: ", 0), 0u);
    // The text must carry a reason after the prefix, whatever the image reader's own wording is.
    EXPECT_NE(missed.error, "prop placements: ");
}

} // namespace
} // namespace varnel::assets
