/*
 * Draws the pages of a car panel, a closing notice and a board of lap times, each as one frame
 * computed afresh from the executable's tables, the work words and a frame count or animator
 * value. The two panel pages share the title, header and footer routines and differ in their table
 * row layout, label numbers and sites. Fades work by changing a shared colour word: it is saved,
 * faded, read for drawing and then restored, and these pairs do not nest. Nothing is kept here
 * between calls, so the caller must supply a time or animator that moves on from frame to frame.
 */
#include "ui/menu/screens/car_panels.hpp"

#include "ui/menu/screens/career_panel.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <span>

namespace varnel::ui::menu::screens {

namespace {

// The two car tables: rows of 24 bytes from table A, of 46 from table B.
constexpr std::uint32_t kPanelCarTableA = 0x304B90;
constexpr std::uint32_t kPanelCarTableB = 0x304D89;
constexpr std::uint32_t kPanelRoutineA = 0x27EB28;
constexpr std::uint32_t kPanelRoutineB = 0x27F1A8;
constexpr std::uint32_t kPanelCaption = 0x334140;
constexpr std::uint32_t kPanelCount = 0x32DF58;

constexpr PanelSites kPanelSitesA = {0x27EB5C, 0x27EB70, 0x27EBA0, 0x27EBC4, 0x27EC0C, 0x27EC40};
constexpr PanelSites kPanelSitesB = {0x27F1DC, 0x27F1F0, 0x27F220, 0x27F244, 0x27F28C, 0x27F2C0};
// Differs from kPanelSitesB only in the width and text sites, and drawPanelHeader takes only the
// text site from it, for the kind label of kind 3.
constexpr PanelSites kPanelKind3SitesB = {0x27F1DC, 0x27F1F0, 0x27F380, 0x27F3A4, 0x27F28C, 0x27F2C0};

// The quit notice's own routine and sites.
constexpr std::uint32_t kQuitRoutine = 0x25C7E8;
constexpr std::uint32_t kQuitStartSite = 0x25C838;
constexpr std::uint32_t kQuitStartRoutine = 0x29A370;
constexpr std::uint32_t kQuitMusicQuerySite = 0x25C850;
constexpr std::uint32_t kQuitMusicSite = 0x25C868;
constexpr std::uint32_t kQuitFadeSite = 0x25C8A8;
constexpr std::uint32_t kQuitTextSite = 0x25C8F0;
constexpr std::uint32_t kQuitEaseSite = 0x25C920;
constexpr std::uint32_t kQuitColourSite = 0x25C938;
constexpr std::uint32_t kQuitLineSite = 0x25C978;
constexpr std::uint32_t kQuitCaptionSite = 0x25CA10;
constexpr std::uint32_t kQuitLetterSiteA = 0x25CBB4;
constexpr std::uint32_t kQuitLetterSiteB = 0x25CBD8;
constexpr std::uint32_t kQuitLetters = 0x32BCE0;
constexpr std::uint32_t kQuitLetterRoutine = 0x258CD8;
constexpr std::int32_t kQuitMusic = 22;

// The lap board's sites and texts.
constexpr std::uint32_t kLapBoardSite = 0x2C0A14;
constexpr std::uint32_t kLapBoardRowSite = 0x2C0B40;
constexpr std::int32_t kLapBoardAnimator = 5;
// These four are indices into the work words, not addresses. The row count sets how many rows are
// drawn; the time count is one more than the number of laps with a finished time, so a value of 3
// means two timed laps and a third in progress.
constexpr std::size_t kLapRowCount = 21059;
constexpr std::size_t kLapTimeCount = 21060;
constexpr std::size_t kLapTrialCount = 21061;
constexpr std::size_t kLapTimes = 21068;
// Upper bound on the times taken from the work words: rows from index 64 on show their number
// without a time.
constexpr std::int32_t kLapTimesRead = 64;

// The text right-aligned to `right`: its width taken in the same font.
void panelRightAligned(kit::Kit& kit, std::uint32_t site, std::int32_t font, std::int32_t right, std::int32_t y,
                       std::uint32_t text, std::uint32_t colour) {
    const std::int32_t w = kit.textWidth(site, font, text);
    kit.drawText(site, font, wrapSub(right, w), y, text, colour);
}

// The cast sign-extends the 16-bit value, so a stored 0xFFFF is shown as -1 and not 65535.
std::int32_t panelSignedHalf(kit::Kit& kit, std::uint32_t address) {
    return static_cast<std::int16_t>(kit.exeHalf(address));
}

std::uint32_t panelCaption(kit::Kit& kit, std::uint32_t label, std::uint32_t routine) {
    return formatWithText(kit, kPanelCaption, kit::routineLabel(label, routine));
}

// The faded step as the game makes it: computed in 8 bits, read signed.
std::int32_t quitByteStep(std::int32_t step) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(step)); }

