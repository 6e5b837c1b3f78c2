/*
 * Gives byte and 16-bit access to the pool's 32-bit words, fills a player's block from a record or
 * a preset, draws the page frame and arrows, and runs the entry page. vsEntryPageStep does one
 * frame, steered by the pool's subState byte: it counts the player's cars, waits, then takes
 * input, or hands the frame to the card step. The counters that time the drawing live in the pool
 * too. The entry page asks for another state by storing nextState and answering 1.
 */
#include "ui/menu/screens/vs/vs_pages.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include "core/contract.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::size_t kVsBytesInPool = 4 * MenuWork::kPoolWords;
constexpr std::uint32_t kVsPresetColours = 0x3055F8;
constexpr char kVsPresetName[] = "MARLOWBAY PRESET";

constexpr std::uint32_t kVsArrowSite = 0x2C8010;
constexpr std::uint32_t kVsFrameEaseSite = 0x2C8020;
constexpr std::uint32_t kVsFrameLineSite = 0x2C8030;
constexpr std::uint32_t kVsFrameWordSite = 0x2C8040;
constexpr std::uint32_t kVsFrameTextSite = 0x2C8050;
constexpr std::uint32_t kVsEntryMessageSite = 0x2C8060;
constexpr std::uint32_t kVsEntryMoveSite = 0x2C8070;
constexpr std::uint32_t kVsEntryDecideSite = 0x2C8080;
constexpr std::uint32_t kVsEntryCancelSite = 0x2C8090;
constexpr std::uint32_t kVsBodyEaseSite = 0x2C80A0;
constexpr std::uint32_t kVsBodyLineSite = 0x2C80B0;
constexpr std::uint32_t kVsBodyWordSite = 0x2C80C0;
constexpr std::uint32_t kVsBodySpriteSite = 0x2C80D0;
constexpr std::uint32_t kVsBodyCallSite = 0x2C80E0;
constexpr std::uint32_t kVsPanelTextSite = 0x2C80F0;
constexpr std::uint32_t kVsPanelWidthSite = 0x2C8100;
constexpr std::array<std::uint32_t, 4> kVsPanelDigitSites = {0x2C8110, 0x2C8120, 0x2C8130, 0x2C8140};
constexpr std::uint32_t kVsChoiceTextSite = 0x2C8150;

constexpr std::uint32_t kVsEntryCaption = 0x334798;
constexpr std::uint32_t kVsEntrySecondCaption = 0x3347A0;
constexpr std::uint32_t kVsNameFormat = 0x32FEF8;
constexpr std::array<std::uint32_t, 4> kVsCountLabels = {0x32FEA8, 0x32FEB8, 0x32FEC8, 0x32FED8};
constexpr std::uint32_t kVsCountSign = 0x2B3E1C;
constexpr std::array<std::uint32_t, 3> kVsPlayerCaption = {0x334778, 0x333A34, 0x333A38};
constexpr std::array<std::uint32_t, 3> kVsChoiceTexts = {0x334780, 0x334788, 0x334790};
constexpr std::array<std::int32_t, 3> kVsChoiceX = {318, 392, 498};
constexpr std::uint32_t kVsBodyRoutine = 0x258350;

std::int32_t vsEase(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t d, std::int32_t s) {
    return whole(kit.ease(site, t, d, s));
}
std::int32_t vsFadeBy(kit::Kit& kit, std::uint32_t site, std::int32_t t) {
    return wrapSub(127, vsEase(kit, site, t, 18, 127));
}
std::size_t vsChecked(std::size_t at) {
    if (at >= kVsBytesInPool) core::contractViolated("a VS pool position lies past the row's pool");
    return at;
}

