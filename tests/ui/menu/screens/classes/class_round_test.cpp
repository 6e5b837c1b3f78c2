// The grand prix's class and round choice: the list page's and class page's
// timing and refusals, the class wheel, the rounds page, the random class
// row, and the hand-over to the runner.

#include "ui/menu/screens/classes/class_round.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

namespace varnel::ui::menu::screens {
namespace class_round_test {

// The harness with an even ease curve, as every page's timing reads it.
struct Harness : test::menu::MenuHarness {
    // Being in the constructor, the curve is set before a test body runs its first frame, so the
    // frame counts below hold for every harness made here.
    Harness() { setEvenEaseCurve(); }
};
using MenuHarness = Harness;

// Each pad value is one bit of a pad word. frame() puts it in the decide, cancel, repeat or
// pressed word, and the same bit in another word is a different input to the page.
constexpr std::uint16_t kDecide = 0x40;
constexpr std::uint16_t kCancel = 0x10;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint32_t kCueRoutine = 0x2A0440;

// The screen's row is looked up by name at each call, so the tests keep working if the registry's
// order changes.
std::size_t row() { return findScreenRowByName("select_class_round"); }

// The byte is an offset from the start of the career object, written past its type. In these tests
// byte 27 holds how many classes are open, and byte 28 how many list entries follow entry 0: 2
// gives three entries, 0 gives no list page.
void setCareer(test::menu::MenuHarness& h, std::size_t byte, std::uint8_t value) {
    reinterpret_cast<std::uint8_t*>(&h.career)[byte] = value;
}
std::uint8_t careerAt(MenuHarness& h, std::size_t byte) { return reinterpret_cast<std::uint8_t*>(&h.career)[byte]; }

// The order of the fields matters, because the tests fill them by position: {kDecide} is a decide,
// {0, kCancel} a cancel, {0, 0, x} a repeat and {0, 0, 0, x} a fresh press.
struct Press {
    std::uint16_t decide = 0;
    std::uint16_t cancel = 0;
    std::uint16_t repeat = 0;
    std::uint16_t pressed = 0;
};

// Runs the screen for exactly one frame. The pad is filled after newFrame() and emptied after the
// page has run, so a press lasts one frame and a held button has to be passed again.
void frame(MenuHarness& h, Press press = {}) {
    h.newFrame();
    h.pads[0].decide = press.decide;
    h.pads[0].cancel = press.cancel;
    h.pads[0].repeat = press.repeat;
    h.pads[0].pressed = press.pressed;
    selectClassRound(h.kit, row());
    h.pads[0] = {};
}

// Reads one word of this screen's own pool, which is kept apart from the numbered work words that
// the pages share with the runner.
std::uint32_t pool(MenuHarness& h, std::size_t i) { return h.work.pool(static_cast<int>(row()), i); }

// Frames until the fade-in is over.
void fadeIn(MenuHarness& h) {
    // Word 10 is the phase: 0 while fading in, 1 when active, 2 while fading out. The limit of 64
    // frames ends the loop if the phase never changes, and the assertion then reports it. A failed
    // ASSERT leaves only this helper, not the test that called it.
    for (int i = 0; i < 64 && h.work.word(10) == 0; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
}

// The class page of an entry, active (phase 1) at page counter `a`.
void classPageAt(MenuHarness& h, std::uint32_t entry, std::uint32_t a, std::uint32_t cls = 0) {
    // Jumps straight to the page instead of playing up to it. Word 2 is the page state: 0 list, 1
    // leaving the list, 2 class page, 3 leaving it, 4 rounds, 5 confirmed. Word 12 is the entry,
    // word 6 the wheel's position from 0, and word 7 the page counter that the timing rules read.
    h.work.word(10) = 1;
    h.work.word(2) = 2;
    h.work.word(12) = entry;
    h.work.word(6) = cls;
    h.work.word(7) = a;
}

// The half-word is widened with its sign, so a stored 0xFFFF reads as -1 and not as 65535.
std::int32_t classWordOf(MenuHarness& h) { return static_cast<std::int16_t>(h.kit.readHalfAt(kClassWord)); }

// Only the first argument of a recorded call is compared. The check for an empty argument list
// must come first, since args[0] is read right after it.
bool cuePlayed(MenuHarness& h, std::int32_t cue) {
    for (const auto& call : h.services.of(kCueRoutine))
        if (!call.args.empty() && call.args[0] == cue) return true;
    return false;
}

TEST(ClassListPage, DecideCountsAfterTwentyFramesAndASecondDecideSkipsTheLeave) {
    MenuHarness h;
    setCareer(h, 28, 2);
    fadeIn(h);
    // Decide is judged on the counter as the frame finds it, and the counter goes up afterwards.
    // So 19 is refused and becomes 20, and the next frame's decide is taken.
    h.work.word(7) = 19;
    frame(h, {kDecide});
    EXPECT_EQ(h.work.word(2), 0u) << "decide at word 7 = 19 is ignored";
    frame(h, {kDecide});
    EXPECT_EQ(h.work.word(2), 1u);
    // The leave starts at 100 and is counted once in the same frame, hence 101. The second decide
    // likewise jumps to 160 and reads back as 161.
    EXPECT_EQ(h.work.word(7), 101u);
    frame(h);
    EXPECT_EQ(h.work.word(2), 1u);
    frame(h, {kDecide});
    EXPECT_EQ(h.work.word(2), 2u);
    EXPECT_EQ(h.work.word(7), 161u);
}

// Every shadowed text of the list page is drawn first, then its shadow two
// units right and down in colour word 246; the headings are faded labels,
// the entries plain texts under their words faded once.
TEST(ClassListPage, TextsComeBeforeTheirShadowsAndTheEntriesArePlainTexts) {
    MenuHarness h;
    setCareer(h, 28, 2);
    fadeIn(h);
    frame(h);
    namespace kinds = kit::kinds;
    std::size_t fadedLabels = 0, pairs = 0;
    const std::vector<kit::CallRecord>& calls = h.trace.calls;
    // The seven faded labels are one title without a shadow and three headings drawn twice: 1 + 3
    // * 2.
    for (const kit::CallRecord& r : calls) fadedLabels += r.kind == kinds::drawFadedText ? 1 : 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != kinds::drawText) continue;
        // A shadow: a text drawn again at +2, +2 after the same text.
        for (std::size_t j = i + 1; j < calls.size(); ++j) {
            // Only the next plain text after record i is compared, whatever other records lie
            // between, because the break below ends the search there. A shadow drawn later than
            // that would not be paired, so the count of pairs also checks that each shadow follows
            // its text directly.
            if (calls[j].kind != kinds::drawText) continue;
            if (calls[j].args[3] == calls[i].args[3]) {
                EXPECT_EQ(calls[j].args[1], calls[i].args[1] + 2) << "record " << j;
                EXPECT_EQ(calls[j].args[2], calls[i].args[2] + 2) << "record " << j;
                // Colour word n lies at work word 138 + n, so colour word 246 is work word 384.
                EXPECT_EQ(static_cast<std::uint32_t>(calls[j].args[4]), h.work.word(138 + 246)) << "record " << j;
                ++pairs;
                // Moving i onto the shadow keeps it from being taken as the first text of another
                // pair.
                i = j;
            }
            break;
        }
    }
    EXPECT_EQ(pairs, 6u) << "three headings and three entries";
    EXPECT_EQ(fadedLabels, 7u) << "the title and the headings' texts and shadows only";
}

TEST(ClassListPage, TheLeaveEndsOnTheClassPageAfterSixtyFrames) {
    MenuHarness h;
    setCareer(h, 28, 1);
    fadeIn(h);
    h.work.word(7) = 40;
    frame(h, {kDecide});
    int frames = 0;
    while (h.work.word(2) == 1 && frames < 100) {
        frame(h);
        ++frames;
    }
    // The decide leaves the counter at 101. After 59 more frames it is 160, and the sixtieth frame
    // finds that value and changes the page.
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(h.work.word(2), 2u);
    EXPECT_EQ(pool(h, class_pool::promptTimer), 0u);
}

TEST(ClassPage, WithoutAListTheFirstActiveFrameOpensEntryZerosClassPage) {
    MenuHarness h;
    setCareer(h, 26, 2);
    setCareer(h, 28, 0);
    for (int i = 0; i < 64 && h.work.word(2) != 2; ++i) frame(h);
    EXPECT_EQ(h.work.word(2), 2u);
    EXPECT_EQ(h.work.word(12), 0u);
    EXPECT_EQ(h.work.word(15), 8u);
    EXPECT_EQ(h.work.word(3), 3u);
    // Here the counter reads 160, not the 161 seen after a skipped leave, so the frame that opens
    // the page has not counted yet.
    EXPECT_EQ(h.work.word(7), 160u);
}

TEST(ClassPage, ALockedClassIsRefusedWithItsSoundAndPrompt) {
    MenuHarness h;
    setCareer(h, 27, 1);
    setCareer(h, 28, 1);
    // The wheel position 1 stands for class 2, while byte 27 opens one class only, so position 0
    // is the last one that may be chosen.
    classPageAt(h, 1, 250, 1); // class 2, only class 1 open
    frame(h, {kDecide});
    EXPECT_TRUE(cuePlayed(h, 565));
    EXPECT_EQ(h.work.word(15), 5u);
    // The timer starts at -120 and runs up towards 0, and the refusal prompt stays while it is
    // negative. It is stored unsigned, so it has to be cast back before the comparison.
    EXPECT_EQ(static_cast<std::int32_t>(pool(h, class_pool::promptTimer)), -120);
    EXPECT_EQ(h.work.word(2), 2u);
    EXPECT_EQ(h.kit.readHalfAt(kClassWord), 0u) << "the class half-word is not written";
    // The prompt comes back once the 120 frames have passed.
    for (int i = 0; i < 121; ++i) frame(h);
    // This comes to 24, the normal prompt for entry 1, in place of the refusal's 5.
    EXPECT_EQ(h.work.word(15), static_cast<std::uint32_t>(11 * 1 + 13 + 0));
}

// A class not open shows its emblem, then the notice over the dim name: the
// notice's faded text comes after the emblem's sprite and before the name.
TEST(ClassPage, ALockedClassDrawsItsEmblemThenTheNoticeThenItsName) {
    MenuHarness h;
    setCareer(h, 27, 1);
    setCareer(h, 28, 1);
    classPageAt(h, 1, 250, 1); // class 2, only class 1 open
    frame(h);
    const auto& calls = h.trace.calls;
    // Gives the place of the first matching record, or -1 if there is none. The three ASSERT_GE
    // checks must precede the order checks, since a missing record at -1 would otherwise pass as
    // coming before the others.
    const auto indexOf = [&](auto match) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (match(calls[i])) return static_cast<std::ptrdiff_t>(i);
        return std::ptrdiff_t{-1};
    };
    const std::ptrdiff_t emblem = indexOf([](const kit::CallRecord& r) {
        return r.kind == kit::kinds::drawSprite && r.args[0] == 220 && r.args[1] == 180 && r.args[2] == 183;
    });
    const std::ptrdiff_t notice = indexOf([](const kit::CallRecord& r) {
        return r.kind == kit::kinds::drawFadedText && r.args[0] == 6 && r.args[1] == 284 && r.args[2] == 187;
    });
    // The name is matched without its x position, unlike the emblem and the notice, which are
    // matched on both coordinates.
    const std::ptrdiff_t name = indexOf([](const kit::CallRecord& r) {
        return r.kind == kit::kinds::drawFadedText && r.args[0] == 2 && r.args[2] == 184;
    });
    ASSERT_GE(emblem, 0);
    ASSERT_GE(notice, 0) << "the notice of a class not open";
    ASSERT_GE(name, 0);
    EXPECT_LT(emblem, notice);
    EXPECT_LT(notice, name);
}

