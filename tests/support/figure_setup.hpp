#pragma once
// The menus' figure's set-up floats in a synthetic executable: the four
// floats A and the two floats B the five figure sets' views are made of, and
// the two scales of the figure's projection, so that the synthetic figure
// pack's triangles stand in front of its camera and do not collapse.

#include "support/synthetic_disc.hpp"

#include <array>

namespace varnel::test::figure {

struct FigureSetUp {
    std::array<float, 4> a{};
    std::array<float, 2> b{};
    std::array<float, 2> scales{};
};

// The values `addFigureSetUp` writes.
FigureSetUp syntheticFigureSetUp();
void addFigureSetUp(SyntheticDisc& disc, const FigureSetUp& setUp = syntheticFigureSetUp());

} // namespace varnel::test::figure
