/*
 * Sets up races on a generated 160-node ring and checks the words the set-up writes: hub words,
 * car records, status slots and sound handles. Most tests go from a RaceConfig through setUpRace
 * and read the resulting state, while the plan of computer-driven cars, the node search and the
 * sound handles are also called directly. Refusals are compared by the text of the SimFault they
 * throw. Random draws, grid places and handles are pinned to exact values, so a change in the
 * order of draws or in the order of handing out numbers fails here.
 */
#include "sim/race/race_setup.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::carFloat;
using testsupport::carWord;
using testsupport::hubWord;
using testsupport::raceConfigFor;
using testsupport::setUpTestRace;

// Runs the set-up on a fresh state and returns the fault's text, or an empty string when the
// set-up succeeds, which then fails a test that expects a text. The text is copied out before the
// exception object is gone.
std::string setUpFailure(const RaceConfig& config, SimData& data) {
    auto state = makeRaceState();
    Events events;
    try {
        setUpRace(*state, data, config, config.seed, events);
    } catch (const SimFault& fault) {
        return fault.what();
    }
    return {};
}

TEST(RaceSetUp, ModesStartTheirPhaseClockAndEndWords) {
    struct Case {
        // The clock words are in ticks, 60 to the second: 90 seconds are 5400, and 35999 and
        // 107999 are one tick short of 10 and 30 minutes. The modes with -1 have no time to run
        // down, and their limit word is 0.
        std::int32_t mode, classWord;
        std::int32_t remaining;
        std::uint32_t limitOn;
    };
    // The ring's data allows 90 seconds where a class word 2 race is timed.
    const Case cases[] = {
        {0, 0, 35999, 0}, {0, 2, 5400, 1},  {1, 0, 35999, 0}, {2, 0, 35999, 0},  {3, 0, -1, 0},
        {4, 0, 5400, 1},  {5, 0, 35999, 0}, {5, 2, 5400, 1},  {6, 0, 107999, 0}, {8, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " class " << c.classWord);
        auto race = setUpTestRace(raceConfigFor(c.mode, c.classWord));
        const RaceState& s = *race.state;
        EXPECT_EQ(static_cast<std::int32_t>(hubWord(s, 600)), c.remaining);
        // Worked in float and cut toward zero, as the expected word is: 5400 ticks give 90000 and
        // -1 tick gives -16.
        const float shown = static_cast<float>(c.remaining) * (1.0f / 60.0f) * 1000.0f;
        EXPECT_EQ(static_cast<std::int32_t>(hubWord(s, 601)), static_cast<std::int32_t>(shown));
        EXPECT_EQ(hubWord(s, 602), c.limitOn);
        // Mode 8 has no countdown to wait for and begins in phase 3, the phase of a running race.
        const std::uint32_t phase = c.mode == 8 ? 3 : 0;
        EXPECT_EQ(hubWord(s, 44), phase);
        EXPECT_EQ(hubWord(s, 45), c.mode == 8 ? 2u : 0u);
        EXPECT_EQ(hubWord(s, 668), c.mode == 8 ? 1u : 0u);
    }
    // 35,999 ticks show as 599,983 thousandths of a second.
    EXPECT_EQ(hubWord(*setUpTestRace(raceConfigFor(1)).state, 601), 599983u);
}

TEST(RaceSetUp, TheDemoRunsAtOnceWithTheEndWordOfItsClass) {
    for (const auto& [classWord, endWord] : {std::pair{0, 0x50002}, std::pair{1, 0x50001}}) {
        auto race = setUpTestRace(raceConfigFor(8, classWord));
        const RaceState& s = *race.state;
        EXPECT_EQ(s.endReason, endWord);
        EXPECT_EQ(hubWord(s, 7), 6u); // the class table's head
        EXPECT_EQ(hubWord(s, 37), 0u);
        // Six cars take part, as hub word 7 says; the seventh record keeps 0 in this word.
        for (std::uint32_t car = 1; car <= 6; ++car) EXPECT_EQ(carFloat(s, car, 613), 1.0f);
        EXPECT_EQ(carFloat(s, 7, 613), 0.0f);
        // The demo's seed words: x = seed x 1103515245 + 12345 for seed 1.
        EXPECT_EQ(hubWord(s, 677), 1u);
        EXPECT_EQ(hubWord(s, 678), 1103527590u);
    }
}

