/*
 * Checks the step that drives a race from the flyover to its end, and the replay that plays it
 * again. Control passes through phase words in the hub: 0 is the flyover, 1 the countdown, 2 the
 * start tick, 3 racing, 4 and 5 the finish, and in 6 the race is left. Tests with StepFixture call
 * one step on a hand-made state, while those with TestRace set up a full race and run either the
 * complete tick or one rule of it. A replay depends on the order of the phases: the start tick
 * takes the snapshot of the cars, and without it a replay is refused.
 */
#include "sim/race/race_step.hpp"

#include "sim/race/race_rules.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/tick_input.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// A bare state with one player in car 1 and no race set up around it. It suits steps that read
// only hub words, pads and counters; the complete tick needs a TestRace.
struct StepFixture {
    std::unique_ptr<SimData> simData = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;

    StepFixture() {
        state->hub[hub::playerCount] = 1;
        state->hub[hub::playerCars] = 1;
    }

    // The flyover's kinds of `ticks` ticks.
    std::vector<std::uint8_t> flyover(int ticks) {
        std::vector<std::uint8_t> kinds;
        // Ends when the phase leaves 0 or after `ticks` ticks, so a flyover that does not fade
        // cannot hang a test.
        for (int i = 0; i < ticks && state->hub[hub::phase] == 0; ++i) {
            events.clear();
            flyoverStep(*state, *simData, events);
            // The events are cleared before each step, so entry 0 belongs to this tick. at()
            // throws if the step reported nothing.
            kinds.push_back(events.leadIn.at(0).kind);
            // Leaves after storing the kind, so the closing 3 is part of the result and its event
            // can still be read by the test.
            if (events.leadIn[0].kind == 3) break;
        }
        return kinds;
    }
};

TEST(Flyover, FadesOutOverTheLastTicksThenAsksForTheCountdown) {
    StepFixture fixture;
    // The fade begins 120 ticks before the end: 400 - 120 = 280. The limit of 1000 ticks passed
    // below is only an upper bound.
    fixture.simData->introShotsEnd = 400;
    const auto kinds = fixture.flyover(1000);
    // Ticks 0 to 279 run, 280 starts the fade, 119 fading ticks, then done.
    ASSERT_EQ(kinds.size(), 281u + 119u + 1u);
    EXPECT_EQ(kinds[279], 0);
    EXPECT_EQ(kinds[280], 1);
    EXPECT_EQ(kinds[281], 2);
    EXPECT_EQ(kinds[399], 2);
    EXPECT_EQ(kinds[400], 3);
    EXPECT_EQ(fixture.events.leadIn[0].value, 400);
    // The flyover does not change the phase itself. It asks for phase 1, puts the phase clock at
    // 180 and sets a timer of 30, and its own counter is back at 0 for another showing.
    EXPECT_EQ(fixture.state->hub[stepword::askedPhase], 1u);
    EXPECT_EQ(fixture.state->hub[hub::phaseTicks], 180u);
    EXPECT_EQ(fixture.state->hub[stepword::timer], 30u);
    EXPECT_EQ(fixture.state->flyoverTickCounter, 0);
}

TEST(Flyover, StartSkipsToTheFade) {
    struct Case {
        std::uint32_t mode;
        std::size_t pad;
        bool skips;
    };
    // In mode 0 only the first pad can skip, so Start on pad 1 is ignored. In mode 6 either pad
    // will do.
    for (const Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{6, 1, true}, Case{6, 0, true}}) {
        StepFixture fixture;
        fixture.state->hub[hub::modeWord] = c.mode;
        // Far enough away that the fade cannot begin by itself within the eleven ticks of this
        // test.
        fixture.simData->introShotsEnd = 4000;
        // Chosen to divide evenly: 1010 spread over 101 ticks is a step of -10.
        fixture.state->soundDriver.ramps[3].level = 1010;
        fixture.flyover(10);
        fixture.state->pads[c.pad].pressed = pad::kStart;
        // flyover() leaves the events of its last tick in place, and at(0) below would read that
        // old entry.
        fixture.events.clear();
        flyoverStep(*fixture.state, *fixture.simData, fixture.events);
        EXPECT_EQ(fixture.events.leadIn.at(0).kind, c.skips ? 1 : 0) << c.mode << " " << c.pad;
        // Ten ticks have run, so the value is the flyover's counter at the moment of the skip.
        EXPECT_EQ(fixture.events.leadIn.at(0).value, 10);
        if (c.skips) {
            EXPECT_EQ(fixture.state->hub[stepword::timer], 110u);
            EXPECT_EQ(fixture.state->soundDriver.ramps[3].step, -10);
            EXPECT_EQ(fixture.state->soundDriver.ramps[3].ticksLeft, 101);
        }
    }
}

