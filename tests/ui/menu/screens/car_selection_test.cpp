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
constexpr std::uint32_t kSelectionFadeSite = 0x27E420; // the selection's own fades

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

// ---- the version, gearbox and confirmation steps ---------------------------------------------

// Class 1 of the time attack with cars 1, 2, 4 and 5 won: list A {1, 4}, list
// B {1, 2, 4, 5}; the chosen car is car 4 (place 1 in list A, 2 in list B),
// of group 2 and model 4; its second version, car 5, of group 5 and model
// 10, whose gearbox text row is 2. Version values 0x0104 and 0x0205.
struct LateStepRig : SelectRig {
    LateStepRig() {
        h.kit.writeHalfAt(kVariant, 1);
        for (const std::size_t car : {1u, 2u, 4u, 5u}) h.career.carState[car] = 2;
        setCar(4, 2, 4);
        setCar(5, 5, 10);
        h.exe.setByte(kCarTable + 12 * 4 + 10, 0x04);
        h.exe.setByte(kCarTable + 12 * 4 + 11, 0x01);
        h.exe.setByte(kCarTable + 12 * 5 + 10, 0x05);
        h.exe.setByte(kCarTable + 12 * 5 + 11, 0x02);
        h.exe.setByte(carModelRow(10) + 35, 2);
        h.kit.setUpCarChoice(row, {2, 3, 0});
        pool(car_pool::chosenPosition) = 1;
        h.work.word(1) = 3;
        h.work.word(7) = 300;
        h.work.word(10) = 1;
    }
    void setCar(std::uint32_t car, std::uint8_t group, std::uint8_t model) {
        h.exe.setByte(kCarTable + 12 * car, group);
        h.exe.setByte(kCarTable + 12 * car + 2, model);
    }
    // The texts drawn once in one font at one place.
    std::vector<std::int32_t> textsAt(std::int32_t font, std::int32_t x, std::int32_t y) const {
        std::vector<std::int32_t> found;
        for (const auto& r : h.recordsOf(kit::kinds::drawText))
            if (r.args[0] == font && r.args[1] == x && r.args[2] == y) found.push_back(r.args[3]);
        return found;
    }
    bool lettersOf(std::uint32_t text) const {
        for (const auto& r : h.recordsOf(kit::kinds::drawLetters))
            if (static_cast<std::uint32_t>(r.args[0]) == text) return true;
        return false;
    }
};

// The version step on car 4: with its second version won it offers two
// (hint strip 1, the cursor over two places, a row, no wrap), else one
// (strip 12). The prompt and the page name the version the frame began on
// (car 4 or car 5 + 22; the page in its version form: the model's caption,
// its class heading, the page's frame counter one on).
TEST(CarSelection, TheVersionStepOffersTheWonVersionsOfTheCar) {
    struct Case {
        const char* what;
        bool secondWon;
        std::uint32_t version;
        std::uint16_t button;
        std::int32_t versions;
        std::uint32_t strip, after, prompt;
        std::int32_t model;
        std::int32_t heading;
    };
    const std::vector<Case> cases = {
        {"two, on the first", true, 0, 0, 2, 1, 0, 26, 4, 0x32C540},
        {"two, Right to the second", true, 0, 0x2000, 2, 1, 1, 26, 4, 0x32C540},
        {"two, on the second", true, 1, 0, 2, 1, 1, 27, 10, 0x32C550},
        {"two, Right at the second stays", true, 1, 0x2000, 2, 1, 1, 27, 10, 0x32C550},
        {"two, Left back to the first", true, 1, 0x8000, 2, 1, 0, 27, 10, 0x32C550},
        {"one, Right stays", false, 0, 0x2000, 1, 12, 0, 26, 4, 0x32C540},
    };
    for (const Case& c : cases) {
        LateStepRig rig;
        if (!c.secondWon) rig.h.career.carState[5] = 1;
        rig.h.work.word(2) = 8;
        rig.h.work.word(11) = c.version;
        rig.h.pads[0].repeat = c.button;
        rig.frame();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rig.h.work.word(2), 8u);
        EXPECT_EQ(rig.pool(car_pool::chosenVersion), c.version);
        EXPECT_EQ(rig.h.work.word(473), c.strip);
        const auto moves = rig.h.recordsOf(kit::kinds::moveCursor);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ((std::vector<std::int32_t>(moves[0].args, moves[0].args + 4)),
                  (std::vector<std::int32_t>{c.versions, 3, 0, 3}));
        EXPECT_EQ(rig.h.work.word(11), c.after);
        EXPECT_EQ(rig.h.work.word(15), c.prompt);
        EXPECT_EQ(rig.h.work.word(7), 301u) << "the page's frame";
        EXPECT_TRUE(rig.lettersOf(carModelRow(c.model))) << "the model's caption";
        EXPECT_EQ(rig.textsAt(7, 180, 60), (std::vector<std::int32_t>{c.heading}));
        EXPECT_EQ(static_cast<std::uint32_t>(rig.h.career.lastCar), 4 + c.version) << "car 4's version";
    }
}

