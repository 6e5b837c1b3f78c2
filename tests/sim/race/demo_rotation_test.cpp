/*
 * Checks how nextDemo walks a DemoRotation: at the start of a cycle it shuffles the seven entries
 * from the seed, then each call takes the entry at the position and picks one of three variants
 * with a counter of its own. The value returned is the selector word at 3 * entry + variant. The
 * tests fill the selector so that a value tells which word was read.
 */
#include "sim/race/demo_rotation.hpp"

#include <gtest/gtest.h>

#include <array>

namespace varnel::sim {
namespace {

// Position, order and counter keep their defaults, with which the first nextDemo call shuffles. A
// test that wants its own order sets the position to 0, and no shuffle replaces it.
DemoRotation freshRotation(std::int32_t seed) {
    DemoRotation rotation;
    for (std::size_t w = 0; w < rotation.selector.size(); ++w)
        rotation.selector[w] = 100 + static_cast<std::int32_t>(w);
    rotation.seed = seed;
    return rotation;
}

TEST(DemoRotation, AFreshRecordShufflesFromItsSeed) {
    DemoRotation rotation = freshRotation(409);
    const DemoPick first = nextDemo(rotation);
    // Seven swaps of (x >> 16) mod 7 pairs from 409, worked out by hand.
    const std::array<std::int32_t, 7> order{3, 0, 1, 5, 2, 6, 4};
    EXPECT_EQ(rotation.order, order);
    EXPECT_EQ(first.entry, 3);
    EXPECT_EQ(first.variant, 0);
    // Entry 3 with variant 0 reads word 3 * 3 + 0 = 9.
    EXPECT_EQ(first.value, 100 + 9);
    EXPECT_EQ(rotation.position, 1);
    EXPECT_EQ(rotation.variantCounter, 1);
    // Only the seed's low 16 bits count, and the shuffle leaves it alone.
    DemoRotation high = freshRotation(409 + 0x10000);
    nextDemo(high);
    EXPECT_EQ(high.order, order);
    EXPECT_EQ(high.seed, 409 + 0x10000);
}

TEST(DemoRotation, EntriesKeepTheirVariantRules) {
    // Counter c: the variant each entry plays.
    struct Case {
        std::int32_t entry;
        std::array<std::int32_t, 3> variants;
    };
    // Entries 0 and 2 play the counter as it is; 1 and 3 turn 2 into 0, 4 turns 1 into 2, 5 turns
    // 0 into 1, and 6 plays 1 at each count.
    const Case cases[] = {
        {0, {0, 1, 2}}, {1, {0, 1, 0}}, {2, {0, 1, 2}}, {3, {0, 1, 0}}, {4, {0, 2, 2}}, {5, {1, 1, 2}}, {6, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        for (std::int32_t counter = 0; counter < 3; ++counter) {
            SCOPED_TRACE(testing::Message() << "entry " << c.entry << " counter " << counter);
            DemoRotation rotation = freshRotation(1);
            rotation.order = {c.entry, 0, 0, 0, 0, 0, 0};
            rotation.position = 0;
            rotation.variantCounter = counter;
            const DemoPick pick = nextDemo(rotation);
            EXPECT_EQ(pick.variant, c.variants[static_cast<std::size_t>(counter)]);
            EXPECT_EQ(pick.value, 100 + 3 * c.entry + pick.variant);
            // The counter moves on from itself, not from the adjusted variant.
            EXPECT_EQ(rotation.variantCounter, (counter + 1) % 3);
        }
    }
}

TEST(DemoRotation, OneSeedGivesOneOrderEveryCycle) {
    DemoRotation rotation = freshRotation(0xBEEF);
    std::array<std::int32_t, 7> firstCycle{};
    for (auto& entry : firstCycle) entry = nextDemo(rotation).entry;
    std::array<std::int32_t, 7> secondCycle{};
    // The eighth call shuffles again from the unchanged seed, so the same order comes back.
    for (auto& entry : secondCycle) entry = nextDemo(rotation).entry;
    EXPECT_EQ(firstCycle, secondCycle);
    std::array<bool, 7> seen{};
    for (std::int32_t entry : firstCycle) seen[static_cast<std::size_t>(entry)] = true;
    for (bool s : seen) EXPECT_TRUE(s);
    DemoRotation other = freshRotation(0xBEEF);
    shuffleDemoOrder(other);
    EXPECT_EQ(other.order, firstCycle);
}

TEST(DemoRotation, AnOrderWordOutsideTheSevenReadsNoValue) {
    DemoRotation rotation = freshRotation(1);
    // Entry 9 would read word 27 or later, past words 0 to 20 of the seven entries. Each filled
    // word is at least 100, so a 0 cannot have come from the selector.
    rotation.order[0] = 9;
    rotation.position = 0;
    const DemoPick pick = nextDemo(rotation);
    EXPECT_EQ(pick.entry, 9);
    EXPECT_EQ(pick.value, 0);
}

} // namespace
} // namespace varnel::sim
