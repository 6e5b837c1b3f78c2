/*
 * Drives the per-tick passes over a race's cars and checks them field by field: neighbours on the
 * ring, running order, contacts, the sound record, ranking and status slots. A test builds a fresh
 * race, writes car records, hub words and constants by hand, runs one pass and reads the results
 * back from the same state. Cars go by references that start at 1, so 0 can stand for no car,
 * while places in lists and rings start at 0. The order matters between passes: the ring order and
 * its cursor come from the cars' order keys, and the contact pass then walks that ring. Bad lists,
 * counts or ring lengths must end in an exact fault text or refusal code.
 */
#include "sim/physics/car_order.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using testsupport::makeSimData;

// Owns what a tick needs. The frame is declared last because it is initialised from the members
// above it. The tests rely on it seeing later changes: they set the course's ring length to 0
// after construction and expect the passes to notice.
struct Race {
    std::unique_ptr<SimData> data = makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    TickFrame frame{*state, *data, events, data->course, nullptr};

    // A race of `count` cars, car k + 1 at list place k.
    explicit Race(std::uint32_t count) {
        // The count goes in as given. Fourteen is the largest the tests run, and fifteen is
        // refused by the neighbour and contact passes.
        state->hub[hub::carCount] = count;
        for (std::uint32_t k = 0; k < count; ++k) state->hub[hub::raceCars + k] = k + 1;
    }
    // Takes a reference, not a list place, so `ref` must be at least 1; with 0 the unsigned
    // subtraction would wrap far beyond the records.
    CarRecord& car(std::uint32_t ref) { return state->cars[ref - 1]; }
    // Constants are kept as 32-bit words, so the float goes in by its bit pattern. A plain
    // conversion would store 0.5 as the integer 0.
    void setConstant(std::size_t word, float value) { data->constants[word] = std::bit_cast<std::uint32_t>(value); }
};

// ---- Neighbours --------------------------------------------------------------

TEST(CarOrder, NearestOnRingSortsByDistanceAndWrapsTheRing) {
    // Ring of 1,000: from the car at 990, the car at 10 is 20 ahead and the
    // car at 900 is 90 behind; equal keys count as ahead with gap 0.
    const std::vector<std::int32_t> keys{990, 10, 900, 990};
    // Works on bare keys, so the answers are places in `keys`, with -1 for none, where the pass
    // over cars gives references and 0. The wrap is 10 - 990 = -980, plus 1,000 = 20. Place 0 asks
    // and is not among its own neighbours, though place 3 with the same key is.
    const NeighbourSet set = nearestOnRing(keys, 0, 1000);
    EXPECT_EQ(set.ahead[0], 3);
    EXPECT_EQ(set.aheadGaps[0], 0);
    EXPECT_EQ(set.ahead[1], 1);
    EXPECT_EQ(set.aheadGaps[1], 20);
    EXPECT_EQ(set.ahead[2], -1);
    // An empty slot holds half the ring as its gap, 500 ahead and -500 behind, the furthest a
    // neighbour can be.
    EXPECT_EQ(set.aheadGaps[2], 500);
    EXPECT_EQ(set.behind[0], 2);
    EXPECT_EQ(set.behindGaps[0], -90);
    EXPECT_EQ(set.behind[1], -1);
    EXPECT_EQ(set.behindGaps[1], -500);
}

TEST(CarOrder, EqualKeysAreEachOthersNearestAhead) {
    Race race(2);
    race.car(1).rankKey = 300;
    race.car(2).rankKey = 300;
    // A tie is ahead from both sides: each car sees the other at gap 0, and neither finds anyone
    // behind.
    neighboursOfAllCars(race.frame);
    EXPECT_EQ(race.car(1).aheadCars[0], 2);
    EXPECT_EQ(race.car(1).aheadGaps[0], 0);
    EXPECT_EQ(race.car(2).aheadCars[0], 1);
    EXPECT_EQ(race.car(2).aheadGaps[0], 0);
    EXPECT_EQ(race.car(1).behindCars[0], 0);
    // The empty slot follows the course's ring length here, negated for the side behind.
    EXPECT_EQ(race.car(1).behindGaps[0], -race.data->course.ringLength / 2);
}

TEST(CarOrder, MoreThanSevenEachWayKeepsTheNearest) {
    Race race(14);
    for (std::uint32_t k = 1; k <= 14; ++k) race.car(k).rankKey = static_cast<std::int32_t>(k) * 10;
    neighboursOfAllCars(race.frame);
    // Car 1 at 10 on a ring of 16,384: cars 2..14 lie 10 to 130 ahead.
    const CarRecord& first = race.car(1);
    // Slot k holds car k + 2 at a gap of 10(k + 1), so the last slot, 6, has car 8 at 70. Cars 9
    // to 14 are further off and find no slot.
    for (std::size_t k = 0; k < 7; ++k) {
        EXPECT_EQ(first.aheadCars[k], static_cast<std::int32_t>(k + 2));
        EXPECT_EQ(first.aheadGaps[k], static_cast<std::int32_t>(k + 1) * 10);
        // The furthest car is 130 ahead, well under half the ring (8,192), so none of them wraps
        // round to the side behind.
        EXPECT_EQ(first.behindCars[k], 0);
    }
}