// A car counts as owned from state 2 up. Cars 0 to 17 fall into three kinds by car % 3 (car 13 is
// kind 1), and cars 18 to 26 form the fourth. The counts reach at most 6, 6, 6 and 9, so each fits
// the one digit of vsDigitText. With no car owned the cursor starts on choice 2, which
// vsEntryInput relies on.
void countVsOwnedCars(VsBytes pool, std::int32_t p) {
    std::array<std::uint32_t, 4> counts{};
    for (std::size_t car = 0; car < 18; ++car)
        if (pool.block(p, vs_block::cars + car) >= 2) ++counts[car % 3];
    for (std::size_t car = 18; car < 27; ++car)
        if (pool.block(p, vs_block::cars + car) > 1) ++counts[3];
    for (std::size_t i = 0; i < 4; ++i) pool.setByte(vs_at::ownedKinds + i, counts[i]);
    const std::uint32_t sum = counts[0] + counts[1] + counts[2] + counts[3];
    pool.setByte(vs_at::ownedCars, sum);
    pool.setByte(vs_at::entryCursor, sum == 0 ? 2 : 0);
}

// Centred on x: x less half the text's width in font 8.
void drawVsCentred(kit::Kit& kit, std::int32_t x, std::int32_t y, std::uint32_t text, std::uint32_t colour) {
    const std::int32_t width = kit.textWidth(kVsPanelWidthSite, 8, text);
    kit.drawText(kVsPanelTextSite, 8, x - width / 2, y, text, colour);
}

// The colour words are saved, faded, used and then restored in reverse order. A draw must take its
// colour between fade and restore, and a word left out of the restore would stay faded for later
// drawing.
void drawVsRecordPanel(kit::Kit& kit, VsBytes pool, std::int32_t p, std::int32_t t) {
    const std::int32_t fade = vsFadeBy(kit, kVsBodyEaseSite, t);
    kit.saveWord(kVsBodyWordSite, 0, 248);
    kit.saveWord(kVsBodyWordSite, 1, 251);
    kit.saveWord(kVsBodyWordSite, 2, 243);
    kit.fadeWord(kVsBodyWordSite, 248, fade);
    kit.fadeWord(kVsBodyWordSite, 251, fade);
    kit.fadeWord(kVsBodyWordSite, 243, fade);
    std::array<char, vs_block::nameBytes> name{};
    std::size_t n = 0;
    // Stops at a zero byte or at the full buffer, so a name that fills the block needs no closing
    // zero; n carries the length.
    while (n < name.size() && pool.block(p, vs_block::name + n) != 0) {
        name[n] = static_cast<char>(pool.block(p, vs_block::name + n));
        ++n;
    }
    const std::array<kit::FormatArgument, 2> arguments = {
        kit::FormatArgument{0, pool.block(p, vs_block::number), 0},
        kit::FormatArgument{1, kit.trace().appendText(std::span<const char>(name.data(), n)), 0}};
    kit.drawText(kVsPanelTextSite, 2, 25, 70, kit.trace().appendFormat(kVsNameFormat, arguments), colourOf(kit, 248));
    for (std::size_t i = 0; i < kVsCountLabels.size(); ++i) {
        const std::int32_t y = 120 + 35 * static_cast<std::int32_t>(i);
        kit.drawText(kVsPanelTextSite, 8, 60, y, kVsCountLabels[i], colourOf(kit, 251));
        drawVsCentred(kit, 321, y, vsExeCharText(kit, kVsCountSign), colourOf(kit, 251));
        drawVsCentred(kit, 342, y, vsDigitText(kit, pool.byte(vs_at::ownedKinds + i)), colourOf(kit, 251));
    }
    kit.drawCaptionDigit(kVsPanelDigitSites, kVsPlayerCaption, 251, static_cast<char>('1' + p));
    kit.restoreWord(kVsBodyWordSite, 2, 243);
    kit.restoreWord(kVsBodyWordSite, 1, 251);
    kit.restoreWord(kVsBodyWordSite, 0, 248);
}