// Decide takes the gearbox step with its cursor on the career's gearbox and
// the version value of car 4 + version; cancel goes back to the car step,
// its cursor on the chosen car (pool word 37) and its phase 0.
TEST(CarSelection, TheVersionStepsDecideAndCancel) {
    struct Case {
        const char* what;
        std::uint32_t version;
        bool decide;
        std::uint32_t step, cursor, phase, gearbox, value;
    };
    const std::vector<Case> cases = {
        {"decide on the first", 0, true, 9, 0, 1, 1, 0x0104},
        {"decide on the second", 1, true, 9, 1, 1, 1, 0x0205},
        {"cancel from the first", 0, false, 7, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LateStepRig rig;
        rig.h.career.miscA = 1;
        rig.h.work.word(2) = 8;
        rig.h.work.word(11) = c.version;
        if (c.decide) {
            rig.h.pads[0].decide = 0x40;
        } else {
            rig.h.pads[0].cancel = 0x10;
        }
        rig.frame();
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rig.h.work.word(2), c.step);
        EXPECT_EQ(rig.h.work.word(11), c.cursor);
        EXPECT_EQ(rig.h.work.word(10), c.phase);
        EXPECT_EQ(rig.h.work.word(12), c.gearbox);
        EXPECT_EQ(rig.pool(car_pool::versionValue), c.value);
    }
}

// The gearbox step: strip 2, the page in its gearbox form for the chosen
// version (car 5, model 10); decide closes it over the fade-out (phase 2
// while it runs), then the confirmation's camera counter and phase are 0
// and the career's gearbox byte holds the choice. Cancel goes back to the
// version step on the chosen version.
TEST(CarSelection, TheGearboxStepClosesIntoTheConfirmationOrBacksOut) {
    {
        LateStepRig rig;
        rig.pool(car_pool::chosenVersion) = 1;
        rig.h.work.word(2) = 9;
        rig.h.work.word(6) = 77;
        rig.h.work.word(12) = 1;
        rig.h.pads[0].decide = 0x40;
        rig.frame();
        EXPECT_EQ(rig.h.work.word(473), 2u);
        EXPECT_EQ(rig.pool(car_pool::gearbox), 1u);
        EXPECT_EQ(rig.h.work.word(7), 301u) << "the page's frame";
        EXPECT_TRUE(rig.lettersOf(carModelRow(10))) << "the second version's caption";
        EXPECT_EQ(rig.textsAt(7, 180, 60), (std::vector<std::int32_t>{0x32C550}));
        EXPECT_EQ(static_cast<std::int32_t>(rig.h.work.word(15)), 49 + 1 + 2 * 2);
        rig.h.pads[0] = {};
        int frames = 1;
        while (rig.h.work.word(2) == 9 && frames < 40) {
            EXPECT_EQ(rig.h.work.word(10), 2u) << "closing, frame " << frames;
            EXPECT_EQ(rig.h.career.miscA, 0u) << "not yet written, frame " << frames;
            rig.frame();
            ++frames;
        }
        EXPECT_EQ(rig.h.work.word(2), 10u);
        EXPECT_EQ(rig.h.work.word(6), 0u);
        EXPECT_EQ(rig.h.work.word(10), 0u) << "the confirmation fades in";
        EXPECT_EQ(rig.h.career.miscA, 1u);
    }
    {
        LateStepRig rig;
        rig.pool(car_pool::chosenVersion) = 1;
        rig.h.work.word(2) = 9;
        rig.h.work.word(11) = 0;
        rig.h.pads[0].cancel = 0x10;
        rig.frame();
        EXPECT_EQ(rig.h.work.word(2), 8u);
        EXPECT_EQ(rig.h.work.word(11), 1u) << "on the chosen version";
    }
}

