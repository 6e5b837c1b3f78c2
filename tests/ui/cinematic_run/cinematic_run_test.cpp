// The cinematic's run step by step over a small record: the warm-up and its
// music, camera shots with and without hold, a card, the skip, the End, the
// view steps and the flash; and a steady run allocates nothing.
#include "support/allocation_count.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::ui {
namespace {

// Stands in for what the run asks of its surroundings. It counts the questions, so a test can tell
// when the run asked as well as what it did with the answer.
class FakeServices final : public CinematicServices {
public:
    bool mayStart() override {
        ++asked;
        return answer;
    }
    // Points into this object, which therefore has to outlive the run's use of it. The fixed start
    // value of 1 makes the runs repeatable.
    std::uint32_t* randomState() override { return &random; }
    bool answer = true;
    int asked = 0;
    std::uint32_t random = 1;
};

// Each pair is an opcode and its argument; the byte between them in a ScriptWord stays 0.
std::vector<ScriptWord> runWords(std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> list) {
    std::vector<ScriptWord> out;
    for (const auto& [op, arg] : list) out.push_back({op, 0, arg});
    return out;
}

// Shot 3: a camera shot of 5 rows whose eyes lie at x = row; shot 4 the
// same with a hold of 2 and a flash step of 16; shot 6: card 0 of 4 ticks.
CinematicState runState() {
    CinematicState s;
    for (const std::uint8_t shot : {3, 4}) {
        s.shots[shot].kind = 1;
        for (std::uint32_t r = 0; r < 5; ++r) {
            CameraRow row;
            // The row number is the eye's x, so a test can read from the camera's position which
            // row is shown. Target and up are points, not directions: 10 ahead of the eye and 10
            // above it, which keeps the camera's axes well defined.
            row.eye = {static_cast<float>(r), 0.0f, -10.0f};
            row.focalLength = 320.0f;
            row.target = {static_cast<float>(r), 0.0f, 0.0f};
            row.up = {static_cast<float>(r), 10.0f, -10.0f};
            s.shots[shot].rows.push_back(row);
        }
        for (auto& view : s.views) view[shot].present = 1;
    }
    s.shots[4].holdTicks = 2;
    s.shots[4].flashStep = 16;
    // The one view record that differs, so a test can tell view 1 from the others.
    s.views[1][3].roundTrips = 7;
    s.shots[6].kind = 2;
    s.shots[6].card = 0;
    s.cardLengths = {4, 80, 80, 80, 240};
    // Two, two and three rows are enough for each of the five cards to pass cardHasTables.
    for (CardTables& t : s.cards) {
        t.first.resize(2);
        t.second.resize(2);
        t.third.resize(3);
    }
    s.projection[0] = s.projection[1] = 1.0f;
    s.projection[4] = 1000.0f;
    s.projection[5] = 65535.0f;
    return s;
}

// Holds the state beside the run that plays it. The steady-run test lengthens card 0 after init
// and relies on the run seeing the change, so the state has to stay in place for as long as the
// run is stepped.
struct Stepper {
    CinematicState state = runState();
    CinematicRun run;
    FakeServices services;
    explicit Stepper(std::vector<ScriptWord> script) {
        // The script goes into the state before init is given that state.
        state.script = std::move(script);
        run.init(state);
        run.live = true;
    }
    // Pad 0 skips, pad 1 steps the view back and pad 2 steps it forward. The result is a reference
    // to the run's frame, so read it before stepping again.
    const CinematicFrame& step(std::array<std::uint8_t, 4> pads = {0, 0, 0, 8}) { return run.tick(pads, services); }
    // Through the warm-up and the start: the next step reads the script.
    void start() {
        // Five warm-up ticks, 0 to 4, and one for the music's start. This holds only while the
        // services answer true; otherwise the run is still waiting afterwards.
        for (int k = 0; k < 6; ++k) step();
    }
};

TEST(CinematicRun, WarmsUpPreparesAndStartsTheMusicThenShowsTheFirstShot) {
    Stepper s(runWords({{2, 7}, {3, 3}, {4, 3}, {5, 0}, {6, 0}}));
    for (std::uint32_t k = 0; k < 5; ++k) {
        const CinematicFrame& f = s.step();
        EXPECT_EQ(f.phase, 0) << k;
        EXPECT_EQ(f.tick, k);
        EXPECT_EQ(f.shotKind, 0) << k;
        // The prepare event belongs to the fifth tick alone, and an event lasts for one frame.
        EXPECT_EQ(f.musicEvents, (k == 4 ? std::vector<std::uint8_t>{kMusicPrepare} : std::vector<std::uint8_t>{}))
            << k;
    }
    // The services are not asked during the warm-up, only from the sixth step on.
    EXPECT_EQ(s.services.asked, 0);
    const CinematicFrame& started = s.step();
    EXPECT_EQ(started.phase, 0);
    EXPECT_EQ(started.musicEvents, std::vector<std::uint8_t>{kMusicStart});
    EXPECT_EQ(s.services.asked, 1);
    // One step reads scene chunk, flags and shot together and stops at the wait, so the seventh
    // step, tick 6, already shows row 0 of shot 3.
    const CinematicFrame& first = s.step();
    EXPECT_EQ(first.phase, 1);
    EXPECT_EQ(first.tick, 6u);
    EXPECT_EQ(first.shot, 3);
    EXPECT_EQ(first.shotKind, 1);
    EXPECT_EQ(first.sceneChunk, 7);
    EXPECT_EQ(first.shotFlags, 3);
    EXPECT_EQ(first.shotTick, 0u);
    EXPECT_TRUE(first.musicEvents.empty());
}

TEST(CinematicRun, AStartThatWaitsAsksEveryTick) {
    Stepper s(runWords({{6, 0}}));
    s.services.answer = false;
    // Nine steps are five of warm-up and four of asking, hence the count of 4 below. The first
    // step after the answer turns true starts the music.
    for (int k = 0; k < 9; ++k) EXPECT_EQ(s.step().phase, 0);
    EXPECT_EQ(s.services.asked, 4);
    s.services.answer = true;
    EXPECT_EQ(s.step().musicEvents, std::vector<std::uint8_t>{kMusicStart});
}

TEST(CinematicRun, ACameraShotShowsEachRowOnceThenTheNextWordIsRead) {
    Stepper s(runWords({{3, 3}, {4, 3}, {5, 0}, {6, 0}}));
    s.start();
    for (std::uint32_t r = 0; r < 5; ++r) {
        const CinematicFrame& f = s.step();
        EXPECT_TRUE(f.cameraShot);
        EXPECT_TRUE(f.cameraRowValid);
        EXPECT_FALSE(f.holding);
        EXPECT_EQ(f.shotTick, r);
        // Element 12 of the matrix is the eye's x, which runState sets to the row number.
        EXPECT_EQ(f.camera.cameraToWorld[12], static_cast<float>(r)) << r;
        // The focal length is passed on as the float's bit pattern, not as a whole number.
        EXPECT_EQ(f.focal, std::bit_cast<std::uint32_t>(320.0f));
        EXPECT_EQ(f.phase, 1);
        EXPECT_FALSE(f.done);
    }
    // Five rows take five steps, and the sixth reads the End in the same step that finds the shot
    // finished.
    const CinematicFrame& end = s.step();
    EXPECT_TRUE(end.done);
    EXPECT_EQ(end.phase, 2);
    EXPECT_EQ(end.musicEvents, std::vector<std::uint8_t>{kMusicStop});
    // Over is final, and the stop comes once.
    for (int k = 0; k < 3; ++k) {
        const CinematicFrame& later = s.step();
        EXPECT_TRUE(later.done);
        EXPECT_TRUE(later.musicEvents.empty());
    }
}

TEST(CinematicRun, AHoldComesBeforeTheFirstRowAndTheFlashDecays) {
    Stepper s(runWords({{3, 1}, {4, 4}, {5, 0}, {4, 3}, {5, 0}, {6, 0}}));
    s.start();
    // During the hold of 2 the shot is already a camera shot but has no valid row, and its flash
    // has not begun.
    for (int k = 0; k < 2; ++k) {
        const CinematicFrame& f = s.step();
        EXPECT_TRUE(f.holding);
        EXPECT_TRUE(f.cameraShot);
        EXPECT_FALSE(f.cameraRowValid);
        EXPECT_EQ(f.flash, 0);
    }
    // The drops are 16, 16 and 14, so the decay is not a plain subtraction of the flash step of
    // 16.
    const std::uint8_t flashes[] = {127, 111, 95, 81};
    for (const std::uint8_t flash : flashes) {
        const CinematicFrame& f = s.step();
        EXPECT_FALSE(f.holding);
        EXPECT_TRUE(f.cameraRowValid);
        EXPECT_EQ(f.flash, flash);
    }
    // The fifth and last row of shot 4; the step after it reads shot 3.
    s.step();
    // Shot 3 has no flash step of its own: the earlier flash goes on decaying.
    const CinematicFrame& next = s.step();
    EXPECT_EQ(next.shot, 3);
    EXPECT_GT(next.flash, 0);
    EXPECT_LT(next.flash, 81);
}

TEST(CinematicRun, ACardCountsItsTicksAndPaints) {
    Stepper s(runWords({{3, 8}, {4, 6}, {5, 0}, {6, 0}}));
    s.start();
    for (std::uint16_t t = 0; t < 4; ++t) {
        const CinematicFrame& f = s.step();
        EXPECT_EQ(f.shotKind, 2);
        EXPECT_EQ(f.cardTick, t);
        EXPECT_FALSE(f.cardPrimitives.empty());
        EXPECT_FALSE(f.cameraShot);
        EXPECT_FALSE(f.done);
    }
    EXPECT_TRUE(s.step().done);
    // Without flag bit 3 the card neither counts nor paints.
    Stepper still(runWords({{3, 0}, {4, 6}, {5, 0}, {6, 0}}));
    still.start();
    // Ten steps are well past the card's four ticks. As the tick stays at 0, the wait never ends
    // and the script does not move on.
    for (int k = 0; k < 10; ++k) {
        const CinematicFrame& f = still.step();
        EXPECT_EQ(f.cardTick, 0);
        EXPECT_TRUE(f.cardPrimitives.empty());
        EXPECT_FALSE(f.done);
    }
}

TEST(CinematicRun, StartSkipsOnlyOnceRunning) {
    Stepper s(runWords({{3, 3}, {4, 3}, {5, 0}, {6, 0}}));
    // Start is down during all six steps of warm-up and music start and has no effect. The seventh
    // step skips with the same pad value, so the run needs no change from the step before.
    for (int k = 0; k < 6; ++k) EXPECT_FALSE(s.step({1, 0, 0, 0}).done) << k;
    const CinematicFrame& skipped = s.step({1, 0, 0, 0});
    EXPECT_TRUE(skipped.done);
    EXPECT_EQ(skipped.phase, 2);
    EXPECT_EQ(skipped.musicEvents, std::vector<std::uint8_t>{kMusicStop});
    const CinematicFrame& after = s.step();
    EXPECT_TRUE(after.done);
    EXPECT_TRUE(after.musicEvents.empty());
}

TEST(CinematicRun, ThePadsStepTheView) {
    Stepper s(runWords({{3, 3}, {4, 3}, {5, 0}, {6, 0}}));
    s.start();
    struct Case {
        std::uint8_t back, forward, view;
    };
    // Both pads together leave the view at 0; forward alone then goes 1, 2, 3 and wraps to 0. The
    // five steps just fit shot 3's five rows.
    const Case cases[] = {{1, 1, 0}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3}, {0, 1, 0}};
    for (const Case& c : cases) EXPECT_EQ(s.step({0, c.back, c.forward, 0}).view, c.view);
    // The view record follows the view: view 1 of shot 3.
    Stepper t(runWords({{3, 3}, {4, 3}, {5, 0}, {6, 0}}));
    t.start();
    // The record changes in the same step as the view: 7 is view 1's, and stepping back gives view
    // 0's 0.
    EXPECT_EQ(t.step({0, 0, 1, 0}).viewRecord.roundTrips, 7);
    EXPECT_EQ(t.step({0, 1, 0, 0}).viewRecord.roundTrips, 0);
}