TEST(ClassPage, TheWheelWrapsBothWaysWithTheRepeatWordOnlyBetween220And299) {
    struct Case {
        std::uint32_t a;
        std::uint32_t from;
        std::uint16_t repeat;
        std::uint32_t to;
    };
    // With four classes open the positions are 0 to 3, so down from 3 gives 0 and up from 0 gives
    // 3. The value a is the counter as the wheel sees it, after the frame's count: 219 is one too
    // early, while 298 and 299 still turn the wheel.
    const std::array<Case, 6> cases = {{
        {250, 3, kDown, 0},
        {250, 0, kUp, 3},
        {250, 1, kDown, 2},
        {219, 1, kDown, 1},
        {298, 1, kUp, 0},
        {299, 1, kUp, 0},
    }};
    for (const Case& c : cases) {
        MenuHarness h;
        setCareer(h, 27, 4);
        setCareer(h, 28, 1);
        classPageAt(h, 1, c.a - 1, c.from); // the input step advances word 7 first
        frame(h, {0, 0, c.repeat});
        EXPECT_EQ(h.work.word(6), c.to) << "a " << c.a << " from " << c.from;
    }
}

TEST(ClassPage, DecideCountsAfter180AndWritesTheChoice) {
    struct Case {
        std::uint32_t entry;
        std::uint32_t cls;
        std::int32_t written;
    };
    // The written class depends on the entry: entry 0 writes 0, entry 1 writes the wheel position
    // plus one (2 gives 3), and entry 2 writes 5. The list word only tells entry 0 from the
    // others.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 2, 3}, Case{2, 0, 5}}) {
        MenuHarness h;
        setCareer(h, 27, 4);
        setCareer(h, 28, 2);
        classPageAt(h, c.entry, 180, c.cls);
        frame(h, {kDecide});
        EXPECT_EQ(h.work.word(2), 2u) << "decide at word 7 = 180";
        frame(h, {kDecide});
        EXPECT_EQ(h.work.word(2), 3u);
        // The leave starts at 300 and is counted once in the same frame.
        EXPECT_EQ(h.work.word(7), 301u);
        EXPECT_EQ(classWordOf(h), c.written);
        EXPECT_EQ(h.kit.readHalfAt(kClassListWord), c.entry != 0 ? 1u : 0u);
    }
}

