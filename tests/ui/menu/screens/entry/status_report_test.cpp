// The career panel's pages and the status report: Start on either page, a
// page 2 longer than its length, the garage's silent page, the welcome
// card's leave, the report's prompts, entries and page turns, and the
// colour of the car's set.

#include "ui/menu/screens/career_panel.hpp"
#include "ui/menu/screens/entry/status_report.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "career/career_rules.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace status_report_test {

using test::menu::MenuHarness;

// Both buttons lie in the decide mask 0x0840, so Start raises decide as well and differs from
// Cross only in the pressed bits.
constexpr std::uint16_t kStart = 0x0800;
constexpr std::uint16_t kCross = 0x0040;

// Fills the pressed word every time it is called, so a button passed frame after frame never turns
// into a mere hold.
void press(MenuHarness& h, std::uint16_t buttons) {
    flow::PadWords pad{};
    pad.now = pad.pressed = pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    h.pads[0] = pad;
}

// The test owns the two step words and passes the same array on every frame, so what the panel
// notes there carries over to the next call.
void panel(MenuHarness& h, std::uint32_t* steps, std::uint16_t buttons = 0) {
    press(h, buttons);
    h.newFrame();
    careerPanelStep(h.kit, steps);
}

// Runs the whole report, which plays the career panel itself in some of its states.
void report(MenuHarness& h, std::uint16_t buttons = 0) {
    press(h, buttons);
    h.newFrame();
    statusReport(h.kit, findScreenRowByName("status_report"));
}

// Collects the first argument of each voice call since the harness was made, so the list grows
// over the frames and shows the order too.
std::vector<std::int32_t> voices(const MenuHarness& h) {
    std::vector<std::int32_t> v;
    for (const auto& c : h.services.of(0x2A0A50)) v.push_back(c.args.at(0));
    return v;
}

TEST(CareerPanel, StartOnPageOneTurnsAtOnceAndOnPageTwoStartsTheFade) {
    MenuHarness h;
    std::uint32_t steps[2] = {};
    // State 6 shows the panel; word 2 is its page and word 67 the length of that page in frames.
    h.work.word(1) = 6;
    h.work.word(2) = 1;
    h.work.word(67) = 300;
    h.career.carWon = 1;
    h.services.standing[0x2A0818] = 1; // the first line plays
    panel(h, steps);
    EXPECT_EQ(voices(h), (std::vector<std::int32_t>{750})) << "the second line waits for the first";
    h.services.standing[0x2A0818] = 0;
    panel(h, steps);
    EXPECT_EQ(voices(h), (std::vector<std::int32_t>{750, 751}));
    panel(h, steps, kStart);
    // The turn happens in the frame of the press: the page is 2, its counter is back at 0 and a
    // single page command is drawn, with no fade between.
    EXPECT_EQ(h.work.word(2), 2u);
    EXPECT_EQ(h.work.word(7), 0u);
    ASSERT_EQ(h.commandsOf(0x300).size(), 1u);
    EXPECT_EQ(h.commandsOf(0x300)[0].words[0], 4);

    panel(h, steps, kStart);
    EXPECT_EQ(h.work.word(10), 2u) << "Start on page 2 fades out";
    // The state stays at 6 until the fade-out is done, and only then is the won car cleared.
    for (int i = 0; i < 40 && h.work.word(1) == 6; ++i) panel(h, steps);
    EXPECT_EQ(h.work.word(1), 7u);
    EXPECT_EQ(h.career.carWon, 0);
    EXPECT_EQ(h.services.of(0x2A0368).size(), 1u);
    EXPECT_EQ(h.services.of(0x2A0368)[0].args, (std::vector<std::int32_t>{933}));
}

TEST(CareerPanel, APageTwoLongerThanItsLengthHoldsItsCounter) {
    MenuHarness h;
    std::uint32_t steps[2] = {};
    h.work.word(1) = 6;
    h.work.word(2) = 2;
    h.work.word(67) = 40;
    // The counter is already beyond the length of 40. The first command must keep showing the last
    // frame, 40 - 1 = 39, however long the fade takes.
    h.work.word(7) = 45;
    h.work.word(10) = 2;
    for (int i = 0; i < 5; ++i) {
        panel(h, steps);
        const auto c = h.commandsOf(0x300);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].words[1], 39) << i;
        EXPECT_EQ(c[0].words[0], 2);
    }
}

