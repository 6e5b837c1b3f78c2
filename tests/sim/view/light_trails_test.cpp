#include "sim/view/light_trails.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using Bytes8 = std::array<std::uint8_t, 8>;

// A car facing the camera (its z axis toward -z) at (x, y, z).
Mat4 facingAt(float x, float y, float z) { return {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, x, y, z, 1}; }

// View 0 of a race with status records 0 to 3 in use (record 4 ends the
// list); car i's status slot is i (the line-up place). The camera at the
// origin has an identity view matrix, view scale 2, factor 1, projection
// 4 and draw scalars d = 3 and 1, so the trail's scale p = L / (1 x 4 + L)
// with L = 2 x 1 x (3 - 1) / (2 - 1) = 4 is exactly 0.5. Cars 1 and 2
// (not the view's car 0) are handed over: car 1 at distance 0.25, car 2 at
// 1.5. Status record 1 holds the strength 100 and the words -30 and -41.
struct TrailScene {
    std::unique_ptr<SimData> data = testsupport::makeSimData({.nodes = 160});
    std::unique_ptr<RaceState> state = makeRaceState();
    DrawData drawData;
    CarDrawFrames frames;
    ViewCamera camera;
    DrawSelect select;
    LightTrailBank bank;

    TrailScene() {
        for (std::size_t o = 0; o < 16; ++o) state->statusSlots[o].ceiling = static_cast<std::int8_t>(o < 4 ? o : -1);
        state->statusSlots[1].fadeA = 100;
        state->statusSlots[1].fadeC = -30;
        state->statusSlots[1].fadeD = -41;
        state->statusSlots[2].fadeA = 100;
        state->hub[hub::trailCounter] = 9;
        drawData.scalars = {0.0f, 1.0f, 1.0f, 3.0f, 1.0f};
        camera.placed = 1;
        camera.viewScale = 2.0f;
        camera.factor = 1.0f;
        camera.projection = 4.0f;
        camera.viewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        select.viewCar = 0;
        select.viewFlag = 1;
        select.placed = 1;
        select.handOverList = {1, 2};
        select.handOverCount = 2;
        select.handedOver[1] = 1;
        select.handedOver[2] = 1;
        select.level[1].distance = 0.25f;
        select.level[2].distance = 1.5f;
        frames.cars[1].body = facingAt(2.0f, -4.0f, 40.0f);
        frames.cars[2].body = facingAt(-6.0f, 0.0f, 80.0f);
    }

    void run(bool cut = false, std::int32_t view = 0) {
        updateLightTrails(bank, *state, *data, frames, drawData, select, camera, cut, view);
    }
    TrailFadeRecord fades(std::size_t record, std::int32_t view = 0) const {
        return viewTrailFades(*state, view)[record];
    }
    void setFades(std::size_t record, const TrailFadeRecord& value, std::int32_t view = 0) {
        ViewTrailFades all = viewTrailFades(*state, view);
        all[record] = value;
        storeViewTrailFades(*state, view, all);
    }
};

TrailFadeRecord filledFades(std::uint8_t value) {
    TrailFadeRecord r{};
    r.alpha.fill(value);
    r.levelA.fill(value);
    r.levelB.fill(value);
    return r;
}

