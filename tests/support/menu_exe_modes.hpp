#pragma once
// The synthetic executable's words for the race modes' screens: the mode
// carousel's and the race mode list's texts, the course rows with their
// names, time-of-day variants and lengths, the course card's captions,
// round names, music table and formats, the runner menus' entries, the
// course list's and time-of-day board's texts and the time-of-day names.
// All of our own invention.

#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test::menu {

// The course rows' names, course group 0..6.
const std::vector<std::string>& syntheticCourseNames();
// The track table's names, rows 1..20.
const std::vector<std::string>& syntheticTrackNames();
// The course rows' lengths in metres, course group 0..6.
const std::array<std::int16_t, 7>& syntheticCourseLengths();
// A routine at the address that stores the texts as its inline labels 1..n
// (each under 16 characters), four characters a word, 16 bytes a label.
void putFrameLabels(SyntheticDisc& disc, std::uint32_t address, const std::vector<std::string>& labels);
void addSyntheticModesExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
