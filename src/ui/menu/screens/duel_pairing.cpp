/*
 * Lets the player pick a rival from a list and hands the pick on through the row's pool and two
 * halfwords. Each frame duelPairing runs the step and then the drawing, and both work on the
 * shared menu words: word(10) is the phase (0 fading in, 1 choosing, 2 leaving with a choice, 3
 * leaving by cancel), word(12) the cursor line and word(7) a frame count. The drawing raises
 * word(7) and the step reads it, so the input would stay locked after a move if the drawing were
 * skipped.
 */
#include "ui/menu/screens/duel_pairing.hpp"

#include "ui/menu/screens/choice_panel.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kPairRivalStates = 0x1E2D1B8;
constexpr std::uint32_t kPairRivalLines = 0x1E2D1BD;
constexpr std::uint32_t kPairStatusReturn = 0x1E2D144;
constexpr std::uint32_t kPairRivalValue = 0x1E2D14A;
constexpr std::uint32_t kPairVariantValue = 0x1E2D14C;
constexpr std::uint32_t kPairRivalCourses = 0x305530; // 8 bytes a rival: course group, time of day
constexpr std::uint32_t kPairCourseRows = 0x305268;
constexpr std::uint32_t kPairFifthLine = 4;

constexpr std::uint32_t kPairStripSite = 0x27E800;
constexpr std::uint32_t kPairFadeInSite = 0x27E820;
constexpr std::uint32_t kPairMessageSite = 0x27E840;
constexpr std::uint32_t kPairCursorSite = 0x27E860;
constexpr std::uint32_t kPairDecideSite = 0x27E880;
constexpr std::uint32_t kPairCancelSite = 0x27E8A0;
constexpr std::uint32_t kPairFadeOutSite = 0x27E8C0;
constexpr std::uint32_t kPairScreenSite = 0x27E8E0;
constexpr std::uint32_t kPairRuleSite = 0x27E900;
constexpr std::uint32_t kPairLettersSite = 0x27E920;
constexpr std::uint32_t kPairNameSite = 0x27E940;
constexpr std::uint32_t kPairTextSite = 0x27E960;
constexpr std::uint32_t kPairSpriteSite = 0x27E980;
constexpr std::uint32_t kPairEaseSite = 0x27E9A0;
constexpr std::uint32_t kPairBarSite = 0x27E9C0;

// An index past the end is held to 5. rivalList fills at most five entries, so entry 5 stays 0 and
// a stray cursor reads as rival 0 instead of running off the array.
std::int32_t pairRivalAt(const std::array<std::int32_t, 6>& list, std::uint32_t k) { return list[std::min(k, 5u)]; }
std::uint8_t pairRivalState(kit::Kit& kit, std::int32_t rival) {
    return kit.careerByte(kPairRivalStates + static_cast<std::uint32_t>(rival));
}
// A rival's name: the executable's text at (208400 + rival) x 16.
std::uint32_t pairRivalName(std::int32_t rival) {
    // Rival 3 gives 208403 x 16 = 0x32E130, returned as 0x8032E130 with the top bit set.
    return 0x80000000u | static_cast<std::uint32_t>(wrapMul(wrapAdd(208400, rival), 16));
}
std::uint32_t pairRivalCourse(kit::Kit& kit, std::int32_t rival) {
    return kit.exeWord(kPairRivalCourses + static_cast<std::uint32_t>(wrapMul(8, rival)));
}

} // namespace

std::array<std::int32_t, 6> rivalList(kit::Kit& kit) {
    std::array<std::int32_t, 6> list{};
    std::size_t n = 0;
    // States 2, 0, 3, 1, 2 give the list 0, 2, 4, 0, 0, 0. The filler equals rival 0, so the list
    // cannot tell its own length and its users take the line count from a career byte.
    for (std::int32_t rival = 0; rival < 5; ++rival)
        if (pairRivalState(kit, rival) > 1) list[n++] = rival;
    return list;
}

MenuResult duelPairing(kit::Kit& kit, std::size_t row) {
    duelPairingStep(kit, row);
    drawDuelPairing(kit);
    return {};
}

