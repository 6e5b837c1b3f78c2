/*
 * Draws the shared parts of the results screens from the work words and the executable's tables,
 * and decides nothing itself: the selection in word 12 is moved by the screens' own steps. Word 7
 * is the exception, as the menu advances it on each drawing to time its highlight bar, and a step
 * sets it to 0 to start the bar again. Where a colour word is faded for one element, it is saved
 * before and restored after, because later drawing takes its colour from the same word. The banner
 * is built from its fade, its slide and its scroll, the last two meeting in two commands.
 */
#include "ui/menu/screens/results/results_menu.hpp"

#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kMenuHintSite = 0x2B1000;
constexpr std::uint32_t kMenuLineSite = 0x2B1008;
constexpr std::uint32_t kMenuPictureSite = 0x2B1010;
constexpr std::uint32_t kMenuCursorSite = 0x2B1018;
constexpr std::uint32_t kMenuBarSlotSite = 0x2B1020;
constexpr std::uint32_t kMenuBarEaseSite = 0x2B1028;
constexpr std::uint32_t kMenuBarWidthSite = 0x2B1030;
constexpr std::uint32_t kMenuBarSite = 0x2B1038;
constexpr std::uint32_t kMenuBarEndSite = 0x2B1040;

constexpr std::uint32_t kTitlePanelSite = 0x2B1100;
constexpr std::uint32_t kTitlePictureSite = 0x2B1108;
constexpr std::uint32_t kTitleWidthSite = 0x2B1110;
constexpr std::uint32_t kTitleTextSite = 0x2B1118;

constexpr std::uint32_t kQuestionHintSite = 0x2B1200;
constexpr std::uint32_t kQuestionTextSite = 0x2B1208;
constexpr std::uint32_t kQuestionPictureSite = 0x2B1210;
constexpr std::uint32_t kQuestionCursorSite = 0x2B1218;
constexpr std::uint32_t kQuestionFrameSite = 0x2B1220;
constexpr std::uint32_t kQuestionLinesSite = 0x2B1228;

constexpr std::uint32_t kTitleTable = 0x305558;
// Drops the top two bits of a title table word, leaving the part used as the text.
constexpr std::uint32_t kTextWordMask = 0x3FFFFFFF;
constexpr std::int32_t kTitleBlock = 0x1E307A4;
constexpr std::uint32_t kFrameRoutine = 0x25A110;

constexpr std::uint32_t kQuestionText = 0x32C6A0;
constexpr std::uint32_t kAnswerYes = 0x333F48;
constexpr std::uint32_t kAnswerNo = 0x333F50;

constexpr std::array<std::int32_t, 4> kLineY = {102, 130, 256, 284};

// The row of line i: the upper pair from `upper`, the lower pair from
// `lower`, 28 pixels a line.
std::int32_t lineRow(std::int32_t line, std::int32_t upper, std::int32_t lower) {
    return (line < 2 ? upper : lower) + 28 * line;
}

} // namespace

std::int32_t resultsMenuLine(const kit::Kit& kit, const ResultsMenuLines& lines) {
    const std::int32_t selection = wordOf(kit, 12);
    for (std::int32_t i = 0; i < 4; ++i)
        if (lines.ids[static_cast<std::size_t>(i)] != -1 && lines.ids[static_cast<std::size_t>(i)] == selection)
            return i;
    return 3;
}

