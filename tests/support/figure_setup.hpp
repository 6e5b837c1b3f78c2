#pragma once
// The menus' figure in a synthetic executable and archive: the four floats A
// and the two floats B the five figure sets' views are made of, the two
// scales of the figure's projection, and a figure pack that poses a person's
// silhouette, so that the figure stands in the screen in every pose.

#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::test::figure {

struct FigureSetUp {
    std::array<float, 4> a{};
    std::array<float, 2> b{};
    std::array<float, 2> scales{};
};

// The values `addFigureSetUp` writes: the views of the sets a unit or so
// apart, and the scales of a picture whose x and y units are alike on the
// 640 x 448 frame (the projection doubles y to frame lines).
FigureSetUp syntheticFigureSetUp();
void addFigureSetUp(SyntheticDisc& disc, const FigureSetUp& setUp = syntheticFigureSetUp());

// The 16 sections of a figure pack of a person about 40 units tall, boxes on
// eleven bones (hips, spine, head, arms, legs; the other 50 of the 61 bones
// unused) in a y-down space with the hips at the origin, seen from 40 units
// in front along +z by a camera that sways from side to side over 360 rows.
// Set k has poseCounts[k] poses of one looping movement: a wave, jumping
// jacks, a sideways stretch, a turn about and a walk seen from the side.
std::vector<std::vector<std::uint8_t>> silhouetteFigurePackSections(const std::array<std::uint32_t, 5>& poseCounts);

// The menus' figure of the synthetic disc: that pack, with the main menu's
// slideshow durations as its pose counts, as the figure's archive entry, and
// the set-up floats.
void addMenuFigure(SyntheticDisc& disc);

} // namespace varnel::test::figure
