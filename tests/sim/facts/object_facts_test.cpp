/*
 * Builds a view's scenery object list from pool slots and a snapshot, then checks the order,
 * parts, lights, beacons and cut counters that come out. Tests write slots through a fixture, call
 * build() and read the ViewFacts it filled. The snapshot lives as long as the fixture, so its
 * per-slot memories carry over between builds and the order of builds matters. Tests that need
 * fresh memories for each case make a new fixture inside the loop.
 */
#include "sim/facts/object_facts.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <memory>

namespace varnel::sim {
namespace {

// A pool and a snapshot whose type-3 beacon entry has five keyframes.
struct ObjectFixture {
    SceneryEventPool pool{};
    ViewSnapshot snapshot = makeViewSnapshot(ViewSnapshotSource{});
    std::unique_ptr<ViewFacts> view = std::make_unique<ViewFacts>();

    ObjectFixture() {
        BeaconEntry& entry = snapshot.beacons[3];
        entry.count = 5;
        for (std::size_t k = 0; k < 5; ++k) {
            BeaconKeyframe& key = entry.keyframes[k];
            // w0 runs from 1 to 5, so a keyframe can be told by its first word alone.
            key.w0 = 1.0f + static_cast<float>(k);
            key.w1 = -2.0f;
            key.w2 = 0.5f;
            key.w3 = 0x44332211u;
            // w4 and w5 do not fit 16 unsigned bits: the facts keep the low half, so 0x12345 comes
            // out as 0x2345 and -1 as 0xFFFF.
            key.w4 = 0x12345 + static_cast<std::int32_t>(k);
            key.w5 = -1;
            key.w10 = 10.0f;
            key.w11 = 11.0f;
        }
    }

    // Slot j holds object `object` of `type` with `points` bones at `x`,
    // its animation frame before the step `frame`.
    SceneryEventSlot& place(std::size_t j, std::int32_t type, std::int32_t object, std::uint8_t points = 1,
                            float x = 0.0f, std::int32_t frame = 0) {
        SceneryEventSlot& slot = pool.slots[j];
        slot.inUse = 1;
        slot.type = type;
        slot.object = object;
        slot.pointCount = points;
        slot.previousFrame = frame;
        // Points past the count are filled too, so a part copied from beyond it would show as
        // non-zero. Element 0 of point k is k + 0.5, which identifies the bone; element 12 is the
        // x whose change can count as a cut.
        for (std::size_t k = 0; k < slot.points.size(); ++k) {
            slot.points[k].matrix.fill(static_cast<float>(k) + 0.5f);
            slot.points[k].matrix[12] = x;
        }
        return slot;
    }

    core::Outcome<core::Done> build() { return buildObjectFacts(snapshot, pool, *view); }
    std::uint32_t cuts(std::size_t j) const { return snapshot.objectMemories[j].cuts; }
};

TEST(ObjectFacts, CutCounters) {
    ObjectFixture f;
    // Absent at first: no cut until the object enters.
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.cuts(5), 0u);
    f.place(5, 3, 9, 1, 0.0f, 10);
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.cuts(5), 1u) << "entering counts";

    struct Step {
        const char* name;
        std::int32_t type;
        std::int32_t object;
        float x;
        std::int32_t frame;
        std::uint32_t cutsAfter;
    };
    // Each step is compared with the slot as the step before left it, so the counts add up. The
    // frame may stay or rise by one, but 11 to 13 is a cut. x going from 0 to 800 is still within
    // the limit; 800 to 1600.01 is just past it.
    const Step steps[] = {
        {"same frame", 3, 9, 0.0f, 10, 1},           {"next frame", 3, 9, 0.0f, 11, 1},
        {"frame up by two", 3, 9, 0.0f, 13, 2},      {"a move of exactly 800", 3, 9, 800.0f, 13, 2},
        {"a move of 800.01", 3, 9, 1600.01f, 13, 3}, {"another object", 3, 8, 1600.01f, 13, 4},
        {"another type", 4, 8, 1600.01f, 13, 5},     {"frame back by one", 4, 8, 1600.01f, 12, 6},
    };
    for (const Step& s : steps) {
        f.place(5, s.type, s.object, s.type == 4 ? 3 : 1, s.x, s.frame);
        ASSERT_TRUE(f.build().ok) << s.name;
        EXPECT_EQ(f.cuts(5), s.cutsAfter) << s.name;
    }

    // Leaving counts none; coming back counts again.
    f.pool.slots[5].inUse = 0;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.cuts(5), 6u);
    // The slot's contents did not change while it was out of use, so this cut comes from the
    // re-entry alone.
    f.pool.slots[5].inUse = 1;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.cuts(5), 7u);
}

TEST(ObjectFacts, ListedByTypeThenSlotWithPartsAndLight) {
    ObjectFixture f;
    // In slot order these would be 2, 10, 11, 40; by type, slot 40 with type 0 has to come first.
    f.place(2, 1, 0, 4);
    SceneryEventSlot& lit = f.place(40, 0, 1, 3);
    lit.lightValid = 1;
    lit.light.direction[0] = 0.25f; // light 0's direction x
    lit.light.second[4] = 0.75f;    // light 1's red
    f.place(10, 2, 2, 1);           // five parts from one bone
    f.place(11, 18, 3, 1);
    ASSERT_TRUE(f.build().ok);
    ASSERT_EQ(f.view->objectCount, 4);
    const ObjectFacts* o = f.view->objects.data();
    EXPECT_EQ(o[0].slot, 40);
    EXPECT_EQ(o[0].type, 0);
    EXPECT_EQ(o[0].partCount, 3);
    EXPECT_EQ(o[0].light.kind, 3);
    EXPECT_EQ(o[0].light.lights[0].direction[0], 0.25f);
    EXPECT_EQ(o[0].light.lights[1].colour[0], 0.75f);
    EXPECT_EQ(o[0].parts[2][0], 2.5f);
    EXPECT_EQ(o[0].parts[3], Mat4{}) << "parts beyond the count stay zero";
    EXPECT_EQ(o[0].cuts, 1u);
    EXPECT_EQ(o[1].slot, 2);
    EXPECT_EQ(o[1].type, 1);
    EXPECT_EQ(o[1].light.kind, 0);
    EXPECT_EQ(o[2].slot, 10);
    EXPECT_EQ(o[2].partCount, 5);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(o[2].parts[k][0], 0.5f) << "point 0 for part " << k;
    EXPECT_EQ(o[3].type, 18);
    EXPECT_EQ(f.view->objects[4].partCount, 0);
}