// The lap time as minutes, seconds and milliseconds in the board's format.
std::uint32_t lapRowText(kit::Kit& kit, std::int32_t lap, std::int32_t ms) {
    // Integer division drops the remainder at each stage, and the parts are then found by
    // subtraction: 83456 ms gives 83 seconds, 1 minute, a seconds part of 83 - 60 = 23 and 456 ms.
    // Minutes are not carried into hours.
    const std::int32_t seconds = ms / 1000;
    const std::int32_t minutes = seconds / 60;
    const std::array<kit::FormatArgument, 4> parts = {
        kit::FormatArgument{0, static_cast<std::uint32_t>(lap), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(minutes), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(wrapSub(seconds, wrapMul(minutes, 60))), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(wrapSub(ms, wrapMul(seconds, 1000))), 0},
    };
    return kit.trace().appendFormat(0x3303E0, parts);
}

// The fade of row j of n for the animator value b (127 hides the row).
void fadeLapRow(kit::Kit& kit, std::int32_t j, std::int32_t n, std::int32_t b) {
    // A step of 127 hides the row and 0 would leave it full. When no branch below applies, the
    // word keeps its saved colour and the row is fully visible.
    const auto fade = [&](std::int32_t step) { kit.fadeWord(kLapBoardRowSite, 235, quitByteStep(step)); };
    // The first three rows appear quickly, 10 values apart. Row 1 is hidden up to b = 10, and at b
    // = 15 its step is -635 / 10 + 127 = 64.
    if (j <= 2) {
        const std::int32_t from = wrapMul(10, j);
        if (b <= from) {
            fade(127);
        } else if (b <= wrapAdd(from, 10)) {
            fade(wrapAdd(wrapMul(wrapSub(from, b), 127) / 10, 127));
        }
    } else {
        // Later rows wait for the scroll and take 30 values each: row 3 is hidden up to 120 and
        // full after 150, the same span in which drawLapBoard moves the rows up by one line.
        const std::int32_t from = wrapAdd(wrapMul(30, j), 30);
        if (b <= from) {
            fade(127);
        } else if (b <= wrapAdd(from, 30)) {
            fade(wrapAdd(wrapMul(wrapSub(from, b), 127) / 30, 127));
        }
    }
    // The last three rows stay, so only the rows before them fade out. Row j leaves over the span
    // in which row j + 3 enters (row 0 and row 3 both from 120 to 150), which keeps about three
    // rows in view. A row's fade-in has ended before its fade-out starts, so the two do not both
    // apply in one frame.
    if (j < wrapSub(n, 3)) {
        const std::int32_t out = wrapAdd(wrapMul(30, j), 120);
        if (b > out && b <= wrapAdd(out, 30)) {
            fade(wrapMul(wrapSub(b, out), 127) / 30);
        } else if (b > wrapAdd(out, 30)) {
            fade(127);
        }
    }
}

} // namespace

ExeString readExeString(kit::Kit& kit, std::uint32_t address) {
    ExeString s;
    // Stops at 31 so that index 31 of the 32-byte array is left for the closing 0; a longer name
    // is cut.
    while (s.length < 31) {
        const auto c = static_cast<std::uint8_t>(kit.exeByte(address + static_cast<std::uint32_t>(s.length)));
        if (c == 0) break;
        s.bytes[s.length++] = c;
    }
    s.bytes[s.length] = 0;
    return s;
}

