// The ending over the harness: the set-up's four steps and its waits, the
// credits' two ways out, the layer script's order, the layers' weights and
// fades, the timeline's fades and the staff roll's scroll window.

#include "ui/menu/screens/ending/ending_credits.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace ending_credits_test {

using kit::CallRecord;
using test::menu::MenuHarness;

// Runs the ending's set-up and credits screens frame by frame and checks their state words,
// answers and recorded calls. The rig writes layer, fade and brightness entries into the harness's
// program memory, then calls the handlers found in the screen table. Both screens keep their state
// in the pool of the credits' row, so what the set-up leaves there is what the credits start from.
// A script has to be written before the frame that reads it. The fade timers, the scene timeline
// and the staff roll are also driven directly, without a handler.
constexpr std::uint32_t kEntries = 0x2FD400;

struct EndingRig {
    MenuHarness h;
    unsigned setup = findScreenRowByName("ending_setup");
    unsigned credits = findScreenRowByName("ending_credits");
    // Entries are handed out 64 bytes apart, which leaves room for the farthest word a layer
    // writes, at +56.
    std::uint32_t nextEntry = kEntries;
    // The next free index in each script. A script is a table of 4-byte addresses, kept apart from
    // the entries it points to.
    std::uint32_t layers = 0, fades = 0, ramps = 0;

    int creditsRow() const { return static_cast<int>(credits); }
    // A reference into the live pool, so tests seed and read the state through it. real() takes
    // the same word's bits as a float and converts nothing.
    std::uint32_t& word(std::size_t i) { return h.work.pool(creditsRow(), i); }
    float real(std::size_t i) { return std::bit_cast<float>(word(i)); }
    MenuResult setupFrame() {
        // A new frame drops the recorded game calls but keeps the service calls. Game calls are
        // therefore counted per frame and service calls over the whole run.
        h.newFrame();
        return screenRows()[setup].handler(h.kit, setup);
    }
    MenuResult creditsFrame(std::uint16_t pressed = 0) {
        h.newFrame();
        h.pads[0].pressed = pressed;
        return screenRows()[credits].handler(h.kit, credits);
    }
    // A script entry: its start frame and its words at +8, +16, +24 and more.
    std::uint32_t entry(std::int32_t start, std::int32_t a, std::int32_t b, std::int32_t c) {
        const std::uint32_t at = nextEntry;
        nextEntry += 64;
        h.exe.setWord(at, static_cast<std::uint32_t>(start));
        h.exe.setWord(at + 8, static_cast<std::uint32_t>(a));
        h.exe.setWord(at + 16, static_cast<std::uint32_t>(b));
        h.exe.setWord(at + 24, static_cast<std::uint32_t>(c));
        return at;
    }
    // The three counts are the frames of fade-in, hold and fade-out. The address is appended to
    // the script, so the order of the calls is the order in which the credits meet the entries.
    void layer(std::int32_t start, std::int32_t in, std::int32_t hold, std::int32_t out, std::uint32_t picture = 3) {
        const std::uint32_t at = entry(start, in, hold, out);
        h.exe.setWord(at + 32, picture);
        h.exe.setWord(at + 48, 40);
        h.exe.setWord(at + 56, 10);
        h.exe.setWord(kLayerScript + 4 * layers++, at);
    }
    void fade(std::int32_t start, std::int32_t rise, std::int32_t hold, std::int32_t fall) {
        h.exe.setWord(kFadeScript + 4 * fades++, entry(start, rise, hold, fall));
    }
    // The levels are percentages: 100 reaches the drawing as brightness 1.0.
    void ramp(std::int32_t start, std::int32_t frames, std::int32_t from, std::int32_t to) {
        h.exe.setWord(kBrightnessScript + 4 * ramps++, entry(start, frames, from, to));
    }
    // The scripts' ends: entries that start only far past the credits.
    void ends() {
        // A fade-in of -1 is the layer script's end mark. Its start frame is never reached here,
        // so a test that calls ends() can run frames without the script finishing the credits.
        layer(1000000, -1, 0, 0);
        fade(1000000, 0, 0, 0);
        ramp(1000000, 0, 0, 0);
    }
};

