// The race's pause menu over the synthetic disc's executable and the pause's
// art: its main page's trace is pinned at a frame where everything is in,
// and the pause's layer draws it with every letter answered.

#include "flow/menu_setup.hpp"
#include "flow/race_pause.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "loaded_menus_suite.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/menu/menu_art_set.hpp"
#include "support/allocation_count.hpp"
#include "support/call_trace_print.hpp"
#include "support/host_pause.hpp"
#include "support/menu_harness.hpp"
#include "ui/menu/screens/pause_menu.hpp"
#include "ui/menu/screens/replay_offer.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace varnel::host {
namespace pause_menu_disc_test {

class PauseMenuOnTheDisc : public test_suites::LoadedMenusSuite {
protected:
    // The harness over the disc's tables, the work image as the host's pause
    // starts it: the menus' colour words and three retries left; the grand
    // prix paused by the first player. The tables measure texts in the
    // frame's own text bytes, as they do while the host runs a frame.
    struct Pause {
        test::menu::MenuHarness h;
        std::size_t row = ui::menu::findScreenRowByName("pause_game");
        MenuTables& tables;

        explicit Pause(MenuAssets& a) : tables(*a.tables) {
            h.kitServices.tables = &a.tables->kit();
            tables.setFrameText(&h.trace.text);
            const std::size_t n = std::min<std::size_t>(a.pictures.colours.size(), 256);
            for (std::size_t i = 0; i < n; ++i) h.work.word(138 + i) = a.pictures.colours[i];
            h.work.word(88) = 3;
            h.work.word(106) = 0;
            h.work.word(107) = 0;
            h.work.word(109) = 1;
            h.work.pool(static_cast<int>(row), ui::menu::screens::pause_pool::music) = static_cast<std::uint32_t>(-1);
        }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
        ~Pause() { tables.setFrameText(nullptr); }
        ui::menu::MenuResult frame() {
            h.newFrame();
            return ui::menu::screens::pauseGame(h.kit, row);
        }
    };
};

TEST_F(PauseMenuOnTheDisc, TheMainPageAtItsHundredAndTwentiethFrameIsPinned) {
    Pause p(*assets_);
    for (int f = 0; f <= 121; ++f) ASSERT_EQ(p.frame().kind, 0) << f;
    ASSERT_EQ(p.h.work.pool(static_cast<int>(p.row), 1), 121u);
    // The panel's opening record and marker; the title's picture selections
    // and turn; the rows' labels 21 to 24 (title, continue, sound, retire) at
    // x 254 and the retries label 27 with its digit 31 at x 344, y 130, 170
    // to 250 and 310 (the digit in colour word 232, the disc's amber), the
    // cursor's row brighter; CONTINUE's help lines
    // "BACK TO THE RACE" (y 352) and "THE CLOCK RUNS AGAIN" (y 372) centred
    // in font 17; two spinning letters of CONTINUE (0x258CD8, each answered
    // by a command 0x800 of its site); the bar under the cursor (0x25B960 at
    // y 190); the marker 32 at (236, 168) with its two sparks 33; the frame's
    // two lines at y 144 and 296, its grey shade and picture selection; the
    // veil at alpha 64; the closing 0x8004 record. A change here needs the
    // reason in its commit.
    // The help lines are centred on x 320 by their width in the disc's font.
    int helpLines = 0;
    for (const ui::menu::kit::CallRecord& r : p.h.trace.calls) {
        if (r.kind != ui::menu::kit::kinds::drawText) continue;
        const std::int32_t w = p.tables.textWidth(17, static_cast<std::uint32_t>(r.args[3]));
        EXPECT_GT(w, 0) << "the help line at y " << r.args[2] << " has a width";
        EXPECT_EQ(r.args[1], 320 - w / 2) << "the help line at y " << r.args[2];
        ++helpLines;
    }
    EXPECT_EQ(helpLines, 2);
    test::menu::printCallTraceIfAsked("pause_game, main page, count 120", p.h.trace, [&](std::uint32_t value) {
        return assets_->tables->resolveText(value, p.h.trace.text);
    });
    EXPECT_EQ(render::hashCallTrace(p.h.trace), 0xB4C842C3C1260D03ull);
}

TEST_F(PauseMenuOnTheDisc, ThePausesLayerDrawsTheMainPageWithItsLettersAnswered) {
    Pause p(*assets_);
    for (int f = 0; f <= 121; ++f) p.frame();
    MenuArtSet& art = *assets_->pauseArt;
    render::menu::MenuLayerResult result;
    art.buildLayer(result, p.h.trace, 640.0f);
    EXPECT_EQ(p.h.commandsOf(0x800).size(), 2u);
    EXPECT_GT(result.layer.quads.size() + result.layer.triangles.size(), 0u);
    EXPECT_EQ(result.badGlyphs, 0u);
    EXPECT_EQ(result.badGlyphTexts, 0u);
    EXPECT_EQ(result.emptyTexts, 0u) << "the help lines have their texts";
}

// The grand prix's retire page (down twice and decide on the main page),
// at rest after its intro and some 200 frames on: its heading, title, lap
// board and answers are drawn in colour word 235 at full alpha, and the
// word is the disc's again after each frame (the lap board saves the word
// in slot 0 for each row; the title's own fade must not lose it there).
TEST_F(PauseMenuOnTheDisc, TheRetirePageDrawsItsAnswersAndKeepsItsColourWord) {
    Pause p(*assets_);
    const std::uint32_t word = p.h.work.word(138 + 235);
    ASSERT_EQ(word >> 24, 0x80u) << "an opaque colour word on the disc";
    for (int f = 0; f < 600; ++f) {
        p.h.pads[0] = {};
        if (f == 110 || f == 112) p.h.pads[0].repeat = 0x4000;
        if (f == 120) p.h.pads[0].decide = 0x40;
        ASSERT_EQ(p.frame().kind, 0) << f;
        if (f >= 400) {
            ASSERT_EQ(p.h.work.word(138 + 235), word) << "frame " << f;
        }
    }
    ASSERT_EQ(p.h.work.pool(static_cast<int>(p.row), 2), 3u) << "on the retire page";
    std::vector<std::uint32_t> answers;
    for (const ui::menu::kit::CallRecord& c : p.h.trace.calls)
        if (c.kind == ui::menu::kit::kinds::drawText && (c.args[3] == 0x333E28 || c.args[3] == 0x333E30))
            answers.push_back(static_cast<std::uint32_t>(c.args[4]));
    ASSERT_EQ(answers.size(), 2u) << "retry and quit";
    for (const std::uint32_t colour : answers) EXPECT_EQ(colour, word) << "drawn at full alpha";
}

// The host's pause over the disc's registry, tables and pause art, paused
// in the grand prix and left on its main page: once its letters, bar and
// help lines are in and the trace and layer have grown, a frame (the screen
// and its layer) and the picture's build of the layer allocate nothing.
TEST_F(PauseMenuOnTheDisc, APauseFrameWithItsLayerAllocatesNothingAfterItsWarmUp) {
    test::HostPause hostPause(*assets_);
    GamePause& pause = hostPause.pause;
    pause.open();
    PauseFacts facts;
    facts.block.words[0] = 3;
    facts.block.words[1] = 2;
    render::menu::MenuLayerResult layer;
    const auto frame = [&] {
        EXPECT_EQ(pause.runFrame(facts), RacePauseResult{});
        const MenuScenePicture* shown = pause.layer();
        ASSERT_NE(shown, nullptr);
        shown->art->buildLayer(layer, *shown->trace, 640.0f);
    };
    for (int f = 0; f < 200; ++f) frame();
    EXPECT_EQ(pause.work().word(pause.workWord(2)), 1u) << "the main page";
    EXPECT_GT(layer.layer.quads.size() + layer.layer.triangles.size(), 0u);
    test::takeAllocations();
    test::countAllocations(true);
    for (int f = 0; f < 60; ++f) frame();
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
}

} // namespace pause_menu_disc_test
} // namespace varnel::host

