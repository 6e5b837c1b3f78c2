// The car selection's pages over the harness: the neighbour labels, the
// opening flash, the orbit camera and who holds it, the floor grid's lines,
// and the commands naming the cars.

#include "ui/menu/screens/car_pages.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace varnel::ui::menu::screens {
namespace car_pages_test {

using kit::CommandRecord;
using test::menu::MenuHarness;

struct PageRig {
    MenuHarness h;
    std::array<std::uint32_t, car_pool::used> pool{};
    CarLists lists;

    PageRig() {
        h.setEvenEaseCurve();
        h.exe.setFloat(0x3335F0, 400.0f);
        h.exe.setFloat(0x333610, 10.0f);
        h.work.word(10) = 1;
    }
    void cars(std::initializer_list<std::int32_t> list) {
        lists.countA = 0;
        for (const std::int32_t c : list) lists.a[static_cast<std::size_t>(lists.countA++)] = c;
    }
    void frameAt(std::int32_t t, std::int32_t count, CarPageForm form = CarPageForm::car) {
        h.newFrame();
        h.work.word(7) = static_cast<std::uint32_t>(t);
        carPageStep(h.kit, pool.data(), lists, 0, 1, 2, count, form);
    }
};

TEST(CarPage, NeighbourLabelsNameTheCarsEitherSideAndOneCarHasNone) {
    struct Case {
        std::int32_t count;
        std::uint32_t cursor;
        std::size_t arrows;
        std::size_t labels;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, 0}, // one car: no labels at all
        {3, 0, 1, 2}, // first car: the next one only, the other row blank
        {3, 1, 2, 2}, // in the middle: both
        {3, 2, 1, 2}, // last car: the previous one only
        {2, 0, 1, 2}, // two cars, the first: the next one only
        {2, 1, 1, 2}, // two cars, the last: the previous one only
    };
    for (const Case& c : cases) {
        PageRig rig;
        rig.cars({0, 3, 6});
        rig.h.work.word(11) = c.cursor;
        rig.frameAt(300, c.count);
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::drawArrow).size(), c.arrows) << c.count << " cars at " << c.cursor;
        std::size_t labels = 0;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawText)) labels += r.args[0] == 5 && r.args[2] < 60;
        EXPECT_EQ(labels, c.labels) << c.count << " cars at " << c.cursor;
    }
}

TEST(CarPage, AVersionPageHeadsEachClassOfSixAndPointsToTheOtherVersion) {
    // Models 0..5, 6..11 and 12..17 are the three classes; a version page
    // of two points from models 0..11 to m + 6 (right, row 0) and from 12 on
    // back to m - 6 (left, row 1); one choice has no neighbours at all.
    constexpr std::int32_t kNone = 0;
    struct Case {
        std::int32_t model;
        std::int32_t count;
        std::int32_t heading;
        std::vector<std::int32_t> arrowsAt;
        std::int32_t named; // the model the neighbour label names, -1 none
    };
    const std::vector<Case> cases = {
        {0, 2, 0x32C540, {615}, 6},   {5, 2, 0x32C540, {615}, 11}, {6, 2, 0x32C550, {615}, 12},
        {11, 2, 0x32C550, {615}, 17}, {12, 2, 0x32C560, {475}, 6}, {17, 2, 0x32C560, {475}, 11},
        {18, 2, kNone, {475}, 12},    {11, 1, 0x32C550, {}, -1},   {12, 1, 0x32C560, {}, -1},
    };
    for (const Case& c : cases) {
        PageRig rig;
        rig.cars({0, 3});
        rig.h.newFrame();
        rig.h.work.word(7) = 300;
        carPageStep(rig.h.kit, rig.pool.data(), rig.lists, 0, 1, c.model, c.count, CarPageForm::version);
        std::int32_t heading = kNone;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawText))
            if (r.args[0] == 7) heading = r.args[3];
        EXPECT_EQ(heading, c.heading) << "model " << c.model;
        std::vector<std::int32_t> arrows;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawArrow)) arrows.push_back(r.args[0]);
        EXPECT_EQ(arrows, c.arrowsAt) << "model " << c.model << " of " << c.count;
        // Both neighbour rows' labels, in font 5 on their rows' lines (y 24 and 44).
        std::int32_t onRow0 = 0, onRow1 = 0;
        for (const auto& r : rig.h.recordsOf(kit::kinds::drawText)) {
            onRow0 += r.args[0] == 5 && r.args[2] == 24;
            onRow1 += r.args[0] == 5 && r.args[2] == 44;
        }
        EXPECT_EQ(onRow0, c.count >= 2 ? 1 : 0) << "model " << c.model << " of " << c.count;
        EXPECT_EQ(onRow1, c.count >= 2 ? 1 : 0) << "model " << c.model << " of " << c.count;
        // The label's format takes the other model's name row as its text.
        std::vector<std::uint32_t> texts;
        const std::vector<std::uint8_t>& t = rig.h.trace.text;
        for (std::size_t i = 0; i + 5 <= t.size(); ++i)
            if (t[i] == 's')
                texts.push_back(t[i + 1] | t[i + 2] << 8 | t[i + 3] << 16 | static_cast<std::uint32_t>(t[i + 4]) << 24);
        const bool named = std::find(texts.begin(), texts.end(), carModelRow(c.named)) != texts.end();
        EXPECT_EQ(named, c.named >= 0) << "model " << c.model << " names model " << c.named;
    }
}

