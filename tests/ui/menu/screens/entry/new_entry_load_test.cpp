// The new entry's first screen: the loading steps, the opening show's
// script, slots and fades, its captions, subtitles and caret, and its end by
// Start or by the script.

#include "ui/menu/screens/entry/new_entry_load.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace new_entry_load_test {

using test::menu::MenuHarness;

// The script table holds one entry address per word. A subtitle takes three words: its first
// frame, the frame at which it is gone, and the address of its text.
constexpr std::uint32_t kScriptTable = 0x3033E8;
constexpr std::uint32_t kSubtitles = 0x304498;

std::size_t row() { return findScreenRowByName("new_entry_load"); }

// Only the pressed word is filled, so Start has to be found there. Commands and records are those
// of this frame, while the calls in h.services add up over the whole test.
void frame(MenuHarness& h, std::uint16_t pressed = 0) {
    h.pads[0] = {};
    h.pads[0].pressed = pressed;
    h.newFrame();
    newEntryLoad(h.kit, row());
}

// The script gives the frame an entry starts on and how many frames it fades in, holds and fades
// out; {0, 1, 1, 1, 3} starts picture 3 on frame 0 and shows it for three frames. The position
// runs from x0, y0 to x1, y1 over that whole time.
struct Entry {
    std::uint32_t frame = 0;
    std::uint32_t in = 0, hold = 0, out = 0;
    std::uint32_t picture = 0;
    std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool end = false;
};

// Stores the low word first, then the high one. Going through the unsigned type keeps the bits of
// a negative value: -1 becomes 0xFFFFFFFF in both words.
void setLong(MenuHarness& h, std::uint32_t at, std::int64_t v) {
    h.exe.setWord(at, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    h.exe.setWord(at + 4, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}

// The script's entries at 0x310000 + 96 i, listed in the table.
void writeScript(MenuHarness& h, const std::vector<Entry>& entries) {
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::uint32_t at = 0x310000 + 96 * i;
        h.exe.setWord(kScriptTable + 4 * i, at);
        h.exe.setWord(at, e.frame);
        h.exe.setWord(at + 4, 0);
        h.exe.setWord(at + 8, e.in);
        // All bits set here mark the entry that ends the show.
        h.exe.setWord(at + 12, e.end ? 0xFFFFFFFFu : 0);
        h.exe.setWord(at + 16, e.hold);
        h.exe.setWord(at + 24, e.out);
        h.exe.setWord(at + 32, e.picture);
        // Adding i gives each entry its own value, by which a draw command can be traced back to
        // the entry it came from.
        h.exe.setWord(at + 40, 0xA0 + i);
        h.exe.setWord(at + 44, 0xB0 + i);
        h.exe.setWord(at + 48, 7);
        h.exe.setWord(at + 56, 9);
        setLong(h, at + 64, e.x0);
        setLong(h, at + 72, e.x1);
        setLong(h, at + 80, e.y0);
        setLong(h, at + 88, e.y1);
    }
}

// Skips the loading. The show's frame is pool word 2, which a test can set afterwards to begin in
// the middle.
void startShow(MenuHarness& h) { h.work.word(1) = 1; }

// Draw commands carry floats as the bits of a 32-bit integer.
float asFloat(std::int32_t w) { return std::bit_cast<float>(w); }

TEST(NewEntryLoad, LoadsThenStartsTheShowAfterTwelveWaits) {
    MenuHarness h;
    // 0 keeps answering that the music is not ready until the test changes it below.
    h.services.standing[0x2A1340] = 0;
    frame(h); // the pictures: ready at once
    EXPECT_EQ(h.work.pool(static_cast<int>(row()), 0), 2u);
    frame(h); // the first load, the show cleared
    // The first poll takes the 0 and stays on its step, the second takes the 1; this is why one
    // more frame is needed before the music is asked for.
    h.services.queued[0x2937C0] = {0, 1};
    frame(h);
    EXPECT_EQ(h.work.pool(static_cast<int>(row()), 1), 1u) << "waits for the second load";
    frame(h);
    frame(h); // the opening's music
    ASSERT_EQ(h.services.of(0x2A1118).size(), 1u);
    EXPECT_EQ(h.services.of(0x2A1118)[0].args, (std::vector<std::int32_t>{2, 1}));
    frame(h);
    frame(h);
    EXPECT_TRUE(h.services.of(0x2A1360).empty()) << "the music is not ready";
    h.services.standing[0x2A1340] = 1;
    frame(h);
    EXPECT_EQ(h.services.of(0x2A1360).size(), 1u);
    // Twelve frames pass with word 1 still at 0, and the thirteenth starts the show.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(h.work.word(1), 0u) << i;
        frame(h);
    }
    EXPECT_EQ(h.work.word(1), 0u);
    frame(h);
    EXPECT_EQ(h.work.word(1), 1u);
    EXPECT_EQ(h.work.pool(static_cast<int>(row()), 0), 0u) << "a later visit loads again";
    EXPECT_EQ(h.work.pool(static_cast<int>(row()), 1), 0u);
    EXPECT_EQ(h.services.of(0x29A508).size(), 1u);
}

