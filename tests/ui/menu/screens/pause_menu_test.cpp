// The race's pause menu over the harness: its main page and entries, the
// retry fade, the sound page's music choice and settings, and the retire
// pages with the grand prix's quit step.

#include "ui/menu/screens/pause_menu.hpp"

#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/allocation_count.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace pause_menu_test {

using test::menu::MenuHarness;

constexpr std::uint16_t kPressUp = 0x1000;
constexpr std::uint16_t kPressDown = 0x4000;
constexpr std::uint16_t kPressRight = 0x2000;
constexpr std::uint16_t kPressLeft = 0x8000;
constexpr std::uint16_t kSquare = 0x0080;
constexpr std::uint32_t kBoxRoutine = 0x25B868;

// The executable's entry rows: the title row and items continue, sound,
// retire and a spare row, y 130 to 310.
constexpr std::int32_t kRowActions[5] = {0, 1, 2, 3, 0};
constexpr std::int32_t kRowYs[5] = {130, 190, 230, 270, 310};

struct Pause {
    MenuHarness h;
    int row = static_cast<int>(findScreenRowByName("pause_game"));

    explicit Pause(std::uint32_t mode, std::uint32_t player = 0) {
        h.setEvenEaseCurve();
        for (std::uint32_t i = 0; i < 5; ++i) {
            const std::uint32_t at = kPauseEntryRows + 28 * i;
            h.exe.setByte(at, static_cast<std::uint8_t>(kRowActions[i]));
            h.exe.setByte(at + 2, static_cast<std::uint8_t>(kRowYs[i]));
            h.exe.setByte(at + 3, static_cast<std::uint8_t>(kRowYs[i] >> 8));
            const std::string text = "ITEM" + std::to_string(i);
            for (std::uint32_t k = 0; k < text.size(); ++k)
                h.exe.setByte(at + 4 + k, static_cast<std::uint8_t>(text[k]));
            h.exe.setWord(at + 20, static_cast<std::uint32_t>(text.size()));
        }
        h.work.word(106) = mode;
        h.work.word(107) = player;
        h.work.word(109) = 1;
        h.work.pool(row, pause_pool::music) = static_cast<std::uint32_t>(-1);
    }
    std::uint32_t& pool(std::size_t i) { return h.work.pool(row, i); }
    std::int32_t poolInt(std::size_t i) { return static_cast<std::int32_t>(pool(i)); }
    flow::PadWords& pad(std::uint32_t player = 0) { return h.pads[player]; }

    MenuResult frame() {
        h.newFrame();
        const MenuResult r = pauseGame(h.kit, static_cast<std::size_t>(row));
        h.pads = {};
        return r;
    }
    // The opening frame, then main page frames until its counter reaches n.
    void openTo(std::int32_t n) {
        frame();
        while (poolInt(pause_pool::count) < n) frame();
    }
    MenuResult decide(std::uint32_t player = 0) {
        pad(player).decide = 0x40;
        return frame();
    }
    // The cursor moved onto the entry (counting from 0) and decided.
    MenuResult choose(std::int32_t item) {
        while (poolInt(pause_pool::cursor) != item) {
            pad().repeat = kPressDown;
            frame();
        }
        return decide();
    }
    std::vector<kit::CallRecord> boxesAt(std::int32_t x) {
        std::vector<kit::CallRecord> found;
        for (const kit::CallRecord& r : h.gameCallsOf(kBoxRoutine))
            if (r.args[2] == x) found.push_back(r);
        return found;
    }
};

std::uint32_t code(const MenuResult& r) { return r.word(1); }

TEST(PauseMenu, EachModeShowsItsItemsAtTheirRowsAndTheirActionsLeadToTheirPages) {
    struct Case {
        std::uint32_t mode;
        std::vector<std::pair<std::int32_t, std::int32_t>> labels; // (sprite, y) of rows 0..4
        std::vector<std::uint32_t> pages;                          // the page each item leads to
    };
    const std::vector<Case> cases = {
        {0, {{21, 130}, {22, 190}, {23, 230}, {24, 270}, {27, 310}}, {0, 10, 2}},
        {2, {{21, 130}, {22, 170}, {23, 200}, {25, 230}, {26, 260}}, {0, 10, 20, 2}},
        {3, {{21, 130}, {22, 190}, {23, 230}, {26, 270}}, {0, 10, 2}},
        {4, {{21, 130}, {22, 190}, {23, 230}, {24, 270}}, {0, 10, 2}},
    };
    for (const Case& c : cases) {
        Pause p(c.mode);
        p.h.work.word(88) = 2; // retries left in the grand prix
        p.openTo(101);
        std::vector<std::pair<std::int32_t, std::int32_t>> labels;
        for (const kit::CallRecord& r : p.boxesAt(254))
            if (r.args[1] < 32) labels.emplace_back(r.args[1], r.args[3]); // not the marker's sparks
        EXPECT_EQ(labels, c.labels) << "mode " << c.mode;
        for (std::size_t item = 0; item < c.pages.size(); ++item) {
            Pause q(c.mode);
            q.openTo(101);
            q.choose(static_cast<std::int32_t>(item));
            EXPECT_EQ(q.pool(pause_pool::page), c.pages[item]) << "mode " << c.mode << " item " << item;
        }
    }
}

TEST(PauseMenu, TheCursorWrapsBothWaysOverTheModesItems) {
    for (const auto& [mode, last] : {std::pair{0u, 2}, std::pair{2u, 3}}) {
        Pause p(mode);
        p.openTo(101);
        p.pad().repeat = kPressUp;
        p.frame();
        EXPECT_EQ(p.poolInt(pause_pool::cursor), last) << "mode " << mode;
        EXPECT_EQ(p.poolInt(pause_pool::count), 101) << "a move restarts the letters from 100";
        p.pad().repeat = kPressDown;
        p.frame();
        EXPECT_EQ(p.poolInt(pause_pool::cursor), 0) << "mode " << mode;
        EXPECT_EQ(p.h.services.of(0x2A0440).back().args[0], 0) << "the move sound";
    }
}

TEST(PauseMenu, InputWaitsForTheFirstHundredAndOneFramesAndWhileTheSecondCounterRuns) {
    struct Case {
        const char* what;
        std::int32_t count;
        std::uint32_t second;
        bool taken;
    };
    for (const Case& c : {Case{"frame 100", 100, 0, false}, Case{"frame 101", 101, 0, true},
                          Case{"second counter set", 150, 1, false}}) {
        Pause p(0);
        p.openTo(c.count);
        p.pool(pause_pool::second) = c.second;
        const MenuResult r = p.decide();
        EXPECT_EQ(r.kind == 2 && code(r) == 0, c.taken) << c.what;
    }
}