TEST(Flyover, ShorterThanThirtyNeverFadesAlone) {
    StepFixture fixture;
    // With fewer than 30 ticks of shots the fade is not started by the clock. The counter runs on
    // far past 29, and the kind stays 0 for all 2000 ticks.
    fixture.simData->introShotsEnd = 29;
    for (std::uint8_t kind : fixture.flyover(2000)) ASSERT_EQ(kind, 0);
    EXPECT_EQ(fixture.state->flyoverTickCounter, 2000);
    // Only in phase 0.
    fixture.state->hub[hub::phase] = 1;
    fixture.events.clear();
    // Outside the flyover the step returns false and reports nothing, so a caller may run it in
    // any phase.
    EXPECT_FALSE(flyoverStep(*fixture.state, *fixture.simData, fixture.events));
    EXPECT_TRUE(fixture.events.leadIn.empty());
}

TEST(RaceClock, CountsStopsAndReplays) {
    StepFixture fixture;
    auto& words = fixture.state->hub;
    words[hub::tapeMode] = clockstate::counting;
    words[hub::recordLimit] = 5;
    // Unlike any tick count in this test, so the 9 found later in replayFrame can only have come
    // from this word.
    words[stepword::clockSeconds] = 9;
    for (int i = 0; i < 4; ++i) raceClockStep(*fixture.state);
    EXPECT_EQ(words[hub::tapeMode], clockstate::counting);
    // The fifth step brings the count to the limit of 5. The clock is then held, the total is kept
    // in finalTicks, and the replay position is loaded from clockSeconds.
    raceClockStep(*fixture.state); // reaches the limit
    EXPECT_EQ(words[hub::tapeMode], clockstate::held);
    EXPECT_EQ(words[stepword::finalTicks], 5u);
    EXPECT_EQ(words[hub::replayFrame], 9u);
    raceClockStep(*fixture.state);
    // A held clock ignores further steps, so the count stays at the limit.
    EXPECT_EQ(words[hub::recordFrame], 5u);

    words[hub::tapeMode] = clockstate::replaying;
    // Two steps lead from 3 to 5. The first leaves the clock replaying, the second reports the
    // end, and replayTicks has counted both.
    words[hub::replayFrame] = 3;
    raceClockStep(*fixture.state);
    EXPECT_EQ(words[hub::tapeMode], clockstate::replaying);
    raceClockStep(*fixture.state);
    EXPECT_EQ(words[hub::tapeMode], clockstate::replayDone);
    EXPECT_EQ(words[stepword::replayTicks], 2u);
}

TEST(ArmRaceStep, StartTickSnapshotsTheCarsAndArmsTheClock) {
    struct Case {
        std::uint32_t players;
        std::uint32_t limit;
    };
    // Two players get half of the ticks: 36000 - 1 for one and 18000 - 1 for two.
    for (const Case c : {Case{1, 35999}, Case{2, 17999}}) {
        StepFixture fixture;
        auto& words = fixture.state->hub;
        words[hub::phase] = 2;
        words[hub::playerCount] = c.players;
        // This flag and the 77 below stand for values left from an earlier run. Arming has to
        // clear them, or the new recording would start in the middle.
        words[hub::playbackFlag] = 1;
        words[hub::recordFrame] = 77;
        words[stepword::timer] = 4;
        // A mark in one car, to be found again in the snapshot.
        fixture.state->cars[6].node = 42;
        ReplayRun run;
        // Tape words of an earlier recording. They must go, or the new words would be added behind
        // them.
        run.tapes[0].assign(10, 1);
        armRaceStep(*fixture.state, &run);
        EXPECT_EQ(run.snapshot[6].node, 42);
        EXPECT_TRUE(run.tapes[0].empty());
        EXPECT_EQ(run.recordingKept, 1);
        EXPECT_EQ(words[hub::recordLimit], c.limit);
        // The word holds the number of players less one, so a single player is stored as 0.
        EXPECT_EQ(words[stepword::clockPlayers], c.players - 1);
        EXPECT_EQ(words[hub::tapeMode], clockstate::counting);
        EXPECT_EQ(words[hub::recordFrame], 0u);
        EXPECT_EQ(words[hub::playbackFlag], 0u);
        // The timer counts down in this step as well, on the start tick as on others.
        EXPECT_EQ(words[stepword::timer], 3u);
    }
    // Racing: no snapshot; the finish stops the clock; the demo arms nothing.
    StepFixture fixture;
    fixture.state->hub[hub::phase] = 3;
    ReplayRun run;
    // In phase 3 the start has passed, so no snapshot is taken. A recordingKept of 1 here would
    // mean that a running race had replaced its own start.
    armRaceStep(*fixture.state, &run);
    EXPECT_EQ(run.recordingKept, 0);
    fixture.state->hub[hub::phase] = 4;
    armRaceStep(*fixture.state, &run);
    EXPECT_EQ(fixture.state->hub[hub::tapeMode], clockstate::stopped);
    fixture.state->hub[hub::modeWord] = 8;
    fixture.state->hub[hub::phase] = 2;
    // The phase is 2, as on a real start tick, so only mode word 8 can be what stops the arming.
    armRaceStep(*fixture.state, &run);
    EXPECT_EQ(run.recordingKept, 0);
}

