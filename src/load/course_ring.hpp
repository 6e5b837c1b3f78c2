#pragma once
// The course's ring of nodes from its course pack: checked against the
// limits the simulation's look-ups rely on, with the one correction the
// game makes at load time (three nodes of course group 2 lowered).

#include "assets/course/course_pack.hpp"
#include "assets/game/executable.hpp"
#include "core/outcome.hpp"
#include "sim/state/race_records.hpp"

#include <cstdint>
#include <string_view>

namespace varnel::load {

inline constexpr std::uint32_t kCourseGroups = 7;
inline constexpr std::int64_t kLookAheadNodes = 41;
inline constexpr std::uint32_t kGroupTwoShiftA = 0x332B14;
inline constexpr std::uint32_t kGroupTwoShiftB = 0x332B18;

core::Outcome<sim::RaceCourse> buildCourse(const assets::CoursePack& pack, std::int32_t group, std::uint8_t direction,
                                           const assets::ExecutableImage& image);
// `direction` 0 or 1.
core::Outcome<core::Done> checkCourseTables(const assets::CoursePack& pack, std::uint32_t direction);
sim::StartLine startLineOfPack(const assets::CoursePack::StartLine& line);
// "course group G: cause", G unsigned, with an empty course.
core::Outcome<sim::RaceCourse> failCourse(std::int32_t group, std::string_view cause);

} // namespace varnel::load