namespace varnel::host {
namespace pause_menu_disc_test {

// The disc's track table holds ids 1..20 in rows 1..20: the first open track
// leaves the word -5, the twentieth 14, and the page draws each title.
TEST_F(PauseMenuOnTheDisc, TheSoundPageLeavesTheDiscsTrackRowsAsMusicWords) {
    for (const auto& [selection, music] : {std::pair{2u, -5}, std::pair{21u, 14}}) {
        Pause p(*assets_);
        p.h.career.stage = 20;
        for (int f = 0; f <= 102; ++f) p.frame();
        p.h.pads[0].repeat = 0x4000;
        p.frame();
        p.h.pads[0] = {};
        p.frame();
        p.h.pads[0].decide = 0x40;
        p.frame();
        p.h.pads[0] = {};
        ASSERT_EQ(p.h.work.pool(static_cast<int>(p.row), 2), 10u) << "on the sound page";
        p.h.work.word(11) = selection;
        p.h.work.word(25) = 0;
        p.frame();
        render::menu::MenuLayerResult result;
        assets_->pauseArt->buildLayer(result, p.h.trace, 640.0f);
        EXPECT_EQ(result.emptyTexts, 0u) << "the title and the second line are the disc's";
        p.h.pads[0].decide = 0x40;
        p.frame();
        EXPECT_EQ(static_cast<std::int32_t>(p.h.work.pool(static_cast<int>(p.row), 8)), music) << selection;
    }
}

} // namespace pause_menu_disc_test
} // namespace varnel::host