TEST(CountdownCalls, AtPhaseClock220To420) {
    StepFixture fixture;
    fixture.state->hub[hub::phase] = 1;
    std::int32_t index = 3; // left from an earlier countdown: starts over
    std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
    // Begins well before the first call at 220 and ends long after the last at 420, so a missing
    // call or an extra one changes the list.
    for (std::uint32_t clock = 150; clock < 700; ++clock) {
        fixture.state->hub[hub::phaseTicks] = clock;
        // The race is already under way when the last call falls due. Sound 303 therefore has to
        // come outside phase 1 as well.
        if (clock == 420) fixture.state->hub[hub::phase] = 3;
        if (const std::int32_t sound = countdownCalls(*fixture.state, *fixture.simData, fixture.events, index))
            calls.emplace_back(clock, sound);
    }
    EXPECT_EQ(calls,
              (std::vector<std::pair<std::uint32_t, std::int32_t>>{{220, 300}, {290, 301}, {350, 302}, {420, 303}}));
    // The index is the number of calls made, and at 4 the list is used up.
    EXPECT_EQ(index, 4);
    // The flyover calls nothing.
    fixture.state->hub[hub::phase] = 0;
    fixture.state->hub[hub::phaseTicks] = 181;
    countdownCalls(*fixture.state, *fixture.simData, fixture.events, index);
    fixture.state->hub[hub::phaseTicks] = 220;
    // The clock value that gave sound 300 above gives 0 in phase 0.
    EXPECT_EQ(countdownCalls(*fixture.state, *fixture.simData, fixture.events, index), 0);
}

TEST(EndRace, StopsThePadsAndLeavesTheRace) {
    StepFixture fixture;
    // Every field set here is nonzero, so the zeros checked afterwards must come from endRace.
    for (PadDriverRecord& pad : fixture.state->pads) {
        pad.firstMotor = 1;
        pad.motorLevel = 200;
        pad.vibrationPattern = 2;
        pad.patternTicks = 9;
        pad.patternStep = 1;
        pad.feedbackDirection = 1;
        pad.feedbackStrength = 15;
        pad.type = 2;
    }
    endRace(*fixture.state);
    EXPECT_EQ(fixture.state->endFlag, 1);
    for (const PadDriverRecord& pad : fixture.state->pads) {
        EXPECT_EQ(pad.motorLevel, 0);
        EXPECT_EQ(pad.vibrationPattern, 0);
        EXPECT_EQ(pad.feedbackDirection, 0);
        EXPECT_EQ(pad.feedbackStrength, 0);
        // The type describes the connected pad, not a running effect, so stopping the motors
        // leaves it alone.
        EXPECT_EQ(pad.type, 2); // the pad itself stays
    }
}

TEST(ReplayStart, Refusals) {
    StepFixture fixture;
    ReplayRun run;
    try {
        // A fresh run has recordingKept 0, as when the race did not reach its start tick.
        replayStart(*fixture.state, *fixture.simData, fixture.events, run, 0);
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "the replay: the tape holds no recording (the race never reached its start)");
    }
    run.recordingKept = 1;
    // This first start succeeds and marks the run as playing. The mark is what makes the same call
    // fail below.
    replayStart(*fixture.state, *fixture.simData, fixture.events, run, 0);
    try {
        replayStart(*fixture.state, *fixture.simData, fixture.events, run, 0);
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(),
                     "the replay: it is playing already (a second request is the results' choice made twice)");
    }
}

TEST(ReplayStart, PutsTheStartBackAndFadesIn) {
    struct Case {
        std::uint32_t mode;
        std::uint8_t option;
        std::uint8_t shade;
    };
    // The fade is black only with mode 2 and option 1 together. Changing either one gives white,
    // 255 in each colour.
    for (const Case c : {Case{0, 1, 255}, Case{2, 1, 0}, Case{2, 0, 255}}) {
        StepFixture fixture;
        fixture.state->hub[hub::modeWord] = c.mode;
        // The replay position starts from this word, so 31 is expected in replayFrame below.
        fixture.state->hub[stepword::clockSeconds] = 31;
        // The car stands at node 99 when the replay is asked for, and the snapshot has it at node
        // 4. Finding 4 afterwards shows that the recorded start was copied back.
        fixture.state->cars[3].node = 99;
        // A particle left from the race. It belongs to no recorded start, so it must not be seen
        // in the replay.
        fixture.state->particlesB[7].life = 5.0f;
        fixture.state->flyoverTickCounter = 12;
        fixture.state->endFlag = 1;
        ReplayRun run;
        run.recordingKept = 1;
        run.snapshot[3].node = 4;
        replayStart(*fixture.state, *fixture.simData, fixture.events, run, c.option);
        const auto& words = fixture.state->hub;
        EXPECT_EQ(fixture.state->cars[3].node, 4);
        EXPECT_EQ(fixture.state->particlesB[7].life, 0.0f);
        EXPECT_EQ(fixture.state->flyoverTickCounter, 0);
        EXPECT_EQ(fixture.state->endFlag, 0);
        EXPECT_EQ(words[hub::replayFrame], 31u);
        EXPECT_EQ(words[hub::tapeMode], clockstate::replaying);
        EXPECT_EQ(words[hub::playbackFlag], 1u);
        // The replay begins on the start tick, with the phase clock just past the 420 at which the
        // race starts.
        EXPECT_EQ(words[hub::phase], 2u);
        EXPECT_EQ(words[hub::phaseTicks], 421u);
        EXPECT_EQ(run.playing, 1);
        // Kind 0 fades in over 120 ticks. The last field is 1 for the black fade and 0 for the
        // white one.
        EXPECT_EQ(run.fade, (ReplayFade{0, 120, static_cast<std::uint8_t>(c.shade == 0 ? 1 : 0)}));
        EXPECT_EQ(run.fadeColour, (std::array<std::uint8_t, 3>{c.shade, c.shade, c.shade}));
        EXPECT_EQ(run.fadeAlpha, 128);
    }
}

