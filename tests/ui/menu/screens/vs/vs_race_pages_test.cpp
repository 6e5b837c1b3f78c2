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

std::int32_t frame(MenuHarness& h, Page page, VsBytes pool, std::uint16_t buttons = 0) {
    press(h, 0, buttons);
    h.newFrame();
    const std::int32_t answer = page(h.kit, pool);
    h.pads[0] = {};
    return answer;
}

void openCoursePage(MenuHarness& h, VsBytes pool) {
    for (int i = 0; i < 80 && pool.byte(vs_at::subState) != 2; ++i) frame(h, vsCoursePage, pool);
    ASSERT_EQ(pool.byte(vs_at::subState), 2);
}

TEST(VsCoursePage, EachRaceKindStopsOnItsOwnCourses) {
    for (const std::uint8_t kind : {0, 1}) {
        MenuHarness h;
        h.exe.setByte(0x3142E8 + 2, 1);
        h.exe.setByte(0x3142E8 + 4, 1);
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, kind);
        pool.setByte(40 + 4 * kind, 2);
        openCoursePage(h, pool);
        std::set<std::uint32_t> stops;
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
    for (const Case& c : {Case{1, 0, {2}, 2, 2}, Case{8, 2, {0, 1}, 0, 1}, Case{6, 1, {1}, 1, 1}}) {
        MenuHarness h;
        for (const std::uint8_t v : c.available) h.exe.setByte(0x3142D0 + 3 * (c.code % 7u) + v, 1);
        VsBytes pool{vsPool(h.work)};
        pool.setByte(40, c.code);
        pool.setByte(41, c.stored);
        openCoursePage(h, pool);
        frame(h, vsCoursePage, pool, kCross);
        EXPECT_EQ(pool.byte(40), c.code) << "decide stores the course";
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
    for (const Case c : {Case{0, 9, kRight, 1}, Case{0, 1, kLeft, 9}, Case{1, 2, kRight, 0}, Case{1, 0, kLeft, 2}}) {
        MenuHarness h;
        VsBytes pool{vsPool(h.work)};
        pool.setByte(vs_at::raceKind, c.kind);
        pool.setByte(c.kind == 0 ? 42 : 46, c.stored);
        frame(h, vsRaceOptionsPage, pool);
        frame(h, vsRaceOptionsPage, pool, c.way);
        EXPECT_EQ(pool.word(c.kind == 0 ? 216 : 218), c.want) << int(c.kind) << " " << int(c.stored);
        frame(h, vsRaceOptionsPage, pool);
        EXPECT_GT(pool.word(220), 0u);
        frame(h, vsRaceOptionsPage, pool, kDown);
        EXPECT_EQ(pool.word(219), 1u);
        EXPECT_EQ(pool.word(220), 0u) << "a move restarts the bar";
        EXPECT_EQ(pool.byte(vs_at::arrowLeft) + pool.byte(vs_at::arrowRight), 0);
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
        pool.setByte(40, 2);
        pool.setByte(44, 12); // course 5 of the second set
        pool.setI16(vs_at::frameIntro, 53);
        frame(h, vsRaceOptionsPage, pool);
        const auto texts = h.recordsOf(kit::kinds::drawText);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(static_cast<std::uint32_t>(texts[0].args[3]), kind == 0 ? 0x305268u + 36 * 2 : 0x305268u + 36 * 5)
            << int(kind);
        EXPECT_EQ(texts[0].args[1], 25) << "the frame's first caption";
    }
}

} // namespace vs_race_pages_test
} // namespace varnel::ui::menu::screens