TEST(CarOrder, NeighboursRefuseABadRingOrACarListedTwice) {
    Race zeroRing(2);
    zeroRing.data->course.ringLength = 0;
    EXPECT_EQ(simFaultText([&] { neighboursOfAllCars(zeroRing.frame); }),
              "neighboursOfAllCars: no neighbours without a positive ring or with a car in the list twice");
    Race twice(3);
    // The list now reads 1, 2, 1, with the count still 3.
    twice.state->hub[hub::raceCars + 2] = 1;
    EXPECT_EQ(simFaultText([&] { neighboursOfAllCars(twice.frame); }),
              "neighboursOfAllCars: no neighbours without a positive ring or with a car in the list twice");
    Race tooMany(2);
    // Raises the count alone, to one more than the fourteen cars run above. The fault has its own
    // text, apart from the one for rings and repeated cars.
    tooMany.state->hub[hub::carCount] = 15;
    EXPECT_EQ(simFaultText([&] { neighboursOfAllCars(tooMany.frame); }),
              "neighboursOfAllCars: more cars than the race's arrays hold");
    // No cars: nothing to refuse even on a ring of 0.
    Race none(0);
    none.data->course.ringLength = 0;
    EXPECT_NO_THROW(neighboursOfAllCars(none.frame));
}

// ---- Order ----------------------------------------------------------------------

TEST(CarOrder, OrderRingAndCursorAtTheWidestGap) {
    // `keys` is indexed by list place, `order` holds car references, and `cursor` is a place in
    // the ordered ring: that of the car just after the widest gap.
    struct Case {
        std::vector<std::int32_t> keys;
        std::int32_t ring;
        std::vector<std::uint32_t> order;
        std::uint32_t cursor;
    };
    // The step from the last place back to place 0 does not compete for the cursor. In the third
    // case it spans 210 and would beat the two gaps of 100, yet the cursor is 1.
    const std::vector<Case> cases{
        // 10, 20, 990 on 1,000: gaps 10 and 970 (wrapped to -30, counted 30).
        {{990, 10, 20}, 1000, {2, 3, 1}, 2},
        // Equal keys keep their list order; no gap above 0 gives cursor 0.
        {{5, 5, 5}, 1000, {1, 2, 3}, 0},
        // The first of two equal widest gaps wins.
        {{0, 100, 200, 210}, 10000, {1, 2, 3, 4}, 1},
        // One car.
        {{42}, 1000, {1}, 0},
    };
    for (const Case& c : cases) {
        Race race(static_cast<std::uint32_t>(c.keys.size()));
        for (std::size_t k = 0; k < c.keys.size(); ++k)
            race.car(static_cast<std::uint32_t>(k + 1)).orderKey = c.keys[k];
        // Takes the ring length as an argument rather than from the course, so a case can use a
        // ring of its own size.
        orderCars(*race.state, c.ring);
        for (std::size_t k = 0; k < c.order.size(); ++k)
            EXPECT_EQ(race.state->hub[hub::orderRing + k], c.order[k]) << "keys[0] " << c.keys[0] << " place " << k;
        EXPECT_EQ(race.state->hub[hub::ringCursor], c.cursor) << "keys[0] " << c.keys[0];
    }
}

TEST(CarOrder, ClearRestartsClearsTheTicksMarksOfListedCars) {
    Race race(2);
    // Writes car 3's record too, although the race lists two cars, so a pass that ran over the
    // records instead of the list would show.
    for (std::uint32_t k = 1; k <= 3; ++k) {
        race.car(k).contactBits = 7;
        race.car(k).lastContactBit = 8;
        race.car(k).impactLevel = 9;
        race.car(k).stackBits = 4;
    }
    clearRestarts(*race.state);
    EXPECT_EQ(race.car(1).contactBits, 0u);
    EXPECT_EQ(race.car(2).lastContactBit, 0u);
    EXPECT_EQ(race.car(2).impactLevel, 0);
    EXPECT_EQ(race.car(1).stackBits, 4u);   // kept: the stack marks last across ticks
    EXPECT_EQ(race.car(3).contactBits, 7u); // not in the race's list
}

// ---- Contacts ----------------------------------------------------------------------

// A 2 x 4 box, corners taken around as 0, 1, 3, 2.
constexpr std::array<Vec4, 4> kBox{
    {{-1.0f, 0.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 2.0f, 1.0f}, {-1.0f, 0.0f, -2.0f, 1.0f}, {1.0f, 0.0f, -2.0f, 1.0f}}};