TEST(ReplayFade, InShownAndOutAt120TicksBeforeTheLimit) {
    StepFixture fixture;
    auto& words = fixture.state->hub;
    words[hub::phase] = 3;
    words[hub::recordLimit] = 17999;
    ReplayRun run;
    run.fade = ReplayFade{0, 120, 0};
    // The alpha is worked out from the ticks still left before they are counted down: 120 x 127 /
    // 120 = 127.
    EXPECT_FALSE(replayFadeStep(run, *fixture.state));
    EXPECT_EQ(run.fadeAlpha, 127);
    EXPECT_EQ(run.fadeColour[0], 255);
    // After 119 more steps the last one had a single tick left: 1 x 127 / 120 is 1 in whole
    // numbers. The kind moves on to 1, shown.
    for (int i = 1; i < 120; ++i) replayFadeStep(run, *fixture.state);
    EXPECT_EQ(run.fadeAlpha, 1);
    EXPECT_EQ(run.fade.kind, 1u);
    // Shown until the position comes within 120 ticks of the limit.
    words[hub::replayFrame] = 17878;
    EXPECT_FALSE(replayFadeStep(run, *fixture.state));
    EXPECT_EQ(run.fadeAlpha, 0);
    EXPECT_EQ(run.fade.kind, 1u);
    words[hub::replayFrame] = 17879;
    // At 17879 exactly 120 ticks remain. The step answers true on the tick that starts the fade
    // out.
    EXPECT_TRUE(replayFadeStep(run, *fixture.state));
    EXPECT_EQ(run.fade, (ReplayFade{2, 120, 0}));
    replayFadeStep(run, *fixture.state);
    EXPECT_EQ(run.fadeAlpha, 0); // 127 - 120 x 127 / 120
    for (int i = 1; i < 120; ++i) replayFadeStep(run, *fixture.state);
    // The last step has one tick left, so the alpha is 127 - 1 = 126, not 127. Kind 3 marks the
    // fade as done.
    EXPECT_EQ(run.fadeAlpha, 127 - 127 / 120);
    EXPECT_EQ(run.fade.kind, 3u);
}

TEST(ReplayFade, FinishOrStartEndsTheShow) {
    struct Case {
        std::uint32_t phase;
        std::uint16_t pressed;
        bool ends;
    };
    // Phase 4 ends the show without any button. In phase 3 Start ends it and Cross does not.
    for (const Case c : {Case{4, 0, true}, Case{3, pad::kStart, true}, Case{3, pad::kCross, false}}) {
        StepFixture fixture;
        fixture.state->hub[hub::phase] = c.phase;
        // The replay position is 0, so the limit is far away and cannot be what ends the show.
        fixture.state->hub[hub::recordLimit] = 35999;
        fixture.state->pads[0].pressed = c.pressed;
        ReplayRun run;
        run.fade = ReplayFade{1, 0, 1};
        EXPECT_EQ(replayFadeStep(run, *fixture.state), c.ends) << c.phase << " " << c.pressed;
    }
}

// ---- The race step ------------------------------------------------------

using testsupport::raceConfigFor;
using testsupport::setUpTestRace;
using testsupport::TestRace;

// A race of `mode` set up, ticked twice in its flyover (the pads' slots
// taken), then put in `phase` with the machine settled.
TestRace raceIn(std::int32_t mode, std::uint32_t phase) {
    TestRace race = setUpTestRace(raceConfigFor(mode));
    testsupport::stepTicks(race, 2);
    // The phase machine compares these words. Setting all three alike leaves no pending change
    // that would carry the race out of the phase the test asked for.
    for (std::size_t w : {hub::phase, hub::askedPhase, hub::lastPhase}) race.state->hub[w] = phase;
    return race;
}

// Lets a test call one rule, such as phaseStep or endChecks, without the rest of the tick. The
// context refers to the race's state and events, so the race must outlive it.
RulesContext contextOf(TestRace& race) {
    return RulesContext{*race.state,
                        *race.data,
                        race.events,
                        TickFrame{*race.state, *race.data, race.events, race.data->course, nullptr},
                        makeLapContext(*race.state, *race.data),
                        raceStepCalls()};
}

void step(TestRace& race, ReplayRun* run = nullptr, PauseInput pause = {}) {
    // The list is emptied first, so a test that looks at the events afterwards sees this tick
    // alone.
    race.events.clear();
    raceStep(*race.state, *race.data, race.events, pause, run);
}

