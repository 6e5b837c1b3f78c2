/*
 * Drives a test race through its outer entries: queryRace, which completes the first player's laps
 * on request, then tickCore, tickRace and tickDemo. racingRace() gives a race in phase 3, where a
 * finish request can be accepted, and tick() runs one step with the next tick word. The tests set
 * hub words, cars or view fields, run a step and check both what changed and what did not, by
 * state hash or by comparing bytes. State, view and ReplayRun live on between ticks, so the order
 * of the ticks within a test matters.
 */
#include "sim/race/race_entries.hpp"

#include "sim/race/race_rules.hpp"
#include "sim/race/race_step.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/view/demo_camera.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using testsupport::raceConfigFor;
using testsupport::setUpTestRace;
using testsupport::TestRace;

// A race of `mode` set up, ticked twice in its flyover, then racing.
TestRace racingRace(std::int32_t mode = 0) {
    TestRace race = setUpTestRace(raceConfigFor(mode));
    testsupport::stepTicks(race, 2);
    // The three phase words are set together, so the next tick finds no phase change asked for or
    // just made.
    for (std::size_t w : {hub::phase, hub::askedPhase, hub::lastPhase}) race.state->hub[w] = 3;
    return race;
}

// hub::playerCars holds a car number counted from 1, so the index is one less; a word of 0 would
// wrap.
CarRecord& firstPlayer(TestRace& race) { return race.state->cars[race.state->hub[hub::playerCars] - 1]; }

// Each call clears the events and overwrites the input's tick word with the running count, so a
// test can pass the same input again and still give a fresh word.
void tick(TestRace& race, TickInput input) {
    race.events.clear();
    input.tickWord = race.ticks++;
    tickRace(*race.state, *race.data, race.viewData, race.view, race.controls, input, race.events);
}

// ---- The finish request ---------------------------------------------------

TEST(FinishRequest, OnLapOneOfThreeFillsTheLapsWithTheFloorAndFinishesNextTick) {
    TestRace race = racingRace();
    RaceState& state = *race.state;
    ASSERT_EQ(state.hub[hub::lapThreshold], 3u);
    CarRecord& car = firstPlayer(race);
    car.lapCount = 1;
    // Ring distance and rank key start 200 apart, so the checks below can tell that both move by
    // the same amount.
    car.ringDistance = 1000;
    car.rankKey = 1200;
    const FinishRequestResult answer = queryRace(state, *race.data);
    EXPECT_FALSE(answer.refused);
    EXPECT_EQ(answer.length, 0u);
    // On lap 1 no lap is driven yet, so each lap takes the floor of 3600 ticks and the last one
    // tick less: 3599 * 1000 / 60 = 59983.3, stored as 59983.
    const std::uint32_t ticks[] = {3600, 3600, 3599};
    const std::uint32_t times[] = {60000, 60000, 59983}; // ticks of 1/60 s in thousandths
    for (std::size_t l = 0; l < 3; ++l) {
        EXPECT_EQ(state.hub[hub::lapTicks + l], ticks[l]) << l;
        EXPECT_EQ(state.hub[hub::lapTable + l], times[l]) << l;
    }
    EXPECT_EQ(car.lapCount, 3);
    // The car is moved whole rings on, past every other car and the last lap.
    const std::int32_t ring = race.data->course.ringLength;
    EXPECT_EQ((car.ringDistance - 1000) % ring, 0);
    EXPECT_EQ(car.rankKey - 1200, car.ringDistance - 1000);
    EXPECT_GE(car.ringDistance, 3 * ring);
    for (std::uint32_t i = 0; i < state.hub[hub::carCount]; ++i) {
        const std::uint32_t reference = state.hub[hub::raceCars + i];
        if (reference != state.hub[hub::playerCars]) {
            EXPECT_GE(car.rankKey, state.cars[reference - 1].rankKey);
        }
    }
    // The next tick's rules finish the player's race.
    tick(race, {});
    EXPECT_EQ(state.hub[hub::askedPhase], 4u);
    EXPECT_EQ(state.endReason, 0x20003);
}