// A transform without rotation, the translation in elements 12 to 14.
Mat4 placed(float x, float y, float z) {
    return {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, x, y, z, 1.0f};
}

// Car `ref` facing +z at (0, y, z), at `lastZ` the tick before.
void placeCar(Race& race, std::uint32_t ref, float z, float lastZ, float y = 0.0f) {
    // The difference between `position` and `lastPosition` is the car's movement in this tick,
    // which the contact tests use to drive one box into another. Passing the same z twice makes a
    // car that stands still.
    CarRecord& car = race.car(ref);
    car.position = {0.0f, y, z, 1.0f};
    car.lastPosition = {0.0f, y, lastZ, 1.0f};
    car.orientation = placed(0.0f, y, z);
    // The orientation has no rotation, so its inverse has none either, and no translation is put
    // in it.
    car.orientationInverse = placed(0.0f, 0.0f, 0.0f);
    race.data->bodies[ref - 1].corners = kBox;
}

// Three cars with a corner margin of 0.1. The margin is kept twice: in `constants`, which `touch`
// hands over directly, and in the data's words, where a pass given the whole frame would look.
struct ContactRace : Race {
    ContactConstants constants;
    ContactRace() : Race(3) {
        constants.cornerMargin = 0.1f;
        std::array<float, 7> words{0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // The member `constants` does not hide the namespace of that name here, because lookup of
        // a name before `::` passes over data members.
        for (std::size_t k = 0; k < 7; ++k) setConstant(constants::contactConstants + k, words[k]);
        // Reads the words back, so the two copies of the margin cannot drift apart if the layout
        // of the constants changes.
        EXPECT_EQ(readContactConstants(*data).cornerMargin, 0.1f);
    }
    // Pairs a car's record with its body. Both are pointers into this race, so a push made through
    // the pair shows in `car(ref)`.
    ContactCar pair(std::uint32_t ref) { return {&car(ref), &data->bodies[ref - 1]}; }
    // Car `self` against the one car `other`, the ring entered at 0.
    void touch(std::uint32_t self, std::uint32_t other) {
        PairList list{};
        // Place 0 of the list stays value-initialised and the partner sits at place 1, hence the
        // count of 2.
        list[1] = pair(other);
        pairContacts(pair(self), list, 2, 0, constants, data->course.ringLength);
    }
};

TEST(CarOrder, ACornerDrivenIntoTheOtherCarPushesItAndTradesVelocity) {
    // Car 1 stands at the origin; car 2 backs into it from 4.5 to 3.5, so
    // car 1's front corners cross car 2's rear edge in car 2's axes.
    ContactRace race;
    // Car 1 does not move, so the whole relative movement of 1 comes from car 2.
    placeCar(race, 1, 0.0f, 0.0f);
    // Car 2's rear edge lies 2 behind its centre and goes from z = 2.5 to 1.5. Car 1's front
    // corners are at z = 2, so the edge passes them within this tick.
    placeCar(race, 2, 3.5f, 4.5f);
    race.car(1).previousVelocity = {0.0f, 0.0f, 3.0f, 0.0f};
    race.touch(1, 2);
    // Each front corner halves its crossing: car 2 goes back by 0.5 twice.
    EXPECT_EQ(race.car(2).position[2], 4.5f);
    // Of two movable cars the one that is touched takes the whole displacement and the one whose
    // corners did the touching stays. An immovable partner turns this round.
    EXPECT_EQ(race.car(1).position[2], 0.0f);
    // F = 3 + 5 = 8 on the even edge: car 2 gains 4 per corner, car 1 loses.
    EXPECT_EQ(race.car(2).velocity[2], 8.0f);
    EXPECT_EQ(race.car(1).velocity[2], -8.0f);
    EXPECT_EQ(race.car(1).impactLevel, 102);   // 8 x 255 / 20
    EXPECT_EQ(race.car(1).contactBits, 0x3u);  // corners 0 and 1
    // One word holds both kinds of mark: a car's own corners from bit 0 and its touched edges from
    // bit 4, so edge 0 is 1 << 4 = 0x10.
    EXPECT_EQ(race.car(2).contactBits, 0x10u); // its edge 0
    // Names the partner by the bit of its reference less one: car 2 is bit 1, and in the line
    // below car 1 is bit 0. The stack marks use the same numbering.
    EXPECT_EQ(race.car(1).lastContactBit, 1u << 1);
    EXPECT_EQ(race.car(2).lastContactBit, 1u << 0);
}

TEST(CarOrder, AnImmovablePartnerPushesTheSelfCar) {
    ContactRace race;
    placeCar(race, 1, 0.0f, 0.0f);
    placeCar(race, 2, 3.5f, 4.5f);
    // The geometry is as in the test above; the flag alone decides who gives way. Car 1 now takes
    // both steps of 0.5, backwards, from 0 to -1.
    race.car(2).immovable = 1;
    race.touch(1, 2);
    EXPECT_EQ(race.car(2).position[2], 3.5f);
    EXPECT_EQ(race.car(1).position[2], -1.0f);
}

TEST(CarOrder, OnlyTheFirstContactOfATickChangesVelocity) {
    ContactRace race;
    placeCar(race, 1, 0.0f, 0.0f);
    placeCar(race, 2, 3.5f, 4.5f);
    race.touch(1, 2);
    const Vec4 afterFirst = race.car(2).velocity;
    // Without a first contact on record the comparison of velocities further down would prove
    // nothing.
    ASSERT_NE(race.car(2).contactBits, 0u);
    // Car 3 backs into car 2 (now at 4.5) from the far side.
    placeCar(race, 3, 8.0f, 9.0f);
    // Car 2 counts as standing still for the second touch, so the closing movement is car 3's
    // alone: its rear corners go from z = 7 to 6 across car 2's front edge at 6.5.
    race.car(2).lastPosition = race.car(2).position;
    race.car(3).previousVelocity = {0.0f, 0.0f, -3.0f, 0.0f};
    race.touch(3, 2);
    EXPECT_EQ(race.car(2).position[2], 3.5f); // moved by the second contact
    // The limit is per car and covers a whole touch, not a single corner: car 3 still gathers 4
    // from each of its two corners here, while car 2, already hit this tick, keeps its earlier
    // velocity.
    EXPECT_EQ(race.car(2).velocity, afterFirst);
    EXPECT_EQ(race.car(3).velocity[2], 8.0f); // the toucher's first contact
}

TEST(CarOrder, StackedCarsAreKeptTwoApart) {
    struct Case {
        float selfY;
        float otherY;
        float selfAfter;
        float otherAfter;
    };
    const std::vector<Case> cases{
        {10.0f, 8.5f, 10.0f, 8.0f}, // the lower car, the other, goes down
        {8.5f, 10.0f, 8.0f, 10.0f}, // the lower car, self, goes down
        {10.0f, 7.5f, 10.0f, 7.5f}, // already 2.5 apart
    };
    for (const Case& c : cases) {
        ContactRace race;
        placeCar(race, 1, 0.0f, 0.0f, c.selfY);
        // The footprints overlap and neither car moves along, so the height is what decides the
        // outcome.
        placeCar(race, 2, 1.0f, 1.0f, c.otherY);
        race.car(1).velocity = {0.0f, -1.0f, 0.0f, 0.0f};
        race.car(2).velocity = {0.0f, -1.0f, 0.0f, 0.0f};
        // Each car carries the other's bit, as an earlier tick would have left it. The pair is
        // therefore held apart in height instead of being treated as a collision.
        race.car(1).stackBits = 1u << 1;
        race.car(2).stackBits = 1u << 0;
        race.touch(1, 2);
        // The lower car is set 2 below the upper one: 10 and 8.5 are 1.5 apart, so 8.5 becomes 8.
        // The upper car is not lifted.
        EXPECT_EQ(race.car(1).position[1], c.selfAfter) << c.selfY;
        EXPECT_EQ(race.car(2).position[1], c.otherAfter) << c.selfY;
        EXPECT_EQ(race.car(1).stackBits, 1u << 1) << c.selfY;
        const bool moved = c.selfAfter != c.selfY || c.otherAfter != c.otherY;
        // The car that was put down loses its vertical speed of -1, so that it does not carry on
        // from the corrected height. In the last case nothing moved, and car 2 is looked at to see
        // its speed kept.
        EXPECT_EQ(race.car(c.selfAfter != c.selfY ? 1 : 2).velocity[1], moved ? 0.0f : -1.0f) << c.selfY;
        // Holding a stack apart leaves no corner or edge marks, so it does not count as the first
        // contact of the tick.
        EXPECT_EQ(race.car(1).contactBits | race.car(2).contactBits, 0u);
    }
}

TEST(CarOrder, CarsTwoAboveEachOtherAreMarkedStackedAndFarCarsUnmarked) {
    ContactRace race;
    placeCar(race, 1, 0.0f, 0.0f, 5.0f);
    placeCar(race, 2, 1.0f, 1.0f, 2.5f);
    // The cars start unmarked and 2.5 apart in height with overlapping footprints, which is enough
    // to set the marks on both.
    race.touch(1, 2);
    EXPECT_EQ(race.car(1).stackBits, 1u << 1);
    EXPECT_EQ(race.car(2).stackBits, 1u << 0);
    // Moved 7 along: outside the pair filter, the marks go.
    placeCar(race, 2, 7.0f, 7.0f, 2.5f);
    race.touch(1, 2);
    EXPECT_EQ(race.car(1).stackBits, 0u);
    EXPECT_EQ(race.car(2).stackBits, 0u);
}

TEST(CarOrder, FootprintOverlapNamesTheTestThatFoundIt) {
    struct Case {
        const char* name;
        float dx;
        float dz;
        float yaw45; // second box turned by 45 degrees when 1
        // 0 for no overlap, 1 for a corner of the first box in the second, 2 for a corner of the
        // second in the first, 3 for crossing edges.
        int result;
    };
    // The tests are tried in that order and the first hit answers. In the second case the corner
    // (1, 2) lies in the second box and that box's corner (-0.5, 1) lies in the first, yet the
    // result is 1. The third case shows that a corner exactly on an edge counts as inside.
    const std::vector<Case> cases{
        {"apart", 0.0f, 5.0f, 0.0f, 0},
        {"a corner of the first inside the second", 0.5f, 3.0f, 0.0f, 1},
        {"side by side, touching", 2.0f, 0.0f, 0.0f, 1},
        {"edges crossing with no corner inside", 0.0f, 0.0f, 1.0f, 3},
    };
    for (const Case& c : cases) {
        Mat4 second = placed(c.dx, 0.0f, c.dz);
        std::array<Vec4, 4> secondCorners = kBox;
        // A nonzero value swaps the second box's corners for the bar; the matrix stays without
        // rotation.
        if (c.yaw45 != 0.0f) {
            // A long thin bar across the first box: no corner of either lies
            // inside the other.
            secondCorners = {{{-3.0f, 0.0f, 0.2f, 1.0f},
                              {3.0f, 0.0f, 0.2f, 1.0f},
                              {-3.0f, 0.0f, -0.2f, 1.0f},
                              {3.0f, 0.0f, -0.2f, 1.0f}}};
        }
        EXPECT_EQ(footprintOverlap(placed(0.0f, 0.0f, 0.0f), kBox, second, secondCorners, {0.0f, 0.0f, 0.0f}), c.result)
            << c.name;
    }
    // The second box holding the whole first box: test 2.
    const std::array<Vec4, 4> big{
        {{-5.0f, 0.0f, 5.0f, 1.0f}, {5.0f, 0.0f, 5.0f, 1.0f}, {-5.0f, 0.0f, -5.0f, 1.0f}, {5.0f, 0.0f, -5.0f, 1.0f}}};
    // `big` goes in as the first box and `kBox` as the second. The corners of `big` lie outside
    // `kBox`, so test 1 finds nothing, and the corners of `kBox` inside `big` give 2.
    EXPECT_EQ(footprintOverlap(placed(0, 0, 0), big, placed(0, 0, 0), kBox, {0.0f, 0.0f, 0.0f}), 2);
}

TEST(CarOrder, PairTransformTurnsAndPlaces) {
    // Yaws a and b: a rotation by b - a; the offset turned by b.
    const Mat4 m = pairTransform(0.0f, {2.0f, 1.0f, 3.0f, 1.0f}, 0.0f);
    EXPECT_EQ(m, placed(2.0f, 1.0f, 3.0f));
    // Equal yaws cancel, so the rotation is the identity again, though now by way of sines and
    // cosines; hence the tolerance.
    const Mat4 turned = pairTransform(0.5f, {0.0f, 0.0f, 0.0f, 1.0f}, 0.5f);
    EXPECT_FLOAT_EQ(turned[0], 1.0f);
    EXPECT_NEAR(turned[2], 0.0f, 1e-6f);
}

TEST(CarOrder, ContactsRefusalCodes) {
    struct Case {
        const char* name;
        std::uint32_t carCount;
        std::uint32_t cursor;
        std::vector<std::uint32_t> ring;
        std::int32_t ringLength;
        int code;
    };
    // Codes 1 to 5 are refusals and 0 means the pass ran. The cursor may equal the count but not
    // exceed it, and the ring length is not refused for a single car.
    const std::vector<Case> cases{
        {"fifteen cars", 15, 0, {1, 2}, 1000, 1},       {"cursor past the list", 2, 3, {1, 2}, 1000, 2},
        {"listed twice", 3, 0, {1, 2, 1}, 1000, 3},     {"ring of 0", 2, 0, {1, 2}, 0, 4},
        {"negative ring", 2, 0, {1, 2}, -4, 5},         {"one car on a ring of 0", 1, 0, {1}, 0, 0},
        {"cursor at the count", 2, 2, {1, 2}, 1000, 0},
    };
    for (const Case& c : cases) {
        Race race(2);
        race.state->hub[hub::carCount] = c.carCount;
        race.state->hub[hub::ringCursor] = c.cursor;
        // Fills the ordered ring itself, which the contact pass reads, so no ordering pass is
        // needed beforehand.
        for (std::size_t k = 0; k < c.ring.size(); ++k) race.state->hub[hub::orderRing + k] = c.ring[k];
        race.data->course.ringLength = c.ringLength;
        placeCar(race, 1, 0.0f, 0.0f);
        // The cars are 100 apart, so the accepted cases run without a touch.
        placeCar(race, 2, 100.0f, 100.0f);
        // The refusal comes back as a number here; `carsInTurn` is what turns it into a fault.
        EXPECT_EQ(contacts(race.frame, 1), c.code) << c.name;
    }
}

TEST(CarOrder, CarsInTurnRunsEachCarFromTheCursorAndRaisesContactFaults) {
    // Three cars apart on a ring of ten nodes 10 apart.
    testsupport::RingShape shape;
    Race race(3);
    testsupport::setRing(*race.data, shape);
    race.setConstant(constants::courseHeadingConstants, 0.5f);     // facing limit
    race.setConstant(constants::courseHeadingConstants + 6, 0.5f); // course facing limit
    // These give nodes 0, 2 and 5 and order keys 50, 250 and 550. The gaps are 200 and 300, so the
    // cursor lands on place 2.
    const std::array<float, 3> zs{5.0f, 25.0f, 55.0f};
    for (std::uint32_t k = 1; k <= 3; ++k) {
        // y grows downwards in this course, so a car at y = -2 is above the road at y = 0.
        placeCar(race, k, zs[k - 1], zs[k - 1], -2.0f);
        race.car(k).node = static_cast<std::int32_t>(zs[k - 1] / 10.0f);
        race.car(k).orderKey = static_cast<std::int32_t>(zs[k - 1] * 10.0f);
        race.car(k).velocity = {0.0f, 0.0f, 3.0f, 0.0f};
        race.car(k).frameVelocity = {0.0f, 0.0f, 3.0f, 0.0f};
        race.car(k).slopeFrame = placed(0.0f, 0.0f, 0.0f);
        // The two marks start nonzero so that the clearing is visible afterwards.
        race.car(k).dumpMark = 1;
        race.car(k).contactBits = 5;
    }
    // Car 3 alone is turned. Its expected heading stays the same as the others', and only its
    // `courseFacing` drops to 0.
    race.car(3).angles[1] = 2.0f;
    carsInTurn(race.frame);
    EXPECT_EQ(race.state->hub[hub::ringCursor], 2u); // the widest gap: 250 to 550
    for (std::uint32_t k = 1; k <= 3; ++k) {
        const CarRecord& car = race.car(k);
        EXPECT_EQ(car.contactBits, 0u) << k;
        EXPECT_EQ(car.dumpMark, 0) << k;
        EXPECT_EQ(car.scaledPosition[2], 16.0f * zs[k - 1]) << k;
        EXPECT_EQ(car.courseHeight, 2.0f) << k; // the road 2 below the car
        EXPECT_FLOAT_EQ(car.heading, 1.5707964f) << k;
        EXPECT_EQ(car.frameHeading, 0.0f) << k;
        EXPECT_EQ(car.forwardOnRing, 0) << k; // the ring's heading is 0 in this fixture
    }
    EXPECT_EQ(race.car(1).courseFacing, 1);
    EXPECT_EQ(race.car(3).courseFacing, 0);

    // The repeat goes into the race's list rather than the ordered ring, because `carsInTurn`
    // builds the ring anew from that list before the contacts run.
    race.state->hub[hub::raceCars + 2] = 1;
    EXPECT_EQ(simFaultText([&] { carsInTurn(race.frame); }), "contacts: a car is listed twice");
    Race outside(1);
    testsupport::setRing(*outside.data, shape);
    // The course has nodes 0 to 9, so 10 is the first one outside.
    outside.car(1).node = 10;
    EXPECT_EQ(simFaultText([&] { carsInTurn(outside.frame); }), "a node outside the course");
}

// ---- The sound record ---------------------------------------------------------------

TEST(CarOrder, ExcursionMarkFillsTheComputerCarsSoundRecord) {
    Race race(3);
    race.state->hub[hub::playerCount] = 1;
    race.state->hub[hub::computerCount] = 2;
    // The computer cars have a list of their own, indexed from 0. The argument 1 used below
    // therefore means its second entry, car 3.
    race.state->hub[hub::computerCars] = 2;
    race.state->hub[hub::computerCars + 1] = 3;
    race.setConstant(constants::driveThreshold, 0.5f);
    race.setConstant(constants::excursionConstants, 0.25f);    // span
    race.setConstant(constants::excursionConstants + 1, 0.1f); // floor
    race.setConstant(constants::excursionConstants + 2, 1000.0f);
    CarRecord& car = race.car(3);
    car.acceleratorOutput = 0.75f;
    car.position = {1.0f, 2.0f, 3.0f, 1.0f};
    car.angles = {0.1f, 0.2f, 0.3f, 0.0f};
    car.velocity = {4.0f, 5.0f, 6.0f, 0.0f};
    // The fraction is dropped and 70,000 - 65,536 = 4,464 is what remains in the word.
    car.rpm = 70000.5f; // low 16 bits of 70,000
    // Wider than 16 bits on purpose: the record keeps the low word, 5. The dump level below is cut
    // to its low byte in the same way, 0x1FE to 0xFE.
    car.node = 0x10005;
    car.previousNode = 4;
    car.speed = 33.0f;
    car.dumpLevel = 0x1FE;
    // The sign does not matter: 0.5 against a span of 0.25 is capped at 1, and 1 x 1,000 gives the
    // 1,000 expected in `rowRpm`.
    car.swerveYaw = -0.5f; // beyond the span: the level is the whole scale
    car.rearGrounded = 1;
    excursionMark(race.frame, 1);
    // A reference into the state, so the checks after the later calls see the updated record.
    const CarSoundFacts& sound = race.state->carSounds[3];
    EXPECT_EQ(sound.engineSet, 1);
    EXPECT_EQ(sound.load, 0.75f);
    EXPECT_EQ(sound.position, car.position);
    EXPECT_EQ(sound.rotation, car.angles);
    EXPECT_EQ(sound.velocity, car.velocity);
    EXPECT_EQ(sound.rpmWord, static_cast<std::uint16_t>(70000u));
    EXPECT_EQ(sound.node, 5);
    // This field is filled from the car's previous node.
    EXPECT_EQ(sound.nextNode, 4);
    EXPECT_EQ(sound.speed, 33.0f);
    EXPECT_EQ(sound.tyreByte, 0xFE);
    EXPECT_EQ(sound.carState, 2);
    EXPECT_EQ(sound.rowPitch, 0x4000);
    EXPECT_EQ(sound.rowRpm, 1000);

    // No swerve: mode 0, the two words and a zero dump level keep their values.
    car.swerveYaw = 0.0f;
    car.dumpLevel = 0;
    // A negative engine speed is stored as 0; it does not wrap to a large 16-bit value.
    car.rpm = -3.0f;
    excursionMark(race.frame, 1);
    EXPECT_EQ(sound.carState, 0);
    EXPECT_EQ(sound.rowRpm, 1000);
    EXPECT_EQ(sound.tyreByte, 0xFE);
    EXPECT_EQ(sound.rpmWord, 0);
    // A small swerve gives the floor's level.
    car.swerveYaw = 0.001f;
    excursionMark(race.frame, 1);
    EXPECT_EQ(sound.rowRpm, 100);

    EXPECT_EQ(simFaultText([&] { excursionMark(race.frame, 13); }),
              "excursionMark: asks for a car beyond the race's lists");
    // The player count takes part in the limit as well: 1 player with argument 13 and 13 players
    // with argument 1 both come to 14.
    race.state->hub[hub::playerCount] = 13;
    EXPECT_EQ(simFaultText([&] { excursionMark(race.frame, 1); }),
              "excursionMark: asks for a car beyond the race's lists");
}

// ---- Ranking and status ---------------------------------------------------------------

TEST(CarOrder, RankCarsSortsDescendingAndKeepsEqualKeysInListOrder) {
    Race race(4);
    const std::array<std::int32_t, 4> keys{50, 90, 50, 10};
    for (std::uint32_t k = 0; k < 4; ++k) {
        race.car(k + 1).rankKey = keys[k];
        // A place that no car of four can hold, so its arrival in `previousPlace` shows that the
        // old place was saved before the new one was written.
        race.car(k + 1).place = 7;
    }
    rankCars(*race.state);
    // Pairs of car reference and place in the race's list, best car first: car 2 leads and stands
    // at list place 1. The second number is not the rank; that is the position of the pair.
    const std::array<std::uint32_t, 8> table{2, 1, 1, 0, 3, 2, 4, 3};
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(race.state->hub[hub::rankTable + k], table[k]) << k;
    EXPECT_EQ(race.car(2).place, 0);
    EXPECT_EQ(race.car(1).place, 1);
    EXPECT_EQ(race.car(3).place, 2);
    EXPECT_EQ(race.car(4).place, 3);
    EXPECT_EQ(race.car(4).previousPlace, 7);
    // After the finish (phase 4) the places stand.
    race.state->hub[hub::phase] = 4;
    // A key of 100 would put car 4 in front if the ranking still ran.
    race.car(4).rankKey = 100;
    rankCars(*race.state);
    EXPECT_EQ(race.car(4).place, 3);
}

TEST(CarOrder, StatusSlotModeTwoRisesToTheTopThenFadesIn) {
    Race race(1);
    // `ceiling` is an index into this table, not a level: the slot's 3 picks this word.
    race.setConstant(constants::ceilingTable + 3, 1.0f);
    StatusSlot& slot = race.state->statusSlots[0];
    slot.ceiling = 3;
    slot.mode = 2;
    // A ceiling of -1 ends the table of slots.
    race.state->statusSlots[1].ceiling = -1;
    race.state->statusSlots[2].ceiling = 3; // after the end of the table: untouched
    race.state->statusSlots[2].mode = 2;
    // A tick adds a sixteenth of the ceiling, 0.0625, which binary floats hold exactly, so sixteen
    // ticks give exactly 1.
    for (int tick = 0; tick < 16; ++tick) statusSlots(*race.state, *race.data);
    EXPECT_EQ(slot.level, 1.0f);
    // The fade waits for the level: the tick that reaches the top does not yet raise `fadeA`; the
    // next one does, by 32.
    EXPECT_EQ(slot.fadeA, 0);
    EXPECT_EQ(slot.fadeB, 255);
    statusSlots(*race.state, *race.data);
    EXPECT_EQ(slot.fadeA, 32);
    statusSlots(*race.state, *race.data);
    EXPECT_EQ(slot.fadeA, 64);
    EXPECT_EQ(race.state->statusSlots[2].level, 0.0f);
}

TEST(CarOrder, StatusSlotModesAndLamps) {
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::uint8_t brakeOn;
        std::int32_t fadeA;
        std::int32_t fadeC;
        float level;
        std::int32_t fadeAAfter;
        std::int32_t fadeBAfter;
        std::int32_t fadeCAfter;
        std::int32_t fadeDAfter;
        float levelAfter;
    };
    // Ceiling value 2.0: a step of 0.125. fadeB and fadeD start at 100.
    const std::vector<Case> cases{
        {"mode 0 fading A", 0, 0, 40, 40, 1.0f, 8, 68, 8, 68, 1.0f},
        {"mode 0 lowering", 0, 0, 0, 40, 1.0f, 0, 68, 8, 68, 0.875f},
        {"mode 1 raises B, C toward 48 from below", 1, 0, 0, 40, 0.0f, 0, 132, 48, 68, 0.0f},
        {"mode 1, C toward 48 from above", 1, 0, 0, 100, 1.0f, 0, 132, 68, 68, 0.875f},
        {"mode 1, C toward 48 from just above", 1, 0, 0, 60, 1.0f, 0, 132, 48, 68, 0.875f},
        {"brake lit", 0, 1, 0, 240, 1.0f, 0, 68, 255, 132, 0.875f},
        {"mode 3 changes neither", 3, 0, 10, 48, 5.0f, 10, 100, 48, 68, 2.0f},
    };
    for (const Case& c : cases) {
        Race race(1);
        race.setConstant(constants::ceilingTable + 9, 2.0f);
        StatusSlot& slot = race.state->statusSlots[0];
        race.state->statusSlots[1].ceiling = -1;
        slot.ceiling = 9;
        slot.mode = c.mode;
        slot.brakeOn = c.brakeOn;
        slot.fadeA = c.fadeA;
        slot.fadeB = 100;
        slot.fadeC = c.fadeC;
        slot.fadeD = 100;
        slot.level = c.level;
        // Set in all the cases, so `fadeE` has to rise by its one step whatever the mode or brake.
        slot.lampFlag2 = 1;
        statusSlots(*race.state, *race.data);
        EXPECT_EQ(slot.fadeA, c.fadeAAfter) << c.name;
        EXPECT_EQ(slot.fadeB, c.fadeBAfter) << c.name;
        EXPECT_EQ(slot.fadeC, c.fadeCAfter) << c.name;
        EXPECT_EQ(slot.fadeD, c.fadeDAfter) << c.name;
        EXPECT_EQ(slot.fadeE, 32) << c.name;
        EXPECT_EQ(slot.level, c.levelAfter) << c.name;
    }
}

