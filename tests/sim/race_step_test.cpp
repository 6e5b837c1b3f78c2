/*
 * Tests the per-tick race steps by writing state words directly, running a step and reading back
 * the words and events it leaves. The tests follow a race in order: the flyover and its fade, the
 * arming of clock and recording, the countdown calls, the end, then the replay of the recorded
 * run. The steps share the state's hub words, so a word that one step writes, such as the phase,
 * the timer or the replay position, decides what a later one does. A ReplayRun carries the car
 * snapshot, the tapes and the fade from arming to replay, and a replay can start only after arming
 * has marked a recording as kept.
 */
#include "sim/race_step.hpp"

#include "sim/race_records.hpp"
#include "sim/sim_fault.hpp"
#include "sim/tick_input.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::sim {
namespace {

// Owns a fresh state and event list for a case, with one player set up. Tests that loop over cases
// build a new one inside the loop, so no word carries over from one case to the next.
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
        // One kind is collected per tick, so an index into the result is also a tick number. The
        // loop ends at kind 3, when the phase leaves 0, or at the cap, which keeps a flyover that
        // never finishes from looping for ever.
        std::vector<std::uint8_t> kinds;
        for (int i = 0; i < ticks && state->hub[hub::phase] == 0; ++i) {
            // Cleared before each step so that entry 0 is this tick's event; at(0) throws if the
            // step reported none.
            events.clear();
            flyoverStep(*state, *simData, events);
            kinds.push_back(events.leadIn.at(0).kind);
            if (events.leadIn[0].kind == 3) break;
        }
        return kinds;
    }
};