TEST(RaceSetUp, HubWordsFromTheConfiguration) {
    // The fields get values that differ from one another where possible, so that a word copied
    // from the wrong field shows up.
    RaceConfig config = raceConfigFor(3);
    config.reverse = 0;
    config.checkpointRace = 1;
    config.courseSub = 1;
    config.rampWord = 9;
    config.trackChoice = 4;
    config.bestLap = 1234;
    config.bestSections = {5, 6, 7};
    config.libraryRandom = 0xDEADBEEF;
    config.seed = 0x4321;
    auto race = setUpTestRace(config);
    const RaceState& s = *race.state;
    EXPECT_EQ(hubWord(s, 2), 1u);
    EXPECT_EQ(hubWord(s, 4), 1u);
    EXPECT_EQ(hubWord(s, 5), 0u); // the start line's node
    // Hub words 39 and 647 are the ones the replay start and the music step read later.
    EXPECT_EQ(hubWord(s, 39), 9u);
    EXPECT_EQ(hubWord(s, 647), 4u);
    EXPECT_EQ(hubWord(s, 576), 1234u);
    // The three section times are stored twice, at 577 to 579 and again at 580 to 582.
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(hubWord(s, 577 + k), 5 + k);
        EXPECT_EQ(hubWord(s, 580 + k), 5 + k);
    }
    EXPECT_EQ(s.libraryRandom, 0xDEADBEEFu);
    EXPECT_EQ(hubWord(s, 677), 0x4321u);
    EXPECT_EQ(hubWord(s, 679), (2u + 5) * (0 + 3) + 1); // free run: no computer car draws from it
    // One player means one active view, but the marker is reset in both.
    EXPECT_EQ(s.viewNodes[0].active, 1);
    EXPECT_EQ(s.viewNodes[1].active, 0);
    EXPECT_EQ(s.viewNodes[0].marker, 0xFF);
    EXPECT_EQ(s.viewNodes[1].marker, 0xFF);

    // The difficulty level: the two-player race and difficulty 1 take the
    // normal word, 0 the easy one, anything else the hard one.
    struct Level {
        std::int32_t mode, difficulty;
        float level;
    };
    for (const Level& l : {Level{0, 1, 1.0f}, Level{0, 0, 0.8f}, Level{0, 2, 1.2f}, Level{6, 0, 1.0f}}) {
        RaceConfig c = raceConfigFor(l.mode);
        c.difficulty = l.difficulty;
        // Hub word 41 holds the bits of a float, so it is cast back before comparing. The last
        // case shows that mode 6 ignores an easy difficulty.
        EXPECT_EQ(std::bit_cast<float>(hubWord(*setUpTestRace(c).state, 41)), l.level);
    }
}

TEST(RaceSetUp, ThePlanOfTheComputerDrivenCars) {
    struct Case {
        std::int32_t mode, classWord, players, count;
        std::vector<PlanEntry> entries;
    };
    // The cars fill neighbouring grid entries just ahead of the players' places: with one player
    // and four cars the first entry is 14 - 1 - 4 = 9, with two players it is 8. The demo has no
    // player but still ends at entry 12. Fourteen cars beside a player do not fit, and a negative
    // count of players is refused; both give an empty plan.
    const Case cases[] = {
        // Battle royal: drivers 4 to 7 on grid entries 9 to 12, in order.
        {1, 4, 1, 4, {{4, 9}, {5, 10}, {6, 11}, {7, 12}}},
        // A duel: the class word's driver alone.
        {1, 2, 1, 1, {{2, 12}}},
        {6, 1, 2, 4, {{0, 8}, {1, 9}, {2, 10}, {3, 11}}},
        {0, 0, 1, 3, {{0, 10}, {1, 11}, {2, 12}}},
        {8, 0, 0, 2, {{0, 11}, {1, 12}}},
        {0, 0, 1, 14, {}},
        {0, 0, -1, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " class " << c.classWord);
        std::uint32_t random = 7;
        const ComputerCarPlan plan = computerCarPlan(c.mode, c.classWord, c.players, c.count, random);
        // Must hold before the loop, which reads as many entries as the case lists.
        ASSERT_EQ(plan.count, static_cast<std::int32_t>(c.entries.size()));
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(plan.entries[i].driver, c.entries[i].driver);
            EXPECT_EQ(plan.entries[i].gridSlot, c.entries[i].gridSlot);
        }
        // These modes draw nothing, so the caller's random word stays at 7. A stray draw would
        // shift whatever is drawn after it.
        EXPECT_EQ(random, 7u);
    }
    // Chomper's four draws from seed 12345 give the index pairs (0, 0),
    // (1, 2), (3, 1) and (1, 2): three swaps.
    std::uint32_t random = 12345;
    // The entries start as 9, 10, 11, 12. The pair (0, 0) changes nothing, (1, 2) gives 9, 11, 10,
    // 12, then (3, 1) gives 9, 12, 10, 11 and the last (1, 2) gives 9, 10, 12, 11. The drivers
    // stay in order from 8.
    const ComputerCarPlan plan = computerCarPlan(5, 0, 1, 4, random);
    ASSERT_EQ(plan.count, 4);
    const std::int32_t grid[] = {9, 10, 12, 11};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plan.entries[i].driver, static_cast<std::int32_t>(8 + i));
        EXPECT_EQ(plan.entries[i].gridSlot, grid[i]);
    }
    // The generator's eighth step from 12345: a pair takes two steps, one for each index, and the
    // pair (0, 0) uses up its two as well.
    EXPECT_EQ(random, 2941955441u);
}