TEST(CarPage, TheOpeningFlashRisesInFourFramesAndFallsInEight) {
    MenuHarness h;
    std::uint32_t level = 0;
    std::uint32_t direction = 0;
    std::vector<std::uint32_t> levels;
    bool done = false;
    while (!done && levels.size() < 20) {
        done = selectionFlashStep(h.kit, level, direction);
        levels.push_back(level);
    }
    EXPECT_EQ(levels, (std::vector<std::uint32_t>{32, 64, 96, 128, 112, 96, 80, 64, 48, 32, 16, 0}));
    EXPECT_EQ(direction, 0u) << "ready to rise again";
}

TEST(CarPage, TheCameraWaitsUntilNinetyAndThePlayerTakesItOnlyFromTwoHundredSeventy) {
    PageRig rig;
    rig.cars({0, 3});
    rig.pool[car_pool::cameraX] = std::bit_cast<std::uint32_t>(-1800.0f);
    rig.h.pads[0].now = 4; // the first player's L1 held throughout
    rig.frameAt(88, 2);
    EXPECT_TRUE(rig.h.commandsOf(0x700).empty()) << "no camera before t = 90";
    EXPECT_EQ(rig.pool[car_pool::followX], rig.pool[car_pool::cameraX]) << "the follow x rests on the camera";
    rig.frameAt(200, 2);
    ASSERT_EQ(rig.h.commandsOf(0x700).size(), 1u);
    EXPECT_EQ(rig.h.work.word(28), 0u) << "the sweep in ignores the pad";
    rig.frameAt(300, 2);
    EXPECT_EQ(rig.h.work.word(28), 1u) << "a camera input in the orbit hands the camera over";
    const std::uint32_t orbit = rig.h.work.word(19);
    rig.h.pads[0].now = 0;
    rig.frameAt(301, 2);
    EXPECT_EQ(rig.h.work.word(19), orbit) << "the player's orbit angle is kept, no longer automatic";
    rig.frameAt(50, 2);
    EXPECT_EQ(rig.h.work.word(28), 0u) << "a new car step starts automatic";
}

