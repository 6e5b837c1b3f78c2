// The car choice from its set-up to its car step: the class's course word,
// the opening's words, the course loader's step and poll kept in the pool,
// the turntable's reset at step 2, both model lists loaded from their first
// car, the scene's readiness, the car step's opening panel and the car page
// it draws.

#include "ui/menu/screens/car_selection.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace car_selection_load_test {

using test::menu::MenuHarness;

constexpr std::uint32_t kLoadPoll = 0x2937C0;
constexpr std::uint32_t kLoadQuery = 0x274120;
constexpr std::uint32_t kLoadClass = 0x1E2D14A;
constexpr std::uint32_t kLoadVariant = 0x1E2D14C;

std::uint32_t loadBits(float f) { return std::bit_cast<std::uint32_t>(f); }

struct LoadRig {
    MenuHarness h;
    std::size_t row = findScreenRowByName("select_car");

    explicit LoadRig(std::uint32_t variant = 0) { h.kit.writeHalfAt(kLoadVariant, variant); }
    void frame() {
        h.newFrame();
        selectCar(h.kit, row);
    }
    std::uint32_t& pool(std::size_t i) { return h.work.pool(static_cast<int>(row), i); }
    std::int32_t word(std::size_t i) { return static_cast<std::int32_t>(h.work.word(i)); }
    // The request words of the model polls made since `from` calls.
    std::vector<std::int32_t> pollsSince(std::size_t from) const {
        std::vector<std::int32_t> out;
        const auto polls = h.services.of(kLoadPoll);
        for (std::size_t k = from; k < polls.size(); ++k) out.push_back(polls[k].args[1]);
        return out;
    }
};

// The grand prix leaves the pool unset: the selection takes the course word
// of row k at 0x305368 + 16 k, k the class, except row 6 for classes 1..3
// once the career's progress is 5; the second loader value is 1 for class 3.
TEST(CarSelectionSetUp, TheClassPicksTheCourseWordAndTheSecondValue) {
    struct Case {
        std::uint32_t d;
        std::int8_t progress;
        std::uint32_t course, second;
    };
    const std::vector<Case> cases = {
        {0, 5, 0xC0, 0}, // class 0 keeps its row at any progress
        {1, 4, 0xC1, 0}, {1, 5, 0xC6, 0}, {2, 5, 0xC6, 0},
        {3, 4, 0xC3, 1}, {3, 5, 0xC6, 1}, {4, 5, 0xC4, 0}, // the rival's class 4 is past the range
    };
    for (const Case& c : cases) {
        LoadRig rig;
        for (std::uint32_t k = 0; k <= 6; ++k) rig.h.exe.setWord(0x305368 + 16 * k, 0xC0 + k);
        rig.h.kit.writeHalfAt(kLoadClass, c.d);
        rig.h.career.progress = c.progress;
        rig.frame();
        EXPECT_EQ(rig.pool(car_pool::setUp), 1u) << "class " << c.d;
        EXPECT_EQ(rig.pool(car_pool::course), c.course) << "class " << c.d << ", progress " << int{c.progress};
        EXPECT_EQ(rig.pool(car_pool::second), c.second) << "class " << c.d;
    }
}

// Class row 6 is the grand prix's random row: while work word 123 is set its
// first round's course group is work word 124, not the executable's word at
// 0x3053C8. The other rows are the executable's whatever word 123 holds.
TEST(CarSelectionSetUp, TheRandomClassRowsCourseComesFromTheWorkImage) {
    struct Case {
        std::uint32_t d;
        std::int8_t progress;
        std::uint32_t window, course;
    };
    for (const Case& c : {Case{2, 5, 1, 0x33}, Case{2, 5, 0, 0xC6}, Case{2, 4, 1, 0xC2}}) {
        LoadRig rig;
        for (std::uint32_t k = 0; k <= 6; ++k) rig.h.exe.setWord(0x305368 + 16 * k, 0xC0 + k);
        rig.h.work.word(123) = c.window;
        rig.h.work.word(124) = 0x33;
        rig.h.kit.writeHalfAt(kLoadClass, c.d);
        rig.h.career.progress = c.progress;
        rig.frame();
        EXPECT_EQ(rig.pool(car_pool::course), c.course) << "progress " << int{c.progress} << ", window " << c.window;
    }
}

