// The prelude step the screens open with (by the prelude mode, work word 3):
// the hint strip at the foot of the screen, the overlay's frame, the
// career's header and the typed prompt.

#include "core/maths.hpp"
#include "ui/menu/kit/kit.hpp"

#include <bit>
#include <span>
#include <string_view>

namespace varnel::ui::menu::kit {

namespace {

// Draws the frame around a menu screen in the parts that runPrelude picks from work word 3: the
// header, the typed message and, last in every mode that draws, the overlay. The overlay starts
// with hintStripStep, which works out font, colours and layout in work words 471 to 481, steps the
// slide held from word 482 on, and then builds a Strip that draws from those words. A layout
// chosen with selectHintStrip waits in word 473 until the slide passes zero. The header draws from
// the career record alone and keeps nothing between frames.
constexpr std::size_t kStripSlide = 482;
constexpr std::uint32_t kPlainStripFlag = 0x50001;
constexpr std::int32_t kStripMask = 0xFFFFFF;
constexpr std::uint32_t kStripRoutine = 0x2583A0;
// The strip's own sites: its sprites, captions and rules.
constexpr std::uint32_t kStripSpriteSite = 0x2583C0;
constexpr std::uint32_t kStripCaptionSite = 0x258410;
constexpr std::uint32_t kStripRuleSite = 0x258460;
constexpr std::uint32_t kCaptionPair = 0x3302E0;
constexpr std::uint32_t kCaptionAlone = 0x3302F0;
constexpr std::uint32_t kCaptionButtonA = 0x330350;
constexpr std::uint32_t kCaptionButtonB = 0x330328;
constexpr std::uint32_t kCaptionBack = 0x330338;
constexpr std::uint32_t kCaptionChoose = 0x3349B8;
// The keyboard's keys for the strip's buttons and Start: button B (the
// decide, a pad's cross) is Z, the one decide that is never Start (Return
// and Space decide too, but on the name grid Start ends the name); button A
// (the back) is Escape.
constexpr std::string_view kKeyDecide = "Z";
constexpr std::string_view kKeyBack = "ESC";
constexpr std::string_view kKeysAlone = "PRESS RETURN";
// The career header's sites.
constexpr std::uint32_t kHeaderNameSite = 0x274610;
constexpr std::uint32_t kHeaderCountSite = 0x274644;
constexpr std::uint32_t kHeaderLineSite = 0x274700;
constexpr std::uint32_t kHeaderWidthSite = 0x2747A0;
constexpr std::uint32_t kHeaderFigureSite = 0x2747C0;

// Subtracts as unsigned words, so an overflow wraps round instead of being undefined as it is for
// signed numbers. stripSum does the same for addition.
std::int32_t stripDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t stripSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A short-lived view built anew each frame. It reads font, colours and sprite table from the work
// words as it draws, so hintStripStep must have set those first.
struct Strip {
    Kit& kit;
    bool padFlag;
    // Word 480 holds the address of a table of 4-byte entries, and k picks one of them. The plain
    // strip and the other have tables of their own, so the same k can give different sprites.
    std::uint32_t sprite(std::int32_t k) const {
        return kit.exeWord(kit.work->word(480) + 4u * static_cast<std::uint32_t>(k));
    }
    std::uint32_t colour() const { return kit.work->word(477); }

