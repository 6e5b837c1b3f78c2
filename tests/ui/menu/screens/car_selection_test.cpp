// The car choice over the harness: the lists of cars by race mode, class and
// ownership, the model loads that skip repeats, the 984th frame, backing out
// to the runner, and the confirmation writing the career record.

#include "ui/menu/screens/car_selection.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace car_selection_test {

using test::menu::MenuHarness;

constexpr std::uint32_t kPoll = 0x2937C0;
constexpr std::uint32_t kClass = 0x1E2D14A;
constexpr std::uint32_t kVariant = 0x1E2D14C;

std::vector<std::int32_t> listOf(const std::array<std::int32_t, 27>& list, std::int32_t n) {
    return {list.begin(), list.begin() + n};
}

TEST(CarSelection, TheListsFollowTheModeTheClassAndWhatIsOwned) {
    struct Case {
        const char* what;
        std::int32_t type;
        std::int32_t variant;
        std::int32_t rival;
        std::vector<std::int32_t> a;
        std::vector<std::int32_t> b;
        std::int32_t versionsOfFirst;
    };
    // Owned (state 2): cars 0, 1, 2, 4, 5, 18; car 3 only open (state 1).
    const std::vector<Case> cases = {
        {"eat it: car 22 alone", 5, 1, 0, {22}, {22}, 1},
        {"class 0, grand prix: the six first cars", 0, 0, 0, {0, 3, 6, 9, 12, 15}, {0, 3, 6, 9, 12, 15}, 1},
        {"class 0, time attack: those won", 2, 0, 0, {0}, {0}, 1},
        {"class 1, time attack: second versions in B", 2, 1, 0, {1, 4}, {1, 2, 4, 5}, 2},
        {"class 1, duel: no second versions", 1, 1, 0, {1, 4}, {1, 4}, 1},
        {"class 1, grand prix round 4: second versions wanted", 0, 1, 4, {2, 5}, {2, 5}, 1},
        {"class 2: the cars from 18 won", 3, 2, 0, {18}, {18}, 1},
        {"class 3: nothing", 3, 3, 0, {}, {}, 1},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        for (const std::size_t car : {0u, 1u, 2u, 4u, 5u, 18u}) h.career.carState[car] = 2;
        h.career.carState[3] = 1;
        h.kit.writeHalfAt(kVariant, static_cast<std::uint32_t>(c.variant));
        h.kit.writeHalfAt(kClass, static_cast<std::uint32_t>(c.rival));
        const CarLists lists = buildCarLists(h.kit, c.type);
        EXPECT_EQ(listOf(lists.a, lists.countA), c.a) << c.what;
        EXPECT_EQ(listOf(lists.b, lists.countB), c.b) << c.what;
        EXPECT_EQ(carListPosition(h.kit, lists, 0).versions, c.versionsOfFirst) << c.what;
    }
}

TEST(CarSelection, AnEmptyListBOffersOneVersionAtPlaceZero) {
    MenuHarness h;
    const CarListPlace place = carListPosition(h.kit, CarLists{}, 3);
    EXPECT_EQ(place.versions, 1);
    EXPECT_EQ(place.position, 0);
}

struct SelectRig {
    MenuHarness h;
    std::size_t row = findScreenRowByName("select_car");

    SelectRig() {
        h.kit.writeHalfAt(kVariant, 0);
        h.work.word(71) = 7;
    }
    void frame() {
        h.newFrame();
        selectCar(h.kit, row);
    }
    std::uint32_t& pool(std::size_t i) { return h.work.pool(static_cast<int>(row), i); }
};

TEST(CarSelection, AFreshImageSetsTheTurntableCameraAtItsStart) {
    SelectRig rig;
    rig.frame();
    EXPECT_EQ(rig.pool(car_pool::setUp), 1u);
    EXPECT_EQ(std::bit_cast<float>(rig.pool(car_pool::cameraX)), -1800.0f);
    EXPECT_EQ(std::bit_cast<float>(rig.pool(car_pool::followX)), -1800.0f) << "no stored camera in a new image";
}

