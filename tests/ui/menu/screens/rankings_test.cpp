// The time attack's rankings over the harness: the course shown and its
// note in the career, the record mark and the prompt, the pages drawn and
// their fades, the speeds and the names read from the career's image.

#include "ui/menu/screens/rankings.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace rankings_test {

using test::menu::MenuHarness;

constexpr std::uint32_t kVariant = 0x1E2D14C;

// Courses 1, 4 and 9 (group 2 reversed) open; the type and the course
// cursor as given.
void openThree(MenuHarness& h, std::uint32_t type, std::uint32_t cursor) {
    for (const std::size_t c : {1, 4, 9}) h.career.courseOpen[c] = 1;
    h.kit.writeHalfAt(kVariant, type);
    h.work.word(12) = cursor;
}

void runRankings(MenuHarness& h) {
    h.newFrame();
    rankings(h.kit, findScreenRowByName("rankings"));
}

// The text entry behind a handle: plain characters, or a format record's
// arguments as "format:value,value".
std::string traceText(const MenuHarness& h, std::uint32_t handle) {
    const std::size_t at = handle & 0x3FFFFFFFu;
    std::string s;
    if (at < h.trace.text.size() && h.trace.text[at] == kit::kFormatEntry) {
        auto word = [&](std::size_t i) {
            std::uint32_t w = 0;
            std::memcpy(&w, h.trace.text.data() + i, 4);
            return w;
        };
        s = std::to_string(word(at + 1)) + ":";
        const std::size_t n = h.trace.text[at + 5];
        for (std::size_t k = 0; k < n; ++k) {
            const char tag = static_cast<char>(h.trace.text[at + 6 + 5 * k]);
            const std::uint32_t v = word(at + 7 + 5 * k);
            s += (k == 0 ? "" : ",") +
                 (tag == 'f' ? std::to_string(std::bit_cast<float>(v)) : std::to_string(static_cast<std::int32_t>(v)));
        }
        return s;
    }
    for (std::size_t i = at; i < h.trace.text.size() && h.trace.text[i] != 0; ++i)
        s.push_back(static_cast<char>(h.trace.text[i]));
    return s;
}

// The texts drawn at the position, in order.
std::vector<std::string> textsAt(const MenuHarness& h, std::int32_t x, std::int32_t y) {
    std::vector<std::string> out;
    for (const auto& r : h.recordsOf(kit::kinds::drawText))
        if (r.args[1] == x && r.args[2] == y) out.push_back(traceText(h, static_cast<std::uint32_t>(r.args[3])));
    return out;
}

std::vector<std::int32_t> drawnTexts(const MenuHarness& h) {
    std::vector<std::int32_t> out;
    for (const auto& r : h.recordsOf(kit::kinds::drawText)) out.push_back(r.args[3]);
    return out;
}
bool drew(const MenuHarness& h, std::uint32_t text) {
    for (const std::int32_t t : drawnTexts(h))
        if (static_cast<std::uint32_t>(t) == text) return true;
    return false;
}

TEST(Rankings, TheCourseShownIsTheCursorsOpenCourseAndTheCareerNotesIt) {
    struct Case {
        std::uint32_t cursor;
        std::uint8_t course;
    };
    // A cursor of 16 or more shows the first open course, not course 0.
    for (const Case c : {Case{0, 1}, Case{2, 9}, Case{15, 0}, Case{16, 1}, Case{40, 1}}) {
        MenuHarness h;
        openThree(h, 0, c.cursor);
        h.career.events[0].a = 77;
        runRankings(h);
        EXPECT_EQ(career::shownCourse(h.career), c.course) << "cursor " << c.cursor;
        EXPECT_EQ(h.career.events[1].a, 0) << "only the shown course's byte";
    }
}