TEST(CareerPanel, TheGaragesStateTwentyOneKeepsPageOneSilent) {
    MenuHarness h;
    std::uint32_t steps[2] = {};
    h.work.word(1) = 21;
    h.work.word(2) = 1;
    h.work.word(67) = 100;
    h.work.word(11) = 3;
    // 0 says that no line is playing, so a voice would be free to start; the silence can only come
    // from the state.
    h.services.standing[0x2A0818] = 0;
    panel(h, steps);
    // A second frame, because the second line would start only after the first.
    panel(h, steps);
    EXPECT_TRUE(voices(h).empty());
    const auto c = h.commandsOf(0x300);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].words[5], 3) << "the page's command carries work word 11";
    EXPECT_EQ(h.commandsOf(0x301)[0].words[3], 1) << "a garage state";
}

TEST(CareerPanel, TheLoadingPhasesAskForThePanelsPictures) {
    MenuHarness h;
    h.ext.halfRows[5] = {10, 20, 30, 0, 0, 0};
    h.career.lastCar = 5;
    std::uint32_t steps[2] = {};
    h.work.word(1) = 1;
    // Loading counts up from -2 to 0, stored in an unsigned word; a car whose first page is
    // skipped starts at -1 instead.
    h.work.word(7) = static_cast<std::uint32_t>(-2);
    for (int i = 0; i < 12 && h.work.word(7) != 0; ++i) panel(h, steps);
    EXPECT_EQ(h.work.word(7), 0u);
    std::vector<std::int32_t> firsts;
    for (const auto& c : h.services.of(0x274120)) firsts.push_back(c.args.at(0));
    EXPECT_EQ(firsts, (std::vector<std::int32_t>{744, 848, 626, 745, 747, 879}));
    ASSERT_EQ(h.services.of(0x274240).size(), 1u);
    // The 10 is the first value of row 5, the row of the last car.
    EXPECT_EQ(h.services.of(0x274240)[0].args, (std::vector<std::int32_t>{10, -1, -1, 0}));
}

TEST(StatusReport, DecideOnTheWelcomeCardsFirstFrameLeadsToTheCarousel) {
    MenuHarness h;
    h.work.word(0) = 3;
    h.work.word(4) = 20;
    h.work.word(1) = 10;
    h.work.word(3) = 2;
    report(h, kCross);
    // The button counts as pressed again on each frame of the fade, so a leave that started over
    // would add further sounds to the list.
    for (int i = 0; i < 40 && h.work.word(4) == 20; ++i) report(h, kCross); // held: still pressed each frame
    EXPECT_EQ(h.work.word(4), 21u);
    EXPECT_EQ(h.work.word(3), 4u);
    std::vector<std::int32_t> cues;
    for (const auto& c : h.services.of(0x2A0440)) cues.push_back(c.args.at(0));
    EXPECT_EQ(cues, (std::vector<std::int32_t>{10})) << "one sound, and no decide sound";
}

TEST(StatusReport, TheWelcomeCardWaitsWithoutDecide) {
    MenuHarness h;
    h.work.word(4) = 20;
    h.work.word(1) = 10;
    for (int i = 0; i < 50; ++i) report(h);
    EXPECT_EQ(h.work.word(4), 20u);
    // The counter goes on for all 50 frames, but time alone never leaves the card.
    EXPECT_EQ(h.work.word(7), 50u);
    EXPECT_EQ(h.work.word(15), 16u);
}

// The report at its messages (state 4), faded in.
void atMessages(MenuHarness& h) {
    h.work.word(4) = 20;
    h.work.word(1) = 0;
    // From state 0 the report loads and fades in without any button. The limit keeps a report that
    // gets stuck from hanging the test.
    for (int i = 0; i < 40 && h.work.word(10) != 1; ++i) report(h);
    ASSERT_EQ(h.work.word(1), 4u);
    ASSERT_EQ(h.work.word(10), 1u);
}

TEST(StatusReport, AnEmptyCareerGetsOneEventToTell) {
    MenuHarness h;
    atMessages(h);
    EXPECT_EQ(h.career.eventCount, 1);
    // The first event to tell is entry 1, not entry 0.
    EXPECT_EQ(h.career.events[1].kind, 58);
    std::vector<std::uint32_t> prompts;
    // Each decide moves on by one prompt: 2 and 3 open, 58 is the kind of the event just added,
    // and 61 closes and brings state 5.
    for (int i = 0; i < 4; ++i) {
        report(h, kCross);
        prompts.push_back(h.work.word(15));
    }
    EXPECT_EQ(prompts, (std::vector<std::uint32_t>{2, 3, 58, 61}));
    EXPECT_EQ(h.work.word(1), 5u);
    // With no car won, the next decide goes straight to page 21; a won car would lead to the panel
    // in state 6.
    report(h, kCross);
    EXPECT_EQ(h.career.eventCount, 0) << "the told events are cleared";
    EXPECT_EQ(h.work.word(4), 21u);
    EXPECT_EQ(h.work.word(3), 4u);
}