TEST(CarSelection, ARepeatedModelRequestIsNotSentAgain) {
    SelectRig rig;
    // Two cars of model group 1 and one of group 2, options 0.
    rig.h.exe.setByte(kCarTable + 12 * 3, 1);
    rig.h.exe.setByte(kCarTable + 12 * 6, 1);
    rig.h.exe.setByte(kCarTable + 12 * 9, 2);
    for (const std::size_t car : {3u, 6u, 9u}) rig.h.career.carState[car] = 2;
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.h.work.word(2) = 2;
    std::vector<std::int32_t> requests;
    for (int i = 0; i < 40 && rig.h.work.word(2) < 4; ++i) {
        const std::size_t before = rig.h.services.of(kPoll).size();
        rig.frame();
        const auto polls = rig.h.services.of(kPoll);
        for (std::size_t k = before; k < polls.size(); ++k) requests.push_back(polls[k].args[1]);
    }
    EXPECT_EQ(rig.h.work.word(2), 4u);
    // Group 1: 279, 280, 283, 286; the second car repeats all but 283; group 2 anew.
    EXPECT_EQ(requests, (std::vector<std::int32_t>{279, 280, 283, 286, 283, 289, 290, 293, 296}));
}

TEST(CarSelection, TheFrame984WhileLoadingDoesNothing) {
    for (const std::uint32_t step : {1u, 3u, 5u}) {
        SelectRig rig;
        rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
        rig.h.work.word(2) = step;
        rig.h.work.word(8) = 983;
        rig.h.services.queued[0x274120] = {0};
        rig.frame();
        EXPECT_EQ(rig.h.work.word(8), 984u);
        EXPECT_EQ(rig.h.work.word(21), 0u) << "step " << step;
        EXPECT_TRUE(rig.h.services.of(0x2A1360).empty()) << "step " << step;
    }
}

// The opening's fade: its first frame stops the music and every sound and
// starts sound 650 (0x2A0460 {650, 700, 0xFFFF, 0xFFFF, 2}); when it is done,
// the message of work word 70 and step 1 with work word 10 at 1. Step 6,
// once the scene is ready: prelude mode 2, step 7, prompt 63, work word 10
// at -2 and track 5 started ({5, 1}).
TEST(CarSelection, TheOpeningsSoundsAndTheSceneReadyStepsTrack) {
    SelectRig rig;
    rig.h.career.carState[0] = 2;
    rig.h.work.word(70) = 70;
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.frame();
    const auto calls = [&](std::uint32_t routine) {
        std::vector<std::vector<std::int32_t>> found;
        for (const auto& c : rig.h.services.of(routine)) found.push_back(c.args);
        return found;
    };
    using Calls = std::vector<std::vector<std::int32_t>>;
    EXPECT_EQ(calls(0x2A13A0), Calls{{}});
    EXPECT_EQ(calls(0x2A0898), Calls{{}});
    EXPECT_EQ(calls(0x2A0460), (Calls{{650, 700, 0xFFFF, 0xFFFF, 2}}));
    bool message = false;
    for (int i = 0; i < 40 && rig.h.work.word(2) == 0; ++i) {
        rig.frame();
        for (const auto& r : rig.h.recordsOf(kit::kinds::startMessage)) message = message || r.args[0] == 70;
    }
    EXPECT_TRUE(message);
    EXPECT_EQ(rig.h.work.word(2), 1u);
    EXPECT_EQ(rig.h.work.word(10), 1u);

    rig.h.work.word(2) = 6;
    rig.h.work.word(10) = 0;
    rig.frame();
    EXPECT_EQ(rig.h.work.word(2), 7u);
    EXPECT_EQ(rig.h.work.word(3), 2u);
    EXPECT_EQ(rig.h.work.word(15), 63u);
    EXPECT_EQ(static_cast<std::int32_t>(rig.h.work.word(10)), -2);
    EXPECT_EQ(calls(0x2A1118), (Calls{{5, 1}}));
}