TEST(FinishRequest, TheAverageOfTheLapsDriven) {
    struct Case {
        std::int32_t lap;
        std::uint32_t lap1, lap2, lap3;
        std::uint32_t out3, out4, out5;
    };
    // On lap 3 of 5, laps 1 and 2 average (5000 + 4000) / 2 = 4500. Lap 4 takes that and lap 5 one
    // tick less; lap 3 takes it when its own 100 is shorter. With 2000 and 3000 the average is
    // 2500, so 3600 replaces it.
    const Case cases[] = {
        {3, 5000, 4000, 100, 4500, 4500, 4499},  // the current lap takes the average when shorter
        {3, 5000, 4000, 9000, 9000, 4500, 4499}, // and keeps its own when longer
        {3, 2000, 3000, 0, 3600, 3600, 3599},    // the average is at least 3,600
        {0, 9, 9, 9, 3600, 3600, 3599},          // lap 0 counts as lap 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lap " << c.lap << " laps " << c.lap1 << " " << c.lap2);
        TestRace race = racingRace();
        RaceState& state = *race.state;
        state.hub[hub::lapThreshold] = 5;
        firstPlayer(race).lapCount = c.lap;
        state.hub[hub::lapTicks + 0] = c.lap1;
        state.hub[hub::lapTicks + 1] = c.lap2;
        state.hub[hub::lapTicks + 2] = c.lap3;
        ASSERT_FALSE(queryRace(state, *race.data).refused);
        // Lap 0 is treated as lap 1 with no lap driven, so all five entries are rewritten. In the
        // other cases laps 1 and 2 are already driven and keep their ticks.
        if (c.lap == 0) {
            EXPECT_EQ(state.hub[hub::lapTicks + 0], 3600u);
            EXPECT_EQ(state.hub[hub::lapTicks + 1], 3600u);
        } else {
            EXPECT_EQ(state.hub[hub::lapTicks + 0], c.lap1);
            EXPECT_EQ(state.hub[hub::lapTicks + 1], c.lap2);
        }
        EXPECT_EQ(state.hub[hub::lapTicks + 2], c.out3);
        EXPECT_EQ(state.hub[hub::lapTicks + 3], c.out4);
        EXPECT_EQ(state.hub[hub::lapTicks + 4], c.out5);
        EXPECT_EQ(firstPlayer(race).lapCount, 5);
    }
}