TEST(Flyover, FadesOutOverTheLastTicksThenAsksForTheCountdown) {
    StepFixture fixture;
    // The fade takes the last 120 ticks: 400 - 120 = 280 is the first tick that reports kind 1.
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
    // The step asks for phase 1 through a word of its own and presets the phase clock and timer.
    // The flyover counter is back at 0, while the last event still carries the 400 it reached.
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
    // In mode 0 the second pad's Start is ignored, while in mode 6 either pad skips.
    for (const Case c : {Case{0, 0, true}, Case{0, 1, false}, Case{6, 1, true}, Case{6, 0, true}}) {
        StepFixture fixture;
        fixture.state->hub[hub::modeWord] = c.mode;
        fixture.simData->introShotsEnd = 4000;
        // The level is chosen to divide evenly: 1010 over 101 ticks gives the step of -10 expected
        // below.
        fixture.state->soundDriver.ramps[3].level = 1010;
        // Runs ticks 0 to 9, so the press lands on tick 10, the value the event must carry whether
        // or not it skips.
        fixture.flyover(10);
        fixture.state->pads[c.pad].pressed = pad::kStart;
        fixture.events.clear();
        flyoverStep(*fixture.state, *fixture.simData, fixture.events);
        EXPECT_EQ(fixture.events.leadIn.at(0).kind, c.skips ? 1 : 0) << c.mode << " " << c.pad;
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
    // 29 is just under the bound. An unguarded 29 - 120 would put the fade's start before tick 0,
    // yet 2000 ticks must pass without a fade.
    fixture.simData->introShotsEnd = 29;
    for (std::uint8_t kind : fixture.flyover(2000)) ASSERT_EQ(kind, 0);
    EXPECT_EQ(fixture.state->flyoverTickCounter, 2000);
    // Only in phase 0.
    fixture.state->hub[hub::phase] = 1;
    fixture.events.clear();
    // Outside phase 0 the step returns false and adds no event.
    EXPECT_FALSE(flyoverStep(*fixture.state, *fixture.simData, fixture.events));
    EXPECT_TRUE(fixture.events.leadIn.empty());
}

TEST(RaceClock, CountsStopsAndReplays) {
    StepFixture fixture;
    auto& words = fixture.state->hub;
    words[hub::tapeMode] = clockstate::counting;
    // With a limit of 5, four steps leave the clock counting and the fifth holds it. The count is
    // kept as the final ticks, and the clock's 9 becomes the replay position.
    words[hub::recordLimit] = 5;
    words[stepword::clockSeconds] = 9;
    for (int i = 0; i < 4; ++i) raceClockStep(*fixture.state);
    EXPECT_EQ(words[hub::tapeMode], clockstate::counting);
    raceClockStep(*fixture.state); // reaches the limit
    EXPECT_EQ(words[hub::tapeMode], clockstate::held);
    EXPECT_EQ(words[stepword::finalTicks], 5u);
    EXPECT_EQ(words[hub::replayFrame], 9u);
    // A held clock no longer counts: the frame stays at 5.
    raceClockStep(*fixture.state);
    EXPECT_EQ(words[hub::recordFrame], 5u);

    words[hub::tapeMode] = clockstate::replaying;
    // The recording is 5 ticks long, so position 3 is two steps from its end: the first step still
    // replays and the second reports it done.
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
    // The limit halves with a second player: 36000 - 1 ticks for one, 18000 - 1 for two.
    for (const Case c : {Case{1, 35999}, Case{2, 17999}}) {
        StepFixture fixture;
        auto& words = fixture.state->hub;
        words[hub::phase] = 2;
        words[hub::playerCount] = c.players;
        // The playback flag, the old frame count and the tape are given stale values, so the
        // checks show that arming clears them rather than finding them empty.
        words[hub::playbackFlag] = 1;
        words[hub::recordFrame] = 77;
        words[stepword::timer] = 4;
        fixture.state->cars[6].node = 42;
        ReplayRun run;
        run.tapes[0].assign(10, 1);
        armRaceStep(*fixture.state, &run);
        EXPECT_EQ(run.snapshot[6].node, 42);
        EXPECT_TRUE(run.tapes[0].empty());
        EXPECT_EQ(run.recordingKept, 1);
        EXPECT_EQ(words[hub::recordLimit], c.limit);
        // Holds the player count less one: 0 for one player, 1 for two.
        EXPECT_EQ(words[stepword::clockPlayers], c.players - 1);
        EXPECT_EQ(words[hub::tapeMode], clockstate::counting);
        EXPECT_EQ(words[hub::recordFrame], 0u);
        EXPECT_EQ(words[hub::playbackFlag], 0u);
        EXPECT_EQ(words[stepword::timer], 3u);
    }
    // Racing: no snapshot; the finish stops the clock; the demo arms nothing.
    StepFixture fixture;
    fixture.state->hub[hub::phase] = 3;
    // One run serves the three calls below, so recordingKept staying 0 shows that none of them
    // took a snapshot.
    ReplayRun run;
    armRaceStep(*fixture.state, &run);
    EXPECT_EQ(run.recordingKept, 0);
    fixture.state->hub[hub::phase] = 4;
    armRaceStep(*fixture.state, &run);
    EXPECT_EQ(fixture.state->hub[hub::tapeMode], clockstate::stopped);
    fixture.state->hub[hub::modeWord] = 8;
    fixture.state->hub[hub::phase] = 2;
    armRaceStep(*fixture.state, &run);
    EXPECT_EQ(run.recordingKept, 0);
}

TEST(CountdownCalls, AtPhaseClock220To420) {
    StepFixture fixture;
    fixture.state->hub[hub::phase] = 1;
    std::int32_t index = 3; // left from an earlier countdown: starts over
    std::vector<std::pair<std::uint32_t, std::int32_t>> calls;
    // Starts well before 220 so that the stale index can start over before the first call is due.
    for (std::uint32_t clock = 150; clock < 700; ++clock) {
        fixture.state->hub[hub::phaseTicks] = clock;
        // The race phase begins on the tick of the last call, so that call has to come in phase 3
        // as well as the earlier ones in phase 1.
        if (clock == 420) fixture.state->hub[hub::phase] = 3;
        if (const std::int32_t sound = countdownCalls(*fixture.state, *fixture.simData, fixture.events, index))
            calls.emplace_back(clock, sound);
    }
    EXPECT_EQ(calls,
              (std::vector<std::pair<std::uint32_t, std::int32_t>>{{220, 300}, {290, 301}, {350, 302}, {420, 303}}));
    EXPECT_EQ(index, 4);
    // The flyover calls nothing.
    fixture.state->hub[hub::phase] = 0;
    // The index is 4 after the loop, so a tick early in the clock runs before 220 is tried. The 0
    // returned there means no call.
    fixture.state->hub[hub::phaseTicks] = 181;
    countdownCalls(*fixture.state, *fixture.simData, fixture.events, index);
    fixture.state->hub[hub::phaseTicks] = 220;
    EXPECT_EQ(countdownCalls(*fixture.state, *fixture.simData, fixture.events, index), 0);
}

TEST(EndRace, StopsThePadsAndLeavesTheRace) {
    StepFixture fixture;
    // Nonzero values go in first, so a zero afterwards can only come from endRace.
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
        EXPECT_EQ(pad.type, 2); // the pad itself stays
    }
}

