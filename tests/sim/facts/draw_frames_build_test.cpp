/*
 * Runs buildDrawFrames over a small hand-made race and checks the finished frame of one or two
 * views. BuildFixture owns the race state, view records, snapshot, events and frame; tests change
 * those records, build, and read views 0 and 1. The snapshot lives on between builds and remembers
 * the last serial, whether a previous frame exists and the second player's HUD, so the order of
 * calls within a test matters. build() raises the serial before calling again(), which runs the
 * build on the serial as it stands.
 */
#include "sim/facts/draw_frames_build.hpp"

#include "core/maths.hpp"

#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

namespace varnel::sim {
namespace {

// A one-player race of two cars, racing, with the first car's draw frame
// naming status record 0; every build gets a new draw frames serial unless
// asked not to.
struct BuildFixture {
    std::unique_ptr<RaceState> state = makeRaceState();
    std::unique_ptr<RaceView> view = std::make_unique<RaceView>();
    ViewSnapshot snapshot;
    Events events;
    std::unique_ptr<FrameFacts> frame = std::make_unique<FrameFacts>();

    // Tests override single hub words before they build. Phase 3 puts the race past the flyover,
    // which the HUD and the second views need, and mode 0 is neither the two-player race (6) nor
    // one of the modes tried below that show no start signal (3 and 8).
    BuildFixture() {
        auto& h = state->hub;
        h[hub::modeWord] = 0;
        h[hub::phase] = 3;
        h[hub::phaseTicks] = 1000;
        h[hub::carCount] = 2;
        h[hub::playerCount] = 1;
        h[hub::playerCars] = 1;
        h[hub::computerCount] = 1;
        h[hub::computerCars] = 2;
        h[hub::trackChoice] = 20; // no start signal car
        ViewSnapshotSource source;
        source.drawnModels = {5, 6, 7};
        source.raceWord = 0xABCD;
        source.projectionScale = 1.0f;
        source.hudKind = 9;
        source.playerWords = {11, 12, 21, 22};
        for (std::size_t e = 0; e < 18; ++e) {
            source.effectRows[e] = {static_cast<float>(e), 0.5f, -1.0f};
            source.effectScales[e] = 100.0f + static_cast<float>(e);
        }
        snapshot = makeViewSnapshot(source);
        view->carDrawFrames.serial = 40;
        view->carDrawFrames.cars[1].drawWord = 1;
    }

