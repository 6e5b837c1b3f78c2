#pragma once
// The pages the time attack and the free run show before the car choice:
// the scrolling list of the courses the career has opened and the board
// where one of a course's time-of-day variants is chosen.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The open course indexes (course group + 7 when reversed) in rising order,
// at most 16, the rest 0.
std::array<std::int32_t, 16> openCourses(kit::Kit& kit);

// The course list's result: the reverse flag and the course group.
struct CourseChoice {
    std::uint32_t reverse = 0;
    std::uint32_t group = 0;
};

// A course's time-of-day variants as its row gives them: one to three values.
// A row of 0 variants has the one value 0; a row of more than 3 its first three.
struct CourseVariants {
    std::int32_t count = 1;
    std::array<std::int32_t, 3> values{};
};
CourseVariants courseVariants(kit::Kit& kit, std::uint32_t group);

// The course list step; mode 2 the time attack (which also flips the
// rankings pages), 3 the free run. `out` takes the choice when it is made.
void timeAttackStep(kit::Kit& kit, std::int32_t mode, CourseChoice& out);
void drawCourseBoard(kit::Kit& kit);
void freeRunLengthLine(kit::Kit& kit);
// The time-of-day step over the runner's course words (reverse flag, group,
// time of day); the last is written when a variant is chosen.
void timeOfDayStep(kit::Kit& kit, std::int32_t mode, std::array<std::uint32_t, 3>& course);
void drawTimeOfDayBoard(kit::Kit& kit, const std::array<std::uint32_t, 3>& course);
// One variant's slot 0..4 on the board.
void drawTimeOfDaySlot(kit::Kit& kit, std::int32_t a, std::int32_t value, std::int32_t slot, std::int32_t cur,
                       std::int32_t prev);

} // namespace varnel::ui::menu::screens
