/*
 * Runs the page on which a new career's difficulty is picked from three sliding choices. Each
 * frame difficultyStep handles input and phases before drawDifficultyChoices draws, so a move
 * shows its first slide step in the same frame. They share work words: 7 counts the page's frames,
 * 8 is the slide's time, 10 the phase, 12 the current choice and 14 the previous one. Phase 0
 * fades in, 1 takes input, 2 leaves with a new career and 3 goes back.
 */
#include "ui/menu/screens/entry/new_entry_difficulty.hpp"

#include "ui/menu/screens/entry/name_entry.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kDifficultyHeading = 0x32E5D0;
constexpr std::uint32_t kDifficultyNames = 0xC0283D90; // label i + 1 of the routine: choice i
constexpr std::uint32_t kDifficultyLetterSize = 0x333808;

constexpr std::uint32_t kDiffTitleSite = 0x266600;
constexpr std::uint32_t kDiffPromptSite = 0x266610;
constexpr std::uint32_t kDiffMoveSite = 0x266620;
constexpr std::uint32_t kDiffHintSite = 0x266630;
constexpr std::uint32_t kDiffFadeInSite = 0x266640;
constexpr std::uint32_t kDiffDecideSite = 0x266650;
constexpr std::uint32_t kDiffFadeOutSite = 0x266660;
constexpr std::uint32_t kDiffScreenSite = 0x266670;
constexpr std::uint32_t kDiffCancelSite = 0x266680;
constexpr std::uint32_t kDiffBackFadeSite = 0x266690;
constexpr std::uint32_t kDiffBackScreenSite = 0x2666A0;
constexpr std::uint32_t kDiffHeadingSite = 0x2666B0;
constexpr std::uint32_t kDiffWidthSite = 0x2666C0;
constexpr std::uint32_t kDiffArrowSite = 0x2666D0;
constexpr std::uint32_t kDiffSaveSite = 0x2666E0;
constexpr std::uint32_t kDiffEaseSite = 0x2666F0;
constexpr std::uint32_t kDiffFadeSite = 0x266700;
constexpr std::uint32_t kDiffLettersSite = 0x266710;

// The fresh career of the difficulty: the new record's defaults over the
// current one, or only the difficulty byte without them.
void makeCareer(kit::Kit& kit, std::int8_t difficulty) {
    career::CareerRecord* record = kit.services->career;
    // Without a career nothing is made, yet difficultyStep still goes on to the next screen.
    if (record == nullptr) return;
    const kit::KitTables* tables = kit.services->tables;
    const kit::ext::ExtTables* ext = tables != nullptr ? tables->ext : nullptr;
    if (ext != nullptr && ext->careerDefaults != nullptr)
        *record = career::careerSlotName(*ext->careerDefaults, *record, difficulty);
    else
        record->difficulty = difficulty;
}

} // namespace

MenuResult newEntryDifficulty(kit::Kit& kit, std::size_t) {
    drawEntryTitle(kit, kDiffTitleSite);
    difficultyStep(kit);
    drawDifficultyChoices(kit);
    return {};
}

