// The main loop with a host, pacer, sink, logger and flow of its own making:
// the tick limit, the hold, repeated display changes, the flow's ending
// words, Start pressed by --press-start-at, a race that ends, the closing
// of the stage, and the pacing lines.
#include "host/race/main_loop.hpp"

#include "stage_fakes.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {
namespace {

// A scripted host. pump answers true for its first `passes` calls, so a run that ends because the
// window closes makes one call more than it has passes: with passes = 5 the sixth call returns
// false and the loop leaves. The lists and counts it keeps are compared after the run.
class FakeHost final : public LoopHost {
public:
    bool pump(std::uint64_t, bool escape) override {
        // The flag is stored before the answer is known, so the call that closes the window leaves
        // an entry too. A test that compares the list has to allow for that last one.
        escapes.push_back(escape);
        return pumps++ < passes;
    }
    core::Outcome<DisplayChange> displayChange() override {
        // Queued changes go first, one a call, and failChange counts only once the queue is empty.
        // With neither, a default DisplayChange lets the loop go on to its pacer.
        if (!changes.empty()) {
            DisplayChange c = changes.front();
            changes.pop_front();
            return c;
        }
        if (failChange) return core::Outcome<DisplayChange>::failure("the display is gone");
        return DisplayChange{};
    }
    void idleWait() override { ++waits; }
    bool suspended() override { return false; }
    void setHeld(bool held) override { heldCalls.push_back(held); }
    ControlState controls() override {
        ++controlReads;
        return ControlState::neutral();
    }
    bool keysLast() const override { return keys; }
    bool keys = false;

    int passes = 0;
    int pumps = 0;
    int waits = 0;
    bool failChange = false;
    std::deque<DisplayChange> changes;
    std::vector<bool> heldCalls;
    int controlReads = 0;
    std::vector<bool> escapes;
};

class FakePacer final : public render::FramePacer {
public:
    render::PictureTiming pace() override {
        render::PictureTiming t;
        t.number = paces;
        // The script is read by the number of the pace and gives one tick once it runs out: ticks
        // = {0, 0, 2} yields 0, 0, 2, 1, 1 and so on. An empty script is a steady one tick a pass.
        t.ticks = paces < ticks.size() ? ticks[paces] : 1;
        // The weight walks through 0, 0.25, 0.5 and 0.75 and starts over, so neighbouring pictures
        // differ, and each value is exact in a float.
        t.alpha = 0.25f * static_cast<float>(paces % 4);
        ++paces;
        return t;
    }
    void present() override {
        ++presents;
        // present returns nothing, so a lost picture is told only through `failure`, which the
        // loop can read where a test points parts.presentFailure at it. presents is at least 1
        // here, so a failAt of 0 means no failure.
        if (failAt != 0 && presents == failAt) failure = "the window: the surface is lost";
    }
    void restart() override { ++restarts; }
    void showFinished() override {
        // Calling an empty std::function throws, and most tests set no hook.
        if (onShow) onShow();
    }

    std::function<void()> onShow;
    std::vector<std::uint32_t> ticks;
    int failAt = 0; // the present that leaves a failure, from 1
    std::string failure;
    std::size_t paces = 0;
    int presents = 0;
    int restarts = 0;
};

// Draws nothing and notes what it was asked for. The four kinds of draw take their numbers from
// one shared id, so the first draw of a run gives 1 and no two draws give the same number.
class FakeSink final : public FrameSink {
public:
    core::Outcome<std::uint64_t> drawRace(const render::CommandStream*, std::uint8_t) override { return ++id; }
    core::Outcome<std::uint64_t> drawFacts(const render::FrameViews& frame, std::uint8_t) override {
        facts.push_back(frame.count);
        return ++id;
    }
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, std::uint8_t ticked) override {
        screens.push_back(picture.variant);
        tickedScreens.push_back(ticked != 0);
        return ++id;
    }
    core::Outcome<std::uint64_t> drawMenus(const MenusFrame&) override { return ++id; }
    const std::uint64_t* lastFigures() const override { return figures.data(); }
    std::uint64_t lastHudFence() const override { return 0; }

    // Four different values, so a test can tell in the log which one it sees: the third, 3, turns
    // up as a record's cpuHud. The loop is handed a pointer into this array, so the sink has to
    // stay in place during the run.
    std::array<std::uint64_t, 4> figures{1, 2, 3, 4};