TEST(Rankings, TheRecordMarkFollowsTheTypesMarkedCoursesAndSetsThePrompt) {
    struct Case {
        std::uint32_t type;
        std::size_t markEntry; // rivalCourses[entry][type] holds course 4
        std::uint32_t toggle;  // work word 25
        std::uint32_t prompt;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 11}, {0, 3, 1, 12}, {1, 2, 0, 11}, {1, 1, 1, 12},
        {2, 0, 0, 9},  {2, 0, 1, 10}, // the third type is never marked: the prompt follows the course moves
    };
    for (const Case& c : cases) {
        MenuHarness h;
        openThree(h, c.type, 1);
        if (c.type < 2) {
            h.career.rivalCourses[c.markEntry][c.type] = 4;
        } else {
            // Every byte the third type's reading would reach holds the course.
            for (auto& entry : h.career.rivalCourses) entry = {4, 4};
            h.career.carState[0] = 4;
        }
        h.work.word(25) = c.toggle;
        runRankings(h);
        EXPECT_EQ(h.work.word(15), c.prompt) << "type " << c.type << " entry " << c.markEntry;
        bool mark = false;
        for (const auto& r : h.recordsOf(kit::kinds::drawSprite)) mark = mark || r.args[0] == 70;
        EXPECT_EQ(mark, c.type < 2) << "type " << c.type;
    }
    // An unmarked course of a marked type: 9 + the toggle.
    MenuHarness h;
    openThree(h, 0, 0);
    h.career.rivalCourses[0][0] = 4;
    runRankings(h);
    EXPECT_EQ(h.work.word(15), 9u);
}

TEST(Rankings, OnlyThePagesShownAndLeftAreDrawnFadingInAndOut) {
    struct Case {
        std::uint32_t page, previous;
        std::vector<std::uint32_t> titles;
    };
    // Page 0's caption is its length line; the others carry a title.
    const std::vector<Case> cases = {
        {0, 0, {0x32D9A0}},           {1, 1, {0x32D9D0}},           {3, 3, {0x32DA00}},
        {1, 0, {0x32D9A0, 0x32D9D0}}, {2, 3, {0x32D9E8, 0x32DA00}},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.setEvenEaseCurve();
        openThree(h, 0, 0);
        h.work.word(11) = c.page;
        h.work.word(13) = c.previous;
        h.work.word(8) = 6;
        runRankings(h);
        for (const std::uint32_t t : {0x32D9A0u, 0x32D9D0u, 0x32D9E8u, 0x32DA00u}) {
            const bool wanted = std::find(c.titles.begin(), c.titles.end(), t) != c.titles.end();
            EXPECT_EQ(drew(h, t), wanted) << c.page << "/" << c.previous << " title " << t;
        }
        // One ease and one fade of each of the page's words for each page drawn.
        const auto eases = h.recordsOf(kit::kinds::ease);
        ASSERT_EQ(eases.size(), c.titles.size());
        const float e = h.kit.ease(0, 6, 18, 127);
        const std::int32_t step = static_cast<std::int32_t>(e);
        std::vector<std::int32_t> steps;
        for (const auto& r : h.recordsOf(kit::kinds::fadeWord))
            if (r.args[0] == 248) steps.push_back(r.args[1]);
        ASSERT_EQ(steps.size(), c.titles.size());
        // Pages are drawn in page order; the page shown fades in, the other out.
        const bool shownFirst = c.page <= c.previous;
        EXPECT_EQ(steps.front(), shownFirst ? 127 - step : step);
        if (steps.size() == 2) {
            EXPECT_EQ(steps.back(), shownFirst ? step : 127 - step);
        }
        EXPECT_EQ(h.recordsOf(kit::kinds::saveWord).size(), h.recordsOf(kit::kinds::restoreWord).size());
    }
}

TEST(Rankings, SpeedsFollowTheFactorOrderAndAnEmptyTimeShowsZero) {
    MenuHarness h;
    h.exe.setFloat(0x333724 + 4 * 2, 3600.0f);
    h.exe.setFloat(0x333724 + 4 * 5, 0.1f);
    struct Case {
        std::int32_t k, distance, time;
        float speed;
    };
    const std::vector<Case> cases = {
        {2, 5280, 3600, 3600.0f * 5280.0f / 3600.0f / 5280.0f},
        {2, 3250, 61234, 3600.0f * 3250.0f / 61234.0f / 5280.0f},
        {2, 3250, -61234, 3600.0f * 3250.0f / -61234.0f / 5280.0f},
        {5, 105, 18, 0.1f * 105.0f / 18.0f / 5280.0f}, // (f x d) / t / 5280: neither f x (d / t) nor / (t x 5280)
        {2, 3250, 0, 0.0f},                            // an empty entry
        {0, 3250, 1000, 0.0f},                         // a factor the executable leaves 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(rankingSpeed(h.kit, c.k, c.distance, c.time)),
                  std::bit_cast<std::uint32_t>(c.speed))
            << c.k << " " << c.distance << " / " << c.time;
}

