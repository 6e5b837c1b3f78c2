// The options list and the option screens it opens, through the dispatcher:
// the list's arrival, cursor, refusals and ways back; the sound levels, the
// screen offsets, the test pattern and the music player's choice.

#include "ui/menu/screens/options/option_screens.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu {
namespace {

using test::menu::MenuHarness;

// The calls noted under these addresses are how the tests hear the screens: the cue number, the
// level's channel and value, the stereo setting and the sample are read from their arguments.
constexpr std::uint32_t kCue = 0x2A0440;
constexpr std::uint32_t kLevel = 0x2993E0;
constexpr std::uint32_t kStereo = 0x2993C8;
constexpr std::uint32_t kSampleStart = 0x2A0A50;
constexpr std::uint16_t kCross = 0x40;
constexpr std::uint16_t kTriangle = 0x10;
constexpr std::uint16_t kStart = 0x800;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;

// Filled by position. The third member is the repeat word, which moves the cursors and levels
// here, and the plain press comes fourth, so {0, 0, kRight, kStart} holds right and presses start
// in one frame.
struct Press {
    std::uint16_t decide = 0;
    std::uint16_t cancel = 0;
    std::uint16_t repeat = 0;
    std::uint16_t pressed = 0;
};

// Only the first pad is written and cleared; a test that uses the second must set it itself. Calls
// noted in earlier frames stay in the harness, so tests clear h.services.calls before the frame
// they look at.
MenuResult frame(MenuHarness& h, Press p = {}) {
    h.pads[0].decide = p.decide;
    h.pads[0].cancel = p.cancel;
    h.pads[0].repeat = p.repeat;
    h.pads[0].pressed = p.pressed;
    const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
    h.pads[0].decide = h.pads[0].cancel = h.pads[0].repeat = h.pads[0].pressed = 0;
    return r;
}

// Gives the cue numbers in the order they were asked for, so a comparison checks both which cues
// played and their order.
std::vector<std::int32_t> cues(const MenuHarness& h) {
    std::vector<std::int32_t> found;
    for (const auto& call : h.services.of(kCue)) found.push_back(call.args.at(0));
    return found;
}

// The options list, arrived and active, opened from where word 26 says.
void openOptions(MenuHarness& h, std::uint32_t from = 2) {
    // Presence 4 and set-up word 110 make the first pad one that can be set up; without them its
    // controller entry would be refused.
    h.pads[0].presence = 4;
    h.pads[0].setUpWord = 110;
    h.kit.setScreen(0, 5, 2, 1);
    // Written after setScreen and before the first frame. It decides where the list goes back to:
    // 2 leads to the main menu, screen 4, and 1 to screen 21.
    h.work.word(26) = from;
    for (int i = 0; i < 40 && h.work.word(1) != 2; ++i) frame(h);
    ASSERT_EQ(h.work.word(1), 2u) << "the list is active";
    ASSERT_EQ(h.work.word(10), 1u);
}

// An option screen of the list, faded in.
void openEntry(MenuHarness& h, std::uint32_t entry) {
    // Entry n of the list opens screen 6 + n, so entry 2, the sound levels, is screen 8. Word 12
    // is the cursor, written directly to save the moves.
    openOptions(h);
    h.work.word(12) = entry;
    frame(h, {kCross});
    ASSERT_EQ(h.work.word(4), 6 + entry);
    // Word 10 is the fade: 0 while fading in, 1 when shown, 2 and 3 while leaving by decide and by
    // cancel. The calls are cleared only after the wait, so the cue that opened the screen is not
    // counted by the test.
    for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u) << "faded in";
    h.services.calls.clear();
}

// Frames until the screen is back on the options list.
int untilOptions(MenuHarness& h) {
    // Gives 0 if the list is already up, so the callers' check for more than 0 shows that the
    // screen did not vanish in the frame of the press. It gives up after 60 frames.
    int frames = 0;
    while (h.work.word(4) != 5 && frames < 60) {
        frame(h);
        ++frames;
    }
    return frames;
}

