#pragma once
// The last two-answer question of the time attack's, the free run's and the
// 99 trial's results: it fades in on its first answer with its opening
// prompt, moves between the two answers (each with its own prompt, also
// once the idle counter reaches 120), and on decide fades out and ends the
// results back to the menus, work word 28 telling the runner which answer
// (2 the first, 0 the second).

#include "ui/menu/kit/kit.hpp"

#include <cstdint>

namespace varnel::ui::menu::screens {

// Whether a results menu goes on to its choice this frame: decide pressed
// in its active phase, or its fade to black (phase 2) under way.
bool decidedOrLeaving(kit::Kit& kit, std::uint32_t decideSite, std::uint32_t activePhase);

struct ClosingQuestion {
    std::uint32_t fadeInSite = 0;
    std::uint32_t cursorSite = 0;
    std::uint32_t decideSite = 0;
    std::uint32_t fadeOutSite = 0;
    std::int32_t openingPrompt = 0;
    std::int32_t answerPrompt = 0; // answer k's prompt is this + k
    std::uint32_t endState = 0;
};

// One frame: the exit code, 4 on the frame the question is answered. `armed`
// is true on the frame the fade-in ends.
std::int32_t closingQuestionStep(kit::Kit& kit, const ClosingQuestion& question, bool* armed = nullptr);

} // namespace varnel::ui::menu::screens