TEST(RaceSetUp, BattleRoyalAndChomperPlaceTheirDrivers) {
    auto royal = setUpTestRace(raceConfigFor(1, 4));
    EXPECT_EQ(hubWord(*royal.state, 38), 4u);
    // Computer car 2 starts from grid entry 9, between nodes 10 and 11.
    EXPECT_EQ(carWord(*royal.state, 2, 73), 10u);
    auto chomper = setUpTestRace(raceConfigFor(5));
    EXPECT_EQ(hubWord(*chomper.state, 38), 4u);
}

TEST(RaceSetUp, PoolOrderAndBodiesAreChecked) {
    auto race = setUpTestRace(raceConfigFor(6, 1));
    RaceState& s = *race.state;
    Events none;
    TickFrame frame{s, *race.data, none, race.data->course, nullptr};
    const GridRing ring{160, false, 0};
    // Runs one set-up step on the shared state and returns its fault text, empty when it passes.
    auto failure = [&](auto&& step) -> std::string {
        try {
            step();
        } catch (const SimFault& fault) {
            return fault.what();
        }
        return {};
    };
    // With two players, hub words 8 and 9 name cars 1 and 2 and the computer-driven cars follow
    // from word 10. Each entry must name its own slot's car, so even two valid references in the
    // wrong order are refused.
    std::swap(s.hub[8], s.hub[9]);
    EXPECT_EQ(failure([&] { setUpPlayers(frame, ring); }), "set-up: the list of players names a car out of pool order");
    std::swap(s.hub[8], s.hub[9]);
    // The pool ends at car 14. Word 9 gets its 2 back below, so that the next check meets a sound
    // list of players.
    s.hub[9] = 15;
    EXPECT_EQ(failure([&] { setUpPlayers(frame, ring); }), "set-up: the list of players names a car outside the pool");
    s.hub[9] = 2;
    // Valid references, but not each slot's own.
    std::swap(s.hub[10], s.hub[11]);
    EXPECT_EQ(failure([&] { setUpComputerCars(frame, race.config); }),
              "set-up: the list of computer-driven cars names a car out of pool order");
    std::swap(s.hub[10], s.hub[11]);
    // With the order restored the same step passes, which shows that the swap alone caused the
    // refusal.
    EXPECT_EQ(failure([&] { setUpComputerCars(frame, race.config); }), "");

    // Each damaged body needs new data: an earlier fault left in place could be met first and hide
    // the one under test.
    auto data = testsupport::makeSimData({160});
    data->bodies[0].driveSpecRef = 17;
    EXPECT_EQ(setUpFailure(raceConfigFor(0), *data),
              "set-up: the body of a player's car is not the one the loader made for it");
    data = testsupport::makeSimData({160});
    data->bodies[5].boostSpecRef = 9;
    EXPECT_EQ(setUpFailure(raceConfigFor(0), *data),
              "set-up: the body of a computer-driven car is not the one the loader made for it");
    data = testsupport::makeSimData({160});
    data->bodies[3].carKind = 128;
    EXPECT_EQ(setUpFailure(raceConfigFor(0), *data),
              "set-up: a car's record or class does not fit the players' status table");
    data = testsupport::makeSimData({160});
    data->course = CourseRing{};
    EXPECT_EQ(setUpFailure(raceConfigFor(0), *data), "set-up: the course has no nodes");
    data = testsupport::makeSimData({160});
    EXPECT_EQ(setUpFailure(raceConfigFor(7), *data), "set-up: the line-up does not fit the lists of the hub");
}

