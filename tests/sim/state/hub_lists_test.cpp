// The hub's car lists of each mode and the course's bounded look-ups.

#include "sim/physics/course_lookup.hpp"
#include "sim/state/hub_lists.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::sim {
namespace {

// What one call left in the hub, copied out so that the tests compare plain lists instead of word
// numbers.
struct Lists {
    bool fits = false;
    std::uint32_t cars = 0, players = 0, computers = 0;
    std::vector<std::uint32_t> playerCars, computerCars, allCars;
};

// The car count goes in through hub word 7 and comes back in the same word; some modes read it and
// others replace it.
Lists listsOf(std::int32_t mode, std::int32_t variant, std::int32_t demoCars, std::uint32_t carCount = 0) {
    // 0xEE marks words that the call did not write. No list holds a car number that high, so the
    // first 0xEE ends a list when it is read back.
    std::vector<std::uint32_t> hub(677, 0xEE);
    hub[7] = carCount;
    Lists lists;
    lists.fits = hubListEntry(hub, {mode, variant, demoCars});
    lists.cars = hub[7];
    lists.players = hub[37];
    lists.computers = hub[38];
    // The three lists lie end to end: words 8 and 9, 10 to 22, 23 to 36. The bounds 2, 13 and 14
    // keep a full list from running into its neighbour.
    for (std::size_t i = 0; i < 2 && hub[8 + i] != 0xEE; ++i) lists.playerCars.push_back(hub[8 + i]);
    for (std::size_t i = 0; i < 13 && hub[10 + i] != 0xEE; ++i) lists.computerCars.push_back(hub[10 + i]);
    for (std::size_t i = 0; i < 14 && hub[23 + i] != 0xEE; ++i) lists.allCars.push_back(hub[23 + i]);
    return lists;
}

// Both ends are included, so run(2, 14) has 13 cars and run(1, 1) has one.
std::vector<std::uint32_t> run(std::uint32_t first, std::uint32_t last) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = first; c <= last; ++c) out.push_back(c);
    return out;
}

TEST(HubLists, EachModesLists) {
    // Modes 0 and 4: 13 computer cars below a count of 100, else count - 101.
    Lists twenty = listsOf(0, 0, 0, 20);
    EXPECT_TRUE(twenty.fits);
    EXPECT_EQ(twenty.cars, 14u);
    EXPECT_EQ(twenty.computers, 13u);
    EXPECT_EQ(twenty.computerCars, run(2, 14));
    EXPECT_EQ(twenty.allCars, run(1, 14));
    // 105 - 101 = 4 computer cars, and the player makes 5.
    Lists four = listsOf(4, 0, 0, 105);
    EXPECT_TRUE(four.fits);
    EXPECT_EQ(four.computers, 4u);
    EXPECT_EQ(four.cars, 5u);
    EXPECT_FALSE(listsOf(0, 0, 0, 100).fits); // -1 computer cars

    // Mode 1: one opponent below variant 4, else four.
    EXPECT_EQ(listsOf(1, 3, 0).computers, 1u);
    EXPECT_EQ(listsOf(1, 4, 0).computers, 4u);
    EXPECT_EQ(listsOf(1, 5, 0).computers, 4u);
    EXPECT_EQ(listsOf(5, 0, 0).computerCars, run(2, 5));

    // Modes 2 and 3 keep the caller's count.
    Lists free = listsOf(3, 0, 0, 1);
    EXPECT_TRUE(free.fits);
    EXPECT_EQ(free.allCars, run(1, 1));
    EXPECT_EQ(free.players, 1u);
    EXPECT_EQ(free.computers, 0u);
    // The list of all cars has 14 places, so a count of 15 is refused.
    EXPECT_FALSE(listsOf(2, 0, 0, 15).fits);

    // Mode 6: two players, no computer cars with variant 0; cars 3 to 6 with 1.
    Lists duo = listsOf(6, 0, 0);
    EXPECT_TRUE(duo.fits);
    EXPECT_EQ(duo.playerCars, run(1, 2));
    EXPECT_EQ(duo.computers, 0u);
    Lists sextet = listsOf(6, 1, 0);
    EXPECT_EQ(sextet.computerCars, run(3, 6));
    EXPECT_EQ(sextet.players, 2u);

    // Mode 8: no players; 14 demo cars do not fit the computer list.
    EXPECT_FALSE(listsOf(8, 0, 14).fits);
    Lists demo = listsOf(8, 0, 12);
    EXPECT_TRUE(demo.fits);
    EXPECT_EQ(demo.players, 0u);
    // With no player to take the first number, the computer cars count from 1 instead of 2.
    EXPECT_EQ(demo.computerCars, run(1, 12));
    EXPECT_TRUE(demo.playerCars.empty()); // left as they were

    // An unknown mode is reported by the result, not by a fault.
    EXPECT_FALSE(listsOf(7, 0, 0).fits);
    EXPECT_FALSE(listsOf(9, 0, 0).fits);
    EXPECT_FALSE(listsOf(-1, 0, 0).fits);
}

TEST(CourseLookUp, BoundedByTheRing) {
    auto data = testsupport::makeSimData({.nodes = 48});
    data->course.segments[47].lengthWord = 99;
    // Value n is stored in word n, so the expected array below reads directly as word numbers.
    // Word 1 is not among the seven returned.
    data->course.segments[5].values = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(courseNode(data->course, 47), 99);
    // Comparing addresses shows that the record itself comes back and not a copy.
    EXPECT_EQ(&courseNodeRecord(data->course, 0), &data->course.nodes[0]);
    // Words 6, 7, 8, then 2, 3, 4, 5, the length word being word 0.
    EXPECT_EQ(courseSegmentWords(data->course, 5), (std::array<float, 7>{6, 7, 8, 2, 3, 4, 5}));
    // The nearest index on either side of a ring of 48 nodes; the look-ups refuse it and do not
    // wrap round.
    for (std::int64_t outside : {std::int64_t{-1}, std::int64_t{48}}) {
        try {
            (void)courseNode(data->course, outside);
            ADD_FAILURE() << outside;
        } catch (const SimFault& fault) {
            EXPECT_STREQ(fault.what(), "a node outside the course");
        }
        EXPECT_THROW((void)courseNodeRecord(data->course, outside), SimFault);
        EXPECT_THROW((void)courseSegmentRecord(data->course, outside), SimFault);
        EXPECT_THROW((void)courseSegmentWords(data->course, outside), SimFault);
    }
}

} // namespace
} // namespace varnel::sim
