/*
 * Builds a tree of boxes over the course's triangles and walks it to answer whether a segment is
 * blocked. The scene build collects corner positions through the geometry table's course row and
 * passes them to the span build, which drops non-finite triangles, lets buildRange sort an index
 * list into nested ranges, and stores the triangles in that final order. The query depends on the
 * node layout buildRange leaves behind: a left child directly follows its parent, and the parent's
 * first holds the right child.
 */
#include "render/rtdata/course_occluder.hpp"

#include "core/contract.hpp"
#include "render/rtdata/geometry_table.hpp"
#include "render/scene/scene.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render {

namespace {

using Vec = std::array<float, 3>;

Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float occluderDot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Scratch data of one build. A triangle has the same index in vertices and centroids; order is the
// list of those indices that buildRange rearranges.
struct Building {
    std::vector<CourseTriangle> vertices;
    std::vector<Vec> centroids;
    std::vector<std::uint32_t> order;
};

// Appends the node for order[first, last) and then its whole subtree. The node is reached by
// index, not by reference, because the pushes of the recursion may move the nodes vector.
void buildRange(RtCourseOccluder& tree, Building& b, std::uint32_t first, std::uint32_t last) {
    const auto index = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes.push_back(OccluderNode{});
    Vec lo = {1e30f, 1e30f, 1e30f};
    Vec hi = {-1e30f, -1e30f, -1e30f};
    Vec centreLo = lo;
    Vec centreHi = hi;
    for (std::uint32_t k = first; k < last; ++k) {
        const CourseTriangle& t = b.vertices[b.order[k]];
        const Vec& c = b.centroids[b.order[k]];
        for (int axis = 0; axis < 3; ++axis) {
            for (int v = 0; v < 3; ++v) {
                lo[axis] = std::min(lo[axis], t[v * 3 + axis]);
                hi[axis] = std::max(hi[axis], t[v * 3 + axis]);
            }
            centreLo[axis] = std::min(centreLo[axis], c[axis]);
            centreHi[axis] = std::max(centreHi[axis], c[axis]);
        }
    }
    tree.nodes[index].boundsMin = lo;
    tree.nodes[index].boundsMax = hi;
    // Split along the axis on which the centroids spread widest; on a tie the lower axis stays.
    int axis = 0;
    if (centreHi[1] - centreLo[1] > centreHi[0] - centreLo[0]) axis = 1;
    if (centreHi[2] - centreLo[2] > centreHi[axis] - centreLo[axis]) axis = 2;
    // When the centroids coincide even on the widest axis, no split can part them, so such a leaf
    // may hold more than four triangles.
    if (last - first <= 4 || !(centreLo[axis] < centreHi[axis])) {
        tree.nodes[index].first = first;
        tree.nodes[index].count = last - first;
        return;
    }
    // Halving by count keeps both sides non-empty and the depth near log2 of the triangle count: 5
    // triangles split into 2 and 3.
    const std::uint32_t mid = first + (last - first) / 2;
    // Equal centroids are ordered by index, so which triangles go to each side is settled even on
    // ties.
    std::nth_element(b.order.begin() + first, b.order.begin() + mid, b.order.begin() + last,
                     [&](std::uint32_t x, std::uint32_t y) {
                         const float cx = b.centroids[x][axis];
                         const float cy = b.centroids[y][axis];
                         return cx < cy || (cx == cy && x < y);
                     });
    buildRange(tree, b, first, mid);
    // The left subtree is complete here, so the next node pushed is the right child. The count
    // stays 0.
    tree.nodes[index].first = static_cast<std::uint32_t>(tree.nodes.size());
    buildRange(tree, b, mid, last);
}

} // namespace

std::shared_ptr<RtCourseOccluder> RtCourseOccluder::build(std::span<const CourseTriangle> triangles) {
    Building b;
    for (const CourseTriangle& t : triangles) {
        if (!std::all_of(t.begin(), t.end(), [](float x) { return std::isfinite(x); })) continue;
        b.vertices.push_back(t);
        Vec c;
        for (int axis = 0; axis < 3; ++axis) c[axis] = (t[axis] + t[3 + axis] + t[6 + axis]) * 0.33333334f;
        b.centroids.push_back(c);
    }
    // An empty range would make a root with count 0, which the query would take for an inner node.
    if (b.vertices.empty()) return {};
    auto tree = std::make_shared<RtCourseOccluder>();
    const auto n = static_cast<std::uint32_t>(b.vertices.size());
    b.order.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) b.order[i] = i;
    buildRange(*tree, b, 0, n);
    tree->triangles.reserve(n);
    for (std::uint32_t i : b.order) {
        const CourseTriangle& t = b.vertices[i];
        const Vec v0 = {t[0], t[1], t[2]};
        tree->triangles.push_back(OccluderTriangle{v0, sub({t[3], t[4], t[5]}, v0), sub({t[6], t[7], t[8]}, v0)});
    }
    return tree;
}