TEST(RaceSetUp, AGridOffsetOffTheRingPlacesNoCar) {
    // (first node + grid offset + n) mod n would be negative: the set-up
    // refuses the race instead of looking the node up.
    auto data = testsupport::makeSimData({160});
    // Mode 3 has no computer-driven cars, so the fault must come from the player's car.
    data->startLine.gridOffset = -1000;
    EXPECT_EQ(setUpFailure(raceConfigFor(3), *data), "set-up: a player's car cannot be placed on the course");
    // Back in range, so that the slot offset alone is at fault. Mode 8 has no player, which makes
    // a computer-driven car the first to be placed.
    data->startLine.gridOffset = 2;
    data->startLine.slotOffsets[0] = -400;
    EXPECT_EQ(setUpFailure(raceConfigFor(8), *data), "set-up: a computer-driven car cannot be placed on the course");
}

TEST(RaceSetUp, NodeSearchFindsTheStretchOrFallsBackToItsStart) {
    auto data = testsupport::makeSimData({160});
    const float e = 1.0f / 16.0f;
    // A point at a fractional node number, with nodes 360 / 160 = 2.25 degrees apart: node 5.5
    // lies at 12.375 degrees, halfway between nodes 5 and 6.
    auto pointAt = [](double node, double radius) {
        const double a = 2.0 * 3.14159265358979 * node / 160.0;
        return std::pair{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))};
    };
    struct Case {
        double at;
        std::int32_t start, found;
    };
    // The answer is the lower node of the stretch that holds the point. The search works outwards
    // from the start on both sides and wraps at the ring's end, so 159.5 is found from node 3.
    // With 30 steps it reaches about 15 nodes either way; beyond that it answers the start node.
    const Case cases[] = {
        {5.5, 0, 5},   {5.5, 10, 5}, {5.5, 5, 5}, {159.5, 3, 159}, {80.5, 0, 0}, // 80 nodes away: beyond 30 steps
        {35.5, 0, 0},  {30.5, 0, 0}, // to and fro, the 30th step ends at -15 and the 29th at +15
        {14.5, 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point at " << c.at << " from " << c.start);
        const auto [px, pz] = pointAt(c.at, 161.0);
        EXPECT_EQ(nodeSearch(data->course, e, 0.0f, px, pz, c.start, 30), c.found);
    }
    // A tolerance nothing meets answers the start.
    const auto [px, pz] = pointAt(5.5, 161.0);
    EXPECT_EQ(nodeSearch(data->course, e, 1e9f, px, pz, 2, 30), 2);
}

TEST(RaceSetUp, NodeKindAndStatusClasses) {
    auto data = testsupport::makeSimData({160});
    // Flags nodes 0 to 9, so that the first grid slots stand on flagged nodes and the player's
    // place at node 14 does not.
    for (std::size_t node = 0; node < 10; ++node) data->course.nodeFlags[node] = 1u << 30;
    RaceConfig config = raceConfigFor(0);
    auto state = makeRaceState();
    Events events;
    setUpRace(*state, *data, config, 1, events);
    // Car 1 starts from grid slot 13 (node 14), car 2 from slot 0 (node 1).
    EXPECT_EQ(carWord(*state, 1, 590), 0u);
    EXPECT_EQ(carWord(*state, 2, 590), 3u);
    // For these slots k % 17 is simply k. The two slots past the fourteen cars get -1.
    for (std::size_t k = 0; k < 14; ++k) EXPECT_EQ(state->statusSlots[k].ceiling, static_cast<std::int8_t>(k % 17));
    EXPECT_EQ(state->statusSlots[14].ceiling, -1);
    EXPECT_EQ(state->statusSlots[15].ceiling, -1);
    config.courseSub = 2;
    // The same state is set up a second time, so the old kinds must be overwritten. With courseSub
    // 2 the flags no longer matter: cars on and off the flagged nodes all get 7.
    setUpRace(*state, *data, config, 1, events);
    for (std::uint32_t car = 1; car <= 14; ++car) EXPECT_EQ(carWord(*state, car, 590), 7u);
}