TEST(EndingSetup, TakesFourCallsAndLeavesTheCreditsStateCleared) {
    EndingRig rig;
    ASSERT_EQ(rig.setup, 56u);
    ASSERT_EQ(rig.credits, 57u);
    // The readiness poll has to answer 1, or the set-up would stay in state 3 and the fourth call
    // would not finish.
    rig.h.services.standing[0x2A1340] = 1;
    // The filler shows which words the set-up really clears, since a word it skips still reads
    // 0x77. Word 39 holds the set-up's state and must start at 0.
    for (std::size_t w = 0; w < 45; ++w) rig.word(w) = 0x77;
    rig.word(39) = 0;
    const std::uint32_t states[] = {1, 2, 3, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const MenuResult r = rig.setupFrame();
        EXPECT_EQ(rig.word(39), states[i]) << i;
        EXPECT_EQ(r.kind, i == 3 ? 2 : 0) << i;
        if (i == 3) {
            EXPECT_EQ(r.word(1), kEndingCreditsWord);
        }
    }
    EXPECT_EQ(rig.h.work.word(64), kEndingCreditsWord);
    for (std::size_t w : {0, 10, 20, 30, 34, 40, 41, 42, 43, 44}) EXPECT_EQ(rig.word(w), 0u) << w;
    EXPECT_EQ(rig.word(31), 0x77u) << "a word the set-up does not clear";
    const auto& calls = rig.h.services.calls;
    // Service calls add up over the four frames, so the list also proves the order across states.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].routine, 0x29A508u);
    EXPECT_EQ(calls[1].routine, 0x2937C0u);
    EXPECT_EQ(calls[1].args, (std::vector<std::int32_t>{0, 900, 0}));
    EXPECT_EQ(calls[2].routine, 0x2A1118u);
    EXPECT_EQ(calls[2].args, (std::vector<std::int32_t>{23, 1}));
    EXPECT_EQ(calls[3].routine, 0x2A1340u);
    EXPECT_EQ(calls[4].routine, 0x2A1360u);
}

TEST(EndingSetup, WaitsWithoutEndOnEitherAnswerAndRefusesAStateItDoesNotKnow) {
    const struct {
        const char* name;
        std::uint32_t routine, state;
    } waits[] = {{"the start's poll", 0x2937C0, 1}, {"the music's readiness", 0x2A1340, 3}};
    for (const auto& c : waits) {
        EndingRig rig;
        // An answer of 0 means not ready yet. Each wait starts directly in the state that polls,
        // so the earlier steps need not run.
        rig.h.services.standing[c.routine] = 0;
        rig.word(39) = c.state;
        for (int i = 0; i < 50; ++i) EXPECT_EQ(rig.setupFrame(), MenuResult{}) << c.name;
        EXPECT_EQ(rig.word(39), c.state) << c.name;
    }
    EndingRig rig;
    // The set-up's states are 0 to 3. Any other value gives an answer of kind 3 that carries the
    // state in its last word, instead of waiting or moving on.
    rig.word(39) = 7;
    const MenuResult r = rig.setupFrame();
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.word(1), 255u);
    EXPECT_EQ(r.word(2), 255u);
    EXPECT_EQ(r.word(3), 0u);
    EXPECT_EQ(r.word(4), 7u) << "the state the host names";
}