namespace varnel::host {
namespace pause_menu_disc_test {

// The picture block a call of the trace shows: that of the first block
// choice (0x2583A0) at or after it, block 4 when none follows.
std::vector<std::uint32_t> pauseCallBlocks(const ui::menu::kit::CallTrace& trace) {
    std::vector<std::uint32_t> blocks(trace.calls.size(), 4);
    std::uint32_t block = 4;
    for (std::size_t i = trace.calls.size(); i-- > 0;) {
        const ui::menu::kit::CallRecord& c = trace.calls[i];
        if (c.kind == ui::menu::kit::kinds::gameCall && c.args[0] == 0x2583A0 &&
            static_cast<std::uint32_t>(c.args[1]) < 9)
            block = static_cast<std::uint32_t>(c.args[1]);
        blocks[i] = block;
    }
    return blocks;
}

// Every race-side sprite (0x25B868, 0x25B028) and every font the pause's
// pages draw has a picture in the block it is drawn in: the main page in
// the grand prix with each count of retries, the time attack's and the free
// run's rows, the sound page with its chooser, its ticker and its settings,
// and the retire pages.
TEST_F(PauseMenuOnTheDisc, EverySpriteAndLetterThePagesDrawHasAPictureInItsBlock) {
    struct Press {
        int frame;
        std::uint16_t repeat, decide, pressed;
    };
    struct Case {
        const char* what;
        std::uint32_t mode;
        std::int32_t retries;
        int frames;
        std::vector<Press> presses;
    };
    const std::vector<Case> cases = {
        {"grand prix, three retries", 0, 3, 200, {}},
        {"grand prix, no retry left", 0, 0, 200, {}},
        {"grand prix, retries spent", 0, -1, 200, {}},
        {"time attack", 2, 3, 200, {{130, 0x4000, 0, 0}, {140, 0x4000, 0, 0}, {150, 0x4000, 0, 0}}},
        {"free run", 3, 3, 200, {{130, 0x4000, 0, 0}, {140, 0x4000, 0, 0}}},
        {"sound page", 0, 3, 260, {{110, 0x4000, 0, 0}, {120, 0, 0x40, 0}, {200, 0x4000, 0, 0}}},
        {"sound settings", 0, 3, 260, {{110, 0x4000, 0, 0}, {120, 0, 0x40, 0}, {140, 0, 0, 0x0080}}},
        {"retire pages", 0, 3, 500, {{110, 0x4000, 0, 0}, {112, 0x4000, 0, 0}, {120, 0, 0x40, 0}}},
    };
    const HudSpriteSection& hud = assets_->pauseArt->art().hud;
    ASSERT_EQ(hud.present, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Pause p(*assets_);
        p.h.work.word(106) = k.mode;
        p.h.work.word(88) = static_cast<std::uint32_t>(k.retries);
        std::vector<std::string> missing;
        for (int f = 0; f < k.frames; ++f) {
            p.h.pads[0] = {};
            for (const Press& press : k.presses)
                if (press.frame == f) {
                    p.h.pads[0].repeat = press.repeat;
                    p.h.pads[0].decide = press.decide;
                    p.h.pads[0].pressed = press.pressed;
                }
            if (p.frame().kind != 0) break;
            const std::vector<std::uint32_t> blocks = pauseCallBlocks(p.h.trace);
            for (std::size_t i = 0; i < p.h.trace.calls.size(); ++i) {
                const ui::menu::kit::CallRecord& c = p.h.trace.calls[i];
                std::string what;
                if (c.kind == ui::menu::kit::kinds::gameCall && (c.args[0] == 0x25B868 || c.args[0] == 0x25B028)) {
                    const auto s = static_cast<std::uint32_t>(c.args[1]);
                    if (s >= hud.hudSprites.size() || hud.hudSprites[s].pictures[blocks[i]] == -1)
                        what = "sprite " + std::to_string(s);
                } else if (c.kind == ui::menu::kit::kinds::gameCall &&
                           (c.args[0] == 0x25B2F8 || c.args[0] == 0x25B588)) {
                    if (hud.lone.pictures[blocks[i]] == -1) what = "the ticker's sprite";
                } else if (c.kind == ui::menu::kit::kinds::drawText) {
                    const std::int32_t font = c.args[0] <= 100 ? c.args[0] : c.args[0] - 100;
                    if (font < 0 || static_cast<std::size_t>(font) >= hud.fontAlternatives.size() ||
                        hud.fontAlternatives[static_cast<std::size_t>(font)][blocks[i]] == -1)
                        what = "font " + std::to_string(font);
                }
                if (what.empty()) continue;
                what += " in block " + std::to_string(blocks[i]);
                if (std::find(missing.begin(), missing.end(), what) == missing.end()) missing.push_back(what);
            }
        }
        std::string said;
        for (const std::string& m : missing) said += m + "; ";
        EXPECT_TRUE(missing.empty()) << said;
    }
}

// The replay offer over a replay of each race mode that has one, on the
// race's facts (lap 2 of 3, first place), drawn with the menus' pictures as
// the flow draws it once its bands and title are in: every sprite has a
// picture and every text run has text.
TEST_F(PauseMenuOnTheDisc, TheReplayOfferDrawsEverySpriteAndTextFromTheDisc) {
    const std::size_t row = ui::menu::findScreenRowByName("replay_offer");
    ASSERT_NE(row, ui::menu::kNoScreenRow);
    for (const std::uint32_t mode : {0u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(mode);
        Pause p(*assets_);
        ui::menu::MenuWork& w = p.h.work;
        w.word(64) = 0x20002;
        w.word(106) = mode;
        std::uint32_t* facts = w.data() + 21059;
        facts[0] = 2;
        facts[1] = 3;
        facts[2] = 3;
        facts[78] = 3;
        facts[85] = 1;
        facts[86] = 1;
        for (int f = 0; f < 120; ++f) {
            p.h.newFrame();
            ASSERT_EQ(ui::menu::screens::replayOffer(p.h.kit, row).kind, 0) << f;
        }
        render::menu::MenuLayerResult result;
        assets_->art->buildLayer(result, p.h.trace, 640.0f);
        EXPECT_GT(result.layer.quads.size() + result.layer.triangles.size(), 0u);
        EXPECT_EQ(result.missingSprites, 0u);
        EXPECT_EQ(result.emptyTexts, 0u);
        EXPECT_EQ(p.tables.misses() + p.tables.reader().misses(), 0) << p.tables.firstUnansweredRead();
    }
}

} // namespace pause_menu_disc_test
} // namespace varnel::host

namespace varnel::host {
namespace pause_menu_disc_test {

// The host's pause measures the texts its frame builds (the help lines are
// such texts) in that frame's own text bytes: on the main page its two help
// lines are centred on x 320 by their width in the disc's font 17. Measured
// without the frame's bytes each would read as empty and stand at x 320.
TEST_F(PauseMenuOnTheDisc, TheHostsPauseCentresTheHelpLinesItBuildsByTheirWidths) {
    test::HostPause hostPause(*assets_);
    GamePause& pause = hostPause.pause;
    pause.open();
    for (int f = 0; f <= 121; ++f) pause.runFrame(PauseFacts{});
    const MenuScenePicture* shown = pause.layer();
    ASSERT_NE(shown, nullptr);
    MenuTables& tables = *assets_->tables;
    tables.setFrameText(&shown->trace->text);
    int helpLines = 0;
    for (const ui::menu::kit::CallRecord& r : shown->trace->calls) {
        if (r.kind != ui::menu::kit::kinds::drawText || r.args[0] != 17) continue;
        const std::int32_t w = tables.textWidth(17, static_cast<std::uint32_t>(r.args[3]));
        EXPECT_GT(w, 0) << "the help line at y " << r.args[2] << " has a width";
        EXPECT_EQ(r.args[1], 320 - w / 2) << "the help line at y " << r.args[2];
        ++helpLines;
    }
    tables.setFrameText(nullptr);
    EXPECT_EQ(helpLines, 2);
}

} // namespace pause_menu_disc_test
} // namespace varnel::host
