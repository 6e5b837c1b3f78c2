// The main menu through the dispatcher: its arrival, cursor, refusal,
// destinations, scroll counter, slideshow and title band.

#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::ui::menu {
namespace {

using test::menu::MenuHarness;

// Runs the menu one frame at a time on a fresh harness and judges it by its numbered work words
// and by the service calls, records and commands it leaves behind. A test normally goes through
// arrive, then fadeIn, since input is tried only once word 10 reads 1; the slideshow helper skips
// fadeIn because it samples from the first frame. Recorded service calls pile up until a test
// clears them, while draw records and commands cover just the latest frame. Several tests write
// the cursor (word 12) or the counter (word 7) directly to reach a state without playing up to it.
constexpr std::uint32_t kCue = 0x2A0440;

// The menus on the main menu, just arrived.
void arrive(MenuHarness& h) {
    // A nonzero cursor left over from before, so that a later reading of 0 proves the screen
    // change reset it.
    h.work.word(12) = 3;
    h.kit.setScreen(0, 4, 2, 1);
}

// Presses last exactly one frame: the pad is filled before the run and wiped after it, so a
// following frame(h) has no input unless it asks for some.
MenuResult frame(MenuHarness& h, std::uint16_t decide = 0, std::uint16_t repeat = 0) {
    h.pads[0].decide = decide;
    h.pads[0].repeat = repeat;
    const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
    h.pads[0] = {};
    return r;
}

// Through the 32 frames of the fade from black.
void fadeIn(MenuHarness& h) {
    for (int i = 0; i < 32; ++i) EXPECT_EQ(frame(h), MenuResult{});
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_EQ(h.work.word(10), 1u) << "active";
}

std::vector<std::int32_t> cues(const MenuHarness& h) {
    std::vector<std::int32_t> found;
    for (const auto& call : h.services.of(kCue)) found.push_back(call.args.at(0));
    return found;
}

TEST(MainMenu, WithoutACareerTheCursorStartsOnZeroAndTheStatusReportIsRefused) {
    MenuHarness h;
    arrive(h);
    fadeIn(h);
    EXPECT_EQ(h.work.word(12), 0u) << "the screen change's reset; no career moves it";
    EXPECT_EQ(h.services.of(0x2A1118).size(), 1u) << "the music started once";
    EXPECT_EQ(h.services.of(0x2A1118).at(0).args, (std::vector<std::int32_t>{4, 0}));
    frame(h, 0, 0x4000);
    EXPECT_EQ(h.work.word(12), 1u);
    // Drops the calls made by the arrival and the cursor move, so the list below holds the
    // refusal's cues alone, in order.
    h.services.calls.clear();
    frame(h, 0x40);
    EXPECT_EQ(cues(h), (std::vector<std::int32_t>{2, 565}));
    EXPECT_EQ(h.work.word(12), 0u);
    EXPECT_EQ(h.work.word(10), 1u) << "no fade out";
    EXPECT_TRUE(h.recordsOf(ui::menu::kit::kinds::fadeOutStep).empty());
}

TEST(MainMenu, WithACareerTheCursorStartsOnTheStatusReportOnEveryArrival) {
    MenuHarness h;
    h.career.name[0] = 'R';
    // The same 4 is the first argument of the 0x2A1118 call that a silent start makes in the test
    // above.
    h.services.standing[0x2A1008] = 4; // the menus' music already plays
    for (int arrival = 0; arrival < 2; ++arrival) {
        arrive(h);
        fadeIn(h);
        EXPECT_EQ(h.work.word(12), 1u) << "arrival " << arrival;
        // Moves the cursor off 1, so the second pass shows that a new arrival places it again
        // instead of keeping 2.
        frame(h, 0, 0x4000);
        EXPECT_EQ(h.work.word(12), 2u);
    }
    EXPECT_TRUE(h.services.of(0x2A1118).empty()) << "music not restarted";
}

TEST(MainMenu, TheCursorWrapsBothWays) {
    struct Case {
        std::uint32_t from;
        std::uint16_t direction;
        std::uint32_t to;
    };
    // The five entries run from 0 to 4: up from 0 lands on 4 and down from 4 on 0, while the two
    // cases from 2 check plain steps.
    for (const Case c : {Case{0, 0x1000, 4}, Case{4, 0x4000, 0}, Case{2, 0x4000, 3}, Case{2, 0x1000, 1}}) {
        MenuHarness h;
        arrive(h);
        fadeIn(h);
        h.work.word(12) = c.from;
        // Any nonzero value would do; it makes the clearing by the move visible.
        h.work.word(9) = 7;
        h.services.calls.clear();
        frame(h, 0, c.direction);
        EXPECT_EQ(h.work.word(12), c.to) << c.from << " " << c.direction;
        EXPECT_EQ(h.work.word(9), 0u) << "cleared by the move";
        EXPECT_EQ(cues(h), std::vector<std::int32_t>{0});
    }
}

TEST(MainMenu, EachEntryFadesOutAndReachesItsScreen) {
    struct Case {
        std::uint32_t selection;
        std::uint32_t group, screen;
        std::uint32_t prelude;
        std::uint32_t word26;
        bool career;
    };
    // Entry 1 is the one case with a career, because without one the menu refuses it and the fade
    // would not start.
    for (const Case c : {Case{0, 3, 17, 0, 0, false}, Case{1, 3, 20, 2, 0, true}, Case{2, 2, 13, 0, 0, false},
                         Case{3, 2, 12, 0, 0, false}, Case{4, 2, 5, 0, 2, false}}) {
        MenuHarness h;
        if (c.career) h.career.name[0] = 'R';
        arrive(h);
        fadeIn(h);
        h.work.word(12) = c.selection;
        EXPECT_EQ(frame(h, 0x40), MenuResult{});
        EXPECT_EQ(h.work.word(10), 2u) << "leaving";
        // The deciding frame is already the first of the 32, so the loop adds 31 more.
        int frames = 1;
        // Screen number 4 is the main menu itself, and no case leads to a screen 4, so a change of
        // word 4 marks the departure. The limit of 40 ends the loop if the menu stays put, and the
        // count check then fails.
        while (h.work.word(4) == 4 && frames < 40) {
            EXPECT_EQ(frame(h), MenuResult{});
            ++frames;
        }
        EXPECT_EQ(frames, 32) << "the fade to black, entry " << c.selection;
        EXPECT_EQ(h.work.word(0), c.group);
        EXPECT_EQ(h.work.word(4), c.screen);
        EXPECT_EQ(h.work.word(3), c.prelude);
        EXPECT_EQ(h.work.word(26), c.word26);
        if (c.selection == 0) {
            // The word is stored unsigned but holds a negative start here, hence the cast: -60 + 1
            // = -59.
            EXPECT_EQ(static_cast<std::int32_t>(h.work.word(7)), -59) << "-60, stepped once by the frame's draw";
        }
        // Every entry's screen runs.
        const MenuResult next = frame(h);
        if (c.selection <= 1) {
            EXPECT_EQ(next.kind, 0) << "entry " << c.selection;
            continue;
        }
        if (c.group == 2 && c.screen == 12) {
            // Load game runs: its card screen opens.
            EXPECT_EQ(next, MenuResult{}) << "entry " << c.selection;
            EXPECT_EQ(h.work.word(4), c.screen);
            continue;
        }
        if (c.screen == 5) {
            EXPECT_EQ(next, MenuResult{}) << "the options menu arrives";
            EXPECT_EQ(h.work.word(1), 1u);
            continue;
        }
        // The VS menu runs: its first step.
        EXPECT_EQ(next, MenuResult{}) << "entry " << c.selection;
        EXPECT_EQ(h.work.word(4), c.screen);
        EXPECT_EQ(h.work.word(1), 1u);
    }
}

TEST(MainMenu, TheScrollCounterWrapsAtSixteenHundred) {
    MenuHarness h;
    arrive(h);
    fadeIn(h);
    // The value 1600 is still reached and kept for one frame; the step after it gives 0, so a full
    // cycle has 1601 values.
    h.work.word(7) = 1599;
    frame(h);
    EXPECT_EQ(h.work.word(7), 1600u);
    frame(h);
    EXPECT_EQ(h.work.word(7), 0u);
    // Read as signed this is the lowest value, far below 1600, so it counts on by one. An unsigned
    // comparison with 1600 would have sent it to 0.
    h.work.word(7) = 0x80000000u; // no overflow on a wild counter
    frame(h);
    EXPECT_EQ(h.work.word(7), 0x80000001u);
}

// The slideshow's 0x102 commands over a run of frames of one duration.
std::vector<std::array<std::int32_t, 4>> slides(std::uint32_t duration, int frames) {
    MenuHarness h;
    // One duration for each of the five pictures, so the results don't depend on which one is
    // showing.
    h.tables.figurePoseCounts = {duration, duration, duration, duration, duration};
    arrive(h);
    std::vector<std::array<std::int32_t, 4>> found;
    for (int i = 0; i < frames; ++i) {
        frame(h);
        // The commands must be collected after every frame, as the trace keeps only the latest
        // one's. With one 0x102 per frame, 200 frames give the 200 rows the test asks for.
        for (const auto& command : h.trace.commands)
            if (command.code == 0x102)
                found.push_back({command.words[0], command.words[1], command.words[2], command.words[3]});
    }
    return found;
}

TEST(MainMenu, TheSlideshowFadesEachPictureInAndOutOverFortyEightFrames) {
    struct Case {
        std::uint32_t duration;
        int framesAt48;
        std::int32_t peak;
    };
    // A duration of 97 leaves room for 48 steps up, one frame at 48 and 48 down. At 40 the picture
    // is replaced before the level gets to 48, and it tops out at 39, one less than the duration.
    // At 0 it never lights up.
    for (const Case c : {Case{97, 1, 48}, Case{40, 0, 39}, Case{0, 0, 0}}) {
        const auto s = slides(c.duration, 200);
        ASSERT_EQ(s.size(), 200u);
        int at48 = 0;
        std::int32_t peak = 0;
        // One picture's whole showing, after the arrival's first frame.
        for (std::size_t i = 1; i < s.size() && (c.duration == 0 || i <= c.duration); ++i) {
            if (s[i][3] == 48) ++at48;
            peak = std::max(peak, s[i][3]);
        }
        EXPECT_EQ(at48, c.framesAt48) << c.duration;
        EXPECT_EQ(peak, c.peak) << c.duration;
        // Word 2 of the command keeps counting across picture changes, unlike word 1, which stays
        // 0 when each picture lasts no time.
        for (std::size_t i = 1; i < s.size(); ++i) {
            EXPECT_EQ(s[i][2], s[i - 1][2] + 1) << "frames shown";
            if (c.duration == 0) {
                EXPECT_EQ(s[i][1], 0);
                EXPECT_EQ(s[i][0], (s[i - 1][0] + 1) % 5) << "a new picture every frame";
            }
        }
    }
}

TEST(MainMenu, ATitleNarrowerThanTheBandsStartLeavesAnEmptyQuad) {
    struct Case {
        std::int32_t width;
        std::vector<std::int32_t> size;
    };
    // The band's width is the title's minus 148: 200 gives 52 and 149 gives 1. From 148 down
    // nothing is left, and the height drops from 21 to 0 as well, so a negative width never
    // reaches the quad.
    for (const Case& c :
         {Case{200, {52, 21}}, Case{149, {1, 21}}, Case{148, {0, 0}}, Case{100, {0, 0}}, Case{-5, {0, 0}}}) {
        MenuHarness h;
        h.metrics.widths[{2, 0x32D8D8}] = c.width;
        arrive(h);
        fadeIn(h);
        // Starts empty rather than {0, 0}, so the zero cases still require the quad to be
        // recorded.
        std::vector<std::int32_t> band;
        for (const auto& r : h.recordsOf(ui::menu::kit::kinds::drawQuad))
            if (r.args[0] == 0x1D6AC80) band = {r.args[18], r.args[19]};
        EXPECT_EQ(band, c.size) << c.width;
    }
}

TEST(MainMenu, AFrameDrawsTheEntriesTheCursorAndTheScanlines) {
    MenuHarness h;
    arrive(h);
    fadeIn(h);
    h.work.word(12) = 2;
    frame(h);
    std::vector<std::int32_t> entries;
    std::int32_t cursorY = -1;
    for (const auto& r : h.recordsOf(ui::menu::kit::kinds::drawSprite)) {
        if (r.args[0] >= 151 && r.args[0] <= 161) entries.push_back(r.args[0]);
        if (r.args[0] == 164) cursorY = r.args[2];
    }
    // Each entry is drawn by two sprites in a row, from the top of the list. With the cursor on 2,
    // the third pair is 153, which breaks the run 157, 158, 160, 161 of the others.
    EXPECT_EQ(entries, (std::vector<std::int32_t>{157, 157, 158, 158, 153, 153, 160, 160, 161, 161}));
    EXPECT_EQ(cursorY, 248);
    const auto lines = h.recordsOf(ui::menu::kit::kinds::drawLineFront);
    EXPECT_EQ(lines.size(), 224u);
    EXPECT_EQ(lines.back().args[1], 446);
    EXPECT_EQ(h.recordsOf(ui::menu::kit::kinds::markScene).size(), 1u);
    EXPECT_EQ(h.recordsOf(ui::menu::kit::kinds::drawTextTwice).size(), 20u) << "the column's twenty rows";
    EXPECT_EQ(h.gameCallsOf(1).size(), 1u) << "the closing call";
}

} // namespace
} // namespace varnel::ui::menu