// The confirmation's closing: the game's panel over the scene at alpha
// t x 127 / 60 (128 once t is past 60) and t one on each frame, the phase
// held at 2 without a press; at t = 80 the car is chosen: step 11, the
// runner's state one on, the pool to be set up again, words 3, 11, 12, 7
// and 10 cleared.
TEST(CarSelection, TheConfirmationsClosingPanelAndTheChosenCar) {
    struct Case {
        std::uint32_t phase, t;
        std::int32_t alpha;
    };
    const std::vector<Case> cases = {
        {1, 0, 0}, {2, 30, 63}, {2, 59, 124}, {2, 60, 127}, {2, 61, 128}, {2, 79, 128}, {2, 80, 128},
    };
    for (const Case& c : cases) {
        LateStepRig rig;
        rig.h.work.word(2) = 10;
        rig.h.work.word(3) = 2;
        rig.h.work.word(10) = c.phase;
        rig.h.work.word(6) = c.t;
        rig.h.work.word(11) = 1;
        rig.h.work.word(12) = 1;
        if (c.phase == 1) rig.h.pads[0].decide = 0x40;
        rig.frame();
        SCOPED_TRACE(c.t);
        const auto panels = rig.h.gameCallsOf(0x21E968);
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ((std::vector<std::int32_t>(panels[0].args + 16, panels[0].args + 20)),
                  (std::vector<std::int32_t>{0, 0, 0, c.alpha}));
        EXPECT_EQ(rig.h.work.word(6), c.t + 1);
        const bool chosen = c.t == 80;
        EXPECT_EQ(rig.h.work.word(2), chosen ? kCarChosen : 10u);
        EXPECT_EQ(rig.h.work.word(10), chosen ? 0u : 2u);
        EXPECT_EQ(rig.h.work.word(1), chosen ? 4u : 3u);
        EXPECT_EQ(rig.pool(car_pool::setUp), chosen ? 0u : 1u);
        for (const std::size_t w : {3u, 11u, 12u, 7u}) EXPECT_EQ(rig.h.work.word(w) == 0, chosen) << "word " << w;
    }
}

// Cancel on the confirmation closes it over the fade-out (phase 3 while it
// runs) and goes back to the gearbox step, which then fades in (phase -1).
TEST(CarSelection, CancellingTheConfirmationGoesBackToTheGearbox) {
    LateStepRig rig;
    rig.h.work.word(2) = 10;
    rig.h.pads[0].cancel = 0x10;
    rig.frame();
    rig.h.pads[0] = {};
    int frames = 1;
    while (rig.h.work.word(2) == 10 && frames < 40) {
        EXPECT_EQ(rig.h.work.word(10), 3u) << "closing, frame " << frames;
        rig.frame();
        ++frames;
    }
    EXPECT_EQ(rig.h.work.word(2), 9u);
    EXPECT_EQ(static_cast<std::int32_t>(rig.h.work.word(10)), -1);
    EXPECT_TRUE(rig.h.gameCallsOf(0x21E968).empty()) << "no closing panel";
    rig.frame();
    std::size_t fades = 0;
    for (const auto& r : rig.h.recordsOf(kit::kinds::fadeInStep)) fades += r.site == kSelectionFadeSite ? 1 : 0;
    EXPECT_EQ(fades, 1u) << "the gearbox step's own fade-in";
}