    std::uint64_t id = 0;
    std::vector<std::uint32_t> facts;
    std::vector<std::uint32_t> screens;
    std::vector<bool> tickedScreens;
};

class FakeLogger final : public FrameLogger {
public:
    void record(const render::FrameLogRecord& record, std::uint64_t) override { records.push_back(record); }
    std::vector<render::FrameLogRecord> records;
};

// A flow that counts its ticks and moves to `next` at tick `changeAt`.
class FakeFlow final : public ScreenFlow {
public:
    void tick(const FlowTickInput& input) override {
        starts.push_back(input.start);
        keys.push_back(input.keysLast);
        ++tickCount;
        // The count has gone up already, so changeAt = 3 changes the screen at the end of the
        // third tick, after that tick's input was noted. With the default of 0 no tick matches and
        // the screen stays as it is.
        if (tickCount == changeAt) kind = next;
    }
    std::uint64_t changeAt = 0;
    ScreenKind next = ScreenKind::logo;
    std::vector<bool> starts;
    std::vector<bool> keys;
};

// One source can serve several screen kinds. Its picture has variant 1, the number that the sink
// and the screen drawer note when they are given it.
class FakeScreenPicture final : public ScreenPictureSource {
public:
    ScreenPicture picture(const LeadIn&) override { return ScreenPicture{this, 1}; }
};

// The fakes of one run, with parts pointing at them. Those pointers lead to members of this same
// object, so a Rig must not be copied or moved once it is built. The stage, the lead-in and
// presentFailure are left for the tests to set, and a second run gets a Rig of its own because the
// counts run on.
struct Rig {
    FakeHost host;
    FakePacer pacer;
    FakeSink sink;
    FakeLogger logger;
    core::CounterClock clock;
    LoopParts parts;
    Rig() {
        parts.pacer = &pacer;
        parts.sink = &sink;
        parts.host = &host;
        parts.logger = &logger;
        parts.clock = &clock;
        // Far above what the scripts here step, so the limit ends a run only in the tests that set
        // their own.
        parts.tickLimit = 1000;
    }
    // The loop's own race under a flow whose race kind has no race screen:
    // the loop steps the race and the flow's screen picture is drawn.
    void underRaceFlow() {
        raceFlow.kind = ScreenKind::race;
        raceLead.flow = &raceFlow;
        // The array is indexed by the number of the screen kind, so this entry has to match
        // raceFlow.kind for the loop to find the picture.
        raceLead.screenPictures[static_cast<std::size_t>(ScreenKind::race)] = &racePicture;
        parts.leadIn = &raceLead;
    }
    FakeFlow raceFlow;
    FakeScreenPicture racePicture;
    LeadIn raceLead;
};

using fakes::testStage;

TEST(MainLoop, ATickLimitEndsTheLoopBeforeTheTickThatWouldPassIt) {
    for (const std::uint64_t limit : {0u, 3u}) {
        Rig rig;
        auto stage = testStage();
        rig.parts.raceStage = stage.get();
        rig.parts.tickLimit = limit;
        rig.underRaceFlow();
        rig.host.passes = 100;
        // With a limit of 3 the passes step 0, 0, 2 and then 1: the fourth stops before its second
        // tick and leaves without a picture. With a limit of 0 the third pass stops before its
        // first tick.
        rig.pacer.ticks = {0, 0, 2, 2, 2};
        const auto summary = runMainLoop(rig.parts);
        ASSERT_TRUE(summary.ok) << summary.error;
        EXPECT_EQ(summary.value.raceTicks, limit);
        EXPECT_EQ(summary.value.finalTicks, limit);
        // Two passes with no tick due draw; with 3 ticks the third pass of 2
        // ticks ends at the limit after the first of them.
        EXPECT_EQ(summary.value.pictures, limit == 0 ? 2u : 3u);
        EXPECT_EQ(rig.logger.records.size(), summary.value.pictures);
        EXPECT_FALSE(summary.value.windowClosed);
        EXPECT_EQ(summary.value.hash, stage->replayHash()) << "the stage's replay hash at the end";
        EXPECT_EQ(summary.value.finalHash, summary.value.hash);
        if (limit == 0) {
            // No tick has been stepped, so the hash is still at its starting value, and a change
            // to that start shows here.
            EXPECT_EQ(summary.value.hash, 0xcbf29ce484222325ULL);
        }
    }
}

