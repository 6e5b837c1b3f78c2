/*
 * Runs a two-answer question one frame at a time on the shared work words: word 10 holds the
 * phase, word 12 the cursor and word 15 the prompt.
 */
#include "ui/menu/screens/results/closing_question.hpp"

#include "ui/menu/screens/results/results_steps.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

bool decidedOrLeaving(kit::Kit& kit, std::uint32_t decideSite, std::uint32_t activePhase) {
    const std::uint32_t phase = kit.work->word(10);
    return phase == 2 || (phase == activePhase && kit.decidePressed(decideSite, 0) != 0);
}

std::int32_t closingQuestionStep(kit::Kit& kit, const ClosingQuestion& question, bool* armed) {
    MenuWork& work = *kit.work;
    if (armed != nullptr) *armed = false;
    if (work.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(question.fadeInSite);
        if (step == 2) {
            work.word(12) = 0;
            results::setWord(kit, 15, question.openingPrompt);
            work.word(7) = 0;
        }
        // With step 1 the frame goes on below, so the cursor and the decide press already count on
        // the frame the fade-in ends.
        if (step != 1) return results::kKeepRunning;
        work.word(10) = 1;
        if (armed != nullptr) *armed = true;
    }
    if (work.word(10) == 1) {
        const bool moved = kit.moveCursor(question.cursorSite, 2, 0, 0, 0);
        if (moved) work.word(7) = 0;
        if (moved || work.word(7) == 120) results::setWord(kit, 15, wrapAdd(question.answerPrompt, wordOf(kit, 12)));
    }
    // Phase 2 passes without a press, so the fade out runs on once decided.
    if (!decidedOrLeaving(kit, question.decideSite, 1)) return results::kKeepRunning;
    if (!fadedOut(kit, question.fadeOutSite, 2)) return results::kKeepRunning;
    // Has to read the cursor before word 12 is cleared below.
    work.word(28) = work.word(12) == 0 ? 2 : 0;
    work.word(1) = question.endState;
    work.word(12) = 0;
    work.word(10) = 0;
    return 4;
}

} // namespace varnel::ui::menu::screens
