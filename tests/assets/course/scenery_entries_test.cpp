/*
 * Checks the reading of scenery packs from the outside in: the entry table first, then the
 * skeletons and animation tracks held in entries, and finally the event tables in the executable.
 * A skeleton and an animation each span two neighbouring entries, so the index passed in names the
 * first and errors may name the second. Most cases start from a valid builder result and alter one
 * size or value to reach a single error. The event tests build four tables for one course group
 * and pick among them with two switches.
 */
#include "assets/course/scenery_entries.hpp"
#include "assets/course/scenery_events.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "support/course_builders.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varnel::assets {
namespace {

using namespace test::course;

TEST(SceneryPackEntries, CutsEntriesAtTheNearestGreaterStart) {
    // The worked example: starts 200, 100, 300 in a 400-byte pack.
    Bytes pack(400, 0);
    set32(pack, 0, 4);
    set32(pack, 4, 200);
    set32(pack, 8, 100);
    // 0x12F is 303, and clearing the low two bits leaves 300.
    set32(pack, 12, 0x12F); // low two bits are not part of the offset
    set32(pack, 16, 100);
    auto entries = readSceneryPackEntries(pack);
    ASSERT_TRUE(entries.ok) << entries.error;
    auto span = [&](std::uint32_t i) {
        auto e = entries.value.entry(i);
        EXPECT_TRUE(e.ok) << e.error;
        // The position is measured from the pack's own bytes, which works because an entry is a
        // view into the pack. The pack must stay alive while entries are in use.
        return std::pair<std::size_t, std::size_t>(e.value.data() - pack.data(), e.value.size());
    };
    // Entries have no stored length. Entry 0 runs from 200 to the next greater start, 300; entry 2
    // has no greater start and runs to the end of the pack at 400.
    EXPECT_EQ(span(0), (std::pair<std::size_t, std::size_t>(200, 100)));
    EXPECT_EQ(span(1), (std::pair<std::size_t, std::size_t>(100, 100)));
    EXPECT_EQ(span(2), (std::pair<std::size_t, std::size_t>(300, 100)));
    EXPECT_EQ(span(3), span(1)) << "a shared start gives the same bytes";
    EXPECT_EQ(entries.value.entry(4).error, "scenery pack: entry 4, and the pack holds 4");

    set32(pack, 4, 400);
    EXPECT_EQ(readSceneryPackEntries(pack).value.entry(0).value.size(), 0u) << "a start at the end is an empty entry";
    // The low two bits are dropped, so 401 would still read as 400, the valid empty case; 404 is
    // the first value that lies past the end.
    set32(pack, 4, 401 + 3);
    EXPECT_EQ(readSceneryPackEntries(pack).error, "scenery pack: entry 0 starts past the pack");
    Bytes none = {0, 0, 0, 0};
    auto empty = readSceneryPackEntries(none);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value.entry(0).error, "scenery pack: entry 0, and the pack holds 0");
    // One entry needs 4 + 4 = 8 bytes of table, one more than the 7 given.
    EXPECT_EQ(readSceneryPackEntries(Bytes{1, 0, 0, 0, 0, 0, 0}).error, "scenery pack: a pack shorter than its table");
    EXPECT_EQ(readSceneryPackEntries(Bytes{0, 0, 0}).error, "scenery pack: a pack shorter than its table");
}

