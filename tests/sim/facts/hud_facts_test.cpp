#include "sim/facts/hud_facts.hpp"

#include "core/maths.hpp"
#include "sim/state/sim_fault.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace varnel::sim {
namespace {

// A one-player race on lap 2 of 3 with car 1 the player's and cars 2 to 14
// the computer's, racing.
struct HudFactsFixture {
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;
    HudFacts hud;

    HudFactsFixture() {
        auto& h = state->hub;
        h[hub::modeWord] = 0;
        h[hub::phase] = 3;
        h[hub::phaseTicks] = 1000;
        h[hub::playerCount] = 1;
        h[hub::playerCars] = 1;
        h[hub::computerCount] = 13;
        for (std::uint32_t i = 0; i < 13; ++i) h[hub::computerCars + i] = i + 2;
        h[hub::lapThreshold] = 3;
        for (std::size_t k = 0; k < 14; ++k) {
            state->cars[k].place = static_cast<std::int32_t>(k);
            state->cars[k].scaledPosition = {10.0f * static_cast<float>(k + 1), 0.0f, -5.0f, 1.0f};
        }
        state->cars[0].lapCount = 2;
    }

    HudFacts run(std::uint32_t view = 0, std::uint32_t hudArg = 0) {
        return buildHudFacts(hud, *state, events, view, hudArg);
    }
    void event(std::int32_t player, std::int8_t type, std::int32_t w1 = 0, std::int32_t w2 = 0, std::int32_t w3 = 0,
               std::int32_t w4 = 0) {
        events.hud.push_back({player, w1, w2, w3, w4, type});
    }
};

TEST(HudFacts, LaterEventOfAKindWinsAndOtherViewsEventsAreIgnored) {
    HudFactsFixture f;
    f.event(0, 0, 1, 2, 3, 4);
    f.event(0, 0, 11, 12, 13, 14);
    f.event(1, 0, 21, 22, 23, 24); // the other view's
    f.event(0, 1, 7);
    f.event(1, 1, 8);
    f.event(0, 3);
    f.event(1, 6);
    const HudFacts out = f.run();
    EXPECT_EQ(out.event0A, 11);
    EXPECT_EQ(out.event0B, 12);
    EXPECT_EQ(out.event0C, 13);
    EXPECT_EQ(out.event0D, 14);
    EXPECT_EQ(out.event1A, 7);
    EXPECT_EQ(out.event3Seen, 1);
    EXPECT_EQ(out.event6Word, 1); // type 6 is taken for any player

    // The kept fields stay without events; the per-tick ones reset.
    f.events.hud.clear();
    const HudFacts next = f.run();
    EXPECT_EQ(next.event0A, 11);
    EXPECT_EQ(next.event1A, 7);
    EXPECT_EQ(next.event3Seen, 0);
    EXPECT_EQ(next.event6Word, -1);
}

TEST(HudFacts, TypeTwoSubKinds) {
    struct Case {
        std::int32_t k;
        std::array<std::int32_t, 7> words;
    };
    const Case cases[] = {
        {0, {0, -1, 0, 0, 0, 0, 0}},  {8, {0, -1, 0, 0, 0, 0, 0}}, {-1, {0, -1, 0, 0, 0, 0, 0}},
        {1, {99, -1, 0, 0, 0, 0, 0}}, {2, {0, 99, 0, 0, 0, 0, 0}}, {7, {0, -1, 0, 0, 0, 0, 99}},
    };
    for (const Case& c : cases) {
        HudFactsFixture f;
        f.event(0, 2, c.k, 99);
        f.event(1, 2, 3, 55); // another view's
        EXPECT_EQ(f.run().event2Words, c.words) << "k " << c.k;
    }
}

TEST(HudFacts, TypeFourIsTakenForEitherPlayerAndResetsEveryTick) {
    HudFactsFixture f;
    f.event(1, 4, 5, 6, 7, 8);
    EXPECT_EQ(f.run(0).event4Words, (std::array<std::int32_t, 3>{1, 5, 6}));
    f.events.hud.clear();
    EXPECT_EQ(f.run(0).event4Words, (std::array<std::int32_t, 3>{-1, 0, 0}));
}

TEST(HudFacts, EventCounterStartsRunsWrapsAndStandsWhilePaused) {
    HudFactsFixture f;
    f.event(0, 3);
    // Hub word 633 zero and the counter at 0: it does not start.
    HudFacts out = f.run();
    EXPECT_EQ(out.eventCounter, 0u);
    EXPECT_EQ(out.lastEventCounter, -1);

    f.state->hub[hub::hudCounterStart] = 1;
    out = f.run();
    EXPECT_EQ(out.lastEventCounter, 0);
    EXPECT_EQ(out.eventCounter, 1u);

    // Once started it runs on its own, without the start word.
    f.state->hub[hub::hudCounterStart] = 0;
    for (int tick = 2; tick < 240; ++tick) out = f.run();
    EXPECT_EQ(out.eventCounter, 239u);
    out = f.run();
    EXPECT_EQ(out.lastEventCounter, 239);
    EXPECT_EQ(out.eventCounter, 0u);
    out = f.run();
    EXPECT_EQ(out.eventCounter, 0u) << "back at 0 with the start word clear, it stops";

    // Paused: the counter stands, the last value is still shown.
    f.state->hub[hub::hudCounterStart] = 1;
    f.run();
    f.run();
    f.state->hub[hub::paused] = 1;
    out = f.run();
    EXPECT_EQ(out.eventCounter, 2u);
    EXPECT_EQ(out.lastEventCounter, 2);
    out = f.run();
    EXPECT_EQ(out.eventCounter, 2u);

    // View 1 reads its own start word.
    HudFactsFixture g;
    g.event(1, 3);
    g.state->hub[hub::hudCounterStart + 1] = 1;
    EXPECT_EQ(g.run(1).eventCounter, 1u);
}

TEST(HudFacts, StartCount) {
    struct Case {
        std::int32_t phase;
        std::int32_t ticks;
        std::uint32_t count;
    };
    const Case cases[] = {{1, 181, 1},   {1, 462, 282}, {1, 463, 0},  {1, 180, 0},
                          {3, 300, 120}, {0, 300, 0},   {-1, 300, 0}, {2, 600, 0}};
    for (const Case& c : cases) {
        HudFactsFixture f;
        f.state->hub[hub::phase] = static_cast<std::uint32_t>(c.phase);
        f.state->hub[hub::phaseTicks] = static_cast<std::uint32_t>(c.ticks);
        EXPECT_EQ(f.run().startCount, c.count) << "phase " << c.phase << " ticks " << c.ticks;
    }
}

TEST(HudFacts, RaceWordsAndTheViewsCar) {
    HudFactsFixture f;
    auto& h = f.state->hub;
    h[hub::lapThreshold] = static_cast<std::uint32_t>(-2);
    h[hub::bestLap] = 4321;
    h[hub::shownSections] = 1;
    h[hub::shownSections + 1] = 2;
    h[hub::shownSections + 2] = 3;
    h[hub::remainingTime] = 600;
    f.state->cars[0].lampBits = 2;
    f.state->cars[0].lapCountB = 77;
    HudFacts out = f.run();
    EXPECT_EQ(out.lapsShown, 0u);
    EXPECT_EQ(out.laps, static_cast<std::uint32_t>(-2));
    EXPECT_EQ(out.hubWord576, 4321u);
    EXPECT_EQ(out.hubWords580, (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(out.hubWord600, 600u);
    EXPECT_EQ(out.carFlag, 1);
    EXPECT_EQ(out.carLap, 2u);
    EXPECT_EQ(out.carWord91, 77u);
    EXPECT_EQ(out.ownMarker.present, 1);
    EXPECT_EQ(out.ownMarker.x, 10.0f);

    h[hub::lapThreshold] = 9;
    EXPECT_EQ(f.run().lapsShown, 5u);

    // View 1 of a one-player race has no car: its car fields are zero.
    out = f.run(1);
    EXPECT_EQ(out.viewIndex, 1u);
    EXPECT_EQ(out.carLap, 0u);
    EXPECT_EQ(out.carWord91, 0u);
    EXPECT_EQ(out.carFlag, 0);
    EXPECT_EQ(out.ownMarker.present, 0);

    // A view car outside 1 to 14 is no car.
    h[hub::playerCars] = 15;
    EXPECT_EQ(f.run().ownMarker.present, 0);
}

TEST(HudFacts, ModeWordNoWriterProducesIsAFault) {
    HudFactsFixture f;
    f.state->hub[hub::modeWord] = 7;
    EXPECT_THROW(f.run(), SimFault);
}

TEST(HudFacts, LeaderIsTheFirstListedCarOfTheSmallestPlace) {
    HudFactsFixture f;
    auto& cars = f.state->cars;
    for (auto& car : cars) car.place = 20;
    cars[5].place = 3; // car 6, listed fifth
    cars[9].place = 3; // car 10, listed later with the same place
    EXPECT_EQ(f.run().leaderMarker.x, 60.0f);

    // A place of 14 or more never counts.
    for (auto& car : cars) car.place = 14;
    EXPECT_EQ(f.run().leaderMarker.present, 0);

    // With a computer count of 14 only the first 13 listed cars are
    // candidates (hub word 23 would be the 14th).
    HudFactsFixture g;
    for (auto& car : g.state->cars) car.place = 10;
    g.state->hub[hub::computerCount] = 14;
    g.state->hub[hub::computerCars + 13] = 1; // hub word 23
    g.state->cars[0].place = 0;
    EXPECT_EQ(g.run().leaderMarker.x, 20.0f) << "car 2, the first listed of place 10";

    // A car number 0 or 15 in the list is no candidate.
    HudFactsFixture z;
    z.state->hub[hub::computerCount] = 2;
    z.state->hub[hub::computerCars] = 0;
    z.state->hub[hub::computerCars + 1] = 15;
    EXPECT_EQ(z.run().leaderMarker.present, 0);
}

TEST(HudFacts, ListMarkersInModeOne) {
    struct Case {
        std::int32_t mode;
        std::uint32_t arg;
        std::uint32_t count;
        std::array<std::uint8_t, 4> present;
    };
    const Case cases[] = {
        {1, 3, 1, {1, 0, 0, 0}},
        {1, 4, 4, {1, 1, 0, 1}}, // the third listed car is number 15
        {0, 4, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        HudFactsFixture f;
        f.state->hub[hub::modeWord] = static_cast<std::uint32_t>(c.mode);
        f.state->hub[hub::computerCars + 2] = 15;
        const HudFacts out = f.run(0, c.arg);
        EXPECT_EQ(out.listMarkerCount, c.count) << "mode " << c.mode << " arg " << c.arg;
        EXPECT_EQ(out.listMarkerArg, c.mode == 1 ? c.arg : 0u);
        for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(out.listMarkers[j].present, c.present[j]) << j;
    }
}

std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(MapMarker, FiniteAnglesMatchTheRotationsClosedForms) {
    const std::array<std::array<float, 3>, 3> angleSets{
        {{0.3f, -1.1f, 2.5f}, {-2.0f, 0.7f, -0.4f}, {1.0f, 1.0f, 1.0f}}};
    for (const auto& angles : angleSets) {
        CarRecord car{};
        car.scaledPosition = {3.5f, 9.0f, -7.25f, 1.0f};
        car.angles = {angles[0], angles[1], angles[2], 0.0f};
        const MapMarker marker = mapMarker(car);
        const core::SineCosine r1 = core::sinCos(angles[2]);
        const core::SineCosine r2 = core::sinCos(angles[1]);
        const core::SineCosine r3 = core::sinCos(angles[0]);
        const double s1 = r1.sine, c1 = r1.cosine, s2 = r2.sine, c2 = r2.cosine, s3 = r3.sine, c3 = r3.cosine;
        EXPECT_EQ(marker.present, 1);
        EXPECT_EQ(marker.x, 3.5f);
        EXPECT_EQ(marker.z, -7.25f);
        EXPECT_NEAR(marker.t1, c1 * c2, 1e-6);
        EXPECT_NEAR(marker.t2, s3 * s1 - c3 * c1 * s2, 1e-6);
        EXPECT_NEAR(marker.t3, s2, 1e-6);
        EXPECT_NEAR(marker.t4, c3 * c2, 1e-6);
    }
}

TEST(MapMarker, SignedZerosAndNaNFollowTheWrittenOrder) {
    // Level car: the zero terms come out as +0.
    CarRecord car{};
    MapMarker marker = mapMarker(car);
    EXPECT_EQ(bitsOf(marker.t1), 0x3F800000u);
    EXPECT_EQ(bitsOf(marker.t2), 0x00000000u);
    EXPECT_EQ(bitsOf(marker.t3), 0x00000000u);
    EXPECT_EQ(bitsOf(marker.t4), 0x3F800000u);

    // A negative roll on a level car: the closed form s3 s1 - c3 c1 s2 is
    // (0 x s1) - 0 = -0; the chain's zero terms add up to +0.
    car.angles = {0.0f, 0.0f, -0.5f, 0.0f};
    marker = mapMarker(car);
    const core::SineCosine roll = core::sinCos(-0.5f);
    const float closedForm = 0.0f * roll.sine - 1.0f * roll.cosine * 0.0f;
    ASSERT_EQ(bitsOf(closedForm), 0x80000000u);
    EXPECT_EQ(bitsOf(marker.t2), 0x00000000u);
    EXPECT_EQ(bitsOf(marker.t3), 0x00000000u);
    EXPECT_EQ(marker.t1, roll.cosine);

    // A NaN roll reaches every term through its zero factors, the t3 of
    // the closed form (s2) included.
    car.angles = {0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    marker = mapMarker(car);
    EXPECT_TRUE(std::isnan(marker.t1));
    EXPECT_TRUE(std::isnan(marker.t3));
    EXPECT_TRUE(std::isnan(marker.t4));
}

} // namespace
} // namespace varnel::sim