void drawVsEntryChoices(kit::Kit& kit, VsBytes pool, std::int32_t p, std::int32_t t) {
    const std::int32_t fade = vsFadeBy(kit, kVsBodyEaseSite, t);
    kit.saveWord(kVsBodyWordSite, 4, 251);
    kit.saveWord(kVsBodyWordSite, 5, 248);
    kit.saveWord(kVsBodyWordSite, 6, 247);
    kit.fadeWord(kVsBodyWordSite, 251, fade);
    kit.fadeWord(kVsBodyWordSite, 248, fade);
    kit.fadeWord(kVsBodyWordSite, 247, fade);
    const std::uint8_t cursor = pool.byte(vs_at::entryCursor);
    // The dark choices mirror the limits in vsEntryInput: the first needs an owned car and the
    // third is closed once the preset is in. Change both places together. Dark wins over the
    // cursor colour.
    const std::array<bool, 3> dark = {pool.byte(vs_at::ownedCars) == 0, false, pool.block(p, vs_block::preset) == 1};
    for (std::size_t i = 0; i < kVsChoiceTexts.size(); ++i) {
        const std::int32_t w = dark[i] ? 247 : cursor == i ? 248 : 251;
        kit.drawText(kVsChoiceTextSite, 8, kVsChoiceX[i], 300, kVsChoiceTexts[i], colourOf(kit, w));
    }
    kit.restoreWord(kVsBodyWordSite, 6, 247);
    kit.restoreWord(kVsBodyWordSite, 5, 248);
    kit.restoreWord(kVsBodyWordSite, 4, 251);
}

void drawVsEntryBody(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    // The counter times the page: the lines start after 36, and the panel and choices after 54,
    // which is one 18-frame ease later. It rests at 90, past the last threshold, so it can't wrap
    // on a page left open.
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    if (n > 36) {
        const std::uint32_t c243 = colourOf(kit, 243);
        kit.drawLine(kVsBodyLineSite, 0, 89, vsEase(kit, kVsBodyEaseSite, n - 36, 18, 640), 89, c243, c243, kMask);
        kit.drawLine(kVsBodyLineSite, wrapSub(640, vsEase(kit, kVsBodyEaseSite, n - 36, 18, 324)), 318, 640, 318, c243,
                     c243, kMask);
        if (n > 54) drawVsRecordPanel(kit, pool, p, n - 54);
        kit.saveWord(kVsBodyWordSite, 3, 251);
        kit.fadeWord(kVsBodyWordSite, 251, vsFadeBy(kit, kVsBodyEaseSite, n - 36));
        kit.drawSprite(kVsBodySpriteSite, 210, -28, 0, kMask, 1, colourOf(kit, 251));
        kit.recordGameCallWords(kVsBodyCallSite, kVsBodyRoutine, {20, 0, 0, 0});
        kit.restoreWord(kVsBodyWordSite, 3, 251);
        if (n > 54) drawVsEntryChoices(kit, pool, p, n - 54);
    }
    pool.setI16(vs_at::pageCounter, n + 1 > 90 ? 90 : n + 1);
}

// The entry input: true when it asks for a state change.
bool vsEntryInput(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    const bool preset = pool.block(p, vs_block::preset) == 1;
    const auto cursor = static_cast<std::int32_t>(pool.byte(vs_at::entryCursor));
    if (preset || pool.byte(vs_at::ownedCars) != 0) {
        kit.work->word(11) = static_cast<std::uint32_t>(cursor);
        if (kit.moveCursor(kVsEntryMoveSite, preset ? 2 : 3, 1, p, 0)) {
            pool.setByte(vs_at::entryCursor, kit.work->word(11));
            return false;
        }
    } else {
        // Choice 0 is closed here, so the cursor is shifted down by one for the move and back up
        // afterwards: 2 goes in as 1, and a result of 0 is stored as 1. The cursor starts at 2 in
        // this case, so the shifted value isn't negative.
        kit.work->word(11) = static_cast<std::uint32_t>(cursor - 1);
        if (kit.moveCursor(kVsEntryMoveSite, 2, 1, p, 0)) {
            pool.setByte(vs_at::entryCursor, kit.work->word(11) + 1);
            return false;
        }
    }
    if (kit.decidePressed(kVsEntryDecideSite, p) != 0) {
        if (cursor == 0) {
            pool.setByte(vs_at::prompt, 113);
            pool.setByte(vs_at::nextState, p == 0 ? 5 : 9);
            return true;
        }
        if (cursor == 1) {
            pool.setByte(vs_at::prompt, 113);
            pool.setByte(vs_at::subState, 5);
            pool.setI16(vs_at::secondCounter, 0);
        } else {
            // Sub-state 1 recounts the cars and replays the page without the start message of
            // sub-state 0. The recount also takes the cursor off choice 2, which the preset has
            // just closed.
            presetVsPlayer(kit, pool, p);
            pool.setByte(vs_at::subState, 1);
            pool.setByte(vs_at::prompt, 113);
        }
        return false;
    }
    // Player 0's cancel works on either player's page; the p != 0 test keeps player 0 from being
    // asked twice on their own.
    const bool cancel =
        kit.cancelPressed(kVsEntryCancelSite, 0) != 0 || (p != 0 && kit.cancelPressed(kVsEntryCancelSite, p) != 0);
    if (!cancel) return false;
    if (p == 0) {
        pool.setByte(vs_at::nextState, 3);
    } else {
        kit.startMessage(kVsEntryMessageSite, static_cast<std::int32_t>(kit.work->word(70)));
        pool.setByte(vs_at::prompt, 113);
        pool.setByte(vs_at::nextState, 7);
    }
    return true;
}

} // namespace