TEST(CarSelectionSetUp, AStoredCameraGoesIntoItsPoolWords) {
    LoadRig rig;
    rig.h.work.word(96) = 1;
    for (std::uint32_t i = 0; i < 8; ++i) rig.h.work.word(97 + i) = 1001 + i;
    rig.frame();
    const std::vector<std::size_t> into = {34, 36, 35, 37, 38, 39, 40, 41};
    for (std::size_t i = 0; i < into.size(); ++i) EXPECT_EQ(rig.pool(into[i]), 1001 + i) << "word " << 97 + i;
}

// The opening's first fade frame restarts the frame count (0, then counted
// to 1); its last starts step 1 with the cursors and the list position at 0.
// Every frame of step 0 sets the prelude mode to 0, the faded-in ones too.
TEST(CarSelectionOpening, ItsFadeRestartsTheCountAndItsEndTheCursors) {
    LoadRig rig;
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.h.work.word(3) = 4;
    rig.h.work.word(8) = 500;
    rig.h.work.word(11) = 5;
    rig.h.work.word(12) = 1;
    rig.h.work.word(70) = 70;
    rig.pool(car_pool::listPosition) = 3;
    rig.frame();
    EXPECT_EQ(rig.word(3), 0);
    EXPECT_EQ(rig.word(8), 1) << "restarted on the fade's first frame";
    EXPECT_EQ(rig.word(2), 0);
    int frames = 1;
    bool message = false;
    for (; frames < 60 && rig.word(2) == 0; ++frames) {
        rig.frame();
        for (const auto& r : rig.h.recordsOf(kit::kinds::startMessage)) message = message || r.args[0] == 70;
    }
    EXPECT_EQ(frames, 32) << "the fade from 128 in steps of 4";
    EXPECT_TRUE(message);
    EXPECT_EQ(rig.word(2), 1);
    EXPECT_EQ(rig.word(10), 1);
    EXPECT_EQ(rig.word(11), 0);
    EXPECT_EQ(rig.word(12), 0);
    EXPECT_EQ(rig.pool(car_pool::listPosition), 0u);

    // Back at step 0 with the fade done (phase 1): only the prelude mode.
    rig.h.work.word(2) = 0;
    rig.h.work.word(3) = 4;
    rig.frame();
    EXPECT_EQ(rig.word(3), 0);
    EXPECT_TRUE(rig.h.recordsOf(kit::kinds::fadeInStep).empty());
    EXPECT_EQ(rig.word(2), 0);
}

// Step 1 keeps the course loader's step word, poll counter and poll request
// in pool words 4, 5 and 6. Free run (type 3) on course word 1 with the
// second value 1: the loader polls the executable's word at
// 0x30C068 + 56 + 8; two frames waiting, done on the third; then one step a
// frame: 1, 2, 3, 4, 5 (the picture 20 + 775 asked once) and 6, whose frame
// ends the load: step 2 on the ninth frame.
TEST(CarSelectionCourseLoad, ThePoolCarriesTheLoadersStepAndPollFromFrameToFrame) {
    LoadRig rig;
    rig.h.kit.setUpCarChoice(rig.row, {3, 1, 1});
    rig.h.exe.setWord(0x30C068 + 56 + 8, 0x1234);
    rig.h.services.queued[kLoadPoll] = {0, 0, 1};
    rig.h.work.word(2) = 1;
    struct Expect {
        std::uint32_t step, counter, request;
    };
    const std::vector<Expect> polls = {{0, 1, 0x1234}, {0, 2, 0x1234}, {1, 0, 0xFFFFFFFFu}};
    for (std::size_t f = 0; f < polls.size(); ++f) {
        rig.frame();
        EXPECT_EQ(rig.pool(car_pool::loadStep), polls[f].step) << "frame " << f + 1;
        EXPECT_EQ(rig.pool(car_pool::pollCounter), polls[f].counter) << "frame " << f + 1;
        EXPECT_EQ(rig.pool(car_pool::pollRequest), polls[f].request) << "frame " << f + 1;
    }
    EXPECT_EQ(rig.pollsSince(0), (std::vector<std::int32_t>{0x1234, 0x1234, 0x1234}));
    std::vector<std::int32_t> pictures;
    int frames = 3;
    for (; frames < 20 && rig.word(2) == 1; ++frames) {
        rig.frame();
        for (const auto& r : rig.h.recordsOf(kit::kinds::queryAndRecord)) pictures.push_back(r.args[0]);
    }
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(rig.word(2), 2);
    EXPECT_EQ(pictures, (std::vector<std::int32_t>{795}));
    EXPECT_EQ(rig.pool(car_pool::loadStep), 0u) << "the loader back at its first step";
}