// The grid of a 14-car race on the 160-node ring. Slot g lies between nodes
// g + 1 and g + 2 (forward) or n - 3 - g and n - 2 - g (reverse), so the
// search settles on the lower of them and the progress is minus the length
// from the start line back to it. The positions are golden.
struct GridCar {
    // Hexadecimal floats write the value exactly, so the tables lose nothing to decimal rounding.
    float x, z, heading;
};
// Rows are in car order, not slot order: row 0 is car 1 in the last slot, 13, and row 1 is car 2
// in slot 0. From one slot to the next the heading falls by one node's angle, 2 pi / 160 or about
// 0.0393.
const GridCar kForwardGrid[14] = {
    {0x1.094c66p+7f, 0x1.518026p+6f, 0x1.005a9ep+0f}, {0x1.466edp+7f, 0x1.3220dp+3f, 0x1.830b52p+0f},
    {0x1.397bb2p+7f, 0x1.eadeaep+3f, 0x1.78fdbap+0f}, {0x1.43ea8ap+7f, 0x1.643b6ap+4f, 0x1.6ef024p+0f},
    {0x1.36182ap+7f, 0x1.b831a2p+4f, 0x1.64e28cp+0f}, {0x1.3f6708p+7f, 0x1.169a16p+5f, 0x1.5ad4f4p+0f},
    {0x1.30cb3p+7f, 0x1.3c1e94p+5f, 0x1.50c75cp+0f},  {0x1.38eb64p+7f, 0x1.795ebep+5f, 0x1.46b9c4p+0f},
    {0x1.299d28p+7f, 0x1.9a3168p+5f, 0x1.3cac2cp+0f}, {0x1.3081dep+7f, 0x1.d9cfc8p+5f, 0x1.329e94p+0f},
    {0x1.209966p+7f, 0x1.f5bcdp+5f, 0x1.2890fcp+0f},  {0x1.2637bap+7f, 0x1.1baa7ep+6f, 0x1.1e8364p+0f},
    {0x1.15ce22p+7f, 0x1.271828p+6f, 0x1.1475cep+0f}, {0x1.1a1d38p+7f, 0x1.48ad62p+6f, 0x1.0a6836p+0f},
};
// Same row order as the forward table, with negative headings because the cars face the other way
// round the ring.
const GridCar kReverseGrid[14] = {
    {0x1.00c92p+7f, -0x1.6839f6p+6f, -0x1.ec9a1p-1f},   {0x1.436f5ep+7f, -0x1.0069bp+4f, -0x1.78fdb8p+0f},
    {0x1.360c58p+7f, -0x1.594566p+4f, -0x1.6ef028p+0f}, {0x1.3ff04ap+7f, -0x1.cbe21p+4f, -0x1.64e288p+0f},
    {0x1.31ba4cp+7f, -0x1.0e079p+5f, -0x1.5ad4f8p+0f},  {0x1.3a784p+7f, -0x1.4a424ep+5f, -0x1.50c758p+0f},
    {0x1.2b85b8p+7f, -0x1.6dc23ap+5f, -0x1.46b9c8p+0f}, {0x1.330fdep+7f, -0x1.ac8a5p+5f, -0x1.3cac28p+0f},
    {0x1.237864p+7f, -0x1.cb3b9ap+5f, -0x1.329e98p+0f}, {0x1.29c2d6p+7f, -0x1.0616f8p+6f, -0x1.2890f8p+0f},
    {0x1.199f08p+7f, -0x1.12f016p+6f, -0x1.1e8368p+0f}, {0x1.1e9fd8p+7f, -0x1.344b2p+6f, -0x1.1475c8p+0f},
    {0x1.0e092ep+7f, -0x1.3e906cp+6f, -0x1.0a6838p+0f}, {0x1.11b878p+7f, -0x1.6098b2p+6f, -0x1.005a98p+0f},
};

