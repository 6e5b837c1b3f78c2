/*
 * Checks the per-tick view code on small hand-built races: the event ring, the flyover before the
 * countdown, the inputs from pads and hub words, the replay through the demo camera, its reset,
 * and the marks and light copied to cars. Apart from the ring's test, the tests start from a
 * Stage, change a few words of it, call one or two view functions and read back both the view and
 * the race state. Hub words name cars from 1 while the arrays count from 0, so car 1 is cars[0].
 * Faults are compared by their exact text, so rewording one breaks its test.
 */
#include "sim/view/view_stage.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// The seed is the car number plus 100, so a check on either field tells which spark a record came
// from: car 8 has seed 108.
SparkEvent spark(std::int32_t car) {
    SparkEvent record;
    record.car = car;
    record.seed = static_cast<std::uint32_t>(100 + car);
    return record;
}

// The stamps and cars of the ring's records, oldest first.
std::vector<std::pair<std::uint32_t, std::int32_t>> ringRecords(const RaceView& view) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> out;
    for (std::int32_t i = 0; i < view.ring.count; ++i) {
        // The head is the oldest record's slot, and the mask wraps the index over eight slots:
        // with the head at 6, the third record is in slot (6 + 2) & 7 = 0.
        const EventRingEntry& entry = view.ring.entries[(view.ring.head + static_cast<std::uint32_t>(i)) & 7u];
        out.emplace_back(entry.stamp, entry.record.car);
    }
    return out;
}

TEST(ViewStage, TheEventRingKeepsTheLastEightForSixtyTicks) {
    RaceView view;
    Events events;
    // Nine sparks in one tick are one more than the ring holds, so car 8's pushes out car 0's and
    // cars 1 to 8 remain.
    for (std::int32_t car = 0; car < 9; ++car) events.sparks.push_back(spark(car));
    advanceEventRing(view, events);
    std::vector<std::pair<std::uint32_t, std::int32_t>> expected;
    // The first call's records carry stamp 1, not 0: a stamp is the value the tick count has once
    // that call is done.
    for (std::int32_t car = 1; car < 9; ++car) expected.emplace_back(1u, car);
    EXPECT_EQ(ringRecords(view), expected);
    EXPECT_EQ(view.ring.entries[(view.ring.head + 7) & 7u].record.seed, 108u);

    // Two more at tick 2 push out the two oldest; at tick 61 the first
    // tick's are dropped, at tick 62 the second's.
    events.sparks = {spark(20), spark(21)};
    advanceEventRing(view, events);
    EXPECT_EQ(ringRecords(view).front(), (std::pair<std::uint32_t, std::int32_t>{1u, 3}));
    EXPECT_EQ(ringRecords(view).back(), (std::pair<std::uint32_t, std::int32_t>{2u, 21}));
    events.sparks.clear();
    // After these 58 empty ticks the oldest stamp, 1, is 59 ticks back and still kept. The next
    // call makes it 60 back, and the six records of cars 3 to 8 go together.
    for (std::uint32_t tick = 3; tick <= 60; ++tick) advanceEventRing(view, events);
    EXPECT_EQ(view.ring.count, 8);
    advanceEventRing(view, events);
    EXPECT_EQ(ringRecords(view), (std::vector<std::pair<std::uint32_t, std::int32_t>>{{2u, 20}, {2u, 21}}));
    advanceEventRing(view, events);
    EXPECT_EQ(view.ring.count, 0);
    // The tick count goes on without events, which is what lets records age; 62 calls were made in
    // all.
    EXPECT_EQ(view.ring.ticks, 62u);
}

// A one-player race before its countdown on the test ring, following car
// 1; the flyover's one shot looks from a fixed point down the world's z.
struct Stage {
    // Both are held by pointer, so a reference into them stays good when a Stage is moved out of a
    // helper.
    std::unique_ptr<SimData> data = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    ViewData viewData = testsupport::makeCourseViewData(64);
    RaceView view{1.0f, 0, {0, 0, 0}};
    Events events;

