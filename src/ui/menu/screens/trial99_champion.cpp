/*
 * Runs a two-page record screen as a step that handles input followed by a draw that advances the
 * clocks. Work word 10 is the phase: 0 fades the screen in, 1 takes input, and 2 and 3 wait for
 * the fade-out after decide and cancel. Word 11 is the page shown and word 13 the one before it,
 * and during a flip the draw paints both with opposite fades. Words 7 and 8 time the entry and the
 * page flip; the step sets them and the draw adds one each frame. The figures come from the career
 * record, or from an empty record when there is none.
 */
#include "ui/menu/screens/trial99_champion.hpp"

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/select_backdrop.hpp"

#include <array>
#include <limits>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kTrialDuelOpen = 0x1E2D1A1;
constexpr std::uint32_t kTrialCourseLength = 0x30527E;

constexpr std::uint32_t kTrialStripSite = 0x27EC00;
constexpr std::uint32_t kTrialFadeInSite = 0x27EC20;
constexpr std::uint32_t kTrialCursorSite = 0x27EC40;
constexpr std::uint32_t kTrialDecideSite = 0x27EC60;
constexpr std::uint32_t kTrialCancelSite = 0x27EC80;
constexpr std::uint32_t kTrialFadeOutSite = 0x27ECA0;
constexpr std::uint32_t kTrialScreenSite = 0x27ECC0;
constexpr std::uint32_t kTrialMessageSite = 0x27ECE0;
constexpr std::uint32_t kTrialRuleSite = 0x27ED00;
constexpr std::uint32_t kTrialEaseSite = 0x27ED20;
constexpr std::uint32_t kTrialPictureSite = 0x27ED40;
constexpr std::uint32_t kTrialTextSite = 0x27ED60;
constexpr std::uint32_t kTrialSpriteSite = 0x27ED80;
constexpr std::uint32_t kTrialBarSite = 0x27EDA0;
constexpr std::uint32_t kTrialPageSite = 0x27EDC0;

// Division that cannot trap: a zero divisor gives 0, and the lowest 32-bit value divided by -1
// gives itself, since its positive counterpart does not fit.
std::int32_t trialWrapDiv(std::int32_t a, std::int32_t b) {
    if (b == 0) return 0;
    if (a == std::numeric_limits<std::int32_t>::min() && b == -1) return a;
    return a / b;
}

const career::CareerRecord* trialRecordOf(const kit::Kit& kit) {
    return kit.services != nullptr ? kit.services->career : nullptr;
}

// Entry i's name, cut at its zero or at 12 characters, as a trace text.
std::uint32_t trialEntryName(kit::Kit& kit, const career::CareerRecord& record, std::size_t i) {
    return nameFieldText(kit, record.ranking[i].name);
}

std::uint32_t trialNumber(kit::Kit& kit, std::uint32_t format, std::int32_t value) {
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(value), 0};
    return kit.trace().appendFormat(format, std::span<const kit::FormatArgument>(&argument, 1));
}

// The name centred on the column by its width in font 18, drawn in font 6.
void trialCentredName(kit::Kit& kit, std::uint32_t name, std::int32_t column, std::int32_t y) {
    // The name is text already appended to the trace, so the same handle serves for measuring and
    // for drawing.
    const std::int32_t x = centredOn(column, kit.textWidth(kTrialPageSite, 18, name));
    kit.drawText(kTrialPageSite, 6, x, y, name, colourOf(kit, 251));
}

// Fades colour words 248 and 251 of a page into slots 1 and 2: in while it
// is shown, out otherwise.
void trialFadePage(kit::Kit& kit, bool shown, std::int32_t f) {
    const std::int32_t e = whole(kit.ease(kTrialEaseSite, f, 18, 127));
    const std::int32_t fade = shown ? wrapSub(127, e) : e;
    // Slots 1 and 2 leave slot 0 to the title bar. Each call needs its trialRestorePage before the
    // next one, or a flip would save the already faded words as the originals.
    kit.saveWord(kTrialPageSite, 1, 248);
    kit.saveWord(kTrialPageSite, 2, 251);
    kit.fadeWord(kTrialPageSite, 248, fade);
    kit.fadeWord(kTrialPageSite, 251, fade);
}
void trialRestorePage(kit::Kit& kit) {
    kit.restoreWord(kTrialPageSite, 1, 248);
    kit.restoreWord(kTrialPageSite, 2, 251);
}

} // namespace

