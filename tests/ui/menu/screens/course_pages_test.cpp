// The runners' course pages over the harness: the course list's rows and
// rankings flip, the time-of-day board's slots, and the course card's
// timeline, music choice and map marker.

#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/course_list.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace varnel::ui::menu::screens {
namespace course_pages_test {

using kit::CallRecord;
using test::menu::MenuHarness;

constexpr std::uint32_t kCourseRows = 0x305268;
constexpr std::uint32_t kCue = 0x2A0440;

// The one text argument of the format entry behind a text handle.
std::uint32_t formatArgument(const MenuHarness& h, std::uint32_t handle) {
    const std::size_t at = handle & 0x3FFFFFFFu;
    std::uint32_t value = 0;
    std::memcpy(&value, h.trace.text.data() + at + 7, 4);
    return value;
}

// The course groups the list's seven rows show, by their row texts' widths
// asked: each names the string leading its group's course row.
std::vector<std::uint32_t> rowGroups(const MenuHarness& h) {
    std::vector<std::uint32_t> groups;
    for (const CallRecord& r : h.recordsOf(kit::kinds::textWidth))
        if (r.args[0] == 6) {
            const std::uint32_t name = formatArgument(h, static_cast<std::uint32_t>(r.args[1]));
            EXPECT_EQ((name - kCourseRows) % 36, 0u) << std::hex << name;
            groups.push_back((name - kCourseRows) / 36);
        }
    return groups;
}

void openCourseList(MenuHarness& h, std::initializer_list<std::size_t> courses, std::uint8_t lines) {
    for (const std::size_t c : courses) h.career.courseOpen[c] = 1;
    h.career.courseCount = lines;
}

TEST(CourseList, RowsRepeatTheListAroundTheCursor) {
    struct Case {
        std::vector<std::size_t> open;
        std::uint8_t lines;
        std::uint32_t cursor;
        std::vector<std::uint32_t> groups;
    };
    const std::vector<Case> cases = {
        {{1, 9}, 2, 0, {1, 2, 1, 2, 1, 2, 1}},        // a short list repeats
        {{4}, 1, 0, {4, 4, 4, 4, 4, 4, 4}},           // one line: the entry on every row
        {{0, 3, 8, 13}, 4, 1, {6, 0, 3, 1, 6, 0, 3}}, // rows from entry cursor - 2, modulo the count
        {{5}, 3, 0, {0, 0, 5, 0, 0, 5, 0}},           // lines past the open courses read course 0
    };
    for (const Case& c : cases) {
        MenuHarness h;
        for (const std::size_t o : c.open) h.career.courseOpen[o] = 1;
        h.career.courseCount = c.lines;
        h.work.word(12) = c.cursor;
        h.work.word(14) = c.cursor;
        drawCourseBoard(h.kit);
        EXPECT_EQ(rowGroups(h), c.groups) << c.open.size() << " open, " << int(c.lines) << " lines";
    }
}

TEST(CourseList, OneLineCannotMoveAndTheRankingsFlipOnlyInTheTimeAttack) {
    struct Case {
        std::int32_t mode;
        std::uint8_t lines;
        std::uint16_t repeat;
        std::uint32_t course, page;
    };
    for (const Case c :
         {Case{2, 1, 0x4000, 0, 0}, Case{2, 3, 0x2000, 0, 1}, Case{3, 3, 0x2000, 0, 0}, Case{2, 3, 0x6000, 1, 0}}) {
        MenuHarness h;
        openCourseList(h, {0, 2, 4}, c.lines);
        CourseChoice out;
        for (int i = 0; i < 32; ++i) timeAttackStep(h.kit, c.mode, out);
        ASSERT_EQ(h.work.word(10), 1u);
        h.services.calls.clear();
        h.pads[0].repeat = c.repeat;
        timeAttackStep(h.kit, c.mode, out);
        EXPECT_EQ(h.work.word(12), c.course) << c.mode << " " << c.repeat;
        EXPECT_EQ(h.work.word(11), c.page) << c.mode << " " << c.repeat;
        if (c.page != 0) {
            ASSERT_EQ(h.services.of(kCue).size(), 1u);
            EXPECT_EQ(h.services.of(kCue)[0].args[0], 10) << "the page's cue";
        }
    }
}

// More lines than the list's 16 entries (a career byte the game never
// writes so): a cursor from 16 on reads the list's first entry.
TEST(CourseList, ACursorPastTheSixteenEntriesReadsTheFirst) {
    MenuHarness h;
    openCourseList(h, {3, 5}, 18);
    h.work.word(12) = 16;
    CourseChoice out;
    timeAttackStep(h.kit, 3, out);
    EXPECT_EQ(h.work.word(15), 3u + 2) << "the prompt of course 3";
    h.work.word(14) = 16;
    drawCourseBoard(h.kit);
    EXPECT_EQ(rowGroups(h), (std::vector<std::uint32_t>{0, 0, 3, 3, 3, 5, 0})) << "entries 14..17, 0, 1, 2";
}

TEST(CourseList, DecideHandsTheRunnerTheCoursesDirectionAndGroup) {
    MenuHarness h;
    openCourseList(h, {2, 11}, 2);
    CourseChoice out;
    for (int i = 0; i < 32; ++i) timeAttackStep(h.kit, 3, out);
    h.work.word(12) = 1;
    h.pads[0].decide = 0x40;
    timeAttackStep(h.kit, 3, out);
    h.pads[0] = {};
    for (int i = 0; i < 31; ++i) timeAttackStep(h.kit, 3, out);
    EXPECT_EQ(out.reverse, 1u);
    EXPECT_EQ(out.group, 4u);
    EXPECT_EQ(h.work.word(1), 2u) << "the runner's state";
    EXPECT_EQ(h.work.word(15), 11u + 2) << "the prompt of the course";
}

// The slots a board draws: each variant sprite's value and x.
std::vector<std::pair<std::int32_t, std::int32_t>> slots(const MenuHarness& h) {
    std::vector<std::pair<std::int32_t, std::int32_t>> found;
    for (const CallRecord& r : h.recordsOf(kit::kinds::drawSprite))
        if (r.args[0] != 43) found.emplace_back(r.args[0] - 44, r.args[1]);
    return found;
}

TEST(TimeOfDayBoard, SlotsByTheRowsVariantCount) {
    struct Case {
        std::uint8_t count;
        std::vector<std::pair<std::int32_t, std::int32_t>> slots;
        std::int32_t chosen; // the time of day of the last variant the cursor reaches
    };
    const std::vector<Case> cases = {
        {1, {{5, 240}}, 5},
        {2, {{5, 114}, {6, 366}}, 6},
        {3, {{0, 28}, {1, 240}, {2, 452}}, 7}, // the slots show 0, 1 and 2 whatever the bytes
        {0, {{0, 240}}, 0},                    // no variant: one slot of time of day 0
        {5, {{0, 28}, {1, 240}, {2, 452}}, 7}, // more than three: the first three
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.exe.setByte(kCourseRows + 36 * 3 + 18, c.count);
        for (std::uint8_t v = 0; v < 5; ++v) h.exe.setByte(kCourseRows + 36 * 3 + 19 + v, 5 + v);
        std::array<std::uint32_t, 3> course = {0, 3, 99};
        drawTimeOfDayBoard(h.kit, course);
        EXPECT_EQ(slots(h), c.slots) << int(c.count);
        EXPECT_EQ(h.trace.commands.size(), 3 * c.slots.size()) << "three 0x501 records a slot";

        for (int i = 0; i < 32; ++i) timeOfDayStep(h.kit, 2, course);
        h.work.word(7) = 20;
        for (int i = 0; i < 4; ++i) {
            h.pads[0].repeat = 0x8000;
            timeOfDayStep(h.kit, 2, course);
            h.work.word(7) = 20;
        }
        h.pads[0] = {};
        EXPECT_LT(h.work.word(11), 3u) << "the cursor stays on the slots";
        h.work.word(11) = static_cast<std::uint32_t>(c.slots.size() - 1);
        h.pads[0].decide = 0x40;
        timeOfDayStep(h.kit, 2, course);
        h.pads[0] = {};
        for (int i = 0; i < 31; ++i) timeOfDayStep(h.kit, 2, course);
        EXPECT_EQ(static_cast<std::int32_t>(course[2]), c.chosen) << int(c.count);
        EXPECT_EQ(h.work.word(15), 22u);
    }
}

// The course card's frame runner over the harness.
struct CardRig {
    MenuHarness h;
    unsigned row = findScreenRowByName("select_course");