TEST(MainLoop, APresentThatFailsEndsTheLoopAtItsPictureWithItsText) {
    Rig rig;
    auto stage = testStage();
    rig.parts.raceStage = stage.get();
    rig.parts.presentFailure = &rig.pacer.failure;
    rig.underRaceFlow();
    rig.host.passes = 100;
    // The third pass pumps, draws and presents, but the failure is looked at before the picture is
    // logged. That gives three pumps and three presents against two log records.
    rig.pacer.failAt = 3;
    const auto summary = runMainLoop(rig.parts);
    ASSERT_FALSE(summary.ok) << "a picture that was not shown fails the run";
    EXPECT_EQ(summary.error, "the window: the surface is lost");
    EXPECT_EQ(rig.pacer.presents, 3) << "no picture after the failing one";
    EXPECT_EQ(rig.host.pumps, 3);
    EXPECT_EQ(rig.logger.records.size(), 2u) << "the failing picture is not logged";
    // Failing does not skip the closing of the stage.
    EXPECT_TRUE(stage->closed());
}

// A last picture still drawn behind the loop is shown as the loop ends,
// after its present, whether the window closed or the ticks ran out; a
// failure that showing it leaves fails the loop.
TEST(MainLoop, TheLastPictureIsShownAsTheLoopEnds) {
    for (const int ending : {0, 1, 2}) { // the window closes, the tick limit, the show fails
        SCOPED_TRACE(ending);
        Rig rig;
        auto stage = testStage();
        rig.parts.raceStage = stage.get();
        rig.parts.presentFailure = &rig.pacer.failure;
        rig.underRaceFlow();
        rig.host.passes = 4;
        if (ending == 1) rig.parts.tickLimit = 3;
        std::vector<int> shows; // the presents before each
        // The hook notes how many presents came before the show. The list compared below has one
        // entry, so the show must come once and after the last present: 4 when the window closes
        // after four passes, 3 when the limit stops the fourth pass.
        rig.pacer.onShow = [&] {
            shows.push_back(rig.pacer.presents);
            // This failure is written after the last pass is over, so the loop has to look at
            // presentFailure once more after showFinished, or the run would end as a success.
            if (ending == 2) rig.pacer.failure = "the window: the surface is lost";
        };
        const auto summary = runMainLoop(rig.parts);
        EXPECT_EQ(shows, std::vector<int>{ending == 1 ? 3 : 4});
        if (ending == 2) {
            ASSERT_FALSE(summary.ok);
            EXPECT_EQ(summary.error, "the window: the surface is lost");
        } else {
            ASSERT_TRUE(summary.ok) << summary.error;
            EXPECT_EQ(summary.value.pictures, ending == 1 ? 3u : 4u);
        }
    }
}

TEST(MainLoop, AHeldGameDrawsWithNoTicksAndTheLastWeight) {
    Rig rig;
    auto stage = testStage();
    rig.parts.raceStage = stage.get();
    rig.underRaceFlow();
    std::uint8_t hold[2] = {0, 0};
    rig.parts.holdBytes = hold;
    rig.host.passes = 6;
    rig.pacer.ticks = {1, 1, 1, 1, 1, 1};
    // The logger also works the hold, because it runs at the end of a drawn pass and what it
    // writes is seen by the next one. The second record raises the hold for pass 3, the third
    // keeps it for pass 4, and the fourth clears it for pass 5. hold[0] stays 0, so the second
    // byte is enough to hold the game.
    struct HoldAt final : public FrameLogger {
        std::uint8_t* hold;
        std::vector<render::FrameLogRecord> records;
        void record(const render::FrameLogRecord& r, std::uint64_t) override {
            records.push_back(r);
            // Held over passes 3 and 4 (0-based 2 and 3).
            hold[1] = records.size() == 2 || records.size() == 3 ? 1 : 0;
        }
    } logger;
    logger.hold = hold;
    rig.parts.logger = &logger;
    const auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    ASSERT_EQ(logger.records.size(), 6u);
    // The pacer gives the held passes their tick as well. They are drawn and logged, but the tick
    // is dropped and not saved up: passes 5 and 6 step one each, and the race ends at 4 ticks and
    // not 6.
    const std::uint32_t stepped[] = {1, 1, 0, 0, 1, 1};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(logger.records[i].ticksStepped, stepped[i]) << i;
    EXPECT_EQ(logger.records[0].cpuHud, 3) << "the sink's figures reach the log";
    EXPECT_EQ(summary.value.raceTicks, 4u);
    // The host is told when the hold begins and when it ends, not once for each held pass.
    EXPECT_EQ(rig.host.heldCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.pacer.restarts, 1) << "a release restarts the pacer";
    // Escape is the settings menu's back while the menu holds the game.
    ASSERT_GE(rig.host.escapes.size(), 6u);
    // The pump that ends the run adds an entry after these six, so only the first six are
    // compared. The size check above keeps begin() + 6 inside the vector.
    EXPECT_EQ(std::vector<bool>(rig.host.escapes.begin(), rig.host.escapes.begin() + 6),
              (std::vector<bool>{true, true, false, false, true, true}));
}