// Bytes count from the low end of each word, whatever the host's byte order: byte 9 is bits 8 to
// 15 of word 2. vsChecked stops a position past the pool before it becomes an index.
std::uint8_t VsBytes::byte(std::size_t at) const {
    return static_cast<std::uint8_t>(pool[vsChecked(at) / 4] >> (8 * (at % 4)));
}

// Changes only the target byte and keeps its three neighbours. The value is cut to eight bits, so
// 0x1FF stores 0xFF.
void VsBytes::setByte(std::size_t at, std::uint32_t value) {
    std::uint32_t& w = pool[vsChecked(at) / 4];
    const std::uint32_t shift = 8 * (at % 4);
    w = (w & ~(0xFFu << shift)) | (value & 0xFFu) << shift;
}

// Put together from two byte reads, so it may straddle two words; the cast brings back the sign,
// as FF FF reads as -1.
std::int32_t VsBytes::i16(std::size_t at) const { return static_cast<std::int16_t>(byte(at) | byte(at + 1) << 8); }

void VsBytes::setI16(std::size_t at, std::int32_t value) {
    setByte(at, static_cast<std::uint32_t>(value));
    setByte(at + 1, static_cast<std::uint32_t>(value) >> 8);
}

void copyVsPlayerEntry(VsBytes pool, std::int32_t p, const career::CareerRecord& record) {
    for (std::size_t i = 0; i < vs_block::nameBytes; ++i) {
        pool.setBlock(p, vs_block::name + i, static_cast<std::uint8_t>(record.name[i]));
        // The zero is copied before the loop ends. Bytes behind it keep what a longer earlier name
        // left, so readers must stop there.
        if (record.name[i] == 0) break;
    }
    for (std::size_t car = 0; car < 27; ++car) pool.setBlock(p, vs_block::cars + car, record.carState[car]);
    const auto colourSet = static_cast<std::uint8_t>(record.colourSet);
    pool.setBlock(p, 49, record.miscA);
    pool.setBlock(p, vs_block::number, static_cast<std::uint8_t>(record.countdown));
    pool.setBlock(p, 50, record.miscB);
    pool.setBlock(p, 51, record.colourMode);
    pool.setBlock(p, 303, colourSet);
    // A set takes 64 bytes and a colour 16, of which three words are written: set 2, colour 3,
    // word 2 lies 128 + 48 + 8 = 184 bytes in. The division by 4 needs the colours to start on a
    // multiple of 4.
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t w = 0; w < 3; ++w)
                pool.word((VsBytes::blockAt(p, vs_block::colours) + 64 * s + 16 * c + 4 * w) / 4) =
                    record.colourSets[s][c][w];
    pool.setBlock(p, vs_block::preset, 0);
    pool.setBlock(p, vs_block::car, 0);
    // Byte 303 keeps the record's low byte as it is, while this one is brought into 0 to 2 to pick
    // one of the three sets: 5 becomes 2.
    pool.setBlock(p, vs_block::colourSet, colourSet % 3u);
}