TEST(PauseMenu, ContinueEndsThePauseAtOnceWithTheMusicWordKept) {
    for (const std::uint32_t player : {0u, 1u}) {
        Pause p(0, player);
        p.openTo(101);
        p.pool(pause_pool::music) = 3;
        const MenuResult r = p.decide(player);
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(code(r), 0u);
        EXPECT_EQ(p.pool(pause_pool::music), 3u);
        EXPECT_EQ(p.pool(pause_pool::page), pause_page::opening) << "the next pause opens afresh";
        EXPECT_TRUE(p.h.gameCallsOf(0x2C2FF8).empty()) << "only a retry or a quit records leaving";
    }
    // The other player's decide is not the pausing player's; the host's
    // continue word in work word 108 is.
    Pause other(0, 1);
    other.openTo(101);
    EXPECT_EQ(other.decide(0).kind, 0);
    other.h.work.word(108) = 1u << 16;
    EXPECT_EQ(other.frame().kind, 2);
}

TEST(PauseMenu, TheRetryFadeAnswersRetryOnItsSixtiethFrame) {
    Pause p(2);
    p.openTo(101);
    p.choose(2);
    ASSERT_EQ(p.pool(pause_pool::page), pause_page::retryFade);
    for (int f = 1; f < 60; ++f) {
        const MenuResult r = p.frame();
        ASSERT_EQ(r.kind, 0) << f;
        ASSERT_EQ(code(r), 26u) << "the page + 6";
    }
    const std::vector<kit::CallRecord> fade = p.h.gameCallsOf(0x21E968);
    ASSERT_EQ(fade.size(), 1u);
    EXPECT_EQ(fade[0].args[4], 58 * 127 / 60);
    const MenuResult r = p.frame();
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(code(r), 2u);
    EXPECT_EQ(p.pool(pause_pool::page), pause_page::opening);
    EXPECT_EQ(p.pool(pause_pool::second), 0u);
    EXPECT_EQ(p.h.gameCallsOf(0x2C2FF8).size(), 1u) << "leaving is recorded";
}

TEST(PauseMenu, TheGrandPrixShowsItsRetriesDigit) {
    for (const std::int32_t retries : {3, 0, -1}) {
        Pause p(0);
        p.h.kit.writeHalfAt(kRetriesLeft, static_cast<std::uint32_t>(retries));
        p.openTo(101);
        const std::vector<kit::CallRecord> digits = p.boxesAt(344);
        ASSERT_EQ(digits.size(), 1u) << retries;
        EXPECT_EQ(digits[0].args[1], 28 + retries) << "sprite 27 for none left";
        EXPECT_EQ(digits[0].args[3], 310);
    }
}

TEST(PauseMenu, ARetireInTheGrandPrixUsesUpARetry) {
    Pause p(0);
    p.h.kit.writeHalfAt(kRetriesLeft, 2);
    p.openTo(101);
    p.choose(2);
    EXPECT_EQ(p.pool(pause_pool::page), pause_page::retireTransition);
    EXPECT_EQ(p.h.kit.readHalfAt(kRetriesLeft), 1u);
    EXPECT_EQ(p.pool(pause_pool::count), 1u) << "the page counts the frame of the choice";
}

TEST(PauseMenu, TheSpinningLetterIsAnsweredByItsCommand) {
    Pause p(0);
    p.openTo(81);
    p.frame();
    const std::vector<kit::CallRecord> calls = p.h.gameCallsOf(0x258CD8);
    const std::vector<kit::CommandRecord> letters = p.h.commandsOf(0x800);
    ASSERT_EQ(calls.size(), 1u) << "from frame 81 one letter, from 111 two";
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(letters[0].value), calls[0].site);
    EXPECT_EQ(calls[0].args[2], 'I' - 33) << "letter 0 of the continue item's text";
    EXPECT_EQ(calls[0].args[1], 1) << "work word 109";
}

// ---- the sound page ----------------------------------------------------------------------

// The track table: row j holds the id 21 - j with its title.
void putTracks(MenuHarness& h, const std::vector<std::string>& titles) {
    for (std::uint32_t j = 0; j <= 20; ++j) {
        const std::uint32_t at = kTrackRows + kTrackRowBytes * j;
        h.exe.setWord(at, j == 0 ? 0 : 21 - j);
        const std::string& t = titles[j % titles.size()];
        for (std::uint32_t k = 0; k < t.size(); ++k) h.exe.setByte(at + 0x58 + k, static_cast<std::uint8_t>(t[k]));
    }
}

struct SoundPage : Pause {
    explicit SoundPage(std::int32_t open, std::vector<std::string> titles = {"TUNE"}) : Pause(0) {
        putTracks(h, titles);
        h.career.stage = open;
        openTo(101);
        choose(1);
    }
    std::uint32_t selection() { return h.work.word(11); }
};

TEST(PauseSoundPage, AnswersTheSoundPageEveryFrameAndDecideLeavesTheChosenMusicWord) {
    struct Case {
        const char* what;
        std::int32_t open;
        std::uint32_t selection;
        std::uint32_t seed;
        std::int32_t music;
    };
    // Row j holds id 21 - j: id i is in row 21 - i, music word 15 - i.
    // Seed 1 draws 16838, which is 2 past a multiple of three: id 3 of three.
    const std::vector<Case> cases = {
        {"no music", 4, 0, 1, -1},
        {"track id 1", 4, 2, 1, 14},
        {"track id 5", 5, 6, 1, 10},
        {"random, no track open: id 1", 0, 1, 1, 14},
        {"random over three open: id 3", 3, 1, 1, 12},
    };
    for (const Case& c : cases) {
        SoundPage p(c.open);
        ASSERT_EQ(p.pool(pause_pool::page), pause_page::sound);
        const MenuResult r = p.frame();
        EXPECT_EQ(r.kind, 0);
        EXPECT_EQ(code(r), 16u) << c.what;
        p.h.work.word(11) = c.selection;
        p.h.work.word(65) = c.seed;
        const MenuResult decided = p.decide();
        EXPECT_EQ(code(decided), 7u) << "back on the main page";
        EXPECT_EQ(p.poolInt(pause_pool::music), c.music) << c.what;
        // The random choice records the game's random routine, with no arguments.
        const std::vector<kit::CallRecord> drawn = p.h.gameCallsOf(0x211AA0);
        ASSERT_EQ(drawn.size(), c.selection == 1 ? 1u : 0u) << c.what;
        if (!drawn.empty()) {
            EXPECT_EQ(drawn[0].intArgCount, 1u) << "the routine's word alone";
        }
    }
}

TEST(PauseSoundPage, OpeningWithAMusicWordSelectsItsTrack) {
    Pause p(0);
    putTracks(p.h, {"TUNE"});
    p.h.career.stage = 20;
    p.pool(pause_pool::music) = 14; // row 20, id 1
    p.openTo(101);
    p.choose(1);
    EXPECT_EQ(p.h.work.word(11), 2u);
    const std::vector<kit::CallRecord> looked = p.h.gameCallsOf(0x2A5E90);
    ASSERT_EQ(looked.size(), 1u);
    EXPECT_EQ(looked[0].args[1], 20);
}