TEST(CinematicRun, ReleaseFreesTheFrameWhenLive) {
    Stepper s(runWords({{3, 8}, {4, 6}, {5, 0}, {6, 0}}));
    s.start();
    s.step();
    EXPECT_FALSE(s.run.frame().cardPrimitives.empty());
    s.run.releaseFrame();
    EXPECT_FALSE(s.run.live);
    EXPECT_TRUE(s.run.frame().cardPrimitives.empty());
    // Being empty is not enough: a capacity of 0 shows that the memory itself was given back.
    EXPECT_EQ(s.run.frame().cardPrimitives.capacity(), 0u);
}

TEST(CinematicRun, ASteadyRunAllocatesNothingAfterWarmUp) {
    // A card and a camera shot, each stepped for a while before counting;
    // the kept copy as the flow screen keeps it.
    Stepper s(runWords({{3, 11}, {4, 6}, {5, 0}, {4, 3}, {5, 0}, {6, 0}}));
    // The 20 steps before counting and the 100 counted ones must stay inside card 0, which the
    // usual 4 ticks would not allow.
    s.state.cardLengths[0] = 200;
    s.start();
    CinematicFrame kept;
    // These steps let the frame and its copy grow their buffers, which assign can then reuse. The
    // last pad alternates between 8 and 0 so that both values are met before counting begins.
    for (int k = 0; k < 20; ++k) kept.assign(s.step({0, 0, 0, static_cast<std::uint8_t>(k % 2 == 0 ? 8 : 0)}));
    // Drops whatever was counted earlier. Counting is switched off again before the EXPECT, so
    // that gtest's own allocations stay out of the result.
    test::takeAllocations();
    test::countAllocations(true);
    for (int k = 0; k < 100; ++k) kept.assign(s.step({0, 0, 0, static_cast<std::uint8_t>(k % 2 == 0 ? 8 : 0)}));
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
    EXPECT_EQ(kept.shotKind, 2);
}

} // namespace
} // namespace varnel::ui
