// The view's scenery of a course group: scenery types, objects, skeletons,
// animations, wing beats, motion constants, beacons and positional sound,
// read from synthetic event tables, packs and executables.

#include "load/view_scenery.hpp"

#include "support/course_builders.hpp"
#include "support/race_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <numbers>
#include <stdexcept>

namespace varnel::load {
namespace {

namespace race = test::race;
using race::Bytes;
using race::SceneryEventSpec;
using Entries = std::vector<std::pair<std::uint32_t, Bytes>>;

// Each test builds a synthetic disc and a scenery pack, runs the loader over them and compares
// either the resulting record or the exact error text. The helpers collect pack entries by number,
// and the Scenery fixture holds the disc and the facts given to the reader. Its read() writes the
// event table into the disc, then passes the pack on to readPack(), which parses the executable
// from the disc's bytes at that moment. Changes to the disc or the facts must therefore come
// before that call. Most cases sit on a limit, with a neighbour just inside it that must succeed.
constexpr std::uint32_t kGroup = 4;

// Slot s's skeleton of `bones` bones at entries 20 + 2s and 21 + 2s, the
// first `translated` of them with a translation track.
void addSkeleton(Entries& entries, std::uint32_t slot, std::size_t bones, std::size_t translated = 0) {
    std::vector<std::int16_t> parents(bones, -1);
    std::vector<std::uint16_t> flags(bones, 0);
    // The count is not checked against the bones, so translated must not exceed bones or this
    // writes past the end of flags.
    for (std::size_t k = 0; k < translated; ++k) flags[k] = 1;
    // Slot 3 lands on entries 26 and 27, which is why the nine-bone case expects its error to name
    // entry 26.
    entries.push_back({20 + 2 * slot, test::course::skeletonHierarchy(parents, flags)});
    entries.push_back({21 + 2 * slot, test::course::skeletonRest(static_cast<std::uint32_t>(bones))});
}

// An animation at entries a and a + 1 whose frames hold `triples` translation triples.
void addAnimation(Entries& entries, std::uint32_t a, std::uint16_t triples = 1) {
    // The rotation track has two channels whatever skeleton it is paired with.
    // ObjectsCarryTheEventsWordsAndTheirAnimationsIndex reads that 2 back as rotation.channels, so
    // a change here breaks that test.
    entries.push_back({a, test::course::rotationTrack(2, 3)});
    entries.push_back({a + 1, test::course::translationTrack(triples, 3)});
}

struct Scenery {
    explicit Scenery(const assets::ReleaseRow& rowIn = assets::kReleaseTable[0]) : disc(rowIn) {
        // The valid values go in first, so a test can overwrite a single one afterwards and know
        // that the rest still pass.
        race::putSceneryFloats(disc);
    }

    core::Outcome<sim::ViewScenery> read(std::span<const SceneryEventSpec> events, const Entries& entries) {
        // The table is written for facts.group, the same group the reader is told to look up, so a
        // test that changes the group must do so before calling read().
        race::putSceneryEvents(disc, static_cast<std::uint32_t>(facts.group), false, false, events);
        // The pack size of 400 is part of an expected error text: entry 500 fails with "the pack
        // holds 400".
        return readPack(race::sceneryPackOf(400, entries));
    }
    // The row read with may differ from the disc's (whose values were put).
    core::Outcome<sim::ViewScenery> readPack(const Bytes& pack, const assets::ReleaseRow* row = nullptr) {
        // Parsing on each call, not once in the constructor, is what lets a test alter the disc
        // after building the fixture.
        auto image = assets::parseExecutable(disc.executableBytes());
        // An image that does not parse means the fixture is broken, not that a rule under test
        // fired. It throws because gtest's ASSERT macros need a function returning void.
        if (!image.ok) throw std::runtime_error(image.error);
        return readViewScenery(row != nullptr ? *row : disc.row(), image.value, pack, facts);
    }