TEST(MainLoop, ADisplayThatKeepsAskingForAnotherPumpIsNeverPaced) {
    Rig rig;
    rig.host.passes = 5;
    // A change of kind 2 sends the loop to idleWait and back to the pump before it paces, steps or
    // draws. Ten are queued for five passes, so the queue cannot run dry. The rig has no stage and
    // no flow, and the run still succeeds because it does not get as far as needing one.
    for (int i = 0; i < 10; ++i) rig.host.changes.push_back(DisplayChange{2, 0, 0});
    const auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_TRUE(summary.value.windowClosed);
    EXPECT_EQ(rig.pacer.paces, 0u);
    EXPECT_EQ(rig.host.waits, 5);
    EXPECT_EQ(summary.value.pictures, 0u);
}

TEST(MainLoop, FailuresOfTheHostAndOfAMissingStageFailTheLoop) {
    {
        Rig rig;
        rig.host.passes = 3;
        // Neither a race nor a flow is set here, yet the error is the display's: the change is
        // asked for before the loop needs something to step or draw.
        rig.host.failChange = true;
        const auto summary = runMainLoop(rig.parts);
        ASSERT_FALSE(summary.ok);
        EXPECT_EQ(summary.error, "the display is gone");
    }
    for (const std::uint32_t due : {0u, 1u}) {
        Rig rig;
        rig.host.passes = 3;
        // The same lack is reported by whichever step needs the race first. With a tick due that
        // is the stepping; with none due the loop gets as far as the drawing.
        rig.pacer.ticks = {due};
        const auto summary = runMainLoop(rig.parts);
        ASSERT_FALSE(summary.ok);
        EXPECT_EQ(summary.error, due == 0 ? "the loop has no race to draw" : "the loop has no race to step");
    }
}

TEST(MainLoop, AFrameTheDrawerRefusesFailsTheLoopAndClosesTheStage) {
    // The test builders' race has facts the empty scene cannot draw.
    Rig rig;
    auto stage = testStage();
    rig.parts.raceStage = stage.get();
    rig.host.passes = 5;
    // With no lead-in the race's own frame goes to the stage's drawer, which refuses it. The loop
    // puts the frame's number, 0, before the drawer's words, and a picture that was not drawn
    // leaves no record.
    const auto summary = runMainLoop(rig.parts);
    ASSERT_FALSE(summary.ok);
    EXPECT_EQ(summary.error, "frame 0: the camera has no projection (planes or field of view out of range)");
    EXPECT_TRUE(stage->closed());
    EXPECT_EQ(rig.logger.records.size(), 0u);
}

TEST(MainLoop, ANewSizeReachesTheDrawerAndCountsAResize) {
    Rig rig;
    auto stage = testStage();
    rig.parts.raceStage = stage.get();
    rig.host.passes = 2;
    // A change of kind 1 carries a width and a height. The odd width shows that the size reaches
    // the settings without rounding. Only the first pass finds a change in the queue, so the
    // second adds nothing to the count of resizes.
    rig.host.changes.push_back(DisplayChange{1, 641, 448});
    // With no tick stepped the frames go through. At the pacer's usual one tick a pass, the same
    // kind of stage fails on its first frame, as in the test before this one.
    rig.pacer.ticks = {0, 0};
    const auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.value.resizes, 1u);
    EXPECT_EQ(stage->drawer()->settings.width, 641u);
    EXPECT_EQ(stage->drawer()->settings.height, 448u);
}

