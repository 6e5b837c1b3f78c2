// The typed messages, their expansion and the prompts; the hint strip and
// the prelude step.

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::kit {
namespace {

using test::menu::MenuHarness;

// Glyph g of the bank is the character 64 + g.
std::u16string glyphs(std::size_t n, char16_t first = 65) {
    // The characters repeat after twenty, so the default run is 'A' to 'T' and holds none of the
    // codes, such as % or *, that the message expansion treats specially.
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(first + i % 20));
    return s;
}

// Shows the same message for a number of frames and returns the characters drawn in the last one,
// not a sum, because newFrame clears the records before each step. The typing state lives in the
// harness's work words, so a second call with the same id carries on where the first stopped.
std::vector<CallRecord> typedAfterFrames(MenuHarness& h, std::int32_t id, int frames) {
    for (int f = 0; f < frames; ++f) {
        h.newFrame();
        h.kit.showMessage(0x24EFAC, id);
    }
    return h.recordsOf(kinds::typedCharacter);
}

// Reads the current page's expanded line out of the work words, up to its zero or 160 characters.
// The whole page is there from the first frame, however few of its characters have been typed yet.
std::u16string lineOf(const MenuHarness& h) {
    std::u16string s;
    for (std::size_t i = 0; i < 160 && messageLineChar(h.work, i) != 0; ++i)
        s.push_back(static_cast<char16_t>(messageLineChar(h.work, i)));
    return s;
}

TEST(KitMessages, TypingShowsElevenSixteenthsOfACharacterAFrameAndAtLeastOne) {
    struct Case {
        int frames;
        std::size_t drawn;
    };
    // A frame draws from the progress it finds and adds 11 sixteenths afterwards, so frame n shows
    // (n - 1) x 11 / 16 characters, at least 1 and at most the text's length. Frame 3 has 22 / 16
    // = 1, frame 4 has 33 / 16 = 2, frame 10 has 99 / 16 = 6, and frame 40 would have 26 but stops
    // at 20.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{10, 6}, Case{40, 20}}) {
        MenuHarness h;
        h.textBank.entries = {glyphs(20)};
        const auto typed = typedAfterFrames(h, 0, c.frames);
        EXPECT_EQ(typed.size(), c.drawn) << c.frames << " frames";
        // EXPECT_EQ lets the test run on after a mismatch, so an empty result has to leave before
        // typed[0] and back() are read.
        if (typed.empty()) continue;
        EXPECT_EQ(typed[0].args[0], 1) << "glyph 1 is character 65";
        EXPECT_EQ(typed[0].args[1], 30);
        EXPECT_EQ(typed[0].args[2], 374);
        EXPECT_EQ(static_cast<std::uint32_t>(typed[0].args[3]), 0x7F000000u);
        EXPECT_EQ(typed.back().site, 0x251128u) << "the frame's last sixteen characters";
    }
}

TEST(KitMessages, ASpeedCodeRaisesTheSpeedFromThatFrameOn) {
    MenuHarness h;
    // The code takes up one place in the typing count but draws nothing. Frame 1 shows the minimum
    // of one character, the code itself, which lifts the speed to 17 before the progress is added.
    // Frame 2 brings it to 34, and frame 3 shows 34 / 16 = 2 characters, then goes on to 51.
    h.textBank.entries = {u"\u0005" + glyphs(10)};
    typedAfterFrames(h, 0, 1);
    EXPECT_EQ(MessageState::at(h.work).speed, 17);
    EXPECT_EQ(MessageState::at(h.work).progress, 17) << "the raised speed counts in the frame that reads it";
    const auto typed = typedAfterFrames(h, 0, 2);
    EXPECT_EQ(MessageState::at(h.work).progress, 51);
    EXPECT_EQ(typed.size(), 1u) << "progress 34 shows the code and one glyph";
}

