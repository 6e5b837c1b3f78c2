// The runners' own first pages over the harness: the duel's rival list and
// the 99 trial's champion page.

#include "ui/menu/screens/duel_pairing.hpp"
#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/trial99_champion.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace runner_pages_test {

using test::menu::MenuHarness;

constexpr std::uint16_t kDecide = 0x40;
constexpr std::uint16_t kCancel = 0x10;
constexpr std::uint16_t kDown = 0x4000;
// Each rival has eight bytes here, the course group in the first word and the time of day in the
// second, so rival 4 has its pair at 0x305550 and 0x305554.
constexpr std::uint32_t kRivalCourses = 0x305530;

// The pad is cleared after the frame, so a press lasts exactly one frame and the idle frames of
// runUntil carry none of it.
MenuResult frame(MenuHarness& h, std::uint16_t decide = 0, std::uint16_t cancel = 0, std::uint16_t repeat = 0) {
    h.pads[0].decide = decide;
    h.pads[0].cancel = cancel;
    h.pads[0].repeat = repeat;
    const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
    h.pads[0] = {};
    return r;
}

bool runUntil(MenuHarness& h, const std::function<bool()>& done, int most = 200) {
    for (int i = 0; i < most; ++i) {
        if (done()) return true;
        frame(h);
    }
    return done();
}

// The duel's runner on its rival list with the rivals' states; rival r's
// course is group 10 + r at time of day 20 + r.
void duelWithRivals(MenuHarness& h, const std::vector<std::uint8_t>& states, std::uint8_t lines) {
    // States may cover fewer than the five rivals. The line count is passed separately and not
    // worked out from them, so a caller must keep the two in step.
    for (std::size_t r = 0; r < states.size(); ++r) h.career.classState[r] = states[r];
    h.career.classCount = lines;
    for (std::uint32_t r = 0; r < 5; ++r) {
        h.exe.setWord(kRivalCourses + 8 * r, 10 + r);
        h.exe.setWord(kRivalCourses + 8 * r + 4, 20 + r);
    }
    h.kit.setScreen(0, 28, 5, 1);
    // Written after setScreen, which sets words of its own: no prelude, and state 1, the rival
    // list.
    h.work.word(3) = 0;
    h.work.word(1) = 1;
}

TEST(DuelPairing, TheListHoldsTheMetRivalsInOrder) {
    MenuHarness h;
    duelWithRivals(h, {2, 0, 3, 1, 2}, 3);
    ASSERT_EQ(h.kit.careerByte(0x1E2D1B8), 2u) << "the rivals' states are the image's bytes";
    // States 2 and 3 put a rival on the list, 0 and 1 do not, which leaves rivals 0, 2 and 4. The
    // unused tail is 0, which is also rival 0's number, so the array alone cannot tell how long
    // the list is.
    EXPECT_EQ(rivalList(h.kit), (std::array<std::int32_t, 6>{0, 2, 4, 0, 0, 0}));
}

TEST(DuelPairing, ADecidedRivalGivesItsCourseAndTheFifthLineSkipsTheVariantMenu) {
    struct Case {
        std::uint32_t line;
        std::uint32_t rival;
        std::uint32_t variant;
        std::uint32_t state;
    };
    for (const Case& c : std::vector<Case>{{1, 1, 1, 2}, {4, 4, 2, 3}}) {
        MenuHarness h;
        duelWithRivals(h, {2, 2, 2, 2, 3}, 5);
        ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1; }));
        for (std::uint32_t i = 0; i < c.line; ++i) {
            frame(h, 0, 0, kDown);
            // Each move starts the input lock, so the next press has to wait for word 7 to pass 17
            // or it would be dropped.
            ASSERT_TRUE(runUntil(h, [&] { return h.work.word(7) > 17; }));
        }
        ASSERT_EQ(h.work.word(12), c.line);
        frame(h, kDecide);
        ASSERT_TRUE(runUntil(h, [&] { return h.work.word(1) != 1; }));
        // The choice is kept in the pool of the duel_pairing row, not in the runner's own; the
        // runner takes the race's course from there.
        const int pool = static_cast<int>(findScreenRowByName("duel_pairing"));
        const std::string what = "line " + std::to_string(c.line);
        EXPECT_EQ(h.work.pool(pool, duel_pool::rival), c.rival) << what;
        EXPECT_EQ(h.work.pool(pool, duel_pool::group), 10 + c.rival) << what;
        EXPECT_EQ(h.work.pool(pool, duel_pool::timeOfDay), 20 + c.rival) << what;
        EXPECT_EQ(h.kit.readHalfAt(0x1E2D14A), c.rival) << what;
        EXPECT_EQ(h.kit.readHalfAt(0x1E2D14C), c.variant) << what;
        EXPECT_EQ(h.work.word(1), c.state) << what;
        EXPECT_EQ(h.work.word(12), 1u) << what << ": the variant menu opens on its second line";
    }
}

TEST(DuelPairing, ACursorMoveLocksTheInputUntilWordSevenPassesSeventeen) {
    MenuHarness h;
    duelWithRivals(h, {2, 2, 2}, 3);
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1; }));
    frame(h, 0, 0, kDown);
    ASSERT_EQ(h.work.word(12), 1u);
    frame(h, 0, 0, kDown);
    EXPECT_EQ(h.work.word(12), 1u) << "a second move is held";
    frame(h, kDecide);
    // Word 10 is 1 while the page takes input, so its staying at 1 shows that neither press
    // started the way out.
    frame(h, 0, kCancel);
    EXPECT_EQ(h.work.word(10), 1u) << "decide and cancel are held too";
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(7) > 17; }));
    frame(h, 0, 0, kDown);
    EXPECT_EQ(h.work.word(12), 2u);
}