void drawPanelTitle(kit::Kit& kit, const PanelSites& sites, std::uint32_t routine, std::uint32_t label,
                    std::uint32_t nameAddress, const ExeString& name, std::uint32_t sizeAddress) {
    kit.saveWord(sites.colour, 0, 240);
    // The step falls from 127 to 0 as the ease rises, so the name fades in. The caption below
    // takes its colour from word 251 and is not affected.
    kit.fadeWord(sites.colour, 240, wrapSub(127, whole(kit.ease(sites.ease, wordOf(kit, 7), 64, 127))));
    const std::uint32_t labelText = kit::routineLabel(label, routine);
    const float size = kit.exeFloat(sizeAddress);
    // The name is measured from the copied bytes but drawn from its address in the executable.
    // Without services or their tables the width counts as 0, so the name starts at 600 and the
    // caption ends at 580.
    const float halfWidth =
        kit.services != nullptr && kit.services->tables != nullptr
            ? kit::letterStringHalfWidth(*kit.services->tables,
                                         std::span<const std::uint8_t>(name.bytes.data(), name.length), 0, size)
            : 0.0f;
    // The half width comes back negative (an offset that centres the name);
    // the name ends at 600, so it starts its whole width before.
    const float nameWidth = -2.0f * halfWidth;
    const std::int32_t labelWidth = kit.textWidth(sites.width, 1, labelText);
    // With a half width of -80 the name is 160 wide and starts at 440; a caption 100 wide then
    // starts at 440 - 100 - 20 = 320. The caption's width is taken in font 1 although it is drawn
    // in font 0.
    const std::int32_t x = wrapSub(wrapSub(whole(600.0f - nameWidth), labelWidth), 20);
    kit.drawText(sites.text, 0, x, 39, formatWithText(kit, kPanelCaption, labelText), colourOf(kit, 251));
    kit.drawLetters(sites.letters, nameAddress, 0xB000, 600.0f - nameWidth, 50.0f, size, 0);
    kit.restoreWord(sites.colour, 0, 240);
}

void drawPanelHeader(kit::Kit& kit, const PanelSites& sites, std::uint32_t routine, std::int32_t count,
                     std::int32_t kind, const PanelSites* kind3Sites) {
    const std::uint32_t rule = colourOf(kit, 243);
    // The left end gets the colour with its top bit cleared and the right end the colour as it is,
    // unlike the footer's rule, which has the same colour at both ends.
    kit.drawLine(sites.line, 10, 54, 630, 54, rule & 0x7FFFFFFFu, rule, kMask);
    const std::uint32_t label = kit::routineLabel(static_cast<std::uint32_t>(count), routine);
    const std::uint32_t countText = formatWithText(kit, kPanelCount, label);
    // The width is that of the whole text, taken before the cut to 7 characters, so the shortened
    // text starts where the full one would and does not itself end at 620.
    const std::int32_t w = kit.textWidth(sites.width, 6, countText);
    kit.drawText(sites.text, 6, wrapSub(620, w), 62, truncatedText(kit, countText, 7), colourOf(kit, 251));
    const std::uint32_t kindText = formatWithText(kit, kPanelCaption, label);
    // Both texts come from the same label and lie on the same line; the kind text is drawn second,
    // over the first. Kinds 0 to 2 use colour words 121 to 123.
    if (kind == 3 && kind3Sites != nullptr) {
        panelRightAligned(kit, kind3Sites->text, 6, 620, 62, kindText, colourOf(kit, 252));
    } else {
        panelRightAligned(kit, sites.text, 6, 620, 62, kindText, colourOf(kit, wrapAdd(121, kind)));
    }
}

void drawPanelFooter(kit::Kit& kit, const PanelSites& sites, bool show, std::uint32_t text1, std::uint32_t text2) {
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(sites.line, 10, 400, 630, 400, rule, rule, kMask);
    if (!show) return;
    kit.drawText(sites.text, 0, 20, 382, text1, colourOf(kit, 251));
    const std::int32_t w = kit.textWidth(sites.width, 2, text2);
    kit.drawText(sites.text, 0, centredOn(160, w), 406, text2, colourOf(kit, 251));
}