void drawResultsMenu(kit::Kit& kit, const ResultsMenuLines& lines) {
    // With one selectable line there is nothing to move between, so another hint strip is chosen.
    const bool onlyFirst = lines.ids[1] == -1 && lines.ids[2] == -1 && lines.ids[3] == -1;
    kit.selectHintStrip(kMenuHintSite, onlyFirst ? 11 : 8);
    const std::int32_t selection = wordOf(kit, 12);
    // A line with id -1 still has its text drawn, in the plain colour; it just cannot be the
    // chosen one.
    for (std::size_t i = 0; i < 4; ++i) {
        const bool chosen = lines.ids[i] != -1 && lines.ids[i] == selection;
        kit.drawText(kMenuLineSite, 19, 46, kLineY[i], lines.texts[i], colourOf(kit, chosen ? 232 : 235));
    }
    kit.drawPictureCall(kMenuPictureSite, results::kTextPictures, 0);
    // Counts drawings since a step last set it to 0; the bar's fade and width below are both eased
    // by it.
    kit.work->word(7) += 1;
    const std::int32_t f = resultsMenuLine(kit, lines);
    kit.drawSprite(kMenuCursorSite, 170, 12, lineRow(f, 102, 200), kMask, 1, colourOf(kit, 235));

    const std::int32_t t = wordOf(kit, 7);
    // The cursor above has already taken colour word 235 unfaded. From here to the restore the
    // word is faded for the bar alone, by 127 less the eased value, so the fade weakens as that
    // value rises.
    kit.saveWord(kMenuBarSlotSite, 4, 235);
    kit.fadeWord(kMenuBarSlotSite, 235, wrapSub(127, whole(kit.ease(kMenuBarEaseSite, t, 18, 127))));
    const std::int32_t width = kit.textWidth(kMenuBarWidthSite, 19, lines.texts[static_cast<std::size_t>(f)]);
    const std::int32_t m = whole(kit.ease(kMenuBarEaseSite, t, 18, width));
    const std::int32_t row = lineRow(f, 98, 196);
    const std::uint32_t bar = colourOf(kit, 235);
    // The body starts at x 35 and is m + 12 wide, so its end piece belongs at m + 47: for m = 100
    // the body is 112 wide and the end stands at 147.
    kit.drawSpriteVariant(kMenuBarSite, 166, 35, row, wrapAdd(m, 12), bar);
    kit.drawSprite(kMenuBarEndSite, 168, wrapAdd(m, 47), row, kMask, 1, bar);
    kit.restoreWord(kMenuBarSlotSite, 4, 235);
    kit.drawPictureCall(kMenuPictureSite, results::kSpritePictures, 0);
}

// The mode panel's picture goes in as argument 16, beyond the six given in the call, so it is
// written into the record afterwards. The same number, the mode's title index plus one, selects
// the picture call. `entry` has to lie within the title table, whose words are 4 bytes apart:
// entry 12 is read at 0x305558 + 48.
void drawResultsTitle(kit::Kit& kit, std::int32_t entry, std::uint32_t site) {
    const auto picture = static_cast<std::int32_t>(kit.modeTitleIndex() + 1);
    kit.recordGameCall(kTitlePanelSite, results::kModePanel,
                       std::array<std::int32_t, 6>{271, 120, 10, 0, 0, asInt(colourOf(kit, 251))})
        ->args[16] = picture;
    kit.drawPictureCall(kTitlePictureSite, kTitleBlock, picture);
    const std::uint32_t text = kit.exeWord(kTitleTable + 4 * static_cast<std::uint32_t>(entry)) & kTextWordMask;
    const std::int32_t width = kit.textWidth(kTitleWidthSite, 19, text);
    kit.drawText(kTitleTextSite, 19, centredOn(320, width), 38, text, 0x80E0E0E0u);
    kit.drawPictureCall(kTitlePictureSite, results::kTextPictures, 0);
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(site, 80, 35, 560, 35, rule, rule, kMask);
}

void drawRetryQuestion(kit::Kit& kit, std::uint32_t site) {
    const std::int32_t s = wordOf(kit, 12);
    kit.selectHintStrip(kQuestionHintSite, 8);
    kit.drawText(kQuestionTextSite, 18, 311, 137, kQuestionText, colourOf(kit, 251));
    kit.drawText(kQuestionTextSite, 19, 366, 171, kAnswerYes, colourOf(kit, s == 0 ? 248 : 251));
    kit.drawText(kQuestionTextSite, 19, 373, 197, kAnswerNo, colourOf(kit, s == 1 ? 248 : 251));
    kit.drawPictureCall(kQuestionPictureSite, results::kTextPictures, 0);
    // Selection 0 is yes and 1 is no; the cursor stands at 171 or 195.
    kit.drawSprite(kQuestionCursorSite, 170, 342, wrapAdd(171, wrapMul(24, s)), kMask, 1, colourOf(kit, 235));
    kit.drawPictureCall(kQuestionPictureSite, results::kSpritePictures, 0);
    kit.recordGameCall(kQuestionFrameSite, kFrameRoutine, std::array<std::int32_t, 4>{200, 120, 393, 187});
    const std::uint32_t scan = colourOf(kit, 128);
    // One line in four over the 448 rows, the last at 444, followed by the veil quad over the
    // whole screen.
    for (std::int32_t y = 0; y < 448; y += 4) kit.drawLine(kQuestionLinesSite, 0, y, 640, y, scan, scan, kMask);
    kit.drawQuad(site, results::kVeilPicture, 0, 0, 640, 448, colourOf(kit, 129), kMask, 1);
}