TEST(StatusReport, APageTurnDoesNotCountAndEntriesPast29Wrap) {
    MenuHarness h;
    h.career.eventCount = 31;
    // Kinds from 100 up tell by the prompt which entry was read.
    for (std::size_t i = 0; i < 30; ++i) h.career.events[i].kind = static_cast<std::uint8_t>(100 + i);
    atMessages(h);
    report(h, kCross);
    EXPECT_EQ(h.work.word(15), 2u);
    // While bit 16 is set, decide turns the message's page and leaves the message counter in word
    // 9 alone.
    h.work.word(572) |= 1u << 16; // the message has a further page
    const std::uint32_t counter = h.work.word(9);
    report(h, kCross);
    EXPECT_EQ(h.work.word(9), counter) << "only the page turned";
    EXPECT_EQ(h.work.word(15), 2u);
    h.work.word(572) &= ~(1u << 16);
    // Jumps to the end of the list: the next decide asks for entry 30, which wraps to entry 0 with
    // kind 100, and the one after it reads kind 101.
    h.work.word(9) = 29;
    report(h, kCross);
    EXPECT_EQ(h.work.word(16), 30u);
    EXPECT_EQ(h.work.word(15), 100u) << "entry 30 is entry 0";
    report(h, kCross);
    EXPECT_EQ(h.work.word(15), 101u);
}

TEST(StatusReport, ANewEntrysCarPlaysThePanelWithItsVoiceBank) {
    MenuHarness h;
    h.career.carWon = 1;
    h.career.lastCar = 2; // a car whose first page is skipped
    h.work.word(4) = 20;
    report(h);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(h.work.word(7), static_cast<std::uint32_t>(-1)) << "the first loading phase is skipped";
    for (int i = 0; i < 80 && (h.work.word(1) < 4 || h.work.word(10) != 1); ++i) report(h);
    EXPECT_EQ(h.work.word(1), 4u);
    // Goes directly to the state after the last message, so the next decide takes the way to the
    // panel.
    h.work.word(1) = 5;
    report(h, kCross);
    EXPECT_EQ(h.work.word(1), 6u);
    EXPECT_EQ(h.work.word(2), 2u) << "straight to page 2";
    for (int i = 0; i < 5; ++i) report(h);
    // Five frames of the panel ask for the bank only once. Its number 933 is the one the panel
    // test finds in the 0x2A0368 call when the panel ends.
    ASSERT_EQ(h.services.of(0x2A00D8).size(), 1u);
    EXPECT_EQ(h.services.of(0x2A00D8)[0].args, (std::vector<std::int32_t>{933, 3, 0}));
}

TEST(StatusReport, CareerCarsWhoseFirstPageIsSkipped) {
    for (const std::int32_t car : {2, 5, 17}) EXPECT_TRUE(careerCarSkipsPage(car)) << car;
    // The neighbours of the listed cars and negative numbers must all answer no.
    for (const std::int32_t car : {0, 1, 3, 18, 20, -1, -4}) EXPECT_FALSE(careerCarSkipsPage(car)) << car;
}

TEST(RecordColour, TheVariantPicksTheColourOfTheSetInUse) {
    career::CareerRecord r{};
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < 4; ++k) r.colourSets[s][k] = {static_cast<std::uint8_t>(16 * s + k), 0, 0};
    struct Case {
        std::uint8_t variant;
        std::int8_t set;
        std::int32_t j;
        std::uint32_t colour;
    };
    // In variant 0 with set 1, j = 1 gives 17 and both other values give 16; variant 1 moves the
    // 17 to j = 2; variant 2 uses j itself, so set 2 and j = 2 give 2 * 16 + 2 = 34. The last
    // three cases are out of range, by a set of 3 or -1 or by j = 4, and give 0.
    const std::vector<Case> cases = {
        {0, 1, 0, 16}, {0, 1, 1, 17}, {0, 1, 2, 16}, {1, 1, 1, 16}, {1, 1, 2, 17},
        {2, 2, 2, 34}, {2, 2, 3, 35}, {2, 3, 0, 0},  {2, -1, 0, 0}, {2, 0, 4, 0},
    };
    for (const Case& c : cases) {
        r.colourMode = c.variant;
        r.colourSet = c.set;
        // A colour of 0 is also the true value of the first colour of set 0, so the range has to
        // be checked too. Otherwise 0x1E is added to each channel under a top byte of 0x80: 16
        // becomes 0x801E1E2E.
        const std::uint32_t expected =
            c.colour == 0 && (c.set > 2 || c.set < 0 || c.j > 3) ? 0 : c.colour + 0x801E1E1Eu;
        EXPECT_EQ(career::recordColour(r, c.j), expected) << int{c.variant} << " " << int{c.set} << " " << c.j;
    }
}

} // namespace status_report_test
} // namespace varnel::ui::menu::screens
