// The free run's results over the harness: the fade to black, the cursor on
// the fourth line's item, the distance noted and added on every way out,
// and the last question.

#include "ui/menu/screens/results/free_run_results.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace free_run_results_test {

using test::menu::MenuHarness;

// Steps the free run's results with scripted pad presses and reads back the work words, the result
// and the recorded calls. Word 1 holds the state, from the fade in 11 through the distance page in
// 12 and the question in 13 to the end in 14, and word 10 the phase within it. setUp must come
// before the first frame, as it sets the state, the facts and the scales that the steps read.
constexpr std::size_t kFacts = MenuWork::kRaceFacts;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kCross = 0x0040;

void setUp(MenuHarness& h, std::uint32_t distance) {
    h.setEvenEaseCurve();
    // Prompts up to 39 are asked for below, so 40 entries give each of them a text.
    h.textBank.entries.assign(40, u"a prompt");
    h.work.word(106) = 3;
    h.work.word(1) = 11;
    h.work.word(469) = 128;
    h.work.word(kFacts + 3) = 1;
    h.work.word(kFacts + 4) = 2;
    h.work.word(kFacts + 73) = distance;
    // 0x3336AC scales the distance that is entered (1000 gives 500), 0x3336A8 the one that is
    // shown (12345 gives 24690).
    h.exe.setFloat(0x3336AC, 0.5f);
    h.exe.setFloat(0x3336A8, 2.0f);
}

MenuResult frame(MenuHarness& h, std::uint16_t decide = 0, std::uint16_t direction = 0) {
    h.newFrame();
    // Both pad fields are written on each call, so a press lasts one frame unless it is passed
    // again.
    h.pads[0].decide = decide;
    h.pads[0].repeat = direction;
    return freeRunResults(h.kit, 0);
}

// Frames until the state or the phase leaves the given one, or the results end.
MenuResult until(MenuHarness& h, std::uint32_t state, std::uint32_t phase) {
    MenuResult r;
    // The limit keeps a page that never moves on from hanging the test. The result returned is the
    // last frame's, which carries the exit code.
    for (int i = 0; i < 200 && r.kind == 0 && h.work.word(1) == state && h.work.word(10) == phase; ++i) r = frame(h);
    return r;
}

TEST(FreeRunResults, EveryWayOutOfTheDistanceNotesTheRunAndAddsItsDistance) {
    const struct {
        const char* name;
        std::uint32_t distance;
        int moves; // from the starting item 2
        std::uint8_t kind;
        std::uint32_t code, next, follow;
    } cases[] = {
        {"retry", 1000, 1, 2, 2, 11, 0},
        {"back to the mode's menu", 1000, 2, 2, 4, 14, 1},
        {"on to the last question", 1000, 0, 0, 0, 13, 0},
        {"a distance of 0 is still noted and adds 0", 0, 1, 2, 2, 11, 0},
    };
    for (const auto& c : cases) {
        MenuHarness h;
        setUp(h, c.distance);
        EXPECT_EQ(until(h, 11, 0), MenuResult{}) << c.name;
        ASSERT_EQ(h.work.word(1), 12u) << c.name;
        EXPECT_EQ(h.work.word(15), 29u) << c.name;
        until(h, 12, 0);
        EXPECT_EQ(h.work.word(12), 2u) << "the cursor starts on item 2: " << c.name;
        for (int i = 0; i < c.moves; ++i) frame(h, 0, kDown);
        // The decide only starts phase 2; the result comes on the frame that ends it.
        frame(h, kCross);
        const MenuResult r = until(h, 12, 2);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (c.kind == 2) {
            EXPECT_EQ(r.word(1), c.code) << c.name;
        }
        EXPECT_EQ(h.work.word(1), c.next) << c.name;
        EXPECT_EQ(h.work.word(28), c.follow) << c.name;
        const auto notes = h.gameCallsOf(0x28B990);
        ASSERT_EQ(notes.size(), 1u) << c.name;
        EXPECT_EQ(notes[0].args[1], 3) << c.name;
        // In whole numbers 1000 x 621 / 100000 is 6, the fraction dropped.
        EXPECT_EQ(notes[0].args[4], static_cast<std::int32_t>(c.distance * 621 / 100000)) << c.name;
        const auto entries = h.gameCallsOf(0x251240);
        ASSERT_EQ(entries.size(), 1u) << c.name;
        // The entry keeps the low byte of the scaled distance: 1000 / 2 = 500, and 500 % 256 =
        // 244.
        EXPECT_EQ((std::vector<std::int32_t>{entries[0].args[1], entries[0].args[2], entries[0].args[3]}),
                  (std::vector<std::int32_t>{21, 9, static_cast<std::int32_t>(c.distance / 2 % 256)}))
            << c.name;
    }
}

TEST(FreeRunResults, TheDistanceIsShownInThousandsAndTheQuestionEnds) {
    MenuHarness h;
    setUp(h, 12345);
    until(h, 11, 0);
    // until stops on the frame that enters state 12, so one more is run to draw the page.
    frame(h);
    bool shown = false;
    for (const auto& t : h.recordsOf(kit::kinds::drawText)) {
        const auto f = h.formatOf(static_cast<std::uint32_t>(t.args[3]));
        if (f && f->format == 0x32CAA0) shown = f->values == std::vector<std::uint32_t>{24, 69};
    }
    EXPECT_TRUE(shown) << "2 x 12345 = 24690: 24 and 69";

    h.work.word(1) = 13;
    h.work.word(10) = 0;
    h.work.word(469) = 128; // a fade from black not under way
    until(h, 13, 0);
    EXPECT_EQ(h.work.word(15), 37u);
    frame(h, 0, kDown);
    EXPECT_EQ(h.work.word(15), 39u);
    frame(h, kCross);
    const MenuResult r = until(h, 13, 2);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.word(1), 4u);
    EXPECT_EQ(h.work.word(28), 0u);
    EXPECT_EQ(h.work.word(1), 14u);
}

TEST(FreeRunResults, AnEndlessDistanceSaturatesAndAStateOutsideDrawsNothing) {
    MenuHarness h;
    setUp(h, 0x7FFFFFFF);
    // Replaces the 0.5 of setUp. The product is far past the signed 32-bit range and must stop at
    // 0x7FFFFFFF, whose low byte is 255.
    h.exe.setFloat(0x3336AC, std::numeric_limits<float>::max());
    h.work.word(1) = 12;
    h.work.word(10) = 2;
    h.work.word(12) = 2;
    until(h, 12, 2);
    const auto entries = h.gameCallsOf(0x251240);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].args[3], 0x7FFFFFFF % 256);

    // A fresh harness, so that no call of the run above is in its trace.
    MenuHarness outside;
    setUp(outside, 100);
    outside.work.word(1) = 15;
    EXPECT_EQ(frame(outside, kCross), MenuResult{});
    EXPECT_TRUE(outside.trace.calls.empty());
}

} // namespace free_run_results_test
} // namespace varnel::ui::menu::screens