std::int32_t trialSpeed(std::int32_t distance, std::int32_t milliseconds) {
    // Multiplying first keeps the precision of the whole-number division: 100000 over 60000 ms is
    // 68100000 / 60000 = 1135. The product wraps for distances above 3153426.
    return trialWrapDiv(wrapMul(distance, 681), milliseconds);
}

std::uint32_t formatHours(kit::Kit& kit, std::uint32_t format, std::int32_t ms) {
    // Hours and minutes are both totals, so each smaller unit subtracts the larger one: 3725042 ms
    // has 1 hour and 62 minutes, which gives 1, 62 - 60 = 2, 3725 - 3720 = 5 and 42 thousandths.
    const std::int32_t hours = ms / 3600000;
    const std::int32_t minutes = ms / 60000;
    const std::array<kit::FormatArgument, 4> arguments = {
        kit::FormatArgument{0, static_cast<std::uint32_t>(hours), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(wrapSub(minutes, wrapMul(60, hours))), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(wrapSub(ms / 1000, wrapMul(60, minutes))), 0},
        kit::FormatArgument{0, static_cast<std::uint32_t>(ms % 1000), 0}};
    return kit.trace().appendFormat(format, arguments);
}

std::uint32_t formatLongTime(kit::Kit& kit, std::int32_t ms) { return formatHours(kit, 0x32E2C0, ms); }

MenuResult trial99Champion(kit::Kit& kit, std::size_t row) {
    // The step goes first, so a clock it sets to 0 is drawn as 1 in the same frame.
    trial99ChampionStep(kit, row);
    drawTrial99Champion(kit);
    return {};
}

void trial99ChampionStep(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    if (work.word(10) == 0) {
        kit.selectHintStrip(kTrialStripSite, 12);
        // Both clocks are held at 18, the length of the draw's eases, for as long as the fade-in
        // runs. Word 8 is therefore past 17 when phase 1 begins, and the first flip needs no wait.
        work.word(8) = 18;
        work.word(7) = 18;
        if (kit.fadeInStep(kTrialFadeInSite) == 1) work.word(10) = 1;
        work.word(15) = 1;
        return;
    }
    // A flip restarts word 8, and the test on 17 refuses another one until 18 draws have passed,
    // so a page fade is not cut short.
    if (work.word(10) == 1 && wordOf(kit, 8) > 17 && kit.moveCursor(kTrialCursorSite, 2, 1, 0, 10)) {
        work.word(8) = 0;
        work.word(15) = work.word(11) + 1;
    }
    const std::uint32_t phase = work.word(10);
    // Phase 2 keeps this branch running without a further press until fadedOut reports true.
    // Decide is tested before cancel and returns either way, so it wins when both are pressed.
    if (phase == 2 || (phase == 1 && kit.decidePressed(kTrialDecideSite, 0) != 0)) {
        if (!fadedOut(kit, kTrialFadeOutSite, 2)) return;
        work.word(10) = 0;
        // Clears the first three pool entries of this row and the cursor words, so the step that
        // word 1 now selects starts from zero.
        for (std::size_t i = 0; i < 3; ++i) work.pool(r, i) = 0;
        work.word(1) += 1;
        for (const std::size_t w : {2, 14, 11, 12, 13}) work.word(w) = 0;
        return;
    }
    if (phase == 3 || (phase == 1 && kit.cancelPressed(kTrialCancelSite, 0) != 0)) {
        if (!fadedOut(kit, kTrialFadeOutSite, 3)) return;
        work.word(1) = 0;
        work.word(10) = 0;
        kit.startMessage(kTrialMessageSite, wordOf(kit, 69));
        kit.setScreen(kTrialScreenSite, 26, 4, 1);
        // Word 11 is written after setScreen, so the line chosen here stands whatever that call
        // left in the word.
        work.word(11) = kit.careerByte(kTrialDuelOpen) != 0 ? 4 : 3;
    }
}