// Step 2 resets the turntable (camera x -1800.0, the camera word at
// 0x33363C, no chosen car or version, pitch and orbit from 0x333640 and
// 0x33363C, pool words 7..33 cleared) and runs step 3 at once: car 0 of
// model group 1 asks 10 x 1 + 269 = 279 first, as the first car loaded.
TEST(CarSelectionSceneSetUp, StepTwoResetsTheTurntableAndAsksTheFirstModel) {
    LoadRig rig;
    rig.h.career.carState[0] = 2;
    rig.h.exe.setByte(kCarTable, 1);
    rig.h.exe.setWord(0x33363C, loadBits(0.5f));
    rig.h.exe.setWord(0x333640, loadBits(0.25f));
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.h.work.word(2) = 2;
    rig.h.work.word(7) = 50;
    rig.h.work.word(11) = 3;
    rig.h.work.word(21) = 1;
    rig.pool(car_pool::cameraX) = loadBits(5.0f);
    rig.pool(car_pool::chosenPosition) = 2;
    rig.pool(car_pool::chosenVersion) = 1;
    // What an earlier selection left: a sub-step, loaded cars and their requests.
    for (std::size_t i = car_pool::modelSubStep; i < car_pool::cameraX; ++i) rig.pool(i) = 99;
    rig.frame();
    EXPECT_EQ(rig.word(2), 3);
    EXPECT_EQ(rig.word(7), 0);
    EXPECT_EQ(rig.word(11), 0);
    EXPECT_EQ(rig.word(21), 0);
    EXPECT_EQ(rig.pool(car_pool::cameraX), loadBits(-1800.0f));
    EXPECT_EQ(rig.pool(car_pool::cameraTurn), loadBits(0.5f));
    EXPECT_EQ(rig.pool(car_pool::chosenPosition), 0u);
    EXPECT_EQ(rig.pool(car_pool::chosenVersion), 0u);
    EXPECT_EQ(rig.h.work.word(18), loadBits(0.25f));
    EXPECT_EQ(rig.h.work.word(19), loadBits(0.5f));
    EXPECT_EQ(rig.pollsSince(0), (std::vector<std::int32_t>{279}));
    EXPECT_EQ(rig.pool(car_pool::modelSubStep), 1u) << "the first request done at once";
    EXPECT_EQ(rig.pool(car_pool::firstRequests), 279u);
    for (std::size_t i = car_pool::modelsLoaded; i < car_pool::cameraX; ++i) {
        if (i != car_pool::firstRequests) {
            EXPECT_EQ(rig.pool(i), 0u) << "pool word " << i;
        }
    }
}

// Class 1, time attack, cars 1, 2 and 4 won: list A is {1, 4}, list B
// {1, 2, 4}. Once list A's models are loaded, list B's cars are polled from
// its first: 542 + their models 3, 5 and 7, one a frame; then step 5.
TEST(CarSelectionLoads, ListBIsLoadedFromItsFirstCarOnceListAIsDone) {
    LoadRig rig(1);
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> models = {{1, 3}, {2, 5}, {4, 7}};
    for (const auto& [car, model] : models) {
        rig.h.career.carState[car] = 2;
        rig.h.exe.setByte(kCarTable + 12 * car + 2, model);
    }
    rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
    rig.h.work.word(2) = 2;
    std::vector<std::int32_t> listB;
    for (int i = 0; i < 40 && rig.word(2) < 5; ++i) {
        const bool second = rig.word(2) == 4;
        const std::size_t before = rig.h.services.of(kLoadPoll).size();
        rig.frame();
        if (second)
            for (const std::int32_t r : rig.pollsSince(before)) listB.push_back(r);
    }
    EXPECT_EQ(rig.word(2), 5);
    EXPECT_EQ(listB, (std::vector<std::int32_t>{545, 547, 549}));
    EXPECT_EQ(rig.pool(car_pool::listPosition), 0u);
}