TEST(ObjectFacts, PartsTheBonesCannotHoldFail) {
    struct Case {
        std::int32_t type;
        std::uint8_t points;
        const char* text;
    };
    // Type 2 can build from one bone, shared by its five parts, or from five, but not from three.
    // Types 14 and 17 have no parts and fail even though they have bones.
    const Case cases[] = {
        {2, 3, "scenery object of type 2 has 5 parts and 3 bones"},
        {1, 0, "scenery object of type 1 has 4 parts and 0 bones"},
        {14, 1, "scenery object of type 14 has 0 parts and 1 bones"},
        {17, 8, "scenery object of type 17 has 0 parts and 8 bones"},
    };
    for (const Case& c : cases) {
        ObjectFixture f;
        f.place(30, 0, 1, 3); // listed before the failing one
        f.place(0, c.type, 2, c.points);
        f.place(63, 19, 3, 4, 0.0f); // after it: memories still updated
        const auto result = f.build();
        ASSERT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.text);
        // The list ends before the failing object: slot 30, with the lower type, was already in it
        // and stays.
        EXPECT_EQ(f.view->objectCount, 1);
        EXPECT_EQ(f.view->objects[0].slot, 30);
        EXPECT_EQ(f.cuts(63), 1u);
    }
    // Four bones are enough for four parts; a type-2 object with five bones
    // lists points 0 to 4.
    ObjectFixture g;
    g.place(0, 2, 1, 5);
    ASSERT_TRUE(g.build().ok);
    EXPECT_EQ(g.view->objects[0].parts[4][0], 4.5f);
}

TEST(ObjectFacts, LitBeaconKeyframesByMask) {
    struct Case {
        std::uint8_t mask;
        std::uint8_t entryCount;
        std::vector<float> firstWords;
    };
    // Bit k of the mask lights keyframe k: 0x15 has bits 0, 2 and 4, so the first words are 1, 3
    // and 5. Of the bits 1, 5, 6 and 7 in 0xE2, only bit 1 has a keyframe.
    const Case cases[] = {
        {0x00, 5, {}},
        {0x1F, 5, {1, 2, 3, 4, 5}},
        {0x15, 5, {1, 3, 5}},
        {0xE2, 5, {2}},    // bits above the keyframes test nothing
        {0x1F, 2, {1, 2}}, // the entry's count bounds the keyframes
        {0x1F, 200, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        ObjectFixture f;
        f.snapshot.beacons[3].count = c.entryCount;
        f.place(7, 3, 0).lampMask = c.mask;
        ASSERT_TRUE(f.build().ok);
        const ObjectFacts& o = f.view->objects[0];
        ASSERT_EQ(o.beaconCount, c.firstWords.size()) << int{c.mask};
        // Lit keyframes are packed from index 0 without gaps: with 0x15, keyframe 2 lands in
        // beacons[1].
        for (std::size_t k = 0; k < c.firstWords.size(); ++k)
            EXPECT_EQ(std::bit_cast<float>(o.beacons[k].w0), c.firstWords[k]);
    }
    ObjectFixture f;
    f.place(7, 3, 0).lampMask = 1;
    ASSERT_TRUE(f.build().ok);
    const BeaconFacts& b = f.view->objects[0].beacons[0];
    // w0 to w2 carry the float's bits, here those of -2.0, while w10 and w11 below remain floats.
    EXPECT_EQ(b.w1, 0xC0000000u);
    EXPECT_EQ(b.w2, 0x3F000000u);
    EXPECT_EQ(b.colour, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(b.w4, 0x2345);
    EXPECT_EQ(b.w5, 0xFFFF);
    EXPECT_EQ(b.w10, 10.0f);
    EXPECT_EQ(b.w11, 11.0f);
}

TEST(ObjectFacts, SceneryStateFromThePoolAndTheSnapshot) {
    ObjectFixture f;
    f.snapshot.lastBeaconFloat = 6.5f;
    f.snapshot.beaconColour = {1, 2, 3, 4};
    f.pool.beacon.valid = 1;
    for (std::size_t w = 0; w < 16; ++w) f.pool.beacon.matrix[w] = static_cast<float>(w);
    // No object is placed, so this also shows that the scenery state is filled when the pool has
    // none.
    ASSERT_TRUE(f.build().ok);
    const SceneryStateFacts& s = f.view->sceneryState;
    EXPECT_EQ(s.flag, 1);
    EXPECT_EQ(s.lastBeaconFloat, 6.5f);
    EXPECT_EQ(s.beaconColour, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.poolWords[15], std::bit_cast<std::uint32_t>(15.0f));
}

TEST(ObjectFacts, FullPoolListsEverySlot) {
    ObjectFixture f;
    testsupport::fillScenerySlots(f.pool);
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.view->objectCount, 64);
}

} // namespace
} // namespace varnel::sim
