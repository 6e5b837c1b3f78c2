/*
 * Runs one frame of the main menu: input and fades first, then the menu, the picture show behind
 * it and the scanlines. Word 10 is the phase (0 fading in, 1 taking input, 2 fading out), word 12
 * the chosen entry and word 7 the scroll of the text column. The picture show keeps its picture,
 * frame and running count in the first three pool words of the menu's row, which mainMenu must set
 * during the fade-in before they mean anything. Drawing goes on in all phases, even in the frame
 * in which leave picks the next screen.
 */
#include "ui/menu/screens/main_menu.hpp"

#include "core/maths.hpp"

#include <array>

namespace varnel::ui::menu {

namespace {

// The main menu's own call sites.
constexpr std::uint32_t kFadeInSite = 0x24D710;
constexpr std::uint32_t kMusicSite = 0x24D730;
constexpr std::uint32_t kCursorSite = 0x24D750;
constexpr std::uint32_t kDecideSite = 0x24D770;
constexpr std::uint32_t kRefuseSite = 0x24D790;
constexpr std::uint32_t kFadeOutSite = 0x24D7B0;
constexpr std::uint32_t kScreenSite = 0x24D7D0;
constexpr std::uint32_t kMarkerSite = 0x24D800;
constexpr std::uint32_t kLogoSite = 0x24D820;
constexpr std::uint32_t kCornerSite = 0x24D840;
constexpr std::uint32_t kColumnEaseSite = 0x24D860;
constexpr std::uint32_t kColumnWordSite = 0x24D880;
constexpr std::uint32_t kColumnTextSite = 0x24D8A0;
constexpr std::uint32_t kTitleSite = 0x24D8C0;
constexpr std::uint32_t kPlateSite = 0x24D8E0;
constexpr std::uint32_t kBandSite = 0x24D900;
constexpr std::uint32_t kSubtitleSite = 0x24D920;
constexpr std::uint32_t kEntrySite = 0x24D940;
constexpr std::uint32_t kCursorMarkSite = 0x24D960;
constexpr std::uint32_t kClosingCallSite = 0x24D980;
constexpr std::uint32_t kSceneSite = 0x24D9A0;
constexpr std::uint32_t kScanlineSite = 0x24D9C0;
constexpr std::uint32_t kClosingMarkerSite = 0x24D9E0;

constexpr std::uint32_t kCueRoutine = 0x2A0440;
constexpr std::uint32_t kMusicQuery = 0x2A1008;
constexpr std::uint32_t kMusicStart = 0x2A1118;
constexpr std::uint32_t kColumnRows = 0x32D478;
// Distance between the column's rows in bytes: row 3 starts 168 bytes after kColumnRows.
constexpr std::uint32_t kColumnRowBytes = 56;
constexpr std::uint32_t kColumnLabels = 0x275E78;
constexpr std::uint32_t kTitleShadow = 0x3340B8;
constexpr std::uint32_t kTitle = 0x32D8D8;
constexpr std::uint32_t kSubtitle = 0x32D8E8;
constexpr std::int32_t kBandPicture = 0x1D6AC80;
constexpr std::int32_t kMask = 0xFFFFFF;
constexpr std::array<std::int32_t, 8> kOpens = {1, 6, 64, 1, 0, 0, 1, 2};
// Last scroll value before the restart at 0. By then the last row's envelope time in drawColumn is
// -33, and at scroll 0 the first row's is 120, so the jump happens with no row strictly between
// the envelope's 20 and 120.
constexpr std::int32_t kScrollEnd = 1600;

// The three helpers go through unsigned arithmetic because signed overflow is undefined in C++;
// work words may hold any value, and these wrap instead.
std::int32_t wrapDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapTimes(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// The first element of the career image is the sole test: nonzero counts as loaded.
bool careerLoaded(const kit::Kit& kit) { return kit.careerImage()[0] != 0; }

// Returns a copy of the word as it is now, so a colour has to be fetched after fadeWord and before
// restoreWord to be the faded one.
std::uint32_t colourOf(kit::Kit& kit, std::int32_t w) { return *kit.colourWord(w); }

// The colour word's value with its alpha lowered by the step, the word kept.
std::uint32_t fadedBy(std::uint32_t colour, std::int32_t step) {
    // Alpha stops at 0 instead of wrapping: 0x80 less 64 gives 0x40, 0x30 less 64 gives 0. The
    // step must not be negative, or the sum could run past the top byte.
    const auto alpha = static_cast<std::int32_t>(colour >> 24);
    const std::int32_t next = alpha < step ? 0 : alpha - step;
    return (colour & 0xFFFFFFu) | static_cast<std::uint32_t>(next) << 24;
}

void sprite(kit::Kit& kit, std::uint32_t site, std::int32_t number, std::int32_t x, std::int32_t y,
            std::uint32_t colour) {
    kit.drawSprite(site, number, x, y, kMask, 1, colour);
}

// Chooses the next screen from the entry, with the default taking the fifth. The work words are
// set after setScreen, and drawMainMenu still runs in this frame: the -60 put in word 7 for the
// first entry is already -59 when the frame ends.
void leave(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    switch (work.word(12)) {
        case 0:
            kit.setScreen(kScreenSite, 17, 3, 1);
            work.word(7) = static_cast<std::uint32_t>(-60);
            work.word(3) = 0;
            work.word(10) = 0;
            break;
        case 1:
            kit.setScreen(kScreenSite, 20, 3, 1);
            work.word(3) = 2;
            break;
        case 2:
            kit.setScreen(kScreenSite, 13, -1, 1);
            break;
        case 3:
            kit.setScreen(kScreenSite, 12, -1, 1);
            break;
        default:
            kit.setScreen(kScreenSite, 5, -1, 1);
            work.word(26) = 2;
            work.word(3) = 0;
            break;
    }
}

// The column of the executable's twenty rows scrolling up through the
// envelope's fade, with the captions of every third row from the fourth.
void drawColumn(kit::Kit& kit) {
    const auto scroll = static_cast<std::int32_t>(kit.work->word(7));
    for (std::int32_t i = 0; i < 20; ++i) {
        // Rows lie 104 apart in y and rise by 2 per scroll count. At scroll 0, row 0 has y = 3584,
        // so t = 448 - 328 = 120; row 1 has y = 3688 and t = 133.
        const std::int32_t y = wrapSum(wrapTimes(2, wrapDifference(52 * i, scroll)), 3584);
        const std::int32_t t = (y >> 3) - 328;
        const float e = kit.envelope(kColumnEaseSite, t, 20, 70, 120, 127);
        // The envelope gives the strength and fadeWord wants the loss, hence 127 less the value: a
        // full 127 fades nothing.
        const auto fade = static_cast<std::int32_t>(127u - static_cast<std::uint32_t>(core::consoleWord(e)));
        // Draws a text at 6 above and 6 below y, fainter by a further 60. It uses save slot 0 and
        // gives it back before returning, so it must not be called while the caller holds a word
        // there.
        const auto twice = [&](std::int32_t w, std::uint32_t text) {
            kit.saveWord(kColumnWordSite, 0, w);
            kit.fadeWord(kColumnWordSite, w, fade);
            kit.fadeWord(kColumnWordSite, w, 60);
            kit.drawText(kColumnTextSite, 105, 224, wrapDifference(y, 6), text, colourOf(kit, w));
            kit.drawText(kColumnTextSite, 105, 224, wrapSum(y, 6), text, colourOf(kit, w));
            kit.restoreWord(kColumnWordSite, 0, w);
        };
        // Holds for rows 4, 7, 10, 13 and 16, where i / 3 gives labels 1 to 5.
        if (i >= 4 && i <= 16 && (i - 4) % 3 == 0)
            twice(139, kit::routineLabel(static_cast<std::uint32_t>(i / 3), kColumnLabels));
        const std::uint32_t row =
            kit::kStringReference | (kColumnRows + kColumnRowBytes * static_cast<std::uint32_t>(i));
        twice(140, row);
        // The row itself goes over its two faint copies. Two words are changed, so two slots are
        // needed, and both are restored before the next row; otherwise the fades would add up down
        // the column.
        kit.saveWord(kColumnWordSite, 0, 140);
        kit.saveWord(kColumnWordSite, 1, 141);
        kit.fadeWord(kColumnWordSite, 140, fade);
        kit.fadeWord(kColumnWordSite, 141, fade);
        kit.drawTextTwice(kColumnTextSite, 105, 224, y, row, colourOf(kit, 140), colourOf(kit, 141));
        kit.restoreWord(kColumnWordSite, 0, 140);
        kit.restoreWord(kColumnWordSite, 1, 141);
    }
}

// Draws everything in front of the picture show except the scanlines. The scroll is stored before
// drawColumn reads word 7, so a reset to 0 is first seen as 1.
void drawMainMenu(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    kit.recordMarker(kMarkerSite, kOpens);
    const auto scroll = static_cast<std::int32_t>(work.word(7));
    work.word(7) = scroll == kScrollEnd ? 0u : static_cast<std::uint32_t>(wrapSum(scroll, 1));

    sprite(kit, kLogoSite, 165, 482, 62, colourOf(kit, 251));
    sprite(kit, kLogoSite, 165, 484, 64, 0x80000000u);
    sprite(kit, kCornerSite, 162, 544, 25, 0x60000000u);
    sprite(kit, kCornerSite, 162, 544, 82, 0x60000000u);
    drawColumn(kit);

    kit.drawText(kTitleSite, 2, 20, 13, kTitleShadow, colourOf(kit, 248));
    kit.drawText(kTitleSite, 2, 20, 13, kTitle, colourOf(kit, 251));
    const std::uint32_t plate = fadedBy(colourOf(kit, 246), 64);
    const std::int32_t w = kit.textWidth(kPlateSite, 2, kTitle);
    kit.drawSpriteVariant(kPlateSite, 85, 8, 10, 160, plate);
    sprite(kit, kPlateSite, 89, wrapSum(w, 20), 10, plate);
    // A title narrower than the band's start leaves no band: an empty quad,
    // never one drawn mirrored.
    const std::int32_t band = wrapDifference(w, 148);
    if (band > 0) {
        kit.drawQuad(kBandSite, kBandPicture, 167, 10, band, 21, 0x40000000u, kMask, 1);
    } else {
        kit.drawQuad(kBandSite, kBandPicture, 167, 10, 0, 0, 0x40000000u, kMask, 1);
    }

    kit.drawText(kSubtitleSite, 6, 90, 40, kSubtitle, colourOf(kit, 252));
    const std::int32_t v = kit.textWidth(kSubtitleSite, 6, kSubtitle);
    // The bar starts at 78 and is v + 12 wide, so its end piece stands at v + 90.
    kit.drawSpriteVariant(kSubtitleSite, 83, 78, 36, wrapSum(v, 12), plate);
    sprite(kit, kSubtitleSite, 87, wrapSum(v, 90), 36, plate);

    const std::uint32_t selection = work.word(12);
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::int32_t y = 153 + 60 * i;
        const bool selected = selection == static_cast<std::uint32_t>(i);
        // The chosen entry takes its picture from 151 on at the left edge, the others from 157 on
        // at x 500. Each is drawn twice, the second copy 2 right and 2 down in colour 246.
        if (selected) {
            sprite(kit, kEntrySite, 151 + i, 0, y - 3, colourOf(kit, 251));
            sprite(kit, kEntrySite, 151 + i, 2, y - 1, colourOf(kit, 246));
        } else {
            sprite(kit, kEntrySite, 157 + i, 500, y, colourOf(kit, 251));
            sprite(kit, kEntrySite, 157 + i, 502, y + 2, colourOf(kit, 246));
        }
        sprite(kit, kEntrySite, 163, 528, y - 25, colourOf(kit, selected ? 248 : 246));
    }
    // Lands on the chosen entry's sprite 163, whose y is 153 + 60 * i - 25: for entry 2 both give
    // 248.
    sprite(kit, kCursorMarkSite, 164, 528, wrapSum(wrapTimes(60, static_cast<std::int32_t>(selection)), 128),
           colourOf(kit, 246));
    kit.recordGameCallWords(kClosingCallSite, 1, {21, 0xA0000, 0, 0});
}

// One frame of the five pictures behind the menu, each fading in over its
// first 48 frames and out over its last 48.
void slideshowStep(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    const std::uint32_t p = work.pool(r, 0);
    const std::uint32_t f = work.pool(r, 1);
    const std::uint32_t n = work.pool(r, 2);
    const kit::KitTables* tables = kit.services->tables;
    // Without tables the length is 0, so the frame stays at 0 and the picture changes on each
    // call.
    const std::uint32_t d = tables != nullptr ? tables->figurePoseCounts[p % 5] : 0;
    std::uint32_t next = p;
    std::uint32_t frame = f + 1;
    if (frame >= d) {
        frame = 0;
        next = (p + 1) % 5;
    }
    std::int64_t alpha = 48;
    const std::int64_t left = static_cast<std::int64_t>(d) - frame - 1;
    // The fade-in is tested first, so a picture shorter than 96 frames never reaches 48 or starts
    // its fade-out late. The middle of a longer one keeps the full 48.
    if (frame < 48) {
        alpha = frame;
    } else if (left < 48) {
        alpha = left < 0 ? 0 : left;
    }
    const std::array<std::int32_t, 4> words = {static_cast<std::int32_t>(p), static_cast<std::int32_t>(f),
                                               static_cast<std::int32_t>(n), static_cast<std::int32_t>(alpha)};
    kit.commandFloats(0x102, 0, words);
    work.pool(r, 0) = next;
    work.pool(r, 1) = frame;
    // Counts calls across picture changes; only the menu's fade-in sets it back to 0.
    work.pool(r, 2) = n + 1;
}

void drawScanlines(kit::Kit& kit) {
    kit.markScene(kSceneSite);
    // Draws 112 pairs, a bright line at y and a dark one at y + 2, the last at 444 and 446; odd
    // lines stay uncovered.
    for (std::int32_t y = 0; y < 448; y += 4) {
        const std::uint32_t bright = colourOf(kit, 127);
        const std::uint32_t dark = colourOf(kit, 126);
        kit.drawLineFront(kScanlineSite, 0, y, 640, y, bright, bright, 1);
        kit.drawLineFront(kScanlineSite, 0, y + 2, 640, y + 2, dark, dark, 1);
    }
}

} // namespace

MenuResult mainMenu(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kFadeInSite);
        if (step == 1) work.word(10) = 1;
        // Step 2 is where the screen sets itself up: first picture, frame, count and scroll. The
        // first picture varies with the frame counter, so counter 13 starts with picture 3; a
        // negative remainder becomes 0.
        if (step == 2) {
            kit.beginCommand(0x101, 0);
            const auto frame = static_cast<std::int32_t>(work.word(5));
            const std::int32_t start = frame % 5;
            work.pool(r, 0) = start < 0 ? 0u : static_cast<std::uint32_t>(start);
            work.pool(r, 1) = 0;
            work.pool(r, 2) = 0;
            work.word(7) = 0;
            // The start call is made only when the query answers something other than 4, so music
            // already at 4 is not started again.
            if (kit.callGame(kMusicSite, kMusicQuery) != 4) kit.callGame(kMusicSite, kMusicStart, {4, 0});
            if (careerLoaded(kit)) work.word(12) = 1;
        }
    }
    bool deciding = work.word(10) == 2;
    // Not an else to the fade-in: when that has just ended, input is taken in the same frame. In
    // phase 2 neither the cursor nor the button is read, so the entry stays as chosen while the
    // fade runs.
    if (work.word(10) == 1) {
        if (kit.moveCursor(kCursorSite, 5, 0, 0, 0)) work.word(9) = 0;
        deciding = kit.decidePressed(kDecideSite, 0) != 0;
    }
    if (deciding) {
        // Entry 1 needs a loaded career. Without one a cue is played, the cursor goes to entry 0
        // and the phase stays at 1, so the player can go on choosing.
        if (!careerLoaded(kit) && work.word(12) == 1) {
            kit.callGame(kRefuseSite, kCueRoutine, {565, 0xFFFF, 3});
            work.word(12) = 0;
        } else if (kit.fadeOutStep(kFadeOutSite)) {
            leave(kit);
        } else {
            // Keeps deciding true on the following frames, so the fade-out runs to its end after a
            // single press.
            work.word(10) = 2;
        }
    }
    drawMainMenu(kit);
    slideshowStep(kit, row);
    drawScanlines(kit);
    kit.recordMarker(kClosingMarkerSite, kOpens);
    return {};
}

} // namespace varnel::ui::menu