void duelPairingStep(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    const std::array<std::int32_t, 6> list = rivalList(kit);
    const std::int32_t n = kit.careerByte(kPairRivalLines);
    if (work.word(10) == 0) {
        // Held at 18 through the fade-in, so the check for more than 17 passes on the frame the
        // page opens and the first input needs no wait.
        work.word(7) = 18;
        const std::int32_t step = kit.fadeInStep(kPairFadeInSite);
        if (step == 2) {
            kit.selectHintStrip(kPairStripSite, n == 1 ? 12 : 2);
            kit.startMessage(kPairMessageSite, wordOf(kit, 114));
            work.word(12) = 0;
            work.word(15) = static_cast<std::uint32_t>(list[0] + 2);
            work.word(14) = 0;
        }
        if (step != 1) return;
        work.word(10) = 1;
    }
    const bool open = work.word(10) == 1 && wordOf(kit, 7) > 17;
    // A move restarts the count at 0, and `ready` is worked out after it, so decide and cancel are
    // ignored on that frame and until 18 drawings have raised the count past 17.
    if (open && kit.moveCursor(kPairCursorSite, n, 0, 0, 0)) work.word(7) = 0;
    if (work.word(10) == 1) work.word(15) = static_cast<std::uint32_t>(pairRivalAt(list, work.word(12)) + 2);
    const bool ready = work.word(10) == 1 && wordOf(kit, 7) > 17;
    // Phase 2 comes back here without a new press until fadedOut reports the end. The cursor moves
    // in phase 1 alone, so the line stays the one that was chosen.
    if (work.word(10) == 2 || (ready && kit.decidePressed(kPairDecideSite, 0) != 0)) {
        if (!fadedOut(kit, kPairFadeOutSite, 2)) return;
        const std::int32_t d = pairRivalAt(list, work.word(12));
        work.pool(r, duel_pool::rival) = static_cast<std::uint32_t>(d);
        kit.writeHalfAt(kPairRivalValue, static_cast<std::uint32_t>(d));
        work.pool(r, duel_pool::group) = pairRivalCourse(kit, d);
        work.pool(r, duel_pool::timeOfDay) =
            kit.exeWord(kPairRivalCourses + 4u + static_cast<std::uint32_t>(wrapMul(8, d)));
        kit.writeHalfAt(kPairVariantValue, 1);
        work.pool(r, duel_pool::reverse) = 0;
        if (work.word(12) == kPairFifthLine) {
            kit.writeHalfAt(kPairVariantValue, 2);
            work.word(1) += 2;
        } else {
            work.word(1) += 1;
        }
        work.word(2) = 0;
        work.word(10) = 0;
        for (const std::size_t w : {14, 11, 12, 13}) work.word(w) = 0;
        // Has to follow the loop, which clears word 12 along with the others.
        work.word(12) = 1;
        return;
    }
    if (work.word(10) == 3 || (ready && kit.cancelPressed(kPairCancelSite, 0) != 0)) {
        if (!fadedOut(kit, kPairFadeOutSite, 3)) return;
        if (kit.readWordAt(kPairStatusReturn) == 0) {
            work.word(1) = 0;
            work.word(10) = 0;
            kit.startMessage(kPairMessageSite, wordOf(kit, 69));
            kit.setScreen(kPairScreenSite, 26, 4, 1);
            work.word(11) = 1;
        } else {
            kit.setScreen(kPairScreenSite, 20, 3, 1);
            work.word(3) = 2;
        }
    }
}