TEST(ScenerySkeleton, AcceptsEightBonesAndChecksParentsAndRestPoses) {
    // The longest skeleton allowed, 8 bones. Each parent is a lower index or -1, so parents can be
    // worked out before their children in one pass.
    const std::int16_t parents[] = {-1, 0, 1, 1, 0, 4, 5, 2};
    const std::uint16_t flags[] = {0, 1, 0, 0, 2, 0, 0, 0};
    const Bytes pack = sceneryPack({skeletonHierarchy(parents, flags), skeletonRest(8)});
    auto entries = readSceneryPackEntries(pack);
    ASSERT_TRUE(entries.ok);
    auto bones = readSkeleton(entries.value, 0);
    ASSERT_TRUE(bones.ok) << bones.error;
    ASSERT_EQ(bones.value.size(), 8u);
    EXPECT_EQ(bones.value[0].parent, -1);
    EXPECT_EQ(bones.value[7].parent, 2);
    // Flag value 2 marks a bone as translated; bone 2 has flag 0.
    EXPECT_TRUE(bones.value[4].translated);
    EXPECT_FALSE(bones.value[2].translated);
    EXPECT_EQ(bones.value[3].rest[2], 3.5f);

    // Each case spoils one rule. The parent cases include a bone that names itself, as bone 0 does
    // in {0} and bone 2 in {-1, 0, 2}, since a parent has to be strictly lower.
    struct Case {
        std::vector<std::int16_t> parents;
        std::uint32_t restBones;
        bool nanRest;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{-1, 0, 0, 0, 0, 0, 0, 0, 0},
         9,
         false,
         "scenery pack: a skeleton of no bones, or of more than the pool holds (entry 0)"},
        {{}, 1, false, "scenery pack: a skeleton of no bones, or of more than the pool holds (entry 0)"},
        {{0}, 1, false, "scenery pack: a bone whose parent is neither -1 nor a lower index (entry 0)"},
        {{-1, -2}, 2, false, "scenery pack: a bone whose parent is neither -1 nor a lower index (entry 0)"},
        {{-1, 0, 2}, 3, false, "scenery pack: a bone whose parent is neither -1 nor a lower index (entry 0)"},
        {{-1, 0, 1}, 2, false, "scenery pack: a rest pose too short for its bones (entry 1)"},
        {{-1, 0}, 2, true, "scenery pack: a rest pose with a float that is not finite (entry 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The flags must match the parents in number, also when there are none.
        const std::vector<std::uint16_t> f(c.parents.size(), 0);
        Bytes rest = skeletonRest(c.restBones);
        if (c.nanRest) setF32(rest, 16 + 16 + 8, std::numeric_limits<float>::quiet_NaN());
        const Bytes p = sceneryPack({skeletonHierarchy(c.parents, f), rest});
        EXPECT_EQ(readSkeleton(readSceneryPackEntries(p).value, 0).error, c.error);
    }
    Bytes shortHierarchy = skeletonHierarchy(parents, flags);
    // The hierarchy takes 8 bytes plus 4 per bone; 36 bytes are one bone short of the 40 that 8
    // bones need.
    shortHierarchy.resize(8 + 4 * 8 - 4);
    EXPECT_EQ(readSkeleton(readSceneryPackEntries(sceneryPack({shortHierarchy, skeletonRest(8)})).value, 0).error,
              "scenery pack: a hierarchy too short for its bones (entry 0)");
    // The rest pose is the entry after the hierarchy, so a skeleton asked for at the last entry,
    // 1, fails on entry 2.
    EXPECT_EQ(readSkeleton(entries.value, 1).error, "scenery pack: entry 2, and the pack holds 2");
}