void drawCarPanelA(kit::Kit& kit) {
    const std::uint32_t row = kPanelCarTableA + 24u * carRowValue(kit, 0);
    // Byte 11 of the row selects the title label: 0 to 7 give labels 4 to 11, and larger values
    // fall back to 11. Labels 1 to 3 are the header's, from kind + 1.
    const std::uint32_t b = kit.exeByte(row + 11);
    drawPanelTitle(kit, kPanelSitesA, kPanelRoutineA, b < 8 ? b + 4 : 11, row, readExeString(kit, row), 0x3337E4);
    const auto kind = static_cast<std::int32_t>(std::min<std::uint32_t>(kit.exeByte(row + 13), 2));
    drawPanelHeader(kit, kPanelSitesA, kPanelRoutineA, kind + 1, kind, nullptr);
    const std::uint32_t white = colourOf(kit, 251);
    panelRightAligned(kit, kPanelSitesA.text, 6, 620, 78, kit.exeByte(row + 12) != 0 ? 0x32DF78 : 0x32DF68, white);
    // Three lines at y 94, 110 and 126. Their captions lie 16 bytes apart in the executable, and
    // their figures are consecutive signed halves at row offsets 16, 18 and 20.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto y = static_cast<std::int32_t>(94 + 16 * i);
        kit.drawText(kPanelSitesA.text, 6, 418, y, 0x32DF88 + 16 * i, white);
        kit.drawText(kPanelSitesA.text, 6, 532, y, 0x334148, white);
        const std::uint32_t figure = formatWithNumber(kit, 0x334150, panelSignedHalf(kit, row + 16 + 2 * i));
        panelRightAligned(kit, kPanelSitesA.text, 6, 620, y, figure, white);
    }
    // The footer's rule is drawn in any case; work word 1 equal to 21 leaves out only its texts.
    drawPanelFooter(kit, kPanelSitesA, kit.work->word(1) != 21, 0x32DFB8, 0x32DFD0);
}

void drawCarPanelB(kit::Kit& kit) {
    const std::uint32_t row = kPanelCarTableB + 46u * carRowValue(kit, 1);
    // Works as on the other page but with this table's offsets. The label ranges follow one
    // another: 1 to 4 for the kind, 5 to 12 for the title, 13 to 18 for byte 34 and 19 to 24 for
    // byte 35. The limits on the bytes keep a large value from running into the next range.
    const std::uint32_t b = kit.exeByte(row + 10);
    drawPanelTitle(kit, kPanelSitesB, kPanelRoutineB, b < 8 ? b + 5 : 12, row, readExeString(kit, row), 0x3337E8);
    const auto kind = static_cast<std::int32_t>(std::min<std::uint32_t>(kit.exeByte(row + 11), 3));
    drawPanelHeader(kit, kPanelSitesB, kPanelRoutineB, kind + 1, kind, &kPanelKind3SitesB);
    const std::uint32_t white = colourOf(kit, 251);
    panelRightAligned(kit, kPanelSitesB.text, 6, 620, 78, formatWithText(kit, kPanelCaption, row + 12), white);
    kit.drawText(kPanelSitesB.text, 6, 385, 94, 0x32E080, white);
    panelRightAligned(kit, kPanelSitesB.text, 6, 620, 94,
                      formatWithNumber(kit, 0x334158, panelSignedHalf(kit, row + 37)), white);
    kit.drawText(kPanelSitesB.text, 6, 382, 110, 0x32E090, white);
    panelRightAligned(kit, kPanelSitesB.text, 6, 620, 110,
                      panelCaption(kit, 19 + std::min<std::uint32_t>(kit.exeByte(row + 35), 5), kPanelRoutineB), white);
    kit.drawText(kPanelSitesB.text, 6, 414, 126, 0x32E0A0, white);
    panelRightAligned(kit, kPanelSitesB.text, 6, 620, 126,
                      panelCaption(kit, 13 + std::min<std::uint32_t>(kit.exeByte(row + 34), 5), kPanelRoutineB), white);
    drawPanelFooter(kit, kPanelSitesB, kit.work->word(1) != 26, 0x32E0B0, 0x32E0C8);
}