// Class 3 gives no cars: nothing holds the model steps. Step 2 runs into
// step 3, which passes to 4 in the same frame; step 4 passes to 5 on the
// next; no model is asked.
TEST(CarSelectionLoads, EmptyListsPassBothModelStepsAtOnce) {
    LoadRig rig(3);
    rig.h.career.carState.fill(2);
    rig.h.kit.setUpCarChoice(rig.row, {3, 0, 0});
    rig.h.work.word(2) = 2;
    rig.frame();
    EXPECT_EQ(rig.word(2), 4);
    rig.frame();
    EXPECT_EQ(rig.word(2), 5);
    EXPECT_TRUE(rig.pollsSince(0).empty());
    EXPECT_EQ(rig.pool(car_pool::listPosition), 0u);
}

// Step 6 waits on the scene (the query 756, 1, 2 answering 1); then the car
// step opens at cursor 0, whatever the cursor held.
TEST(CarSelectionSceneReady, TheCarStepOpensOnlyOnceTheSceneAnswers) {
    struct Case {
        std::int32_t answer;
        std::int32_t step, cursor, phase, prompt;
    };
    for (const Case& c : {Case{0, 6, 2, 0, 0}, Case{1, 7, 0, -2, 63}}) {
        LoadRig rig;
        rig.h.career.carState[0] = 2;
        rig.h.kit.setUpCarChoice(rig.row, {2, 0, 0});
        rig.h.work.word(2) = 6;
        rig.h.work.word(11) = 2;
        rig.h.services.queued[kLoadQuery] = {c.answer};
        rig.frame();
        SCOPED_TRACE(c.answer);
        const auto asked = rig.h.recordsOf(kit::kinds::queryAndRecord);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(std::vector<std::int32_t>(asked[0].args, asked[0].args + 3), (std::vector<std::int32_t>{756, 1, 2}));
        EXPECT_EQ(rig.word(2), c.step);
        EXPECT_EQ(rig.word(11), c.cursor);
        EXPECT_EQ(rig.word(10), c.phase);
        EXPECT_EQ(rig.word(15), c.prompt);
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::setPrompt).size(), c.answer == 1 ? 1u : 0u);
    }
}

// Class 2, free run, cars 18 and 19 won: a row of two.
LoadRig& twoCarRow(LoadRig& rig) {
    rig.h.career.carState[18] = 2;
    rig.h.career.carState[19] = 2;
    rig.h.kit.setUpCarChoice(rig.row, {3, 0, 0});
    rig.h.work.word(2) = 7;
    return rig;
}

// The car step's opening: while the phase is -2 the game's panel fades with
// alpha (60 - t) x 127 / 60 (t before the page counts it) until t is 60,
// which ends the phase; the chosen position follows the cursor on every
// frame, before the cursor may move.
TEST(CarSelectionCarStep, TheOpeningPanelFadesOutOverSixtyFrames) {
    struct Case {
        std::int32_t t, phase;
        std::vector<std::int32_t> alpha; // empty: no panel
        std::int32_t phaseAfter;
    };
    const std::vector<Case> cases = {
        {0, -2, {127}, -2}, {30, -2, {63}, -2}, {59, -2, {2}, -2}, {60, -2, {0}, -1}, {10, -1, {}, -1},
    };
    for (const Case& c : cases) {
        LoadRig rig(2);
        twoCarRow(rig);
        rig.h.work.word(7) = static_cast<std::uint32_t>(c.t);
        rig.h.work.word(10) = static_cast<std::uint32_t>(c.phase);
        rig.h.work.word(11) = 1;
        rig.pool(car_pool::chosenPosition) = 7;
        rig.frame();
        std::vector<std::int32_t> alpha;
        for (const auto& r : rig.h.gameCallsOf(0x21E968)) {
            EXPECT_EQ(std::vector<std::int32_t>(r.args + 16, r.args + 19), (std::vector<std::int32_t>{0, 0, 0}));
            alpha.push_back(r.args[19]);
        }
        EXPECT_EQ(alpha, c.alpha) << "t " << c.t;
        EXPECT_EQ(rig.word(10), c.phaseAfter) << "t " << c.t;
        EXPECT_EQ(rig.pool(car_pool::chosenPosition), 1u) << "t " << c.t;
        EXPECT_EQ(rig.word(7), c.t + 1) << "the page counts the frame";
    }
}