TEST(ClassPage, TheRoundsPageOpensAt400OrOnADecidePast320) {
    MenuHarness h;
    setCareer(h, 28, 1);
    classPageAt(h, 0, 181);
    frame(h, {kDecide});
    ASSERT_EQ(h.work.word(2), 3u);
    // The counter is moved by hand to the last value that still refuses a decide. That frame
    // counts it to 321, which is why the same press works one frame later.
    h.work.word(7) = 320;
    frame(h, {kDecide});
    EXPECT_EQ(h.work.word(2), 3u) << "word 7 = 320 is not past 320";
    frame(h, {kDecide});
    EXPECT_EQ(h.work.word(2), 4u);
    EXPECT_EQ(h.work.word(7), 401u);

    MenuHarness waited;
    setCareer(waited, 28, 1);
    classPageAt(waited, 0, 181);
    frame(waited, {kDecide});
    int frames = 0;
    while (waited.work.word(2) == 3 && frames < 200) {
        frame(waited);
        ++frames;
    }
    EXPECT_EQ(waited.work.word(2), 4u);
    // The decide leaves the counter at 301, so 99 frames bring it to 400 and the hundredth finds
    // it there and opens the rounds page.
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(waited.work.word(123), 1u) << "the random class row is built on the way";
}

TEST(ClassPage, CancelLeavesForTheModeListWithoutAListElseReturnsToIt) {
    // The value goes into career byte 28, so 0 means there is no list page to go back to and 1
    // means there is one.
    for (std::uint8_t extra : {0, 1}) {
        MenuHarness h;
        setCareer(h, 28, extra);
        h.work.word(69) = 77;
        classPageAt(h, 0, 200);
        // Word 0 starts at 5 so that leaving, which sets it to 4, can be told from staying on the
        // screen.
        h.work.word(0) = 5;
        frame(h, {0, kCancel});
        if (extra == 0) {
            EXPECT_EQ(h.work.word(4), 26u);
            EXPECT_EQ(h.work.word(0), 4u);
        } else {
            EXPECT_EQ(h.work.word(2), 0u);
            EXPECT_EQ(h.work.word(7), 1u) << "back on the list page at 0, counted once";
            EXPECT_EQ(h.work.word(0), 5u);
        }
    }
}