// Deciding on a car whose colour kind is below 6 takes the career's bytes
// 125 and 124 and the four colours of its colour set (byte 126 modulo 3)
// and marks them with -1; a car of kind 6 or more marks 0, whatever an
// earlier choice left.
TEST(CarSelection, ACarOfTheCareersColoursTakesThemWhenChosen) {
    for (const std::uint16_t kind : {5, 6}) {
        SelectRig rig;
        rig.h.career.carState[0] = 2;
        rig.h.exe.setByte(kCarTable + 8, static_cast<std::uint8_t>(kind));
        rig.h.career.miscB = 7;
        rig.h.career.colourMode = 3;
        rig.h.career.colourSet = 4; // set 1
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                rig.h.career.colourSets[1][k][c] = static_cast<std::uint8_t>(10 * k + c + 1);
        rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
        rig.pool(car_pool::careerColours) = static_cast<std::uint32_t>(-1); // an earlier choice's mark
        rig.h.work.word(2) = 7;
        rig.h.work.word(7) = 300;
        rig.h.work.word(10) = 1;
        rig.h.pads[0].decide = 0x40;
        rig.frame();
        SCOPED_TRACE(kind);
        ASSERT_EQ(rig.h.work.word(2), 8u);
        EXPECT_EQ(rig.pool(car_pool::colourKind), kind);
        EXPECT_EQ(static_cast<std::int32_t>(rig.pool(car_pool::careerColours)), kind < 6 ? -1 : 0);
        EXPECT_EQ(rig.pool(car_pool::careerB), kind < 6 ? 7u : 0u);
        EXPECT_EQ(rig.pool(car_pool::careerA), kind < 6 ? 3u : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_EQ(rig.pool(car_pool::colours + 4 * k + c), kind < 6 ? 10 * k + c + 1 : 0u) << k << " " << c;
    }
}

TEST(CarSelection, BackingOutOfTheCarStepRestoresTheRunnerAndItsMusic) {
    SelectRig rig;
    rig.h.career.carState[0] = 2;
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.h.work.word(1) = 5;
    rig.h.work.word(2) = 7;
    rig.h.work.word(7) = 300;
    rig.h.work.word(10) = 1;
    rig.h.pads[0].cancel = 0x10;
    rig.frame();
    EXPECT_EQ(rig.h.work.word(1), 4u) << "the runner's state one back";
    EXPECT_EQ(rig.h.work.word(2), 0u);
    EXPECT_EQ(rig.h.work.word(3), 4u);
    EXPECT_EQ(rig.pool(car_pool::setUp), 0u) << "the next entry sets up again";
    EXPECT_EQ(rig.h.services.of(0x2A0558).size(), 1u) << "the voices stop";
    ASSERT_EQ(rig.h.services.of(0x2A1118).size(), 1u);
    EXPECT_EQ(rig.h.services.of(0x2A1118)[0].args, (std::vector<std::int32_t>{4, 0})) << "track 4";
    bool message = false;
    for (const auto& r : rig.h.recordsOf(kit::kinds::startMessage)) message = message || r.args[0] == 7;
    EXPECT_TRUE(message) << "the runner's message";
}

TEST(CarSelection, ConfirmingWritesTheCarAndGearboxAndTellsTheRunner) {
    SelectRig rig;
    rig.h.kit.writeHalfAt(kVariant, 1);
    for (const std::size_t car : {1u, 2u}) rig.h.career.carState[car] = 2;
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.h.work.word(1) = 3;
    rig.h.work.word(2) = 8; // the version step, second version
    rig.h.work.word(11) = 1;
    rig.h.career.miscA = 1; // MT last time
    rig.h.pads[0].decide = 0x40;
    rig.frame();
    EXPECT_EQ(rig.h.work.word(2), 9u);
    EXPECT_EQ(rig.h.career.lastCar, 2u) << "car 1's second version";
    EXPECT_EQ(rig.h.work.word(12), 1u) << "the gearbox cursor starts on the career's gearbox";
    rig.h.work.word(10) = 1;
    rig.h.work.word(12) = 0;
    for (int i = 0; i < 200 && rig.h.work.word(2) == 9; ++i) rig.frame();
    EXPECT_EQ(rig.h.work.word(2), 10u);
    EXPECT_EQ(rig.h.career.miscA, 0u) << "AT written";
    for (int i = 0; i < 200 && rig.h.work.word(2) == 10; ++i) rig.frame();
    EXPECT_EQ(rig.h.work.word(2), kCarChosen);
    EXPECT_EQ(rig.h.work.word(1), 4u) << "the runner's state one on";
    EXPECT_EQ(rig.pool(car_pool::setUp), 0u);
}

// The version step asks for cancel on every frame, a deciding one too: with
// both pressed the choice goes back to the car step.
TEST(CarSelection, TheVersionStepAsksForCancelAlsoOnTheFrameItDecides) {
    struct Case {
        std::uint16_t cancel;
        std::uint32_t step;
    };
    for (const Case& c : {Case{0, 9}, Case{0x10, 7}}) {
        SelectRig rig;
        rig.h.kit.writeHalfAt(kVariant, 1);
        for (const std::size_t car : {1u, 2u}) rig.h.career.carState[car] = 2;
        rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
        rig.h.work.word(1) = 3;
        rig.h.work.word(2) = 8;
        rig.pool(car_pool::chosenPosition) = 0;
        rig.h.pads[0].decide = 0x40;
        rig.h.pads[0].cancel = c.cancel;
        rig.frame();
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::cancelPressed).size(), 1u) << "cancel " << c.cancel;
        EXPECT_EQ(rig.h.work.word(2), c.step) << "cancel " << c.cancel;
    }
}

