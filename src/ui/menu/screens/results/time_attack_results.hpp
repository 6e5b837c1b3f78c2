#pragma once
// The time attack's results (race mode 2): the race time and the three laps
// with their speeds, a page comparing the run with the course's stored run,
// and for a complete run its record password while two buttons are held;
// then the run's places among the course's five time and five lap records,
// the holder's name when it has one, the two tables, and retry, back to the
// mode's menu or the last question.
//
// Work words beside the results' own: 9 the password panel's opening
// counter (0..29); 11 the records page of state 13 (0 times, 1 laps) and the
// name entry's column in state 12; 21 and 22 the run's places in the time
// and the lap table (-1 none); 119 1 while the password is made and when its
// fields were refused; 120..122 the password's twelve characters, first in
// the low byte of word 120.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The run as the results see it: the difficulty (the half at 0x1E2D14C), the
// course (set x 7 + course in the set) and whether all three laps were done.
struct TimeAttackRun {
    std::int32_t difficulty = 0;
    std::int32_t course = 0;
    bool complete = false;
};

MenuResult timeAttackResults(kit::Kit& kit, std::size_t row);
TimeAttackRun timeAttackCourse(kit::Kit& kit);
std::int32_t timeAttackChoiceStep(kit::Kit& kit, const TimeAttackRun& run);
// The career's records written after the name entry.
void timeAttackRecords(kit::Kit& kit, const TimeAttackRun& run);
std::int32_t timeAttackRetryStep(kit::Kit& kit);
void makeRecordPassword(kit::Kit& kit, const TimeAttackRun& run);
std::uint32_t passwordText(kit::Kit& kit);
void drawPasswordPanel(kit::Kit& kit);
void drawTimeAttackBoard(kit::Kit& kit);
void drawTimeAttackSummary(kit::Kit& kit, const TimeAttackRun& run);
void drawRecordComparison(kit::Kit& kit, const TimeAttackRun& run);
void drawTimeAttackRecords(kit::Kit& kit, const TimeAttackRun& run);
// A speed in the results' format: (x / t) / 5280, a time of 0 counting the
// quotient as the largest float of x's sign.
std::uint32_t speedText(kit::Kit& kit, float x, std::int32_t milliseconds);

} // namespace varnel::ui::menu::screens