    Stage() {
        state->hub[hub::modeWord] = 0;
        state->hub[hub::phase] = 0;
        state->hub[hub::playerCount] = 1;
        state->hub[hub::raceCars] = 1;
        state->hub[hub::raceCars + 1] = 2;
        state->hub[hub::carCount] = 2;
        state->hub[hub::playerCars] = 1;
        state->hub[hub::playerCars + 1] = 2;
        // The two nodes differ so that a view's node shows which car it was taken from.
        state->cars[0].node = 5;
        state->cars[1].node = 9;
        viewData.cameraConstants.values[9] = 1.5f;
        viewData.cameraConstants.values[12] = 0.0625f;
        IntroShot shot;
        shot.number = 100;
        shot.second = 100;
        for (std::size_t i = 0; i < 4; ++i) {
            // The shot keeps floats as raw bits: words 0 to 3 are the camera point and words 4 to
            // 7 the target. The two share x and y and differ in z, 48 against 480.
            const float cameraPoint[4] = {16.0f, -32.0f, 48.0f, 2.0f};
            const float target[4] = {16.0f, -32.0f, 480.0f, 0.0f};
            shot.shot.groupA.words[i] = std::bit_cast<std::uint32_t>(cameraPoint[i]);
            shot.shot.groupA.words[4 + i] = std::bit_cast<std::uint32_t>(target[i]);
        }
        viewData.introShots = {shot};
    }

    // Binds one view's records by index, 0 for the first and anything else for the second; the
    // flyover's shake belongs to neither and is handed to both. The clock step is looked up for
    // the second view too, so an empty lead-in list is a fault only once the flyover needs the
    // step.
    void viewStep(std::int32_t index) {
        FirstView& first = view.first;
        SecondView& second = view.second;
        ViewCamera& camera = index == 0 ? first.camera : second.camera;
        CameraCarry& carry = index == 0 ? first.carry : second.carry;
        DrawSelect& select = index == 0 ? first.select : second.select;
        LightTrailBank& trails = index == 0 ? first.trails : second.trails;
        flyoverCamera(*state, *data, view.carDrawFrames, viewData, index, camera, carry, select, trails,
                      view.flyoverShake, clockStepOf(events), cameraOption(view));
    }
};

TEST(ViewStage, OnlyTheFirstViewFliesOverTheCourseBeforeTheCountdown) {
    Stage stage;
    // A new Stage has no lead-in events, so this check has to run before they are filled in below.
    EXPECT_EQ(simFaultText([&] { stage.viewStep(0); }),
              "flyover camera: the tick's clock step is missing (the view of a race before its countdown needs it)");

    stage.events.leadIn = {{0, 7}, {3, 40}};
    stage.viewStep(0);
    const ViewCamera& first = stage.view.first.camera;
    EXPECT_EQ(first.ownNode, 1);
    EXPECT_EQ(first.placed, 1);
    // The shot's camera point has 2 as its fourth value, yet the position's w must come out 0, so
    // the four values are not simply copied over.
    EXPECT_EQ(first.position, (Vec4{16.0f, -32.0f, 48.0f, 0.0f}));
    EXPECT_EQ(stage.state->viewNodes[0].node, 5);
    EXPECT_EQ(stage.state->viewNodes[0].active, 1);

    // The second view of the two-player race: no flyover, no clock needed.
    stage.state->hub[hub::modeWord] = 6;
    stage.state->hub[hub::playerCount] = 2;
    stage.events.leadIn.clear();
    stage.viewStep(1);
    const ViewCamera& second = stage.view.second.camera;
    EXPECT_EQ(second.placed, 0);
    EXPECT_EQ(second.ownNode, 0);
    EXPECT_EQ(second.placeCount, 0);
    // Though no camera is placed, the second view's node is still taken from its own car, cars[1].
    EXPECT_EQ(stage.state->viewNodes[1].node, 9);
}