void presetVsPlayer(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    for (std::size_t i = 0; i < sizeof kVsPresetName; ++i)
        pool.setBlock(p, vs_block::name + i, static_cast<std::uint8_t>(kVsPresetName[i]));
    // Clearing all 27 first keeps cars of an earlier entry from staying owned. The six set to 2
    // then count as two in each of the first three kinds.
    for (std::size_t car = 0; car < 27; ++car) pool.setBlock(p, vs_block::cars + car, 0);
    for (const std::size_t car : {0u, 1u, 2u, 12u, 13u, 14u}) pool.setBlock(p, vs_block::cars + car, 2);
    pool.setBlock(p, vs_block::number, 99);
    for (const std::size_t at : {49u, 50u, 51u, 303u}) pool.setBlock(p, at, 0);
    // A set is 12 bytes, four colours of three, but the starts are uneven: the third is 36, not
    // 24. Set 2, colour 1, w 2 reads offset 36 + 3 + 2 = 41, and each byte is widened to a pool
    // word.
    constexpr std::array<std::uint32_t, 3> kVsSetBytes = {0, 12, 36};
    for (std::size_t s = 0; s < 3; ++s)
        for (std::size_t c = 0; c < 4; ++c)
            for (std::size_t w = 0; w < 3; ++w)
                pool.word((VsBytes::blockAt(p, vs_block::colours) + 64 * s + 16 * c + 4 * w) / 4) =
                    kit.exeByte(kVsPresetColours + kVsSetBytes[s] + 3 * static_cast<std::uint32_t>(c) +
                                static_cast<std::uint32_t>(w));
    pool.setBlock(p, vs_block::car, 0);
    pool.setBlock(p, vs_block::preset, 1);
    pool.setBlock(p, vs_block::colourSet, 0);
}

void drawVsArrows(kit::Kit& kit, VsBytes pool, std::int32_t xLeft, std::int32_t xRight, std::int32_t y) {
    kit.drawArrow(kVsArrowSite, xLeft, y, 20, 2, colourOf(kit, pool.byte(vs_at::arrowLeft) > 0 ? 240 : 245));
    kit.drawArrow(kVsArrowSite, xRight, y, 20, 3, colourOf(kit, pool.byte(vs_at::arrowRight) > 0 ? 240 : 245));
    ageVsArrows(pool);
}

// A running byte counts up to 11 and then drops to 0, where it stays. drawVsArrows ages after
// drawing, so an arrow byte set to 1 is drawn lit 11 times; calling this as well in the same frame
// would shorten that.
void ageVsArrows(VsBytes pool) {
    for (std::size_t at = vs_at::arrowRight; at < vs_at::arrowRight + 4; ++at) {
        const std::uint8_t v = pool.byte(at);
        pool.setByte(at, v >= 1 && v <= 10 ? v + 1u : 0u);
    }
}

void drawVsPageFrame(kit::Kit& kit, VsBytes pool, std::uint32_t caption, std::int32_t colourWord,
                     std::uint32_t secondCaption, std::int32_t secondColourWord) {
    // The count goes up before it is used and rests at 54. There the caption's fade gets 54 - 36 =
    // 18, its full ease length, so the frame stands still from then on.
    std::int32_t c = pool.i16(vs_at::frameIntro);
    if (c < 54) pool.setI16(vs_at::frameIntro, ++c);
    const std::int32_t e = vsEase(kit, kVsFrameEaseSite, c, 18, 640);
    for (const std::int32_t y : {21, 26, 31, 36})
        kit.drawLine(kVsFrameLineSite, wrapSub(640, e), y, 640, y, 0, colourOf(kit, 243), kMask);
    if (c > 5) {
        const std::uint32_t c243 = colourOf(kit, 243);
        kit.drawLine(kVsFrameLineSite, 0, 41, vsEase(kit, kVsFrameEaseSite, c - 6, 18, 640), 41, c243, c243, kMask);
    }
    if (c < 37) return;
    // Both saves come before either fade, so slot 1 holds the unfaded value even when the two
    // words are the same, as with the entry page's 251 and 251.
    kit.saveWord(kVsFrameWordSite, 0, colourWord);
    kit.saveWord(kVsFrameWordSite, 1, secondColourWord);
    const std::int32_t fade = vsFadeBy(kit, kVsFrameEaseSite, c - 36);
    kit.fadeWord(kVsFrameWordSite, colourWord, fade);
    kit.fadeWord(kVsFrameWordSite, secondColourWord, fade);
    const std::uint32_t first = caption & 0x3FFFFFFFu;
    kit.drawText(kVsFrameTextSite, 1, 25, 23, first, colourOf(kit, colourWord));
    // An empty second caption is skipped; otherwise it starts 8 past the end of the first, at 25 +
    // width + 8.
    if (kit.exeByte(secondCaption) != 0)
        kit.drawText(kVsFrameTextSite, 1, 33 + kit.textWidth(kVsFrameTextSite, 1, first), 23, secondCaption,
                     colourOf(kit, secondColourWord));
    kit.restoreWord(kVsFrameWordSite, 1, secondColourWord);
    kit.restoreWord(kVsFrameWordSite, 0, colourWord);
}