TEST(CarOrder, BlinkRisesOnTicksEightToFifteenOfEverySixteen) {
    Race race(1);
    StatusSlot& slot = race.state->statusSlots[0];
    race.state->statusSlots[1].ceiling = -1;
    // Mode 3 leaves fades A and B alone, and the blink has to run without them.
    slot.mode = 3;
    slot.blinkOn = 1;
    std::vector<std::int32_t> blinks;
    for (int tick = 0; tick < 24; ++tick) {
        statusSlots(*race.state, *race.data);
        blinks.push_back(slot.blink);
    }
    // Ticks 1..7 stay at 0; 8..11 rise to 255; 12..15 hold; 16..19 fall.
    const std::vector<std::int32_t> expected{0,   0,   0,   0,   0,   0,  0, 64, 128, 192, 255, 255,
                                             255, 255, 255, 191, 127, 63, 0, 0,  0,   0,   0,   64};
    // Steps of 64 stop at the ends: 192 + 64 gives 255, and the way down is 191, 127, 63, 0. Tick
    // 24 is the eighth of the second round, so the rise starts again at 64.
    EXPECT_EQ(blinks, expected);
    EXPECT_EQ(slot.blinkTicks, 24);
    // Switching off resets the count at once, so a blink switched on later waits its seven dark
    // ticks again. The blink itself falls from 64 to 0.
    slot.blinkOn = 0;
    statusSlots(*race.state, *race.data);
    EXPECT_EQ(slot.blinkTicks, 0);
    EXPECT_EQ(slot.blink, 0);
}

} // namespace
} // namespace varnel::sim