TEST(ClassListPage, CancelLeavesForTheModeListButOnlyReturnsDuringTheLeave) {
    MenuHarness h;
    setCareer(h, 28, 1);
    h.work.word(10) = 1;
    h.work.word(2) = 1;
    // A counter of 120 lies inside the leave, which runs from 100 to 160, so this cancel undoes
    // the decide and does not leave the screen.
    h.work.word(7) = 120;
    h.work.word(0) = 5;
    frame(h, {0, kCancel});
    EXPECT_EQ(h.work.word(2), 0u);
    EXPECT_EQ(h.work.word(0), 5u) << "a cancel in the leaving frames stays on the screen";
    // The cancel right after the return already counts. The wait of twenty frames that holds back
    // a decide on this page does not apply to it.
    frame(h, {0, kCancel});
    EXPECT_EQ(h.work.word(4), 26u);
    EXPECT_EQ(h.work.word(0), 4u);
}

// The entry's emblem pair on the leaving list page and on the class page:
// the white one at (122, 145) first,
// then its shadow two units right and down in colour word 246, so the
// shadow ends over the emblem as the game draws it.
TEST(ClassPages, TheEmblemIsDrawnBeforeItsShadow) {
    // The emblem is recorded as a raw game call, so its values are read by argument place: 17 is
    // the position with y in the high half and x in the low half, and 19 is the colour. For (122,
    // 145) argument 17 is 145 * 65536 + 122 = 9502842.
    constexpr std::uint32_t kEmblemRoutine = 0x24C208;
    struct Case {
        const char* page;
        std::uint32_t state;
        std::uint32_t a;
    };
    // Both pages are tried at a counter where the emblem shows: 120 inside the list page's leave,
    // and 250 on the class page.
    for (const Case& c : {Case{"leaving list page", 1, 120}, Case{"class page", 2, 250}}) {
        MenuHarness h;
        setCareer(h, 27, 4);
        setCareer(h, 28, 2);
        *h.kit.colourWord(251) = 0x7F0000FFu;
        *h.kit.colourWord(246) = 0x7F00FF00u;
        h.work.word(10) = 1;
        h.work.word(2) = c.state;
        h.work.word(12) = 2;
        h.work.word(7) = c.a;
        frame(h);
        const auto emblems = h.gameCallsOf(kEmblemRoutine);
        ASSERT_EQ(emblems.size(), 2u) << c.page;
        EXPECT_EQ(emblems[0].args[17], (145 << 16) | 122) << c.page;
        // The mask drops the top byte of the colour, so only the marker colours set above are
        // compared: one for the emblem, the other for its shadow.
        EXPECT_EQ(static_cast<std::uint32_t>(emblems[0].args[19]) & 0xFFFFFFu, 0x0000FFu) << c.page;
        EXPECT_EQ(emblems[1].args[17], (147 << 16) | 124) << c.page;
        EXPECT_EQ(static_cast<std::uint32_t>(emblems[1].args[19]) & 0xFFFFFFu, 0x00FF00u) << c.page;
        for (const auto& emblem : emblems) EXPECT_EQ(emblem.args[18], (2 | 0x4000) << 8) << c.page;
    }
}