TEST(EndingCredits, StartEndsTheCreditsButTheFrameIsStillDrawn) {
    EndingRig rig;
    rig.ends();
    const MenuResult r = rig.creditsFrame(0x800);
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.word(1), kEndingDoneWord);
    EXPECT_EQ(rig.h.work.word(64), kEndingDoneWord);
    EXPECT_EQ(rig.word(39), 0u);
    EXPECT_EQ(rig.word(40), 1u) << "the frame counter still moves on";
    ASSERT_EQ(rig.h.gameCallsOf(0x299438).size(), 1u);
    EXPECT_EQ(rig.h.gameCallsOf(0x299438)[0].args[1], 2);
    EXPECT_EQ(rig.h.services.of(0x2A13A0).size(), 1u);
    EXPECT_EQ(rig.h.services.of(0x29A508).size(), 1u);
    for (std::uint32_t drawn : {0x238E48u, 0x2389A0u, 0x247100u, 0x247690u})
        EXPECT_EQ(rig.h.gameCallsOf(drawn).size(), 1u) << std::hex << drawn;
    // No layer entry has started by this frame, so the count also shows that empty slots are
    // drawn.
    EXPECT_EQ(rig.h.gameCallsOf(0x238578).size(), 3u) << "the three layers";
    EXPECT_EQ(rig.h.gameCallsOf(0x247100)[0].args[16], 56);
    EXPECT_EQ(rig.h.gameCallsOf(0x247690)[0].args[16], 57);

    EndingRig quiet;
    quiet.ends();
    EXPECT_EQ(quiet.creditsFrame(0x40), MenuResult{}) << "decide does not end them";
}

TEST(EndingCredits, TheLayerScriptsEndMarkEndsTheCreditsInItsFrame) {
    EndingRig rig;
    rig.layer(0, 0, 5, 0);
    // The mark sits at frame 4, so frames 0 to 3 run normally and the fifth call ends the credits.
    // That frame returns before the counter moves, which leaves it at 4.
    rig.layer(4, -1, 0, 0);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(rig.creditsFrame(), MenuResult{}) << t;
    const MenuResult r = rig.creditsFrame();
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(r.word(1), kEndingDoneWord);
    EXPECT_EQ(rig.word(40), 4u) << "the counter stays";
    EXPECT_TRUE(rig.h.gameCallsOf(0x238578).empty()) << "the layers are not drawn in the last frame";
    EXPECT_EQ(rig.h.gameCallsOf(0x299438).size(), 1u);
}

TEST(EndingCredits, EntriesAreTakenOnlyInRisingOrderOfTheirStartFrames) {
    const struct {
        const char* name;
        std::vector<std::int32_t> starts;
        std::uint32_t taken;
    } cases[] = {
        {"rising", {1, 3, 6}, 3},
        {"two with one start frame: the second waits for a frame that has passed", {1, 3, 3, 6}, 2},
        {"a later entry before an earlier one", {1, 6, 3}, 2},
    };
    // An entry is taken when the frame equals its start, at most one a frame, and the script does
    // not move past an entry that is still waiting. With 1, 3, 3, 6 the first 3 is taken in frame
    // 3; the second is looked at in frame 4, never matches and also blocks the 6, so two are
    // taken.
    for (const auto& c : cases) {
        EndingRig rig;
        for (const std::int32_t start : c.starts) rig.layer(start, 0, 100, 0);
        for (int t = 0; t < 12; ++t) rig.creditsFrame();
        EXPECT_EQ(rig.word(41), c.taken) << c.name;
        EXPECT_EQ(rig.h.gameCallsOf(0x238578).size(), 3u);
    }
}