    explicit CardRig(std::int32_t group = 2, std::int32_t reverse = 0, std::uint32_t defaultId = 3) {
        for (std::uint32_t j = 0; j < 20; ++j) h.exe.setWord(0x3126F0 + 248 * j, j + 1);
        // Card 38 (the free run at group 2, time of day 1): its default id + 5.
        h.exe.setWord(0x30B588 + 4 * 38, defaultId + 5);
        h.career.stage = 10;
        h.tables.cardWords[static_cast<std::size_t>(group + 7 * reverse)] = 500;
        h.tables.cardSlots[static_cast<std::size_t>(group + 7 * reverse)] = {100, {0x0302, 0x1020}};
        setUpCourseChoice(h.kit, row, 3, group, 1, 0, reverse, 0x2ABCD0);
    }
    void frame(std::uint16_t decide = 0, std::uint16_t pressed = 0) {
        h.newFrame();
        h.pads[0].decide = decide;
        h.pads[0].pressed = pressed;
        EXPECT_EQ(selectCourse(h.kit, row), MenuResult{});
        h.pads[0] = {};
    }
    void runTo(std::uint32_t t) {
        while (h.work.word(7) < t) frame();
    }
    std::int32_t pool(std::size_t i) const { return static_cast<std::int32_t>(h.work.pool(static_cast<int>(row), i)); }
};

TEST(CourseCard, ADecideBeforeFrame380JumpsTo420AndNeverFinishes) {
    CardRig rig;
    rig.runTo(100);
    rig.h.services.calls.clear();
    rig.frame(0x40);
    EXPECT_EQ(rig.h.work.word(7), 421u) << "420, then this frame's step";
    const auto cues = rig.h.services.of(kCue);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].args, (std::vector<std::int32_t>{10, 0xFFFF, 3}));
    EXPECT_EQ(cues[0].site, 0x2ABCD0u) << "from the caller's skip site";
    EXPECT_EQ(rig.h.work.word(10), 1u) << "still running";
    EXPECT_FALSE(courseChoiceDone(rig.h.work, rig.row));
}