// ---- the random class row

TEST(RandomClassRow, FourDistinctGroupsOfSixWithGroupFiveOnItsFirstTime) {
    std::set<std::uint32_t> rows;
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        MenuHarness h;
        // Each group k has a record of 36 bytes: a count, here 3, and then its times. The times
        // are 10 * k + 1 to 10 * k + 3, so a time shows which group it was taken from; group 4 has
        // 41, 42 and 43.
        for (std::uint32_t k = 0; k < 6; ++k) {
            h.exe.setByte(0x30527A + 36 * k, 3);
            for (std::uint32_t v = 0; v < 3; ++v)
                h.exe.setByte(0x30527B + 36 * k + v, static_cast<std::uint8_t>(10 * k + v + 1));
        }
        // Only the low half of word 66 feeds the shuffle. As 7919 is odd, the 300 seeds give 300
        // different low halves, and the constant merely fills the high half.
        h.work.word(66) = seed * 7919u + 0xABCD0000u;
        shuffleRandomRow(h.kit);
        std::set<std::uint32_t> groups;
        std::uint32_t packed = 0;
        for (std::size_t r = 0; r < 4; ++r) {
            const std::uint32_t k = h.work.word(124 + r);
            ASSERT_LT(k, 6u);
            groups.insert(k);
            const std::uint32_t time = h.work.word(128 + r);
            if (k == 5) {
                // Group 5 must take its first time, 10 * 5 + 1 = 51, where the other groups may
                // take any of their three.
                EXPECT_EQ(time, 51u);
            }
            EXPECT_GE(time, 10 * k + 1);
            EXPECT_LE(time, 10 * k + 3);
            // Packs the row into one number, three bits for each group. This works because a group
            // is below 8, and it keeps the order, so the same groups in another order count as
            // another row.
            packed = packed * 8 + k;
        }
        EXPECT_EQ(groups.size(), 4u);
        EXPECT_EQ(h.work.word(123), 1u);
        rows.insert(packed);
    }
    EXPECT_GT(rows.size(), 50u) << "the row depends on the seed";
}

