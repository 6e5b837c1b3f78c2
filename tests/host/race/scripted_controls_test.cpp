// Press scripts and the game's pad words of a tick.
#include "host/race/race_presses.hpp"
#include "host/race/scripted_controls.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

// The second number of a press is the tick it starts on. {3, 20} therefore holds fields 10 and 11
// on ticks 20 to 22, and the two presses at tick 5 hold together: both are there on tick 7,
// neither on tick 8.
TEST(ScriptedControls, EachPressHoldsThreeTicksAndEscapeSetsBack) {
    const std::vector<Press> script = {{1, 5}, {7, 5}, {3, 20}, {9, 30}, {11, 40}};
    struct Case {
        std::uint64_t tick;
        std::vector<std::uint8_t> set; // the fields set besides the stick
    };
    // Tick 40 lies within press 11, yet the neutral state is expected: that press sets no control
    // field.
    for (const Case& c : {Case{4, {}}, Case{5, {9, 1}}, Case{7, {9, 1}}, Case{8, {}}, Case{20, {10, 11}},
                          Case{31, {14}}, Case{40, {}}}) {
        // The whole state is compared, so a field set by mistake fails the case as surely as a
        // missing one.
        ControlState expected = ControlState::neutral();
        for (const std::uint8_t f : c.set) expected.fields[f] = 1;
        EXPECT_EQ(scriptedControlsAt(script, c.tick), expected) << "tick " << c.tick;
    }
    // The race's view presses keep the same three ticks.
    const std::vector<std::uint64_t> views = {5};
    EXPECT_TRUE(racePressDue(views, 7));
    EXPECT_FALSE(racePressDue(views, 8));
}

// Neutral controls with the named fields held down, so that a case lists just what is pressed.
ControlState with(std::initializer_list<std::uint8_t> fields) {
    ControlState c = ControlState::neutral();
    for (const std::uint8_t f : fields) c.fields[f] = 1;
    return c;
}

TEST(PadWords, ButtonsEdgesAndThePresenceOfPlayerTwo) {
    struct Case {
        const char* name;
        std::optional<ControlState> controls;
        // Whether field 15 may set its bit, 0x0080; without this the button is dropped.
        bool square;
        std::uint16_t one;
        std::uint32_t oneMode;
        bool twoPresent;
        std::uint16_t two;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, false, 0, 0, false, 0},
        {"escape is triangle alone", with({10, 11}), false, 0x0010, 0, false, 0},
        {"view gives no bit", with({14}), false, 0, 0, false, 0},
        {"directions and start", with({0, 1, 2, 3, 8}), false, 0xF800, 0, false, 0},
        {"confirm and circle", with({9, 16}), false, 0x0060, 0, false, 0},
        {"square when it does not count", with({15}), false, 0, 0, false, 0},
        {"square when it counts", with({15}), true, 0x0080, 0, false, 0},
        {"a first gamepad", with({38}), false, 0, 2, false, 0},
        {"a second gamepad", with({37}), false, 0, 0, true, 0},
        {"player two's keys", with({25, 31, 32, 33}), false, 0, 0, true, 0x8850},
    };
    for (const Case& c : cases) {
        // With a new state in each case no button was down before, so the pressed word must equal
        // the held one.
        PadState state;
        const auto words = padFrameFromControls(state, c.controls, c.square);
        EXPECT_EQ(words[0].now, c.one) << c.name;
        EXPECT_EQ(words[0].pressed, c.one) << c.name;
        EXPECT_EQ(words[0].kind, c.oneMode) << c.name;
        // The decide and cancel words are masks of the held bits. Confirm with circle gives
        // 0x0060, of which 0x0060 & 0x0840 = 0x0040 decides and nothing cancels; escape gives
        // 0x0010, which cancels alone.
        EXPECT_EQ(words[0].decide, c.one & 0x0840) << c.name;
        EXPECT_EQ(words[0].cancel, c.one & 0x0010) << c.name;
        if (c.twoPresent) {
            EXPECT_EQ(words[1].now, c.two) << c.name;
            EXPECT_EQ(words[1].kind, 0u) << c.name;
            EXPECT_EQ(state.pads[1].word0, 110u) << c.name;
        } else {
            // A missing second pad is marked by all ones in its kind, and in word1 and mode of its
            // record. A present pad without buttons has kind 0, so the two cannot be confused.
            flow::PadWords absent;
            absent.kind = 0xFFFFFFFF;
            EXPECT_EQ(words[1], absent) << c.name;
            GamePadRecord record;
            record.word1 = 0xFFFFFFFF;
            record.mode = 0xFFFFFFFF;
            EXPECT_EQ(state.pads[1], record) << c.name;
        }
    }
}

// One state is carried through the whole test, because the repeat counter and the previous buttons
// live in it between ticks.
TEST(PadWords, AHeldButtonRepeatsOnThe46thTickThenEverySixAndAReleaseResetsIt) {
    PadState state;
    const ControlState up = with({2});
    std::vector<int> repeats;
    for (int tick = 0; tick < 60; ++tick) {
        const auto w = padFrameFromControls(state, up, false);
        // The first tick raises the repeat word together with the press edge, so it is checked
        // here and kept out of the list. After it come 46, then 46 + 6 = 52 and 58; the next, 64,
        // lies beyond the 60 ticks.
        if (tick == 0) {
            EXPECT_EQ(w[0].pressed, 0x1000);
            EXPECT_EQ(w[0].repeat, 0x1000);
        } else if (w[0].repeat != 0) {
            repeats.push_back(tick);
        }
        EXPECT_EQ(state.pads[0].word0, 110u);
        EXPECT_EQ(state.pads[0].one, 1u);
    }
    EXPECT_EQ(repeats, (std::vector<int>{46, 52, 58}));
    // One tick of neutral controls is enough to clear the counter and make the next press a new
    // edge with no previous buttons.
    const auto released = padFrameFromControls(state, ControlState::neutral(), false);
    EXPECT_EQ(released[0].released, 0x1000);
    EXPECT_EQ(released[0].repeatCounter, 0u);
    const auto again = padFrameFromControls(state, up, false);
    EXPECT_EQ(again[0].pressed, 0x1000);
    EXPECT_EQ(again[0].previous, 0u);
}

} // namespace
} // namespace varnel::host
