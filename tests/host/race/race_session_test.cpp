/*
 * Builds races from made-up data and steps them with neutral pads to check set-up, ticking,
 * faults, restart and the facts a session hands out. Most tests get a session from makeSession and
 * feed it inputFor(tick), counting up from 0. Several write straight into the session's state
 * between steps, because the next step or query reads that same state. A fault ends a session for
 * good until restart, so tests that go on after one either restart or build another. Hashes of
 * state and events stand in for comparing whole races.
 */
#include "core/hash.hpp"
#include "host/race/pad_words.hpp"
#include "host/race/race_session.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"

#include "support/sim_builders.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace varnel::host {
namespace {

using testsupport::defaultTestRaceConfig;
using testsupport::makeSimData;
using testsupport::makeViewData;

// Fits the loaded bodies to the configuration first, so a test may change the cars without meeting
// the check that drawn and loaded models agree. Tests that are after a refusal call
// makeRaceSession themselves.
std::unique_ptr<RaceSession> makeSession(const sim::RaceConfig& config = defaultTestRaceConfig()) {
    auto data = makeSimData();
    testsupport::fitBodiesToRace(*data, config);
    auto made = makeRaceSession(config, data, makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    return std::move(made.value);
}

// The tick number is added to the start word 1000, so tick 1 runs with the tick word 1001.
sim::TickInput inputFor(std::uint32_t tick) { return sim::TickInput::make(1000, neutralPads(false), tick); }

TEST(RaceSession, RefusesWithoutDataOrProjectionScale) {
    std::unique_ptr<sim::SimData> none;
    auto made = makeRaceSession(defaultTestRaceConfig(), none, makeViewData());
    EXPECT_EQ(made.error, "the race has no data");
    // NaN needs its own case: every ordered comparison with it is false, so a check written as
    // scale <= 0 would let it through.
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // Made again for each scale, since even a refused call takes the data and leaves the
        // pointer null.
        auto data = makeSimData();
        auto view = makeViewData();
        view.projectionScale = scale;
        auto refused = makeRaceSession(defaultTestRaceConfig(), data, view);
        EXPECT_EQ(refused.error, "the game's constants give the camera no projection scale");
        EXPECT_EQ(data, nullptr) << "the race data is taken on every path";
    }
}

TEST(RaceSession, SetUpFaultIsReported) {
    auto config = defaultTestRaceConfig();
    config.mode = 7;
    auto data = makeSimData();
    auto made = makeRaceSession(config, data, makeViewData());
    EXPECT_FALSE(made.ok);
    // No writer produces mode 7: the hub's lists have no line-up for it.
    EXPECT_EQ(made.error, "the set-up refused the race: set-up: the line-up does not fit the lists of the hub");
}

TEST(RaceSession, TheDrawnModelsMustBeTheLoadedOnes) {
    // The last of the 14 cars is drawn as a model the race data did not load.
    auto config = defaultTestRaceConfig();
    // Index 13 is the fourteenth car. The bodies are not fitted to the configuration here, so the
    // data still holds model 0 for it.
    config.carModels[13] = 6;
    auto data = makeSimData();
    auto made = makeRaceSession(config, data, makeViewData());
    EXPECT_EQ(made.error, "car 13 is drawn as model 6 but its body and anchors were loaded from model 0");
    // Beyond the race's cars nothing is compared (time attack keeps the
    // configuration's count of cars).
    config.mode = 2;
    // With 13 cars the last index compared is 12, so the odd model left at index 13 no longer
    // matters.
    config.carCount = 13;
    data = makeSimData();
    EXPECT_TRUE(makeRaceSession(config, data, makeViewData()).ok);
}

TEST(RaceSession, TheSetUpsEventsComeWithTheFirstTickOnly) {
    // With sound the set-up starts the race's music: track 0 + 2 x (2 + 12).
    auto data = makeSimData();
    // The list is filled up to 28 streams so that the stream expected below, 27, is its last valid
    // index.
    data->sound = test::driverTables();
    while (data->sound.streamExtents.size() < 28) data->sound.streamExtents.push_back({0, 16});
    auto made = makeRaceSession(defaultTestRaceConfig(), data, makeViewData());
    ASSERT_TRUE(made.ok) << made.error;
    RaceSession& session = *made.value;
    auto prepares = [&session] {
        std::size_t count = 0;
        for (const sim::SoundCommand& command : session.tickEvents().sounds)
            if (const auto* prepare = std::get_if<sim::PrepareMusic>(&command)) {
                EXPECT_EQ(prepare->streamId, 27u);
                ++count;
            }
        return count;
    };
    ASSERT_TRUE(session.step(inputFor(0)).ok);
    EXPECT_EQ(prepares(), 1u);
    ASSERT_TRUE(session.step(inputFor(1)).ok);
    // Each tick's events replace those of the tick before. If the set-up's events stayed in the
    // list, the music would be prepared again on every tick.
    EXPECT_EQ(prepares(), 0u);
}

TEST(RaceSession, SetUpFillsTheHubFromTheConfiguration) {
    const auto session = makeSession();
    const auto& hubWords = session->state().hub;
    EXPECT_EQ(hubWords[sim::hub::carCount], 14u);
    EXPECT_EQ(hubWords[sim::hub::playerCount], 1u);
    EXPECT_EQ(hubWords[sim::hub::computerCount], 13u);
    EXPECT_EQ(hubWords[sim::hub::playerCars], 1u);
    // Car numbers count from 1: the player has car 1 and the 13 computer cars are 2 to 14, so slot
    // 12 holds 14.
    EXPECT_EQ(hubWords[sim::hub::computerCars + 12], 14u);
    EXPECT_EQ(hubWords[sim::hub::lapThreshold], 3u);
    EXPECT_EQ(session->state().libraryRandom, 1u);
    EXPECT_EQ(session->libraryRandom(), 1u);
}

TEST(RaceSession, TickWordAndFrameRotation) {
    auto session = makeSession();
    ASSERT_TRUE(session->step(inputFor(0)).ok);
    EXPECT_EQ(session->state().hub[sim::hub::tickWord], 1000u);
    // After the first tick both frames are the same, so whoever blends between them does not start
    // from an all-zero frame.
    EXPECT_EQ(session->previousFrame(), session->currentFrame());
    EXPECT_EQ(session->currentFrame().views[0].raceClock, session->state().hub[sim::hub::rulesClock]);
    // Copied before the next step, which moves the current frame to the previous one and writes a
    // new current one.
    const auto first = std::make_unique<sim::FrameFacts>(session->currentFrame());
    ASSERT_TRUE(session->step(inputFor(1)).ok);
    EXPECT_EQ(session->state().hub[sim::hub::tickWord], 1001u);
    EXPECT_EQ(session->previousFrame(), *first);
    EXPECT_EQ(session->currentFrame().views[0].raceClock, session->state().hub[sim::hub::rulesClock]);
    EXPECT_EQ(session->ticks(), 2u);
}

TEST(RaceSession, FaultInSixthTickEndsTheSession) {
    auto session = makeSession();
    for (std::uint32_t tick = 0; tick < 5; ++tick) ASSERT_TRUE(session->step(inputFor(tick)).ok);
    // A car list naming no car makes the tick's loop fault.
    session->state().hub[sim::hub::computerCars + 3] = 15;
    const auto refused = session->step(inputFor(5));
    EXPECT_EQ(refused.error, "a function refused at tick 5: a ref: names no car of the pool");
    // Five ticks were finished. The one that faulted is not counted.
    EXPECT_EQ(session->ticks(), 5u);
    // Slot 3 gets back the car it had, number 5, so the state is sound again. The step is refused
    // all the same, because the session remembers its end and puts the first fault's text behind
    // "the race ended".
    session->state().hub[sim::hub::computerCars + 3] = 5;
    EXPECT_EQ(session->step(inputFor(6)).error,
              "the race ended: a function refused at tick 5: a ref: names no car of the pool");
}

// Each case asks for one car more than the list has room for. The first half expects the complaint
// about room. The second also spoils the last valid entry and expects that fault instead, which
// shows that the full list is worked through before the count is refused.
TEST(RaceSession, CarListsBeyondTheirRoomFaultAfterTheFullLists) {
    // A third player car after two stepped; a fourteenth computer car after
    // thirteen. A bad car number in the full list would fault first.
    struct Case {
        std::size_t countWord;
        std::uint32_t count;
        std::size_t listWord;
        std::uint32_t full;
    };
    for (const Case& c : {Case{sim::hub::playerCount, 3, sim::hub::playerCars, 2},
                          Case{sim::hub::computerCount, 14, sim::hub::computerCars, 13}}) {
        auto session = makeSession();
        auto& hubWords = session->state().hub;
        for (std::uint32_t i = 0; i < c.full; ++i) hubWords[c.listWord + i] = i + 1;
        hubWords[c.countWord] = c.count;
        EXPECT_EQ(session->step(inputFor(0)).error,
                  "a function refused at tick 0: tick: a list of cars is beyond its room");
        hubWords[c.listWord + c.full - 1] = 0;
        // The faulted session would refuse any further step, so the changed hub is copied into a
        // new session made from the same configuration.
        auto again = makeSession();
        again->state().hub = hubWords;
        EXPECT_EQ(again->step(inputFor(0)).error, "a function refused at tick 0: a ref: names no car of the pool");
    }
}

TEST(RaceSession, LibraryRandomOnlyBeforeTheFirstTick) {
    auto session = makeSession();
    ASSERT_TRUE(session->carryLibraryRandom(99).ok);
    EXPECT_EQ(session->state().libraryRandom, 99u);
    ASSERT_TRUE(session->step(inputFor(0)).ok);
    EXPECT_EQ(session->carryLibraryRandom(5).error,
              "the library's random state is carried into a race before its first tick, and "
              "this one has run 1");
    // A restart sets the tick count back to 0, which opens the way for carrying the random state
    // again. It also raises the view generation from 1 to 2.
    ASSERT_TRUE(session->restart().ok);
    EXPECT_TRUE(session->carryLibraryRandom(5).ok);
    EXPECT_EQ(session->config().viewGeneration, 2u);
}

// The carried camera state is the flyover camera's shake: zero in a race of
// its own and after a restart, the two floats in memory order when handed in.
TEST(RaceSession, TheCarriedCameraIsTheFlyoversShake) {
    auto session = makeSession();
    EXPECT_EQ(session->carriedCamera(), CarriedCamera{});
    // Two little-endian floats: 00 00 C0 3F is 0x3FC00000, which is 1.5, and 00 00 20 C1 is
    // 0xC1200000, which is -10.
    session->setCarriedCamera({0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0xC1});
    EXPECT_EQ(session->view().flyoverShake, (std::array<float, 2>{1.5f, -10.0f}));
    ASSERT_TRUE(session->step(inputFor(0)).ok);
    EXPECT_EQ(session->carriedCamera(), (CarriedCamera{0, 0, 0xC0, 0x3F, 0, 0, 0x20, 0xC1}))
        << "the test course's flyover shots do not shake";
    ASSERT_TRUE(session->restart().ok);
    EXPECT_EQ(session->carriedCamera(), CarriedCamera{});
}

// Spoils as much as it can reach, namely hub, fade, recording and end text, then restarts and
// compares with a session that was never stepped. State added to the session later needs a line on
// both sides of the restart.
TEST(RaceSession, RestartReturnsToTheStateAfterConstruction) {
    auto config = defaultTestRaceConfig();
    config.mode = 8;
    auto fresh = makeSession(config);
    auto session = makeSession(config);
    ASSERT_TRUE(session->step(inputFor(0)).ok);
    session->fadeOut();
    session->state().hub[300] = 5;
    // The simulation writes the replay run through the tick input's pointer.
    auto& run = const_cast<sim::ReplayRun&>(session->replayRun());
    run.recordingKept = 1;
    run.playing = 1;
    run.fade = {2, 40, 1};
    run.fadeColour = {1, 2, 3};
    run.fadeAlpha = 64;
    run.tapes[1].assign(100, 7);
    run.startSignals.resize(3);
    run.snapshot[4].speed = 3.0f;
    // Car number 15 does not exist, so the next step faults and leaves an end text for the restart
    // to clear.
    session->state().hub[sim::hub::computerCars] = 15;
    ASSERT_FALSE(session->step(inputFor(1)).ok);
    ASSERT_FALSE(session->endText().empty());

    ASSERT_TRUE(session->restart().ok);
    EXPECT_EQ(session->ticks(), 0u);
    EXPECT_TRUE(session->endText().empty());
    // The one thing that moves on instead of going back. The state hash below must match all the
    // same, so the generation cannot be part of it.
    EXPECT_EQ(session->config().viewGeneration, fresh->config().viewGeneration + 1);
    EXPECT_EQ(session->tickHashes().stateHash, fresh->tickHashes().stateHash);
    EXPECT_EQ(session->view().fade.kind, 0);
    EXPECT_EQ(session->view().fade.ticksLeft, 120);
    EXPECT_EQ(session->previousFrame(), sim::FrameFacts{});
    EXPECT_EQ(session->currentFrame(), sim::FrameFacts{});
    EXPECT_EQ(run.recordingKept, 0);
    EXPECT_EQ(run.playing, 0);
    EXPECT_EQ(run.fade, sim::ReplayFade{});
    EXPECT_EQ(run.fadeColour, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(run.fadeAlpha, 0);
    EXPECT_TRUE(run.tapes[1].empty());
    // clear() alone would empty the tape but keep its capacity, so the storage has to be given up
    // as well.
    EXPECT_EQ(run.tapes[1].capacity(), 0u) << "the tapes' storage is released";
    EXPECT_TRUE(run.startSignals.empty());
    EXPECT_EQ(run.snapshot[4].speed, 0.0f);
    EXPECT_TRUE(session->step(inputFor(0)).ok);
}

TEST(RaceSession, ReplayRefusals) {
    auto session = makeSession();
    EXPECT_EQ(session->stepReplay(inputFor(0)).error, "no replay is playing");
    // The end flag by itself is not enough to start a replay: this race has recorded nothing.
    session->state().endFlag = 1;
    EXPECT_EQ(session->startReplay(inputFor(0), 0).error,
              "the replay cannot start: the race has not been left, has no recording or one is "
              "playing");
    EXPECT_FALSE(session->replayAvailable());
}

TEST(RaceSession, FadeOutAndFacts) {
    auto session = makeSession();
    EXPECT_EQ(session->view().fade.kind, 0);
    EXPECT_EQ(session->view().fade.ticksLeft, 120);
    EXPECT_EQ(session->view().first.carry.height, session->view().second.carry.height);
    session->fadeOut();
    EXPECT_EQ(session->view().fade.kind, 2);
    session->state().cars[0].distance = -250;
    session->state().cars[0].lapCount = 2;
    session->state().cars[0].place = 4;
    // -250 divided by 100 is cut off toward zero and gives -2, where rounding down would give -3.
    EXPECT_EQ(session->playerDistance(), -2);
    EXPECT_EQ(session->resultFacts().firstLapCount, 2);
    EXPECT_EQ(session->resultFacts().firstPlace, 4);
    // The numbers just outside 1 to 14. The distance comes back empty while the result facts fall
    // back to zeros, so callers can tell "no car" only from the distance.
    for (std::uint32_t bad : {0u, 15u}) {
        session->state().hub[sim::hub::playerCars] = bad;
        EXPECT_FALSE(session->playerDistance().has_value());
        EXPECT_EQ(session->resultFacts().firstLapCount, 0);
        EXPECT_EQ(session->resultFacts().firstPlace, 0);
    }
}

// The race-side facts word by word, from hub words that each hold 1000 plus
// their number.
TEST(RaceSession, RaceFactsTakeTheirWordsInTheScreensOrder) {
    sim::RaceConfig config = testsupport::defaultTestRaceConfig();
    config.surfaceWord = 77;
    config.classWord = 55;
    auto session = makeSession(config);
    auto& hub = session->state().hub;
    // Makes each expected value name its source: 1594 can come only from hub word 594.
    for (std::size_t k = 1; k < hub.size(); ++k) hub[k] = static_cast<std::uint32_t>(1000 + k);
    hub[sim::hub::modeWord] = 6;
    hub[sim::hub::playerCars] = 3;
    session->state().cars[2].distance = -4321;
    session->state().cars[2].lapCount = 5;

    // Words 85 to 87 are not filled in below and must stay zero.
    std::array<std::uint32_t, 88> expected{};
    expected[0] = 6;
    expected[1] = 1006;
    expected[2] = 1007;
    expected[3] = 1594;
    expected[4] = 1596;
    expected[5] = 1574;
    expected[6] = 1001;
    // These come from the configuration's surface word, and word 72 from its class word, not from
    // the hub.
    expected[7] = 77;
    for (std::uint32_t k = 0; k < 64; ++k) expected[8 + k] = 1152 + k;
    expected[72] = 55;
    expected[73] = 1047;
    // Car number 3 is cars[2]. Its negative distance is carried as the same 32 bits unsigned,
    // 4294962975.
    expected[74] = static_cast<std::uint32_t>(-4321);
    expected[75] = 5;
    expected[76] = 1598;
    // The hub's words 598 and 597 are taken in reverse order here.
    expected[77] = 1597;
    expected[78] = 0; // hub word 595 is above 594
    const std::uint32_t tail[] = {1577, 1578, 1579, 1264, 1265, 1266};
    for (std::size_t k = 0; k < 6; ++k) expected[79 + k] = tail[k];
    EXPECT_EQ(session->raceFacts().words, expected);

    // Makes word 595 equal to word 594, which is 1594, so a tie already sets the flag. Above, 1595
    // against 1594 left it at 0.
    hub[595] = 1594; // the second player ahead in a two-player race
    EXPECT_EQ(session->raceFacts().words[78], 1u);
    hub[sim::hub::modeWord] = 0;
    EXPECT_EQ(session->raceFacts().words[78], 0u) << "only in mode 6";
    hub[sim::hub::playerCars] = 15;
    EXPECT_EQ(session->raceFacts().words[74], 0u) << "no player car";
    EXPECT_EQ(session->raceFacts().words[75], 0u);
}

TEST(RaceSession, EndReasons) {
    // Whole values are matched, not single bits: 0x20001 lies between two known reasons and still
    // gives 0, as any value without a reason here does.
    EXPECT_EQ(endReasonOf(0x20000), 3);
    EXPECT_EQ(endReasonOf(0x20002), 2);
    EXPECT_EQ(endReasonOf(0x20003), 1);
    EXPECT_EQ(endReasonOf(0x50001), 4);
    EXPECT_EQ(endReasonOf(0x20001), 0);
    EXPECT_EQ(endReasonOf(0), 0);
}

// Folds both hashes of every tick, as the run's hash does.
std::uint64_t raceHash(const sim::RaceConfig& config, int ticks) {
    auto session = makeSession(config);
    std::uint64_t hash = core::kFnv1a64Basis;
    for (int tick = 0; tick < ticks; ++tick) {
        const auto stepped = session->step(inputFor(static_cast<std::uint32_t>(tick)));
        EXPECT_TRUE(stepped.ok) << stepped.error;
        const TickHashes hashes = session->tickHashes();
        hash = core::fnv1a64(&hashes.stateHash, 8, hash);
        hash = core::fnv1a64(&hashes.eventsHash, 8, hash);
    }
    return hash;
}

TEST(RaceSession, BuilderRaceTwiceHashesEqual) {
    const auto config = defaultTestRaceConfig();
    const std::uint64_t first = raceHash(config, 600);
    EXPECT_EQ(first, raceHash(config, 600));
    auto otherSeed = config;
    otherSeed.seed = 2;
    // Equal hashes would prove little if the hash took no notice of the race, so a changed seed
    // and a changed lap threshold must each give another one.
    EXPECT_NE(first, raceHash(otherSeed, 600));
    auto otherLaps = config;
    otherLaps.lapThreshold = 4;
    EXPECT_NE(first, raceHash(otherLaps, 600));
}

TEST(RaceSession, FramesCarryTheSetUpsViewWords) {
    auto config = defaultTestRaceConfig();
    config.viewWord = 12; // the HUD's kind
    // Four little-endian words: 3, 1, 9 and 2. The first two are the player words A and B checked
    // below, and since all four differ, reading at a wrong offset would show.
    config.viewBytes = {3, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0};
    auto session = makeSession(config);
    ASSERT_TRUE(session->step(inputFor(0)).ok);
    const sim::ViewFacts& view = session->currentFrame().views[0];
    EXPECT_EQ(view.raceWord, 1u) << "the view generation";
    EXPECT_EQ(view.hud.kind, 12u);
    EXPECT_EQ(view.hud.playerWordA, 3u);
    EXPECT_EQ(view.hud.playerWordB, 1u);
    ASSERT_TRUE(session->restart().ok);
    ASSERT_TRUE(session->step(inputFor(0)).ok);
    EXPECT_EQ(session->currentFrame().views[0].raceWord, 2u);
}

} // namespace
} // namespace varnel::host
