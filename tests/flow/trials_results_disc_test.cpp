// The results of the time attack, the free run and the 99 trial as the
// results' frame runs them over the synthetic disc's executable: each
// screen's trace is pinned at a frame where its page is in, and every text
// it draws is found on the disc.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "loaded_menus_suite.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/menu/menu_art_set.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/results_dispatch.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace varnel::host {
namespace trials_results_disc_test {

constexpr std::size_t kFacts = ui::menu::MenuWork::kRaceFacts;

class TrialsResultsOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    // The harness over the disc's tables, the work image as the host's
    // results start it: the menus' colour words, state 11 of the mode.
    struct Results {
        test::menu::MenuHarness h;
        std::size_t row = ui::menu::findScreenRowByName("results_dispatch");
        MenuTables& tables;

        Results(MenuAssets& a, std::uint32_t mode) : tables(*a.tables) {
            h.kitServices.tables = &a.tables->kit();
            tables.setFrameText(&h.trace.text);
            const std::size_t n = std::min<std::size_t>(a.pictures.colours.size(), 256);
            for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = a.pictures.colours[i];
            h.work.word(1) = 11;
            h.work.word(10) = 0;
            h.work.word(106) = mode;
        }
        Results(const Results&) = delete;
        Results& operator=(const Results&) = delete;
        ~Results() { tables.setFrameText(nullptr); }
        void fact(std::size_t k, std::uint32_t value) { h.work.word(kFacts + k) = value; }
        // One frame as the host runs it, with the first pad's buttons held.
        ui::menu::MenuResult frame(std::uint16_t held = 0) {
            h.newFrame();
            h.pads[0].now = held;
            h.work.word(64) = 0x20002;
            h.work.word(107) = 0;
            h.work.word(108) = 0;
            h.work.word(109) = 1;
            return ui::menu::screens::resultsDispatch(h.kit, row);
        }
        std::string text(std::uint32_t value) const { return tables.resolveText(value, h.trace.text); }
        // Every text the frame draws is found and has letters, but the empty
        // line the 99 trial's menu leaves out.
        void expectTextsFound() const {
            for (const ui::menu::kit::CallRecord& r : h.trace.calls) {
                if (r.kind != ui::menu::kit::kinds::drawText) continue;
                if ((static_cast<std::uint32_t>(r.args[3]) & 0x3FFFFFu) == 0x333F59) continue;
                EXPECT_FALSE(text(static_cast<std::uint32_t>(r.args[3])).empty())
                    << "the text at (" << r.args[1] << ", " << r.args[2] << ")";
            }
        }
    };

    // Three laps of course 2 (set 0): 41.2, 40.5 and 42.3 seconds.
    static void threeLaps(Results& r) {
        r.fact(0, 3);
        r.fact(3, 0);
        r.fact(4, 2);
        r.fact(9, 41200);
        r.fact(10, 40500);
        r.fact(11, 42300);
    }
};

TEST_F(TrialsResultsOnTheDisc, TheTimeAttacksSummaryWithItsPasswordOpenIsPinned) {
    Results r(*assets_, 2);
    threeLaps(r);
    r.h.kit.writeHalfAt(0x1E2D14C, 1);
    r.fact(1, 4);
    r.fact(6, 4);
    r.fact(5, 124000);
    for (int f = 0; f < 70; ++f) ASSERT_EQ(r.frame(f >= 35 ? 0x88 : 0).kind, 0) << f;
    ASSERT_EQ(r.h.work.word(10), 1u);
    ASSERT_EQ(r.h.work.word(119), 0u) << "the password was made";
    ASSERT_EQ(r.h.work.word(9), 29u) << "its panel is open";
    r.expectTextsFound();
    // The results' markers; the prompt 23 typed and the hint strip; the
    // title FASTEST RACE (entry 12) with its rule; the menu's four lines
    // SUMMARY, COMPARE, REPLAY and RECORDS, the first chosen with the cursor
    // and its bar; the password panel's rules at full width, PASSWORD and the
    // twelve characters; the header's rules, mark and RESULT; TOTAL with the
    // race's 2:04.000 and speed, LAP 1 to 3 with their times and speeds; the
    // blank course panel. A change here needs the reason in its commit.
    test::menu::printCallTraceIfAsked("time-attack results, summary, frame 70, both buttons held from frame 35",
                                      r.h.trace, [&](std::uint32_t v) { return r.text(v); });
    EXPECT_EQ(render::hashCallTrace(r.h.trace), 0xB54FD3537CDC66CAull);
}