    // Stands for one tick: the serial is raised first because the build refuses a serial equal to
    // the last one it took.
    core::Outcome<core::Done> build(bool replaying = false) {
        view->carDrawFrames.serial += 1;
        return again(replaying);
    }
    // Leaves the serial alone, so after a build this call is refused unless the test has changed
    // the serial itself.
    core::Outcome<core::Done> again(bool replaying = false) {
        return buildDrawFrames(snapshot, *state, *view, events, *frame, replaying);
    }
    const ViewFacts& first() const { return frame->views[0]; }
    const ViewFacts& second() const { return frame->views[1]; }
};

TEST(DrawFramesBuild, ARepeatedSerialFailsNamingItButNeverTheFirstBuild) {
    BuildFixture f;
    f.view->carDrawFrames.serial = 0; // a fresh snapshot has seen no serial, not even 0
    ASSERT_TRUE(f.again().ok);
    ASSERT_TRUE(f.build().ok);
    f.frame->viewCount = 7;
    const auto repeated = f.again();
    ASSERT_FALSE(repeated.ok);
    EXPECT_EQ(repeated.error, "the cars' draw frames are those of the tick before (serial 1): the view side did not "
                              "make them for this tick");
    EXPECT_EQ(f.frame->viewCount, 7) << "nothing of the frame is written";
    EXPECT_TRUE(f.build().ok);

    // Fifteen cars fail before any view is written, after the serial is taken.
    f.state->hub[hub::carCount] = 15;
    f.frame->viewCount = 7;
    const auto tooMany = f.build();
    ASSERT_FALSE(tooMany.ok);
    EXPECT_EQ(tooMany.error, "the race's car count does not fit the pool of cars");
    EXPECT_EQ(f.frame->viewCount, 7);
    f.state->hub[hub::carCount] = 2;
    EXPECT_FALSE(f.again().ok) << "the failed build took its serial";
}

TEST(DrawFramesBuild, StartSignalFacts) {
    struct Case {
        std::int32_t mode;
        std::uint32_t noCamera;
        std::uint32_t car;
        std::uint32_t phase;
        std::uint32_t signalCar;
    };
    // The first three cases show a signal, each with a car one above the track choice: 4 gives 5,
    // 13 gives 14 and 0 gives 1. The others give phase 0 and car 0: modes 3 and 8, the playback
    // flag, and track choice 14.
    const Case cases[] = {
        {0, 0, 4, 3, 5}, {2, 0, 13, 3, 14}, {6, 0, 0, 3, 1},  {3, 0, 4, 0, 0},
        {8, 0, 4, 0, 0}, {0, 1, 4, 0, 0},   {0, 0, 14, 0, 0},
    };
    for (const Case& c : cases) {
        BuildFixture f;
        f.state->hub[hub::modeWord] = static_cast<std::uint32_t>(c.mode);
        f.state->hub[hub::playbackFlag] = c.noCamera;
        f.state->hub[hub::trackChoice] = c.car;
        f.state->hub[hub::reverse] = 1;
        StartSignal& signal = f.view->first.startSignal;
        // The expected phase is 3, one above the 2 worked out here, which leaves 0 to mean that no
        // signal shows.
        signal.ticks = 17; // (17 / 8) & 7 = 2
        signal.fadeIn = 16;
        signal.blink = 32;
        signal.sign = 3;
        ASSERT_TRUE(f.build().ok);
        const StartSignalFacts& s = f.first().startSignal;
        EXPECT_EQ(s.signalPhase, c.phase) << "mode " << c.mode;
        EXPECT_EQ(s.signalCar, c.signalCar) << "mode " << c.mode;
        // These fields are copied in the cases without a signal too, so a nonzero fade or blink
        // does not mean that a signal shows.
        EXPECT_EQ(s.fadeIn, 16);
        EXPECT_EQ(s.blink, 32);
        EXPECT_EQ(s.sign, 3);
        EXPECT_EQ(s.message, -1);
        EXPECT_EQ(s.reverse, 1);
    }
}

TEST(DrawFramesBuild, HudShownOnlyLiveAndPastTheFlyover) {
    struct Case {
        std::int32_t mode;
        std::uint32_t phase;
        bool replaying;
        std::uint8_t shown;
    };
    const Case cases[] = {{0, 3, false, 1}, {0, 0, false, 0}, {8, 3, false, 0}, {0, 3, true, 0}};
    for (const Case& c : cases) {
        BuildFixture f;
        f.state->hub[hub::modeWord] = static_cast<std::uint32_t>(c.mode);
        f.state->hub[hub::phase] = c.phase;
        ASSERT_TRUE(f.build(c.replaying).ok);
        EXPECT_EQ(f.first().hud.shown, c.shown) << c.mode << " " << c.phase << " " << c.replaying;
        // Hiding the HUD does not empty it: its kind and player words are filled in all the same.
        EXPECT_EQ(f.first().hud.kind, 9u);
        EXPECT_EQ(f.first().hud.playerWordA, 11u);
    }
}

TEST(DrawFramesBuild, EffectsObjectsAndWordsOfTheFirstView) {
    BuildFixture f;
    testsupport::fillParticlePools(*f.state);
    testsupport::fillScenerySlots(f.view->scenery);
    f.view->ring.count = 2;
    f.view->ring.ticks = 70;
    f.view->ring.entries[0].stamp = 65;
    // Only the low byte of the first word survives, 0x1FF giving 0xFF, while the six others are
    // copied whole.
    f.view->first.camera.flyoverState = {0x1FF, 2, 3, 4, 5, 6, 7};
    f.state->hub[hub::rulesClock] = 4444;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.first().particleCount, 896);
    EXPECT_EQ(f.first().ringCount, 2);
    // The age is the ring's ticks less the entry's stamp, 70 - 65 = 5.
    EXPECT_EQ(f.first().ring[0].age, 5u);
    EXPECT_EQ(f.first().objectCount, 64);
    EXPECT_EQ(f.first().raceClock, 4444u);
    EXPECT_EQ(f.first().flyoverState.first, 0xFF);
    EXPECT_EQ(f.first().flyoverState.words, (std::array<std::uint32_t, 6>{2, 3, 4, 5, 6, 7}));
}

TEST(DrawFramesBuild, FailedObjectsLeaveTheNextFrameWithoutAPreviousOne) {
    BuildFixture f;
    // One point against no parts makes the object's build fail; the message gives the point count
    // as bones.
    f.view->scenery.slots[0].inUse = 1;
    f.view->scenery.slots[0].type = 15;
    f.view->scenery.slots[0].pointCount = 1;
    EXPECT_EQ(f.build().error, "scenery object of type 15 has 0 parts and 1 bones");
    // haveLast stays 0 so that the next frame does not measure steps and cuts against a frame that
    // was not finished.
    EXPECT_EQ(f.snapshot.haveLast, 0);
    EXPECT_EQ(f.snapshot.objectMemories[0].cuts, 1u) << "the memories are updated all the same";
    f.view->scenery.slots[0].inUse = 0;
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.snapshot.haveLast, 1);
}