TEST(KitMessages, AnIdPastTheBankShowsEntryZeroAndClearsThePrompt) {
    MenuHarness h;
    h.textBank.entries = {u"AB", u"CD"};
    // The prompt word starts at 7 so that its clearing can be seen; a fresh harness might hold 0
    // already.
    h.work.word(15) = 7;
    const auto typed = typedAfterFrames(h, 7, 1);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].args[0], 'A' - 64);
    EXPECT_EQ(h.work.word(15), 0u);
    // The two edges of the range: 2 is the first index past a bank of two entries, and -1 must not
    // be taken as an index either. Both fall back to entry 0, as 7 does.
    for (const std::int32_t id : {2, -1}) {
        MenuHarness g;
        g.textBank.entries = {u"AB", u"CD"};
        EXPECT_EQ(typedAfterFrames(g, id, 1).at(0).args[0], 'A' - 64) << id;
    }
}

TEST(KitMessages, PagesAdvanceByRequestAndANewIdRestartsAtTheFirst) {
    MenuHarness h;
    // A % ends a page, so entry 0 has three pages and entry 1 has one. The page reached belongs to
    // the id being shown: nextMessagePage moves on while a later page exists and answers false
    // otherwise, changing nothing that the next frame would show.
    h.textBank.entries = {u"AB%CD%EF", u"GH"};
    EXPECT_FALSE(h.kit.nextMessagePage()) << "nothing typed yet";
    typedAfterFrames(h, 0, 3);
    EXPECT_EQ(lineOf(h), u"AB");
    ASSERT_TRUE(h.kit.nextMessagePage());
    auto typed = typedAfterFrames(h, 0, 1);
    EXPECT_EQ(typed.at(0).args[0], 'C' - 64) << "the same id types the next page from its start";
    EXPECT_EQ(lineOf(h), u"CD");
    ASSERT_TRUE(h.kit.nextMessagePage());
    typedAfterFrames(h, 0, 1);
    EXPECT_EQ(lineOf(h), u"EF");
    EXPECT_FALSE(h.kit.nextMessagePage()) << "the last page";
    // Entry 0 was left on its last page. Showing id 1 in between makes the return to id 0 count as
    // a new id, so it starts at 'A' again and not at 'E'.
    typed = typedAfterFrames(h, 1, 1);
    EXPECT_EQ(typed.at(0).args[0], 'G' - 64);
    typed = typedAfterFrames(h, 0, 1);
    EXPECT_EQ(typed.at(0).args[0], 'A' - 64) << "back to page 0 for a new id";
}

TEST(KitMessages, AGlyphAtSixHundredIsDrawnThereAndTheNextWraps) {
    MenuHarness h;
    h.textBank.entries = {u"ABCD"};
    // Advances are 16-bit little-endian values at twice the glyph's number, so glyph 1 has its low
    // byte at offset 2 and its high byte at 3: 0x023A is 570.
    h.exe.setByte(0x307330 + 2, 0x3A); // glyph 1 advances 570
    h.exe.setByte(0x307330 + 3, 0x02);
    h.exe.setByte(0x307330 + 4, 10); // glyph 2 advances 10
    h.exe.setByte(0x307330 + 6, 10);
    // Eight frames are enough for the four characters, since 7 x 11 / 16 = 4.
    const auto typed = typedAfterFrames(h, 0, 8);
    ASSERT_EQ(typed.size(), 4u);
    // The first glyph starts at 30 and its advance of 570 puts the second at exactly 600, which is
    // still drawn on that line. Ten more make 610, so the third goes back to 30 and 18 pixels
    // down, from 374 to 392, and the fourth follows at 40.
    const std::vector<std::pair<std::int32_t, std::int32_t>> want = {{30, 374}, {600, 374}, {30, 392}, {40, 392}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(typed[i].args[1], want[i].first) << i;
        EXPECT_EQ(typed[i].args[2], want[i].second) << i;
    }
}

