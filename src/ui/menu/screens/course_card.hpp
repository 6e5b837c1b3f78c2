#pragma once
// The course card (`select_course`, a sub-screen reached by name): the timed
// presentation of the chosen course before every race of the menus, on which
// the race's music is chosen. Its caller sets it up, runs it each frame and
// reads back its done flag and the music track from the row's pool.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Pool words of the card's row.
namespace card_pool {
inline constexpr std::size_t type = 0;
inline constexpr std::size_t group = 1;
inline constexpr std::size_t timeOfDay = 2;
inline constexpr std::size_t third = 3;
inline constexpr std::size_t reverse = 4;
inline constexpr std::size_t mapSteps = 5;
inline constexpr std::size_t mapPosition = 6;
inline constexpr std::size_t musicTrack = 7;
inline constexpr std::size_t done = 8;
inline constexpr std::size_t skipSite = 9;
} // namespace card_pool

// Music track values: none, and an id the track table lacks.
inline constexpr std::int32_t kNoMusic = -1;
inline constexpr std::int32_t kMissingMusic = -7;

// One frame of the card; it answers nothing, its effects are its pool, the
// work words and the trace.
MenuResult selectCourse(kit::Kit& kit, std::size_t row);
// The caller's set-up of the card's pool.
void setUpCourseChoice(kit::Kit& kit, std::size_t row, std::int32_t type, std::int32_t group, std::int32_t timeOfDay,
                       std::int32_t third, std::int32_t reverse, std::uint32_t skipSite);
bool courseChoiceDone(const MenuWork& work, std::size_t row);
std::int32_t courseChoiceMusic(const MenuWork& work, std::size_t row);

} // namespace varnel::ui::menu::screens