TEST(FinishRequest, RefusalsLeaveTheStateAsItWas) {
    struct Case {
        std::function<void(TestRace&)> make;
        const char* text;
        std::size_t length;
    };
    // Each case breaks one condition of a race that would otherwise be accepted, except the
    // two-player one, which breaks two and so fixes which check comes first. The length is the
    // number of characters in the text without an ending zero: "the race has ended" is 18.
    const Case cases[] = {
        {[](TestRace& r) { r.state->endFlag = 1; }, "the race has ended", 18},
        {[](TestRace& r) { r.state->hub[hub::paused] = 1; }, "the race is paused", 18},
        {[](TestRace& r) { r.state->hub[hub::phase] = 1; },
         "the race is not running (the flyover, the countdown or the finish)", 66},
        {[](TestRace& r) { r.state->hub[hub::askedPhase] = 4; },
         "the race is not running (the flyover, the countdown or the finish)", 66},
        {[](TestRace& r) { r.state->hub[hub::modeWord] = 3; },
         "this mode has no finish by laps to win (Free Run, the 99 trial, the two-player race, Chomper)", 93},
        {[](TestRace& r) { r.state->hub[hub::playerCount] = 0; }, "the race has no single first player", 35},
        // Two players: refused as such, though 50 laps a player would not hold it either.
        {[](TestRace& r) {
             r.state->hub[hub::playerCount] = 2;
             r.state->hub[hub::lapThreshold] = 60;
         },
         "the race has no single first player", 35},
        {[](TestRace& r) { r.state->hub[hub::lapThreshold] = 0; }, "the race has no laps to finish", 30},
        {[](TestRace& r) { firstPlayer(r).lapCount = 4; }, "the car has finished its laps", 29},
        {[](TestRace& r) { r.state->hub[hub::lapThreshold] = 100; }, "the race has more laps than the tables hold", 43},
        {[](TestRace& r) { r.data->course.ringLength = 0; }, "the course has no key ring", 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TestRace race = racingRace();
        c.make(race);
        // The hash is taken after the case's own change, so a difference could only come from
        // queryRace.
        const std::uint64_t before = raceStateHash(*race.state);
        const FinishRequestResult answer = queryRace(*race.state, *race.data);
        EXPECT_TRUE(answer.refused);
        EXPECT_EQ(answer.message(), c.text);
        EXPECT_EQ(answer.length, c.length);
        EXPECT_EQ(raceStateHash(*race.state), before);
    }
    // 99 laps fit the tables.
    TestRace race = racingRace();
    race.state->hub[hub::lapThreshold] = 99;
    EXPECT_FALSE(queryRace(*race.state, *race.data).refused);
}

TEST(FinishRequest, ABadCarOfTheListIsRefusedBeforeAnyTableIsWritten) {
    // Car numbers start at 1, so 0 names no car, and 15 lies past the pool. The bad entry is the
    // sixth of the list, with good cars before it, so a check made while already writing would
    // leave changes for the hash to show.
    for (const std::uint32_t bad : {0u, 15u}) {
        TestRace race = racingRace();
        race.state->hub[hub::raceCars + 5] = bad;
        const std::uint64_t before = raceStateHash(*race.state);
        EXPECT_EQ(simFaultText([&] { queryRace(*race.state, *race.data); }), "a ref: names no car of the pool") << bad;
        EXPECT_EQ(raceStateHash(*race.state), before) << bad;
    }
    TestRace race = racingRace();
    // A mode word of 7 is a fault that throws, unlike a refusal, which comes back as an answer.
    race.state->hub[hub::modeWord] = 7;
    EXPECT_NE(simFaultText([&] { queryRace(*race.state, *race.data); }).find("mode word is 7"), std::string::npos);
}

// ---- The tick ----------------------------------------------------------------

TEST(TickCore, AReplayAskedWithoutARunThrowsAfterThePadsAndTheSound) {
    TestRace race = racingRace();
    RaceState& state = *race.state;
    const std::uint32_t clock = state.hub[hub::phaseTicks];
    TickInput input{};
    input.tickWord = 4321;
    input.pads[0].connected = 1;
    input.pads[0].buttons = pad::kCross;
    // The replay is asked for with replayRun left unset. The fault comes only after the tick word
    // and the pads have been taken, but before the race step, so phaseTicks stays as it was.
    input.replayAsked = 1;
    EXPECT_EQ(
        simFaultText([&] { tickCore(state, *race.data, race.controls, input, SoundListenerPart{}, race.events); }),
        "the replay was asked for and the tick has no ReplayRun to play it from");
    EXPECT_EQ(state.hub[hub::tickWord], 4321u);
    EXPECT_EQ(state.pads[0].held, pad::kCross);   // the pads' step ran
    EXPECT_EQ(state.hub[hub::phaseTicks], clock); // no race step
}

TEST(TickRace, APausedTickRunsThePauseButNoStartSignal) {
    TestRace race = racingRace();
    RaceState& state = *race.state;
    state.hub[hub::paused] = 1;
    state.hub[hub::phaseTicks] = 300; // a start signal would light its sign
    const StartSignal signal = race.view.first.startSignal;
    const std::uint32_t pauseClock = state.hub[hub::pauseClock];
    // A copy from before the tick, so that the byte comparison covers each car whole.
    const auto cars = state.cars;
    tick(race, {});
    EXPECT_EQ(state.hub[hub::pauseClock], pauseClock + 1);
    EXPECT_EQ(race.view.first.startSignal, signal);
    EXPECT_EQ(std::memcmp(cars.data(), state.cars.data(), sizeof(cars)), 0);
    // The tick that resumes skips only the start signal; the next one steps it.
    TickInput resume{};
    // The pause input ends the pause during this tick, which still began paused; that is why the
    // start signal waits one tick more.
    resume.pauseInput = PauseInput::of(1);
    tick(race, resume);
    EXPECT_EQ(state.hub[hub::paused], 0u);
    EXPECT_EQ(race.view.first.startSignal, signal);
    tick(race, {});
    EXPECT_NE(race.view.first.startSignal, signal);
}

TEST(TickRace, TheViewStepsRunEachLiveTickButNotWhilePaused) {
    // The flyover places the first view; past it the one-player race with
    // the mirror option turns the second view's camera to the rear.
    TestRace race = setUpTestRace(raceConfigFor(0));
    race.view.rearMirror = 1;
    tick(race, {});
    EXPECT_EQ(race.view.first.camera.placed, 1);
    EXPECT_EQ(race.view.first.camera.ownNode, 1); // the flyover's node
    EXPECT_EQ(race.view.ring.ticks, 1u);
    EXPECT_EQ(race.view.second.camera.mode, 0); // no mirror in the flyover

    RaceState& state = *race.state;
    for (std::size_t w : {hub::phase, hub::askedPhase, hub::lastPhase}) state.hub[w] = 3;
    tick(race, {});
    EXPECT_EQ(race.view.first.camera.ownNode, 0); // the race camera's
    EXPECT_EQ(race.view.second.camera.mode, 3);
    EXPECT_EQ(race.view.ring.ticks, 2u);

    // Paused: no camera and no ring step.
    state.hub[hub::paused] = 1;
    // A mark of the test's own, part of the copy that the camera must still equal after the tick.
    race.view.first.camera.cutCount = 77;
    const ViewCamera camera = race.view.first.camera;
    tick(race, {});
    EXPECT_EQ(std::memcmp(&race.view.first.camera, &camera, sizeof camera), 0);
    EXPECT_EQ(race.view.ring.ticks, 2u);

    // Without the option, or in the two-player race, there is no mirror.
    for (const std::int32_t mode : {0, 6}) {
        // Mode 0 runs without the option and mode 6 with it, so each lacks one of the two
        // conditions for the mirror.
        TestRace other = setUpTestRace(raceConfigFor(mode));
        other.view.rearMirror = mode == 6 ? 1 : 0;
        tick(other, {});
        EXPECT_EQ(other.view.second.camera.placed, 0) << "view 1 has no flyover";
        for (std::size_t w : {hub::phase, hub::askedPhase, hub::lastPhase}) other.state->hub[w] = 3;
        tick(other, {});
        EXPECT_NE(other.view.second.camera.mode, 3) << mode;
    }
}

TEST(TickRace, AReplayAskedTickChangesNoCamera) {
    TestRace race = racingRace();
    ReplayRun run;
    TickInput live{};
    // The input holds a pointer to run, so its copies share one recording and run must outlive the
    // ticks.
    live.replayRun = &run;
    for (int t = 0; t < 3; ++t) tick(race, live);
    race.state->endFlag = 1; // left, with its recording
    run.recordingKept = 1;
    // A value other than the cleared one, so that the reset to 0 checked at the end can be seen.
    race.view.demoCameraState.view = 3;
    const RaceView before = race.view;
    TickInput ask = live;
    ask.replayAsked = 1;
    tick(race, ask);
    // Unchanged cameras would prove nothing if no replay had started, so the test stops here in
    // that case.
    ASSERT_EQ(run.playing, 1);
    EXPECT_EQ(std::memcmp(&race.view.first.camera, &before.first.camera, sizeof(ViewCamera)), 0);
    EXPECT_EQ(std::memcmp(&race.view.second.camera, &before.second.camera, sizeof(ViewCamera)), 0);
    EXPECT_EQ(std::memcmp(&race.view.first.select, &before.first.select, sizeof(DrawSelect)), 0);
    EXPECT_EQ(race.view.ring.ticks, before.ring.ticks);
    EXPECT_EQ(race.view.demoCameraState.view, 0); // cleared but for its kept pieces
}

TEST(TickRace, RecordsThenReplaysTheRaceToItsFade) {
    TestRace race = setUpTestRace(raceConfigFor(0));
    testsupport::stepTicks(race, 2);
    RaceState& state = *race.state;
    for (std::size_t w : {hub::phase, hub::askedPhase, hub::lastPhase}) state.hub[w] = 1;
    // From this clock three ticks come before the start tick, so of the 40 run below 37 are
    // recorded.
    state.hub[hub::phaseTicks] = 418;
    ReplayRun run;
    TickInput live{};
    live.replayRun = &run;
    live.pads[0].connected = 1;
    live.pads[0].kind = 2;
    for (int t = 0; t < 40; ++t) tick(race, live);
    ASSERT_EQ(run.recordingKept, 1);
    ASSERT_EQ(state.hub[hub::phase], 3u);
    const std::size_t recorded = run.tapes[0].size();
    EXPECT_EQ(recorded, 37u);       // from the start tick on
    state.hub[hub::askedPhase] = 4; // the finish stops the clock
    tick(race, live);
    tick(race, live);
    EXPECT_EQ(state.hub[hub::tapeMode], clockstate::held);

    TickInput ask = live;
    ask.replayAsked = 1;
    tick(race, ask);
    EXPECT_EQ(run.playing, 1);
    EXPECT_EQ(state.hub[hub::phase], 2u);
    EXPECT_EQ(race.view.screenFade[0].level, 128);
    // The fault does not end the replay: the ticks that follow still play it.
    EXPECT_EQ(simFaultText([&] { tick(race, ask); }),
              "the replay: it is playing already (a second request is the results' choice made twice)");

    // Faded in over 120 ticks, shown until Start, then faded out.
    int ticks = 0;
    for (; ticks < 130; ++ticks) tick(race, live);
    EXPECT_EQ(run.fade.kind, 1u);
    EXPECT_EQ(race.view.screenFade[0].level, 0);
    TickInput start = live;
    start.pads[0].buttons = pad::kStart;
    // This tick is not counted, so ticks stays at 130; the fade out then takes 120 more and the
    // loop ends at 250. The bound of 400 only keeps the loop finite should the replay not stop.
    tick(race, start);
    EXPECT_EQ(run.fade.kind, 2u);
    for (; ticks < 400 && run.playing != 0; ++ticks) tick(race, live);
    EXPECT_EQ(run.playing, 0);
    EXPECT_EQ(state.endFlag, 1);
    EXPECT_EQ(ticks, 130 + 120);
    EXPECT_EQ(simFaultText([&] { tick(race, live); }),
              "the race: it has left (race_end.h): a restart is a fresh state from the load, never a reset in place");
}

// ---- The demo -----------------------------------------------------------------

TEST(DemoFade, EndsAfterItsShowUnlessHeld) {
    struct Case {
        bool pressed, hold;
        int endsAt; // the call that answers ended, 0 for none within 8,000
    };
    // The show lasts 7080 calls and its fade out 120, so the demo ends at call 7200, inside the
    // 8000 tried. A press ends it on the first call, and hold overrides both the clock and the
    // press.
    for (const Case c :
         {Case{false, false, 7080 + 120}, Case{true, false, 1}, Case{false, true, 0}, Case{true, true, 0}}) {
        DemoFade fade;
        int endedAt = 0;
        for (int call = 1; call <= 8000 && endedAt == 0; ++call) {
            const DemoFadeResult result = demoFade(fade, c.pressed, c.hold);
            if (call == 1) {
                EXPECT_EQ(result.colour[0], 255);
                EXPECT_EQ(result.alpha, 127);
            }
            if (call == 7080 && !c.hold) {
                EXPECT_EQ(fade.kind, 2);
            }
            if (result.ended != 0) endedAt = call;
        }
        EXPECT_EQ(endedAt, c.endsAt) << c.pressed << c.hold;
    }
    // Fading out: black, its alpha rising.
    DemoFade fade{2, {}, 60, 0};
    const DemoFadeResult result = demoFade(fade, false, false);
    EXPECT_EQ(result.colour, (std::array<std::uint8_t, 3>{0, 0, 0}));
    // Half way through, in whole numbers: 60 * 127 / 120 is 63, which leaves an alpha of 64.
    EXPECT_EQ(result.alpha, 127 - 60 * 127 / 120);
}

TEST(TickDemo, OnlyTheDemoAndItsFollowedCar) {
    TestRace race = setUpTestRace(raceConfigFor(0));
    EXPECT_EQ(simFaultText([&] {
                  tickDemo(*race.state, *race.data, race.viewData, race.view, race.controls, {}, race.events, false,
                           false);
              }),
              "demo run: the race is not the demo (mode 8)");

    TestRace demo = setUpTestRace(raceConfigFor(8));
    EXPECT_FALSE(
        tickDemo(*demo.state, *demo.data, demo.viewData, demo.view, demo.controls, {}, demo.events, false, false));
    EXPECT_EQ(demo.view.screenFade[0].colour[0], 255);
    // The last two arguments are the press and the hold, as in demoFade: the press alone ends the
    // demo, both together do not.
    EXPECT_TRUE(
        tickDemo(*demo.state, *demo.data, demo.viewData, demo.view, demo.controls, {}, demo.events, true, false));
    EXPECT_FALSE(
        tickDemo(*demo.state, *demo.data, demo.viewData, demo.view, demo.controls, {}, demo.events, true, true));
    // A followed index beyond the race's list: the demo camera refuses it
    // before the demo's own check of the car.
    demo.view.demoCameraState.followed = 14;
    EXPECT_EQ(simFaultText([&] {
                  tickDemo(*demo.state, *demo.data, demo.viewData, demo.view, demo.controls, {}, demo.events, false,
                           false);
              }),
              "demo camera: the followed car is not one of the race's");
}

TEST(TickDemo, TheDemoCameraFollowsOneCarAndTheListenerWithIt) {
    TestRace demo = setUpTestRace(raceConfigFor(8));
    RaceState& state = *demo.state;
    // raceCars lists car numbers from 1, while followed is an index into that list and viewCar an
    // index into the cars, so followed 0 has to show as viewCar shown - 1.
    const std::uint32_t shown = state.hub[hub::raceCars];
    // Guards the shown - 1 used below, which would wrap for a 0.
    ASSERT_GE(shown, 1u);
    // 600 ticks stay under the 1,200 after which the car may change and under the 7,080 of the
    // show, so neither a new car nor the end of the demo can come in between.
    for (int t = 0; t < 600; ++t) {
        demo.events.clear();
        TickInput input{};
        input.tickWord = demo.ticks++;
        ASSERT_FALSE(
            tickDemo(state, *demo.data, demo.viewData, demo.view, demo.controls, input, demo.events, false, false));
        // The same car all along (the demo changes it at random only after
        // 1,200 ticks), drawn by the first view.
        ASSERT_EQ(demo.view.demoCameraState.followed, 0) << t;
        ASSERT_EQ(demo.view.first.select.viewCar, static_cast<std::int32_t>(shown) - 1) << t;
    }
    const ViewCamera& camera = demo.view.first.camera;
    EXPECT_NE(camera.viewMatrix, Mat4{});
    EXPECT_EQ(demo.view.ring.ticks, 600u);
    // The free record view: the listener is the camera's place, its node the
    // camera's course node.
    ASSERT_TRUE(maskAllows(demo.view.demoCameraState));
    EXPECT_EQ(state.viewNodes[0].active, 1);
    EXPECT_EQ(state.viewNodes[0].node, static_cast<std::uint16_t>(demo.view.demoCameraState.courseNode));
    // The listener's place is the camera's divided by 16, as 0.0625 is 1 / 16.
    EXPECT_EQ(camera.listener[0][0], camera.position[0] * 0.0625f);
    EXPECT_EQ(state.cars[shown - 1].dumpMark, 1); // handed over to the drawing
}

} // namespace
} // namespace varnel::sim