TEST(Rankings, ThePagesReadTheTypesBlockOfTheImage) {
    MenuHarness h;
    openThree(h, 1, 2); // course 9: group 2 reversed
    h.exe.setFloat(0x333724 + 4 * 5, 5280.0f);
    h.exe.setWord(0x305268 + 36 * 2 + 20, 2875u << 16); // group 2's length at +22
    // The group's lap lengths at +24: forward, +30: reversed.
    h.exe.setWord(0x305268 + 36 * 2 + 24, 1111u | 1111u << 16);
    h.exe.setWord(0x305268 + 36 * 2 + 28, 1111u | 2000u << 16);
    h.exe.setWord(0x305268 + 36 * 2 + 32, 3000u | 4000u << 16);
    career::DifficultyBlock& block = h.career.blocks[1];
    block.recordTables[0][9][0].time = 95000;
    const char race[] = "ABCDEFGHIJKLMN"; // longer than its field
    std::memcpy(block.recordTables[0][9][0].name.data(), race, 12);
    block.recordTables[1][9][0].time = 31000;
    std::memcpy(block.recordTables[1][9][0].name.data(), "LAPPER", 7);
    block.courseTriples[9] = {30000, 40000, 1000};
    h.career.blocks[0].recordTables[0][9][0].time = 1; // another type's block
    h.work.word(11) = 3;
    h.work.word(13) = 0;
    runRankings(h);

    EXPECT_EQ(textsAt(h, 297, 152), (std::vector<std::string>{std::to_string(0x32D970) + ":2,875"}));
    EXPECT_EQ(textsAt(h, 222, 216), (std::vector<std::string>{"LAPPER"}));
    EXPECT_EQ(textsAt(h, 222, 258), (std::vector<std::string>{"ABCDEFGHIJKL"}));
    EXPECT_EQ(textsAt(h, 367, 258), (std::vector<std::string>{std::to_string(0x32D920) + ":1,35,0"}));
    // Page 3: lap k's time and the speed over lap k's own length, the
    // reversed course's lengths six bytes on.
    EXPECT_EQ(textsAt(h, 346, 230), (std::vector<std::string>{std::to_string(0x32D920) + ":0,30,0"}));
    EXPECT_EQ(textsAt(h, 440, 230), (std::vector<std::string>{std::to_string(0x32D9B0) + ":" +
                                                              std::to_string(5280.0f * 2000.0f / 30000.0f / 5280.0f)}));
    EXPECT_EQ(textsAt(h, 440, 246), (std::vector<std::string>{std::to_string(0x32D9B0) + ":" +
                                                              std::to_string(5280.0f * 3000.0f / 40000.0f / 5280.0f)}));
    EXPECT_EQ(textsAt(h, 440, 262), (std::vector<std::string>{std::to_string(0x32D9B0) + ":" +
                                                              std::to_string(5280.0f * 4000.0f / 1000.0f / 5280.0f)}));
}

TEST(Rankings, ATypePastTheImagesBlocksReadsEmptyEntries) {
    MenuHarness h;
    openThree(h, 0xFFFF, 0);
    for (auto& b : h.career.blocks) b.recordTables[0][1][0].time = 5000;
    h.work.word(11) = 2;
    h.work.word(13) = 2;
    runRankings(h);
    EXPECT_EQ(textsAt(h, 390, 196), (std::vector<std::string>{std::to_string(0x32D920) + ":0,0,0"}));
    EXPECT_EQ(h.work.word(15), 9u) << "no mark for such a type";
}

} // namespace rankings_test
} // namespace varnel::ui::menu::screens
