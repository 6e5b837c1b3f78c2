#pragma once
// The course occluder: a bounding-volume tree over the course's triangles,
// kept on the processor, that tells whether a segment hits any of them.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

struct Scene;
struct RtGeometryTable;

struct OccluderTriangle {
    std::array<float, 3> origin; // the first vertex
    std::array<float, 3> edge1;  // second vertex minus first
    std::array<float, 3> edge2;  // third vertex minus first
};

struct OccluderNode {
    std::array<float, 3> boundsMin;
    std::array<float, 3> boundsMax;
    std::uint32_t first = 0; // a leaf's first triangle, or an inner node's right child
    std::uint32_t count = 0; // a leaf's triangles; 0 marks an inner node
};

// One triangle as its three vertices (x, y, z each), as the course's meshes give them.
using CourseTriangle = std::array<float, 9>;

class RtCourseOccluder {
public:
    // The tree over the triangles; empty when none has three finite vertices
    // (a triangle with a coordinate that is not finite can never be hit and
    // is left out).
    static std::shared_ptr<RtCourseOccluder> build(std::span<const CourseTriangle> triangles);
    // The tree over the whole triangles of every range of the course's row
    // (opaque or not: alpha-tested course geometry blocks the sun); empty when
    // the course has no row or the row gives no triangle.
    static std::shared_ptr<RtCourseOccluder> build(const Scene& scene, const RtGeometryTable& table);

    // True when a triangle is hit at a parameter t with 0 < t < limit along
    // origin + t x direction (the direction of any length).
    bool query(const std::array<float, 3>& origin, const std::array<float, 3>& direction, float limit) const;

    std::vector<OccluderTriangle> triangles; // in tree order: each leaf's triangles together
    std::vector<OccluderNode> nodes;         // node 0 is the root
};

// The triangle test of the query (Moller-Trumbore), for checks against it.
bool segmentHitsTriangle(const OccluderTriangle& triangle, const std::array<float, 3>& origin,
                         const std::array<float, 3>& direction, float limit);

} // namespace varnel::render