TEST(RandomClassRow, OneSeedGivesOneRowAndLeavesTheSeedAfterEightDraws) {
    MenuHarness a;
    MenuHarness b;
    a.work.word(66) = 0x12345678;
    b.work.word(66) = 0x99995678; // only the low half counts
    shuffleRandomRow(a.kit);
    shuffleRandomRow(b.kit);
    // Word 123 is the flag that a row exists, 124 to 127 are the groups and 128 to 131 their
    // times.
    for (std::size_t i = 123; i <= 131; ++i) EXPECT_EQ(a.work.word(i), b.work.word(i)) << "word " << i;
    std::uint32_t seed = 0x5678;
    for (int i = 0; i < 8; ++i) seed = seed * 1103515245u + 12345u;
    // The generator starts from the low half of word 66 and leaves its full 32-bit state in word
    // 65, wrapping on overflow. An extra or a missing draw would change this value.
    EXPECT_EQ(a.work.word(65), seed);
}

// ---- the rounds page

void roundsPageAt(MenuHarness& h, std::uint32_t entry, std::uint32_t a, std::int32_t cls, std::uint32_t cursor = 0) {
    // Opens the rounds page without the class page before it. The class therefore has to be
    // written to its half-word here, since the page reads it from there and not from the cursor in
    // word 6.
    h.work.word(10) = 1;
    h.work.word(2) = 4;
    h.work.word(12) = entry;
    h.work.word(6) = cursor;
    h.work.word(7) = a;
    h.kit.writeHalfAt(kClassWord, static_cast<std::uint32_t>(cls));
}