void drawTrial99Champion(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    work.word(7) += 1;
    work.word(8) += 1;
    const std::int32_t t = wordOf(kit, 7);
    const std::int32_t f = wordOf(kit, 8);
    const std::int32_t in = whole(kit.ease(kTrialEaseSite, t, 18, 127));
    kit.drawLine(kTrialRuleSite, 200, 98, 600, 98, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLine(kTrialRuleSite, 200, 136, 600, 136, colourOf(kit, 243), colourOf(kit, 243), kMask);
    drawFadedSprite(kit, kTrialPictureSite, 47, 208, 107, kMask, 1, 251, wrapSub(127, in));
    kit.drawPictureCall(kTrialPictureSite, 0x1E30798, 0);
    const std::uint32_t title = formatAlone(kit, 0x32E298);
    kit.drawText(kTrialTextSite, 6, centredOn(102, kit.textWidth(kTrialTextSite, 6, title)), 144, title,
                 colourOf(kit, 248));
    kit.drawSprite(kTrialSpriteSite, 95, 8, 144, kMask, 1, colourOf(kit, 251));

    kit.saveWord(kTrialBarSite, 0, 251);
    kit.fadeWord(kTrialBarSite, 251, wrapSub(127, in));
    // Half the title's width grows both ways: for a width of 100 the full x is 50, the bar starts
    // at 40 with length 112, and the end piece sits at 152 where the bar stops.
    const std::int32_t x = whole(kit.ease(kTrialEaseSite, t, 18, kit.textWidth(kTrialBarSite, 6, 0x32E298) / 2));
    kit.drawSpriteVariant(kTrialBarSite, 82, wrapSub(90, x), 140, wrapAdd(wrapMul(2, x), 12), colourOf(kit, 251));
    kit.drawSprite(kTrialBarSite, 86, wrapAdd(x, 102), 140, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kTrialBarSite, 0, 251);

    static const career::CareerRecord kNoRecord{};
    const career::CareerRecord* found = trialRecordOf(kit);
    // With no career the draw goes on with the empty record, and trialSpeed's zero test covers a
    // time of 0.
    const career::CareerRecord& record = found != nullptr ? *found : kNoRecord;
    const std::uint32_t page = work.word(11);
    const std::uint32_t previous = work.word(13);
    // True for the page being shown and also for the one being left, which trialFadePage then
    // fades the other way.
    if (page == 0 || previous == 0) {
        trialFadePage(kit, page == 0, f);
        kit.drawText(kTrialPageSite, 6, 202, 164, 0x32E2A8, colourOf(kit, 248));
        // The field called time is used as a lap count here: it is multiplied by the course length
        // below, while the milliseconds come from the pair's first value.
        const std::int32_t laps = record.ranking[0].time;
        const std::int32_t time = record.rankingPairs[0].first;
        // The half word is read as signed, so 0xFFFF would count as -1.
        const std::int32_t length =
            static_cast<std::int16_t>(static_cast<std::uint16_t>(kit.exeHalf(kTrialCourseLength)));
        trialCentredName(kit, trialEntryName(kit, record, 0), 280, 216);
        kit.drawText(kTrialPageSite, 6, 360, 216, trialNumber(kit, 0x334170, laps), colourOf(kit, 251));
        kit.drawText(kTrialPageSite, 6, 422, 216, formatLongTime(kit, time), colourOf(kit, 251));
        kit.drawText(kTrialPageSite, 6, 552, 216, trialNumber(kit, 0x334178, trialSpeed(wrapMul(length, laps), time)),
                     colourOf(kit, 251));
        trialRestorePage(kit);
    }
    if (page == 1 || previous == 1) {
        trialFadePage(kit, page == 1, f);
        kit.drawText(kTrialPageSite, 6, 202, 164, 0x32E2E0, colourOf(kit, 248));
        for (std::size_t i = 0; i < 5; ++i) {
            // Rows are 18 pixels apart, from 182 for the first to 254 for the fifth.
            const std::int32_t y = 182 + 18 * static_cast<std::int32_t>(i);
            const std::int32_t time = record.rankingPairs[i].first;
            kit.drawText(kTrialPageSite, 6, 182, y, trialNumber(kit, 0x334180, static_cast<std::int32_t>(i + 1)),
                         colourOf(kit, 251));
            trialCentredName(kit, trialEntryName(kit, record, i), 280, y);
            kit.drawText(kTrialPageSite, 6, 360, y, trialNumber(kit, 0x334170, record.ranking[i].time),
                         colourOf(kit, 251));
            kit.drawText(kTrialPageSite, 6, 422, y, formatLongTime(kit, time), colourOf(kit, 251));
            // The table takes the distance from the pair's second value, where the champion page
            // multiplies laps by the course length.
            kit.drawText(kTrialPageSite, 6, 543, y,
                         trialNumber(kit, 0x32E2F0, trialSpeed(record.rankingPairs[i].second, time)),
                         colourOf(kit, 251));
        }
        trialRestorePage(kit);
    }

    drawPageFlipFrame(kit, {kTrialSpriteSite, kTrialRuleSite, kTrialTextSite}, 269, 0x334188);
    drawChoicePanel(kit, 0, -1, 0, -1, 0);
}

} // namespace varnel::ui::menu::screens