TEST(PauseSoundPage, UpAndDownPickRandomAndNoMusicWhileLeftAndRightWalkEveryChoice) {
    struct Case {
        std::uint32_t from;
        std::uint16_t pressed;
        std::uint16_t repeat;
        std::uint32_t to;
        bool cue; // a move plays sound 0
    };
    // Three tracks open: five choices.
    for (const Case& c :
         {Case{4, kPressUp, 0, 1, true}, Case{1, kPressUp, 0, 1, false}, Case{3, kPressDown, 0, 0, true},
          Case{4, 0, kPressRight, 0, true}, Case{0, 0, kPressLeft, 4, true}, Case{2, 0, kPressRight, 3, true}}) {
        SoundPage p(3);
        p.h.work.word(11) = c.from;
        p.pad().pressed = c.pressed;
        p.pad().repeat = c.repeat;
        const std::size_t before = p.h.services.of(kCue).size();
        p.frame();
        EXPECT_EQ(p.selection(), c.to) << c.from << " " << c.pressed << " " << c.repeat;
        std::vector<std::vector<std::int32_t>> cues;
        const auto all = p.h.services.of(kCue);
        for (std::size_t i = before; i < all.size(); ++i) cues.push_back(all[i].args);
        const std::vector<std::vector<std::int32_t>> expected =
            c.cue ? std::vector<std::vector<std::int32_t>>{{0, 0xFFFF, 3}} : std::vector<std::vector<std::int32_t>>{};
        EXPECT_EQ(cues, expected) << c.from << " " << c.pressed << " " << c.repeat;
    }
}

TEST(PauseSoundPage, AShortTitleStartsRightOfCentreScrollsAndComesBackFromTheRight) {
    SoundPage p(20, {"ABCDEFGHIJKL"});
    p.h.work.word(11) = 2;
    p.h.work.word(25) = 0;
    p.frame();
    EXPECT_EQ(p.poolInt(pause_pool::titleX), 330 - 10 * 12);
    for (int f = 2; f <= 64; ++f) p.frame();
    EXPECT_EQ(p.poolInt(pause_pool::titleX), 210 - 3) << "one step at frame 64";
    const std::vector<kit::CallRecord> ticker = p.h.gameCallsOf(0x25B2F8);
    ASSERT_EQ(ticker.size(), 1u);
    EXPECT_EQ(ticker[0].args[2], 207);
    while (p.poolInt(pause_pool::titleX) >= 140 - 19 * 12 + 3) p.frame();
    const std::int32_t last = p.poolInt(pause_pool::titleX);
    EXPECT_EQ(last, -87);
    for (int f = 0; f < 4 && p.poolInt(pause_pool::titleX) == last; ++f) p.frame();
    EXPECT_EQ(p.poolInt(pause_pool::titleX), 560) << "past 140 - 19 L it re-enters from the right";
}

// The sound page's frame on every frame: its box of three-unit lines from
// y 160 to 245 (272 with the settings open), the track panel's five lines,
// help lines (0x32BAD0 at y 352, 0x32BAE0 at 372) and arrows (sprites 12 at
// (200, 350), 13 at (428, 350)), or the settings' labels, row 0's help
// lines (0x32BB20, 0x32BB48), output modes, level rule (252, 232)-(440, 232)
// and its marks (sprites 19 and 20), and the close: routines 0x25FFF0 {-500, 116, 4},
// 0x25B028 {0, 0x60400000} and 0x2581B8 and the veil 0x1FFFBD0 over the
// screen in 0x40000000. The settings key opens the settings with sound 11.
TEST(PauseSoundPage, EachFrameDrawsItsBoxItsPanelAndItsClose) {
    using Line = std::array<std::int32_t, 4>;
    SoundPage p(3);
    const auto lines = [&] {
        std::set<Line> found;
        for (const auto& r : p.h.recordsOf(kit::kinds::drawLine))
            found.insert({r.args[0], r.args[1], r.args[2], r.args[3]});
        return found;
    };
    const auto box = [](std::int32_t b) {
        std::vector<Line> expected;
        for (std::int32_t i = 0; i < 3; ++i) {
            expected.push_back({120, 160 + i, 520, 160 + i});
            expected.push_back({120, b - i, 520, b - i});
            expected.push_back({120 + i, 160, 120 + i, b});
            expected.push_back({520 - i, 160, 520 - i, b});
        }
        return expected;
    };
    const auto labels = [&] {
        std::set<std::array<std::int32_t, 3>> found; // font, x, y
        for (const auto& r : p.h.recordsOf(kit::kinds::drawText))
            if (r.args[0] == 18) found.insert({r.args[0], r.args[1], r.args[2]});
        return found;
    };
    const auto closed = [&] {
        ASSERT_EQ(p.h.gameCallsOf(0x25FFF0).size(), 1u);
        EXPECT_EQ(p.h.gameCallsOf(0x25FFF0)[0].args[1], -500);
        EXPECT_EQ(p.h.gameCallsOf(0x25FFF0)[0].args[2], 116);
        EXPECT_EQ(p.h.gameCallsOf(0x25FFF0)[0].args[3], 4);
        bool shade = false;
        for (const auto& r : p.h.gameCallsOf(0x25B028)) shade = shade || (r.args[1] == 0 && r.args[2] == 0x60400000);
        EXPECT_TRUE(shade);
        EXPECT_EQ(p.h.gameCallsOf(0x2581B8).size(), 1u);
        bool veil = false;
        for (const auto& q : p.h.recordsOf(kit::kinds::drawQuad))
            veil = veil || (q.args[0] == 0x1FFFBD0 && static_cast<std::uint32_t>(q.args[1]) == 0x40000000u);
        EXPECT_TRUE(veil);
    };
    p.frame();
    std::set<Line> seen = lines();
    for (const Line& l : box(245)) EXPECT_EQ(seen.count(l), 1u) << l[0] << " " << l[1] << " " << l[2] << " " << l[3];
    for (const Line& l : std::vector<Line>{{120, 178, 520, 178},
                                           {120, 207, 520, 207},
                                           {196, 222, 520, 222},
                                           {196, 207, 196, 245},
                                           {197, 207, 197, 245}})
        EXPECT_EQ(seen.count(l), 1u) << "the track panel's " << l[0] << " " << l[1] << " " << l[2] << " " << l[3];
    const auto texts = [&] {
        std::set<std::array<std::int32_t, 3>> found; // font, y, text (a format's own address)
        for (const auto& r : p.h.recordsOf(kit::kinds::drawText)) {
            const auto format = p.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            found.insert({r.args[0], r.args[2], format ? static_cast<std::int32_t>(format->format) : r.args[3]});
        }
        return found;
    };
    const auto boxes = [&] {
        std::set<std::array<std::int32_t, 3>> found; // sprite, x, y
        for (const auto& r : p.h.gameCallsOf(kBoxRoutine)) found.insert({r.args[1], r.args[2], r.args[3]});
        return found;
    };
    // The help lines in font 17 and the arrows either side of the track.
    EXPECT_EQ(texts().count({17, 352, 0x32BAD0}), 1u);
    EXPECT_EQ(texts().count({17, 372, 0x32BAE0}), 1u);
    EXPECT_EQ(boxes().count({12, 200, 350}), 1u);
    EXPECT_EQ(boxes().count({13, 428, 350}), 1u);
    closed();

    const std::size_t before = p.h.services.of(kCue).size();
    p.pad().pressed = kSquare;
    p.frame();
    std::vector<std::vector<std::int32_t>> cues;
    const auto all = p.h.services.of(kCue);
    for (std::size_t i = before; i < all.size(); ++i) cues.push_back(all[i].args);
    EXPECT_EQ(cues, (std::vector<std::vector<std::int32_t>>{{11, 0xFFFF, 3}}));
    seen = lines();
    for (const Line& l : box(272)) EXPECT_EQ(seen.count(l), 1u) << l[0] << " " << l[1] << " " << l[2] << " " << l[3];
    EXPECT_EQ(seen.count({120, 178, 520, 178}), 0u) << "no track panel under the settings";
    const auto shown = labels();
    for (const auto& label : std::vector<std::array<std::int32_t, 3>>{
             {18, 160, 172}, {18, 160, 190}, {18, 160, 208}, {18, 160, 246}, {18, 464, 226}})
        EXPECT_EQ(shown.count(label), 1u) << label[1] << " " << label[2];
    // Row 0's help lines, the output modes, the level rule and its marks.
    EXPECT_EQ(texts().count({17, 352, 0x32BB20}), 1u);
    EXPECT_EQ(texts().count({17, 372, 0x32BB48}), 1u);
    EXPECT_EQ(shown.count({18, 272, 246}), 1u);
    EXPECT_EQ(shown.count({18, 374, 246}), 1u);
    EXPECT_EQ(seen.count({252, 232, 440, 232}), 1u);
    EXPECT_EQ(boxes().count({19, 240, 226}), 1u);
    EXPECT_EQ(boxes().count({20, 440, 228}), 1u);
    closed();
}