TEST(CarSelection, TheCarStepsTraceAtItsFrame330IsPinned) {
    SelectRig rig;
    rig.h.setEvenEaseCurve();
    rig.h.metrics.otherwise = 64;
    rig.h.colour(243) = 0x80C0C0C0u;
    rig.h.colour(246) = 0x80101010u;
    rig.h.colour(251) = 0x80FBFBFBu;
    rig.h.exe.setFloat(0x3335F0, 400.0f);
    rig.h.exe.setFloat(0x333610, 10.0f);
    rig.h.exe.setFloat(0x33355C, 10000.0f);
    rig.h.exe.setFloat(0x333568, 10000.0f);
    rig.h.exe.setFloat(0x3335E0, 0.01f);
    rig.h.exe.setFloat(0x3335E8, 3.14159f);
    rig.h.exe.setFloat(0x3335EC, 6.28318f);
    // Cars 0, 3 and 6 won, of model groups 0, 1 and 2 and models 0, 1, 2.
    for (const std::size_t car : {0u, 3u, 6u}) {
        rig.h.career.carState[car] = 2;
        rig.h.exe.setByte(kCarTable + 12 * static_cast<std::uint32_t>(car), static_cast<std::uint8_t>(car / 3));
        rig.h.exe.setByte(kCarTable + 12 * static_cast<std::uint32_t>(car) + 2, static_cast<std::uint8_t>(car / 3));
    }
    rig.h.career.colourSets[0][0] = {0x20, 0x40, 0x60};
    rig.h.kit.setUpCarChoice(rig.row, {2, 1, 0});
    rig.h.work.word(2) = 2;
    for (int i = 0; i < 800 && !(rig.h.work.word(2) == 7 && rig.h.work.word(7) >= 330); ++i) rig.frame();
    ASSERT_EQ(rig.h.work.word(2), 7u);
    EXPECT_EQ(rig.h.work.word(10), 1u) << "the turntable faded in";
    // The car step at t = 330 on the first of three cars: the car-list
    // commands 0x704 (cars 0, 3, 6 on course 1), 0x707 (the career's first
    // colour 0x604020) and 0x708 (models 0, 1, 2), the hint strip 1, prompt
    // 1, the cursor, the frame sprites 17 and 29 fading in, the two rules,
    // the info panel (caption, four lines, three gauges), the next car's
    // label with its arrow and the blank previous one, the orbit camera
    // 0x700 (turn 0.2, orbit 1.51, x -1779.84), the three slots 0x702, the
    // cars 0x703 (the first two in both parts, the third in part 0) and the
    // grid's lines 7..14 (0x701) ahead of the camera. A change here needs
    // the reason in its commit.
    test::menu::printCallTraceIfAsked("the car step at t = 330", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0xEC78A42BC888A141ull);
}