    void spriteAt(std::int32_t k, std::int32_t x) {
        kit.drawSprite(kStripSpriteSite, static_cast<std::int32_t>(sprite(k)), x, 423, kStripMask, 1, colour());
    }
    // Also stands guard for ownText, which uses services and trace without testing them. Call
    // ownText only after this has returned true.
    bool keys() const { return kit.services != nullptr && kit.services->keysLast && kit.services->trace != nullptr; }
    std::uint32_t ownText(std::string_view text) const {
        return kit.services->trace->appendText(std::span<const char>(text.data(), text.size()));
    }
    void caption(std::uint32_t text, std::int32_t x) {
        // The height is chosen before the text can be swapped for the keyboard's wording, because
        // the new handle would no longer match kCaptionAlone.
        const std::int32_t y = text == kCaptionAlone ? 423 : 424;
        if (text == kCaptionAlone && keys()) text = ownText(kKeysAlone);
        kit.drawText(kStripCaptionSite, static_cast<std::int32_t>(kit.work->word(481)), x, y, text, colour());
    }
    // The key's name where the pad's sign goes, the button's caption after it.
    void key(std::string_view name, std::uint32_t text, std::int32_t x) {
        const auto font = static_cast<std::int32_t>(kit.work->word(481));
        const std::uint32_t handle = ownText(name);
        kit.drawText(kStripCaptionSite, font, x - 40, 424, handle, colour());
        std::int32_t width = kit.textWidth(kStripCaptionSite, font, handle);
        // With no measured width, 8 pixels a letter are assumed: "ESC" counts as 24, so its
        // caption starts at x - 10, 6 pixels after the name.
        if (width <= 0) width = 8 * static_cast<std::int32_t>(name.size());
        caption(text, x - 34 + width);
    }
    // Like the buttons, a rule takes an x that is 40 more than where it is drawn: rule(206) fills
    // columns 166 and 167. Captions take their true x.
    void rule(std::int32_t x) {
        const std::uint32_t c = kit.work->word(478);
        kit.drawLine(kStripRuleSite, x - 40, 422, x - 40, 436, c, c, kStripMask);
        kit.drawLine(kStripRuleSite, x - 39, 422, x - 39, 436, c, c, kStripMask);
    }
    // The signs stand 15 pixels apart from x - 40 on, with sprite 8 between the others.
    void pair(std::int32_t x, std::int32_t variant) {
        switch (variant) {
            case 0:
            case 1:
                spriteAt(variant == 0 ? 1 : 2, x - 40);
                spriteAt(8, x - 25);
                spriteAt(variant == 0 ? 0 : 3, x - 10);
                caption(kCaptionPair, x + 10);
                break;
            case 2:
                if (!padFlag) caption(kCaptionAlone, x - 40);
                break;
            case 3: {
                constexpr std::int32_t kSprites[] = {2, 8, 3, 8, 1, 8, 0};
                // Seven sprites from x - 40 to x + 50: with x at 86 they stand at 46, 61 and so on
                // up to 136, and the caption follows at 156.
                for (std::int32_t i = 0; i < 7; ++i) spriteAt(kSprites[i], x - 40 + 15 * i);
                caption(kCaptionPair, x + 70);
                break;
            }
            default:
                spriteAt(3, x - 40);
                caption(kCaptionChoose, x - 25);
                break;
        }
    }
    // With the keyboard in use the key's name takes the place of the sprite. Otherwise padFlag
    // picks between two sprites for the same button.
    void buttonA(std::int32_t x) {
        if (keys()) return key(kKeyBack, kCaptionButtonA, x);
        spriteAt(padFlag ? 7 : 4, x - 40);
        caption(kCaptionButtonA, x - 24);
    }
    void buttonB(std::int32_t x) {
        if (keys()) return key(kKeyDecide, kCaptionButtonB, x);
        spriteAt(padFlag ? 6 : 5, x - 40);
        caption(kCaptionButtonB, x - 24);
    }