TEST(PauseSoundPage, TheSettingsCancelRestoresTheFourBytes) {
    SoundPage p(3);
    p.h.career.optionBytes = {1, 12, 7, 3};
    p.pad().pressed = kSquare;
    p.frame();
    ASSERT_EQ(p.pool(pause_pool::settingsOpen), 1u);
    EXPECT_EQ(p.pool(pause_pool::savedSettings), 0x0103070Cu);
    // Level 0 up to the end and past it, then the output mode over.
    for (int i = 0; i < 4; ++i) {
        p.pad().repeat = kPressRight;
        p.frame();
    }
    EXPECT_EQ(p.h.career.optionBytes[1], 14) << "the level stops at 14";
    p.pad().repeat = kPressUp;
    p.frame();
    p.pad().repeat = kPressRight;
    p.frame();
    EXPECT_EQ(p.h.career.optionBytes[0], 0);
    p.pad().cancel = 0x10;
    p.frame();
    EXPECT_EQ(p.h.career.optionBytes, (std::array<std::uint8_t, 4>{1, 12, 7, 3}));
    EXPECT_EQ(p.pool(pause_pool::settingsOpen), 0u);
    EXPECT_EQ(p.pool(pause_pool::page), pause_page::sound) << "still on the sound page";
}

TEST(PauseSoundPage, TheSettingsDecideSendsTheLevelsAndTheOutputMode) {
    SoundPage p(3);
    p.h.career.optionBytes = {1, 12, 7, 3};
    p.pad().pressed = kSquare;
    p.frame();
    p.decide();
    std::vector<std::vector<std::int32_t>> levels;
    for (const auto& c : p.h.services.of(0x2993E0)) levels.push_back(c.args);
    EXPECT_EQ(levels, (std::vector<std::vector<std::int32_t>>{{0, 8}, {1, 4}, {2, 13}}));
    ASSERT_EQ(p.h.services.of(0x2993C8).size(), 1u);
    EXPECT_EQ(p.h.services.of(0x2993C8)[0].args, std::vector<std::int32_t>{0});
    EXPECT_EQ(p.pool(pause_pool::settingsOpen), 0u);
}

TEST(PauseSoundPage, ItsFrameIsAnsweredByItsRectangle) {
    SoundPage p(3);
    p.frame();
    const std::vector<kit::CommandRecord> rects = p.h.commandsOf(0x801);
    ASSERT_EQ(rects.size(), 1u);
    bool answered = false;
    for (const kit::CallRecord& r : p.h.gameCallsOf(0x8004))
        answered = answered || r.site == static_cast<std::uint32_t>(rects[0].value);
    EXPECT_TRUE(answered);
    EXPECT_EQ(rects[0].words[3], 245);
}

// ---- the retire pages and the quit step ----------------------------------------------

struct Retire : Pause {
    explicit Retire(std::uint32_t mode, std::int32_t retries = 2) : Pause(mode) {
        h.kit.writeHalfAt(kRetriesLeft, static_cast<std::uint32_t>(retries + 1));
        openTo(101);
        choose(2);
    }
    // Through the transition onto the retire page.
    void toPage() {
        while (pool(pause_pool::page) == pause_page::retireTransition) frame();
    }
};

TEST(PauseRetire, TheTransitionOpensTheRetirePageAtItsEnd) {
    Retire p(0);
    ASSERT_EQ(p.pool(pause_pool::page), pause_page::retireTransition);
    int frames = 0;
    while (p.pool(pause_pool::page) == pause_page::retireTransition && frames < 400) {
        p.frame();
        ++frames;
    }
    EXPECT_EQ(frames, 160) << "from count 1 to count 160";
    EXPECT_EQ(p.pool(pause_pool::page), pause_page::retire);
    EXPECT_EQ(p.pool(pause_pool::count), 1u);
    EXPECT_EQ(p.pool(pause_pool::second), 30u);
    EXPECT_EQ(p.h.gameCallsOf(0x2B6678).size(), 1u) << "the page animator is set up";
}

TEST(PauseRetire, ADecideInTheIntroSkipsToItsEnd) {
    Retire p(0);
    p.toPage();
    for (int f = 0; f < 50; ++f) p.frame();
    p.decide();
    EXPECT_EQ(p.pool(pause_pool::count), 282u);
    EXPECT_EQ(p.pool(pause_pool::page), pause_page::retire);
}

// The retire lowers the counter first: a pause with 0 left reaches the page
// with -1, and one with none left (-1) with -2; both are fixed to quit.
TEST(PauseRetire, WithNoRetriesLeftTheAnswerIsQuit) {
    for (const std::int32_t retries : {1, -1, -2}) {
        Retire p(0, retries);
        p.toPage();
        p.frame();
        p.pad().pressed = kPressDown;
        p.frame();
        EXPECT_EQ(p.pool(pause_pool::cursor), 1u) << retries;
        p.pad().pressed = kPressUp;
        p.frame();
        EXPECT_EQ(p.pool(pause_pool::cursor), retries < 0 ? 1u : 0u) << retries;
    }
}