TEST(ViewStage, TheViewControlsComeFromTheirBytesOfHubWord684) {
    Stage stage;
    // Two of the word's four bytes are set, 0x20 and 0x01, and both come out as 1 below: a control
    // is a flag, not the byte's value.
    stage.state->hub[hub::viewControls] = 0x00200100u;
    stage.state->pads[0].held = 0x1234;
    const ControlInput first = controlInputOf(*stage.state, 0);
    const ControlInput second = controlInputOf(*stage.state, 1);
    EXPECT_EQ(first.viewChange, 0);
    EXPECT_EQ(first.lookBack, 1);
    EXPECT_EQ(first.buttons, 0x1234);
    EXPECT_EQ(second.viewChange, 1);
    EXPECT_EQ(second.lookBack, 0);
    EXPECT_EQ(second.buttons, 0);

    RaceView view;
    // The first byte decides before the second: {1, 1, 0} gives 1 just as {1, 0, 0} does, and the
    // second gives 2 when the first is 0. The third alone leaves the option at 0.
    for (const auto& [bytes, option] : std::vector<std::pair<std::array<std::uint8_t, 3>, std::uint8_t>>{
             {{0, 0, 1}, 0}, {{1, 0, 0}, 1}, {{1, 1, 0}, 1}, {{0, 1, 0}, 2}}) {
        EXPECT_EQ(cameraOption(RaceView(0.0f, 0, bytes)), option);
    }
}

TEST(ViewStage, AReplayShowsTheSecondPlayerWhenTheFirstPlacesAreEqualOrHisIsBetter) {
    struct Case {
        std::uint32_t mode;
        std::int32_t place594;
        std::int32_t place595;
        std::uint32_t shown;
    };
    // In mode 6 car 2 is shown unless word 595 is above word 594: 3 and 3 show car 2, 3 and 4 show
    // car 1, and -2 counts as better than -1. Modes 0 and 8 show car 1 even with words that would
    // pick car 2 in mode 6.
    for (const Case& c : {Case{6, 3, 3, 2}, Case{6, 4, 3, 2}, Case{6, 3, 4, 1}, Case{6, -1, -2, 2}, Case{0, 3, 3, 1},
                          Case{8, 4, 3, 1}}) {
        Stage stage;
        stage.state->hub[hub::modeWord] = c.mode;
        stage.state->hub[594] = static_cast<std::uint32_t>(c.place594);
        stage.state->hub[595] = static_cast<std::uint32_t>(c.place595);
        EXPECT_EQ(replayShownCar(*stage.state), c.shown) << c.mode << " " << c.place594 << " " << c.place595;
    }
    Stage bad;
    // Car numbers start at 1, so 0 names no car and must raise the fault instead of being turned
    // into an index.
    bad.state->hub[hub::raceCars] = 0;
    EXPECT_EQ(simFaultText([&] { replayShownCar(*bad.state); }), "replay: the shown car is not a car of the pool");
}

TEST(ViewStage, TheReplaysCameraInputIsTheFirstPadsAndItsSteeringBytes) {
    Stage stage;
    PadDriverRecord& pad = stage.state->pads[0];
    pad.pressed = 0x0013; // bits 4, 0 and 1
    pad.type = 4;
    pad.secondWord = 4;
    pad.held = 0x0108;
    pad.wheel = 0xFF80;
    // Only the first and last bytes are set, so a copy cut short at either end fails the
    // comparison of the whole array.
    pad.analogue[0] = 0x44;
    pad.analogue[15] = 0x99;
    ControllerSetUp controls{};
    controls.steeringCentre = 128;
    // The dead zone comes first and the full range second; the checks on 12 and 100 below hold
    // that order.
    controls.steeringLimits = {12, 100};
    const DemoCameraInput input = replayCameraInput(*stage.state, controls);
    EXPECT_EQ(input.nextView, 1);
    EXPECT_EQ(input.previousCar, 1);
    EXPECT_EQ(input.nextCar, 1);
    EXPECT_EQ(input.scheme, 4);
    EXPECT_EQ(input.present, 1);
    EXPECT_EQ(input.buttons, 0x0108);
    EXPECT_EQ(input.wheel, 0xFF80);
    EXPECT_EQ(input.analogue, pad.analogue);
    EXPECT_EQ(input.stickCentre, 128);
    EXPECT_EQ(input.deadZone, 12);
    EXPECT_EQ(input.fullRange, 100);

    // An absent pad asks for nothing and is not present.
    pad.pressed = 0x0004;
    // With both words at -1 the pad counts as absent. The scheme then comes out as -1, not 0, so 0
    // is not the mark of a missing pad.
    pad.type = -1;
    pad.secondWord = -1;
    const DemoCameraInput absent = replayCameraInput(*stage.state, controls);
    EXPECT_EQ(absent.nextView + absent.previousCar + absent.nextCar, 0);
    EXPECT_EQ(absent.scheme, -1);
    EXPECT_EQ(absent.present, 0);
}