// ---- the lists and the rows at their ends ----------------------------------------------------

// Every car won; byte 120, just past the 27 cars' bytes, set too, so that a
// list that read one car too far would take a car 27.
void ownEveryCar(MenuHarness& h) {
    h.career.carState.fill(2);
    h.career.countdown = 2;
}

TEST(CarSelection, EveryCarOwnedTheListsEndOnTheirLastCars) {
    struct Case {
        const char* what;
        std::int32_t type, variant, rival;
        std::vector<std::int32_t> a, b;
    };
    const std::vector<Case> cases = {
        {"class 0: the sixth first car is 15", 2, 0, 0, {0, 3, 6, 9, 12, 15}, {0, 3, 6, 9, 12, 15}},
        {"class 1, time attack: the last triple's two versions in B",
         2,
         1,
         0,
         {1, 4, 7, 10, 13, 16},
         {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17}},
        {"class 1, grand prix round 4: the last second version", 0, 1, 4, {2, 5, 8, 11, 14, 17}, {2, 5, 8, 11, 14, 17}},
        {"class 2: nine cars, 18 to 26",
         3,
         2,
         0,
         {18, 19, 20, 21, 22, 23, 24, 25, 26},
         {18, 19, 20, 21, 22, 23, 24, 25, 26}},
        {"eat it: car 22 alone, whatever the class gave", 5, 2, 0, {22}, {22}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        ownEveryCar(h);
        h.kit.writeHalfAt(kVariant, static_cast<std::uint32_t>(c.variant));
        h.kit.writeHalfAt(kClass, static_cast<std::uint32_t>(c.rival));
        const CarLists lists = buildCarLists(h.kit, c.type);
        EXPECT_EQ(listOf(lists.a, lists.countA), c.a) << c.what;
        EXPECT_EQ(listOf(lists.b, lists.countB), c.b) << c.what;
    }
}

// A car counts from status 1 for the grand prix and from status 2 for the
// other modes (class 1); classes 0 and 2 always ask for status 2.
TEST(CarSelection, TheStatusACarNeedsByModeAndClass) {
    struct Case {
        std::int32_t type, variant;
        std::uint8_t status;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {0, 1, 0, 0}, {0, 1, 1, 1}, {0, 1, 2, 1}, {2, 1, 1, 0}, {2, 1, 2, 1},
        {2, 0, 1, 0}, {2, 0, 2, 1}, {3, 2, 1, 0}, {3, 2, 2, 1},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        // The last car of each class's list: 15 (class 0), 16 (class 1), 26 (class 2).
        const std::size_t car = c.variant == 0 ? 15 : c.variant == 1 ? 16 : 26;
        h.career.carState[car] = c.status;
        h.kit.writeHalfAt(kVariant, static_cast<std::uint32_t>(c.variant));
        const CarLists lists = buildCarLists(h.kit, c.type);
        EXPECT_EQ(static_cast<std::size_t>(lists.countA), c.count)
            << "type " << c.type << ", class " << c.variant << ", status " << int{c.status};
        if (c.count == 1) {
            EXPECT_EQ(lists.a[0], static_cast<std::int32_t>(car));
        }
    }
}

TEST(CarSelection, TheLastCarsVersionsAndPlaceInListB) {
    MenuHarness h;
    ownEveryCar(h);
    h.kit.writeHalfAt(kVariant, 1);
    const CarLists lists = buildCarLists(h.kit, 2);
    struct Case {
        std::int32_t cursor;
        std::int32_t versions, position;
    };
    // Car 16 is the last of list A; list B holds it at 10 and car 17 after it.
    for (const Case c : {Case{5, 2, 10}, Case{4, 2, 8}, Case{0, 2, 0}}) {
        const CarListPlace place = carListPosition(h.kit, lists, c.cursor);
        EXPECT_EQ(place.versions, c.versions) << "cursor " << c.cursor;
        EXPECT_EQ(place.position, c.position) << "cursor " << c.cursor;
    }
    // Class 0: one version each, at its own place; the first car's place is
    // 0 and nothing past the list's end moves it.
    h.kit.writeHalfAt(kVariant, 0);
    const CarLists firsts = buildCarLists(h.kit, 0);
    for (const Case c : {Case{0, 1, 0}, Case{5, 1, 5}}) {
        const CarListPlace place = carListPosition(h.kit, firsts, c.cursor);
        EXPECT_EQ(place.versions, c.versions) << "class 0, cursor " << c.cursor;
        EXPECT_EQ(place.position, c.position) << "class 0, cursor " << c.cursor;
    }
    h.kit.writeHalfAt(kVariant, 1);
    // Without its second version the last car offers one.
    h.career.carState[17] = 1;
    const CarLists fewer = buildCarLists(h.kit, 2);
    EXPECT_EQ(carListPosition(h.kit, fewer, 5).versions, 1);
    EXPECT_EQ(carListPosition(h.kit, fewer, 5).position, 10);
}

// The car step's row of nine class-2 cars: the cursor stops on the last car
// and on the first (no wrap), and the prompt names the car it rests on.
TEST(CarSelection, TheCarRowStopsAtItsLastAndFirstCar) {
    struct Case {
        std::uint32_t cursor;
        std::uint16_t button;
        std::uint32_t after;
    };
    const std::vector<Case> cases = {
        {8, 0x2000, 8}, // the last car stays
        {7, 0x2000, 8}, // up to the last
        {8, 0x8000, 7}, // back from the last
        {0, 0x8000, 0}, // the first stays
    };
    for (const Case& c : cases) {
        SelectRig rig;
        ownEveryCar(rig.h);
        rig.h.kit.writeHalfAt(kVariant, 2);
        // Car 18 + i of model group 12 + i.
        for (std::uint32_t i = 0; i < 9; ++i) rig.h.exe.setByte(kCarTable + 12 * (18 + i), 12 + i);
        rig.h.kit.setUpCarChoice(rig.row, {3, 0, 0});
        rig.h.work.word(2) = 7;
        rig.h.work.word(7) = 300;
        rig.h.work.word(10) = 1;
        rig.h.work.word(11) = c.cursor;
        rig.h.pads[0].repeat = c.button;
        rig.frame();
        EXPECT_EQ(rig.h.work.word(11), c.after) << "from " << c.cursor;
        EXPECT_EQ(rig.h.work.word(15), 12 + c.cursor + 1) << "the prompt is read before the move; from " << c.cursor;
        EXPECT_EQ(rig.h.work.word(473), 1u) << "more than one car";
    }
}

// Deciding on the last car takes its colour kind and opens its versions.
TEST(CarSelection, DecidingOnTheLastCarTakesItsRow) {
    SelectRig rig;
    ownEveryCar(rig.h);
    rig.h.kit.writeHalfAt(kVariant, 2);
    rig.h.exe.setByte(kCarTable + 12 * 26 + 8, 7);
    rig.h.kit.setUpCarChoice(rig.row, {3, 0, 0});
    rig.h.work.word(2) = 7;
    rig.h.work.word(7) = 300;
    rig.h.work.word(10) = 1;
    rig.h.work.word(11) = 8;
    rig.h.pads[0].decide = 0x40;
    rig.frame();
    EXPECT_EQ(rig.h.work.word(2), 8u);
    EXPECT_EQ(rig.pool(car_pool::chosenPosition), 8u);
    EXPECT_EQ(rig.pool(car_pool::colourKind), 7u) << "car 26's colour kind";
    EXPECT_EQ(rig.pool(car_pool::careerColours), 0u) << "a kind of 6 or more keeps the car's own colours";
}

// The gearbox's two rows wrap both ways; the cursor sprite follows the new
// row, the prompt the row the frame began on.
TEST(CarSelection, TheGearboxRowsWrapBothWays) {
    struct Case {
        std::uint32_t from;
        std::uint16_t button;
        std::uint32_t to;
        std::int32_t spriteY;
    };
    const std::vector<Case> cases = {
        {1, 0x4000, 0, 112}, // Down from MT wraps to AT
        {0, 0x1000, 1, 180}, // Up from AT wraps to MT
        {0, 0x4000, 1, 180},
        {1, 0x1000, 0, 112},
    };
    for (const Case& c : cases) {
        SelectRig rig;
        ownEveryCar(rig.h);
        rig.h.kit.writeHalfAt(kVariant, 2);
        // Car 26 of model 5, whose gearbox prompt step is 3.
        rig.h.exe.setByte(kCarTable + 12 * 26 + 2, 5);
        rig.h.exe.setByte(0x304D89 + 46 * 5 + 35, 3);
        rig.h.kit.setUpCarChoice(rig.row, {3, 0, 0});
        rig.pool(car_pool::chosenPosition) = 8;
        rig.h.work.word(2) = 9;
        rig.h.work.word(10) = 1;
        rig.h.work.word(12) = c.from;
        rig.h.pads[0].repeat = c.button;
        rig.frame();
        EXPECT_EQ(rig.h.work.word(12), c.to) << "from " << c.from;
        std::vector<std::int32_t> ys;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawSprite))
            if (r.args[0] == 110) ys.push_back(r.args[2]);
        EXPECT_EQ(ys, (std::vector<std::int32_t>{c.spriteY})) << "from " << c.from;
        EXPECT_EQ(rig.h.work.word(15), 49 + c.from + 2 * 3) << "from " << c.from;
    }
}

// The hint strip's one-car layout: one car only; two cars are a row.
TEST(CarSelection, OneCarShowsTheLoneLayoutAndTwoARow) {
    struct Case {
        std::int32_t type;
        std::vector<std::size_t> owned;
        std::uint32_t layout;
    };
    for (const Case& c : {Case{5, {}, 12}, Case{3, {18, 26}, 1}, Case{3, {26}, 12}}) {
        SelectRig rig;
        for (const std::size_t car : c.owned) rig.h.career.carState[car] = 2;
        rig.h.kit.writeHalfAt(kVariant, 2);
        rig.h.kit.setUpCarChoice(rig.row, {c.type, 0, 0});
        rig.h.work.word(2) = 7;
        rig.h.work.word(7) = 300;
        rig.h.work.word(10) = 1;
        rig.h.pads[0].repeat = 0x2000;
        rig.frame();
        EXPECT_EQ(rig.h.work.word(473), c.layout) << "type " << c.type << ", " << c.owned.size() << " owned";
        EXPECT_EQ(rig.h.work.word(11), c.layout == 12 ? 0u : 1u) << "type " << c.type;
    }
}

} // namespace car_selection_test
} // namespace varnel::ui::menu::screens