std::shared_ptr<RtCourseOccluder> RtCourseOccluder::build(const Scene& scene, const RtGeometryTable& table) {
    const std::optional<std::uint32_t> row = table.find(0, 0, 0, 0);
    if (!row) return {};
    std::vector<CourseTriangle> triangles;
    for (const RtGeometry& range : table.geometries[table.rows[*row].geometryList]) {
        if (range.mesh >= scene.meshes.size()) continue;
        const SceneMesh& mesh = scene.meshes[range.mesh];
        // Summed in 64 bits, so a range near the top of the 32-bit indices does not wrap.
        const std::uint64_t end = std::uint64_t{range.firstIndex} + range.indexCount;
        // i stands on a triangle's third index, which drops an incomplete tail: firstIndex 10 with
        // indexCount 7 gives i = 12 and 15, and index 16 goes unused.
        for (std::uint64_t i = std::uint64_t{range.firstIndex} + 2; i < end; i += 3) {
            // A range past the mesh's indices, or an index past its vertices,
            // names no triangle.
            if (i >= mesh.indices.size()) break;
            const std::uint32_t corners[3] = {mesh.indices[i - 2], mesh.indices[i - 1], mesh.indices[i]};
            if (corners[0] >= mesh.vertices.size() || corners[1] >= mesh.vertices.size() ||
                corners[2] >= mesh.vertices.size())
                continue;
            CourseTriangle t;
            for (int c = 0; c < 3; ++c)
                for (int axis = 0; axis < 3; ++axis) t[c * 3 + axis] = mesh.vertices[corners[c]].position[axis];
            triangles.push_back(t);
        }
    }
    return build(triangles);
}

// Solves origin + t x direction = first vertex + u x edge1 + v x edge2. The sign of det is not
// looked at, so a triangle blocks from both sides.
bool segmentHitsTriangle(const OccluderTriangle& tri, const Vec& origin, const Vec& direction, float limit) {
    const Vec p = cross(direction, tri.edge2);
    const float det = occluderDot(tri.edge1, p);
    // A det this small means a segment nearly parallel to the triangle's plane or a triangle with
    // next to no area; dividing by it would be meaningless.
    if (std::fabs(det) < 1e-9f) return false;
    const Vec s = sub(origin, tri.origin);
    const float u = occluderDot(s, p) / det;
    // Written as a negated range so that a u that is not a number fails too.
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const Vec q = cross(s, tri.edge1);
    const float v = occluderDot(direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = occluderDot(tri.edge2, q) / det;
    return t > 0.0f && t < limit;
}

bool RtCourseOccluder::query(const Vec& origin, const Vec& direction, float limit) const {
    if (nodes.empty()) return false;
    Vec inverse;
    for (int axis = 0; axis < 3; ++axis) inverse[axis] = direction[axis] == 0.0f ? 1e30f : 1.0f / direction[axis];
    std::uint32_t stack[64];
    int size = 0;
    stack[size++] = 0;
    while (size > 0) {
        const OccluderNode& node = nodes[stack[--size]];
        float low = 0.0f;
        float high = limit;
        bool missed = false;
        for (int axis = 0; axis < 3 && !missed; ++axis) {
            float t0 = (node.boundsMin[axis] - origin[axis]) * inverse[axis];
            float t1 = (node.boundsMax[axis] - origin[axis]) * inverse[axis];
            // A subnormal direction has an infinite inverse, and 0 times infinity is not a number.
            // Such a bound is opened wide, so the box is kept rather than wrongly skipped.
            if (std::isnan(t0)) t0 = -1e30f;
            if (std::isnan(t1)) t1 = 1e30f;
            if (t0 > t1) std::swap(t0, t1);
            low = std::max(low, t0);
            high = std::min(high, t1);
            // Equality still counts as touching, which keeps boxes that are flat on an axis.
            missed = low > high;
        }
        if (missed) continue;
        if (node.count == 0) {
            // One entry was just popped and two follow, so at most 62 may be in use here.
            if (size > 62) core::contractViolated("the course occluder's tree is deeper than its traversal stack");
            stack[size++] = node.first;
            stack[size++] = static_cast<std::uint32_t>(&node - nodes.data()) + 1;
            continue;
        }
        for (std::uint32_t k = node.first; k < node.first + node.count; ++k)
            if (segmentHitsTriangle(triangles[k], origin, direction, limit)) return true;
    }
    return false;
}

} // namespace varnel::render