TEST(KitMessages, PlaceholdersFillFromTheCareerAndOtherCodesStay) {
    struct Case {
        const char* name;
        std::u16string entry;
        std::u16string line;
    };
    // Digits are written as letters counted from 'a' for 0. The distance 1234567 divided by 1000
    // is 1234, which becomes "bcde", and the number three becomes "d".
    const Case cases[] = {
        {"the career figure in thousands", u"X'Y", u"XbcdeY"},
        {"the number three", u"4", u"d"},
        {"codes 5 to 7 are not placeholders", u"567", u"567"},
        {"a sub-entry from the record's slot", u"*!", u"SUB!"},
        {"the page's end", u"AB%CD", u"AB"},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.career.distance = 1234567;
        // The bank needs 86 entries so that index 85 exists, the one the * code resolves to when
        // the slot byte is 0.
        h.textBank.entries.assign(86, u"");
        h.textBank.entries[0] = c.entry;
        h.textBank.entries[85] = u"SUB";
        // The * case depends on byte 8864 of the career's image being 0. Checking it first makes a
        // change in the image's layout fail here, and not as a puzzling wrong line.
        const career::SaveImage image = h.kit.careerImage();
        ASSERT_EQ(image[8864], 0) << "slot 0 names sub-entry base + 0";
        typedAfterFrames(h, 0, 1);
        EXPECT_EQ(lineOf(h), c.line) << c.name;
    }
}

TEST(KitMessages, PromptsAndTheTimedPrompt) {
    MenuHarness h;
    h.kit.setPrompt(0x4000, 12);
    EXPECT_EQ(h.work.word(15), 12u);
    EXPECT_EQ(h.recordsOf(kinds::setPrompt).at(0).args[0], 12);
    struct Case {
        std::int32_t counter;
        std::uint32_t word11;
        std::int32_t counterAfter;
        std::uint32_t prompt;
        std::uint32_t site;
    };
    // With word 11 at 2 the first prompt, 40, stays while the counter is at most 120, and the
    // counter goes up by one per call. At 121 the second takes over: the prompt becomes 50 plus
    // word 11, so 52, and the counter jumps to 150. With word 11 at 0 that happens at once, even
    // at counter 5.
    for (const Case c : {Case{0, 2, 1, 40, 0x4004}, Case{120, 2, 121, 40, 0x4004}, Case{121, 2, 150, 52, 0x4008},
                         Case{5, 0, 150, 50, 0x4008}}) {
        MenuHarness g;
        g.work.word(11) = c.word11;
        std::int32_t counter = c.counter;
        g.kit.setPromptTimed(counter, 0x4004, 40, 0x4008, 50);
        EXPECT_EQ(counter, c.counterAfter) << c.counter;
        EXPECT_EQ(g.work.word(15), c.prompt) << c.counter;
        EXPECT_EQ(g.recordsOf(kinds::setPrompt).at(0).site, c.site);
    }
}

// ---- the hint strip and the prelude ------------------------------------------------------

bool hasCaption(const MenuHarness& h, std::uint32_t text, std::int32_t x) {
    // Matches a caption by its text handle and x alone; the handle is compared unsigned because
    // records keep signed words.
    for (const CallRecord& r : h.recordsOf(kinds::drawText))
        if (static_cast<std::uint32_t>(r.args[3]) == text && r.args[1] == x) return true;
    return false;
}

