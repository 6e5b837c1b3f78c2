// The VS course page and race options page: which courses each race kind
// stops on, the variant step's landing, course 6's fixed variant, and the
// options page's edits and moves.

#include "ui/menu/screens/vs/vs_race_pages.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include "support/menu_harness.hpp"
#include "vs_pads.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace varnel::ui::menu::screens {
namespace vs_race_pages_test {

using test::menu::MenuHarness;

using namespace vs_pads;

using Page = std::int32_t (*)(kit::Kit&, VsBytes);

// Drives the VS course page and race options page one frame at a time over the raw bytes and words
// of the VS pool, and checks what they leave there. A test stores settings bytes first and runs
// the page with an idle pad, which takes them into the words it shows; button presses follow, one
// per frame. Pad 0 is cleared after the page has run, so a press lasts a single frame. Every case
// builds its own harness, so no pool or availability bytes carry over. A page that has finished
// answers 1, with the next state already in the pool.
std::int32_t frame(MenuHarness& h, Page page, VsBytes pool, std::uint16_t buttons = 0) {
    press(h, 0, buttons);
    h.newFrame();
    const std::int32_t answer = page(h.kit, pool);
    h.pads[0] = {};
    return answer;
}

// Sub-state 2 is where the course page takes moves, and it needs some idle frames to get there.
// The limit of 80 turns a page that does not open into a failure instead of an endless loop.
// ASSERT_EQ returns from this helper alone, so the calling test runs on after a failure here.
void openCoursePage(MenuHarness& h, VsBytes pool) {
    for (int i = 0; i < 80 && pool.byte(vs_at::subState) != 2; ++i) frame(h, vsCoursePage, pool);
    ASSERT_EQ(pool.byte(vs_at::subState), 2);
}

TEST(VsCoursePage, EachRaceKindStopsOnItsOwnCourses) {
    for (const std::uint8_t kind : {0, 1}) {
        MenuHarness h;
        // Kind 1 searches these availability bytes, one per course and shared by both sets:
        // courses 2 and 4 also open codes 2 + 7 = 9 and 4 + 7 = 11. Kind 0 is given the same
        // bytes, and its stops must not depend on them.
        h.exe.setByte(0x3142E8 + 2, 1);
        h.exe.setByte(0x3142E8 + 4, 1);
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, kind);
        // Kind 0 keeps its course code in byte 40 and kind 1 in byte 44, hence the step of 4.
        pool.setByte(40 + 4 * kind, 2);
        openCoursePage(h, pool);
        std::set<std::uint32_t> stops;
        // Kind 0 has ten stops, so fifteen steps one way go right round the ring and reach the
        // starting code 2 again before the fifteen steps back.
        for (int i = 0; i < 30; ++i) {
            frame(h, vsCoursePage, pool, i < 15 ? kRight : kLeft);
            stops.insert(pool.word(223));
        }
        if (kind == 0)
            EXPECT_EQ(stops, (std::set<std::uint32_t>{0, 1, 2, 4, 6, 7, 8, 9, 11, 13})) << "never 3 or 5 of a set";
        else
            EXPECT_EQ(stops, (std::set<std::uint32_t>{2, 4, 9, 11})) << "only the available courses";
    }
}

TEST(VsCoursePage, TheVariantStepLandsOnAnAvailableVariantAndCourseSixKeepsItsOwn) {
    struct Case {
        std::uint8_t code;
        std::uint8_t stored;
        std::vector<std::uint8_t> available;
        std::uint32_t landed;
        std::uint32_t afterRight;
    };
    // Code 1 has variant 0 stored but just 2 available, so it lands on 2 and a right press comes
    // back to 2. Code 8 has 2 stored with 0 and 1 available: the search wraps from 2 to 0, and
    // right then gives 1.
    for (const Case& c : {Case{1, 0, {2}, 2, 2}, Case{8, 2, {0, 1}, 0, 1}, Case{6, 1, {1}, 1, 1}}) {
        MenuHarness h;
        // A row of three bytes per course, one per variant. Taking the code modulo 7 makes both
        // sets share rows: code 8 is course 1 and uses bytes 3 to 5, as code 1 does.
        for (const std::uint8_t v : c.available) h.exe.setByte(0x3142D0 + 3 * (c.code % 7u) + v, 1);
        VsBytes pool{vsPool(h.work)};
        pool.setByte(40, c.code);
        pool.setByte(41, c.stored);
        openCoursePage(h, pool);
        frame(h, vsCoursePage, pool, kCross);
        EXPECT_EQ(pool.byte(40), c.code) << "decide stores the course";
        // The variant takes input from sub-state 4 on, so the right press below has to wait for
        // it.
        for (int i = 0; i < 30 && pool.byte(vs_at::subState) != 4; ++i) frame(h, vsCoursePage, pool);
        ASSERT_EQ(pool.byte(vs_at::subState), 4);
        EXPECT_EQ(pool.word(224), c.landed) << int(c.code);
        frame(h, vsCoursePage, pool, kRight);
        EXPECT_EQ(pool.word(224), c.afterRight) << int(c.code);
        const bool arrows = !h.recordsOf(kit::kinds::drawArrow).empty();
        EXPECT_EQ(arrows, c.code % 7 != 6) << int(c.code);
        if (c.code % 7 == 6) {
            EXPECT_EQ(pool.byte(vs_at::background), 12);
        }
        frame(h, vsCoursePage, pool, kCross);
        EXPECT_EQ(pool.byte(41), c.afterRight);
        EXPECT_EQ(frame(h, vsCoursePage, pool), 1);
        EXPECT_EQ(pool.byte(vs_at::nextState), 3);
    }
}