TEST(RaceStep, ARaceThatHasLeftRefusesTheTick) {
    TestRace race = raceIn(0, 3);
    race.state->endFlag = 1;
    // The hash covers the state before the refused tick. An equal hash afterwards shows that the
    // check comes before the first write.
    const std::uint64_t before = raceStateHash(*race.state);
    EXPECT_EQ(simFaultText([&] { step(race); }),
              "the race: it has left (race_end.h): a restart is a fresh state from the load, never a reset in place");
    EXPECT_EQ(raceStateHash(*race.state), before);
}

TEST(RaceStep, AModeWordNoWriterProducesIsRefusedByTheCarsTickAfterTheArming) {
    // The step only asks whether the mode word is the demo's 8: the finish
    // stops the clock and the timer counts down before the cars' tick
    // refuses the word.
    TestRace race = raceIn(0, 4);
    // Written after the setup, which ran in mode 0, so the word is first met in the tick itself.
    race.state->hub[hub::modeWord] = 7;
    race.state->hub[hub::countdown] = 5;
    race.state->hub[hub::tapeMode] = clockstate::counting;
    EXPECT_EQ(simFaultText([&] { step(race); }),
              "the race's mode word is 7, which no writer of the hub's first word produces "
              "(docs/research/q6-modes.md 2)");
    // Unlike the refusal of a race that has left, this one comes after some work: the timer has
    // gone from 5 to 4 and the clock has been stopped.
    EXPECT_EQ(race.state->hub[hub::countdown], 4u);
    EXPECT_EQ(race.state->hub[hub::tapeMode], clockstate::stopped);
}

TEST(RaceStep, TheRaceStartsAtPhaseClock420AndRecordsTheStartBeforeTheCarsMove) {
    TestRace race = raceIn(0, 1);
    // The clock is read before it is advanced. The first two steps see 418 and 419 and leave it at
    // 420, and the third acts on 420.
    race.state->hub[hub::phaseTicks] = 418;
    ReplayRun run;
    // 418 and 419: still the countdown.
    step(race, &run);
    step(race, &run);
    EXPECT_EQ(race.state->hub[hub::phase], 1u);
    EXPECT_EQ(race.state->hub[hub::phaseTicks], 420u);
    // Any value other than 1 will do, so the start can be seen to set the clutch of each car in
    // the race.
    for (CarRecord& car : race.state->cars) car.clutch = 0.5f;
    step(race, &run); // the clock reads 420: the start
    EXPECT_EQ(race.state->hub[hub::phase], 2u);
    EXPECT_EQ(race.state->hub[stepword::timer], 4u);
    for (std::uint32_t i = 0; i < race.state->hub[hub::carCount]; ++i)
        EXPECT_EQ(race.state->cars[race.state->hub[hub::raceCars + i] - 1].clutch, 1.0f) << i;
    // Entering phase 2 does not record anything yet. The snapshot belongs to the next tick, which
    // is the first to begin in phase 2.
    EXPECT_EQ(run.recordingKept, 0);

    // The start tick: the snapshot is the cars as the tick found them.
    const auto before = race.state->cars;
    step(race, &run);
    EXPECT_EQ(run.recordingKept, 1);
    EXPECT_EQ(std::memcmp(run.snapshot.data(), before.data(), sizeof(before)), 0);
    // The start tick lasts one tick only: it begins in phase 2 and ends in phase 3.
    EXPECT_EQ(race.state->hub[hub::phase], 3u);
    EXPECT_EQ(race.state->hub[hub::tapeMode], clockstate::counting);
    EXPECT_EQ(race.state->hub[hub::recordLimit], 35999u);
    EXPECT_EQ(race.state->hub[hub::endTicks], 0u);
    EXPECT_EQ(run.tapes[0].size(), 1u); // the player's word of the first recorded tick
}