TEST(PauseRetire, RetryOnTheRetirePageAnswersRetry) {
    Retire p(0);
    p.toPage();
    while (p.pool(pause_pool::count) <= 160) p.frame();
    p.decide();
    ASSERT_EQ(p.pool(pause_pool::count), 1001u);
    MenuResult r;
    for (int f = 0; f < 60 && r.kind == 0; ++f) r = p.frame();
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(code(r), 2u);
    EXPECT_EQ(p.h.kit.readHalfAt(0x1E2D142), 1u) << "the grand prix knows it was retried";
    EXPECT_EQ(p.h.gameCallsOf(0x28B990).size(), 1u) << "the retire note";
}

TEST(PauseRetire, QuittingTheGrandPrixNotesTheRetirementAndGoesBackToItsRunner) {
    for (const std::int32_t retries : {-1, -2}) {
        SCOPED_TRACE(retries);
        Retire p(0, retries);
        p.h.career.difficulty = 1;
        p.h.kit.writeHalfAt(0x1E2D14A, 3);
        p.h.kit.writeHalfAt(0x1E2D14E, 2);
        p.toPage();
        while (p.pool(pause_pool::count) <= 160) p.frame();
        p.decide();
        while (p.pool(pause_pool::page) == pause_page::retire) p.frame();
        ASSERT_EQ(p.pool(pause_pool::page), pause_page::quit);
        p.decide();
        EXPECT_EQ(p.pool(pause_pool::count), 401u) << "a decide skips to frame 400";
        MenuResult r;
        for (int f = 0; f < 80 && r.kind == 0; ++f) r = p.frame();
        EXPECT_EQ(r.kind, 2);
        EXPECT_EQ(code(r), 4u);
        const std::vector<kit::CallRecord> entry = p.h.gameCallsOf(0x251240);
        ASSERT_EQ(entry.size(), 1u);
        EXPECT_EQ(std::vector<std::int32_t>(entry[0].args + 1, entry[0].args + 5),
                  (std::vector<std::int32_t>{10, 1, 3 + 5, 0}));
        EXPECT_EQ(p.h.work.word(0), 5u);
        EXPECT_EQ(p.h.work.word(4), 27u);
        EXPECT_EQ(p.h.work.word(1), 17u);
        EXPECT_EQ(p.h.work.word(28), 1u);
        EXPECT_EQ(p.h.kit.readHalfAt(0x1E2D14E), 0u);
        EXPECT_EQ(p.pool(pause_pool::page), pause_page::opening);
    }
}

TEST(PauseRetire, FreeRunAndTwoPlayersGoStraightToTheirResults) {
    for (const std::uint32_t mode : {3u, 6u}) {
        // The mode's results run in the pause's own state, outside theirs:
        // they answer nothing, and the pause's count goes on by 4.
        Pause p(mode);
        p.openTo(101);
        p.choose(2);
        ASSERT_EQ(p.pool(pause_pool::page), pause_page::retireTransition);
        const std::uint32_t count = p.pool(pause_pool::count);
        EXPECT_EQ(p.frame().kind, 0) << mode;
        EXPECT_EQ(p.pool(pause_pool::count), count + 4) << mode;
    }
}

// The retries at their edges: with one left the line asks for r + 1 in its
// own format, with none but this one (0) the singular format with 1, and
// with -1 no line, no choice and a quit entry of kind 10 instead of 9.
TEST(PauseRetire, TheRetriesLineTheChoiceAndTheQuitEntryAtTheLastRetry) {
    struct Case {
        std::int32_t retries;
        std::uint32_t format; // 0: no retries line
        std::uint32_t value;
        std::uint32_t answerAfterUp;
        std::int32_t quitKind;
    };
    const Case cases[] = {
        {1, 0x32BF80, 2, 0, 9},
        {0, 0x32BF58, 1, 0, 9},
        {-1, 0, 0, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retries);
        Retire p(0, c.retries);
        p.toPage();
        p.frame();
        std::vector<MenuHarness::FormatText> lines;
        for (const kit::CallRecord& r : p.h.recordsOf(kit::kinds::drawText))
            if (r.args[2] == 266)
                if (const auto f = p.h.formatOf(static_cast<std::uint32_t>(r.args[3]))) lines.push_back(*f);
        if (c.format == 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].format, c.format);
            EXPECT_EQ(lines[0].values, std::vector<std::uint32_t>{c.value});
        }
        p.pad().pressed = kPressUp;
        p.frame();
        EXPECT_EQ(p.pool(pause_pool::cursor), c.answerAfterUp);
        // Quit: down onto it, answer after the intro, through the quit step.
        p.pad().pressed = kPressDown;
        p.frame();
        for (int f = 0; f < 400 && p.pool(pause_pool::count) <= 160; ++f) p.frame();
        p.decide();
        for (int f = 0; f < 100 && p.pool(pause_pool::page) == pause_page::retire; ++f) p.frame();
        ASSERT_EQ(p.pool(pause_pool::page), pause_page::quit);
        p.decide();
        for (int f = 0; f < 80 && p.h.gameCallsOf(0x251240).empty(); ++f) p.frame();
        const std::vector<kit::CallRecord> entry = p.h.gameCallsOf(0x251240);
        ASSERT_EQ(entry.size(), 1u);
        EXPECT_EQ(entry[0].args[1], c.quitKind);
    }
}

// The page's counter at its edges: a decide is an answer only above 160 (at
// 160 it skips the intro to 281, and counts on to 282); the loop's 280 goes
// back to 160, 279 goes on; a move in the decide's own frame comes too late;
// the answer is taken on frame 1060, the sixtieth after the decide.
TEST(PauseRetire, TheRetirePageCounterAtItsEdges) {
    struct Case {
        std::uint32_t at;
        bool decide, down;
        std::uint32_t after, answer;
    };
    const Case cases[] = {
        {160, true, false, 282, 0},  {161, true, false, 1001, 0}, {279, false, false, 280, 0},
        {280, false, false, 160, 0}, {280, true, false, 1001, 0}, {200, false, true, 201, 1},
        {200, true, true, 1001, 0}, // the answer is taken before the move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << (c.decide ? " decide" : ""));
        Retire p(0);
        p.toPage();
        // Once through the intro, into the loop.
        for (int f = 0; f < 400 && p.pool(pause_pool::count) != 280; ++f) p.frame();
        ASSERT_EQ(p.pool(pause_pool::count), 280u);
        p.frame();
        ASSERT_EQ(p.pool(pause_pool::count), 160u);
        for (int f = 0; f < 200 && p.pool(pause_pool::count) != c.at; ++f) p.frame();
        ASSERT_EQ(p.pool(pause_pool::count), c.at);
        if (c.decide) p.pad().decide = 0x40;
        if (c.down) p.pad().pressed = kPressDown;
        p.frame();
        EXPECT_EQ(p.pool(pause_pool::count), c.after);
        EXPECT_EQ(p.pool(pause_pool::cursor), c.answer);
    }
    Retire p(0);
    p.toPage();
    for (int f = 0; f < 400 && p.pool(pause_pool::count) <= 160; ++f) p.frame();
    p.decide();
    int frames = 0;
    MenuResult r;
    while (r.kind == 0 && frames < 100) {
        r = p.frame();
        ++frames;
    }
    EXPECT_EQ(frames, 60) << "1001 to 1060 after the decide";
    EXPECT_EQ(code(r), 2u);
}
} // namespace pause_menu_test
} // namespace varnel::ui::menu::screens