// The last argument falls from 127 at t 0 through 63 at t 45 to 1 at t 89, in whole-number
// division.
void drawFadePanel(kit::Kit& kit, std::uint32_t site, std::int32_t t) {
    if (t >= 90) return;
    kit.recordGameCall(site, results::kGamePanel,
                       std::array<std::int32_t, 4>{0, 0, 0, wrapMul(wrapSub(90, t), 127) / 90});
}

void drawResultBanner(kit::Kit& kit, const ResultBanner& banner, const std::array<std::uint32_t, 10>& sites,
                      const BannerTiming& timing, std::int32_t t) {
    // Word 251 also colours ordinary text, so its fade has to be undone once the panel's colour
    // has been read. The fade is 127 less the envelope, which is timed from the banner's start
    // frame.
    kit.saveWord(sites[0], 0, 251);
    const float shown = kit.envelope(sites[1], wrapSub(t, timing.start), 60, 300, 360, 127);
    kit.fadeWord(sites[2], 251, whole(127.0f - shown));
    const std::uint32_t colour = kit.readWord(sites[3], 251);
    kit.recordGameCall(sites[4], results::kModePanel, std::array<std::int32_t, 6>{268, 168, 190, 0, 0, asInt(colour)});
    kit.restoreWord(sites[5], 0, 251);
    kit.drawPictureCall(sites[6], results::kSpritePictures, 0);
    // The slide's time runs backwards, from 120 at t 0 to 0 at t 120, while the scroll's time runs
    // forwards from its offset.
    const float x = kit.ease(sites[7], wrapSub(120, t), 240, timing.target);
    const float v = bannerScroll(kit, banner, wrapAdd(t, timing.offset));
    drawBannerSlide(kit, banner, x, v, sites[8], sites[9]);
}

// The second to fifth floats of the banner are a rate, its divisor, the limit and the wrap step.
// With example values 2, 1, 100 and 50, t = 130 gives 260, which steps down through 210, 160 and
// 110 to 60.
float bannerScroll(kit::Kit& kit, const ResultBanner& banner, std::int32_t t) {
    const float f1 = kit.exeFloat(banner.base + 4);
    const float f2 = kit.exeFloat(banner.base + 8);
    const float f3 = kit.exeFloat(banner.base + 12);
    const float f4 = kit.exeFloat(banner.base + 16);
    float v = f1 * static_cast<float>(t) / f2;
    if (f4 > 0.0f) {
        // A scroll the step no longer lowers (infinite or vast, or a step
        // below its precision, from the disc's words) stays as it is.
        while (v > f3) {
            const float lower = v - f4;
            if (!(lower < v)) break;
            v = lower;
        }
    }
    return v;
}

void drawBannerSlide(kit::Kit& kit, const ResultBanner& banner, float x, float scroll, std::uint32_t siteA,
                     std::uint32_t siteB) {
    const float f0 = kit.exeFloat(banner.base);
    const float f5 = kit.exeFloat(banner.base + 20);
    // Floats travel as their bit patterns in integer words. The first command places the banner at
    // x from its first float; the second carries the scroll, the banner's two words and its sixth
    // float.
    const std::array<std::int32_t, 6> slide = {0, 0, 0, floatBits(-18.0f), floatBits(f0 + x - 2000.0f), 0};
    kit.commandFloats(0x700, asInt(siteA), slide);
    const std::array<std::int32_t, 6> scrollWords = {
        banner.wordA, 0, banner.wordB, floatBits(-2000.0f), floatBits(scroll), floatBits(f5)};
    kit.commandFloats(0x802, asInt(siteB), scrollWords);
}

} // namespace varnel::ui::menu::screens