TEST(CourseCard, ADecideFrom380FadesOutAndReportsDoneOnce) {
    CardRig rig;
    rig.h.work.word(3) = 4;
    rig.runTo(470);
    rig.frame(0x40);
    EXPECT_EQ(rig.h.work.word(10), 2u);
    int frames = 1;
    while (!courseChoiceDone(rig.h.work, rig.row) && frames < 40) {
        rig.frame();
        ++frames;
    }
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(rig.h.work.word(3), 0u) << "the prelude ends";
    EXPECT_EQ(rig.h.work.word(10), 0u);
    rig.frame();
    EXPECT_FALSE(courseChoiceDone(rig.h.work, rig.row)) << "cleared at the start of every frame";
}

TEST(CourseCard, TheStartSetsTheDefaultMusicAndTheMarkersStart) {
    struct Case {
        std::int32_t group, reverse;
        std::uint32_t defaultId;
        std::int32_t steps;
        std::int32_t position; // after the first moving frame
        std::int32_t track;
    };
    for (const Case c : {Case{2, 0, 3, 3000, 161, 3 - 1 - 5}, Case{2, 0, 99, 3000, 161, -7}, Case{2, 0, 3, 0, 162, -3},
                         Case{5, 1, 3, 3000, 2037, -3}, Case{5, 1, 3, 2037, 0, -3}}) {
        CardRig rig(c.group, c.reverse, c.defaultId);
        rig.h.work.pool(static_cast<int>(rig.row), card_pool::mapSteps) = static_cast<std::uint32_t>(c.steps);
        if (c.group == 5) rig.h.exe.setWord(0x30B588 + 4 * (1 + 31 + 15), c.defaultId + 5);
        rig.runTo(460);
        EXPECT_EQ(rig.pool(card_pool::musicTrack), c.track) << c.defaultId;
        EXPECT_EQ(rig.h.work.word(11), c.defaultId + 1) << "the default choice";
        rig.h.work.word(11) = 0; // no music from here, so the track is the choice's
        rig.frame();
        EXPECT_EQ(rig.pool(card_pool::mapPosition), c.position)
            << "group " << c.group << (c.reverse ? " reversed" : "") << ", steps " << c.steps;
    }
}