// The confirmation page of the chosen car (car 4 + the chosen version) with
// the career's gearbox: its name in letters, the underline and the note of
// an odd group below 12 placed by the name's width, the heading, the class
// texts by model, the labels and the gearbox text (row 2 of the model, AT
// or MT), the sprite and the scene's commands 0x702 and 0x706. The name is
// "AB" at size 16: w = (10 + 90) + (0 + 90) = 190, l = -95, so the underline
// ends at 128 + 190 = 318 and the note stands at 10 + 190 = 200.
TEST(CarSelection, TheConfirmationPageShowsTheChosenCarAndGearbox) {
    struct Case {
        std::uint32_t version;
        std::uint8_t group, model;
        std::uint8_t gearbox;
        std::int32_t classA, classB;
        bool note;
    };
    const std::vector<Case> cases = {
        {1, 5, 10, 0, 0x333F18, 0x32C550, true},   // odd group below 12, models 6..11, AT
        {1, 4, 3, 1, 0x32C620, 0x32C540, false},   // even group, models 0..5, MT
        {1, 13, 17, 0, 0x333F20, 0x32C560, false}, // odd group from 12, models 12..17
        {1, 11, 18, 1, 0x333F28, 0x32C630, true},  // the last odd group with a note, models from 18
        {0, 5, 10, 1, 0x32C620, 0x32C540, false},  // the first version: car 4 (group 2, model 4)
    };
    for (const Case& c : cases) {
        LateStepRig rig;
        rig.setCar(5, c.group, c.model);
        const std::uint8_t group = c.version == 1 ? c.group : 2;
        const std::uint8_t model = c.version == 1 ? c.model : 4;
        rig.h.exe.setByte(carModelRow(model) + 35, 2);
        rig.h.exe.setByte(carGroupRow(group), 'A');
        rig.h.exe.setByte(carGroupRow(group) + 1, 'B');
        rig.h.tables.letterAdvances['B' - 33] = 10.0f;
        rig.h.exe.setFloat(0x333614, 16.0f);
        rig.h.exe.setFloat(0x333630, 2.5f);
        rig.h.exe.setFloat(0x333634, 3.5f);
        rig.h.exe.setFloat(0x333638, 4.5f);
        for (const std::size_t w : {243u, 246u, 248u, 250u, 251u, 252u}) rig.h.colour(w) = 0x80000000u + w;
        rig.h.career.miscA = c.gearbox;
        rig.pool(car_pool::chosenVersion) = c.version;
        rig.h.work.word(2) = 10;
        rig.frame();
        SCOPED_TRACE(static_cast<int>(c.model));
        EXPECT_EQ(rig.h.work.word(473), 12u);
        EXPECT_EQ(rig.h.work.word(15), 65u);

        std::vector<std::uint32_t> letters;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawLetters))
            if (static_cast<std::uint32_t>(r.args[0]) == carGroupRow(group))
                letters.push_back(static_cast<std::uint32_t>(r.args[1]));
        EXPECT_EQ(letters, (std::vector<std::uint32_t>{0xB300, 0xB600})) << "the name and its shadow";
        using Row = std::vector<std::int32_t>;
        std::vector<Row> twice;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawTextTwice)) twice.emplace_back(r.args, r.args + 6);
        const auto colour = [](std::int32_t w) { return static_cast<std::int32_t>(0x80000000u + w); };
        std::vector<Row> expected;
        if (c.note) expected.push_back({1, 200, 70, 0x333F08, colour(252), colour(246)});
        expected.push_back({1, 40, 78, 0x333F10, colour(251), colour(246)});
        expected.push_back({1, 32, 98, c.classB, colour(251), colour(246)});
        expected.push_back({0, 32, 134, 0x32C640, colour(251), colour(246)});
        expected.push_back({0, 222, 134, static_cast<std::int32_t>((0x32C590 + 48 + 12 * c.gearbox) | 0x80000000u),
                            colour(250), colour(246)});
        EXPECT_EQ(twice, expected);
        std::vector<std::int32_t> classA;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawText))
            if (r.args[1] == 32 && r.args[2] == 98 && r.args[4] == colour(248)) classA.push_back(r.args[3]);
        EXPECT_EQ(classA, (std::vector<std::int32_t>{c.classA}));
        const auto lines = rig.h.recordsOf(kit::kinds::drawLine);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ((Row(lines[0].args, lines[0].args + 7)), (Row{28, 65, 318, 65, colour(243), colour(246), 0xFFFFFF}));
        const auto sprites = rig.h.recordsOf(kit::kinds::drawSprite);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ((Row(sprites[0].args, sprites[0].args + 6)), (Row{110, 435, 71, 0xFFFFFF, 1, colour(251)}));

        const auto slots = rig.h.commandsOf(0x702);
        ASSERT_EQ(slots.size(), 1u);
        EXPECT_EQ((Row(slots[0].words, slots[0].words + 4)),
                  (Row{1, std::bit_cast<std::int32_t>(-1800.0f), std::bit_cast<std::int32_t>(2.5f), 1}));
        const auto shown = rig.h.commandsOf(0x706);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ((Row(shown[0].words, shown[0].words + 6)),
                  (Row{group, model, 300, std::bit_cast<std::int32_t>(static_cast<float>(c.gearbox)),
                       std::bit_cast<std::int32_t>(3.5f), std::bit_cast<std::int32_t>(4.5f)}));
    }
}