namespace varnel::ui::menu::screens {
namespace pause_menu_test {

// A paused tick allocates nothing once its page has drawn everything it
// draws: the main page past its letters, and the sound page.
// The track table's rows are 0 to 20 for the id look-up and 1 to 20 for the
// row look-up: a row past the table (its word set here, so a read one row
// too far would show) or before it is no track.
TEST(PauseSoundPage, TheTrackTableEndsAtItsTwentiethRow) {
    MenuHarness h;
    for (std::uint32_t j = 0; j <= 21; ++j) h.exe.setWord(kTrackRows + kTrackRowBytes * j, 100 + j);
    for (const auto& [row, word] : {std::pair{0, 100}, std::pair{20, 120}, std::pair{21, -1}, std::pair{-1, -1}})
        EXPECT_EQ(trackWord(h.kit, 1, row), word) << "row " << row;
    for (const auto& [id, row] : {std::pair{101, 1}, std::pair{120, 20}, std::pair{100, -1}, std::pair{121, -1}})
        EXPECT_EQ(trackRowOf(h.kit, 1, id), row) << "id " << id;
}

// With every track open the last choice is the track with id 20 (row 1,
// music word -5), and Right past it comes back to no music, with the move
// sound.
TEST(PauseSoundPage, TheLastTrackIsChosenAndRightPastItIsNoMusic) {
    {
        SoundPage p(20);
        p.h.work.word(11) = 21;
        p.decide();
        EXPECT_EQ(p.poolInt(pause_pool::music), -5);
    }
    for (const auto& [from, to] : {std::pair{21u, 0u}, std::pair{20u, 21u}}) {
        SoundPage p(20);
        p.h.work.word(11) = from;
        p.pad().repeat = kPressRight;
        p.frame();
        EXPECT_EQ(p.selection(), to) << from;
        ASSERT_FALSE(p.h.services.of(0x2A0440).empty()) << from;
        EXPECT_EQ(p.h.services.of(0x2A0440).back().args[0], 0) << "the move sound";
    }
}

// A title's length counts at most 256 bytes.
TEST(PauseSoundPage, ATitlesLengthStopsAt256) {
    for (const std::uint32_t n : {255u, 256u, 257u, 300u}) {
        MenuHarness h;
        for (std::uint32_t i = 0; i < n; ++i) h.exe.setByte(0x400000 + i, 'A');
        EXPECT_EQ(exeTextLength(h.kit, 0x400000), static_cast<std::int32_t>(std::min(n, 256u))) << n;
    }
}

// The random track with no track open is the first whatever the draw:
// seed 3 draws 17747, odd, which would pick the second of two.
TEST(PauseSoundPage, TheRandomTrackWithNoneOpenIsTheFirstForAnOddDrawToo) {
    SoundPage p(0);
    p.h.work.word(11) = 1;
    p.h.work.word(65) = 3;
    p.decide();
    EXPECT_EQ(p.poolInt(pause_pool::music), 14) << "id 1, row 20";
}

TEST(PauseMenu, APausedFrameAllocatesNothingAfterItsPageHasWarmedUp) {
    Pause p(0);
    putTracks(p.h, {"TUNE"});
    p.h.career.stage = 5;
    p.openTo(130);
    test::takeAllocations();
    test::countAllocations(true);
    p.frame();
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u) << "the main page";
    p.choose(1);
    p.h.work.word(11) = 3;
    p.frame();
    p.frame();
    test::takeAllocations();
    test::countAllocations(true);
    p.frame();
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u) << "the sound page";
}

} // namespace pause_menu_test
} // namespace varnel::ui::menu::screens