TEST(MainLoop, ARaceThatEndsEndsTheLoopWithItsReason) {
    Rig rig;
    auto stage = testStage();
    // The race is over before the loop begins, so the first pass ends the run without counting its
    // tick and without a picture. The summary gives 1 as the reason and not the 0x20003 set here,
    // so its field is not a plain copy of the race's word.
    stage->session().state().endFlag = 1;
    stage->session().state().endReason = 0x20003;
    rig.parts.raceStage = stage.get();
    rig.host.passes = 10;
    const auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.value.endReason, 1);
    EXPECT_EQ(summary.value.raceTicks, 0u);
    EXPECT_EQ(summary.value.pictures, 0u);
}

TEST(MainLoop, TheFlowsEndingWords) {
    // The lead-in's end text (a played flow that diverged) wins over the
    // flow's stop text; a played flow's end tick ends the loop before it,
    // once the picture after it is drawn.
    FakeFlow flow;
    flow.kind = ScreenKind::title;
    // The stop text is set from the start, yet the run still steps one flow tick before it ends.
    std::string stop = "the flow stopped";
    FlowTrack played;
    // The checkpoint puts the menus at tick 0 with random state 0. The flow stays on the title,
    // since its changeAt is 0, so the two have parted by the first tick. The 8 in the message is
    // the number of ScreenKind::menus.
    played.checkpoints.push_back({0, static_cast<std::uint8_t>(ScreenKind::menus), 0});
    LeadIn leadIn;
    leadIn.flow = &flow;
    leadIn.stopText = &stop;
    leadIn.played = &played;
    Rig rig;
    rig.parts.leadIn = &leadIn;
    rig.host.passes = 10;
    auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.value.endText, "the replay diverged from the recording at flow tick 1: the recording changes to "
                                     "mode 8 at tick 0 with random state 0, the run has not changed mode");
    EXPECT_EQ(flow.tickCount, 1u);

    // The pass that steps up to the end draws its picture whether the end
    // was its last tick or not; an end of 0 draws the picture before any tick.
    struct EndCase {
        std::uint64_t end;
        std::vector<std::uint32_t> ticks;
        std::size_t pictures;
    };
    // With an end of 4 and passes of 3 ticks, the first pass steps 3, and the second steps 1,
    // drops the other 2 and draws, which makes 2 pictures. With single ticks the fourth pass
    // reaches the end and draws, which makes 4. With an end of 0 the 2 ticks due are not stepped,
    // and one picture is drawn.
    for (const EndCase& c : {EndCase{4, {3, 3}, 2}, EndCase{4, {1, 1, 1, 1, 1}, 4}, EndCase{0, {2}, 1}}) {
        SCOPED_TRACE(c.end);
        // Each case needs a new flow, because the end is measured against a tick count that would
        // run on from the case before.
        FakeFlow second;
        second.kind = ScreenKind::title;
        LeadIn fresh;
        fresh.flow = &second;
        Rig again;
        again.parts.leadIn = &fresh;
        again.parts.flowEnd = c.end;
        again.host.passes = 10;
        again.pacer.ticks = c.ticks;
        FakeScreenPicture pictures;
        fresh.screenPictures[static_cast<std::size_t>(ScreenKind::title)] = &pictures;
        summary = runMainLoop(again.parts);
        ASSERT_TRUE(summary.ok) << summary.error;
        EXPECT_EQ(second.tickCount, c.end) << "the tick at the end count is not stepped";
        EXPECT_TRUE(summary.value.endText.empty());
        EXPECT_EQ(again.sink.screens.size(), c.pictures);
        EXPECT_EQ(summary.value.pictures, c.pictures);
        EXPECT_EQ(again.host.escapes.front(), true) << "Escape may end the run on the title";
    }
}

TEST(MainLoop, PressStartAtReleasesStartForOneTickAtAChangeOfScreen) {
    FakeFlow flow;
    flow.kind = ScreenKind::logo;
    flow.changeAt = 3;
    flow.next = ScreenKind::title;
    LeadIn leadIn;
    leadIn.flow = &flow;
    // Start is up for the first tick and down from the second. Tick 3 changes the screen, so tick
    // 4 sees Start up and tick 5 sees it down again. Without that gap the title would get a button
    // that was already held and not a new press.
    leadIn.pressStartAt = 1;
    Rig rig;
    rig.parts.leadIn = &leadIn;
    FakeScreenPicture pictures;
    leadIn.screenPictures.fill(&pictures);
    rig.host.passes = 6;
    ASSERT_TRUE(runMainLoop(rig.parts).ok);
    EXPECT_EQ(flow.starts, (std::vector<bool>{false, true, true, false, true, true}));
}