TEST(DrawFramesBuild, TwoPlayerRaceGivesTheSecondViewItsOwnHud) {
    BuildFixture f;
    f.state->hub[hub::modeWord] = 6;
    f.state->hub[hub::playerCount] = 2;
    f.state->hub[hub::playerCars + 1] = 2;
    f.events.hud.push_back({1, 2, 5, 0, 0, 2}); // event2Words[1] of view 1
    f.snapshot.firstHud.event2Words[3] = 44;
    ASSERT_TRUE(f.build().ok);
    ASSERT_EQ(f.frame->viewCount, 2);
    const ViewFacts& v = f.first();
    const ViewFacts& w = f.second();
    EXPECT_EQ(v.viewport, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.5f}));
    EXPECT_EQ(w.viewport, (std::array<float, 4>{0.0f, 0.5f, 1.0f, 0.5f}));
    EXPECT_EQ(v.drawsScene, 1);
    EXPECT_EQ(w.drawsScene, 0);
    EXPECT_EQ(w.viewIndex, 1);
    // The second HUD starts as a copy of the first with the second player's
    // words, and takes its own events.
    EXPECT_EQ(w.hud.viewIndex, 1u);
    EXPECT_EQ(w.hud.kind, 9u);
    EXPECT_EQ(w.hud.playerWordA, 21u);
    EXPECT_EQ(w.hud.playerWordB, 22u);
    EXPECT_EQ(w.hud.event2Words[1], 5);
    EXPECT_EQ(w.hud.event2Words[3], 44);
    EXPECT_EQ(v.hud.event2Words[1], -1);
    EXPECT_EQ(w.hud.shown, 1);
    EXPECT_EQ(f.snapshot.secondHudReady, 1);

    // The copy is made once: later the first HUD's changes stay its own.
    f.snapshot.firstHud.event2Words[3] = 55;
    // With no events in the second build, a change in the second HUD could come only from a new
    // copy.
    f.events.hud.clear();
    ASSERT_TRUE(f.build().ok);
    EXPECT_EQ(f.second().hud.event2Words[3], 44);

    // Before the flyover ends the two-player race shows one view.
    BuildFixture g;
    g.state->hub[hub::modeWord] = 6;
    g.state->hub[hub::phase] = 0;
    ASSERT_TRUE(g.build().ok);
    EXPECT_EQ(g.frame->viewCount, 1);
    // The copy waits for a build that shows two views, so the second HUD is still at its defaults
    // and view 1 keeps the whole-picture viewport.
    EXPECT_EQ(g.snapshot.secondHudReady, 0);
    EXPECT_EQ(g.snapshot.secondHud.kind, 0u);
    EXPECT_EQ(g.second().drawsScene, 0);
    EXPECT_EQ(g.second().viewport, (std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}));
}