namespace varnel::ui::menu::screens {
namespace pause_menu_test {

// Colour words of six different values, so a piece drawn in the wrong word shows.
constexpr std::uint32_t wordColour(std::int32_t w) { return 0x80102000u + static_cast<std::uint32_t>(w); }
void putSoundColours(MenuHarness& h) {
    for (const std::int32_t w : {224, 227, 231, 232, 233, 235}) h.colour(static_cast<std::size_t>(w)) = wordColour(w);
}

// A game routine record as the screen makes it: the routine, its integers and
// the floats it passes.
struct Routine {
    std::uint32_t routine;
    std::vector<std::int32_t> ints;
    std::vector<float> floats;
    bool operator==(const Routine&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Routine& r) {
    out << std::hex << "0x" << r.routine << std::dec << " {";
    for (const std::int32_t v : r.ints) out << " " << v;
    out << " } {";
    for (const float f : r.floats) out << " " << f;
    return out << " }";
}

// The frame's records of the given routines, in order.
std::vector<Routine> routinesOf(const MenuHarness& h, const std::set<std::uint32_t>& routines) {
    std::vector<Routine> found;
    for (const kit::CallRecord& r : h.trace.calls) {
        if (r.kind != kit::kinds::gameCall || routines.count(static_cast<std::uint32_t>(r.args[0])) == 0) continue;
        Routine out{static_cast<std::uint32_t>(r.args[0]), {}, {}};
        for (std::uint32_t i = 1; i < r.intArgCount; ++i) out.ints.push_back(r.args[i]);
        for (std::uint32_t i = 0; i < r.floatArgCount; ++i) out.floats.push_back(std::bit_cast<float>(r.args[8 + i]));
        found.push_back(out);
    }
    return found;
}

std::int32_t colourArg(std::int32_t w) { return static_cast<std::int32_t>(wordColour(w)); }

// The track panel and chooser, from their routines' records: the key (a
// button glyph 17 at (345, 370), or on a pad whose presence word is 5 the
// text 0x333DB8 at (345, 372)), the arrows 12 and 13, the shades 6, 7, 5
// and 2 in colour word 235, the block choices 3 and 2; then the close.
TEST(PauseSoundPage, TheTrackPanelsKeyArrowsShadesAndBlockChoicesAreInColourWord235) {
    const std::int32_t c = colourArg(235);
    const std::set<std::uint32_t> routines = {0x2583A0, 0x25B868, 0x25B028, 0x2581B8, 0x25FFF0, 0x25B588};
    const std::vector<Routine> arrowsAndShades = {{0x25B868, {12, 200, 350, c}, {}},
                                                  {0x25B868, {13, 428, 350, c}, {}},
                                                  {0x25B028, {6, c}, {1.0f}},
                                                  {0x25B028, {7, c}, {1.0f}},
                                                  {0x25B028, {5, c}, {1.0f}},
                                                  {0x25B028, {2, c}, {1.0f}},
                                                  {0x2583A0, {2}, {}},
                                                  {0x25FFF0, {-500, 116, 4}, {}},
                                                  {0x25B028, {0, 0x60400000}, {1.0f}},
                                                  {0x2581B8, {}, {}}};
    for (const std::int32_t presence : {0, 5}) {
        SoundPage p(3);
        putSoundColours(p.h);
        p.pad().presence = presence;
        p.frame();
        std::vector<Routine> expected = {{0x2583A0, {3}, {}}};
        if (presence != 5) expected.push_back({0x25B868, {17, 345, 370, c}, {}});
        expected.insert(expected.end(), arrowsAndShades.begin(), arrowsAndShades.end());
        EXPECT_EQ(routinesOf(p.h, routines), expected) << "presence " << presence;
        std::vector<std::array<std::int32_t, 5>> keyText;
        for (const kit::CallRecord& r : p.h.recordsOf(kit::kinds::drawText))
            if (r.args[1] == 345) keyText.push_back({r.args[0], r.args[1], r.args[2], r.args[3], r.args[4]});
        using Texts = std::vector<std::array<std::int32_t, 5>>;
        const Texts named = {{17, 345, 372, 0x333DB8, c}};
        EXPECT_EQ(keyText, presence == 5 ? named : Texts{}) << "presence " << presence;
    }
}

// A chosen track's texts: its second text (field 0xA8 of its row) centred on
// x 360 at y 227, in font 17 for the second track and 18 otherwise, and its
// title (field 0x58) in the ticker, each found through its row's look-up
// (0x2A5FB8 then 0x2A5E20 at 0x2A5FC8; 0x2A5F90 then 0x2A5E20 at 0x2A5FA0);
// the track's mark 0x25B588 and two reads of colour word 235 after it. No
// music and the random track show their own texts and no look-up.
TEST(PauseSoundPage, AChosenTracksTextsComeFromItsRowAndItsMarkFollows) {
    struct Case {
        std::uint32_t selection;
        std::uint32_t title;    // the ticker's text: its format
        std::uint32_t titleArg; // and its text argument, 0 for none
        std::int32_t font;      // of the second text, 0 for none
    };
    // Row j holds id 21 - j: id 1 in row 20, id 2 in row 19, id 3 in row 18.
    const auto row = [](std::uint32_t id) { return 0x3125F8u + 248u * (21u - id); };
    const std::vector<Case> cases = {{0, 0x32BB00, 0, 0},
                                     {1, 0x32BB10, 0, 0},
                                     {2, 0x333DB0, row(1) + 0x58, 18},
                                     {3, 0x333DB0, row(2) + 0x58, 17},
                                     {4, 0x333DB0, row(3) + 0x58, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE("selection " + std::to_string(c.selection));
        SoundPage p(3);
        putSoundColours(p.h);
        p.h.metrics.otherwise = 40;
        p.h.work.word(11) = c.selection;
        p.frame();
        const auto id = static_cast<std::int32_t>(c.selection) - 1;
        std::vector<std::pair<std::uint32_t, Routine>> looked; // site, record
        for (const kit::CallRecord& r : p.h.trace.calls) {
            if (r.kind != kit::kinds::gameCall) continue;
            const auto routine = static_cast<std::uint32_t>(r.args[0]);
            if (routine == 0x2A5FB8 || routine == 0x2A5F90 || routine == 0x2A5E20 || routine == 0x25B588)
                looked.push_back({routine == 0x2A5E20 ? r.site : 0u, Routine{routine, {r.args[1]}, {}}});
        }
        std::vector<std::pair<std::uint32_t, Routine>> expected;
        if (c.font != 0)
            expected = {{0, {0x2A5FB8, {id}, {}}},
                        {0x2A5FC8, {0x2A5E20, {id}, {}}},
                        {0, {0x2A5F90, {id}, {}}},
                        {0x2A5FA0, {0x2A5E20, {id}, {}}},
                        {0, {0x25B588, {id}, {}}}};
        EXPECT_EQ(looked, expected);

        std::vector<std::array<std::int32_t, 4>> second; // font, x, colour, text argument
        for (const kit::CallRecord& r : p.h.recordsOf(kit::kinds::drawText)) {
            if (r.args[2] != 227) continue;
            const auto format = p.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            ASSERT_TRUE(format);
            EXPECT_EQ(format->format, 0x333DB0u);
            ASSERT_EQ(format->values.size(), 1u);
            second.push_back({r.args[0], r.args[1], r.args[4], static_cast<std::int32_t>(format->values[0])});
        }
        using Seconds = std::vector<std::array<std::int32_t, 4>>;
        const Seconds secondExpected = {{c.font, 340, colourArg(235), static_cast<std::int32_t>(c.titleArg + 0x50)}};
        EXPECT_EQ(second, c.font != 0 ? secondExpected : Seconds{});

        const std::vector<kit::CallRecord> ticker = p.h.gameCallsOf(0x25B2F8);
        ASSERT_EQ(ticker.size(), 1u);
        const auto shown = p.h.formatOf(static_cast<std::uint32_t>(ticker[0].args[16]));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->format, c.title);
        EXPECT_EQ(shown->values,
                  c.titleArg != 0 ? std::vector<std::uint32_t>{c.titleArg} : std::vector<std::uint32_t>{});

        // The two reads of colour word 235 straight after the mark.
        const auto& calls = p.h.trace.calls;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].kind != kit::kinds::gameCall || calls[i].args[0] != 0x25B588) continue;
            ASSERT_LT(i + 2, calls.size());
            for (std::size_t k = i + 1; k <= i + 2; ++k) {
                EXPECT_EQ(calls[k].kind, kit::kinds::readWord);
                EXPECT_EQ(calls[k].args[0], 235);
            }
        }
    }
}

