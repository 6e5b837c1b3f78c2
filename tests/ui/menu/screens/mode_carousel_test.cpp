// The mode carousel and the race mode list through the dispatcher: the
// carousel's entries and cancel, the list's open modes, its refusals, its
// departure to a runner and its way back.

#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace mode_carousel_test {

using test::menu::MenuHarness;

// Plays both screens frame by frame and reads the outcome from the work words: 0 and 4 name the
// group and screen, 10 the phase, 11 the selection, 13 a remembered value and 15 the prompt. The
// carousel is entered through carouselActive and the list through listActive, which wait until
// input is accepted; the list needs openModes called first, as its entries come from the career.
// Leaving the carousel, or going back from the list, takes a single frame, whereas departing to a
// runner takes a 32-frame fade. Draw commands are those of the latest frame, while service calls
// accumulate until cleared.
constexpr std::uint32_t kCue = 0x2A0440;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDecide = 0x40;
constexpr std::uint16_t kCancel = 0x10;

// The tests fill this with designated initializers, which must follow the order of the fields;
// whatever is left out stays 0, meaning not pressed.
struct Pad {
    std::uint16_t decide = 0;
    std::uint16_t repeat = 0;
    std::uint16_t cancel = 0;
};

MenuResult frame(MenuHarness& h, Pad pad = {}) {
    h.pads[0].decide = pad.decide;
    h.pads[0].repeat = pad.repeat;
    h.pads[0].cancel = pad.cancel;
    const MenuResult r = runMenuFrame(h.work, h.pads, h.kitServices);
    h.pads[0] = {};
    return r;
}

std::vector<std::int32_t> cues(const MenuHarness& h) {
    std::vector<std::int32_t> found;
    for (const auto& call : h.services.of(kCue)) found.push_back(call.args.at(0));
    return found;
}

// A career whose list opens the given modes, then back.
void openModes(MenuHarness& h, std::initializer_list<std::size_t> modes) {
    // A nonempty name is what makes the career count as present.
    h.career.name[0] = 'R';
    for (const std::size_t m : modes) h.career.modeOpen[m] = 1;
    // The extra one is the back entry, so {2, 4} gives 3 and an empty list still gives 1.
    h.career.modeCount = static_cast<std::uint8_t>(modes.size() + 1);
}