// A one-player replay past its start on the stage's two cars.
Stage replayStage() {
    Stage stage;
    RaceState& state = *stage.state;
    state.hub[hub::playbackFlag] = 1;
    // Stage() leaves the race in phase 0, where the flyover runs. The phase and the asked phase
    // are moved on together so that the two agree.
    for (std::size_t w : {hub::phase, hub::askedPhase}) state.hub[w] = 3;
    for (std::size_t car = 0; car < 2; ++car) {
        // Car 1 stands at x = 1 and car 2 at x = 11, so comparing a listener with a car's position
        // shows which car it rides. Their velocities are the same and could not tell.
        state.cars[car].position = {static_cast<float>(10 * car + 1), -1.0f, 2.0f, 1.0f};
        state.cars[car].velocity = {0.5f, 0.0f, 0.25f, 0.0f};
    }
    return stage;
}

TEST(ViewStage, AReplayIsShownThroughTheDemoCameraWithTheFirstPad) {
    Stage stage = replayStage();
    RaceState& state = *stage.state;
    const ControllerSetUp controls{};
    viewStage(state, *stage.data, stage.viewData, stage.view, controls, StartSignalInput{}, stage.events);
    // These references stay bound to the stage's view, so the checks after each later call read
    // the new values through them.
    const ViewCamera& camera = stage.view.first.camera;
    const DemoCameraState& demo = stage.view.demoCameraState;
    EXPECT_EQ(demo.view, 0);
    EXPECT_NE(camera.viewMatrix, Mat4{});
    EXPECT_EQ(stage.view.first.select.viewCar, 0); // hub word 23's car
    EXPECT_EQ(stage.view.ring.ticks, 1u);
    // A free record view: the listener at the camera, its node the camera's.
    EXPECT_EQ(camera.listener[0][2], camera.position[2] * 0.0625f);
    EXPECT_EQ(state.viewNodes[0].node, static_cast<std::uint16_t>(demo.courseNode));
    EXPECT_EQ(state.viewNodes[0].active, 1);

    // The first pad's next-view press cuts to the second record view.
    state.pads[0].pressed = 0x0010;
    // Taken by value: camera is a reference, and the next call raises the count behind it.
    const std::int32_t cuts = camera.cutCount;
    viewStage(state, *stage.data, stage.viewData, stage.view, controls, StartSignalInput{}, stage.events);
    EXPECT_EQ(demo.view, 1);
    EXPECT_EQ(camera.cutCount, cuts + 1);

    // Free view 2 is never free: the listener rides the first place's car.
    stage.view.demoCameraState.view = 1;
    // The pad still holds the next-view press, so this tick starts from view 1 and steps to 2. The
    // checks after the ASSERT hold for that view alone.
    viewStage(state, *stage.data, stage.viewData, stage.view, controls, StartSignalInput{}, stage.events);
    ASSERT_EQ(demo.view, 2);
    EXPECT_FALSE(maskAllows(demo));
    EXPECT_EQ(camera.listener[0], state.cars[0].position);
    EXPECT_EQ(camera.listener[2], state.cars[0].velocity);
    EXPECT_EQ(state.viewNodes[0].node, 5); // car 1's node
}

TEST(ViewStage, TheTwoPlayerReplayShowsTheSecondPlayerButItsDrawSelectIsTheOnePlayers) {
    // Hub words 594 and 595 equal: the shown car is hub word 24's; the
    // replay's draw select has one view, so the tick stops there.
    Stage stage = replayStage();
    RaceState& state = *stage.state;
    state.hub[hub::modeWord] = 6;
    state.hub[hub::playerCount] = 2;
    state.hub[594] = 2;
    state.hub[595] = 2;
    EXPECT_EQ(replayShownCar(state), 2u);
    EXPECT_EQ(simFaultText([&] {
                  viewStage(state, *stage.data, stage.viewData, stage.view, ControllerSetUp{}, StartSignalInput{},
                            stage.events);
              }),
              "draw select: the demo's wrapper has one view and no second player");
    // The fault comes before the draw select is written, so the index keeps its starting -1; in
    // the one-player replay it becomes 0.
    EXPECT_EQ(stage.view.first.select.viewCar, -1); // nothing selected
}