TEST(RaceStep, PauseChoices) {
    struct Case {
        std::uint8_t choice;
        std::uint32_t pausedBefore;
        std::uint32_t pausedAfter;
        std::int32_t endFlag;
        std::int32_t endReason;
        std::uint32_t askedPhase;
        bool padsStopped;
        std::uint16_t pull; // the first pad's motor-request word and level
    };
    // Choice 1 resumes: the pause ends and the ramps run again. Choices 2 and 3 end the race with
    // different reasons and ask for phase 4. Choices 0 and 4 stay paused with a pull on the first
    // pad. An unlisted choice such as 9 changes nothing but the pause clock.
    const Case cases[] = {
        {0, 1, 1, 0, 0, 3, true, 1},       {4, 1, 1, 0, 0, 3, true, 1},
        {1, 1, 0, 0, 0, 3, false, 0},      {2, 1, 1, 1, 0x20000, 4, true, 0},
        {3, 1, 2, 1, 0x50001, 4, true, 0}, {3, 2, 2, 1, 0x50001, 3, true, 0}, // closing: no second finish
        {9, 1, 1, 0, 0, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << int{c.choice} << " paused " << c.pausedBefore);
        TestRace race = raceIn(0, 3);
        RaceState& state = *race.state;
        state.hub[hub::paused] = c.pausedBefore;
        // Goes to 8 in every case, so the pause clock counts whichever choice is made, the
        // resuming one included.
        state.hub[hub::pauseClock] = 7;
        for (std::size_t r = 0; r < 3; ++r) state.soundDriver.ramps[r].pause = 1;
        for (PadDriverRecord& pad : state.pads) {
            pad.motorLevel = 90;
            pad.vibrationPattern = 2;
            pad.patternTicks = 5;
        }
        // Read before the step, because finishing copies the lap count into finishLaps and the two
        // are compared below.
        const std::int32_t lap = state.cars[0].lapCount;
        step(race, nullptr, PauseInput::of(c.choice));
        EXPECT_EQ(state.hub[hub::paused], c.pausedAfter);
        EXPECT_EQ(state.endFlag, c.endFlag);
        EXPECT_EQ(state.endReason, c.endReason);
        EXPECT_EQ(state.hub[hub::askedPhase], c.askedPhase);
        EXPECT_EQ(state.hub[hub::pauseClock], 8u);
        for (const PadDriverRecord& pad : state.pads) {
            EXPECT_EQ(pad.motorLevel, c.padsStopped ? 0 : 90);
            EXPECT_EQ(pad.vibrationPattern, c.padsStopped ? 0 : 2);
        }
        EXPECT_EQ(state.pads[0].feedbackDirection, c.pull);
        // The pull is either absent or full, so the strength is 0 or 15.
        EXPECT_EQ(state.pads[0].feedbackStrength, c.pull * 15);
        EXPECT_EQ(state.pads[1].feedbackDirection, 0); // one player: the second pad feels nothing
        // Resuming is the only choice that lets the ramps go on. Those that end the race leave
        // them paused.
        EXPECT_EQ(state.soundDriver.ramps[0].pause, c.choice == 1 ? 0 : 1);
        if (c.choice == 1) {
            EXPECT_EQ(state.hub[stepword::timer], 30u);
        }
        if (c.askedPhase == 4) {
            // Finishing sets a timer of 240. The case that was already closing is left out, since
            // it asks for no second finish.
            EXPECT_EQ(state.hub[stepword::timer], 240u);
            EXPECT_EQ(state.hub[hub::finishLaps], static_cast<std::uint32_t>(lap));
        }
        // The cars did not move: a paused tick runs no cars' tick.
        EXPECT_EQ(state.hub[hub::phase], 3u);
    }
}

TEST(RaceStep, ThePauseCounterWrapsToOne) {
    // 2147483632 is 0x7FFFFFF0 and is the last value reached. The next tick gives 1, not 0.
    for (const auto& [from, to] : {std::pair{2147483631u, 2147483632u}, std::pair{2147483632u, 1u}}) {
        TestRace race = raceIn(0, 3);
        race.state->hub[hub::paused] = 1;
        race.state->hub[hub::pauseClock] = from;
        step(race, nullptr, PauseInput::of(0));
        EXPECT_EQ(race.state->hub[hub::pauseClock], to) << from;
    }
}

TEST(RaceStep, FinishingThePlayersKeepsTheirStandingsAndTheirLastPadWord) {
    TestRace race = raceIn(6, 3);
    RaceState& state = *race.state;
    ASSERT_EQ(state.hub[hub::playerCount], 2u);
    state.hub[hub::padSlot] = 0 * 4 + 1; // live words
    state.hub[hub::padSlot + 1] = 1 * 4 + 1;
    // The shift binds tighter than the |, so the first pad's word 0x1234 lies in the low half and
    // the second pad's 0xFEDC in the high half.
    state.hub[hub::livePadWord] = 0x1234u | 0xFEDCu << 16;
    for (std::uint32_t p = 0; p < 2; ++p) {
        CarRecord& car = state.cars[state.hub[hub::playerCars + p] - 1];
        // Player 0 gets place 1 and player 1 gets place 0. Their order by place differs from their
        // order by number, which shows that the standings are stored by player.
        car.place = static_cast<std::int32_t>(1 - p);
        car.lapCount = static_cast<std::int32_t>(4 + p);
        car.rankKey = static_cast<std::int32_t>(1000 * (p + 1));
    }
    // Four words with a nonzero value, which the finish has to bring back to 0.
    for (std::size_t w = 588; w <= 591; ++w) state.hub[w] = 360;
    RulesContext context = contextOf(race);
    finishPlayers(context);
    EXPECT_EQ(state.hub[hub::askedPhase], 4u);
    EXPECT_EQ(state.hub[stepword::timer], 240u);
    // Stored by kind and then by player: both places, both lap counts, both rank keys.
    const std::array<std::uint32_t, 6> snapshot{1, 0, 4, 5, 1000, 2000};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(state.hub[hub::finishPlaces + k], snapshot[k]) << k;
    for (std::size_t w = 588; w <= 591; ++w) EXPECT_EQ(state.hub[w], 0u) << w;
    // Each player's last word fills both halves of the field: 0x1234 becomes 0x12341234.
    EXPECT_EQ(static_cast<std::uint32_t>(state.cars[state.hub[hub::playerCars] - 1].laneStarted), 0x12341234u);
    EXPECT_EQ(static_cast<std::uint32_t>(state.cars[state.hub[hub::playerCars + 1] - 1].laneStarted), 0xFEDCFEDCu);
    // Once only.
    state.hub[stepword::timer] = 5;
    // The phase asked for is already 4, so the second call returns early. Otherwise the timer
    // would jump from 5 back to 240 and the standings would be taken again.
    finishPlayers(context);
    EXPECT_EQ(state.hub[stepword::timer], 5u);
}

