#pragma once
// The light on the cinematic's two cars: the city's light file looked up by
// a car's place on the city's road loop (the ring) and across it. The ring
// search is a coarse scan of 64 nodes, a narrowing and a walk of up to 31
// side tests, in single precision in the order written.

#include "assets/course/course_pack.hpp"
#include "core/outcome.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::assets {
class GameFiles;
struct ExecutableImage;
} // namespace varnel::assets

namespace varnel::host {

// One node of the ring with the segment that leaves it.
struct RingNode {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    std::array<std::int32_t, 3> edgeA{};
    std::array<std::int32_t, 3> edgeB{};
    float heading = 0.0f;
    std::int32_t lengthWord = 0;
    float widthBelow = 0.0f;
    float widthAbove = 0.0f;
};

struct CarsLight {
    sim::LightData light;
    std::vector<RingNode> ring;
    float edgeScale = 0.0f;
    float edgeTolerance = 0.0f;
    float searchBound = 0.0f;
};

// The ring search's two side-test words.
struct RingEdges {
    float scale = 0.0f;
    float tolerance = 0.0f;
};

// Where a point lies on the ring, and the light there.
struct RingPlace {
    std::int32_t segment = 0;
    float along = 0.0f;
    float lateral = 0.0f;
    sim::CarLight light;
};

// Node i with segment i, in order.
std::vector<RingNode> ringOf(const assets::CourseTrack& track);

// The track is consumed either way.
core::Outcome<std::unique_ptr<CarsLight>>
readCarsLight(assets::GameFiles& game, const assets::ExecutableImage& executable, assets::CourseTrack&& track);

// The segment whose cross-sections hold (qx, qz), or the narrowing's
// candidate when none of the 31 tried does. The ring has n nodes, n >= 1.
std::int32_t findRingSegment(float qx, float qz, std::int32_t n, float searchBound, RingEdges edges,
                             const std::vector<RingNode>& ring);
RingPlace locateOnRing(const CarsLight& light, float x, float z);
// The light's first two records at (x, z): directions, then colours.
std::array<sim::LightRecord, 2> carsLightAt(const CarsLight& light, float x, float z);

} // namespace varnel::host