// The settings panel on each row and output mode: the row's two help lines
// (0x32BB20 + 80 r and 0x32BB48 + 80 r, or for the output mode's row
// 0x32BC10 + 80 o and 0x32BC38 + 80 o) in font 17 at y 352 and 372; the
// four labels in colour word 232 on the chosen row, else 235; the two modes
// in 231 and 235 by the mode; the three level gauges (0x25B730: level + 1,
// the gauge, colour word 224 on the chosen row else 227, x 240, its y) each
// with its mark 18 at x 136 (235 chosen, else 231); the marks 19 and 20 of
// the level rule in the frame's colour word 227, between the block choices
// 3 and 2.
TEST(PauseSoundPage, TheSettingsPanelMarksTheChosenRowAndItsOutputMode) {
    struct Case {
        std::uint32_t row;
        std::uint8_t mode;
    };
    const std::int32_t frame = colourArg(227);
    const std::set<std::uint32_t> routines = {0x2583A0, 0x25B730, 0x25B868};
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{3, 0}, Case{3, 1}}) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " mode " + std::to_string(c.mode));
        SoundPage p(3);
        p.h.career.optionBytes = {c.mode, 4, 9, 13};
        p.pad().pressed = kSquare;
        p.frame();
        ASSERT_EQ(p.pool(pause_pool::settingsOpen), 1u);
        putSoundColours(p.h);
        p.h.work.word(12) = c.row;
        p.frame();

        std::vector<std::array<std::int32_t, 5>> texts; // font, x, y, text, colour
        for (const kit::CallRecord& r : p.h.recordsOf(kit::kinds::drawText)) {
            const auto format = p.h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            const std::int32_t text = format ? static_cast<std::int32_t>(format->format) : r.args[3];
            texts.push_back({r.args[0], r.args[1], r.args[2], text, r.args[4]});
        }
        const auto label = [&](std::uint32_t row) { return colourArg(c.row == row ? 232 : 235); };
        const std::uint32_t help = c.row <= 2 ? 0x32BB20 + 80 * c.row : 0x32BC10 + 80u * c.mode;
        const std::vector<std::array<std::int32_t, 5>> expectedTexts = {
            {17, 320, 352, static_cast<std::int32_t>(help), colourArg(235)},
            {17, 320, 372, static_cast<std::int32_t>(help + 0x28), colourArg(235)},
            {18, 160, 172, 0x333DC0, label(0)},
            {18, 160, 190, 0x333DC8, label(1)},
            {18, 160, 208, 0x333DD0, label(2)},
            {18, 160, 246, 0x333DE0, label(3)},
            {18, 464, 226, 0x333DD8, frame},
            {18, 272, 246, 0x333DE8, colourArg(c.mode != 0 ? 231 : 235)},
            {18, 374, 246, 0x333DF0, colourArg(c.mode == 1 ? 235 : 231)}};
        EXPECT_EQ(texts, expectedTexts);

        std::vector<Routine> expected = {{0x2583A0, {3}, {}}};
        const std::array<std::int32_t, 3> levels = {4, 9, 13};
        for (std::int32_t k = 0; k < 3; ++k) {
            const bool chosen = static_cast<std::int32_t>(c.row) == k;
            expected.push_back({0x25B730, {levels[k] + 1, k, colourArg(chosen ? 224 : 227), 240, 172 + 18 * k}, {}});
            expected.push_back({0x25B868, {18, 136, 172 + 18 * k, colourArg(chosen ? 235 : 231)}, {}});
        }
        expected.push_back({0x25B868, {19, 240, 226, frame}, {}});
        expected.push_back({0x25B868, {20, 440, 228, frame}, {}});
        expected.push_back({0x2583A0, {2}, {}});
        EXPECT_EQ(routinesOf(p.h, routines), expected);

        std::vector<std::array<std::int32_t, 5>> rule;
        for (const kit::CallRecord& r : p.h.recordsOf(kit::kinds::drawLine))
            if (r.args[1] == 232) rule.push_back({r.args[0], r.args[1], r.args[2], r.args[3], r.args[4]});
        EXPECT_EQ(rule, (std::vector<std::array<std::int32_t, 5>>{{252, 232, 440, 232, colourArg(235)}}));
    }
}

// The look-ups of the track table record their routines: the id look-up
// 0x2A5E90 with the row, the row look-up 0x2A5E20 with the id, and a text's
// look-up its own routine with the id, then the row look-up at 0x2A5FC8 for
// the second text's routine 0x2A5FB8, else at 0x2A5FA0. A text of an id no
// row holds is the field base less one row.
TEST(PauseSoundPage, TheTrackTablesLookUpsRecordTheirRoutines) {
    MenuHarness h;
    for (std::uint32_t j = 0; j <= 20; ++j) h.exe.setWord(kTrackRows + kTrackRowBytes * j, 100 + j);
    const auto records = [&] {
        std::vector<std::array<std::int32_t, 3>> found; // site, routine, argument
        for (const kit::CallRecord& r : h.trace.calls)
            if (r.kind == kit::kinds::gameCall)
                found.push_back({static_cast<std::int32_t>(r.site), r.args[0], r.args[1]});
        h.newFrame();
        return found;
    };
    h.newFrame();
    trackWord(h.kit, 0x7001, 4);
    EXPECT_EQ(records(), (std::vector<std::array<std::int32_t, 3>>{{0x7001, 0x2A5E90, 4}}));
    trackRowOf(h.kit, 0x7002, 107);
    EXPECT_EQ(records(), (std::vector<std::array<std::int32_t, 3>>{{0x7002, 0x2A5E20, 107}}));
    struct Case {
        std::uint32_t routine;
        std::uint32_t base;
        std::int32_t id;
        std::int32_t lookUpSite;
        std::uint32_t text;
    };
    for (const Case& c : {Case{0x2A5FB8, 0x3126A0, 107, 0x2A5FC8, 0x3126A0 + 248 * 7},
                          Case{0x2A5F90, 0x312650, 120, 0x2A5FA0, 0x312650 + 248 * 20},
                          Case{0x2A5F90, 0x312650, 99, 0x2A5FA0, 0x312650 - 248}}) {
        EXPECT_EQ(trackText(h.kit, 0x7003, c.routine, c.base, c.id), c.text) << c.id;
        EXPECT_EQ(records(), (std::vector<std::array<std::int32_t, 3>>{
                                 {0x7003, static_cast<std::int32_t>(c.routine), c.id}, {c.lookUpSite, 0x2A5E20, c.id}}))
            << c.id;
    }
}

// A change of the choice puts the title back at the start of the text shown
// before it (330 - 10 L, at least 140) and restarts the scroll timer; the
// next frame starts the new choice's title at its own start.
TEST(PauseSoundPage, AChangeOfTrackPutsTheTitleBackAtTheStartOfTheTextItLeaves) {
    // Id 1 (row 20) is titled "ABCDEFGH", id 2 (row 19) "AB", id 3 (row 18)
    // a title of 25 letters.
    struct Case {
        std::uint32_t from;
        std::uint16_t repeat;
        std::int32_t leaving; // the left text's start
        std::int32_t entering;
    };
    for (const Case& c : {Case{2, kPressRight, 250, 310}, Case{4, kPressLeft, 140, 310}}) {
        SoundPage p(3, {"ABCDEFGHIJKLMNOPQRSTUVWXY", "AB", "ABCDEFGH"});
        p.h.work.word(11) = c.from;
        p.h.work.word(25) = 0;
        for (int f = 0; f < 64; ++f) p.frame();
        ASSERT_EQ(p.poolInt(pause_pool::titleX), c.leaving - 3) << "scrolled once";
        p.pad().repeat = c.repeat;
        p.frame();
        ASSERT_EQ(p.selection(), 3u);
        EXPECT_EQ(p.poolInt(pause_pool::titleX), c.leaving) << c.from;
        EXPECT_EQ(p.h.work.word(25), 0u);
        p.frame();
        EXPECT_EQ(p.poolInt(pause_pool::titleX), c.entering) << c.from;
    }
}

} // namespace pause_menu_test
} // namespace varnel::ui::menu::screens