TEST(OptionsMenu, TheListIsActiveOnlyOnceThePicturesAndTheFadeInAreBothDone) {
    for (const bool picturesLate : {false, true}) {
        MenuHarness h;
        h.kit.setScreen(0, 5, 2, 1);
        // A marker value: the first frame must carry it over into word 488, where the message is
        // shown.
        h.work.word(110) = 77;
        // The picture set answers on the first frame or only after the fade.
        for (int i = 0; i < (picturesLate ? 40 : 0); ++i) h.services.queued[0x274120].push_back(0);
        // The limit of 80 leaves room for the 40 late answers and the fade together. In both cases
        // the list may not be active before frame 32, even when the pictures are there from the
        // first frame.
        int frames = 0;
        while (h.work.word(1) != 2 && frames < 80) {
            frame(h);
            ++frames;
            if (frames == 1) {
                EXPECT_EQ(h.work.word(3), 2u) << "prelude mode 2";
                EXPECT_EQ(h.work.word(15), 1u);
                EXPECT_EQ(h.work.word(488), 77u) << "the arrival's message";
            }
        }
        EXPECT_EQ(h.work.word(1), 2u);
        EXPECT_EQ(h.work.word(10), 1u);
        EXPECT_EQ(h.work.pool(1, 0), 0u);
        EXPECT_GE(frames, 32) << "never before the fade-in's end";
    }
}

TEST(OptionsMenu, CancelJumpsToTheLastEntryThenLeavesBackToWhereItWasOpened) {
    struct Case {
        std::uint32_t from;
        bool career;
        std::uint32_t group, screen, selection, prelude, word11;
    };
    // The second case differs from the first only in having a career name, which puts the main
    // menu's cursor on 1 instead of 0. The third was opened from elsewhere and goes back to group
    // 3, screen 21, with its own prelude and word 11.
    for (const Case c : {Case{2, false, 2, 4, 0, 0, 0}, Case{2, true, 2, 4, 1, 0, 0}, Case{1, false, 3, 21, 0, 4, 5}}) {
        MenuHarness h;
        if (c.career) h.career.name[0] = 'R';
        openOptions(h, c.from);
        // Starts away from the last entry, so the first cancel has somewhere to jump: from 3 to 6.
        // Only a cancel given on 6 leaves the list.
        h.work.word(12) = 3;
        h.work.word(69) = 55;
        frame(h, {0, kTriangle});
        EXPECT_EQ(h.work.word(12), 6u) << "the cursor on the last entry";
        EXPECT_EQ(h.work.word(4), 5u) << "still the options";
        frame(h);
        EXPECT_EQ(h.work.word(15), c.from == 1 ? 8u : 7u) << "the last entry's prompt";
        frame(h, {0, kTriangle});
        EXPECT_EQ(h.work.word(10), 3u) << "fading out";
        int frames = 0;
        while (h.work.word(4) == 5 && frames < 40) {
            frame(h);
            ++frames;
        }
        EXPECT_EQ(h.work.word(0), c.group);
        EXPECT_EQ(h.work.word(4), c.screen);
        EXPECT_EQ(h.work.word(12), c.selection) << "the main menu's cursor";
        EXPECT_EQ(h.work.word(3), c.prelude);
        EXPECT_EQ(h.work.word(11), c.word11);
        EXPECT_EQ(h.work.word(488), 55u) << "the leaving message";
    }
}

