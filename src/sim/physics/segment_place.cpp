/*
 * Rotates a point into a course segment's own frame, then derives its clamped progress and its
 * offsets from edge and wall.
 */
#include "sim/physics/segment_place.hpp"

#include "core/maths.hpp"

namespace varnel::sim {

SegmentPlace placeOnSegment(const Vec4& centre, const Vec4& position, const SegmentCamber& camber, bool reversed) {
    const float segmentYaw = camber[0];
    const float segmentLength = camber[1];
    const float lengthSlope = camber[2];
    const Vec4 r{position[0] - centre[0], position[1] - centre[1], position[2] - centre[2], position[3] - centre[3]};
    const Vec4 local = core::transformPoint(core::rotationY(segmentYaw), r);
    float x = local[0];
    const float z = local[2];

    SegmentPlace place{};
    // The segment's length varies with the sideways offset: length 100 and slope 0.5 give 105 at
    // 10 to the right.
    const float length = z * lengthSlope + segmentLength;
    if (x < 0.0f) x = 0.0f;
    if (length < x) x = length;
    place.along = x;
    place.lateral = z;
    const float fraction = x / length;
    place.fraction = fraction < 1.0f ? fraction : 1.0f;
    // Uses the fraction, not `along`, so the result is in centre-line length whatever the offset.
    place.distance = reversed ? place.fraction * segmentLength : segmentLength - place.fraction * segmentLength;

    const bool right = z >= 0.0f;
    const float halfWidth = right ? camber[4] : camber[3];
    const float wall = right ? camber[6] : camber[5];
    place.lateralRatio = z / halfWidth;
    place.edgeDistance = z < 0.0f ? z + halfWidth : halfWidth - z;
    const float room = wall - 2.0f;
    // Without room the sign alone is returned, which avoids dividing by 0 or flipping the side.
    place.lateralFactor = room > 0.0f ? z / room : (right ? 1.0f : -1.0f);
    return place;
}

} // namespace varnel::sim