TEST(HintStrip, ALayoutChangeSwitchesInTheMiddleOfTheSlide) {
    MenuHarness h;
    // Words 471 and 472 both start at layout 1 and just the request in 473 differs, which is what
    // sets the slide going. The tests that set the three words alike see the strip at rest from
    // its first step.
    h.work.word(471) = 1;
    h.work.word(472) = 1;
    h.work.word(473) = 4;
    for (int frame = 1; frame <= 20; ++frame) {
        h.newFrame();
        h.kit.hintStripStep();
        // The slide's value starts at -8 on frame 1 and is 0 on frame 9, a step of one per frame.
        // The layout changes at that point because the strip is then fully transparent, so the
        // captions are never seen to jump. Exactly one of the two captions is drawn on any of the
        // frames.
        const bool switched = frame >= 9;
        EXPECT_EQ(h.work.word(471), switched ? 4u : 1u) << "frame " << frame;
        EXPECT_EQ(hasCaption(h, 0x330338, 176), switched) << "layout 4's caption, frame " << frame;
        EXPECT_EQ(hasCaption(h, 0x330350, 326), !switched) << "layout 1's button A, frame " << frame;
        if (frame == 1) {
            EXPECT_EQ(h.work.word(477), 0x80181818u) << "value -8: the strip opaque";
        }
        if (frame == 9) {
            EXPECT_EQ(h.work.word(477), 0x181818u) << "value 0: faded out";
        }
        if (frame == 20) {
            EXPECT_EQ(h.work.word(477), 0x80181818u) << "at rest";
        }
        EXPECT_EQ(h.kit.overlayDrawn, 1);
    }
    EXPECT_EQ(h.gameCallsOf(0x2583A0).size(), 2u) << "counted as drawn";
    // The records are those of frame 20 alone, the slide long over, so the font is checked on
    // layout 4's texts.
    for (const CallRecord& r : h.recordsOf(kinds::drawText)) EXPECT_EQ(r.args[0], 15) << "font";
}

TEST(HintStrip, ThePlainStripUsesFontThreeTheOtherSpritesAndIsNotCounted) {
    MenuHarness h;
    h.work.word(64) = 0x50001;
    // Shown, former and requested layout agree, so a single step draws the layout at rest.
    h.work.word(471) = h.work.word(472) = h.work.word(473) = 14;
    // The two sprite sets are nine words each, the second starting 0x24 bytes after the first.
    // Entry 4 gets a different number in each, so a strip reading the wrong set would draw 311.
    h.exe.setWord(0x316B00 + 16, 211); // S4 of the plain set
    h.exe.setWord(0x316B24 + 16, 311);
    h.kit.hintStripStep();
    EXPECT_TRUE(h.gameCallsOf(0x2583A0).empty());
    const auto sprites = h.recordsOf(kinds::drawSprite);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].args[0], 211);
    EXPECT_EQ(sprites[0].args[1], 46);
    EXPECT_EQ(sprites[0].args[2], 423);
    EXPECT_EQ(h.recordsOf(kinds::drawText).at(0).args[0], 3);
}