TEST(CarPage, OnlyTheFirstPlayersPadTurnsTheCamera) {
    PageRig rig;
    rig.cars({0, 3});
    rig.h.exe.setFloat(0x333590, 1000.0f); // the raise's limit, out of reach
    rig.h.exe.setFloat(0x333594, 5.0f);    // and its step
    rig.h.pads[1].now = 4;
    rig.frameAt(300, 2);
    EXPECT_EQ(rig.h.work.word(28), 0u) << "the second pad's L1 leaves the orbit automatic";
    const float rest = std::bit_cast<float>(rig.h.work.word(18));
    rig.h.pads[1].now = 0;
    rig.h.pads[0].now = 4;
    rig.frameAt(301, 2);
    EXPECT_EQ(rig.h.work.word(28), 1u) << "the first pad's L1 takes the camera";
    EXPECT_EQ(std::bit_cast<float>(rig.h.work.word(18)), rest + 5.0f) << "and raises it by one step";
}

// A pad whose presence word is 5 turns the orbit with its stick byte
// (byte 28 of the record): below 96 lowers the angle, above 160 raises it,
// and in the automatic orbit below 64 or above 196 takes the camera. A stick
// at rest between them leaves the orbit automatic.
TEST(CarPage, AnAnaloguePadsStickByteTurnsTheOrbit) {
    struct Case {
        std::uint8_t stick;
        float step; // what the stick adds to the automatic angle
        std::uint32_t taken;
    };
    const Case cases[] = {
        {0, -0.25f, 1},  // below 64: lowered and taken
        {80, -0.25f, 0}, // below 96 only: lowered, still automatic
        {128, 0.0f, 0},  // at rest
        {180, 0.5f, 0},  // above 160 only: raised, still automatic
        {200, 0.5f, 1},  // above 196: raised and taken
    };
    const auto orbitAt = [](std::uint8_t stick) {
        PageRig rig;
        rig.cars({0, 3});
        rig.h.exe.setFloat(0x333568, 100.0f);  // the orbit's divisor
        rig.h.exe.setFloat(0x333580, 1000.0f); // the raise's limit, out of reach
        rig.h.exe.setFloat(0x333584, 0.5f);
        rig.h.exe.setFloat(0x333588, -1000.0f); // the lowering's limit
        rig.h.exe.setFloat(0x33358C, 0.25f);
        rig.h.pads[0].presence = 5;
        rig.h.pads[0].stick = stick;
        rig.frameAt(300, 2);
        return std::pair{std::bit_cast<float>(rig.h.work.word(19)), rig.h.work.word(28)};
    };
    const float automatic = orbitAt(128).first;
    for (const Case& c : cases) {
        const auto [y, taken] = orbitAt(c.stick);
        EXPECT_EQ(y, automatic + c.step) << "stick " << int{c.stick};
        EXPECT_EQ(taken, c.taken) << "stick " << int{c.stick};
    }
}

TEST(CarPage, TheCameraFollowsTheCursorFasterOnceThePageIsActive) {
    for (const std::uint32_t phase : {1u, 0u}) {
        PageRig rig;
        rig.cars({0, 3});
        rig.h.work.word(10) = phase;
        rig.h.work.word(11) = 1;
        rig.pool[car_pool::followX] = std::bit_cast<std::uint32_t>(-1800.0f);
        rig.h.newFrame();
        selectionCameraStep(rig.h.kit, rig.pool.data(), 100, 0, CarPageForm::car, 1);
        const float step = phase != 0 ? 200.0f / 8.0f : 200.0f / 20.0f;
        EXPECT_EQ(std::bit_cast<float>(rig.pool[car_pool::followX]), -1800.0f + step) << "phase " << phase;
    }
}

// The orbit's height is float arithmetic throughout: the eases keep their
// fractions (ease(40, 540, 210) is 15.12 on the even curve, not 15).
TEST(CarPage, TheOrbitsHeightKeepsTheEasesFractions) {
    PageRig rig;
    rig.cars({0, 3});
    rig.h.exe.setFloat(0x333568, 1.0f);
    rig.h.exe.setFloat(0x33356C, 15350.0f);
    rig.h.newFrame();
    selectionCameraStep(rig.h.kit, rig.pool.data(), 310, 0, CarPageForm::car, 1);
    const float drift = 15.12f;
    EXPECT_EQ(std::bit_cast<float>(rig.h.work.word(19)), 15650.0f - 15350.0f - 300.0f - drift / 1000.0f);
}