// Phases 2 and 3 are not written in this function: fadedOut is handed the number, and the tests
// below keep calling it in that phase without a further press until it reports the end.
void difficultyStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    work.word(7) += 1;
    const std::uint32_t phase = work.word(10);
    // After 120 frames the opening prompt 5 gives way to the prompt of the current choice: choices
    // 0, 1 and 2 have prompts 8, 7 and 6.
    if (work.word(7) == 120) {
        // Moves count only after 60 frames and not in the leaving phases; the tests come first, so
        // moveCursor is not even called otherwise.
        kit.setPrompt(kDiffPromptSite, 8 - wordOf(kit, 12));
    } else if (work.word(7) > 60 && phase <= 1 && kit.moveCursor(kDiffMoveSite, 3, 0, 0, 0)) {
        // Restarts the slide; the drawing adds one before reading, so the first step shown is 1.
        work.word(8) = 0;
        kit.setPrompt(kDiffPromptSite, 8 - wordOf(kit, 12));
    }
    if (work.word(10) == 0) {
        kit.selectHintStrip(kDiffHintSite, 2);
        // Held at 18 during the fade-in, so the drawing sees 19, past the 18-frame slide, and the
        // choices stand still.
        work.word(8) = 18;
        kit.setPrompt(kDiffPromptSite, 5);
        if (kit.fadeInStep(kDiffFadeInSite) == 1) work.word(10) = 1;
    }
    // Word 10 is read afresh here and not taken from `phase`, so a decide press already counts in
    // the frame that ends the fade-in.
    if (work.word(10) == 2 || (work.word(10) == 1 && kit.decidePressed(kDiffDecideSite, 0) != 0)) {
        if (fadedOut(kit, kDiffFadeOutSite, 2)) {
            // The choices run opposite to the stored value: choice 0 is difficulty 2 and choice 2
            // is difficulty 0. The career is replaced only after the fade, so going back leaves
            // the current one as it was.
            makeCareer(kit, static_cast<std::int8_t>(2 - wordOf(kit, 12)));
            kit.setScreen(kDiffScreenSite, 19, -1, 1);
            work.word(1) = 0;
            work.word(10) = 0;
        }
    }
    if (work.word(10) == 3 || (work.word(10) == 1 && kit.cancelPressed(kDiffCancelSite, 0) != 0)) {
        if (fadedOut(kit, kDiffBackFadeSite, 3)) {
            kit.setScreen(kDiffBackScreenSite, 4, 2, 1);
            work.word(1) = 0;
            work.word(3) = 0;
            work.word(10) = 0;
        }
    }
}

// The new choice slides in from 80 pixels away while the old one leaves by the same distance on
// the other side. The third choice is drawn as well, at rest and with the fade value 127.
void drawDifficultyChoices(kit::Kit& kit) {
    kit.work->word(8) += 1;
    const std::int32_t t = wordOf(kit, 8);
    const std::int32_t b = wordOf(kit, 12);
    const std::int32_t c = wordOf(kit, 14);
    // Going from choice 2 to 0 wraps, yet counts as a step downward.
    const bool downward = b == wrapAdd(c, 1) || (b == 0 && c == 2);
    // The heading is the executable's text as it stands (no format).
    kit.drawText(kDiffHeadingSite, 2, centredOn(320, kit.textWidth(kDiffWidthSite, 2, kDifficultyHeading)), 68,
                 kDifficultyHeading, colourOf(kit, 251));
    kit.drawArrow(kDiffArrowSite, 320, 150, 22, 0, colourOf(kit, 243));
    kit.drawArrow(kDiffArrowSite, 320, 266, 22, 1, colourOf(kit, 243));
    for (std::int32_t i = 0; i < 3; ++i) {
        kit.saveWord(kDiffSaveSite, 0, 243);
        float offset = 0.0f;
        std::int32_t fade = 127;
        if (i == b) {
            fade = wrapSub(127, whole(kit.ease(kDiffEaseSite, t, 18, 127)));
            const float e = kit.ease(kDiffEaseSite, t, 18, 80);
            // Halfway down, with e = 40, the new choice is at 226 + 40 = 266 and the old one at
            // 226 - 40 = 186: they stay 80 apart.
            offset = downward ? 80.0f - e : e - 80.0f;
        } else if (i == c) {
            fade = whole(kit.ease(kDiffEaseSite, t, 18, 127));
            const float e = kit.ease(kDiffEaseSite, t, 18, 80);
            offset = downward ? -e : e;
        }
        kit.fadeWord(kDiffFadeSite, 243, fade);
        // The label number sits from bit 22 up, where the base has zeros: choice 0 gives
        // 0xC0683D90 and choice 2 gives 0xC0E83D90.
        kit.drawLetters(kDiffLettersSite, kDifficultyNames | static_cast<std::uint32_t>(i + 1) << 22, 0xB300, 350.0f,
                        226.0f + offset, kit.exeFloat(kDifficultyLetterSize), 1);
        // The next choice and the backdrop's two rules use word 243 too and would be drawn faded
        // without this.
        kit.restoreWord(kDiffSaveSite, 0, 243);
    }
    drawEntryBackdrop(kit);
}

} // namespace varnel::ui::menu::screens