    // Each case is one fixed arrangement from the left edge at 46, where 86 less 40 falls. A
    // button's x is 10 more than that of the rule before it. Numbers outside 1 to 18, such as the
    // 0 that resetMessageLine leaves, draw nothing.
    void layout(std::uint32_t n) {
        switch (n) {
            case 1:
            case 2:
                pair(86, n == 1 ? 0 : 1);
                rule(206);
                buttonB(216);
                rule(340);
                buttonA(350);
                break;
            case 3:
                if (!padFlag) caption(kCaptionAlone, 46);
                rule(266);
                // Stands at its true x, 10 pixels right of the rule that rule(266) draws at 226.
                caption(kCaptionBack, 236);
                break;
            case 4:
            case 5:
                pair(86, 0);
                rule(206);
                caption(kCaptionBack, 176);
                if (n == 5) {
                    rule(390);
                    buttonA(400);
                }
                break;
            case 6:
                caption(kCaptionBack, 46);
                break;
            case 7:
            case 8:
                pair(86, n == 7 ? 0 : 1);
                rule(206);
                buttonB(216);
                break;
            case 9:
                pair(86, 3);
                break;
            case 10:
                pair(86, 3);
                rule(266);
                buttonB(276);
                rule(400);
                buttonA(410);
                break;
            case 11:
                buttonB(86);
                break;
            case 12:
                buttonB(86);
                rule(210);
                buttonA(220);
                break;
            case 13:
            case 15:
                pair(86, n == 13 ? 0 : 1);
                rule(206);
                buttonA(216);
                break;
            case 14:
                buttonA(86);
                break;
            case 16:
            case 17:
                pair(86, 3);
                rule(266);
                if (n == 16) {
                    buttonB(276);
                } else {
                    buttonA(276);
                }
                break;
            case 18:
                spriteAt(3, 46);
                caption(kCaptionChoose, 61);
                rule(160);
                buttonB(170);
                rule(294);
                buttonA(304);
                break;
            default:
                break;
        }
    }
};

} // namespace

// Returns the half width as a negative number, ready to be added to a centre. The sum starts at
// the second byte and takes in the terminator and the closing zero. For two letters and a zero
// terminator that makes two advances: were both 70 at size 1, each would add 10 and the result
// would be -10.
float letterStringHalfWidth(const KitTables& tables, std::span<const std::uint8_t> text, std::uint8_t terminator,
                            float size) {
    if (text.empty()) return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 1;; ++i) {
        // Past the text comes the terminator, then zeros. A nonzero terminator is therefore
        // measured as one more letter before the loop can end.
        const std::uint8_t c = i < text.size() ? text[i] : i == text.size() ? terminator : std::uint8_t{0};
        // The cast wraps codes below 33 round to the top of the table: the closing zero reads
        // entry 223.
        const float advance = tables.letterAdvances[static_cast<std::uint8_t>(c - 33)];
        sum += (advance + 90.0f) * size / 16.0f;
        if (c == 0) break;
    }
    return -(sum / 2.0f);
}

// Runs one frame of the strip in a fixed order: take up a new selection, derive the colours from
// the slide's present value, move the slide on for the next frame, then draw.
void Kit::hintStripStep() {
    overlayDrawn = 1;
    MenuWork& w = *work;
    const bool plain = w.word(64) == kPlainStripFlag;
    w.word(481) = plain ? 3 : 15;
    w.word(479) = plain ? 0 : 1;
    w.word(480) = plain ? 0x316B00 : 0x316B24;
    Animator slide = Animator::at(&w.word(kStripSlide));
    // Word 472 remembers the selection last seen, so the slide restarts once for each change and
    // not on every frame.
    if (w.word(472) != w.word(473)) {
        w.word(472) = w.word(473);
        if ((slide.flags & Animator::kArmed) != 0) {
            if ((slide.flags & Animator::kReversed) != 0) {
                // A slide left running backwards is turned to its forward form: the step changes
                // sign and the origin is mirrored within the range. With a range of 0 to 8, an
                // origin of 8 becomes 0.
                slide.step = stripDifference(0, slide.step);
                slide.origin = stripDifference(stripSum(slide.max, slide.min), slide.origin);
                slide.flags &= ~Animator::kReversed;
            }
            slide.flags = (slide.flags & ~Animator::kFinished) | Animator::kRunning;
            slide.value = slide.origin;
        }
    }
    if ((slide.flags & Animator::kRunning) != 0 && (slide.flags & Animator::kFinished) == 0) {
        const std::int32_t v = slide.value;
        // Negating as an unsigned word gives the right size even for the lowest 32-bit value,
        // where signed negation would overflow.
        const std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        // The low four bits of the size become the top four of the colour: 3 gives 0x30000000, and
        // 8 gives the 0x80000000 used at rest.
        w.word(478) = magnitude << 28;
        w.word(477) = (magnitude << 28) + 0x181818u;
        // The new layout and player are taken over at zero, when the colours' top byte is zero as
        // well. Until then the strip keeps drawing the old layout.
        if (v == 0) {
            w.word(474) = w.word(475);
            w.word(471) = w.word(473);
        }
    } else {
        w.word(478) = 0x80000000u;
        w.word(477) = 0x80181818u;
    }
    // Read after the takeover above, so the button sprites match the player of the layout being
    // drawn. The lowest bit keeps the index to 0 or 1.
    const std::uint32_t player = w.word(474) & 1;
    w.word(476) = pads != nullptr && (*pads)[player].kind == 3 ? 1 : 0;
    slide.advance();
    slide.storeAt(&w.word(kStripSlide));
    Strip strip{*this, w.word(476) != 0};
    strip.layout(w.word(471));
    if (w.word(479) == 1) {
        recordGameCallWords(0x2C0D80, kStripRoutine, {7, 0, 0, 0});
        recordGameCallWords(0x2C0D88, kStripRoutine, {1, 0, 0, 0});
    }
}