    test::SyntheticDisc disc;
    // The closing 100 is the number of light nodes, so nodes 0 to 99 are in range and the errors
    // say that the light covers 100.
    SceneryFacts facts{static_cast<std::int32_t>(kGroup), 0, 0, 0, 100};
};

TEST(SceneryTypes, EachTypeOnceInAscendingOrder) {
    const struct {
        std::vector<std::uint16_t> types;
        std::vector<std::int32_t> expected;
        std::string error;
    } cases[] = {
        {{9, 0, 9}, {0, 9}, ""},
        {{}, {}, ""},
        {{19, 18, 3}, {3, 18, 19}, ""},
        {{3, 15, 16},
         {},
         "scenery types: an event of group 4 has type 15, which the game's start function has no case for"},
    };
    for (const auto& c : cases) {
        test::SyntheticDisc disc;
        std::vector<SceneryEventSpec> events;
        for (std::uint16_t t : c.types) events.push_back(race::sceneryEvent(t, 40));
        // The two flags after the group must match those given to sceneryTypesOfGroup below, so
        // that the events are looked up where they were put.
        race::putSceneryEvents(disc, kGroup, true, false, events);
        auto image = assets::parseExecutable(disc.executableBytes());
        ASSERT_TRUE(image.ok) << image.error;
        const auto read = sceneryTypesOfGroup(image.value, disc.row(), kGroup, true, false);
        EXPECT_EQ(read.error, c.error);
        std::vector<std::int32_t> types;
        // In the failing case this loop must find nothing: type 3 comes before the unknown type
        // 15, yet a failed read returns no partial list.
        for (const SceneryTypeEntry& entry : read.value) types.push_back(entry.type);
        EXPECT_EQ(types, c.expected);
    }
    test::SyntheticDisc disc;
    const SceneryEventSpec events[] = {race::sceneryEvent(9, 40)};
    race::putSceneryEvents(disc, kGroup, false, false, events);
    auto image = assets::parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok);
    const auto nine = sceneryTypesOfGroup(image.value, disc.row(), kGroup, false, false);
    ASSERT_TRUE(nine.ok) << nine.error;
    // The loop above compares types alone; here the whole entry for type 9 is compared, its other
    // four values included.
    EXPECT_EQ(nine.value, (std::vector<SceneryTypeEntry>{{9, 25, 5, 10, 0}}));
}

TEST(ViewScenery, NoEventsGiveTheEmptyRecordWithoutReadingThePack) {
    Scenery scenery;
    race::putSceneryEvents(scenery.disc, kGroup, false, false, {});
    const auto read = scenery.readPack(Bytes{0xFF, 0xFF}); // no table at all
    ASSERT_TRUE(read.ok) << read.error;
    // The comparison covers the whole record. The fixture did put motion and beacon values into
    // the executable, so equality with a default record shows that a group without events does not
    // pick those up either.
    EXPECT_EQ(read.value, sim::ViewScenery{});
}

TEST(ViewScenery, ObjectsCarryTheEventsWordsAndTheirAnimationsIndex) {
    Scenery scenery;
    Entries entries;
    addSkeleton(entries, 3, 3);
    addAnimation(entries, 40);
    addAnimation(entries, 60);
    // Types 4 and 3 share slot 3's skeleton; events 0 and 2 share entry 40.
    const SceneryEventSpec events[] = {race::sceneryEvent(4, 40, 7), race::sceneryEvent(3, 60, 8),
                                       race::sceneryEvent(3, 40, 9)};
    const auto read = scenery.read(events, entries);
    ASSERT_TRUE(read.ok) << read.error;
    const sim::ViewScenery& s = read.value;
    ASSERT_EQ(s.objects.size(), 3u);
    EXPECT_EQ(s.animations.size(), 2u);
    // Indices follow the first use of each animation entry: event 0 brings in entry 40 as index 0,
    // event 1 brings in 60 as index 1, and event 2 names 40 again and gets 0 instead of a third
    // animation.
    EXPECT_EQ(s.objects[0].animation(), 0);
    EXPECT_EQ(s.objects[1].animation(), 1);
    EXPECT_EQ(s.objects[2].animation(), 0);
    EXPECT_EQ(s.skeletons[3].size(), 3u);
    for (std::size_t slot : {0u, 1u, 2u, 4u}) EXPECT_TRUE(s.skeletons[slot].empty()) << slot;
    const sim::SceneryObject& first = s.objects[0];
    EXPECT_EQ(first.words[0], 1);
    EXPECT_EQ(first.words[8], 800);
    EXPECT_EQ(first.type(), 4);
    EXPECT_EQ(first.lightNode(0), 7);
    EXPECT_EQ(first.lightNode(1), -1); // sign-extended
    EXPECT_EQ(first.flag, 1);
    EXPECT_EQ(s.animations[1].rotation.channels, 2u);
}

TEST(ViewScenery, EventRulesAreNamed) {
    // The index is 2 because two valid events precede the one under test, which also shows that
    // the error counts events from 0.
    const std::string event2 = "scenery data: event 2 of group 4";
    const struct {
        const char* what;
        std::uint16_t type;
        std::int16_t animation;
        std::function<void(Entries&)> pack;
        std::string error;
    } cases[] = {
        {"animation entry -1", 3, -1, [](Entries& e) { addSkeleton(e, 3, 1); }, event2 + " names animation entry -1"},
        {"rotors on one bone", 0, 40,
         [](Entries& e) {
             addSkeleton(e, 0, 1);
             addAnimation(e, 40);
         },
         event2 + " has a type whose rotors need 3 bones"},
        {"rotors on two bones", 0, 40,
         [](Entries& e) {
             // Two bones fail with a different message from one bone. One bone is reported as too
             // few for the rotors, while two are reported as a mismatch with the type's 3 parts.
             addSkeleton(e, 0, 2);
             addAnimation(e, 40);
         },
         event2 + " has a type of 3 parts and a skeleton of 2 bones"},
        {"rotors on three bones", 0, 40,
         [](Entries& e) {
             // Three bones for three parts is the smallest skeleton that passes for type 0.
             addSkeleton(e, 0, 3);
             addAnimation(e, 40);
         },
         ""},
        {"five parts on three bones", 9, 40,
         [](Entries& e) {
             addSkeleton(e, 4, 3);
             addAnimation(e, 40);
         },
         event2 + " has a type of 5 parts and a skeleton of 3 bones"},
        {"nine bones", 3, 40,
         [](Entries& e) {
             // This limit belongs to reading the skeleton, not to the event, so the message names
             // the pack entry and no event number.
             addSkeleton(e, 3, 9);
             addAnimation(e, 40);
         },
         "scenery data: scenery pack: a skeleton of no bones, or of more than the pool holds (entry 26)"},
        {"more translated bones than triples", 4, 40,
         [](Entries& e) {
             addSkeleton(e, 3, 3, 2);
             addAnimation(e, 40, 1);
         },
         event2 + " has a skeleton with more translated bones than its animation's frames hold triples"},
        {"as many translated bones as triples", 4, 40,
         [](Entries& e) {
             // Equality is allowed: two translated bones with two triples pass, while the case
             // before, two bones with one triple, fails.
             addSkeleton(e, 3, 3, 2);
             addAnimation(e, 40, 2);
         },
         ""},
        {"an animation outside the pack", 3, 500, [](Entries& e) { addSkeleton(e, 3, 1); },
         "scenery data: scenery pack: entry 500, and the pack holds 400"},
        {"type 15", 15, 40, [](Entries&) {}, event2 + " has type 15, which the game's start function has no case for"},
    };
    for (const auto& c : cases) {
        Scenery scenery;
        Entries entries;
        addSkeleton(entries, 1, 4);
        addAnimation(entries, 70);
        // The cases add skeletons for slots other than 1 and animations other than 70, so they
        // never repeat an entry that the two good events rely on.
        c.pack(entries);
        // Two good events of slot 1 before the one under test.
        const SceneryEventSpec events[] = {race::sceneryEvent(1, 70), race::sceneryEvent(1, 70),
                                           race::sceneryEvent(c.type, c.animation)};
        const auto read = scenery.read(events, entries);
        EXPECT_EQ(read.error, c.error) << c.what;
        if (!c.error.empty()) {
            // Events 0 and 1 were valid, but nothing read for them may remain in the record once
            // event 2 fails.
            EXPECT_EQ(read.value, sim::ViewScenery{}) << c.what;
        }
    }
}

TEST(ViewScenery, LightNodesAreCheckedOnlyWhereTheEventHasALight) {
    const struct {
        std::int32_t sub;
        std::uint16_t lightSwitch;
        std::int16_t node;
        std::string error;
    } cases[] = {
        {0, 0x0001, 99, ""},
        {0, 0x0001, 100, "scenery data: event 0 of group 4 names light node 100 on course 0, and the light covers 100"},
        {0, 0x0001, -1, "scenery data: event 0 of group 4 names light node -1 on course 0, and the light covers 100"},
        {0, 0x0010, 100, ""}, // lit on sub 1 only
        {1, 0x0010, 500, "scenery data: event 0 of group 4 names light node 500 on course 1, and the light covers 100"},
        {2, 0x0F00, 100, "scenery data: event 0 of group 4 names light node 100 on course 2, and the light covers 100"},
        {3, 0xFFFF, -5, ""},  // no light nodes on sub 3
        {-1, 0xFFFF, -5, ""}, // nor on a sub that is no course
    };
    for (const auto& c : cases) {
        Scenery scenery;
        scenery.facts.courseSub = c.sub;
        Entries entries;
        addSkeleton(entries, 3, 1);
        addAnimation(entries, 40);
        SceneryEventSpec event = race::sceneryEvent(3, 40);
        // Word 0 carries the light switch, with separate bits for each sub: 0x0001 lights sub 0,
        // 0x0010 lights sub 1 and not sub 0, and 0x0F00 lights sub 2.
        event.words[0] = c.lightSwitch;
        // Words 11 to 13 hold the light nodes of subs 0 to 2. Without this guard sub 3 would
        // overwrite word 14, and sub -1 would wrap round to word 10. For those two subs the node
        // in the table is therefore not written and serves only as a label.
        if (c.sub >= 0 && c.sub < 3)
            event.words[11 + static_cast<std::size_t>(c.sub)] = static_cast<std::uint16_t>(c.node);
        const auto read = scenery.read({&event, 1}, entries);
        EXPECT_EQ(read.error, c.error) << "sub " << c.sub << " node " << c.node;
    }
}

TEST(ViewScenery, WingBeatsOfEachBirdKind) {
    // Type 2 (first bird kind) uses slot 2 and entries 82 and 80; type 9
    // (second kind) slot 4 and entries 322 and 324. A pack of 300 entries
    // has no 322.
    const struct {
        const char* what;
        std::vector<std::uint16_t> types;
        std::uint32_t packSize;
        std::uint16_t trackBones;
        std::string error;
    } cases[] = {
        {"the first kind", {2}, 300, 5, ""},
        {"the first kind, one bone short",
         {2},
         300,
         4,
         "scenery data: a wing-beat track holds fewer bones than the bird's skeleton"},
        {"the second kind needs entry 322",
         {2, 9},
         300,
         5,
         "scenery data: scenery pack: entry 322, and the pack holds 300"},
        {"both kinds", {9, 2}, 400, 5, ""},
        {"no bird", {3}, 42, 5, ""},
    };
    for (const auto& c : cases) {
        Scenery scenery;
        Entries entries;
        addSkeleton(entries, 2, 5);
        addSkeleton(entries, 3, 1);
        addSkeleton(entries, 4, 5);
        addAnimation(entries, 40);
        for (std::uint32_t e : {80u, 82u, 322u, 324u}) {
            if (e >= c.packSize) continue;
            // Only entry 80 takes the bone count of the case. With 4 there against the five bones
            // of slot 2's skeleton, the read must fail; the other tracks stay at 5 so that they
            // cannot be the cause.
            const auto bones = static_cast<std::uint16_t>(e == 80 ? c.trackBones : 5);
            entries.push_back({e, test::course::rotationTrack(bones, 2)});
        }
        // Entries at or above the pack size are dropped. The smallest pack, of 42, still keeps
        // slot 4's last entry, 29, and the animation at 40 and 41.
        std::erase_if(entries, [&](const auto& e) { return e.first >= c.packSize; });
        std::vector<SceneryEventSpec> events;
        for (std::uint16_t t : c.types) events.push_back(race::sceneryEvent(t, 40));
        // The events are put by hand because read() would build a pack of 400 entries, and here
        // the size varies.
        race::putSceneryEvents(scenery.disc, kGroup, false, false, events);
        const auto read = scenery.readPack(race::sceneryPackOf(c.packSize, entries));
        EXPECT_EQ(read.error, c.error) << c.what;
        if (!read.ok) continue;
        // Both bird lists that read successfully contain type 2, so the first kind's beats are
        // expected unless the list is the lone type 3.
        const bool first = c.types != std::vector<std::uint16_t>{3};
        EXPECT_EQ(read.value.wingBeats[0].second.channels, first ? c.trackBones : 0u) << c.what;
        // A pack reaching past entry 322 stands for the presence of type 9 here: of the cases that
        // succeed, only the one with 400 entries has that type. In the others the second kind's
        // track must stay empty.
        EXPECT_EQ(read.value.wingBeats[1].first.channels, c.packSize > 322 ? 5u : 0u) << c.what;
    }
}

// A scenery of one lamp event, for the parts that are not the objects'.
core::Outcome<sim::ViewScenery> readLamp(Scenery& scenery) {
    Entries entries;
    addSkeleton(entries, 3, 1);
    addAnimation(entries, 40);
    const SceneryEventSpec event = race::sceneryEvent(3, 40);
    return scenery.read({&event, 1}, entries);
}

TEST(ViewScenery, MotionBeaconsAndPositionalSoundFromTheExecutable) {
    Scenery scenery;
    // Group 3 with sub 2 is a pair for which the beacon switch is on, as
    // TheBeaconSwitchByGroupAndSub lists. Both must be set before readLamp, which writes the event
    // for the current group.
    scenery.facts.group = 3;
    scenery.facts.courseSub = 2;
    scenery.facts.lightNodes = 1000;
    const auto read = readLamp(scenery);
    ASSERT_TRUE(read.ok) << read.error;
    const sim::ViewScenery& s = read.value;
    const float pi = std::numbers::pi_v<float>;
    // Exact float comparison is sound here, since doubling a float does not round and the other
    // values are exact binary fractions.
    EXPECT_EQ(s.motion, (std::array<float, 5>{pi, 2.0f * pi, 0.5f, 0.25f, 8.0f}));
    EXPECT_EQ(s.sceneryFloat, 3.5f);
    EXPECT_EQ(s.beaconSwitch, 1);
    // Words 46, 47, 50, 48, 49, 51, 52 hold 100 to 106 in word order.
    EXPECT_EQ(s.beaconFloats, (std::array<float, 7>{100, 101, 104, 102, 103, 105, 106}));
    EXPECT_EQ(s.colourChannels, (std::array<std::uint8_t, 4>{255, 128, 64, 0}));
    sim::BeaconParameters p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<float>(i) + 0.5f;
    // The expected tables come from the same sim::beaconTables, so this checks which parameters
    // were read and in what order, not the arithmetic that turns them into tables.
    EXPECT_EQ(s.beacons, sim::beaconTables(p));
    // Factor k is k / 4 + 1; the record takes F0, F2, F3, F5, F7, F8, F1, 1,
    // F4, F6, 1, F9, F10, F11.
    const auto f = [](int k) { return static_cast<float>(k) / 4.0f + 1.0f; };
    // The constant 1.0 belongs at indices 7 and 10, with the twelve factors filling the other
    // places. Each factor has its own value, F2 being 1.5 and F11 3.75, so two swapped factors
    // would show up.
    EXPECT_EQ(s.positionalSound, (std::array<float, 14>{f(0), f(2), f(3), f(5), f(7), f(8), f(1), 1.0f, f(4), f(6),
                                                        1.0f, f(9), f(10), f(11)}));
}

TEST(ViewScenery, TheBeaconSwitchByGroupAndSub) {
    const struct {
        std::int32_t group, sub;
        std::uint8_t on;
    } cases[] = {{2, 2, 0}, {3, 2, 1}, {0, 2, 1}, {1, 2, 1}, {5, 2, 1}, {4, 2, 0}, {6, 2, 0}, {3, 1, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        Scenery scenery;
        scenery.facts.group = c.group;
        scenery.facts.courseSub = c.sub;
        sim::ViewScenery record;
        const auto image = assets::parseExecutable(scenery.disc.executableBytes());
        ASSERT_TRUE(image.ok);
        // Calling readBeacons directly needs neither events nor a pack, so groups can be tried
        // without building scenery for them. Sub 2 turns the switch on for groups 0, 1, 3 and 5,
        // but not for 2, 4 and 6.
        ASSERT_TRUE(readBeacons(image.value, scenery.disc.row(), scenery.facts, record).ok);
        EXPECT_EQ(record.beaconSwitch, c.on) << c.group << " " << c.sub;
    }
}

TEST(ViewScenery, ExecutableValuesThatFail) {
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    // The offsets start at word 29 and count down from the global pointer, so word 36 is element 7
    // and lies at gp minus that element. Words below 29 must not be passed, as the unsigned index
    // would wrap.
    const auto below = [&](std::uint32_t word) { return row.gp - row.sceneryMotionOffsets[word - 29]; };
    const std::string disagree = "scenery data: the copies of pi and 2 pi the motion reads are not all the same value";
    const struct {
        const char* what;
        std::function<void(test::SyntheticDisc&)> change;
        std::string error;
    } cases[] = {
        {"a pi copy off by a bit",
         [&](auto& d) { d.put32(below(36), std::bit_cast<std::uint32_t>(std::numbers::pi_v<float>) + 1); }, disagree},
        {"a 2 pi copy off", [&](auto& d) { d.putFloat(below(44), 6.0f); }, disagree},
        {"minus pi as plus pi", [&](auto& d) { d.putFloat(below(32), std::numbers::pi_v<float>); }, disagree},
        {"minus zero equal to zero but not in bits",
         [&](auto& d) {
             // Word 32 must hold the negated value. Plus zero and minus zero compare equal as
             // floats but differ in the sign bit, so this case fails only if the check compares
             // bits.
             for (std::uint32_t w = 32; w <= 37; ++w) d.putFloat(below(w), 0.0f);
         },
         disagree},
        {"minus zero in bits",
         [&](auto& d) {
             for (std::uint32_t w = 33; w <= 37; ++w) d.putFloat(below(w), 0.0f);
             // With the sign bit set the copies agree and the read succeeds, although the value is
             // zero. The check is thus about agreement between the copies, not about their being
             // pi, nor about 2 pi being twice that value.
             d.putFloat(below(32), -0.0f);
         },
         ""},
        {"a colour of 256", [&](auto& d) { d.put32(row.sceneryBeaconTables[8] + 8, 256); },
         "scenery data: the beacon's colour record holds 256, which is no colour channel"},
        {"a colour of 255", [&](auto& d) { d.put32(row.sceneryBeaconTables[8] + 8, 255); }, ""},
    };
    for (const auto& c : cases) {
        Scenery scenery;
        // The change has to follow the fixture's constructor, which would otherwise write the
        // valid value over it.
        c.change(scenery.disc);
        const auto read = readLamp(scenery);
        EXPECT_EQ(read.error, c.error) << c.what;
    }
}

TEST(ViewScenery, ThePositionalSoundNeedsFortyFourBytesBelowTheGlobalPointer) {
    for (std::uint32_t offset : {44u, 43u, 0u, 0x6CDCu}) {
        assets::ReleaseRow row = assets::kReleaseTable[0];
        // The offset is set before the fixture is built from this row, so the disc and the reader
        // use the same one. The limit lies between 43, which is refused, and 44, which is
        // accepted.
        row.positionalSoundOffset = offset;
        Scenery scenery(row);
        const auto read = readLamp(scenery);
        if (offset >= 44) {
            ASSERT_TRUE(read.ok) << offset << ": " << read.error;
        } else {
            EXPECT_EQ(read.error, "scenery data: the release names no room for the positional sound's twelve factors "
                                  "below the global pointer")
                << offset;
        }
    }
}

TEST(ViewScenery, ReadsOutsideTheExecutableNameTheAddress) {
    // Only word 28's float lies far out.
    assets::ReleaseRow row = assets::kReleaseTable[0];
    row.sceneryEventTable = 0x7F000000;
    // The fixture is built from the unaltered row, so the events and floats go to their usual
    // addresses. Only the reader is given the row with the far address.
    Scenery scenery;
    Entries entries;
    addSkeleton(entries, 3, 1);
    addAnimation(entries, 40);
    const SceneryEventSpec event = race::sceneryEvent(3, 40);
    race::putSceneryEvents(scenery.disc, kGroup, false, false, {&event, 1});
    // A pack of 42 entries is just large enough for the skeleton at 26 and 27 and the animation at
    // 40 and 41, so the pack gives no error of its own.
    const auto read = scenery.readPack(race::sceneryPackOf(42, entries), &row);
    EXPECT_EQ(read.error,
              "scenery data: executable: a read of 4 bytes at 0x7f000000 is not in the bytes the file holds");
}

} // namespace
} // namespace varnel::load