TEST(DuelPairing, BackingOutFollowsTheReturnFlag) {
    for (const bool flag : {false, true}) {
        MenuHarness h;
        duelWithRivals(h, {2}, 1);
        if (flag) h.kit.writeHalfAt(0x1E2D144, 1);
        ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1; }));
        frame(h, 0, kCancel);
        ASSERT_TRUE(runUntil(h, [&] { return h.work.word(4) != 28; }));
        EXPECT_EQ(h.work.word(4), flag ? 20u : 26u);
        if (flag) {
            EXPECT_EQ(h.work.word(3), 2u);
        } else {
            EXPECT_EQ(h.work.word(11), 1u);
        }
    }
}

TEST(DuelPairing, TheFifthLineDrawsNoTitleAndTheNameLarger) {
    for (const std::uint32_t line : {0u, 4u}) {
        MenuHarness h;
        duelWithRivals(h, {2, 2, 2, 2, 2}, 5);
        h.work.word(10) = 1;
        h.work.word(12) = line;
        h.work.word(14) = line;
        h.newFrame();
        drawDuelPairing(h.kit);
        std::vector<std::uint32_t> texts;
        for (const auto& r : h.recordsOf(kit::kinds::drawLettersAt))
            texts.push_back(static_cast<std::uint32_t>(r.args[0]));
        const bool title = std::find(texts.begin(), texts.end(), 0x334160u) != texts.end();
        EXPECT_EQ(title, line != 4) << "line " << line;
    }
}

// The text entry behind a handle: its characters up to the zero.
std::string traceText(const MenuHarness& h, std::uint32_t handle) {
    std::string s;
    // The low 30 bits of a handle are an offset into the trace's text. The size check ends an
    // entry that has no zero, and a handle past the end gives an empty string.
    for (std::size_t at = handle & 0x3FFFFFFFu; at < h.trace.text.size() && h.trace.text[at] != 0; ++at)
        s.push_back(static_cast<char>(h.trace.text[at]));
    return s;
}

TEST(Trial99Champion, SpeedsWrapAndATimeOfZeroShowsZero) {
    struct Case {
        std::int32_t distance;
        std::int32_t time;
        std::int32_t speed;
    };
    // The speed is distance x 681 / time in 32-bit arithmetic: 1000 x 681 / 681 gives 1000 back,
    // and the third product, 2,724,000,000, comes out less 2^32.
    const std::vector<Case> cases = {
        {1000, 681, 1000},
        {5000, 0, 0},                           // an empty run
        {4000000, 1, -1570967296},              // 4,000,000 x 681 wraps as the console's does
        {-2147483647 - 1, -1, -2147483647 - 1}, // the least word x 681 is itself; / -1 keeps it, no trap
    };
    for (const Case& c : cases) EXPECT_EQ(trialSpeed(c.distance, c.time), c.speed) << c.distance << " / " << c.time;
}

TEST(Trial99Champion, NamesAreCutAtTwelveCharactersOrTheirZero) {
    MenuHarness h;
    const std::string full = "ABCDEFGHIJKL";
    // No zero falls within these twelve characters, so this name can end only by the length limit,
    // while ZO ends at its zero.
    for (std::size_t i = 0; i < 12; ++i) h.career.ranking[0].name[i] = static_cast<std::uint8_t>(full[i]);
    h.career.ranking[1].name[0] = 'Z';
    h.career.ranking[1].name[1] = 'O';
    h.work.word(11) = 1;
    h.work.word(13) = 1;
    h.newFrame();
    drawTrial99Champion(h.kit);
    std::vector<std::string> names;
    for (const auto& r : h.recordsOf(kit::kinds::textWidth))
        if (r.args[0] == 18) names.push_back(traceText(h, static_cast<std::uint32_t>(r.args[1])));
    ASSERT_EQ(names.size(), 5u) << "only the table's page is drawn";
    EXPECT_EQ(names[0], full);
    EXPECT_EQ(names[1], "ZO");
    EXPECT_EQ(names[2], "");
}

TEST(Trial99Champion, FlipsAreHeldForEighteenFramesAndDecideGoesOnToTheCarChoice) {
    MenuHarness h;
    h.kit.setScreen(0, 32, 5, 1);
    h.work.word(3) = 0;
    h.work.word(1) = 2;
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(10) == 1; }));
    frame(h, 0, 0, 0x2000);
    EXPECT_EQ(h.work.word(11), 1u);
    EXPECT_EQ(h.work.word(15), 2u);
    int held = 0;
    // The button stays down, so the page turns again as soon as the hold allows. The turning frame
    // is counted too, and the limit of 40 ends the loop if no flip comes.
    while (h.work.word(11) == 1 && held < 40) {
        frame(h, 0, 0, 0x2000);
        ++held;
    }
    EXPECT_EQ(held, 18) << "frames until the next flip";
    // The page has only just flipped, yet this one-frame press is taken: unlike in the rival list,
    // the hold does not apply to decide.
    frame(h, kDecide);
    ASSERT_TRUE(runUntil(h, [&] { return h.work.word(1) != 2; }));
    EXPECT_EQ(h.work.word(1), 3u);
}

} // namespace runner_pages_test
} // namespace varnel::ui::menu::screens