void drawQuitNoticeLine(kit::Kit& kit, std::uint32_t text, std::int32_t start, std::int32_t y, std::int32_t t) {
    // Leaving early also keeps a negative time out of the ease.
    if (t < start) return;
    kit.saveWord(kQuitCaptionSite, 0, 235);
    kit.fadeWord(kQuitCaptionSite, 235, wrapSub(127, whole(kit.ease(kQuitCaptionSite, wrapSub(t, start), 60, 127))));
    const std::int32_t w = kit.textWidth(kQuitCaptionSite, 5, text);
    kit.drawText(kQuitCaptionSite, 17, centredOn(320, w), y, text, colourOf(kit, 235));
    kit.restoreWord(kQuitCaptionSite, 0, 235);
}

void drawQuitNotice(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t letterValue, std::int32_t picture) {
    kit.recordGameCall(site, kQuitRoutine, std::array<std::int32_t, 1>{t});
    // Runs only in the frame where t is exactly 1, so a caller that skips that value does not
    // start the music. The query comes first so that music 22 is not started again when it is
    // already the current one.
    if (t == 1) {
        kit.recordGameCall(kQuitStartSite, kQuitStartRoutine, {});
        if (kit.callGame(kQuitMusicQuerySite, 0x2A1008) != kQuitMusic)
            kit.callGame(kQuitMusicSite, 0x2A1118, {kQuitMusic, 0});
    }
    // The picture is drawn before the texts and the rule, which therefore lie over it.
    const std::int32_t dark = whole(kit.ease(kQuitFadeSite, wrapSub(t, 400), 60, 127));
    kit.drawQuad(kQuitFadeSite, picture, 0, 0, 640, 448, withAlpha(dark, 0), kMask, 1);

    const std::int32_t headingWidth = kit.textWidth(kQuitTextSite, 5, 0x32BCB0);
    kit.drawText(kQuitTextSite, 17, centredOn(320, headingWidth), 178, 0x32BCB0, colourOf(kit, 235));

    // The rule grows from its middle at x = 320 to both sides, reaching 160 to 480 when the ease
    // arrives at 160 after 60 frames.
    const std::int32_t half = whole(kit.ease(kQuitEaseSite, t, 60, 160));
    kit.saveWord(kQuitColourSite, 0, 227);
    kit.fadeWord(kQuitColourSite, 227, wrapSub(127, whole(kit.ease(kQuitEaseSite, t, 60, 127))));
    const std::uint32_t rule = colourOf(kit, 227);
    kit.drawLine(kQuitLineSite, wrapSub(320, half), 226, wrapAdd(320, half), 226, rule, rule, kMask);
    kit.restoreWord(kQuitColourSite, 0, 227);

    drawQuitNoticeLine(kit, 0x333DF8, 200, 240, t);
    drawQuitNoticeLine(kit, 0x32BCC8, 220, 256, t);

    // Character k from frame 50 + 12 k, each fading in over its first 12 frames.
    for (std::int32_t k = 0; wrapAdd(50, wrapMul(12, k)) <= t; ++k) {
        const auto c = static_cast<std::int32_t>(kit.exeByte(kQuitLetters + static_cast<std::uint32_t>(k)) & 0xFFu);
        if (c == 0) break;
        // A space draws nothing but still takes its 12 frames, which gives a pause in the typing.
        // The skip comes before the colour word is saved, so no save is left without its restore.
        if (c == ' ') continue;
        // The age counts from frame 62 + 12 k, so it is -12 in the character's first frame, and it
        // is held at 12 from 24 frames later. The step made from it can exceed a signed byte and
        // is wrapped by quitByteStep: 127 + 144 = 271 becomes 15.
        const std::int32_t age = std::min(wrapSub(wrapSub(t, 62), wrapMul(12, k)), 12);
        kit.saveWord(kQuitColourSite, 0, 227);
        kit.fadeWord(kQuitColourSite, 227, quitByteStep(wrapSub(127, wrapMul(12, age))));
        // The letter number counts from '!' as 0, so 'A' (65) is letter 32. Both calls below pass
        // the same arguments from two different sites.
        const std::array<std::int32_t, 3> letter = {letterValue, c - 33, 0xA300};
        kit.recordGameCall(kQuitLetterSiteA, kQuitLetterRoutine, letter);
        kit.recordGameCall(kQuitLetterSiteB, kQuitLetterRoutine, letter);
        kit.restoreWord(kQuitColourSite, 0, 227);
    }
}

