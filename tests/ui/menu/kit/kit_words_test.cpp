// The kit's work-word primitives (colour words, screen changes, fades, the
// random numbers, the memory window and the career's image) and its input,
// easing and timing primitives.

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace varnel::ui::menu::kit {
namespace {

using test::menu::MenuHarness;

// ---- colour words ---------------------------------------------------------------------

// One table over the colour-word primitives: what each leaves in the word,
// the slot and the record. Words 256 and up carry the new value in the fade's
// record even when the step is 0; an index outside 0..319 names no word.
TEST(KitWords, ColourWordPrimitivesAndTheirRecords) {
    // The order matters: the value is used below as an index into the list of record kinds, so a
    // new operation needs its place in both.
    enum class Op { fade, read, save, restore };
    struct Case {
        const char* name;
        Op op;
        std::int32_t w;
        std::int32_t arg; // the fade's step or the slot
        std::uint32_t before;
        std::uint32_t after;     // the colour word afterwards (w valid)
        std::uint32_t slotAfter; // slot 2 afterwards
        std::int32_t answer;     // readWord's answer, the fade record's args 16 and 17
        std::int32_t flag;
    };
    // The step is taken from the alpha byte and the result is held within 0 and 255: 0x80 - 0x20 =
    // 0x60, 128 - 200 ends at 0 and 128 + 200 at 255. For a step of -2^31, 128 - (-2^31) wraps to
    // 0x80000080, whose low byte is again 0x80. The three colour bytes are left as they were.
    const Case cases[] = {
        {"fade 200 of full alpha", Op::fade, 5, 200, 0x80112233, 0x00112233, 0, 0, 0},
        {"fade -200 caps at 255", Op::fade, 5, -200, 0x80112233, 0xFF112233, 0, 0, 0},
        {"fade 0x20", Op::fade, 255, 0x20, 0x80112233, 0x60112233, 0, 0, 0},
        {"fade to exactly 0", Op::fade, 0, 0x80, 0x80112233, 0x00112233, 0, 0, 0},
        {"fade -2^31 wraps as the game's subtraction", Op::fade, 5, INT32_MIN, 0x80112233, 0x80112233, 0, 0, 0},
        {"fade 0 keeps the word", Op::fade, 7, 0, 0x80112233, 0x80112233, 0, 0, 0},
        {"fade of a high word notes its value", Op::fade, 300, 0x10, 0x80112233, 0x70112233, 0, 0x70112233, 1},
        {"fade 0 of a high word still notes it", Op::fade, 300, 0, 0x80112233, 0x80112233, 0,
         static_cast<std::int32_t>(0x80112233u), 1},
        {"fade of word 320", Op::fade, 320, 0x10, 0, 0, 0, 0, 0},
        {"fade of word -1", Op::fade, -1, 0x10, 0, 0, 0, 0, 0},
        {"read", Op::read, 319, 0, 0x12345678, 0x12345678, 0, 0x12345678, 0},
        {"read of word 320", Op::read, 320, 0, 0, 0, 0, 0, 0},
        {"save", Op::save, 256, 2, 0x80ABCDEF, 0x80ABCDEF, 0x80ABCDEF, 0, 0},
        {"save of word -1 stores 0", Op::save, -1, 2, 0, 0, 0, 0, 0},
        {"save into slot 11", Op::save, 4, 11, 0x80ABCDEF, 0x80ABCDEF, 0x5555, 0, 0},
        {"restore", Op::restore, 4, 2, 0x11, 0x5555, 0x5555, 0, 0},
        {"restore into word 320", Op::restore, 320, 2, 0, 0, 0x5555, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        const bool valid = c.w >= 0 && c.w < 320;
        if (valid) h.colour(static_cast<std::size_t>(c.w)) = c.before;
        // Slot 2 is word 396. It starts with a value no case saves, so an untouched slot can be
        // told from one that had 0 stored in it.
        h.work.word(394 + 2) = 0x5555;
        // The copy must be taken after the colour word and the slot are set, or the comparison at
        // the end would report the test's own writes.
        const MenuWork untouched = h.work;
        std::uint32_t read = 0;
        switch (c.op) {
            case Op::fade:
                h.kit.fadeWord(0x24E000, c.w, c.arg);
                break;
            case Op::read:
                read = h.kit.readWord(0x24E000, c.w);
                break;
            case Op::save:
                h.kit.saveWord(0x24E000, c.arg, c.w);
                break;
            case Op::restore:
                h.kit.restoreWord(0x24E000, c.arg, c.w);
                break;
        }
        ASSERT_EQ(h.trace.calls.size(), 1u) << "recorded whatever the index";
        const CallRecord& record = h.trace.calls[0];
        const std::uint8_t kinds[] = {kinds::fadeWord, kinds::readWord, kinds::saveWord, kinds::restoreWord};
        EXPECT_EQ(record.kind, kinds[static_cast<int>(c.op)]);
        if (valid) {
            EXPECT_EQ(h.colour(static_cast<std::size_t>(c.w)), c.after);
        }
        // A save into slot 2 is the one operation that may change it. Slot 11 is past the last
        // one, 10, so that save leaves 0x5555 here, and restoring reads the slot without clearing
        // it.
        EXPECT_EQ(h.work.word(394 + 2), c.op == Op::save && c.arg == 2 ? c.slotAfter : 0x5555u);
        if (c.op == Op::read) {
            EXPECT_EQ(read, static_cast<std::uint32_t>(c.answer));
        }
        if (c.op == Op::fade) {
            // Below word 256 a fade leaves args 16 and 17 at 0. From 256 on they hold the word's
            // new value and a 1, which lets a reader tell a value of 0 from none given.
            EXPECT_EQ(record.args[16], c.answer);
            EXPECT_EQ(record.args[17], c.flag);
        }
        // Saving is left out because a save from an index that names no word still writes, putting
        // 0 in the slot.
        if (!valid && c.op != Op::save) {
            EXPECT_EQ(std::memcmp(h.work.data(), untouched.data(), MenuWork::kBytes), 0) << "nothing changed";
        }
    }
}

// The colour words are not one run: 0 to 255 are work words 138 to 393, the save slots take 394 to
// 404, and 256 to 319 follow at 405 to 468. Adding 138 to an index above 255 would hit the slots
// or the wrong colour, so code has to go through colourWord and expect null for an index past the
// end.
TEST(KitWords, ColourWordsSitWhereTheImagePlacesThem) {
    MenuHarness h;
    EXPECT_EQ(h.kit.colourWord(0), &h.work.word(138));
    EXPECT_EQ(h.kit.colourWord(255), &h.work.word(393));
    EXPECT_EQ(h.kit.colourWord(256), &h.work.word(405)) << "past the eleven save slots";
    EXPECT_EQ(h.kit.colourWord(319), &h.work.word(468));
    EXPECT_EQ(h.kit.colourWord(320), nullptr);
}

// ---- screen changes and fades -----------------------------------------------------------

TEST(KitWords, SetScreenClearsTheScreensWordsOnlyOnResetOne) {
    for (const std::int32_t reset : {0, 1, 2}) {
        SCOPED_TRACE(reset);
        MenuHarness h;
        // Every word gets a value of its own, so a word that was cleared, kept or overwritten by a
        // neighbour can be told apart.
        for (std::size_t i = 0; i < 64; ++i) h.work.word(i) = 100 + static_cast<std::uint32_t>(i);
        h.work.pool(3, 0) = 9;
        h.kit.setScreen(0x24F034, 13, reset == 2 ? -1 : 2, reset);
        EXPECT_EQ(h.work.word(4), 13u);
        EXPECT_EQ(h.work.word(0), reset == 2 ? 100u : 2u) << "group -1 keeps the group";
        // Among the words cleared on reset 1 are 11 and 12, the two selections moveCursor works
        // on, so a reset screen opens on its first item. Their previous values in 13 and 14
        // survive, as do the frame count in 5 and the prompt in 15.
        for (std::size_t i : {1, 2, 7, 8, 9, 10, 11, 12, 18, 19})
            EXPECT_EQ(h.work.word(i), reset == 1 ? 0u : 100 + i) << i;
        for (std::size_t i : {3, 5, 6, 13, 14, 15, 17, 20}) EXPECT_EQ(h.work.word(i), 100 + i) << i;
        EXPECT_EQ(h.work.pool(3, 0), 9u);
        ASSERT_EQ(h.recordsOf(kinds::setScreen).size(), 1u);
        // The record keeps the arguments as they were passed, so the -1 is there although no group
        // was written.
        EXPECT_EQ(h.trace.calls[0].args[1], reset == 2 ? -1 : 2);
        EXPECT_EQ(h.trace.calls[0].args[2], reset);
    }
}

// The fade from black: 2 on its first frame, 0 thirty times, 1 on the 32nd
// (the counter back at rest); each frame its record, the two markers and a
// black quad of the counter's alpha over the whole screen.
TEST(KitWords, TheFadesRunThirtyTwoFramesAndComeBackToRest) {
    MenuHarness h;
    std::vector<std::int32_t> answers;
    std::vector<std::uint32_t> alphas;
    for (int frame = 0; frame < 32; ++frame) {
        h.newFrame();
        // The counter in word 469 rests at 128 and loses 4 before the quad is drawn. The first
        // alpha is therefore 124 and the 32nd is 0, after which the counter goes back to 128,
        // ready for another fade.
        answers.push_back(h.kit.fadeInStep(0x250100));
        ASSERT_EQ(h.trace.calls.size(), 4u);
        const CallRecord& quad = h.trace.calls[2];
        alphas.push_back(static_cast<std::uint32_t>(quad.args[1]) >> 24);
        if (frame == 0) {
            EXPECT_EQ(h.trace.calls[0].kind, kinds::fadeInStep);
            EXPECT_EQ(h.trace.calls[1].site, 0x259F28u);
            EXPECT_EQ(h.trace.calls[1].args[2], 64);
            EXPECT_EQ(quad.kind, kinds::drawQuad);
            EXPECT_EQ(quad.site, 0x259F64u);
            EXPECT_EQ(quad.args[0], 0x1D6ABF0);
            EXPECT_EQ(quad.args[2], 0xFFFFFF);
            EXPECT_EQ(quad.args[18], 640);
            EXPECT_EQ(quad.args[19], 448);
            EXPECT_EQ(h.trace.calls[3].site, 0x259F88u);
        }
    }
    std::vector<std::int32_t> expected(32, 0);
    expected[0] = 2;
    expected[31] = 1;
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(alphas.front(), 124u);
    EXPECT_EQ(alphas.back(), 0u);
    EXPECT_EQ(h.work.word(469), 128u);

    // The fade to black mirrors this in word 470: it rests at 0 and gains 4 per frame, from 4 up
    // to 128 on the 32nd, then returns to 0. Since that is also the starting state, a caller that
    // goes on after the true answer begins a new fade.
    std::vector<bool> done;
    for (int frame = 0; frame < 32; ++frame) {
        h.newFrame();
        done.push_back(h.kit.fadeOutStep(0x250200));
        alphas.push_back(static_cast<std::uint32_t>(h.trace.calls[2].args[1]) >> 24);
        EXPECT_EQ(h.trace.calls[2].site, 0x259EA4u);
    }
    EXPECT_EQ(std::count(done.begin(), done.end(), true), 1);
    EXPECT_TRUE(done.back());
    // The list still holds the 32 alphas of the first fade, so index 32 is the first frame of this
    // one.
    EXPECT_EQ(alphas[32], 4u);
    EXPECT_EQ(alphas.back(), 128u);
    EXPECT_EQ(h.work.word(470), 0u);
}

TEST(KitWords, RandomNumbersAreTheSeedsUpperHalf) {
    MenuHarness h;
    // The seed is multiplied by 1103515245, 12345 is added, and the upper 16 bits are the answer.
    // From seed 0 the new seed is just 12345, or 0x3039, whose upper half is 0, so the first
    // number is 0 until something else seeds word 65.
    EXPECT_EQ(h.kit.nextRandom(), 0u);
    EXPECT_EQ(h.work.word(65), 0x3039u);
    EXPECT_EQ(h.kit.nextRandom(), 0xD3DCu);
    EXPECT_EQ(h.work.word(65), 0xD3DC167Eu);
    // Drawing a number leaves no record, so extra draws change later numbers without showing in
    // the trace.
    EXPECT_TRUE(h.trace.calls.empty());
    h.work.word(65) = 0xFFFFFFFF; // the product wraps
    EXPECT_EQ(h.kit.nextRandom(), (0xFFFFFFFFu * 1103515245u + 12345u) >> 16);
}

TEST(KitWords, TheMemoryWindowAndTheCareersImage) {
    MenuHarness h;
    // The window maps address 0x1E2D100 + 4 k to work word 72 + k. 0x1E2D148 is 0x48 bytes in, so
    // k is 18 and the word is 90; the last one, 0x1E2D204, has k 65 and is word 137.
    h.work.word(90) = 0x11112222;
    h.work.word(106) = 6;
    EXPECT_EQ(h.kit.readWordAt(0x1E2D148), 0x11112222u);
    // Halves are little-endian: the word's own address gives its lower half and the address plus 2
    // its upper half.
    EXPECT_EQ(h.kit.readHalfAt(0x1E2D148), 0x2222u);
    EXPECT_EQ(h.kit.readHalfAt(0x1E2D14A), 0x1111u);
    EXPECT_EQ(h.kit.readWordAt(0x1E2D188), 6u);
    // The low 16 bits of the value are stored and the ABCD above them is dropped.
    h.kit.writeHalfAt(0x1E2D14A, 0xABCD9999);
    EXPECT_EQ(h.work.word(90), 0x99992222u) << "only the upper half changes";
    h.kit.writeHalfAt(0x1E2D148, 0x7);
    EXPECT_EQ(h.work.word(90), 0x99990007u);
    EXPECT_EQ(h.kit.readWordAt(0x1E2D204), h.work.word(137)) << "the window's last word";

    h.career.difficulty = 2;
    h.career.name[0] = 'V';
    h.career.countdown = -3;
    // The image's addresses start at 0x1E2D160, inside the memory window's range, so the function
    // called decides which is read: careerByte goes to the image built from the career record,
    // readWordAt to the work words.
    EXPECT_EQ(h.kit.careerByte(0x1E2D160), 'V');
    EXPECT_EQ(h.kit.careerByte(0x1E2D160 + 29), 2) << "image byte 29 is the record's byte 26";
    EXPECT_EQ(h.kit.careerByte(0x1E2D160 + 131), 0xFD) << "image byte 131 is the record's byte 120";
    const career::SaveImage image = h.kit.careerImage();
    // The image is 9024 bytes long, so 9023 is its last index. Addresses on either side of it
    // answer 0, where the memory window would stop the program.
    EXPECT_EQ(careerImageByte(image, 0x1E2D160 + 9023), image[9023]);
    EXPECT_EQ(careerImageByte(image, 0x1E2D160 + 9024), 0);
    EXPECT_EQ(careerImageByte(image, 0x1E2D15F), 0) << "below the image";
}

TEST(KitWordsDeathTest, AnAddressOutsideTheWindowStops) {
    MenuHarness h;
    // These are the nearest addresses outside: the first word past the end and the half just below
    // the start. The calls run in a child process, so the test itself goes on after each stop.
    EXPECT_DEATH(h.kit.readWordAt(0x1E2D208), "0x1E2D100..0x1E2D207");
    EXPECT_DEATH(h.kit.writeHalfAt(0x1E2D0FE, 1), "0x1E2D100..0x1E2D207");
}

// ---- input, easing and times ------------------------------------------------------------

// One table over the cursor: the selection and its previous value after one
// call, the answer, and the cues it played.
TEST(KitInput, MoveCursorWrapsClampsAndCues) {
    // In flags, bit 0 picks the horizontal selection with the left and right keys, and bit 1 turns
    // wrapping off.
    struct Case {
        const char* name;
        std::int32_t n, flags, cue;
        std::uint16_t keys;
        std::uint32_t selection, previous;
        std::uint32_t selectionAfter, previousAfter;
        bool moved;
        std::size_t cues;
    };
    constexpr std::uint16_t up = 0x1000, right = 0x2000, down = 0x4000, left = 0x8000;
    // A selection above n goes to 0 before the keys are read, so 5 of 4 moved down ends at 1. A
    // selection equal to n is not above it and steps on to 5. The check is signed, so 0x80000000
    // passes as negative and one step up wraps to 0x7FFFFFFF. Pressing a direction copies the old
    // selection into the previous value even when the edge stops the move; with no key held the
    // previous value stays.
    const Case cases[] = {
        {"down wraps at the last", 4, 0, 7, down, 3, 1, 0, 3, true, 1},
        {"no wrap keeps the last, previous moves", 4, 2, 7, down, 3, 1, 3, 3, false, 0},
        {"up wraps at the first", 4, 0, 7, up, 0, 2, 3, 0, true, 1},
        {"no wrap keeps the first", 4, 2, 7, up, 0, 2, 0, 0, false, 0},
        {"down moves on", 4, 0, 7, down, 1, 0, 2, 1, true, 1},
        {"a selection past the count starts again", 4, 0, 7, down, 5, 0, 1, 0, true, 1},
        {"a selection at the count stays and moves on", 4, 0, 7, down, 4, 0, 5, 4, true, 1},
        {"a previous value past the count resets", 4, 0, 7, 0, 2, 9, 2, 0, false, 0},
        {"both keys move forward", 4, 0, 7, up | down, 1, 0, 2, 1, true, 1},
        {"cue -1 moves silently", 4, 0, -1, down, 1, 0, 2, 1, true, 0},
        {"horizontal reads right", 3, 1, 7, right, 0, 0, 1, 0, true, 1},
        {"horizontal ignores down", 3, 1, 7, down, 0, 0, 0, 0, false, 0},
        {"horizontal left wraps", 3, 1, 7, left, 0, 0, 2, 0, true, 1},
        {"fewer than two items clear both", 1, 0, 7, down, 3, 2, 0, 0, false, 0},
        {"a selection of -2^31 steps back by wrapping", 4, 0, 7, up, 0x80000000, 0, 0x7FFFFFFF, 0x80000000, true, 1},
        {"nothing held", 4, 0, 7, 0, 2, 1, 2, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuHarness h;
        const bool horizontal = (c.flags & 1) != 0;
        h.work.word(horizontal ? 11 : 12) = c.selection;
        h.work.word(horizontal ? 13 : 14) = c.previous;
        // The keys come from the pad of the player given in the call, here 1, and from its repeat
        // state, not its decide or cancel edges.
        h.pads[1].repeat = c.keys;
        EXPECT_EQ(h.kit.moveCursor(0x24E100, c.n, c.flags, 1, c.cue), c.moved);
        EXPECT_EQ(h.work.word(horizontal ? 11 : 12), c.selectionAfter);
        EXPECT_EQ(h.work.word(horizontal ? 13 : 14), c.previousAfter);
        EXPECT_EQ(h.work.word(horizontal ? 12 : 11), 0u) << "the other selection is untouched";
        const auto cues = h.services.of(0x2A0440);
        // A cue is played when the selection really moved and the cue is not -1; a move stopped at
        // the edge is silent.
        ASSERT_EQ(cues.size(), c.cues);
        if (!cues.empty()) {
            EXPECT_EQ(cues[0].site, 0x24D650u);
            EXPECT_EQ(cues[0].args, (std::vector<std::int32_t>{7, 0xFFFF, 3}));
        }
        ASSERT_EQ(h.recordsOf(kinds::moveCursor).size(), 1u);
        EXPECT_EQ(h.trace.calls[0].args[2], 1) << "the player is recorded";
    }
}

TEST(KitInput, DecideAndCancelAnswerTheirEdgesWithTheirCues) {
    MenuHarness h;
    h.pads[0].decide = 0x0040;
    h.pads[1].cancel = 0x0010;
    // The answer is the pad's edge bits as they are, not a plain 1, so callers should test it
    // against 0. Each non-zero answer plays one cue, 2 for decide and 1 for cancel, while a call
    // that finds nothing is still recorded.
    EXPECT_EQ(h.kit.decidePressed(0x24E200, 0), 0x0040);
    EXPECT_EQ(h.kit.decidePressed(0x24E200, 1), 0);
    EXPECT_EQ(h.kit.cancelPressed(0x24E204, 1), 0x0010);
    EXPECT_EQ(h.kit.cancelPressed(0x24E204, 0), 0);
    EXPECT_EQ(h.kit.decidePressed(0x24E200, 2), 0) << "a player past the second presses nothing";
    ASSERT_EQ(h.services.calls.size(), 2u);
    EXPECT_EQ(h.services.calls[0].site, 0x24D3F8u);
    EXPECT_EQ(h.services.calls[0].args, (std::vector<std::int32_t>{2, 0xFFFF, 3}));
    EXPECT_EQ(h.services.calls[1].site, 0x24D448u);
    EXPECT_EQ(h.services.calls[1].args, (std::vector<std::int32_t>{1, 0xFFFF, 3}));
    EXPECT_EQ(h.recordsOf(kinds::decidePressed).size(), 3u);
    EXPECT_EQ(h.recordsOf(kinds::cancelPressed).size(), 2u);
}

// The curve E(i) = 10 i + 5 with the divisor 20000, so that a value between
// two steps lands between the steps' own values (each E(i) S / 200).
TEST(KitInput, EaseAndEnvelopeFollowTheCurve) {
    MenuHarness h;
    std::array<std::int32_t, 20> steps{};
    for (std::int32_t i = 0; i < 20; ++i) steps[static_cast<std::size_t>(i)] = 10 * i + 5;
    h.setEaseCurve(steps, 20000.0f);
    struct Case {
        std::int32_t t, duration, scale;
        float expected;
    };
    // The time is scaled to f = 19 t / T over the twenty steps: 50 of 100 gives 9.5, halfway
    // between E9 = 95 and E10 = 105, so 100. A negative time answers 0, and a time past the end
    // holds the last step, E19 = 195. That is not 200, so the end value comes from the curve and
    // not from the scale itself.
    const Case cases[] = {
        {-1, 100, 200, 0.0f},    {100, 100, 200, 195.0f}, // E19 S / 200
        {250, 100, 200, 195.0f}, {0, 100, 200, 5.0f},     // E0
        {50, 100, 200, 100.0f},                           // T / 2: f = 9.5, m = 50 between E9 and E10
        {20, 20, 300, 292.5f},                            // t at T
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(h.kit.ease(0x24E300, c.t, c.duration, c.scale), c.expected);
    }
    EXPECT_EQ(h.recordsOf(kinds::ease).size(), std::size(cases));
    // Index 4 is the case with t 50, and its second argument is the duration.
    EXPECT_EQ(h.trace.calls[4].args[1], 100);

    h.newFrame();
    // The arguments after the site are t, the end of the rise, the start of the fall, the end and
    // the scale. Between the rise and the fall the scale is answered as it is, without a call to
    // ease.
    EXPECT_EQ(h.kit.envelope(0x24E400, 0, 0, 10, 20, 64), 64.0f) << "t 0 with rise end 0 holds";
    EXPECT_EQ(h.recordsOf(kinds::ease).size(), 0u);
    EXPECT_EQ(h.kit.envelope(0x24E400, 20, 5, 10, 20, 64), 0.0f) << "the end";
    EXPECT_EQ(h.kit.envelope(0x24E400, -1, 5, 10, 20, 64), 0.0f);
    h.newFrame();
    EXPECT_EQ(h.kit.envelope(0x24E400, 0, 100, 150, 250, 200), 5.0f) << "the rise starts on E0";
    // The fall runs the curve backwards: 250 - 200 = 50 left of 250 - 150 = 100, which is the
    // halfway value from the table above.
    EXPECT_EQ(h.kit.envelope(0x24E400, 200, 100, 150, 250, 200), 100.0f) << "halfway down the fall";
    const auto inner = h.recordsOf(kinds::ease);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].site, 0x258630u);
    EXPECT_EQ(inner[1].args[0], 50) << "the fall eases e - t";
    EXPECT_EQ(inner[1].args[1], 100) << "over e - b";
    EXPECT_EQ(h.recordsOf(kinds::envelope).size(), 2u);
}

TEST(KitInput, SplitTimeFormatsMinutesSecondsAndMilliseconds) {
    MenuHarness h;
    // 83456 ms is 1 minute, 23 seconds and 456 ms. The handle is 0x40000000 plus offset 0, as this
    // is the first text of the frame.
    const std::uint32_t handle = h.kit.splitTime(0x24E500, 83456);
    EXPECT_EQ(handle, 0x40000000u);
    ASSERT_EQ(h.recordsOf(kinds::noteTime).size(), 1u);
    EXPECT_EQ(h.trace.calls[0].args[0], 83456);
    // One format entry: its tag, the format's address 0x32D920 with the lowest byte first, the
    // count 3, then 'd' and four bytes for each value. 456 is 0x1C8 and so appears as C8 01.
    EXPECT_EQ(h.trace.text, (std::vector<std::uint8_t>{1,   0x20, 0xD9, 0x32, 0x00, 3,   'd',  1,    0, 0, 0,
                                                       'd', 23,   0,    0,    0,    'd', 0xC8, 0x01, 0, 0}));
}

} // namespace
} // namespace varnel::ui::menu::kit
