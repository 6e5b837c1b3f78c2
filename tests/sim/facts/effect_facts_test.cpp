/*
 * Checks the two collectors that turn effect records of the race into flat lists for drawing. The
 * particle tests put records into the pools of a ParticleFixture, call collect() and read the
 * list; the ring tests make an EventRing with ringOf() and pass it to collectRing(). Both
 * collectors return how many entries they wrote and clear the rest of the list, so a list can be
 * reused from one frame to the next.
 */
#include "sim/facts/effect_facts.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

namespace varnel::sim {
namespace {

// A live world particle (phase 3) at (x, y, z, w).
ParticleRecord worldParticle(float x, float y, float z, float w) {
    ParticleRecord p{};
    p.position = {x, y, z, w};
    p.life = 1.0f;
    p.size = 3.0f;
    p.phase = 3;
    p.tint = {10, 20, 30};
    p.alpha = 40;
    p.spinAngles = {1, 2, 3, 4};
    return p;
}

struct ParticleFixture {
    std::unique_ptr<RaceState> state = makeRaceState();
    ParticleList list{};

    std::uint16_t collect() { return collectParticles(*state, list); }
};

TEST(ParticleFacts, WhichParticlesAreListed) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float life;
        std::int16_t phase;
        std::uint32_t car;
        float w;
        bool listed;
    };
    // A particle is listed when its life and its w are both above 0, which a NaN life fails as
    // well. Phases below 3, negative ones included, are attached to a car and also need a car
    // number from 1 to 14.
    const Case cases[] = {
        {"live world particle", 1.0f, 3, 0, 1.0f, true},
        {"no life left", 0.0f, 3, 0, 1.0f, false},
        {"negative life", -1.0f, 3, 0, 1.0f, false},
        {"NaN life", nan, 3, 0, 1.0f, false},
        {"w zero", 1.0f, 3, 0, 0.0f, false},
        {"w negative", 1.0f, 4, 0, -1.0f, false},
        {"attached to car 1", 1.0f, 0, 1, 1.0f, true},
        {"attached to car 14", 1.0f, 2, 14, 1.0f, true},
        {"attached to car 0", 1.0f, 1, 0, 1.0f, false},
        {"attached to car 15", 1.0f, 2, 15, 1.0f, false},
        {"negative phase is attached", 1.0f, -1, 15, 1.0f, false},
    };
    for (const Case& c : cases) {
        ParticleFixture f;
        // The identity leaves an attached particle's w at 1, so only its car number decides.
        for (auto& car : f.state->cars) car.orientation = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        ParticleRecord p = worldParticle(1.0f, 2.0f, 3.0f, c.w);
        p.life = c.life;
        p.phase = c.phase;
        p.car = c.car;
        f.state->particlesB[7] = p;
        EXPECT_EQ(f.collect(), c.listed ? 1 : 0) << c.name;
    }
}

TEST(ParticleFacts, PositionIsDividedByWAndScaledBy16) {
    ParticleFixture f;
    f.state->particlesA[3] = worldParticle(2.0f, 4.0f, 6.0f, 2.0f);
    ASSERT_EQ(f.collect(), 1);
    const ParticleFacts& e = f.list[0];
    EXPECT_EQ(e.x, 16.0f);
    EXPECT_EQ(e.y, 32.0f);
    EXPECT_EQ(e.z, 48.0f);
    EXPECT_EQ(e.one, 1.0f);
    EXPECT_EQ(e.size, 1.5f);
    EXPECT_EQ(e.colour, (std::array<std::uint8_t, 4>{10, 20, 30, 40}));
    // The four spin angles are packed as 16-bit values with the first in the lowest bits.
    EXPECT_EQ(e.frame, 0x0004000300020001u);
}

