#pragma once
// The synthetic disc's course as the renderer sees it: a ring road of two
// blocks with the ground beside it, a building with a window, trees as
// billboards, lamps with glows, a glare and a blinking strip near the start,
// a sky band, the road texture, and twenty props parts (boards and posts).

#include "support/course_builders.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::test::disccourse {

using Bytes = std::vector<std::uint8_t>;

// The road texture's TEX0 value: 64 x 64 texels, 8-bit, with its palette.
std::uint64_t roadTex0();
// The course file's texture chain: the redraw texture and the road texture.
Bytes textureChain();
// The colours of a time of day: the day's as the course is built; the
// night's ground, road and walls a quarter as bright, the building's window
// lit and the sky a dark blue going black.
struct CourseLook {
    double shade = 1.0; // the ground's, road's, building's and walls' vertex colours scaled
    std::array<std::uint8_t, 3> window{40, 60, 90};
    std::array<std::uint8_t, 3> skyLow{100, 112, 128};
    std::array<std::uint8_t, 3> skyHigh{50, 80, 128};
    bool streetLamps = true; // the three lamps beside the start
};
CourseLook nightLook();

// Block 0 holds the half of the ring from angle 0 to pi, block 1 the rest.
course::CourseModelSpec courseModel(std::uint32_t sections, const CourseLook& look = {});
course::ProgramSpec skyProgram(const CourseLook& look = {});
// The props file's part set: twenty parts of real triangles, textured with a
// corner of the road texture.
Bytes propsPartSet();

} // namespace varnel::test::disccourse