TEST(OptionsMenu, EachEntryOpensItsScreenAndAPadThatCannotBeSetUpIsRefused) {
    // A controller entry needs its pad there (presence word at least 1) and
    // ready to be set up (set-up word 110); the other entries need nothing.
    struct Case {
        std::uint32_t entry;
        std::int32_t secondPresence;
        std::int32_t secondSetUp;
        bool secondDecides;
        std::uint32_t screen;
        std::vector<std::int32_t> cues;
    };
    // A refusal still plays the decide cue 2 and then adds 565. The cases vary one condition at a
    // time: presence -1 or 0 with the rest in order, or a set-up word of 0 or 109 with the pad
    // there. Entries 2 to 5 open with no second pad at all.
    const std::vector<Case> cases = {
        {0, -1, 0, false, 6, {2}},       {1, -1, 0, false, 5, {2, 565}}, {1, 4, 110, false, 7, {2}},
        {1, 6, 110, true, 7, {2}},       {1, 4, 0, false, 5, {2, 565}},  {1, 6, 109, true, 5, {2, 565}},
        {1, 0, 110, false, 5, {2, 565}}, {2, -1, 0, false, 8, {2}},      {3, -1, 0, false, 9, {2}},
        {4, -1, 0, false, 10, {2}},      {5, -1, 0, false, 11, {2}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        openOptions(h);
        h.pads[1].presence = c.secondPresence;
        h.pads[1].setUpWord = c.secondSetUp;
        h.work.word(12) = c.entry;
        h.services.calls.clear();
        if (c.secondDecides) {
            // The frame helper writes only the first pad, so the second pad's press is set here.
            // It isn't cleared, which does no harm because the harness is dropped after this one
            // frame.
            h.pads[1].decide = kCross;
            h.pads[1].pressed = kCross;
            frame(h);
        } else {
            frame(h, {kCross});
        }
        EXPECT_EQ(h.work.word(4), c.screen) << "entry " << c.entry;
        EXPECT_EQ(cues(h), c.cues) << "entry " << c.entry;
        if (c.screen == 5) {
            EXPECT_EQ(h.work.word(1), 2u) << "the list as it was";
            continue;
        }
        EXPECT_EQ(h.work.word(7), 100u);
        EXPECT_EQ(h.work.word(1), 0u);
        EXPECT_EQ(h.work.word(10), 0u) << "the screen fades in";
        if (c.entry == 5) {
            EXPECT_EQ(h.work.word(6), 10u);
        }
    }
}

TEST(SoundSetup, LevelsStayWithinTheirRangeRowsOneAndTwoPlayTheirSamplesAndCancelRestores) {
    MenuHarness h;
    h.career.optionBytes = {1, 14, 0, 7};
    openEntry(h, 2);
    // The bytes are not packed in plain order. From the top the word holds byte 0, byte 3, byte 2
    // and byte 1: 01, 07, 00 and 0E for {1, 14, 0, 7}.
    EXPECT_EQ(h.work.pool(4, 0), 0x0107000Eu) << "the four bytes kept on arrival";
    struct Step {
        std::uint32_t row;
        std::uint16_t direction;
        std::array<std::uint8_t, 4> bytes;
        int levelCalls;
        std::int32_t sample;
    };
    // The steps build on one another. Rows 0, 1 and 2 change bytes 1, 2 and 3, and row 3 changes
    // byte 0. Byte 1 can't rise above 14 and byte 2 can't fall below 0, and such a press makes no
    // call at all. A level that does move sends all three levels again, and rows 1 and 2 also
    // start a sample.
    const std::vector<Step> steps = {
        {0, kRight, {1, 14, 0, 7}, 0, 0},   {0, kLeft, {1, 13, 0, 7}, 3, 0},    {1, kLeft, {1, 13, 0, 7}, 0, 0},
        {1, kRight, {1, 13, 1, 7}, 3, 702}, {2, kRight, {1, 13, 1, 8}, 3, 701}, {3, kRight, {0, 13, 1, 8}, 0, 0},
    };
    for (const Step& s : steps) {
        h.work.word(12) = s.row;
        h.services.calls.clear();
        frame(h, {0, 0, s.direction});
        EXPECT_EQ(h.career.optionBytes, s.bytes) << "row " << s.row;
        EXPECT_EQ(static_cast<int>(h.services.of(kLevel).size()), s.levelCalls) << "row " << s.row;
        const auto started = h.services.of(kSampleStart);
        EXPECT_EQ(started.empty() ? 0 : started.at(0).args.at(0), s.sample) << "row " << s.row;
        if (s.row < 3) {
            EXPECT_TRUE(cues(h).empty()) << "a level moves without a cue";
        }
    }
    // The calls were cleared before each step, so this sees the last one alone. The setting sent
    // is the opposite of the byte: byte 0 went from 1 to 0 and 1 was sent; putting it back to 1
    // below sends 0.
    ASSERT_EQ(h.services.of(kStereo).size(), 1u);
    EXPECT_EQ(h.services.of(kStereo).at(0).args, std::vector<std::int32_t>{1});
    h.services.calls.clear();
    frame(h, {0, kTriangle});
    EXPECT_GT(untilOptions(h), 0);
    EXPECT_EQ(h.career.optionBytes, (std::array<std::uint8_t, 4>{1, 14, 0, 7})) << "all four restored";
    const auto levels = h.services.of(kLevel);
    ASSERT_EQ(levels.size(), 3u);
    // Each level is sent as the byte plus 1, and the channels follow another order than the bytes:
    // channel 0 takes byte 2 (0 gives 1), channel 1 byte 3 (7 gives 8) and channel 2 byte 1 (14
    // gives 15).
    EXPECT_EQ(levels[0].args, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(levels[1].args, (std::vector<std::int32_t>{1, 8}));
    EXPECT_EQ(levels[2].args, (std::vector<std::int32_t>{2, 15}));
    EXPECT_EQ(h.services.of(kStereo).back().args, std::vector<std::int32_t>{0});
    EXPECT_EQ(h.work.word(1), 2u);
    EXPECT_EQ(h.work.word(10), 1u);
    EXPECT_EQ(h.work.word(12), 2u) << "the list's cursor on sound";
}

TEST(SoundSetup, DecideKeepsTheChanges) {
    MenuHarness h;
    h.career.optionBytes = {0, 5, 5, 5};
    openEntry(h, 2);
    // No row is set first: the screen opens on row 0, whose level is byte 1, so 5 becomes 6. Byte
    // 0 is not touched, so no stereo call may follow.
    frame(h, {0, 0, kRight});
    frame(h, {kCross});
    EXPECT_GT(untilOptions(h), 0);
    EXPECT_EQ(h.career.optionBytes, (std::array<std::uint8_t, 4>{0, 6, 5, 5}));
    EXPECT_TRUE(h.services.of(kStereo).empty());
}

TEST(ScreenPosition, OffsetsMoveByTwoWithinSixteenStartRecentresAndOnlyDecideWrites) {
    MenuHarness h;
    openEntry(h, 3);
    const int row = 5;
    struct Step {
        Press press;
        std::int32_t x, y;
        std::vector<std::int32_t> cues;
    };
    // Pool words 5 and 6 are the two offsets, put one step from their ends so that a single press
    // reaches the limit.
    h.work.pool(row, 5) = 14;
    h.work.pool(row, 6) = static_cast<std::uint32_t>(-14);
    // Up lowers the second offset and down raises it. At the limit a press changes nothing and
    // makes no cue. In the last step start wins over the held right: both offsets go to 0, with
    // cue 5 alone.
    const std::vector<Step> steps = {
        {{0, 0, kRight | kUp}, 16, -16, {4}},  {{0, 0, kRight | kUp}, 16, -16, {}},
        {{0, 0, kLeft | kDown}, 14, -14, {4}}, {{0, 0, kDown}, 14, -12, {4}},
        {{0, 0, kRight, kStart}, 0, 0, {5}},
    };
    for (const Step& s : steps) {
        h.services.calls.clear();
        frame(h, s.press);
        EXPECT_EQ(static_cast<std::int32_t>(h.work.pool(row, 5)), s.x);
        EXPECT_EQ(static_cast<std::int32_t>(h.work.pool(row, 6)), s.y);
        EXPECT_EQ(cues(h), s.cues);
    }
    for (const bool decide : {false, true}) {
        h.work.pool(row, 5) = 6;
        h.work.pool(row, 6) = 4;
        // Markers that no offset can equal, since offsets stay within 16 either way. If they are
        // still there after a cancel, nothing was written.
        h.career.factsWordA = 99;
        h.career.factsWordB = 98;
        h.services.calls.clear();
        frame(h, decide ? Press{kCross} : Press{0, kTriangle});
        EXPECT_EQ(cues(h), std::vector<std::int32_t>{decide ? 2 : 1});
        EXPECT_GT(untilOptions(h), 0);
        EXPECT_EQ(h.career.factsWordA, decide ? 6 : 99);
        EXPECT_EQ(h.career.factsWordB, decide ? 4 : 98);
        EXPECT_EQ(h.work.pool(row, 5), decide ? 6u : 0u) << "cancel takes the kept offsets back";
        EXPECT_EQ(h.work.pool(row, 0), 0u) << "set up afresh next time";
        EXPECT_EQ(h.work.word(12), 3u);
        h.work.word(12) = 3;
        // Opens the screen again from the list, which is already active, so that the decide pass
        // runs on the same harness after the cancel pass.
        frame(h, {kCross});
        for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) frame(h);
    }
}

// The other two ends of the range: left stops at -16 and down at 16, and
// both come back in by 2 (the tests above take right and up to theirs).
TEST(ScreenPosition, LeftAndDownStopAtTheirEndsOfTheRange) {
    MenuHarness h;
    openEntry(h, 3);
    const int row = 5;
    h.work.pool(row, 5) = static_cast<std::uint32_t>(-14);
    h.work.pool(row, 6) = 14;
    struct Step {
        std::uint16_t repeat;
        std::int32_t x, y;
        std::vector<std::int32_t> cues;
    };
    // At the ends, left and down are pressed together and then each alone, so a limit that held on
    // one axis only would show. The last step moves both back in by 2, to -14 and 14.
    const Step steps[] = {
        {kLeft | kDown, -16, 16, {4}}, {kLeft | kDown, -16, 16, {}}, {kLeft, -16, 16, {}},
        {kDown, -16, 16, {}},          {kRight | kUp, -14, 14, {4}},
    };
    for (const Step& s : steps) {
        h.services.calls.clear();
        frame(h, {0, 0, s.repeat});
        EXPECT_EQ(static_cast<std::int32_t>(h.work.pool(row, 5)), s.x);
        EXPECT_EQ(static_cast<std::int32_t>(h.work.pool(row, 6)), s.y);
        EXPECT_EQ(cues(h), s.cues);
    }
}

TEST(Brightness, DecideOrCancelLeavesAndChangesNothing) {
    for (const Press p : {Press{kCross}, Press{0, kTriangle}}) {
        MenuHarness h;
        openEntry(h, 4);
        // Set after the screen has opened, so these can't be values it took on arrival; any write
        // on leaving would show as a difference.
        h.career.optionBytes = {1, 2, 3, 4};
        h.career.factsWordA = 6;
        frame(h, p);
        EXPECT_EQ(h.work.word(10), p.decide != 0 ? 2u : 3u);
        EXPECT_GT(untilOptions(h), 0);
        EXPECT_EQ(h.work.word(12), 4u);
        EXPECT_EQ(h.work.word(1), 2u);
        EXPECT_EQ(h.career.optionBytes, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
        EXPECT_EQ(h.career.factsWordA, 6);
        EXPECT_TRUE(h.services.of(kLevel).empty());
    }
}

TEST(MusicPlayer, TheChoiceWrapsAndTheExitCarriesIt) {
    struct Case {
        std::vector<std::uint16_t> moves;
        std::uint32_t choice;
    };
    // The choice runs over 0, 1 and 2. Left from 0 gives 2, and three steps to the right come back
    // to 0.
    for (const Case& c : {Case{{}, 0}, Case{{kRight}, 1}, Case{{kRight, kRight}, 2}, Case{{kLeft}, 2},
                          Case{{kRight, kRight, kRight}, 0}}) {
        MenuHarness h;
        openEntry(h, 5);
        for (const std::uint16_t m : c.moves) frame(h, {0, 0, m});
        EXPECT_EQ(h.work.word(11), c.choice);
        // A standing answer of 0 keeps the exit waiting. The screen fades out and stays in state
        // 3, and its frames give an empty result until the answer becomes 1 below.
        h.services.standing[0x217678] = 0;
        frame(h, {kCross});
        MenuResult result;
        for (int i = 0; i < 40 && h.work.word(1) != 3; ++i) result = frame(h);
        ASSERT_EQ(h.work.word(1), 3u) << "waiting for the game";
        EXPECT_EQ(h.work.pool(7, 1), 8u);
        EXPECT_EQ(h.work.pool(7, 2), 1u);
        EXPECT_EQ(frame(h), MenuResult{});
        h.services.standing[0x217678] = 1;
        result = frame(h);
        EXPECT_EQ(result.kind, 2);
        EXPECT_EQ(result.word(1), 2u);
        EXPECT_EQ(result.word(2), c.choice);
        EXPECT_EQ(h.work.word(4), 5u);
        // All bits set, -1 as a signed number, marks the list as waiting; it is neither arriving
        // (0) nor active (2).
        EXPECT_EQ(h.work.word(1), 0xFFFFFFFFu) << "the options wait for the music player";
    }
}

TEST(MusicPlayer, DecideDuringTheFadeInIsAcceptedAndTheListComesBackOnItsEntry) {
    MenuHarness h;
    openOptions(h);
    h.work.word(12) = 5;
    frame(h, {kCross});
    ASSERT_EQ(h.work.word(4), 11u);
    // One frame of the fade-in runs first, so the cross falls in the middle of it. The fade word
    // then becomes 5, not the 2 that leaving a fully shown screen gives.
    frame(h);
    frame(h, {kCross});
    EXPECT_EQ(h.work.word(10), 5u) << "leaving from the fade-in";
    MenuResult result;
    for (int i = 0; i < 60 && result.kind == 0; ++i) result = frame(h);
    EXPECT_EQ(result.kind, 2);
    // A single queued 0 delays the return by one frame: the first frame leaves the list waiting,
    // and the second, with the queue used up, starts it again with the cursor on entry 5.
    h.services.queued[0x24C838] = {0};
    frame(h);
    EXPECT_EQ(h.work.word(1), 0xFFFFFFFFu) << "the game is not back yet";
    frame(h);
    EXPECT_EQ(h.work.word(1), 0u);
    EXPECT_EQ(h.work.word(12), 5u) << "the cursor on the music player";
}

} // namespace
} // namespace varnel::ui::menu