// Just leaves the request. hintStripStep puts it into word 471 when the running slide reaches
// zero, so the strip on screen does not change at once.
void Kit::selectHintStrip(std::uint32_t site, std::int32_t layout) {
    recordCall(kinds::selectHintStrip, site, {layout});
    work->word(473) = static_cast<std::uint32_t>(layout);
}

void Kit::drawPreludeOverlay() {
    hintStripStep();
    drawSprite(0x24C5E0, 27, 0, 0, 0xFFFFFF, 1, 0x80808080u);
    if (preludeActive()) recordCall(kinds::gameCall, 0x24C5FC, {0x21F980, 0x1E30674});
}

// Works without a career or tables by falling back to default-made ones, so the same calls are
// made in either case.
void Kit::drawPreludeHeader() {
    // The header reads the career record's own bytes (the name, bytes 120,
    // 124, 126 and the colour sets from 132), not its save image, where
    // those bytes sit elsewhere.
    static const career::CareerRecord kNoRecord{};
    const career::CareerRecord& record =
        services != nullptr && services->career != nullptr ? *services->career : kNoRecord;
    const auto* nameBytes = reinterpret_cast<const std::uint8_t*>(record.name.data());
    std::size_t n = 0;
    while (n < 17 && nameBytes[n] != 0) ++n;
    // A name that fills all 17 bytes has no zero of its own, so the measuring goes on into the
    // first byte of the short name.
    const auto byteAfterName = n < 17 ? nameBytes[n] : static_cast<std::uint8_t>(record.shortName[0]);
    static const KitTables kNoTables{};
    const KitTables& tables = services != nullptr && services->tables != nullptr ? *services->tables : kNoTables;
    const float size = tables.letterScale;
    // Multiplying by -2 turns the negative half width back into the full width. At a width of 100
    // the name starts at 316, half of that left of 366. An empty name gives 0 and starts at 366
    // itself.
    const float sum =
        -2.0f * letterStringHalfWidth(tables, std::span<const std::uint8_t>(nameBytes, n), byteAfterName, size);
    const float c = 366.0f - sum / 2.0f;
    const std::uint32_t name = trace().appendText(std::span<const char>(record.name.data(), n));
    drawLetters(kHeaderNameSite, name, 0xB300, c, 36.0f, size, 0);
    const FormatArgument count{0, static_cast<std::uint8_t>(record.countdown), 0};
    const std::uint32_t countText = trace().appendFormat(0x334088, std::span<const FormatArgument>(&count, 1));
    // The count is placed from the name's start, 108 pixels to its left, so it moves along when
    // the name's width changes.
    drawText(kHeaderCountSite, 1, stripDifference(core::consoleWord(c), 108), 21, countText, *colourWord(251));
    const auto signedByte = static_cast<std::int64_t>(record.colourSet);
    // The remainder is taken unsigned and so lies from 0 to 2. A signed remainder could be
    // negative and index outside the sets: -1 comes out here as 0.
    const auto s = static_cast<std::uint32_t>(static_cast<std::uint64_t>(signedByte) % 3u);
    // Colour k is record bytes 132 + 3k: set k / 4, colour k mod 4.
    const auto carColour = [&](std::uint32_t k) {
        const std::array<std::uint8_t, 3>& rgb = record.colourSets[k / 4][k % 4];
        // The first byte goes lowest, and 0x1E is added to each of the three: bytes 16, 32 and 48
        // give 0x804E3E2E.
        return (rgb[0] | rgb[1] << 8 | static_cast<std::uint32_t>(rgb[2]) << 16) + 0x801E1E1Eu;
    };
    const std::uint8_t body = record.colourMode;
    // Mode 0 draws colours 0, 1, 0 of the set, mode 1 draws 0, 0, 1, and other modes draw 0, 1, 2.
    // With set 2 these are added to 8, and carColour divides by 4 to find the set again.
    const std::uint32_t second = body == 1 ? 0 : 1;
    const std::uint32_t third = body == 1 ? 1 : body != 0 ? 2 : 0;
    drawLine(kHeaderLineSite, 164, 42, 533, 42, carColour(4 * s), 0, 0xFFFFFF);
    drawLine(kHeaderLineSite, 141, 46, 513, 46, carColour(4 * s + second), 0, 0xFFFFFF);
    drawLine(kHeaderLineSite, 190, 50, 553, 50, carColour(4 * s + third), 0, 0xFFFFFF);
    const std::uint32_t w = record.distance;
    std::uint32_t figure = 0;
    // The last three digits are dropped and the rest is split into groups of three, with a format
    // for each number of groups: 1234567890 gives 1, 234 and 567, and 56789 gives just 56.
    if (w >= 1000000000u) {
        const std::array<FormatArgument, 3> parts = {FormatArgument{0, w / 1000000000u, 0},
                                                     FormatArgument{0, w / 1000000u % 1000u, 0},
                                                     FormatArgument{0, w / 1000u % 1000u, 0}};
        figure = trace().appendFormat(0x32CD50, parts);
    } else if (w >= 1000000u) {
        const std::array<FormatArgument, 2> parts = {FormatArgument{0, w / 1000000u, 0},
                                                     FormatArgument{0, w / 1000u % 1000u, 0}};
        figure = trace().appendFormat(0x334098, parts);
    } else {
        const FormatArgument part{0, w / 1000u, 0};
        figure = trace().appendFormat(0x334090, std::span<const FormatArgument>(&part, 1));
    }
    const std::array<std::uint32_t, 3> joined = {0x32CD60, figure, 0x3340A0};
    const std::uint32_t text = trace().appendConcat(joined);
    const std::int32_t width = textWidth(kHeaderWidthSite, 4, text);
    // The measured width is taken from 620, so a longer figure starts further left: a width of 90
    // gives an x of 530.
    drawText(kHeaderFigureSite, 5, stripDifference(620, width), 54, text, *colourWord(251));
}

// Word 3 is read afresh on each call, and values other than 1 to 4 draw nothing. The message has
// to come before the overlay to keep the order of the recorded calls.
void Kit::runPrelude() {
    switch (work->word(3)) {
        case 1:
            drawPreludeOverlay();
            break;
        case 2:
            // The prompt is taken from word 15 at this moment, so a setPrompt made earlier in the
            // frame already shows here.
            showMessage(0x24EFAC, static_cast<std::int32_t>(work->word(15)));
            drawPreludeOverlay();
            break;
        case 3:
            drawPreludeHeader();
            drawPreludeOverlay();
            break;
        case 4:
            drawPreludeHeader();
            showMessage(0x24EFE4, static_cast<std::int32_t>(work->word(15)));
            drawPreludeOverlay();
            break;
        default:
            break;
    }
}

} // namespace varnel::ui::menu::kit