TEST(RoundsPage, DownSkipsToTheEndOfTheRoundsShowingOnlyBefore420) {
    struct Case {
        std::uint32_t a; // after the frame's increment
        std::uint32_t after;
    };
    // A round takes 500 counts, and a press before count 420 of its span jumps to 420. So 600, at
    // 100 within round 1, goes to 500 + 420 = 920, and 1419 goes to 1420. At 920 and 921 nothing
    // is skipped.
    for (const Case& c : {Case{600, 920}, Case{920, 920}, Case{921, 921}, Case{1419, 1420}, Case{1000, 1420}}) {
        MenuHarness h;
        roundsPageAt(h, 0, c.a - 1, 0);
        frame(h, {0, 0, 0, kDown});
        EXPECT_EQ(h.work.word(7), c.after) << "a " << c.a;
    }
}

TEST(RoundsPage, ClassFourShowsOneRoundAtAlphaNinety) {
    MenuHarness h;
    h.setEvenEaseCurve();
    // The table has 16 bytes for each class, one word for each of its four rounds, so this sets
    // the group of class 4's first round.
    h.exe.setWord(0x305368 + 16 * 4, 2);
    roundsPageAt(h, 1, 1999, 4, 3);
    frame(h);
    std::vector<std::int32_t> pictures;
    for (const auto& record : h.trace.calls)
        if (record.kind == 4 && record.args[0] >= 34 && record.args[0] <= 40) pictures.push_back(record.args[0]);
    // Comparing the whole list checks the number of pictures as well: a second round on show would
    // add another entry.
    EXPECT_EQ(pictures, std::vector<std::int32_t>{36});
    bool ninety = false;
    for (const auto& record : h.trace.calls)
        if (record.kind == 4 && record.args[0] == 36)
            for (int i = 0; i < 8; ++i)
                if (static_cast<std::uint32_t>(record.args[i]) == (90u << 24 | 0x808080u)) ninety = true;
    EXPECT_TRUE(ninety);
}

TEST(RoundsPage, DecideConfirmsAndCancelOnlyBeforeIt) {
    MenuHarness h;
    roundsPageAt(h, 0, 450, 0);
    frame(h, {kDecide});
    EXPECT_EQ(h.work.word(2), 5u);
    // Word 8 counts the frames since the decide. It goes on to 2 below, which shows that the
    // ignored cancel does not stop the hand-over.
    EXPECT_EQ(h.work.word(8), 1u);
    EXPECT_TRUE(cuePlayed(h, 11));
    frame(h, {0, kCancel});
    EXPECT_EQ(h.work.word(2), 5u);
    EXPECT_EQ(h.work.word(8), 2u);

    MenuHarness back;
    roundsPageAt(back, 0, 450, 0);
    frame(back, {0, kCancel});
    EXPECT_EQ(back.work.word(2), 2u);
    EXPECT_EQ(back.work.word(7), 161u);
    EXPECT_EQ(static_cast<std::int32_t>(back.work.pool(static_cast<int>(row()), class_pool::promptTimer)), -1);
}

TEST(RoundsPage, TheRandomRowsShownRoundIsKeptInTheCareer) {
    MenuHarness h;
    h.setEvenEaseCurve();
    // Five open classes together with the flag in word 123 make class 3 take its rounds from the
    // random row. With fewer open it would use its own table row.
    setCareer(h, 27, 5);
    h.work.word(123) = 1;
    for (std::size_t r = 0; r < 4; ++r) {
        h.work.word(124 + r) = static_cast<std::uint32_t>(r + 1);
        h.work.word(128 + r) = static_cast<std::uint32_t>(20 + r);
    }
    roundsPageAt(h, 1, 499, 3, 2);
    // Round i is fully on show while (a - 500 i + 3120) mod 2000 > 1580.
    std::array<int, 4> seen{};
    // The cycle is 2000 counts long, four rounds of 500, so this many frames bring each round on
    // show.
    for (int f = 0; f < 2000; ++f) {
        frame(h);
        const auto a = static_cast<std::int32_t>(h.work.word(7));
        for (int i = 0; i < 4; ++i)
            if ((a - 500 * i + 3120) % 2000 > 1580) {
                // The career byte holds the group plus 7, and the next byte the time as it is:
                // round 2 has group 3 and time 22, stored as 10 and 22.
                EXPECT_EQ(careerAt(h, 8848), i + 1 + 7) << "a " << a;
                EXPECT_EQ(careerAt(h, 8849), 20 + i) << "a " << a;
                EXPECT_EQ(h.work.word(15), static_cast<std::uint32_t>(11 * 2 + i + 20));
                seen[static_cast<std::size_t>(i)] += 1;
            }
    }
    for (int n : seen) EXPECT_GT(n, 0);
}