TEST(ParticleFacts, AttachedParticleIsCarriedByItsCarsMatrix) {
    ParticleFixture f;
    // Car 3: a quarter turn about y (x to -z, z to x), moved to (10, 20, 30)
    // and with a w column that doubles w.
    f.state->cars[2].orientation = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 2};
    ParticleRecord p = worldParticle(1.0f, 2.0f, 3.0f, 1.0f);
    p.phase = 1;
    // Car numbers count from 1, so car 3 is carried by the matrix of cars[2].
    p.car = 3;
    f.state->particlesA[0] = p;
    ASSERT_EQ(f.collect(), 1);
    // (x, y, z, w) = (3 + 10, 2 + 20, -1 + 30, 2), then / 2 * 16.
    EXPECT_EQ(f.list[0].x, 104.0f);
    EXPECT_EQ(f.list[0].y, 176.0f);
    EXPECT_EQ(f.list[0].z, 232.0f);
    EXPECT_EQ(f.list[0].size, 1.5f);
}

TEST(ParticleFacts, FullPoolsFillEveryEntryInPoolOrder) {
    ParticleFixture f;
    testsupport::fillParticlePools(*f.state);
    ASSERT_EQ(f.collect(), 896);
    EXPECT_EQ(f.list[0].x, f.state->particlesA[0].position[0] / f.state->particlesA[0].position[3] * 16.0f);
    // particlesA fills entries 0 to 511 and particlesB the 384 after them.
    EXPECT_EQ(f.list[512].x, f.state->particlesB[0].position[0] / f.state->particlesB[0].position[3] * 16.0f);
    EXPECT_EQ(f.list[895].one, 1.0f);

    // Listing again starts from an empty list.
    f.state->particlesA.fill(ParticleRecord{});
    // With particlesA emptied the other pool moves to the front, and entry 384, written by the
    // first listing, has to be zero again.
    ASSERT_EQ(f.collect(), 384);
    EXPECT_EQ(f.list[384].one, 0.0f);
}

EventRing ringOf(std::uint32_t head, std::int32_t count, std::uint32_t ticks) {
    EventRing ring{};
    for (std::uint32_t k = 0; k < 8; ++k) {
        // Stamps just below the 32-bit limit make the ages wrap, and each seed and position names
        // its entry.
        ring.entries[k].stamp = 0xFFFFFFF0u + k;
        ring.entries[k].record.car = 100 + static_cast<std::int32_t>(k); // the four bytes not copied
        ring.entries[k].record.seed = k;
        ring.entries[k].record.position[0] = static_cast<float>(k);
    }
    ring.head = head;
    ring.count = count;
    ring.ticks = ticks;
    return ring;
}

TEST(RingFacts, EntriesFromTheHeadWithWrappingAges) {
    RingList list{};
    const EventRing ring = ringOf(6, 3, 5);
    ASSERT_EQ(collectRing(ring, list), 3);
    const std::uint32_t order[] = {6, 7, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint32_t k = order[i];
        SparkEvent copied{};
        // The list's record holds the event without its first four bytes, so it is laid back at
        // offset 4 before the fields are read.
        std::memcpy(reinterpret_cast<std::uint8_t*>(&copied) + 4, list[i].record.data(), 36);
        EXPECT_EQ(copied.seed, k);
        EXPECT_EQ(copied.position[0], static_cast<float>(k));
    }
    // Ticks 5 less the stamps 0xFFFFFFF6, 0xFFFFFFF7 and 0xFFFFFFF0.
    EXPECT_EQ(list[0].age, 15u);
    // Unsigned subtraction handles the wrap: 0xFFFFFFF7 lies 9 before zero, so at tick 5 the age
    // is 14.
    EXPECT_EQ(list[1].age, 14u);
    EXPECT_EQ(list[2].age, 21u);
    EXPECT_EQ(list[3].age, 0u);
}

TEST(RingFacts, EmptyAndOverfullRings) {
    RingList list{};
    list[0].age = 9;
    EXPECT_EQ(collectRing(ringOf(3, 0, 5), list), 0);
    EXPECT_EQ(list[0].age, 0u);
    // A count beyond the ring's eight entries lists each entry once.
    EXPECT_EQ(collectRing(ringOf(3, 9, 5), list), 8);
    // A negative count lists all eight entries too, the same as one that is too large.
    EXPECT_EQ(collectRing(ringOf(3, -1, 5), list), 8);
}

} // namespace
} // namespace varnel::sim