TEST(EndingCredits, LayersAboveFullWeightTogetherShareIt) {
    const struct {
        const char* name;
        int layers;
        float weight;
        std::int32_t alpha;
    } cases[] = {{"one layer keeps its weight", 1, 1.0f, 128}, {"three at full weight: a third each", 3, 1.0f / 3, 42}};
    for (const auto& c : cases) {
        EndingRig rig;
        rig.fade(0, 0, 1000, 0);
        // The starts are one frame apart because two entries with the same start would not both be
        // taken. Three frames are then enough to have every layer in its hold.
        for (int k = 0; k < c.layers; ++k) rig.layer(k, 0, 100, 0, static_cast<std::uint32_t>(3 + k));
        for (int t = 0; t < 3; ++t) rig.creditsFrame();
        EXPECT_EQ(rig.real(35), 1.0f) << "the global fade holds";
        // A layer's state spans ten words with its weight in the ninth, so the weights lie at
        // words 8, 18 and 28. Three weights of 1.0 add up to 3 and are each divided by it; 128 / 3
        // is then cut to an alpha of 42.
        for (int k = 0; k < c.layers; ++k) EXPECT_EQ(rig.real(8 + 10 * k), c.weight) << c.name << " " << k;
        std::vector<std::int32_t> alphas;
        for (const CallRecord& r : rig.h.gameCallsOf(0x238578)) {
            EXPECT_EQ(std::bit_cast<float>(r.args[8]), 1.0f) << "the brightness";
            // Slots without a layer are drawn with alpha 0 and have no picture to compare.
            if (r.args[1] == 0) continue;
            alphas.push_back(r.args[1]);
            EXPECT_EQ(r.args[3], 40) << "the picture's width from the script";
            EXPECT_EQ(r.args[16], 3 + r.args[17]) << "each slot its own picture";
        }
        EXPECT_EQ(alphas, std::vector<std::int32_t>(static_cast<std::size_t>(c.layers), c.alpha)) << c.name;
        // Word 44 is the slot the next layer goes to. It wraps after the third, so three layers
        // bring it back to 0.
        EXPECT_EQ(rig.word(44), static_cast<std::uint32_t>(c.layers % 3));
    }
}