// Played with the keyboard the strip names its keys where the pad's button
// signs go (Z for button B, the decide; Escape for button A, the back), each
// caption moved past the key's name, and Start's caption says Return; the
// arrows stay, they are the arrow keys. With a pad (either
// form of its signs) the signs are drawn as before.
TEST(HintStrip, PlayedWithTheKeyboardTheButtonsAreItsKeys) {
    struct Drawn {
        std::int32_t x;
        std::string text;
    };
    // A text the frame holds as its own characters, else the harness's name of it.
    const auto texts = [](const MenuHarness& h) {
        std::vector<Drawn> out;
        for (const CallRecord& r : h.recordsOf(kinds::drawText)) {
            const auto handle = static_cast<std::uint32_t>(r.args[3]);
            std::string name = h.textName(handle);
            // The top two bits mark a handle to characters held in the trace, and the low 30 bits
            // are the offset where they begin. The loop also stops at the end of the buffer, so an
            // unterminated text cannot run past it.
            if ((handle & 0xC0000000u) == kTextHandle) {
                name.clear();
                for (std::size_t at = handle & 0x3FFFFFFFu; at < h.trace.text.size() && h.trace.text[at] != 0; ++at)
                    name.push_back(static_cast<char>(h.trace.text[at]));
            }
            out.push_back({r.args[1], name});
        }
        return out;
    };
    const auto sprites = [](const MenuHarness& h) {
        std::vector<std::pair<std::int32_t, std::int32_t>> out; // x, sprite
        for (const CallRecord& r : h.recordsOf(kinds::drawSprite)) out.emplace_back(r.args[1], r.args[0]);
        return out;
    };
    const auto strip = [](MenuHarness& h, std::uint32_t layout, bool keys, std::uint32_t padKind) {
        // Each of the nine sprite words is 180 plus its index, so a drawn number tells which entry
        // was used: 188 is entry 8.
        for (std::uint32_t k = 0; k < 9; ++k) h.exe.setWord(0x316B24 + 4 * k, 180 + k);
        // Texts without a width of their own measure 30, which is where the 36 between a key's
        // name and its caption comes from.
        h.metrics.otherwise = 30;
        h.pads[0].kind = padKind;
        h.kitServices.keysLast = keys;
        h.work.word(471) = h.work.word(472) = h.work.word(473) = layout;
        h.kit.hintStripStep();
    };
    const auto hasText = [](const std::vector<Drawn>& drawn, std::int32_t x, const std::string& text) {
        return std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.x == x && d.text == text; });
    };

    // Layout 1: the left and right arrows, button B at 216, button A at 350.
    MenuHarness keys;
    strip(keys, 1, true, 0);
    const std::vector<Drawn> keyTexts = texts(keys);
    EXPECT_TRUE(hasText(keyTexts, 176, "Z"));
    EXPECT_TRUE(hasText(keyTexts, 176 + 36, "0x330328")) << "DECIDE past the key's 30 pixels and a gap of 6";
    EXPECT_TRUE(hasText(keyTexts, 310, "ESC"));
    EXPECT_TRUE(hasText(keyTexts, 310 + 36, "0x330350")) << "BACK";
    EXPECT_EQ(sprites(keys), (std::vector<std::pair<std::int32_t, std::int32_t>>{{46, 181}, {61, 188}, {76, 180}}))
        << "the arrows and their slash alone";

    // The two forms of the signs do not differ by a fixed offset: buttons B and A use entries 5
    // and 4 with kind 0, but 6 and 7 with kind 3. The caption stands 16 pixels past a sign, at
    // 192, against 36 past a key's name.
    for (const std::uint32_t kind : {0u, 3u}) {
        SCOPED_TRACE(kind);
        MenuHarness pad;
        strip(pad, 1, false, kind);
        const auto drawn = sprites(pad);
        // The three arrow sprites come first and the button signs last, so B is at index 3 and A
        // at index 4.
        ASSERT_EQ(drawn.size(), 5u);
        EXPECT_EQ(drawn[3], std::make_pair(176, static_cast<std::int32_t>(kind == 3 ? 186 : 185))) << "button B's sign";
        EXPECT_EQ(drawn[4], std::make_pair(310, static_cast<std::int32_t>(kind == 3 ? 187 : 184))) << "button A's sign";
        EXPECT_TRUE(hasText(texts(pad), 192, "0x330328"));
        // With the keyboard the other form of the pad's signs gives way too.
        MenuHarness keysOverPad;
        strip(keysOverPad, 1, true, kind);
        EXPECT_EQ(sprites(keysOverPad).size(), 3u);
    }

    // Layout 3: Start's caption alone.
    MenuHarness start;
    strip(start, 3, true, 0);
    EXPECT_TRUE(hasText(texts(start), 46, "PRESS RETURN"));
    MenuHarness padStart;
    strip(padStart, 3, false, 0);
    EXPECT_TRUE(hasText(texts(padStart), 46, "0x3302F0"));
}