TEST(RaceStep, PhaseMachine) {
    struct Case {
        std::uint32_t phase, asked;
        std::int32_t timer;
        std::uint32_t paused;
        std::uint32_t phaseAfter;
        std::uint32_t endTicksAfter; // from 50
    };
    // Phase 2 moves on to 3 and phase 4 to 5 by themselves. Phase 3 waits until 4 is asked for,
    // and phase 5 until the timer is 0 or less; -3 counts as run out because the word is read as
    // signed. A change of phase sets endTicks to 0, a tick without one takes it from 50 to 51, and
    // a pause leaves everything as it was.
    const Case cases[] = {
        {2, 2, 0, 0, 3, 0},  {3, 3, 0, 0, 3, 51}, {3, 4, 0, 0, 4, 0},  {4, 4, 0, 0, 5, 0},
        {5, 5, 1, 0, 5, 51}, {5, 5, 0, 0, 6, 0},  {5, 5, -3, 0, 6, 0}, {3, 3, 0, 1, 3, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " asked " << c.asked << " timer " << c.timer);
        TestRace race = raceIn(0, c.phase);
        RaceState& state = *race.state;
        state.hub[hub::askedPhase] = c.asked;
        state.hub[stepword::timer] = static_cast<std::uint32_t>(c.timer);
        state.hub[hub::paused] = c.paused;
        state.hub[hub::endTicks] = 50;
        state.hub[hub::phaseTicks] = 900;
        RulesContext context = contextOf(race);
        phaseStep(context);
        EXPECT_EQ(state.hub[hub::phase], c.phaseAfter);
        EXPECT_EQ(state.hub[hub::endTicks], c.endTicksAfter);
        EXPECT_EQ(state.hub[hub::phaseTicks], c.paused != 0 ? 900u : 901u);
        if (c.paused == 0) {
            // After a tick that is not paused the three phase words agree again, so a change is
            // carried out once.
            EXPECT_EQ(state.hub[hub::askedPhase], c.phaseAfter);
            EXPECT_EQ(state.hub[hub::lastPhase], c.phaseAfter);
        }
    }
}

TEST(RaceStep, TheRemainingTimeCountsDownWhileRacing) {
    struct Case {
        std::uint32_t phase;
        std::int32_t remaining, after;
        bool shown;
    };
    // Only a value above 0 counts down, and only while racing. 0 stays 0 and -1 stays -1, both
    // shown as 0, and outside phase 3 even the shown word keeps its old 77.
    for (const Case c : {Case{3, 100, 99, true}, Case{3, 1, 0, true}, Case{3, 0, 0, false}, Case{3, -1, -1, false},
                         Case{1, 100, 100, false}}) {
        TestRace race = raceIn(0, c.phase);
        race.state->hub[hub::remainingTime] = static_cast<std::uint32_t>(c.remaining);
        race.state->hub[hub::remainingTimeShown] = 77;
        RulesContext context = contextOf(race);
        phaseStep(context);
        EXPECT_EQ(static_cast<std::int32_t>(race.state->hub[hub::remainingTime]), c.after) << c.remaining;
        const auto shown = static_cast<std::int32_t>(race.state->hub[hub::remainingTimeShown]);
        if (c.phase == 1) {
            EXPECT_EQ(shown, 77);
        } else if (c.shown) {
            // after / 60 s in thousandths, plus the random's low four bits.
            EXPECT_GE(shown, c.after * 1000 / 60 - 1) << c.remaining;
            // With 99 ticks left, 99 x 1000 / 60 is 1650, so a value from 1649 to 1665 passes. The
            // 15 is the most that four random bits can add, and the 1 below allows for rounding.
            EXPECT_LE(shown, c.after * 1000 / 60 + 15) << c.remaining;
        } else {
            EXPECT_EQ(shown, 0) << c.remaining;
        }
    }
}

