// The ending over the synthetic disc's executable and the menus' art: the
// set-up hands over in four frames, the credits run to the layer script's
// end mark, the staff roll shows every line of the disc's credits, and the
// menu layer draws every frame's routines and texts from the ending's cards
// and fonts. The set-up's and the credits' traces are pinned.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "loaded_menus_suite.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/menu/menu_art_set.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_exe_ending.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/ending/ending_credits.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace varnel::host {
namespace ending_disc_test {

using ui::menu::kit::CallRecord;
namespace kinds = ui::menu::kit::kinds;

class EndingOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    // The harness over the disc's tables; the host's services answer both
    // of the set-up's waits at once.
    struct Ending {
        test::menu::MenuHarness h;
        unsigned setup = ui::menu::findScreenRowByName("ending_setup");
        unsigned credits = ui::menu::findScreenRowByName("ending_credits");
        MenuTables& tables;

        explicit Ending(MenuAssets& a) : tables(*a.tables) {
            h.kitServices.tables = &a.tables->kit();
            tables.setFrameText(&h.trace.text);
            h.services.standing[0x2A1340] = 1;
        }
        Ending(const Ending&) = delete;
        Ending& operator=(const Ending&) = delete;
        ~Ending() { tables.setFrameText(nullptr); }
        ui::menu::MenuResult setupFrame() {
            h.newFrame();
            return ui::menu::screens::endingSetup(h.kit, setup);
        }
        ui::menu::MenuResult creditsFrame() {
            h.newFrame();
            return ui::menu::screens::endingCredits(h.kit, credits);
        }
        std::uint32_t frame() const { return h.work.pool(static_cast<int>(credits), 40); }
        std::string text(const CallRecord& r) const {
            return tables.resolveText(static_cast<std::uint32_t>(r.args[3]), h.trace.text);
        }
    };

    std::uint64_t pinned(const char* title, const Ending& e) {
        test::menu::printCallTraceIfAsked(
            title, e.h.trace, [&](std::uint32_t value) { return assets_->tables->resolveText(value, e.h.trace.text); });
        return render::hashCallTrace(e.h.trace);
    }
};

// The set-up records nothing: its four frames call the host's routines
// only (the ending's start, its poll for entry 900, music 23 started and
// let go), and its hand-over frame's trace is empty.
TEST_F(EndingOnTheDisc, TheSetUpHandsOverInFourFramesAndIsPinned) {
    Ending e(*assets_);
    for (int f = 0; f < 3; ++f) ASSERT_EQ(e.setupFrame().kind, 0) << f;
    const ui::menu::MenuResult done = e.setupFrame();
    ASSERT_EQ(done.kind, 2);
    EXPECT_EQ(done.word(1), ui::menu::screens::kEndingCreditsWord);
    EXPECT_EQ(e.h.services.calls.size(), 5u);
    EXPECT_EQ(pinned("ending_setup, the hand-over (its fourth frame)", e), 0x81D23FD7003C2305ull);
}

TEST_F(EndingOnTheDisc, TheCreditsRunToTheScriptsEndMarkAndShowEveryLine) {
    Ending e(*assets_);
    for (int f = 0; f < 4; ++f) e.setupFrame();
    std::set<std::string> lines;
    ui::menu::MenuResult r;
    std::uint64_t layerFrames = 0;
    render::menu::MenuLayerResult layer;
    for (std::int32_t t = 0; t <= test::menu::kEndingLastFrame; ++t) {
        r = e.creditsFrame();
        if (r.kind != 0) break;
        for (const CallRecord& c : e.h.recordsOf(kinds::drawText)) lines.insert(e.text(c));
        // Every 50th frame drawn: each routine finds its cards, each text its font.
        if (t % 50 != 0) continue;
        assets_->art->buildLayer(layer, e.h.trace, 640.0f);
        EXPECT_EQ(layer.endingMisses, 0u) << t;
        EXPECT_EQ(layer.unhandled[kinds::gameCall], 0u) << t;
        EXPECT_EQ(layer.unhandled[kinds::drawText], 0u) << t;
        EXPECT_EQ(layer.emptyTexts, 0u) << t;
        EXPECT_EQ(layer.undrawnPictures, 0u) << t;
        ++layerFrames;
    }
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.word(1), ui::menu::screens::kEndingDoneWord);
    EXPECT_EQ(e.frame(), static_cast<std::uint32_t>(test::menu::kEndingLastFrame)) << "ended at the end mark";
    EXPECT_EQ(e.h.work.pool(static_cast<int>(e.credits), 41), 2u) << "both pictures were taken, in order";
    EXPECT_GT(layerFrames, 80u);
    EXPECT_EQ(lines.size(), 20u);
    for (const char* line : {"VARNEL", "THE VARNEL DEVELOPERS", "THANK YOU FOR PLAYING"})
        EXPECT_EQ(lines.count(line), 1u) << line;
}

// Frame 3100 of the credits: the staff roll scrolling (its first four
// lines, each four times at the roll's four sites, the headings VARNEL and
// THE SIMULATION in font 19, the lines under them in font 18), the dividing line at
// x 58, the first picture fading out under the global fade, the frame's
// fixed plate and timeline records.
TEST_F(EndingOnTheDisc, TheCreditsAtFrame3100ArePinned) {
    Ending e(*assets_);
    for (int f = 0; f < 4; ++f) e.setupFrame();
    while (e.frame() < 3100) ASSERT_EQ(e.creditsFrame().kind, 0);
    ASSERT_EQ(e.creditsFrame().kind, 0);
    EXPECT_EQ(e.h.recordsOf(kinds::drawText).size(), 16u);
    const std::vector<CallRecord> pictures = e.h.gameCallsOf(0x238578);
    ASSERT_EQ(pictures.size(), 3u);
    for (const CallRecord& c : pictures) {
        if (c.args[17] != 0) continue;
        EXPECT_GT(c.args[1], 0) << "the first picture, fading out";
        EXPECT_LT(c.args[1], 128);
        EXPECT_EQ(c.args[16], 7);
    }
    EXPECT_EQ(pinned("ending_credits, frame 3100", e), 0x751E80BA3E2DE286ull);
}

} // namespace ending_disc_test
} // namespace varnel::host