// The automatic orbit takes whole laps off its turn until it is below its
// limit: a turn no lap lowers (infinite, or so large that a lap is below its
// precision) ends the step with the turn as it is.
TEST(CarPage, TheOrbitsTurnThatNoLapLowersEndsTheStep) {
    struct Case {
        float start, lap;
        bool finite;
    };
    const Case cases[] = {{INFINITY, 360.0f, false}, {1.0e30f, 360.0f, true}, {720.5f, 360.0f, true}};
    for (const Case& c : cases) {
        PageRig rig;
        rig.cars({0, 3});
        rig.h.exe.setFloat(0x3335E4, c.start);
        rig.h.exe.setFloat(0x3335E0, 0.0f);
        rig.h.exe.setFloat(0x3335E8, 360.0f);
        rig.h.exe.setFloat(0x3335EC, c.lap);
        rig.h.newFrame();
        selectionCameraStep(rig.h.kit, rig.pool.data(), 300, 0, CarPageForm::car, 1);
        const float turn = std::bit_cast<float>(rig.pool[car_pool::cameraTurn]);
        EXPECT_EQ(std::isfinite(turn), c.finite) << c.start;
        if (c.start < 1000.0f) {
            EXPECT_EQ(turn, 0.5f) << "two laps off";
        }
    }
}

TEST(CarPage, TheGridDrawsAtMostFifteenLinesAndOnlyThoseStillVisible) {
    struct Case {
        float spread;
        float turn;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {1000.0f, 1.5f, 15}, // looking across: every line, each faint enough
        {5.0f, 1.5f, 9},     // a short fade: only the lines within 640 of the camera
        {1000.0f, 0.0f, 8},  // looking ahead: lines at or past the camera only
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.exe.setFloat(0x333610, c.spread);
        std::array<std::uint32_t, car_pool::used> pool{};
        pool[car_pool::cameraX] = std::bit_cast<std::uint32_t>(-1800.0f);
        pool[car_pool::cameraTurn] = std::bit_cast<std::uint32_t>(c.turn);
        drawSelectionGrid(h.kit, pool.data());
        const auto lines = h.commandsOf(0x701);
        EXPECT_EQ(lines.size(), c.lines) << "spread " << c.spread << " turn " << c.turn;
        for (const CommandRecord& line : lines) EXPECT_LT(line.words[2], 64) << "half the fade";
    }
}

TEST(CarPage, TheCarListCommandsNameAtMostSixCars) {
    MenuHarness h;
    std::array<std::uint32_t, car_pool::used> pool{};
    pool[car_pool::course] = 5;
    CarLists lists;
    std::array<std::int32_t, 27> models{};
    for (std::int32_t i = 0; i < 9; ++i) {
        lists.a[static_cast<std::size_t>(i)] = 18 + i;
        models[static_cast<std::size_t>(i)] = 40 + i;
    }
    lists.countA = 9;
    lists.countB = 2;
    carListCommands(h.kit, pool.data(), lists, models);
    ASSERT_EQ(h.trace.commands.size(), 3u);
    EXPECT_EQ(h.trace.commands[0].code, 0x704);
    EXPECT_EQ(std::vector<std::int32_t>(h.trace.commands[0].words, h.trace.commands[0].words + 8),
              (std::vector<std::int32_t>{6, 5, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(h.trace.commands[1].code, 0x707);
    EXPECT_EQ(h.trace.commands[2].code, 0x708);
    EXPECT_EQ(std::vector<std::int32_t>(h.trace.commands[2].words, h.trace.commands[2].words + 4),
              (std::vector<std::int32_t>{2, 40, 41, 0}));
}

} // namespace car_pages_test
} // namespace varnel::ui::menu::screens