TEST(DrawFramesBuild, RearMirror) {
    struct Case {
        const char* name;
        bool replaying;
        std::uint8_t rearMirror;
        std::int32_t cameraMode;
        std::uint32_t players;
        std::uint32_t noCamera;
        std::uint8_t views;
    };
    // Only the first case gets a mirror; each other case undoes one condition. The two-player case
    // leaves the mode at 0, so it gets neither a mirror nor a split picture.
    const Case cases[] = {
        {"mirror", false, 1, 0, 1, 0, 2},          {"replay", true, 1, 0, 1, 0, 1},
        {"no mirror asked", false, 0, 0, 1, 0, 1}, {"chase camera", false, 1, 1, 1, 0, 1},
        {"two players", false, 1, 0, 2, 0, 1},     {"no camera", false, 1, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        BuildFixture f;
        f.view->rearMirror = c.rearMirror;
        f.view->first.camera.mode = c.cameraMode;
        f.state->hub[hub::playerCount] = c.players;
        f.state->hub[hub::playbackFlag] = c.noCamera;
        f.view->second.camera.placed = 1;
        f.view->second.camera.projection = 250.0f;
        f.view->second.trails.slots[0].mask = 0xFF;
        ASSERT_TRUE(f.build(c.replaying).ok) << c.name;
        ASSERT_EQ(f.frame->viewCount, c.views) << c.name;
        if (c.views == 1) {
            EXPECT_EQ(f.first().hud.shown, c.replaying ? 0 : 1) << c.name;
            continue;
        }
        const ViewFacts& w = f.second();
        // As fractions these are 0.3125, about 0.0848, 0.375 and about 0.1339 of the picture,
        // compared by bits so that no rounding slips through.
        const std::array<std::uint32_t, 4> bits{0x3EA00000u, 0x3DADB6DBu, 0x3EC00000u, 0x3E092492u};
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(std::bit_cast<std::uint32_t>(w.viewport[k]), bits[k]) << k;
        EXPECT_EQ(w.mirror, 1);
        EXPECT_EQ(w.drawsScene, 0);
        EXPECT_EQ(w.viewIndex, 1);
        EXPECT_EQ(w.hud.shown, 0);
        EXPECT_EQ(f.first().hud.shown, 1);
        EXPECT_EQ(w.cars[0].trails.mask, 0) << "no trails in the mirror";
        // Each field of view is twice the arctangent of half the extent over projection times
        // scale. The scales are about 0.368 and 0.8, so the width gives 120 / (250 x 0.8) = 0.6
        // and the height 15 / 92, about 0.163.
        const float y = core::atanFloat(15.0f / (250.0f * std::bit_cast<float>(0x3EBC6A7Fu)));
        const float x = core::atanFloat(120.0f / (250.0f * std::bit_cast<float>(0x3F4CCCCDu)));
        EXPECT_EQ(w.camera.fieldOfViewY, y + y);
        EXPECT_EQ(w.camera.fieldOfViewX, x + x);
    }
}

TEST(DrawFramesBuild, ViewFailurePassesThrough) {
    BuildFixture f;
    DrawSelect& select = f.view->first.select;
    // A car's reflection mode is looked at when a placed draw select hands the car over, so both
    // flags are set to reach the failure. The view's error text then comes out of the whole build
    // unchanged.
    select.placed = 1;
    select.handedOver[0] = 1;
    select.reflection[0].mode = 4;
    EXPECT_EQ(f.build().error, "car 0: a car's reflection mode 4 is not one of the table's (0 to 3)");
}

} // namespace
} // namespace varnel::sim
