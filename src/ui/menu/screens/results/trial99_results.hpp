#pragma once
// The 99 trial's results (race mode 4): the run's count, time, speed and
// best lap; on decide the run goes into the career's history and the five
// records of the trial; a full trial (the hundredth lap reached) is saved to
// the card and celebrated with a banner; a run that enters the records asks
// for the holder's name; then the records with retry, and the last question.
//
// Work words beside the results' own: 21 the run's place among the records
// (-1 none), 27 1 once the full trial was saved in this episode (no retry
// then), 136 the card save's step, 6 the banner's frame counter.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult resultsTrial99(kit::Kit& kit, std::size_t row);
// The work of leaving the summary (not to the replay): the place, the
// career's entry and the history note, and the next state.
void trialDecideStep(kit::Kit& kit);
// The last question (state 16): its exit code.
std::int32_t trialQuestionStep(kit::Kit& kit);
void drawTrialBoard(kit::Kit& kit);
void drawTrialSummary(kit::Kit& kit);
void drawTrialNameEntry(kit::Kit& kit, std::int32_t count, std::int32_t rank);
void drawTrialRecords(kit::Kit& kit);
// Milliseconds as hours, minutes, seconds and thousandths in the results' format.
std::uint32_t hoursTimeText(kit::Kit& kit, std::int32_t milliseconds);

} // namespace varnel::ui::menu::screens