VsPageAnswer vsEntryPageStep(kit::Kit& kit, VsBytes pool, std::int32_t p, VsCardStep cardStep) {
    drawVsPageFrame(kit, pool, kVsEntryCaption, 251, kVsEntrySecondCaption, 251);
    const std::uint8_t k = pool.byte(vs_at::subState);
    // While the card step runs, ownPrompts keeps vsMachine off the prompt and hint strip. Answer 1
    // drops the preset mark and answer 2 leaves it; both return to sub-state 0, which recounts the
    // cars.
    if (k == 5 || k == 6) {
        if (k == 5) pool.setByte(vs_at::subState, 6);
        pool.setByte(vs_at::ownPrompts, 1);
        const VsPageAnswer card = cardStep(kit, p + 1);
        if (!card.handled) return {0, false};
        if (card.answer == 1) {
            pool.setBlock(p, vs_block::preset, 0);
            pool.setByte(vs_at::subState, 0);
        } else if (card.answer == 2) {
            pool.setByte(vs_at::subState, 0);
        }
        return {0, true};
    }
    pool.setByte(vs_at::ownPrompts, 0);
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    // Up to counter 54 the prompt is 113, after that cursor 2 gives 35. n is read before
    // sub-states 0 and 1 reset the counter, so they set 113 again themselves.
    pool.setByte(vs_at::prompt, n < 55 ? 113u : 33u + pool.byte(vs_at::entryCursor));
    pool.setByte(vs_at::background, n > 54 ? 1 : 0);
    switch (k) {
        case 0:
            kit.startMessage(kVsEntryMessageSite, static_cast<std::int32_t>(kit.work->word(137)));
            [[fallthrough]];
        case 1:
            countVsOwnedCars(pool, p);
            pool.setByte(vs_at::subState, 2);
            pool.setByte(vs_at::prompt, 113);
            pool.setI16(vs_at::pageCounter, 0);
            break;
        // Sub-states 2 and 3 take a frame each, so input is first read on the third call after the
        // count.
        case 2:
            pool.setByte(vs_at::subState, 3);
            break;
        case 3:
            kit.resetHintPhase(p);
            pool.setByte(vs_at::subState, 4);
            break;
        case 4:
            // A state change returns before the body is drawn, so the page counter doesn't advance
            // on that frame.
            if (vsEntryInput(kit, pool, p)) return {1, true};
            break;
        default:
            break;
    }
    drawVsEntryBody(kit, pool, p);
    return {0, true};
}

// Only 0 to 9 give a digit; 10 would give the character that follows '9'.
std::uint32_t vsDigitText(kit::Kit& kit, std::int32_t n) {
    const char digit = static_cast<char>('0' + n);
    return kit.trace().appendText(std::span<const char>(&digit, 1));
}

std::uint32_t vsExeCharText(kit::Kit& kit, std::uint32_t address) {
    const char c = static_cast<char>(kit.exeHalf(address) & 0xFFu);
    return kit.trace().appendText(std::span<const char>(&c, 1));
}

} // namespace varnel::ui::menu::screens