void drawDuelPairing(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    work.word(7) += 1;
    const std::int32_t t = wordOf(kit, 7);
    const std::array<std::int32_t, 6> list = rivalList(kit);
    const std::int32_t n = kit.careerByte(kPairRivalLines);
    const std::uint32_t line = work.word(12);
    const std::int32_t sel = asInt(line);
    const std::int32_t rival = pairRivalAt(list, line);
    const std::int32_t previous = pairRivalAt(list, work.word(14));
    const std::int32_t in = whole(kit.ease(kPairEaseSite, t, 18, 127));

    kit.drawLine(kPairRuleSite, 200, 98, 600, 98, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLine(kPairRuleSite, 200, 136, 600, 136, colourOf(kit, 243), colourOf(kit, 243), kMask);
    if (line != kPairFifthLine)
        kit.drawLettersAt(kPairLettersSite, 0x334160, 0xB300, 242.0f, 131.0f, kit.exeFloat(0x3337EC));
    const auto name = [&](std::int32_t who, std::int32_t fade, bool left, std::uint32_t leftSize,
                          std::uint32_t rightSize) {
        // Colour word 243 is saved, faded for this one name and put back. Without the restore the
        // second name would start from an already faded colour, and so would the next frame's
        // rules.
        kit.saveWord(kPairNameSite, 0, 243);
        kit.fadeWord(kPairNameSite, 243, fade);
        if (left)
            kit.drawLettersAt(kPairNameSite, pairRivalName(who), 0xB300, 217.0f, 129.0f, kit.exeFloat(leftSize));
        else
            kit.drawLettersAt(kPairNameSite, pairRivalName(who), 0xB300, 314.0f, 131.0f, kit.exeFloat(rightSize));
        kit.restoreWord(kPairNameSite, 0, 243);
    };
    // The two fades add up to 127: with `in` at 30 the current name gets 97 and the previous one
    // 30.
    name(rival, wrapSub(127, in), line == kPairFifthLine, 0x3337F0, 0x3337F4);
    name(previous, in, work.word(14) == kPairFifthLine, 0x3337F8, 0x3337FC);

    kit.drawText(kPairTextSite, 0, 14, 70, 0x32E150, colourOf(kit, 251));
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t who = pairRivalAt(list, static_cast<std::uint32_t>(i));
        if (pairRivalState(kit, who) <= 1) continue;
        const std::uint32_t text = formatWithText(kit, 0x334168, pairRivalName(who));
        const std::int32_t y = wrapAdd(138, wrapMul(28, i));
        kit.drawText(kPairTextSite, 6, 43, y, text, colourOf(kit, i == sel ? 248 : 251));
        if (i == sel && pairRivalState(kit, who) == 3) {
            const std::int32_t width = kit.textWidth(kPairTextSite, 6, text);
            kit.drawSprite(kPairSpriteSite, 69, wrapAdd(width, 57), wrapSub(y, 4), kMask, 1, colourOf(kit, 251));
        }
    }
    const std::int32_t row = wrapMul(28, sel);
    kit.drawSprite(kPairSpriteSite, 95, 12, wrapAdd(136, row), kMask, 1, colourOf(kit, 251));

    kit.saveWord(kPairBarSite, 0, 251);
    kit.fadeWord(kPairBarSite, 251, wrapSub(127, in));
    // Half the name's width is eased here and doubled again below. When x is 50 the bar takes 2 x
    // 50 + 12 = 112 from 32, and sprite 86 sits where it ends, at 144.
    const std::int32_t x =
        whole(kit.ease(kPairEaseSite, t, 18, kit.textWidth(kPairBarSite, 6, pairRivalName(rival)) / 2));
    kit.drawSpriteVariant(kPairBarSite, 82, 32, wrapAdd(134, row), wrapAdd(wrapMul(2, x), 12), colourOf(kit, 251));
    kit.drawSprite(kPairBarSite, 86, wrapAdd(wrapMul(2, x), 44), wrapAdd(134, row), kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kPairBarSite, 0, 251);

    const std::int32_t group = asInt(pairRivalCourse(kit, rival));
    const std::int32_t previousGroup = asInt(pairRivalCourse(kit, previous));
    kit.drawText(kPairTextSite, 6, 202, 164, 0x32E160, colourOf(kit, 248));
    // Course rows are 36 bytes apart, so group 2 takes its text from 0x305268 + 72 = 0x3052B0.
    const std::uint32_t course =
        formatWithText(kit, 0x32E170, kPairCourseRows + static_cast<std::uint32_t>(wrapMul(36, group)));
    kit.drawText(kPairTextSite, 6, 298, 190, course, colourOf(kit, 251));
    kit.drawText(kPairTextSite, 6, 324, 208, formatAlone(kit, 0x32E180), colourOf(kit, 251));
    drawChoicePanel(kit, group, previousGroup, group, previousGroup, 0);
}

} // namespace varnel::ui::menu::screens
