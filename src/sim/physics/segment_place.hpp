#pragma once
// Where a point lies within one course segment: along it from the node's
// centre, across it, and how near its edges and walls. The course look-up's
// middle strip and the cars' ring keys both place points this way.

#include "sim/state/race_state.hpp"

#include <array>

namespace varnel::sim {

struct SegmentPlace {
    float along;         // the point's distance along the segment, clamped to 0 and its length there
    float lateral;       // the point's sideways offset (positive to the right)
    float fraction;      // along / length, at most 1
    float distance;      // what is left of the segment in the race's direction
    float lateralRatio;  // lateral / the half width on its side
    float edgeDistance;  // how far inside the road's edge on its side
    float lateralFactor; // lateral / (the wall on its side - 2), or +-1 without room
};

// The segment's seven values in the order the course's segment words give
// them (courseSegmentWords): yaw, length, length slope, then the left and
// right half widths and the left and right walls.
using SegmentCamber = std::array<float, 7>;

SegmentPlace placeOnSegment(const Vec4& centre, const Vec4& position, const SegmentCamber& camber, bool reversed);

} // namespace varnel::sim