TEST(Prelude, ModesZeroAndFiveDrawNothingTheOthersTheOverlay) {
    struct Case {
        std::uint32_t mode;
        bool overlay;
        bool message;
        bool header;
    };
    // The overlay belongs to modes 1 to 4. Modes 2 and 4 add the message and modes 3 and 4 the
    // header, so mode 4 draws all three parts; 0 and 5 leave the trace quite empty.
    for (const Case c : {Case{0, false, false, false}, Case{5, false, false, false}, Case{1, true, false, false},
                         Case{2, true, true, false}, Case{3, true, false, true}, Case{4, true, true, true}}) {
        MenuHarness h;
        h.textBank.entries = {u"AB"};
        h.work.word(3) = c.mode;
        h.kit.runPrelude();
        EXPECT_EQ(h.kit.overlayDrawn, c.overlay ? 1 : 0) << c.mode;
        EXPECT_EQ(h.trace.calls.empty(), !c.overlay) << c.mode;
        bool overlaySprite = false;
        // Other parts may draw sprites too, so the overlay's is told by its site and its number
        // together.
        for (const CallRecord& r : h.recordsOf(kinds::drawSprite))
            overlaySprite = overlaySprite || (r.site == 0x24C5E0 && r.args[0] == 27);
        EXPECT_EQ(overlaySprite, c.overlay) << c.mode;
        EXPECT_EQ(!h.recordsOf(kinds::showMessage).empty(), c.message) << c.mode;
        EXPECT_EQ(!h.recordsOf(kinds::drawLetters).empty(), c.header) << c.mode;
    }
}

TEST(Prelude, TheHeadersFigureTakesTheFormatOfItsSize) {
    struct Case {
        std::uint32_t w;
        std::uint32_t format;
        std::vector<std::uint32_t> parts;
    };
    // The last three digits are dropped and the rest is split into groups of three, whose number
    // picks the format: 1234567 becomes 1 and 234, 999999 stays a single 999. The groups are plain
    // numbers without leading zeros, so 1000000000 gives 1, 0, 0. The largest 32-bit value must be
    // read as unsigned to give 4, 294, 967.
    const Case cases[] = {{1234567, 0x334098, {1, 234}},
                          {999999, 0x334090, {999}},
                          {1000000000, 0x32CD50, {1, 0, 0}},
                          {4294967295u, 0x32CD50, {4, 294, 967}}};
    for (const Case& c : cases) {
        MenuHarness h;
        h.career.distance = c.w;
        h.kit.drawPreludeHeader();
        // The joined text is the trace's last entry: 2, 3, then the three values.
        const auto& t = h.trace.text;
        // The subtraction below is unsigned and would wrap on a shorter buffer, so this has to
        // stop the test first. The 14 bytes are a tag, a count and three four-byte values.
        ASSERT_GE(t.size(), 14u);
        const std::size_t joined = t.size() - 14;
        ASSERT_EQ(t[joined], kConcatEntry);
        // Puts four bytes together with the lowest first. The top one is made unsigned before its
        // shift, since shifting it into the sign bit as an int could overflow.
        const auto word = [&](std::size_t at) {
            return t[at] | t[at + 1] << 8 | t[at + 2] << 16 | static_cast<std::uint32_t>(t[at + 3]) << 24;
        };
        EXPECT_EQ(word(joined + 2), 0x32CD60u);
        EXPECT_EQ(word(joined + 10), 0x3340A0u);
        // The middle value is itself a handle, and its low 30 bits are the offset of the figure's
        // format entry.
        const std::size_t figure = word(joined + 6) & 0x3FFFFFFFu;
        ASSERT_EQ(t[figure], kFormatEntry);
        EXPECT_EQ(word(figure + 1), c.format) << c.w;
        // A format entry is a tag, the format's address at 1 to 4, the number of values at 5, then
        // a type byte and four bytes for each value. Value i therefore starts at 7 + 5 i.
        ASSERT_EQ(t[figure + 5], c.parts.size()) << c.w;
        for (std::size_t i = 0; i < c.parts.size(); ++i) EXPECT_EQ(word(figure + 7 + 5 * i), c.parts[i]) << c.w;
        const auto texts = h.recordsOf(kinds::drawText);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].args[0], 5);
        EXPECT_EQ(texts[1].args[2], 54);
    }
}

