// The grand prix's runner: its voice, the class rows of its rounds, the
// pause between rounds, the end of the championship and the race it chooses.

#include "ui/menu/screens/classes/class_round.hpp"
#include "ui/menu/screens/classes/grand_prix_runner.hpp"
#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace varnel::ui::menu::screens {
namespace grand_prix_runner_test {

// The harness with an even ease curve, as every page's timing reads it.
struct Harness : test::menu::MenuHarness {
    // The runner calls the class choice as part of its own frame, so that page's timing needs the
    // curve here too.
    Harness() { setEvenEaseCurve(); }
};
using MenuHarness = Harness;

std::size_t rowOf(const char* name) { return findScreenRowByName(name); }
std::size_t runnerRow() { return rowOf("runner_grand_prix"); }

// Runs one runner frame without any pad input and hands back its result. Kind 0 means the menu
// goes on, 1 starts a race and 2 is the exit at the championship's end.
MenuResult frame(MenuHarness& h) {
    h.newFrame();
    return runnerGrandPrix(h.kit, runnerRow());
}

void setCareer(test::menu::MenuHarness& h, std::size_t byte, std::uint8_t value) {
    reinterpret_cast<std::uint8_t*>(&h.career)[byte] = value;
}

int voices(MenuHarness& h) {
    int n = 0;
    // Counts only calls with three arguments whose first is 551, so other uses of the same routine
    // do not disturb the result.
    for (const auto& call : h.services.of(0x2A0A50))
        if (call.args.size() == 3 && call.args[0] == 551) ++n;
    return n;
}

TEST(GrandPrixRunner, TheVoicePlaysOnlyInStateOneAtTheSixtiethFrame) {
    for (std::uint32_t state : {1u, 2u}) {
        MenuHarness h;
        h.work.word(1) = state;
        // The first frame counts to 59 and stays silent, the second reaches 60 and plays the
        // voice. The third shows that it does not play again once 60 has passed.
        h.work.word(22) = 58;
        frame(h);
        EXPECT_EQ(voices(h), 0);
        frame(h);
        EXPECT_EQ(voices(h), state == 1 ? 1 : 0) << "state " << state;
        frame(h);
        EXPECT_EQ(voices(h), state == 1 ? 1 : 0);
    }
}

TEST(GrandPrixRunner, TheStartSeedsTheClassChoice) {
    MenuHarness h;
    // The two words go into the first two words of the class screen's pool, in the same order. The
    // values differ so that a swap would be noticed.
    h.exe.setWord(0x333EB0, 7);
    h.exe.setWord(0x333EB4, 9);
    h.kit.writeHalfAt(0x1E2D142, 1);
    h.work.word(71) = 33;
    frame(h);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(h.kit.readHalfAt(0x1E2D142), 0u);
    const int classRow = static_cast<int>(rowOf("select_class_round"));
    EXPECT_EQ(h.work.pool(classRow, 0), 7u);
    EXPECT_EQ(h.work.pool(classRow, 1), 9u);
}

TEST(GrandPrixRunner, TheClassChoicesHandOverLeadsToTheCarChoice) {
    MenuHarness h;
    // Word 1 is the runner's state, and in state 1 it runs the class choice. The words below put
    // that page at a confirmed choice with word 8 already at 60, so only the fade-out is left.
    h.work.word(1) = 1;
    h.work.word(2) = 5;
    h.work.word(7) = 450;
    h.work.word(8) = 60;
    h.work.word(10) = 1;
    int frames = 0;
    while (h.work.word(1) == 1 && frames < 60) {
        frame(h);
        ++frames;
    }
    EXPECT_EQ(h.work.word(1), 2u);
    EXPECT_EQ(frames, 32) << "the fade-out's frames";
}

TEST(GrandPrixRunner, RoundsComeFromTheRandomRowForClassesOneToThreeOnceFiveAreOpen) {
    struct Case {
        std::int32_t cls;
        std::uint8_t open;
        std::uint32_t row;
    };
    for (const Case& c :
         {Case{1, 5, 6}, Case{2, 7, 6}, Case{3, 5, 6}, Case{2, 4, 2}, Case{0, 5, 0}, Case{4, 5, 4}, Case{5, 5, 5}}) {
        MenuHarness h;
        setCareer(h, 27, c.open);
        for (std::uint32_t r = 0; r < 6; ++r) {
            // The offset 8 is round 2 of a table row, at four bytes a round. The third table has
            // one word for each class and does not depend on the round.
            h.exe.setWord(0x305368 + 16 * r + 8, 100 + r);
            h.exe.setWord(0x3053D8 + 16 * r + 8, 200 + r);
            h.exe.setWord(0x305518 + 4 * r, 10 + r);
        }
        h.work.word(123) = 1;
        // For round 2 the random row is read at words 124 + 2 and 128 + 2.
        h.work.word(126) = 106;
        h.work.word(130) = 206;
        h.kit.writeHalfAt(kClassWord, static_cast<std::uint32_t>(c.cls));
        h.kit.writeHalfAt(kRoundWord, 2);
        h.work.word(1) = 3;
        frame(h);
        const int r = static_cast<int>(runnerRow());
        EXPECT_EQ(h.work.pool(r, 1), 100 + c.row) << "class " << c.cls << " open " << int(c.open);
        EXPECT_EQ(h.work.pool(r, 2), 200 + c.row);
        EXPECT_EQ(h.work.pool(r, 3), static_cast<std::uint32_t>(c.cls));
        EXPECT_EQ(h.work.pool(r, 4), c.cls == 3 ? 1u : 0u);
        // This word follows the class even when the round comes from the random row: class 1 with
        // five open has group 106, yet 11 here.
        EXPECT_EQ(h.work.pool(r, 6), 10u + static_cast<std::uint32_t>(c.cls));
        const int card = static_cast<int>(rowOf("select_course"));
        EXPECT_EQ(h.work.pool(card, card_pool::group), 100 + c.row);
    }
}

TEST(GrandPrixRunner, AfterARoundTheNextCourseCardStartsOnTheThirdFrame) {
    MenuHarness h;
    // The pause uses negative states kept in an unsigned word: -3, then -2, then 3, which sets up
    // the round. The course card comes with state 4.
    h.work.word(1) = static_cast<std::uint32_t>(-3);
    const int card = static_cast<int>(rowOf("select_course"));
    // The 77 is a marker. It stays until the card is started, and starting the card overwrites it
    // with the round's group.
    h.work.pool(card, card_pool::group) = 77;
    EXPECT_EQ(frame(h).kind, 0);
    EXPECT_EQ(static_cast<std::int32_t>(h.work.word(1)), -2);
    EXPECT_EQ(frame(h).kind, 0);
    EXPECT_EQ(h.work.word(1), 3u);
    EXPECT_EQ(h.work.pool(card, card_pool::group), 77u) << "no card on the second frame";
    frame(h);
    EXPECT_EQ(h.work.word(1), 4u);
    EXPECT_EQ(h.work.pool(card, card_pool::group), 0u);
}

TEST(GrandPrixRunner, TheChampionshipsEndExitsOnceThenLeavesByTheAfterRaceChoice) {
    MenuHarness h;
    h.work.word(1) = 17;
    h.work.word(20) = 1;
    const MenuResult out = frame(h);
    EXPECT_EQ(out.kind, 2);
    EXPECT_EQ(out.word(1), 1u);
    // Clearing word 20 makes the exit happen once; the state stays 17, and the following frames
    // wait for the closing.
    EXPECT_EQ(h.work.word(20), 0u);
    // The queued 0 is the routine's answer that the closing is not finished, so the runner asks
    // once and stays in its state.
    h.services.queued[0x24C838] = {0};
    EXPECT_EQ(frame(h).kind, 0);
    EXPECT_EQ(h.services.of(0x24C838).size(), 1u);
    EXPECT_EQ(h.work.word(1), 17u) << "waits for the closing";

    struct Case {
        std::uint32_t choice;
        std::uint32_t screen;
        std::uint32_t group;
    };
    // Word 28 picks the next screen and its group: 1 leads to screen 4 in group 2, 0 to screen 20
    // and 2 to screen 25, both in group 3. The old values 5 and 27 differ from all of these, so a
    // missed write would show.
    for (const Case& c : {Case{1, 4, 2}, Case{0, 20, 3}, Case{2, 25, 3}}) {
        MenuHarness g;
        g.work.word(1) = 17;
        g.work.word(28) = c.choice;
        g.work.word(0) = 5;
        g.work.word(4) = 27;
        EXPECT_EQ(frame(g).kind, 0);
        EXPECT_EQ(g.work.word(4), c.screen);
        EXPECT_EQ(g.work.word(0), c.group);
    }
}

TEST(GrandPrixRunner, TheRaceCarriesTheRoundsWordsAndTheCardsMusic) {
    MenuHarness h;
    const int r = static_cast<int>(runnerRow());
    h.work.word(1) = 5;
    // Pool words 1 to 4 arrive one place later, as race words 2 to 5, and pool word 6 keeps its
    // number.
    h.work.pool(r, 1) = 4;
    h.work.pool(r, 2) = 2;
    h.work.pool(r, 3) = 3;
    h.work.pool(r, 4) = 1;
    h.work.pool(r, 6) = 5;
    h.kit.writeHalfAt(kClassWord, 3);
    h.kit.writeHalfAt(kRoundWord, 1);
    // The music comes from the course card's pool and not from the runner's own, so the card's
    // choice must still be there when the race starts.
    h.work.pool(static_cast<int>(rowOf("select_course")), card_pool::musicTrack) = 9;
    const MenuResult race = frame(h);
    ASSERT_EQ(race.kind, 1);
    EXPECT_EQ(race.word(2), 4u);
    EXPECT_EQ(race.word(3), 2u);
    EXPECT_EQ(race.word(4), 3u);
    EXPECT_EQ(race.word(5), 1u);
    EXPECT_EQ(race.word(6), 5u);
    EXPECT_EQ(race.word(7), 1u);
    EXPECT_EQ(race.word(11), 0u);
    EXPECT_EQ(race.word(12), 9u);
}

} // namespace grand_prix_runner_test
} // namespace varnel::ui::menu::screens