TEST(ViewStage, AReplaysResetKeepsItsPiecesAndTouchesNoCamera) {
    Stage stage;
    RaceView& view = stage.view;
    // Filling by bytes makes any cleared byte stand out, whichever field it is in. The cast to a
    // void pointer keeps compilers from warning about memset over a class type.
    auto fill = [](auto& record, std::uint8_t byte) { std::memset(static_cast<void*>(&record), byte, sizeof record); };
    fill(view.demoCameraState, 0xA5);
    fill(view.first.trails, 0x11);
    fill(view.second.trails, 0x22);
    view.first.camera.cutCount = 4;
    view.first.camera.position = {1.0f, 2.0f, 3.0f, 4.0f};
    view.first.select.blockCount = 9;
    view.fade.kind = 2;
    view.screenFade[0].level = 50;
    // Copied once all the marks are set and before the reset, as the records that must not change
    // are compared with it.
    const RaceView before = view;

    resetReplayView(view);
    const auto* demo = reinterpret_cast<const std::uint8_t*>(&view.demoCameraState);
    for (std::size_t i = 0; i < sizeof(DemoCameraState); ++i) {
        // Offsets 0 to 39 and 80 to 115 are cleared; 40 to 79 and all from 116 on are kept. Adding
        // or moving a field in DemoCameraState shifts these ranges, so the numbers here must
        // follow.
        const bool kept = (i >= 40 && i < 80) || i >= 116;
        EXPECT_EQ(demo[i], kept ? 0xA5 : 0x00) << "byte " << i;
    }
    EXPECT_EQ(view.demoCameraState.followed, before.demoCameraState.followed);
    EXPECT_EQ(view.demoCameraState.seed, before.demoCameraState.seed);
    const LightTrailBank fresh{};
    EXPECT_EQ(std::memcmp(&view.first.trails, &fresh, sizeof fresh), 0);
    EXPECT_EQ(std::memcmp(&view.second.trails, &before.second.trails, sizeof fresh), 0);
    EXPECT_EQ(std::memcmp(&view.first.camera, &before.first.camera, sizeof(ViewCamera)), 0);
    EXPECT_EQ(std::memcmp(&view.second.camera, &before.second.camera, sizeof(ViewCamera)), 0);
    EXPECT_EQ(std::memcmp(&view.first.select, &before.first.select, sizeof(DrawSelect)), 0);
    EXPECT_EQ(view.fade.kind, 2);
    EXPECT_EQ(view.screenFade[0].level, 50);
}

TEST(ViewStage, DrawnMarksStayAndLitCarsTakeTheirLight) {
    Stage stage;
    DrawSelect select;
    // Car 2 is handed over and lit, car 5 is only lit, and car 7 has colours but is not lit, so
    // the mark and the light are seen to depend on different flags.
    select.handedOver[2] = 1;
    select.lit[2] = 1;
    select.lit[5] = 1;
    select.light[2].colours = {10, 20, 30, 40};
    select.light[5].colours = {-1, -2, -3, -4};
    select.light[7].colours = {7, 7, 7, 7};
    stage.state->cars[5].dumpMark = 1; // drawn on an earlier tick
    stage.state->cars[7].tintLevel = {1, 2, 3};
    markDrawnCars(*stage.state, select);
    copyCarLight(*stage.state, select);
    EXPECT_EQ(stage.state->cars[2].dumpMark, 1);
    EXPECT_EQ(stage.state->cars[5].dumpMark, 1);
    EXPECT_EQ(stage.state->cars[3].dumpMark, 0);
    // Three of the four colours become the tint. The fourth, 40 for car 2, must not spill into
    // reservedHalf, which the last check covers.
    EXPECT_EQ(stage.state->cars[2].tintLevel, (std::array<std::int32_t, 3>{10, 20, 30}));
    EXPECT_EQ(stage.state->cars[5].tintLevel, (std::array<std::int32_t, 3>{-1, -2, -3}));
    EXPECT_EQ(stage.state->cars[7].tintLevel, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(stage.state->cars[2].reservedHalf, 0);
}

} // namespace
} // namespace varnel::sim