TEST(VsRaceOptionsPage, EditsWrapAndAMoveResetsTheBar) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t stored;
        std::uint16_t way;
        std::uint32_t want;
    };
    // Kind 0's value runs over 1..9 and kind 1's over 0..2, so 9 goes right to 1 while 2 goes
    // right to 0.
    for (const Case c : {Case{0, 9, kRight, 1}, Case{0, 1, kLeft, 9}, Case{1, 2, kRight, 0}, Case{1, 0, kLeft, 2}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, c.kind);
        pool.setByte(c.kind == 0 ? 42 : 46, c.stored);
        // The idle first frame loads the stored byte into the word that the edit then changes.
        frame(h, vsRaceOptionsPage, pool);
        frame(h, vsRaceOptionsPage, pool, c.way);
        EXPECT_EQ(pool.word(c.kind == 0 ? 216 : 218), c.want) << int(c.kind) << " " << int(c.stored);
        // The bar has to be above 0 before the move, or the 0 after it would prove nothing.
        frame(h, vsRaceOptionsPage, pool);
        EXPECT_GT(pool.word(220), 0u);
        frame(h, vsRaceOptionsPage, pool, kDown);
        EXPECT_EQ(pool.word(219), 1u);
        EXPECT_EQ(pool.word(220), 0u) << "a move restarts the bar";
        EXPECT_EQ(pool.byte(vs_at::arrowLeft) + pool.byte(vs_at::arrowRight), 0);
        // A second move down reaches the last row, where cross decides; the answer 1 is read on
        // the frame after the press.
        frame(h, vsRaceOptionsPage, pool, kDown);
        frame(h, vsRaceOptionsPage, pool, kCross);
        EXPECT_EQ(frame(h, vsRaceOptionsPage, pool), 1);
        EXPECT_EQ(pool.byte(vs_at::nextState), 4);
        EXPECT_EQ(pool.byte(c.kind == 0 ? 42 : 46), c.want) << "decide on the last row stores the values";
    }
}

// The options page's caption is the course's name, the string leading its
// course row, of the race kind's course.
TEST(VsRaceOptionsPage, TheCaptionIsTheNameOfTheKindsCourse) {
    for (const std::uint8_t kind : {0, 1}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, kind);
        // The two kinds get different courses, so reading the wrong byte would give another name.
        // Code 2 is row 2, 72 bytes into the table; code 12 is row 12 - 7 = 5, 180 bytes in.
        pool.setByte(40, 2);
        pool.setByte(44, 12); // course 5 of the second set
        // With the intro counter already at 53, the single frame run below draws the caption.
        pool.setI16(vs_at::frameIntro, 53);
        frame(h, vsRaceOptionsPage, pool);
        const auto texts = h.recordsOf(kit::kinds::drawText);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(static_cast<std::uint32_t>(texts[0].args[3]), kind == 0 ? 0x305268u + 36 * 2 : 0x305268u + 36 * 5)
            << int(kind);
        EXPECT_EQ(texts[0].args[1], 25) << "the frame's first caption";
    }
}

