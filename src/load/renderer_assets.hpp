#pragma once
// The renderer's course assets of a race: the course view of the race's
// course with every car's paint, checked against the game's reflection
// modes.

#include "assets/course/course_view.hpp"
#include "assets/model/car_models.hpp"
#include "core/outcome.hpp"
#include "load/disc_game.hpp"
#include "load/line_up.hpp"
#include "load/view_scenery.hpp"
#include "replay/race_start.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::load {

// Each car's paint in line-up order, for the race's car count: model, body
// variant, colour, the player's own colours when the colour is negative,
// and the number when it is not negative. A computer car without a colour
// entry, or an own colour channel beyond a byte, fails.
core::Outcome<std::vector<assets::LineUpEntry>> carPaints(const host::RaceStart& words, const LineUp& lineUp);

// The course view of the course file at `course` in the release row's list,
// then the check of the group's mode-3 reflection rows against it.
core::Outcome<assets::CourseView> courseView(DiscGame& game, std::uint64_t course, std::int32_t group,
                                             std::span<const assets::LineUpEntry> paints, int threads,
                                             std::span<const SceneryTypeEntry> sceneryTypes);

// The race's words checked, the course found, the paints, the course
// group's scenery types, then the course view.
core::Outcome<assets::CourseView> rendererAssets(DiscGame& game, const host::RaceStart& words, const LineUp& lineUp,
                                                 int threads);

} // namespace varnel::load