TEST(RaceStep, EndChecksTimeOutAndTheTimeAttackRule) {
    struct Case {
        std::int32_t mode;
        std::uint32_t phase;
        std::int32_t remaining;
        std::int32_t lap;
        std::uint16_t onRing; // the low half of car word 719
        std::int32_t facing;  // car word 82
        std::uint32_t reverse;
        bool ends;
    };
    // Time runs out at exactly 0 and not at -1, and not once phase 4 is reached. The other rule
    // applies in mode 2 with no lap done: in the cases that end, the two car words agree with each
    // other and differ from the direction word.
    const Case cases[] = {
        {0, 3, 0, 1, 0, 0, 0, true},         {0, 4, 0, 1, 0, 0, 0, false},
        {0, 3, -1, 1, 0, 0, 0, false},       {0, 1, 0, 1, 0, 0, 0, true},
        {2, 3, 500, 0, 1, 1, 0, true},       {2, 3, 500, 0, 0, 0, 0, false},
        {2, 3, 500, 0, 0xFFFF, -1, 0, true}, {2, 3, 500, 1, 1, 1, 0, false},
        {2, 3, 500, 0, 1, 1, 1, false},      {2, 3, 500, 0, 0xFFFF, 65535, 0, false},
        {3, 3, 500, 0, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " phase " << c.phase << " remaining " << c.remaining
                                        << " on ring " << c.onRing << " facing " << c.facing);
        TestRace race = raceIn(c.mode, c.phase);
        RaceState& state = *race.state;
        state.hub[hub::remainingTime] = static_cast<std::uint32_t>(c.remaining);
        state.hub[hub::reverse] = c.reverse;
        state.endReason = 0;
        CarRecord& car = state.cars[state.hub[hub::playerCars] - 1];
        car.lapCount = c.lap;
        // The cast turns 0xFFFF into -1. That is why it agrees with a facing of -1 and not with
        // 65535.
        car.forwardOnRing = static_cast<std::int16_t>(c.onRing);
        car.courseFacing = c.facing;
        RulesContext context = contextOf(race);
        endChecks(context);
        EXPECT_EQ(state.endReason, c.ends ? 0x20002 : 0);
        EXPECT_EQ(state.hub[hub::timeOutEnd], c.ends ? 1u : 0u);
        EXPECT_EQ(state.hub[hub::askedPhase], c.ends ? 4u : c.phase);
        // Running out of time only asks for the finish. The race itself is left later, in phase 6.
        EXPECT_EQ(state.endFlag, 0);
    }
    // Phase 6 leaves the race; a race that has left is not timed out again.
    TestRace race = raceIn(0, 6);
    race.state->hub[hub::remainingTime] = 0;
    race.state->pads[0].motorLevel = 40;
    RulesContext context = contextOf(race);
    endChecks(context);
    EXPECT_EQ(race.state->endFlag, 1);
    EXPECT_EQ(race.state->pads[0].motorLevel, 0);
    // The remaining time is still 0, which would end a race in phase 3. With endFlag set the check
    // is passed over, and the reason stays 0.
    race.state->hub[hub::phase] = 3;
    endChecks(context);
    EXPECT_EQ(race.state->endReason, 0);
}

TEST(RaceStep, TheRulesRunTheRaceStepsOwnSteps) {
    // Through the filled calls: the phase machine moves, the clock counts and
    // a lap change raises the driver's lap flag.
    TestRace race = raceIn(0, 3);
    RaceState& state = *race.state;
    // raceIn jumps straight to phase 3, so no start tick has armed the clock. Without these two
    // words recordFrame would not move.
    state.hub[hub::tapeMode] = clockstate::counting;
    state.hub[hub::recordLimit] = 35999;
    const std::uint32_t clock = state.hub[hub::phaseTicks];
    CarRecord& car = state.cars[state.hub[hub::playerCars] - 1];
    car.lapCount = 1;
    car.lapCountB = 2;
    car.ringDistance = 160 * 256 + 5;
    // Goes through the calls that raceStepCalls() fills in, so an entry that is not connected
    // shows up as a missing effect below.
    rules(state, *race.data, race.events, raceStepCalls());
    EXPECT_EQ(state.hub[hub::phaseTicks], clock + 1);
    EXPECT_EQ(state.hub[hub::recordFrame], 1u);
    EXPECT_EQ(car.lapCount, 2);
    EXPECT_EQ(driverLapFlag(state), 1u);
    EXPECT_FALSE(race.events.hud.empty()); // the HUD driver ran in the end checks
}

TEST(ReplayTick, RefusesWithNoReplayPlaying) {
    TestRace race = raceIn(0, 3);
    // A default run is not playing, and the tick is refused on that alone, although the race
    // itself is ready to run.
    ReplayRun run;
    EXPECT_EQ(simFaultText([&] { replayTick(*race.state, *race.data, race.events, run, {}); }),
              "the replay: a tick of the handler with no replay playing");
}

TEST(ReplayTick, TheDoneFadeStopsTheReplayAndLeavesTheRace) {
    TestRace race = raceIn(0, 3);
    race.state->hub[hub::tapeMode] = clockstate::replayDone;
    race.state->hub[hub::playbackFlag] = 1;
    ReplayRun run;
    run.playing = 1;
    // Fading out with two ticks left, so the test sees one tick before the end and the one that
    // reaches it.
    run.fade = ReplayFade{2, 2, 0};
    replayTick(*race.state, *race.data, race.events, run, {});
    EXPECT_EQ(run.playing, 1);
    EXPECT_EQ(race.state->endFlag, 0);
    // In whole numbers 2 x 127 / 120 is 2, so the alpha is 125. The replay is still playing at
    // this point.
    EXPECT_EQ(run.fadeAlpha, 127 - 2 * 127 / 120);
    replayTick(*race.state, *race.data, race.events, run, {});
    // When the fade is done, one tick does three things: the kind becomes 3, the run stops playing
    // and the race is left.
    EXPECT_EQ(run.fade.kind, 3u);
    EXPECT_EQ(run.playing, 0);
    EXPECT_EQ(race.state->endFlag, 1);
    // The start signal's facts of the played tick.
    EXPECT_EQ(startSignalInputOf(run.signalFacts).phase, race.state->hub[hub::phase]);
}

} // namespace
} // namespace varnel::sim