TEST(ReplayStart, Refusals) {
    StepFixture fixture;
    ReplayRun run;
    try {
        replayStart(*fixture.state, *fixture.simData, fixture.events, run, 0);
        // FAIL() returns from the test, so a start that throws nothing ends it here.
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "the replay: the tape holds no recording (the race never reached its start)");
    }
    run.recordingKept = 1;
    // This start succeeds and marks the run as playing, which is what the next call is refused
    // for.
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
    // The fade is black (0) only for mode 2 with the option set; either one changed gives white
    // (255).
    for (const Case c : {Case{0, 1, 255}, Case{2, 1, 0}, Case{2, 0, 255}}) {
        StepFixture fixture;
        fixture.state->hub[hub::modeWord] = c.mode;
        fixture.state->hub[stepword::clockSeconds] = 31;
        fixture.state->cars[3].node = 99;
        fixture.state->particlesB[7].life = 5.0f;
        fixture.state->flyoverTickCounter = 12;
        fixture.state->endFlag = 1;
        ReplayRun run;
        run.recordingKept = 1;
        // The snapshot says node 4 and the live car 99, so finding 4 shows that the cars come from
        // the snapshot.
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
        EXPECT_EQ(words[hub::phase], 2u);
        // One tick past 420, the clock of the last countdown call.
        EXPECT_EQ(words[hub::phaseTicks], 421u);
        EXPECT_EQ(run.playing, 1);
        // The third field is the colour choice: 1 goes with shade 0, and 0 with shade 255.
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
    // The alpha follows the ticks left before they are counted down: 120 x 127 / 120 = 127 on the
    // first step, 1 x 127 / 120 = 1 on the last.
    EXPECT_FALSE(replayFadeStep(run, *fixture.state));
    EXPECT_EQ(run.fadeAlpha, 127);
    EXPECT_EQ(run.fadeColour[0], 255);
    for (int i = 1; i < 120; ++i) replayFadeStep(run, *fixture.state);
    EXPECT_EQ(run.fadeAlpha, 1);
    EXPECT_EQ(run.fade.kind, 1u);
    // Shown until the position comes within 120 ticks of the limit.
    words[hub::replayFrame] = 17878;
    EXPECT_FALSE(replayFadeStep(run, *fixture.state));
    EXPECT_EQ(run.fadeAlpha, 0);
    EXPECT_EQ(run.fade.kind, 1u);
    words[hub::replayFrame] = 17879;
    // True is returned on the tick that starts the fade out. The alpha begins to move on the next
    // step, so the full 120 ticks are still left here.
    EXPECT_TRUE(replayFadeStep(run, *fixture.state));
    EXPECT_EQ(run.fade, (ReplayFade{2, 120, 0}));
    replayFadeStep(run, *fixture.state);
    EXPECT_EQ(run.fadeAlpha, 0); // 127 - 120 x 127 / 120
    for (int i = 1; i < 120; ++i) replayFadeStep(run, *fixture.state);
    EXPECT_EQ(run.fadeAlpha, 127 - 127 / 120);
    EXPECT_EQ(run.fade.kind, 3u);
}

TEST(ReplayFade, FinishOrStartEndsTheShow) {
    struct Case {
        std::uint32_t phase;
        std::uint16_t pressed;
        bool ends;
    };
    for (const Case c : {Case{4, 0, true}, Case{3, pad::kStart, true}, Case{3, pad::kCross, false}}) {
        StepFixture fixture;
        fixture.state->hub[hub::phase] = c.phase;
        // A far limit keeps the 120-tick rule from ending the show, so the phase or the button
        // must be the cause.
        fixture.state->hub[hub::recordLimit] = 35999;
        fixture.state->pads[0].pressed = c.pressed;
        ReplayRun run;
        run.fade = ReplayFade{1, 0, 1};
        EXPECT_EQ(replayFadeStep(run, *fixture.state), c.ends) << c.phase << " " << c.pressed;
    }
}

} // namespace
} // namespace varnel::sim