TEST(NewEntryLoad, StartOnTheFirstShowFrameGoesToTheDifficulty) {
    struct Case {
        std::int32_t playing;
        std::size_t starts;
    };
    // Music 4 is started with the arguments 4 and 0 unless the service already reports 4 as
    // playing, in which case it must not start again.
    for (const Case c : {Case{0, 1}, Case{4, 0}}) {
        MenuHarness h;
        startShow(h);
        h.services.standing[0x2A1008] = c.playing;
        frame(h, 0x0800);
        EXPECT_EQ(h.services.of(0x2A13A0).size(), 1u) << "the opening's music stops";
        EXPECT_EQ(h.services.of(0x2A1118).size(), c.starts);
        if (c.starts == 1) {
            EXPECT_EQ(h.services.of(0x2A1118)[0].args, (std::vector<std::int32_t>{4, 0}));
        }
        EXPECT_EQ(h.work.word(4), 18u);
        EXPECT_EQ(h.work.word(1), 0u);
        // The difficulty page opens with its cursor on the middle choice.
        EXPECT_EQ(h.work.word(12), 1u);
        EXPECT_EQ(h.work.word(3), 2u);
        EXPECT_EQ(h.work.word(10), 0u);
        // Every frame of a running show issues one 0x100 command, so an empty list means that the
        // screen returned before drawing.
        EXPECT_TRUE(h.commandsOf(0x100).empty()) << "the ended frame draws nothing";
    }
}

TEST(NewEntryLoad, EntriesStartOnTheirExactFrameAndTheEndEntryEndsTheShow) {
    MenuHarness h;
    writeScript(h, {{0, 1, 1, 1, 3}, {2, 1, 1, 1, 4}, {1, 1, 1, 1, 5}, {6, 0, 0, 0, 0, 0, 0, 0, 0, true}});
    startShow(h);
    std::vector<std::int32_t> pictures;
    for (int f = 0; f < 6; ++f) {
        frame(h);
        for (const auto& c : h.commandsOf(0x103)) pictures.push_back(c.words[0]);
    }
    // Entry 2's frame (1) had passed when the table reached it (frame 3): it
    // holds the table there, and the end entry after it never comes.
    EXPECT_EQ(pictures, (std::vector<std::int32_t>{3, 3, 3, 4, 4, 4, 4}));
    EXPECT_EQ(h.work.word(4), 0u);

    MenuHarness g;
    writeScript(g, {{0, 1, 1, 1, 3}, {2, 0, 0, 0, 0, 0, 0, 0, 0, true}});
    startShow(g);
    frame(g);
    frame(g);
    // Frames 0 and 1 leave the show running; the third call reaches frame 2, where the end entry
    // stands.
    EXPECT_EQ(g.work.word(1), 1u);
    frame(g);
    EXPECT_EQ(g.services.of(0x2A13A0).size(), 1u);
    EXPECT_EQ(g.work.word(4), 18u) << "the end entry ends the show";
}

TEST(NewEntryLoad, ASlotFadesInHoldsAndFadesOutWhileItMoves) {
    MenuHarness h;
    writeScript(h, {{0, 2, 1, 2, 6, 0, 5 * 16, 0, 10 * 16}});
    startShow(h);
    std::vector<float> levels, xs;
    for (int f = 0; f < 6; ++f) {
        frame(h);
        for (const auto& c : h.commandsOf(0x103)) {
            levels.push_back(asFloat(c.words[1]));
            xs.push_back(asFloat(c.words[2]));
            EXPECT_EQ(c.words[4], 7);
            EXPECT_EQ(c.words[5], 9);
            EXPECT_EQ(c.words[6], 0xA0);
        }
    }
    // Two frames in give 0/2 and 1/2, the hold gives 1, and two frames out give 2/2 and 1/2. The
    // sixth frame draws nothing, so there are five levels.
    EXPECT_EQ(levels, (std::vector<float>{0.0f, 0.5f, 1.0f, 1.0f, 0.5f}));
    // x runs from 0 to 5 << 4 over the five frames of the entry.
    EXPECT_EQ(xs, (std::vector<float>{0.0f, 256.0f, 512.0f, 768.0f, 1024.0f}));
}

TEST(NewEntryLoad, WhenASlotEndsTheSlotsAfterItKeepTheirLevels) {
    MenuHarness h;
    std::array<std::uint32_t, kShowPoolWords> pool{};
    writeScript(h, {{0, 0, 0, 1, 1}, {0, 0, 5, 0, 2}});
    // The pool has 6 words of its own, then slots of 14 words, so slot 0 is at 6 and slot 1 at 20.
    // In a slot, word 0 is cleared when it ends, the low half of word 5 counts the hold and word 8
    // is the level.
    loadShowSlot(h.kit, pool.data() + 6, 0x310000);
    loadShowSlot(h.kit, pool.data() + 20, 0x310000 + 96);
    stepShowFades(h.kit, pool.data()); // slot 0 fades out (level 1), slot 1 holds
    // Both slots stand at level 1, a sum of 2, so each is brought down to 1/2.
    EXPECT_EQ(std::bit_cast<float>(pool[6 + 8]), 0.5f) << "levels above 1 in sum are shared";
    // A marker level that a step or a new sharing would overwrite.
    pool[20 + 8] = std::bit_cast<std::uint32_t>(0.25f);
    stepShowFades(h.kit, pool.data()); // slot 0 ends
    EXPECT_EQ(pool[6], 0u);
    EXPECT_EQ(std::bit_cast<float>(pool[20 + 8]), 0.25f);
    // The hold of 5 went to 4 in the first call and stays there in the second, because the pass
    // stops at the slot that ends.
    EXPECT_EQ(pool[20 + 5] & 0xFFFF, 4u) << "slot 1 was not stepped";
}