// The header's count and its three lines come from the career record's bytes
// 120, 124, 126 and 132 on (the save image keeps them elsewhere).
TEST(Prelude, TheHeadersLinesTakeTheRecordsColourSet) {
    struct Case {
        std::int8_t set;
        std::uint8_t mode;
        std::array<std::uint32_t, 3> colours; // indexes into the chosen set
    };
    // The set index is reduced modulo 3: 2 stays 2 and 4 becomes 1. A byte of -1 widens to 2^64 -
    // 1, and as 2^64 leaves 1 when divided by 3, it selects set 0. The mode then decides which
    // colour of the set each line takes: mode 0 gives 0, 1, 0, mode 1 gives 0, 0, 1 and mode 3
    // gives 0, 1, 2.
    const Case cases[] = {{1, 1, {0, 0, 1}}, {2, 0, {0, 1, 0}}, {-1, 3, {0, 1, 2}}, {4, 1, {0, 0, 1}}};
    for (const Case& c : cases) {
        MenuHarness h;
        h.career.countdown = 42;
        h.career.colourSet = c.set;
        h.career.colourMode = c.mode;
        // Each colour holds its own set and index, so a line's colour shows exactly which entry it
        // was taken from.
        for (std::uint8_t s = 0; s < 3; ++s)
            for (std::uint8_t k = 0; k < 4; ++k) h.career.colourSets[s][k] = {s, k, 7};
        h.kit.drawPreludeHeader();
        const auto lines = h.recordsOf(kinds::drawLine);
        ASSERT_EQ(lines.size(), 3u);
        // A negative byte b gives (b + 1) mod 3 (the byte taken as a 64-bit unsigned value).
        const std::uint32_t s =
            c.set < 0 ? static_cast<std::uint32_t>((c.set + 1) % 3 + 3) % 3 : static_cast<std::uint32_t>(c.set) % 3;
        // Each component is raised by 0x1E and the alpha is 0x80. Set 1, colour 0 is the bytes 1,
        // 0, 7 and gives 0x80251E1F. The stored components are small, so no byte carries into the
        // next.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(static_cast<std::uint32_t>(lines[i].args[4]), (s | c.colours[i] << 8 | 7u << 16) + 0x801E1E1Eu)
                << int{c.set} << " line " << i;
        const auto& t = h.trace.text;
        const auto texts = h.recordsOf(kinds::drawText);
        ASSERT_FALSE(texts.empty());
        const std::size_t format = static_cast<std::uint32_t>(texts[0].args[3]) & 0x3FFFFFFFu;
        ASSERT_EQ(t[format], kFormatEntry);
        // Offset 7 is the low byte of the entry's first value, enough for a count of 42.
        EXPECT_EQ(t[format + 7], 42u) << "the count is byte 120";
    }
}

TEST(Prelude, TheLetterWidthSkipsTheFirstCharacterAndCountsTheTerminator) {
    MenuHarness h;
    h.tables.letterAdvances[static_cast<std::uint8_t>('A' - 33)] = 10.0f;
    h.tables.letterAdvances[static_cast<std::uint8_t>('B' - 33)] = 30.0f;
    // The index is the character minus 33 as a byte, so the terminator, 0, lands on 256 - 33 =
    // 223.
    h.tables.letterAdvances[223] = 6.0f;
    // A 'B' stands first so that counting it would show as another 120. Each counted character
    // adds its advance plus 90, so 10, 30 and 6 give 100, 120 and 96, which sum to 316. Scaled by
    // 2 / 16 that is 39.5, and the answer is minus half of it, -19.75.
    const std::uint8_t text[] = {'B', 'A', 'B'};
    // 'A' then 'B' then the terminator: (100 + 120 + 96) x 2 / 16.
    EXPECT_FLOAT_EQ(letterStringHalfWidth(h.tables, text, 0, 2.0f), -(100.0f + 120.0f + 96.0f) * 2.0f / 16.0f / 2.0f);
    // An empty text answers 0 without counting even the terminator, unlike a text of one
    // character.
    EXPECT_EQ(letterStringHalfWidth(h.tables, std::span<const std::uint8_t>(text, 0), 0, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(letterStringHalfWidth(h.tables, std::span<const std::uint8_t>(text, 1), 0, 2.0f), -96.0f / 16.0f)
        << "one character: only the terminator";
}

} // namespace
} // namespace varnel::ui::menu::kit