// The screen-change hook runs once, right after the tick that changed the
// screen and before the next.
TEST(MainLoop, TheScreenChangeHookFollowsTheTickThatChangedTheScreen) {
    FakeFlow flow;
    flow.kind = ScreenKind::title;
    flow.changeAt = 3;
    flow.next = ScreenKind::loadingWait;
    LeadIn leadIn;
    leadIn.flow = &flow;
    FakeScreenPicture pictures;
    leadIn.screenPictures.fill(&pictures);
    Rig rig;
    rig.parts.leadIn = &leadIn;
    std::vector<std::uint64_t> calledAt;
    // The hook notes the flow's own count, which tells where in the pass it ran. The change comes
    // in tick 3, the first of the second pass. A hook left to the end of that pass would have
    // noted 4.
    rig.parts.screenChanged = [&] { calledAt.push_back(flow.tickCount); };
    rig.host.passes = 3;
    rig.pacer.ticks = {2, 2, 2};
    ASSERT_TRUE(runMainLoop(rig.parts).ok);
    EXPECT_EQ(flow.tickCount, 6u);
    EXPECT_EQ(calledAt, (std::vector<std::uint64_t>{3}));
}

TEST(MainLoop, TheFlowsFirstRaceTickCarriesItsRandomWordIntoTheRace) {
    FakeFlow flow;
    flow.kind = ScreenKind::race; // a race kind with no race screen: the loop's own race
    // The flow gets no tick in this run, so it is the loop that has to hand this word to the
    // race's session. It is still there after the three race ticks.
    flow.randomState = 0x1234;
    LeadIn leadIn;
    leadIn.flow = &flow;
    FakeScreenPicture pictures;
    leadIn.screenPictures[static_cast<std::size_t>(ScreenKind::race)] = &pictures;
    Rig rig;
    auto stage = testStage();
    rig.parts.raceStage = stage.get();
    rig.parts.leadIn = &leadIn;
    rig.parts.readControls = true;
    rig.host.passes = 3;
    rig.pacer.ticks = {1, 1, 1};
    const auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_EQ(summary.value.raceTicks, 3u);
    EXPECT_EQ(flow.tickCount, 0u) << "no flow tick while the flow has no race screen";
    EXPECT_EQ(rig.host.controlReads, 3) << "one read of the controls a tick";
    EXPECT_EQ(stage->session().libraryRandom(), 0x1234u);
    EXPECT_EQ(rig.host.escapes.front(), true);
    EXPECT_EQ(rig.sink.facts.size(), 0u) << "the flow's picture, not the race's, is drawn";
}