TEST(SceneryTracks, NeedTheirExactSizes) {
    auto track = [](Bytes bytes, std::uint32_t entry) { return decodeRotationTrack(bytes, entry); };
    // Five bytes get past the header check but fall short of the 8 bytes that come before the
    // values, so this counts as too short for the frames.
    Bytes five = rotationTrack(0, 1);
    five.resize(5);
    EXPECT_EQ(track(five, 3).error, "scenery pack: a rotation track too short for its frames (entry 3)");
    EXPECT_TRUE(track(rotationTrack(0, 1), 3).ok) << "8 bytes and no values";
    Bytes exact = rotationTrack(2, 3);
    // Each channel has three 16-bit values per frame: 2 * 3 * 3 = 18 values, or 36 bytes, after
    // the first 8. One byte less is refused.
    EXPECT_EQ(exact.size(), 8u + 36);
    auto read = track(exact, 0);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.value.values.size(), 18u);
    EXPECT_EQ(read.value.values[17], 17);
    exact.pop_back();
    EXPECT_EQ(track(exact, 0).error, "scenery pack: a rotation track too short for its frames (entry 0)");
    EXPECT_EQ(track(Bytes{1, 0, 0}, 0).error, "scenery pack: a rotation track shorter than its header (entry 0)");
    EXPECT_EQ(track(rotationTrack(1, 0), 0).error, "scenery pack: a rotation track of no frames (entry 0)");

    Bytes thirtyOne = translationTrack(0, 0);
    // The translation header is 32 bytes, so 31 is the longest length that fails this check.
    thirtyOne.resize(31);
    EXPECT_EQ(decodeTranslationTrack(thirtyOne, 1).error,
              "scenery pack: a translation track shorter than its header (entry 1)");
    EXPECT_EQ(decodeTranslationTrack(translationTrack(0, 0), 1).error,
              "scenery pack: a translation track of no frames (entry 1)");
    Bytes shortValues = translationTrack(1, 2);
    shortValues.pop_back();
    EXPECT_EQ(decodeTranslationTrack(shortValues, 1).error,
              "scenery pack: a translation track too short for its frames (entry 1)");
    Bytes nan = translationTrack(1, 2);
    // Offset 28 is the last 4 bytes of that header, so the check on floats has to reach its very
    // end.
    setF32(nan, 28, std::numeric_limits<float>::infinity());
    EXPECT_EQ(decodeTranslationTrack(nan, 1).error,
              "scenery pack: a translation track with a float that is not finite (entry 1)");
    auto moved = decodeTranslationTrack(translationTrack(1, 2), 1);
    ASSERT_TRUE(moved.ok);
    EXPECT_EQ(moved.value.floats[3], 4.0f);
    EXPECT_EQ(moved.value.values.size(), 6u);
}

TEST(SceneryTracks, AnAnimationPairsTwoEntriesOfOneFrameCount) {
    // The empty first entry begins where the rotation track does. It is used at the end of this
    // test, while the last entry has no partner after it.
    const Bytes pack = sceneryPack({Bytes{}, rotationTrack(2, 10), translationTrack(1, 10), translationTrack(1, 11)});
    auto entries = readSceneryPackEntries(pack);
    ASSERT_TRUE(entries.ok);
    auto animation = readAnimation(entries.value, 1);
    ASSERT_TRUE(animation.ok) << animation.error;
    EXPECT_EQ(animation.value.rotation.channels, 2u);
    EXPECT_EQ(animation.value.translation.frames, 10u);
    // Both tracks are valid by themselves; 10 frames against 11 is refused because one animation
    // plays them together.
    const Bytes mismatch = sceneryPack({rotationTrack(2, 10), translationTrack(1, 11)});
    EXPECT_EQ(readAnimation(readSceneryPackEntries(mismatch).value, 0).error,
              "scenery pack: an animation whose two tracks have different frame counts (entry 0)");
    EXPECT_EQ(readAnimation(entries.value, 3).error, "scenery pack: entry 4, and the pack holds 4");
    EXPECT_EQ(readSceneryEntry(entries.value, 1).value.values.size(), 60u);
    // An entry ends at the nearest strictly greater start, so the empty entry is given the whole
    // rotation track that follows it.
    EXPECT_EQ(readSceneryEntry(entries.value, 0).value.frames, 10u) << "an empty entry shares entry 1's start";
}

// An executable whose one segment holds the four event tables of group 2.
struct EventTables {
    ReleaseRow row = kReleaseTable[0];
    ExecutableImage image;