TEST(EndingCredits, TheFadesAndTheBrightnessRampRunTheirTimers) {
    EndingState s;
    s[34] = 1;
    // Rise, hold and fall of the global fade. Timers of 2, 1 and 2 frames give six values, one
    // more than their sum, because the closing 0.0 takes a step of its own.
    s[36] = packedTimer(2);
    s[37] = packedTimer(1);
    s[38] = packedTimer(2);
    std::vector<float> fade;
    for (int i = 0; i < 6; ++i) {
        stepGlobalFade(s);
        fade.push_back(s.real(35));
    }
    EXPECT_EQ(fade, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(s[34], 0u);

    EndingState layer;
    layer[0] = 1;
    // Only the fade-in and fade-out are set. With a hold of 0 the weight touches 1.0 for a single
    // step and falls at once.
    layer[4] = packedTimer(2);
    layer[6] = packedTimer(2);
    std::vector<float> weights;
    for (int i = 0; i < 5; ++i) {
        stepLayerFades(layer);
        weights.push_back(layer.real(8));
    }
    EXPECT_EQ(weights, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(layer[0], 0u) << "the layer is over";

    EndingRig rig;
    rig.ends();
    rig.h.exe.setWord(kBrightnessScript, 0);
    // The ramp has to take the place of the far entry that ends() put first, because a later entry
    // is not reached while that one waits.
    rig.ramps = 0;
    rig.ramp(0, 4, 100, 200);
    std::vector<float> brightness;
    for (int t = 0; t < 5; ++t) {
        rig.creditsFrame();
        brightness.push_back(std::bit_cast<float>(rig.h.gameCallsOf(0x238578)[0].args[8]));
    }
    // Each frame adds a quarter of the way from 100 to 200. After its four frames the brightness
    // returns to 1.0 rather than staying at 2.0.
    EXPECT_EQ(brightness, (std::vector<float>{1.0f, 1.25f, 1.5f, 1.75f, 1.0f}));
}

TEST(EndingCredits, TheTimelineFadesInAndOutOfItsScenes) {
    const struct {
        std::int32_t t;
        std::vector<std::int32_t> fades;
    } cases[] = {
        {1500, {}},    // the title zoom, no fade yet
        {1600, {102}}, // its last 60 frames fade to black
        {1800, {119}}, // the rising sprites fade in ...
        {2324, {64}},  // ... and out at their end
        {3010, {107}}, // the scene row from 3000: fading in
        {3100, {}},    // shown
        {3180, {85}},  // fading out over its last 60 frames
    };
    for (const auto& c : cases) {
        MenuHarness h;
        // The scene row starts at 3000 and lasts 200 frames. At 3010 the fade-in has 50 of its 60
        // frames left, so the cover is 50/60 of 128, about 107. At 3180, 20 frames before the end,
        // it is 40/60 of 128, about 85.
        h.exe.setWord(kSceneTable + 80, 3000);
        h.exe.setWord(kSceneTable + 84, 200);
        drawEndingScenes(h.kit, c.t);
        std::vector<std::int32_t> fades;
        for (const CallRecord& r : h.gameCallsOf(0x2432F0)) fades.push_back(r.args[2]);
        EXPECT_EQ(fades, c.fades) << c.t;
        if (c.t >= 3000) {
            ASSERT_EQ(h.gameCallsOf(0x246A58).size(), 1u) << c.t;
            EXPECT_EQ(h.gameCallsOf(0x246A58)[0].args[4], static_cast<std::int32_t>(kSceneTable + 80));
        }
    }
}

TEST(EndingCredits, AStaffRollRowScrollsUpTheScreenOver3057Steps) {
    MenuHarness h;
    // Every other row far below the screen; row 5: font 104 at x 10, line
    // 400, its text at 0x40321000 (kseg bits cleared).
    for (std::uint32_t k = 0; k < kStaffRollRows; ++k) h.exe.setWord(kStaffRoll + 12 * k + 4, 100000);
    // The first word packs x in the upper half and the font in the lower.
    h.exe.setWord(kStaffRoll + 12 * 5, 10u << 16 | 104);
    h.exe.setWord(kStaffRoll + 12 * 5 + 4, 400);
    h.exe.setWord(kStaffRoll + 12 * 5 + 8, 0x40321000);
    std::vector<std::int32_t> ys;
    std::int32_t first = -1, last = -1;
    // The range begins before and ends after the roll's own window of 2284 to 14073, so both edges
    // are checked from outside as well.
    for (std::int32_t t = 2280; t <= 14080; ++t) {
        h.newFrame();
        drawStaffRoll(h.kit, t);
        EXPECT_EQ(h.gameCallsOf(0x247560).size(), t >= 2284 && t <= 14073 ? 1u : 0u) << t;
        const std::vector<CallRecord> texts = h.recordsOf(kit::kinds::drawText);
        if (texts.empty()) continue;
        ASSERT_EQ(texts.size(), 4u);
        const std::uint32_t sites[] = {0x247608, 0x247624, 0x247640, 0x24765C};
        const std::uint32_t colours[] = {0x80101010u, 0x80303030u, 0x80303030u, 0x80101010u};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(texts[i].site, sites[i]);
            EXPECT_EQ(texts[i].args[0], 104);
            EXPECT_EQ(texts[i].args[1], 68 * 16);
            // The text is drawn four times, each copy one line (8 eighths) below the last, with
            // the two middle copies brighter than the outer ones.
            EXPECT_EQ(texts[i].args[2], texts[0].args[2] + 8 * static_cast<std::int32_t>(i));
            EXPECT_EQ(static_cast<std::uint32_t>(texts[i].args[3]), 0x321000u);
            EXPECT_EQ(static_cast<std::uint32_t>(texts[i].args[4]), colours[i]);
        }
        if (first < 0) first = t;
        last = t;
        ys.push_back(texts[0].args[2]);
    }
    ASSERT_FALSE(ys.empty());
    // The row enters at the foot (y 3248, eighths of a line) and leaves at
    // the top (y 192): 3056 eighths apart, 3057 steps of the scroll.
    EXPECT_LE(ys.front(), 3248);
    // The scroll need not land exactly on an edge, so the first and last drawn positions may lie
    // up to 5 eighths inside it.
    EXPECT_GT(ys.front(), 3248 - 6);
    EXPECT_GE(ys.back(), 192);
    EXPECT_LT(ys.back(), 192 + 6);
    EXPECT_EQ(static_cast<std::size_t>(last - first + 1), ys.size()) << "drawn in every frame between";
    for (std::size_t i = 1; i < ys.size(); ++i) EXPECT_LT(ys[i], ys[i - 1]);
}

} // namespace ending_credits_test
} // namespace varnel::ui::menu::screens