TEST_F(TrialsResultsOnTheDisc, TheFreeRunsDistanceIsPinned) {
    Results r(*assets_, 3);
    threeLaps(r);
    r.fact(73, 12345);
    for (int f = 0; f < 80; ++f) ASSERT_EQ(r.frame().kind, 0) << f;
    ASSERT_EQ(r.h.work.word(1), 12u);
    ASSERT_EQ(r.h.work.word(10), 1u);
    r.expectTextsFound();
    // The results' markers; the prompt 29 typed and the hint strip; the
    // title OPEN ROAD (entry 14) with its rule; the menu's lines RETRY, BACK,
    // the left-out dash and GO ON, the last chosen; the distance 123.45 KM
    // centred on x 400; the blank course panel. A change here needs the
    // reason in its commit.
    test::menu::printCallTraceIfAsked("free-run results, distance, frame 80", r.h.trace,
                                      [&](std::uint32_t v) { return r.text(v); });
    EXPECT_EQ(render::hashCallTrace(r.h.trace), 0xD54277B19982DBA5ull);
}

TEST_F(TrialsResultsOnTheDisc, TheTrialsSummaryIsPinned) {
    Results r(*assets_, 4);
    r.fact(3, 0);
    r.fact(4, 2);
    r.fact(6, 37);
    r.fact(5, 2974500);
    r.fact(75, 12600000);
    for (std::size_t k = 0; k < 36; ++k) r.fact(9 + k, static_cast<std::uint32_t>(81000 - 100 * k));
    for (int f = 0; f < 40; ++f) ASSERT_EQ(r.frame().kind, 0) << f;
    ASSERT_EQ(r.h.work.word(10), 1u);
    r.expectTextsFound();
    // The results' markers; the title ENDURANCE (entry 15); the menu's
    // lines GO ON and the dash; the header's rules, mark and picture; the
    // prompt 10 and the hint strip; RESULT and the count 36; TIME AND SPEED
    // with 0:49:34.500 and the average; BEST LAP with 1:17.500; the blank
    // course panel. A change here needs the reason in its commit.
    test::menu::printCallTraceIfAsked("99-trial results, summary, frame 40", r.h.trace,
                                      [&](std::uint32_t v) { return r.text(v); });
    EXPECT_EQ(render::hashCallTrace(r.h.trace), 0x4BB6F4EEE342F687ull);
}

// The three screens' texts in their fonts (17, 18 and 19 among them) all
// find their pictures on the disc: the layer leaves none of them undrawn.
TEST_F(TrialsResultsOnTheDisc, EveryTextOfTheThreeScreensIsDrawn) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        int frames;
    };
    for (const Case& c : {Case{"time attack", 2, 70}, Case{"free run", 3, 80}, Case{"99 trial", 4, 40}}) {
        SCOPED_TRACE(c.name);
        Results r(*assets_, c.mode);
        threeLaps(r);
        r.fact(5, 124000);
        r.fact(6, 4);
        for (int f = 0; f < c.frames; ++f) ASSERT_EQ(r.frame().kind, 0) << f;
        std::size_t texts = 0;
        for (const ui::menu::kit::CallRecord& rec : r.h.trace.calls)
            texts += rec.kind == ui::menu::kit::kinds::drawText;
        ASSERT_GT(texts, 3u);
        render::menu::MenuLayerResult layer;
        assets_->art->buildLayer(layer, r.h.trace, 640.0f);
        EXPECT_EQ(layer.unhandled[ui::menu::kit::kinds::drawText], 0u);
    }
}

} // namespace trials_results_disc_test
} // namespace varnel::host