// ---- the hand-over

TEST(ClassRoundHandOver, WordEightAtSixtyFadesOutAndHandsOverOnce) {
    struct Case {
        std::int32_t cls;
        std::uint8_t open;
        std::uint32_t row;
        std::uint32_t reverse;
    };
    // Row 6 stands for the random row, used for class 3 once five classes are open; with four open
    // it uses its own row 3. Only class 3 is reversed.
    for (const Case& c : {Case{3, 5, 6, 1}, Case{3, 4, 3, 1}, Case{4, 5, 4, 0}, Case{0, 5, 0, 0}, Case{5, 5, 5, 0}}) {
        MenuHarness h;
        setCareer(h, 27, c.open);
        for (std::uint32_t r = 0; r < 6; ++r) {
            h.exe.setWord(0x305368 + 16 * r, 100 + r);
            h.exe.setWord(0x3053D8 + 16 * r, 200 + r);
        }
        h.work.word(123) = 1;
        // These are the first round's group and time in the random row, numbered 100 + 6 and 200 +
        // 6 so that one formula below checks all the cases.
        h.work.word(124) = 106;
        h.work.word(128) = 206;
        // Two career pairs are prepared: (94, 95) with an empty second byte and (97, 98) with a
        // filled one. Class 4 alone fills the empty one.
        setCareer(h, 94, 2);
        setCareer(h, 97, 2);
        setCareer(h, 98, 3);
        // The round starts at 2 so that the reset to 0 at the hand-over can be seen.
        h.kit.writeHalfAt(kRoundWord, 2);
        roundsPageAt(h, 1, 450, c.cls);
        frame(h, {kDecide});
        int frames = 1;
        int handOvers = 0;
        bool fadeBefore60 = false;
        while (frames < 200 && handOvers == 0) {
            // The phase is read before the frame runs, so a fade that began too early is caught
            // together with the word 8 value that belongs to it.
            const bool fading = h.work.word(10) == 2;
            if (fading && h.work.word(8) < 60) fadeBefore60 = true;
            frame(h);
            ++frames;
            // The flag has to be looked at after every frame, because the next frame clears it
            // again.
            if (pool(h, class_pool::chosen) == 1) ++handOvers;
        }
        ASSERT_EQ(handOvers, 1);
        EXPECT_FALSE(fadeBefore60);
        EXPECT_EQ(pool(h, class_pool::group), 100 + c.row);
        EXPECT_EQ(pool(h, class_pool::timeOfDay), 200 + c.row);
        EXPECT_EQ(pool(h, class_pool::reverse), c.reverse);
        EXPECT_EQ(h.kit.readHalfAt(kRoundWord), 0u);
        EXPECT_EQ(h.work.word(2), 0u);
        EXPECT_EQ(h.work.word(10), 0u);
        EXPECT_EQ(careerAt(h, 95), c.cls == 4 ? 1 : 0) << "pair (94, 95)";
        EXPECT_EQ(careerAt(h, 98), 3) << "a pair whose second byte is set stays";
        frame(h);
        EXPECT_EQ(pool(h, class_pool::chosen), 0u) << "the chosen flag lasts one frame";
    }
}

} // namespace class_round_test
} // namespace varnel::ui::menu::screens