TEST(CourseCard, RandomMusicDrawsAgainEveryFrameAndTheSeedAdvances) {
    CardRig rig;
    rig.runTo(461);
    rig.h.work.word(11) = 1;
    std::vector<std::int32_t> tracks;
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t seed = rig.h.work.word(65);
        rig.frame();
        EXPECT_NE(rig.h.work.word(65), seed) << "frame " << i;
        tracks.push_back(rig.pool(card_pool::musicTrack));
        EXPECT_GE(tracks.back(), -5);
        EXPECT_LE(tracks.back(), 4) << "ids 1..10 of the ten open tracks";
    }
    std::sort(tracks.begin(), tracks.end());
    EXPECT_GT(std::unique(tracks.begin(), tracks.end()) - tracks.begin(), 1) << "the track changes";
    EXPECT_EQ(rig.h.kit.readHalfAt(0x1E2D15A), 1u) << "the choice in the game's word";
    rig.frame(0, 0x4000);
    EXPECT_EQ(rig.pool(card_pool::musicTrack), kNoMusic) << "down: no music";
}

TEST(CourseCard, TheMarkerCreepsTowardItsMapPointAndIsCommanded) {
    CardRig rig;
    rig.h.work.pool(static_cast<int>(rig.row), card_pool::mapSteps) = 0; // the marker's point stays
    rig.runTo(461);
    const auto marker = [&]() {
        for (const auto& c : rig.h.trace.commands)
            if (c.code == 0x401) return c;
        ADD_FAILURE() << "no 0x401";
        return kit::CommandRecord{};
    };
    // Position 162 / divisor 100: point 1 = (0x20, 0x10), target (128, 64).
    EXPECT_EQ(rig.h.work.word(577), 1u);
    EXPECT_EQ(rig.h.work.word(578), 1u);
    const kit::CommandRecord c = marker();
    EXPECT_EQ(std::vector<std::int32_t>(c.words, c.words + 6), (std::vector<std::int32_t>{162, 1, 2, 1, 1, 1}));
    for (int i = 0; i < 100; ++i) rig.frame();
    EXPECT_EQ(rig.h.work.word(577), 101u);
    EXPECT_EQ(rig.h.work.word(578), 64u) << "arrived and held";
}

TEST(CourseCard, ItsTraceAtFrame520IsPinned) {
    CardRig rig;
    std::array<std::int32_t, 20> steps{};
    for (std::size_t i = 0; i < 20; ++i) steps[i] = static_cast<std::int32_t>(200 * i / 19);
    rig.h.setEaseCurve(steps, 20000.0f);
    rig.h.metrics.otherwise = 96;
    rig.h.colour(243) = 0x80C0C0C0u;
    rig.h.colour(251) = 0x80FBFBFBu;
    rig.h.colour(252) = 0x80F0E0D0u;
    rig.runTo(520);
    EXPECT_EQ(rig.h.work.word(10), 1u);
    // Frame 520 of the free run's card of group 2 at time of day 1: the intro's
    // line and mode panel, the caption OPEN ROAD line 14, three course
    // pictures (0x400) about to part, the closing shade, the music bar with
    // its two names, arrows, band and lines, the course lines fading in from
    // 500, the marker's 0x401 and its six colour reads. A change here needs
    // the reason in its commit.
    test::menu::printCallTraceIfAsked("course_card, free run group 2, frame 520", rig.h.trace);
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0xCD2A288F8D4F78A4ull);
}

} // namespace course_pages_test
} // namespace varnel::ui::menu::screens