void drawLapBoard(kit::Kit& kit, kit::Animator& animator) {
    const std::int32_t state = kit.animatorState(kLapBoardSite, kLapBoardAnimator, animator);
    // The animator's value is asked for only when its state is not 0; otherwise the board is drawn
    // as at value 0, with its rows hidden.
    const std::int32_t b = state == 0 ? 0 : kit.animatorValue(kLapBoardSite, kLapBoardAnimator, animator);
    if (wordOf(kit, 106) == 4) {
        // The stored count is one ahead of the number shown, and the lower limit keeps a stored 0
        // from showing as -1. The fade step goes from 127 at b = 0 through 64 at b = 30 to 0 from
        // b = 60 on.
        const std::int32_t trials = std::max(wrapSub(wordOf(kit, kLapTrialCount), 1), 0);
        const std::int32_t fade = wrapSub(127, wrapMul(std::min(b, 60), 127) / 60);
        drawFadedText(kit, kLapBoardSite, 19, 280, 234, formatWithNumber(kit, 0x330400, trials), 235, fade);
    } else {
        const std::int32_t n = wordOf(kit, kLapRowCount);
        const std::int32_t m = wordOf(kit, kLapTimeCount);
        // The top row's y keeps one, two or three rows of 16 pixels centred on the same height.
        std::int32_t c = n == 1 ? 234 : n == 2 ? 226 : 218;
        // Beyond 120 the rows move up 16 pixels for each 30 values until the last three stand
        // where the first three were. With n = 5 the shift at b = 180 is 16 * -60 / 30 = -32, and
        // from 181 on it is held at 16 * (3 - 5) = -32, so the scroll ends without a jump.
        const bool pastAll = wrapAdd(wrapMul(30, n), 30) < b;
        if (n > 3 && (pastAll || b >= 121))
            c = wrapAdd(c, pastAll ? wrapMul(16, wrapSub(3, n)) : wrapMul(16, wrapSub(120, b)) / 30);
        const std::int32_t current = m == 0 ? 0 : wrapSub(m, 1);
        for (std::int32_t j = 0; j < n; ++j) {
            const std::int32_t y = wrapAdd(c, wrapMul(16, j));
            kit.saveWord(kLapBoardRowSite, 0, 235);
            fadeLapRow(kit, j, n, b);
            const std::uint32_t colour = colourOf(kit, 235);
            // Finished laps show their time. The others show only their number, and the row of the
            // current lap gets an extra text at x = 400; with a time count of 0 that is the first
            // row.
            if (j < wrapSub(m, 1) && j < kLapTimesRead) {
                const std::int32_t ms = wordOf(kit, kLapTimes + static_cast<std::size_t>(j));
                kit.drawText(kLapBoardRowSite, 18, 250, y, lapRowText(kit, wrapAdd(j, 1), ms), colour);
            } else {
                kit.drawText(kLapBoardRowSite, 18, 250, y, formatWithNumber(kit, 0x3303C8, wrapAdd(j, 1)), colour);
                if (j == current) kit.drawText(kLapBoardRowSite, 17, 400, y, 0x3349E0, colour);
            }
            kit.restoreWord(kLapBoardRowSite, 0, 235);
        }
    }
    // The tick comes last, so the whole frame is drawn from the one value read at the top.
    kit.animatorTick(kLapBoardSite, animator);
}

} // namespace varnel::ui::menu::screens