TEST(RaceSetUp, GoldenGridForwardAndReverse) {
    // With this environment variable set, the test also prints rows in the form of the tables
    // above, forward first. The comparisons still run.
    const bool dump = std::getenv("VARNEL_DUMP_GRID") != nullptr;
    for (const bool reverse : {false, true}) {
        SCOPED_TRACE(reverse ? "reverse" : "forward");
        RaceConfig config = raceConfigFor(0);
        config.reverse = reverse ? 1 : 0;
        auto data = testsupport::makeSimData({160});
        // Reverse needs both the flag in the configuration and a start line made for that
        // direction.
        if (reverse) data->startLine = testsupport::reverseStartLine(160);
        auto state = makeRaceState();
        Events events;
        setUpRace(*state, *data, config, 1, events);
        const GridCar* golden = reverse ? kReverseGrid : kForwardGrid;
        for (std::uint32_t car = 1; car <= 14; ++car) {
            SCOPED_TRACE(testing::Message() << "car " << car);
            // The player in car 1 starts last. Cars 2 to 14 take slots 0 to 12.
            const std::int32_t slot = car == 1 ? 13 : static_cast<std::int32_t>(car) - 2;
            // Car 1 stands at node 14 forward and 160 - 3 - 13 = 144 in reverse; car 2 at nodes 1
            // and 157.
            const std::int32_t node = reverse ? 160 - 3 - slot : slot + 1;
            EXPECT_EQ(static_cast<std::int32_t>(carWord(*state, car, 73)), node);
            EXPECT_EQ(static_cast<std::int32_t>(carWord(*state, car, 74)), node);
            // Forward the start node's own segment counts too.
            EXPECT_EQ(static_cast<std::int32_t>(carWord(*state, car, 83)), -256 * (2 + slot));
            EXPECT_EQ(carWord(*state, car, 89), carWord(*state, car, 83));
            const float x = carFloat(*state, car, 4), z = carFloat(*state, car, 6), heading = carFloat(*state, car, 9);
            // The car's scaled position is the placement scale 16 times its own.
            EXPECT_EQ(carFloat(*state, car, 0), 16.0f * x);
            EXPECT_EQ(carFloat(*state, car, 3), 16.0f);
            if (dump) std::printf("    {%af, %af, %af},\n", x, z, heading);
            const GridCar& g = golden[car - 1];
            // Compares bits and allows no tolerance: a rounding change in the last place fails,
            // and so would a zero of the other sign.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(g.x));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(z), std::bit_cast<std::uint32_t>(g.z));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(heading), std::bit_cast<std::uint32_t>(g.heading));
        }
    }
}

TEST(RaceSetUp, CarSoundHandles) {
    SoundDriverState driver{};
    SoundTables tables;
    // One filled entry at index 3, to see it copied into the state's car at the same index.
    tables.carSlots[3] = {1, 7, 2};
    carSoundSetUp(driver, tables);
    const CarsSoundState& cars = driver.cars;
    EXPECT_EQ(cars.engineSlots[0][0].lastSet, -1);
    // Handles are given out in one run from 50. The engine block is 2 x 20 slots of 2 rows of 16,
    // so slot [0][1] row 1 begins at 50 + 16 x 3 = 98 and the block ends at 50 + 1280 - 1 = 1329.
    // A change to one block's size moves the handles of the blocks after it.
    EXPECT_EQ(cars.engineSlots[0][0].engineHandles[0][0], 50);
    EXPECT_EQ(cars.engineSlots[0][1].engineHandles[1][0], 50 + 16 * 3);
    EXPECT_EQ(cars.engineSlots[1][19].engineHandles[1][15], 1329);
    // Eight handles for each of twenty cars: 1330 + 8 x 19 + 7 = 1489. One extra handle per car
    // follows, up to 1509.
    EXPECT_EQ(cars.carSlots[0].rowHandles[0], 1330);
    EXPECT_EQ(cars.carSlots[19].rowHandles[7], 1489);
    EXPECT_EQ(cars.carSlots[19].extraHandle, 1509);
    // The first two cars take skid handles 1510 and 1511. Car 2 gets 0 and uses up no number, so
    // the hit handles begin at 1512 and end at 1531.
    EXPECT_EQ(cars.carSlots[1].skidHandle, 1511);
    EXPECT_EQ(cars.carSlots[2].skidHandle, 0);
    EXPECT_EQ(cars.carSlots[19].hitHandle, 1531);
    EXPECT_EQ(cars.carSlots[19].scrapeHandle, 1551);
    // Node, timer and pass-by car start at -1 because 0 could be taken for a real value.
    EXPECT_EQ(cars.carSlots[4].kerbNode, -1);
    EXPECT_EQ(cars.carSlots[4].kerbTimer, -1);
    EXPECT_EQ(cars.passBys[3].car, -1);
    EXPECT_EQ(cars.passBys[3].handle, 1555);
    EXPECT_EQ(cars.surfaceHandle, 1556);
    EXPECT_EQ(cars.windHandles[1], 1558);
    EXPECT_EQ(cars.cars[3].present, 1);
    EXPECT_EQ(cars.cars[3].model, 7);
    EXPECT_EQ(cars.cars[3].carClass, 2);
}

} // namespace
} // namespace varnel::sim