TEST(NewEntryLoad, TheCaretAndTheVeilAtTheEnd) {
    struct Case {
        std::int32_t frame;
        std::int32_t blackout;
        std::int32_t caret;
    };
    // The veil rises from 0 to 255 over frames 5340 to 5400 and falls back by 5460: 20 * 255 / 60
    // = 85 at 5360, 59 * 255 / 60 cut to 250 at 5399, and 40 * 255 / 60 = 170 at 5420.
    const std::vector<Case> cases = {
        {5320, 0, 112}, {5340, 0, 0}, {5360, 85, 85}, {5399, 250, 0}, {5400, 255, 0},
        {5420, 170, 0}, {5460, 0, 0}, {5461, 0, 0},   {700, 0, 0},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        startShow(h);
        h.work.pool(static_cast<int>(row()), 2) = static_cast<std::uint32_t>(c.frame);
        frame(h);
        const auto commands = h.commandsOf(0x100);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].words[0], c.frame);
        EXPECT_EQ(commands[0].words[1], c.blackout) << c.frame;
        EXPECT_EQ(commands[0].words[2], c.caret) << c.frame;
        // 99 is the cursor's height when no subtitle is shown, as in the empty cases of the
        // subtitle test.
        EXPECT_EQ(commands[0].words[3], 99);
    }
}

TEST(NewEntryLoad, TheFirstCaptionIsTypedAndItsCaretBlinks) {
    MenuHarness h;
    startShow(h);
    // Frame 46 gives the 6 in the count below, so the typing is counted from frame 40.
    h.work.pool(static_cast<int>(row()), 2) = 46;
    frame(h);
    const auto texts = h.recordsOf(kit::kinds::drawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].args[17], 2) << "(6 + 3) >> 2 characters";
    EXPECT_EQ(texts[0].args[1], 13);
    EXPECT_EQ(texts[1].args[1], 14);
    EXPECT_EQ(texts[1].args[2], 100);
    EXPECT_EQ(static_cast<std::uint32_t>(texts[0].args[4]), 0x60707070u);
    EXPECT_EQ(h.commandsOf(0x100)[0].words[2], 128) << "typing: lit on even frames";
}

TEST(NewEntryLoad, SubtitlesTypeAtHalfACharacterAFrameAndFadeOut) {
    const std::string text = "AB\nCDE";
    struct Case {
        std::int32_t frame;
        std::vector<std::int32_t> lineStarts;
        std::int32_t typed;
        std::int32_t cursorY;
        std::uint32_t alpha;
    };
    // At 104 four frames have typed 2 characters, all on the first line. At 110 the count is 5,
    // which reaches past the line break, so a second line starts at offset 3 and the cursor moves
    // down from 99 to 110. At 190 the count stops at the text's 6 characters and the alpha is
    // falling.
    const std::vector<Case> cases = {
        {99, {}, 0, 99, 0},        {104, {0}, 2, 99, 112}, {110, {0, 3}, 5, 110, 112},
        {190, {0, 3}, 6, 110, 37}, {200, {}, 0, 99, 0},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.exe.setWord(kSubtitles, 100);
        h.exe.setWord(kSubtitles + 4, 200);
        h.exe.setWord(kSubtitles + 8, 0x340000);
        for (std::size_t i = 0; i < text.size(); ++i)
            h.exe.setByte(0x340000 + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
        startShow(h);
        h.work.pool(static_cast<int>(row()), 2) = static_cast<std::uint32_t>(c.frame);
        frame(h);
        std::vector<std::int32_t> starts;
        for (const auto& r : h.recordsOf(kit::kinds::drawText)) {
            // Other texts may be drawn in the same frame; only those that point at this subtitle
            // count.
            if (r.args[1] != 13 || r.args[16] != 0x340000) continue;
            // The argument is the line's offset into the text on top of 0x70000000.
            starts.push_back(r.args[3] - 0x70000000);
            EXPECT_EQ(r.args[17], c.typed) << c.frame;
            EXPECT_EQ(static_cast<std::uint32_t>(r.args[4]), c.alpha << 24 | 0x707070u) << c.frame;
        }
        EXPECT_EQ(starts, c.lineStarts) << c.frame;
        EXPECT_EQ(h.commandsOf(0x100)[0].words[3], c.cursorY) << c.frame;
    }
}

} // namespace new_entry_load_test
} // namespace varnel::ui::menu::screens