// The carousel faded in and past its 20-frame wait.
void carouselActive(MenuHarness& h) {
    h.kit.setScreen(0, 21, 3, 1);
    // 32 frames of fade, then 20 more so that the first cursor move isn't held back by the wait.
    for (int i = 0; i < 32 + 20; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
    ASSERT_GE(h.work.word(7), 20u);
}

// The list, arrived by its screen change and active after its 20 frames.
void listActive(MenuHarness& h) {
    h.kit.setScreen(0, 26, 4, 1);
    for (int i = 0; i < 21; ++i) frame(h);
    ASSERT_EQ(h.work.word(10), 1u);
}

std::vector<kit::CommandRecord> commands(const MenuHarness& h, std::uint16_t code) {
    std::vector<kit::CommandRecord> found;
    for (const auto& c : h.trace.commands)
        if (c.code == code) found.push_back(c);
    return found;
}

TEST(ModeCarousel, EachEntryLeadsToItsScreenAtOnce) {
    struct Case {
        std::uint32_t selection;
        std::uint32_t group, screen;
        std::uint32_t word26, prelude;
    };
    // Entry 0 is left out because the list it opens runs in the same frame and has its own test
    // below.
    for (const Case c : {Case{1, 3, 22, 0, 4}, Case{2, 3, 23, 0, 4}, Case{3, 3, 24, 0, 4}, Case{4, 3, 25, 0, 4},
                         Case{5, 2, 5, 1, 4}, Case{6, 2, 4, 0, 0}}) {
        MenuHarness h;
        // A nonzero prelude set beforehand shows which exits keep it: entries 1 to 5 leave the 4
        // alone, and 6 clears it.
        h.work.word(3) = 4;
        carouselActive(h);
        // Set directly, since walking there would cost a 20-frame wait per step.
        h.work.word(11) = c.selection;
        EXPECT_EQ(frame(h, {.decide = kDecide}), MenuResult{});
        EXPECT_EQ(h.work.word(0), c.group) << c.selection;
        EXPECT_EQ(h.work.word(4), c.screen) << c.selection;
        EXPECT_EQ(h.work.word(26), c.word26) << c.selection;
        EXPECT_EQ(h.work.word(3), c.prelude) << c.selection;
        EXPECT_TRUE(h.recordsOf(kit::kinds::fadeOutStep).empty()) << "no fade to black";
    }
}

TEST(ModeCarousel, TheCursorWaitsTwentyFramesAfterEachMove) {
    MenuHarness h;
    carouselActive(h);
    EXPECT_TRUE(frame(h, {.repeat = kRight}) == MenuResult{});
    EXPECT_EQ(h.work.word(11), 1u);
    EXPECT_EQ(h.work.word(15), 33u) << "prompt 32 + the selection";
    // The direction stays held all along: 19 frames change nothing, and the twentieth, below,
    // makes the next move.
    for (int i = 0; i < 19; ++i) frame(h, {.repeat = kRight});
    EXPECT_EQ(h.work.word(11), 1u) << "held for 19 frames";
    frame(h, {.repeat = kRight});
    EXPECT_EQ(h.work.word(11), 2u);
    ASSERT_EQ(commands(h, 0x200).size(), 1u);
    EXPECT_EQ(commands(h, 0x200)[0].words[0], 2) << "the carousel's position";
}

TEST(ModeCarousel, CancelJumpsToBackThenLeavesForTheMainMenu) {
    MenuHarness h;
    h.work.word(3) = 4;
    carouselActive(h);
    // Starts away from both 0 and 6, so the jump and the remembered 3 can be told apart from
    // defaults.
    h.work.word(11) = 3;
    frame(h, {.cancel = kCancel});
    EXPECT_EQ(h.work.word(11), 6u);
    EXPECT_EQ(h.work.word(13), 3u) << "the selection remembered";
    // The prompt follows the jump in the same frame: 32 + 6.
    EXPECT_EQ(h.work.word(15), 38u);
    EXPECT_EQ(h.work.word(2), 1u);
    EXPECT_EQ(h.work.word(4), 21u) << "still here";
    // With the selection already on the back entry, a second cancel leaves.
    frame(h, {.cancel = kCancel});
    EXPECT_EQ(h.work.word(4), 4u);
    EXPECT_EQ(h.work.word(0), 2u);
    EXPECT_EQ(h.work.word(3), 0u) << "the prelude ends";
}

TEST(ModeCarousel, TheRaceModeEntryRunsTheListInTheSameFrame) {
    MenuHarness h;
    // Mode 2 is the first open one, so the list's entry 0 stands for mode 2, not mode 0.
    openModes(h, {2, 4});
    carouselActive(h);
    h.services.calls.clear();
    frame(h, {.decide = kDecide});
    EXPECT_EQ(h.work.word(0), 4u);
    EXPECT_EQ(h.work.word(4), 26u);
    EXPECT_EQ(h.work.word(10), 0u) << "the list saw phase 0";
    EXPECT_EQ(h.work.word(7), 1u) << "the list's intro counter went from 0 to 1 in its draw";
    EXPECT_EQ(h.services.of(0x2A0898).size(), 1u) << "the list's stop routine ran";
    EXPECT_EQ(h.work.word(15), 42u) << "the list's prompt: its first entry, mode 2";
    ASSERT_EQ(commands(h, 0x200).size(), 2u) << "the carousel's draw, then the list's";
    // The list's positions follow the mode number with an offset of 7, so mode 2 gives 9, beyond
    // the carousel's own 0 to 6.
    EXPECT_EQ(commands(h, 0x200)[1].words[0], 2 + 7);
}

TEST(RaceModeList, AListOfOnlyBackKeepsItsOneEntry) {
    MenuHarness h;
    openModes(h, {});
    listActive(h);
    // With a count of 1, a step right wraps back onto entry 0.
    for (int i = 0; i < 3; ++i) frame(h, {.repeat = kRight});
    EXPECT_EQ(h.work.word(11), 0u);
    EXPECT_EQ(h.work.word(15), 47u) << "the back entry's prompt";
    ASSERT_EQ(commands(h, 0x200).size(), 1u);
    EXPECT_EQ(commands(h, 0x200)[0].words[0], 6) << "the back entry's position, -1 + 7";
    EXPECT_EQ(commands(h, 0x201).size(), 1u) << "no mode entry";
    h.services.calls.clear();
    frame(h, {.decide = kDecide});
    EXPECT_EQ(h.work.word(4), 21u) << "back to the carousel at once";
    EXPECT_EQ(h.work.word(10), 1u) << "which starts active";
    EXPECT_EQ(h.work.word(13), 7u);
    // The carousel comes back on its entry 0, whose prompt is 32 + 0, without fading in again.
    EXPECT_EQ(h.work.word(15), 32u);
    EXPECT_EQ(cues(h), std::vector<std::int32_t>{2});
}

TEST(RaceModeList, ARefusedModeShowsItsPromptForTwoHundredAndTenFrames) {
    struct Case {
        std::size_t mode;
        std::int32_t refusal;
    };
    // No first versions won: the time attack is refused (39); no second
    // versions: the eat-it (49).
    for (const Case c : {Case{2, 39}, Case{5, 49}}) {
        MenuHarness h;
        openModes(h, {c.mode});
        listActive(h);
        ASSERT_EQ(h.work.word(15), 40u + c.mode);
        h.services.calls.clear();
        frame(h, {.decide = kDecide});
        // The refusal cue comes first here, the reverse of the main menu's order.
        EXPECT_EQ(cues(h), (std::vector<std::int32_t>{565, 2})) << c.mode;
        EXPECT_EQ(h.work.word(15), static_cast<std::uint32_t>(c.refusal));
        EXPECT_EQ(h.work.word(10), 1u) << "stays active";
        // The deciding frame isn't counted: the refusal outlasts 210 further frames, and the next
        // one restores 42 or 45.
        for (int i = 0; i < 210; ++i) frame(h);
        EXPECT_EQ(h.work.word(15), static_cast<std::uint32_t>(c.refusal)) << "shown 210 frames";
        frame(h);
        EXPECT_EQ(h.work.word(15), 40u + c.mode) << "then the mode's prompt again";
    }
}

TEST(RaceModeList, ADepartureFadesOutWithOneAnnouncementAndReachesTheRunner) {
    MenuHarness h;
    openModes(h, {0, 3});
    h.career.carState[0] = 2;
    h.career.carState[1] = 2;
    listActive(h);
    h.services.calls.clear();
    frame(h, {.decide = kDecide});
    EXPECT_EQ(h.work.word(10), 2u);
    int frames = 1;
    while (h.work.word(0) == 4 && frames < 40) {
        // Decide is pressed again on every frame of the fade; the single cue checked below proves
        // that these presses neither repeat the announcement nor restart the departure.
        frame(h, {.decide = kDecide});
        ++frames;
    }
    // The first decide counts as frame 1, so the loop adds 31. Its limit of 40 stops a list that
    // never leaves.
    EXPECT_EQ(frames, 32) << "the fade to black";
    EXPECT_EQ(cues(h), std::vector<std::int32_t>{470 + 2 * 40}) << "one announcement, no decide cue";
    EXPECT_EQ(h.work.word(0), 5u);
    EXPECT_EQ(h.work.word(4), 27u) << "runner_grand_prix";
    EXPECT_EQ(h.work.word(21), 0u);
    EXPECT_EQ(frame(h).kind, 0);
    EXPECT_EQ(h.work.word(1), 1u) << "the runner has started its class choice";
}

TEST(RaceModeList, CancelJumpsToBackThenReturnsToTheCarousel) {
    MenuHarness h;
    openModes(h, {1, 4, 6});
    listActive(h);
    h.work.word(11) = 1;
    frame(h, {.cancel = kCancel});
    // Three open modes take entries 0 to 2, which puts back at 3.
    EXPECT_EQ(h.work.word(11), 3u) << "the back entry";
    EXPECT_EQ(h.work.word(13), 1u);
    // Unlike the carousel, the list is given one more frame before its prompt is checked against
    // the new entry.
    frame(h);
    EXPECT_EQ(h.work.word(15), 47u);
    frame(h, {.cancel = kCancel});
    EXPECT_EQ(h.work.word(0), 3u);
    EXPECT_EQ(h.work.word(4), 21u);
    // The same 7 is left when the back entry is chosen with decide, so both ways out hand the
    // carousel the same state.
    EXPECT_EQ(h.work.word(13), 7u);
    EXPECT_EQ(h.work.word(10), 1u);
}

} // namespace mode_carousel_test
} // namespace varnel::ui::menu::screens