// ---- every frame ---------------------------------------------------------------------------

// The selection's frame counter stops at 0x7FFFFFFF. Its 984th frame asks
// for track 5 at steps 0 and 6 (work word 21) and lets the music go at steps
// 7..10 (0x2A1360); past step 6 a request is cleared and starts track 5
// ({5, 0}) unless track 5 plays already.
TEST(CarSelection, TheFrameCounterAndTheMusicRequest) {
    struct Case {
        std::uint32_t step, frames, request;
        std::int32_t playing;
        std::uint32_t framesAfter, requestAfter;
        std::size_t letGo;
        bool started;
    };
    const std::vector<Case> cases = {
        {11, 0x7FFFFFFE, 0, 0, 0x7FFFFFFF, 0, 0, false},
        {11, 0x7FFFFFFF, 0, 0, 0x7FFFFFFF, 0, 0, false},
        {0, 983, 0, 0, 984, 1, 0, false},
        {6, 983, 0, 0, 984, 1, 0, false},
        {7, 983, 0, 0, 984, 0, 1, false},
        {10, 983, 0, 0, 984, 0, 1, false},
        {11, 983, 0, 0, 984, 0, 0, false},
        {6, 500, 1, 4, 501, 1, 0, false},
        {7, 500, 1, 4, 501, 0, 0, true},
        {7, 500, 1, 5, 501, 0, 0, false},
        {10, 500, 1, 4, 501, 0, 0, true},
    };
    for (const Case& c : cases) {
        LateStepRig rig;
        rig.h.work.word(2) = c.step;
        rig.h.work.word(7) = 0;
        rig.h.work.word(8) = c.frames;
        rig.h.work.word(21) = c.request;
        rig.h.services.standing[0x274120] = 0; // the scene not ready: step 6 holds
        rig.h.services.standing[0x2A1008] = c.playing;
        rig.frame();
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", frame " << c.frames << ", request " << c.request);
        EXPECT_EQ(rig.h.work.word(8), c.framesAfter);
        EXPECT_EQ(rig.h.work.word(21), c.requestAfter);
        EXPECT_EQ(rig.h.services.of(0x2A1360).size(), c.letGo);
        const auto starts = rig.h.services.of(0x2A1118);
        if (c.started) {
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_EQ(starts[0].args, (std::vector<std::int32_t>{5, 0}));
        } else {
            EXPECT_TRUE(starts.empty());
        }
    }
}

// The commands that tell the scene its cars are given while the step is
// 2..7 only: list A's cars with the course value, and list B's models.
TEST(CarSelection, TheCarListCommandsRunFromStepTwoToSeven) {
    for (const std::uint32_t step : {1u, 2u, 7u, 8u, 10u}) {
        LateStepRig rig;
        rig.setCar(1, 0, 1);
        rig.setCar(2, 0, 7);
        rig.h.work.word(2) = step;
        rig.frame();
        SCOPED_TRACE(step);
        const auto cars = rig.h.commandsOf(0x704);
        const auto models = rig.h.commandsOf(0x708);
        if (step < 2 || step > 7) {
            EXPECT_TRUE(cars.empty());
            EXPECT_TRUE(models.empty());
            continue;
        }
        ASSERT_EQ(cars.size(), 1u);
        EXPECT_EQ((std::vector<std::int32_t>(cars[0].words, cars[0].words + 4)),
                  (std::vector<std::int32_t>{2, 3, 1, 4}));
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ((std::vector<std::int32_t>(models[0].words, models[0].words + 5)),
                  (std::vector<std::int32_t>{4, 1, 7, 4, 10}));
    }
}

} // namespace car_selection_test
} // namespace varnel::ui::menu::screens