// The course codes 0..13 wrap at both ends; kind 0 steps over courses 3
// and 5 of either set, kind 1 over every course not available to it.
TEST(VsCoursePage, TheCourseCodesWrapAtTheirEnds) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t from;
        std::uint16_t way;
        std::uint32_t to;
    };
    const std::vector<Case> cases = {
        {0, 13, kRight, 0},
        {0, 0, kLeft, 13},
        {0, 12, kRight, 13},
        {0, 1, kLeft, 0},
        {0, 2, kRight, 4},
        {0, 4, kLeft, 2},
        {0, 9, kRight, 11},
        {0, 11, kLeft, 9},
        {0, 6, kRight, 7},
        {0, 7, kLeft, 6},
        // Kind 1 with courses 0 and 6 available.
        {1, 13, kRight, 0},
        {1, 0, kLeft, 13},
        {1, 0, kRight, 6},
        {1, 6, kRight, 7},
        {1, 7, kLeft, 6},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        // Both sets share these bytes, so kind 1's ring is 0, 6, 7, 13.
        h.exe.setByte(0x3142E8 + 0, 1);
        h.exe.setByte(0x3142E8 + 6, 1);
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, c.kind);
        pool.setByte(40 + 4 * c.kind, c.from);
        openCoursePage(h, pool);
        // Opening the page leaves the stored code as it is, even one that a move steps over: kind
        // 0 opens on 12, which is course 5 of the second set, and leaves it for 13.
        ASSERT_EQ(pool.word(223), c.from);
        frame(h, vsCoursePage, pool, c.way);
        EXPECT_EQ(pool.word(223), c.to) << "kind " << int{c.kind} << " from " << int{c.from};
    }
}

// The edits inside their ranges move by one; at their ends they wrap.
TEST(VsRaceOptionsPage, EditsMoveByOneInsideTheirRanges) {
    struct Case {
        std::uint8_t kind;
        std::uint8_t stored;
        std::uint16_t way;
        std::uint32_t want;
    };
    const std::vector<Case> cases = {
        {0, 8, kRight, 9}, {0, 9, kLeft, 8}, {0, 2, kLeft, 1}, {0, 1, kRight, 2}, {0, 5, kRight, 6},
        {1, 1, kRight, 2}, {1, 1, kLeft, 0}, {1, 2, kLeft, 1}, {1, 0, kRight, 1},
    };
    for (const Case c : cases) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, c.kind);
        pool.setByte(c.kind == 0 ? 42 : 46, c.stored);
        frame(h, vsRaceOptionsPage, pool);
        frame(h, vsRaceOptionsPage, pool, c.way);
        EXPECT_EQ(pool.word(c.kind == 0 ? 216 : 218), c.want) << int(c.kind) << " " << int(c.stored);
    }
}

// The two-way option edits over 0..1: each move from either end wraps.
TEST(VsRaceOptionsPage, TheOptionWrapsEitherWay) {
    struct Case {
        std::uint8_t stored;
        std::uint16_t way;
        std::uint32_t want;
    };
    for (const Case c : {Case{0, kRight, 1}, Case{1, kRight, 0}, Case{0, kLeft, 1}, Case{1, kLeft, 0}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(43, c.stored);
        frame(h, vsRaceOptionsPage, pool);
        // The option is the second row, so the cursor has to be there before the sideways press;
        // on the first row the press would edit word 216 instead.
        frame(h, vsRaceOptionsPage, pool, kDown);
        ASSERT_EQ(pool.word(219), 1u);
        frame(h, vsRaceOptionsPage, pool, c.way);
        EXPECT_EQ(pool.word(217), c.want) << int(c.stored);
    }
}

// With nothing available the search gives up after one round: kind 1 with
// no course available moves one code a step, and a course with no variant
// available keeps the variant it has.
TEST(VsCoursePage, WithNothingAvailableTheSearchEndsAfterOneRound) {
    for (const std::uint8_t from : {0, 6, 13}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, 1);
        pool.setByte(44, from);
        openCoursePage(h, pool);
        frame(h, vsCoursePage, pool, kRight);
        // The step itself still wraps: from 13 the next code is 14 % 14 = 0.
        EXPECT_EQ(pool.word(223), (from + 1u) % 14) << "from " << int{from};
    }
    MenuHarness h;
    VsBytes pool{vsPool(h.work)};
    pool.setByte(40, 1);
    pool.setByte(41, 1);
    openCoursePage(h, pool);
    frame(h, vsCoursePage, pool, kCross);
    for (int i = 0; i < 30 && pool.byte(vs_at::subState) != 4; ++i) frame(h, vsCoursePage, pool);
    ASSERT_EQ(pool.byte(vs_at::subState), 4);
    EXPECT_EQ(pool.word(224), 1u) << "the stored variant stays";
    // Right tries 2, 0 and then 1 again; left tries 0, 2 and 1. Both searches end on the variant
    // they started from.
    frame(h, vsCoursePage, pool, kRight);
    EXPECT_EQ(pool.word(224), 1u) << "three tries bring it back";
    frame(h, vsCoursePage, pool, kLeft);
    EXPECT_EQ(pool.word(224), 1u);
}

} // namespace vs_race_pages_test
} // namespace varnel::ui::menu::screens