TEST(UpdateLightTrails, WritesTheSeenFrameAndItsFadesAtTheCountersSegment) {
    TrailScene scene;
    scene.run();
    // g = 9: segment 4; the counter is written back unchanged.
    EXPECT_EQ(scene.state->hub[hub::trailCounter], 9u);
    const TrailSlot& slot = scene.bank.slots[1];
    EXPECT_EQ(slot.mask, 1u << 4);
    const Mat4 want = {-0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.5f, 0, 1.0f, -2.0f, 20.0f, 1.0f};
    EXPECT_EQ(slot.segments[4], want);
    EXPECT_EQ(slot.segments[0], Mat4{});
    // Distance 0.25, the seen z axis' depth -1, strength 100:
    // A = 100 x 0.5 x 1 x 0.75 = 37.5; k = -1 x 0.75 x 100 / 255;
    // B = -60 k = 17.6; C = (-41 / 2 = -20) k = 5.9.
    const TrailFadeRecord one = scene.fades(1);
    EXPECT_EQ(one.alpha, (Bytes8{0, 0, 0, 0, 37, 0, 0, 0}));
    EXPECT_EQ(one.levelA, (Bytes8{0, 0, 0, 0, 17, 0, 0, 0}));
    EXPECT_EQ(one.levelB, (Bytes8{0, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(scene.bank.carMarks[1].marked, 1);
    EXPECT_EQ(scene.bank.carMarks[1].segment, 4);
    EXPECT_EQ(scene.bank.carMarks[0].marked, 0);
    // Car 2, at distance 1.5, has its segment but no fade.
    EXPECT_EQ(scene.bank.slots[2].mask, 1u << 4);
    EXPECT_EQ(scene.bank.slots[2].segments[4][12], -3.0f);
    EXPECT_EQ(scene.fades(2).alpha, Bytes8{});
}

TEST(UpdateLightTrails, FadesOnlyForADistanceFromZeroToBelowOne) {
    struct Case {
        float distance;
        std::uint8_t alpha;
    };
    // A = 50 x (1 - w), clamped to 127 and truncated.
    const Case cases[] = {{0.0f, 50}, {0.5f, 25}, {0.99f, 0},  {0.9f, 5},
                          {1.0f, 0},  {1.5f, 0},  {-0.25f, 0}, {-0.0f, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        TrailScene scene;
        scene.select.level[1].distance = c.distance;
        scene.setFades(1, filledFades(99));
        scene.run();
        EXPECT_EQ(scene.fades(1).alpha[4], c.alpha);
        EXPECT_EQ(scene.bank.slots[1].mask, 1u << 4); // the segment is written either way
        EXPECT_EQ(scene.fades(1).alpha[3], 99);       // other segments keep theirs
    }
    // A strength large enough to pass 127 saturates; a negative one gives 0.
    TrailScene strong;
    strong.state->statusSlots[1].fadeA = 1000;
    strong.run();
    EXPECT_EQ(strong.fades(1).alpha[4], 127);
    TrailScene negative;
    negative.state->statusSlots[1].fadeA = -100;
    negative.run();
    EXPECT_EQ(negative.fades(1).alpha[4], 0);
    EXPECT_EQ(negative.fades(1).levelA[4], 0);
}

TEST(UpdateLightTrails, ACutRestartsEverySlotAndTheRingAtSegmentZero) {
    TrailScene scene;
    scene.setFades(1, filledFades(99));
    scene.setFades(2, filledFades(88));
    scene.setFades(3, filledFades(77));
    scene.bank.slots[3].mask = 0x30;
    scene.run(true);
    EXPECT_EQ(scene.state->hub[hub::trailCounter], 1u);
    for (const std::size_t o : {1u, 2u}) {
        SCOPED_TRACE(o);
        EXPECT_EQ(scene.bank.slots[o].mask, 1u);
        EXPECT_EQ(scene.bank.slots[o].restart, 0);
        EXPECT_EQ(scene.bank.slots[o].segments[0][14], o == 1 ? 20.0f : 40.0f);
        EXPECT_EQ(scene.bank.carMarks[o].segment, 0);
        // A restart drops every fade and treats the car as at distance 1.
        EXPECT_EQ(scene.fades(o).alpha, Bytes8{});
        EXPECT_EQ(scene.fades(o).levelA, Bytes8{});
        EXPECT_EQ(scene.fades(o).levelB, Bytes8{});
    }
    // Listed slots no car used stay marked for a restart, their fades kept.
    EXPECT_EQ(scene.bank.slots[0].restart, 1);
    EXPECT_EQ(scene.bank.slots[3].restart, 1);
    EXPECT_EQ(scene.bank.slots[4].restart, 0);
    EXPECT_EQ(scene.fades(3).alpha[0], 77);

    // The next tick, without a cut, car 1 fades again at segment 0.
    scene.run();
    EXPECT_EQ(scene.fades(1).alpha[0], 37);
    EXPECT_EQ(scene.state->hub[hub::trailCounter], 1u);
}

TEST(UpdateLightTrails, TheViewersOwnSlotRestartsEveryTick) {
    TrailScene scene;
    scene.select.handedOver[0] = 1;
    scene.select.handOverList = {0, 1, 2};
    scene.select.handOverCount = 3;
    scene.run();
    // Car 0 restarts the ring; cars 1 and 2 then write segment 0 too.
    EXPECT_EQ(scene.state->hub[hub::trailCounter], 1u);
    EXPECT_EQ(scene.bank.slots[0].mask, 1u);
    EXPECT_EQ(scene.bank.slots[1].mask, 1u);
    EXPECT_EQ(scene.fades(1).alpha[0], 37);

    // Not while the select's view flag is clear (the demo's and the mirror's).
    TrailScene demo;
    demo.select.viewFlag = 0;
    demo.select.handedOver[0] = 1;
    demo.run();
    EXPECT_EQ(demo.state->hub[hub::trailCounter], 9u);

    TrailScene wrong;
    wrong.select.handedOver[0] = 1;
    wrong.data->bodies[0].player = 1;
    EXPECT_EQ(simFaultText([&] { wrong.run(); }),
              "light trails: the viewer's status slot is not the view's, which the draw's refresh names");
}

TEST(UpdateLightTrails, AnUnplacedCameraWritesNoSegmentAndZeroFades) {
    TrailScene scene;
    scene.camera.placed = 0;
    scene.setFades(1, filledFades(99));
    scene.run();
    EXPECT_EQ(scene.bank.slots[1].mask, 0);
    EXPECT_EQ(scene.bank.slots[1].segments[4], Mat4{});
    EXPECT_EQ(scene.fades(1).alpha[4], 0);
    EXPECT_EQ(scene.fades(1).levelA[4], 0);
    EXPECT_EQ(scene.fades(1).levelB[4], 0);
    EXPECT_EQ(scene.fades(1).alpha[3], 99);
    EXPECT_EQ(scene.bank.carMarks[1].marked, 0);
    EXPECT_EQ(scene.bank.carMarks[1].segment, 4);
}

TEST(UpdateLightTrails, ACarIsMarkedUnlessAllThreeFlagsAreSet) {
    for (const std::array<std::uint8_t, 3> flags :
         {std::array<std::uint8_t, 3>{0, 0, 0}, {1, 1, 0}, {0, 1, 1}, {1, 1, 1}}) {
        TrailScene scene;
        TrailFadeRecord record{};
        record.flags = flags;
        scene.setFades(1, record);
        scene.run();
        const bool all = flags[0] != 0 && flags[1] != 0 && flags[2] != 0;
        EXPECT_EQ(scene.bank.carMarks[1].marked, all ? 0 : 1);
        EXPECT_EQ(scene.fades(1).flags, flags); // never written here
    }
}

TEST(UpdateLightTrails, AFaultStoresNothing) {
    struct Case {
        const char* what;
        void (*spoil)(TrailScene&);
        std::int32_t view;
        const char* fault;
    };
    const Case cases[] = {
        {"view 2", [](TrailScene&) {}, 2, "light trails: a view with no bank"},
        {"view -1", [](TrailScene&) {}, -1, "light trails: a view with no bank"},
        // Record 2 not in use ends the list: car 2's slot is past it.
        {"a slot past the listed records", [](TrailScene& s) { s.state->statusSlots[2].ceiling = -1; }, 0,
         "light trails: a car the draw hands over has no listed status slot"},
        {"a counter of 16", [](TrailScene& s) { s.state->hub[hub::trailCounter] = 16; }, 0,
         "light trails: the ring's counter is outside 0 to 15"},
        {"a counter of -1", [](TrailScene& s) { s.state->hub[hub::trailCounter] = 0xFFFFFFFFu; }, 0,
         "light trails: the ring's counter is outside 0 to 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrailScene scene;
        c.spoil(scene);
        scene.bank.slots[1].mask = 0x81;
        scene.bank.carMarks[3] = {1, 7};
        scene.setFades(1, filledFades(11));
        const LightTrailBank bank = scene.bank;
        const TrailFades fades = scene.state->trailTable;
        const std::uint32_t counter = scene.state->hub[hub::trailCounter];
        EXPECT_EQ(simFaultText([&] { scene.run(false, c.view); }), c.fault);
        EXPECT_EQ(std::memcmp(&scene.bank, &bank, sizeof bank), 0);
        EXPECT_EQ(std::memcmp(&scene.state->trailTable, &fades, sizeof fades), 0);
        EXPECT_EQ(scene.state->hub[hub::trailCounter], counter);
    }
    // After a restart the counter is 1 whatever it held: no fault.
    TrailScene restarted;
    restarted.state->hub[hub::trailCounter] = 16;
    EXPECT_EQ(simFaultText([&] { restarted.run(true); }), "no fault");
}

TEST(UpdateLightTrails, EachViewHasItsOwnFades) {
    TrailScene scene;
    scene.run(false, 1);
    EXPECT_EQ(scene.fades(1, 1).alpha[4], 37);
    EXPECT_EQ(scene.fades(1, 0).alpha[4], 0);
}

TEST(ResetLightTrails, BackToTheCreationValues) {
    TrailScene scene;
    scene.run(true);
    resetLightTrails(scene.bank);
    const LightTrailBank fresh{};
    EXPECT_EQ(std::memcmp(&scene.bank, &fresh, sizeof fresh), 0);
}

} // namespace
} // namespace varnel::sim