// Whether the host's last press was a key reaches the flow's ticks with the
// live controls only: not from a host whose controls are not read, nor in a
// played flow.
TEST(MainLoop, TheKeyboardsUseReachesTheFlowWithTheLiveControlsOnly) {
    struct Case {
        bool keys;
        bool readControls;
        bool played;
        bool seen;
    };
    // `seen` is true in the one row where the last press was a key, the controls are read and
    // nothing is played back. The other three rows each drop one of these conditions.
    for (const Case c : {Case{false, true, false, false}, Case{true, true, false, true},
                         Case{true, false, false, false}, Case{true, true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.keys << c.readControls << c.played);
        FakeFlow flow;
        flow.kind = ScreenKind::menus;
        // A track with no checkpoints marks the flow as played but holds nothing that the run
        // could differ from.
        FlowTrack played;
        LeadIn leadIn;
        leadIn.flow = &flow;
        if (c.played) leadIn.played = &played;
        FakeScreenPicture pictures;
        leadIn.screenPictures.fill(&pictures);
        Rig rig;
        rig.parts.leadIn = &leadIn;
        rig.parts.readControls = c.readControls;
        rig.host.keys = c.keys;
        rig.host.passes = 3;
        ASSERT_TRUE(runMainLoop(rig.parts).ok);
        // With no ticks the two lists compared below would both be empty, and the check would pass
        // without having tested anything.
        ASSERT_FALSE(flow.keys.empty());
        EXPECT_EQ(flow.keys, std::vector<bool>(flow.keys.size(), c.seen));
    }
}

// Lets the table name event kinds by number, including 0 and 6, for which pacingLine gives an
// empty text.
render::PacingEventKind K(int kind) { return static_cast<render::PacingEventKind>(kind); }

TEST(MainLoop, PacingLines) {
    struct Case {
        render::PacingEvent event;
        const char* line;
    };
    // Periods are in nanoseconds and are printed either as they are or as a rate: 6944444 becomes
    // 144 and 8333333 becomes 120. 1e9 / 16666667 lies just under 60, so a rate that was cut off
    // and not rounded would print 59. A period of 0 prints as a rate of 0, so it must not be
    // divided by. For kind 1 the last field picks the ending of the line, and a third field of 0
    // still gives 60 a second.
    const Case cases[] = {
        {{K(0), 1, 2, 3, 0}, ""},
        {{K(6), 1, 2, 3, 0}, ""},
        {{K(1), 16'666'667, 33'333'333, 16'666'667, 1},
         "pacing: the compositor reports a refresh period of 16666667 ns but the pictures are shown every 33333333 ns "
         "(no presentation feedback to settle it): the display mode's 60 a second on the program's own clock "
         "instead, as the pictures show\n"},
        {{K(1), 5, 6, 0, 0},
         "pacing: the compositor reports a refresh period of 5 ns but the pictures are shown every 6 ns (no "
         "presentation feedback to settle it): 60 a second on the program's own clock instead, the ticks of pictures "
         "the display cannot show caught up\n"},
        {{K(2), 8'333'333, 16'666'667, 0, 0},
         "pacing: the pictures are shown every 16666667 ns, whole periods of the 8333333 ns the compositor reports: "
         "believed (the GPU is the limit, or the compositor reports a multiple of the display's rate)\n"},
        {{K(3), 6'944'444, 0, 0, 0},
         "pacing: the pictures miss flips at 144 a second, stepped to 0 (the game still runs 60 ticks a second; back "
         "up when the GPU has room)\n"},
        {{K(4), 16'666'667, 8'333'333, 0, 0},
         "pacing: the GPU has room at 60 a second again, stepped back up to 120\n"},
        {{K(5), 16'666'667, 8'333'333, 0, 0},
         "pacing: trying 120 a second again (from 60; kept if the pictures hold it, else back down and a longer "
         "wait)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(pacingLine(c.event), c.line);
}

} // namespace
} // namespace varnel::host

namespace varnel::host {
namespace {

// Notes the picture and the flag before it looks at failure, so a refused draw is on record too.
// Its numbers start at 101, while the sink's start at 1.
class FakeScreenDrawer final : public ScreenDrawer {
public:
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, bool fresh) override {
        variants.push_back(picture.variant);
        freshes.push_back(fresh);
        // The outcome gets a copy, so the text stays set and a further draw would fail in the same
        // way.
        if (!failure.empty()) return core::Outcome<std::uint64_t>::failure(std::string(failure));
        return 100 + variants.size();
    }
    std::vector<std::uint32_t> variants;
    std::vector<bool> freshes;
    std::string failure;
};

TEST(MainLoop, AScreenDrawerDrawsTheFlowsScreenPicturesInPlaceOfTheSink) {
    FakeFlow flow;
    flow.kind = ScreenKind::title;
    LeadIn leadIn;
    leadIn.flow = &flow;
    FakeScreenPicture pictures;
    leadIn.screenPictures.fill(&pictures);
    FakeScreenDrawer drawer;
    Rig rig;
    rig.parts.leadIn = &leadIn;
    rig.parts.screens = &drawer;
    rig.host.passes = 3;
    // The fresh flag tells the drawer whether the pass stepped any tick: 1, 0 and 2 ticks give
    // true, false and true. Two ticks in one pass make one draw, and a pass with no tick draws the
    // picture again.
    rig.pacer.ticks = {1, 0, 2};
    auto summary = runMainLoop(rig.parts);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_TRUE(rig.sink.screens.empty());
    EXPECT_EQ(drawer.variants, (std::vector<std::uint32_t>{1, 1, 1}));
    EXPECT_EQ(drawer.freshes, (std::vector<bool>{true, false, true}));

    FakeScreenDrawer failing;
    failing.failure = "the title's draw: sprite 0 reads texels outside its picture";
    // The second run goes on with the same flow, which is still on the title, so its first picture
    // already meets the failing drawer. The drawer's words come out unchanged, with no frame
    // number before them.
    Rig again;
    again.parts.leadIn = &leadIn;
    again.parts.screens = &failing;
    again.host.passes = 3;
    EXPECT_EQ(runMainLoop(again.parts).error, "the title's draw: sprite 0 reads texels outside its picture");
}

} // namespace
} // namespace varnel::host