    explicit EventTables(std::int16_t count, std::uint16_t type = 3, std::uint16_t flag = 2) {
        const std::uint32_t base = 0x200000;
        for (std::uint32_t t = 0; t < 4; ++t) {
            // A group owns four consecutive slots in the row, so group 2 uses slots 8 to 11. The
            // address is noted before the table is appended, which makes it the table's start.
            row.sceneryEventTables[2 * 4 + t] = base + static_cast<std::uint32_t>(image.bytes.size());
            put16(image.bytes, static_cast<std::uint16_t>(count));
            // Up to 65 events are really written, one above the limit, so a count of 65 fails by
            // the count check and not by running out of bytes. A negative count writes no events.
            const std::int32_t events = count < 0 ? 0 : std::min<std::int32_t>(count, 65);
            for (std::int32_t i = 0; i < events; ++i) {
                // An event is 14 words and a flag, 30 bytes in all. Word 9 is the type; each other
                // word is the table number * 100 plus its position, so word 0 tells which table
                // was read.
                for (std::uint16_t w = 0; w < 14; ++w)
                    put16(image.bytes, w == 9 ? type : static_cast<std::uint16_t>(t * 100 + w));
                put16(image.bytes, flag);
            }
        }
        image.segments = {{base, 0, static_cast<std::uint32_t>(image.bytes.size()), 0}};
        // The file size is known only after the segment has been made from the finished bytes, so
        // the memory size is copied from it here.
        image.segments[0].memorySize = image.segments[0].fileSize;
    }
};

TEST(SceneryEvents, AcceptsUpToSixtyFourEventsOfTypesUpToNineteen) {
    // Both limits at once: 64 events, each with the highest accepted type, 19.
    EventTables full(64, 19);
    auto events = readSceneryEvents(full.image, full.row, 2, true, true);
    ASSERT_TRUE(events.ok) << events.error;
    ASSERT_EQ(events.value.size(), 64u);
    EXPECT_EQ(events.value[0].words[0], 300u) << "reversed and demo select the fourth table";
    EXPECT_EQ(events.value[63].words[9], 19u);
    EXPECT_TRUE(events.value[0].flag);

    // Two separate fixtures supply the image and the row; they agree because the constructor gives
    // the same layout for the same count.
    EXPECT_EQ(readSceneryEvents(EventTables(65).image, EventTables(65).row, 2, false, false).error,
              "scenery events: the table of group 2 holds 65 events, and at most 64 have a flag");
    EventTables negative(-1);
    EXPECT_EQ(readSceneryEvents(negative.image, negative.row, 2, false, true).error,
              "scenery events: the table of group 2 holds -1 events, and at most 64 have a flag");
    EventTables twenty(3, 20);
    EXPECT_EQ(readSceneryEvents(twenty.image, twenty.row, 2, false, false).error,
              "scenery events: event 0 of group 2 has type 20");
    EventTables none(0);
    auto empty = readSceneryEvents(none.image, none.row, 2, false, false);
    ASSERT_TRUE(empty.ok);
    EXPECT_TRUE(empty.value.empty());
    // With a flag word of 0 the event is read normally and its flag is false, whereas the default
    // of 2 gives true.
    EventTables unflagged(1, 0, 0);
    EXPECT_FALSE(readSceneryEvents(unflagged.image, unflagged.row, 2, false, false).value[0].flag);
    EXPECT_EQ(readSceneryEvents(none.image, none.row, 7, false, false).error,
              "scenery events: course group 7, and the release has 7");
    EventTables cut(2);
    // The fourth table, which reversed and demo select, lies last in the segment. Dropping one
    // byte of file data cuts the flag of its final event, and the read must fail instead of
    // returning a partial event.
    cut.image.segments[0].fileSize -= 1;
    auto missed = readSceneryEvents(cut.image, cut.row, 2, true, true);
    ASSERT_FALSE(missed.ok);
    EXPECT_EQ(missed.error.rfind("scenery events: ", 0), 0u);
}

} // namespace
} // namespace varnel::assets