// Deciding again after coming back from the version step puts the version
// cursor where the version was left (pool word 38) and opens the version
// step's fade (phase 0); a car of colour kind below 6 marks the career's
// colours taken (-1) where nothing was marked.
TEST(CarSelectionCarStep, DecidingReturnsToTheVersionLeft) {
    LoadRig rig(2);
    twoCarRow(rig);
    rig.h.work.word(7) = 300;
    rig.h.work.word(10) = 1;
    rig.pool(car_pool::chosenVersion) = 1;
    rig.h.pads[0].decide = 0x40;
    rig.frame();
    EXPECT_EQ(rig.word(2), 8);
    EXPECT_EQ(rig.word(11), 1);
    EXPECT_EQ(rig.word(10), 0);
    EXPECT_EQ(rig.pool(car_pool::careerColours), 0xFFFFFFFFu) << "car 18's colour kind 0 takes the career's colours";
}

// The car page of the car at the cursor: car 19 of model group 13 and model
// 4, the last of two. Its frame sprite is the group row's sprite offset 5 +
// 17; the caption names group row 13; the info lines carry the group row's
// values at +16 and +18 and the model row's at +39; the next label is
// blank and the previous one names car 18's group 12.
TEST(CarSelectionCarStep, ThePageShowsTheCarAtTheCursor) {
    LoadRig rig(2);
    twoCarRow(rig);
    rig.h.exe.setByte(kCarTable + 12 * 18, 12);
    rig.h.exe.setByte(kCarTable + 12 * 19, 13);
    rig.h.exe.setByte(kCarTable + 12 * 19 + 2, 4);
    rig.h.exe.setByte(carGroupRow(13) + 11, 5);
    rig.h.exe.setByte(carGroupRow(13) + 16, 41);
    rig.h.exe.setByte(carGroupRow(13) + 18, 42);
    rig.h.exe.setByte(carModelRow(4) + 39, 77);
    rig.h.work.word(7) = 300;
    rig.h.work.word(10) = 1;
    rig.h.work.word(11) = 1;
    rig.frame();
    EXPECT_EQ(rig.word(7), 301);
    std::vector<std::int32_t> sprites;
    for (const auto& r : rig.h.recordsOf(kit::kinds::drawSprite))
        if (r.args[1] == -10 && r.args[2] == 6) sprites.push_back(r.args[0]);
    EXPECT_EQ(sprites, (std::vector<std::int32_t>{22}));
    std::vector<std::uint32_t> captions;
    for (const auto& r : rig.h.recordsOf(kit::kinds::drawLetters))
        captions.push_back(static_cast<std::uint32_t>(r.args[0]));
    EXPECT_EQ(captions, (std::vector<std::uint32_t>{carGroupRow(13)}));
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> texts;
    for (const auto& r : rig.h.recordsOf(kit::kinds::drawText))
        if (const auto f = rig.h.formatOf(static_cast<std::uint32_t>(r.args[3])))
            texts.emplace_back(f->format, f->values);
    const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> expected = {
        {0x32C4E0, {41}}, {0x32C4F8, {42}}, {0x32C510, {4}},
        {0x32C528, {77}}, {0x333EE8, {}},   {0x333EE0, {carGroupRow(12)}},
    };
    EXPECT_EQ(texts, expected);
}

} // namespace car_selection_load_test
} // namespace varnel::ui::menu::screens
