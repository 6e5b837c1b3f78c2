#pragma once
// The CPU device's bounding-volume hierarchies: a bottom level over
// triangles and a top level over instances of bottom levels, each built
// with binned surface-area splits into a binary hierarchy, then folded into
// nodes of four children that the traversals test four at a time; and the
// triangle test both traversals and the brute-force reference share (a
// watertight test: a ray through a shared edge or vertex hits one of the
// triangles that meet there), run on a leaf's four triangles at once with
// the same bits.

#include "rhi/cpu/ray_query.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::rhi::cpu {

struct BvhNode {
    float lo[3];
    std::uint32_t first; // a leaf's first item, an inner node's first child (the second follows it)
    float hi[3];
    std::uint32_t count; // a leaf's items, 0 for an inner node
};
static_assert(sizeof(BvhNode) == 32);

// A node of four children, the binary hierarchy's nodes folded together:
// the children's boxes axis by axis, and each child an inner node's index
// (items 0) or a leaf's first item and its items (1 to 4). The children
// keep the binary hierarchy's left-to-right order; slots past `children`
// are empty.
struct alignas(64) BvhWideNode {
    float lo[3][4], hi[3][4];
    std::uint32_t child[4];
    std::uint8_t items[4];
    std::uint32_t children;
};
static_assert(sizeof(BvhWideNode) == 128);

// A leaf's triangles, lane by lane (vertex, axis, lane), with what a hit
// commits: the lanes are the bottom level's triangles first to
// first + lanes - 1.
struct alignas(64) BvhTrianglePack {
    float v[3][3][4];
    std::uint32_t geometry[4], primitive[4];
    std::uint32_t first, lanes, opaque; // opaque: a bit a lane
};
static_assert(sizeof(BvhTrianglePack) == 192);

// One triangle as the bottom level keeps it.
struct BvhTriangle {
    float v[3][3];
    std::uint32_t geometry, primitive;
    std::uint8_t opaque;
};

struct BottomLevelData {
    std::vector<BvhNode> nodes;    // the binary hierarchy; empty: nothing to hit
    std::vector<BvhWideNode> wide; // the traversal's, root first; a leaf's first item is its pack
    std::vector<BvhTrianglePack> packs;
    std::vector<BvhTriangle> triangles;
    std::uint64_t bytes() const { return 64 + nodes.size() * sizeof(BvhNode) + triangles.size() * 48; }
};

// A triangle of a geometry, as the build reads it: three float positions.
struct BvhGeometryInput {
    const std::uint8_t* vertices = nullptr;
    std::uint32_t vertexCount = 0, vertexStride = 0;
    const std::uint32_t* indices = nullptr; // null: the vertices three by three
    std::uint32_t indexCount = 0;
    bool opaque = true;
};

// Triangles with a non-finite position, an index past the vertices or no
// area are left out: they are never hit.
std::shared_ptr<const BottomLevelData> buildBottomLevel(const BvhGeometryInput* geometries, std::uint32_t count);

struct TopLevelInstance {
    float objectToWorld[12];
    float worldToObject[12];
    float lo[3], hi[3]; // the world box the build gives it
    std::uint32_t instanceId = 0, mask = 0, flags = 0, index = 0;
    std::shared_ptr<const BottomLevelData> bottom;
};

struct TopLevelData {
    std::vector<BvhNode> nodes;              // the binary hierarchy
    std::vector<BvhWideNode> wide;           // the traversal's, root first
    std::vector<TopLevelInstance> instances; // in the order of the leaves' items
    std::uint32_t instanceCount = 0;         // records read, traced or not
    std::uint64_t bytes() const { return 64 + nodes.size() * sizeof(BvhNode) + instances.size() * 112; }
};

// The 64-byte instance record as the native layout has it.
struct InstanceRecord {
    float transform[12];
    std::uint32_t id = 0, mask = 0, contribution = 0, flags = 0;
    std::uint64_t address = 0;
};
InstanceRecord readInstanceRecord(const std::uint8_t* bytes);

// An item of a build: its box, its box's centre and its index.
struct BvhBuildItem {
    float lo[3], hi[3], centre[3];
    std::uint32_t id;
};

// What a top level's rebuild works in, kept between builds so that a
// rebuild of as many instances allocates nothing: `input` holds the
// instances to build (emptied by the build).
struct TopLevelScratch {
    std::vector<TopLevelInstance> input, kept;
    std::vector<BvhBuildItem> items, partition;
};

// Instances with mask 0, without a bottom level or with a singular or
// non-finite transform are kept out of the hierarchy.
std::shared_ptr<const TopLevelData> buildTopLevel(std::vector<TopLevelInstance>&& instances, std::uint32_t recordCount);
// The same build into `out`, reusing its room and the scratch's.
void rebuildTopLevel(TopLevelData& out, std::uint32_t recordCount, TopLevelScratch& scratch);

// The triangle test: false for a miss; a hit fills t, the barycentrics and
// the facing (det > 0: clockwise seen from the origin).
struct ShearedRay {
    float origin[3];
    std::uint32_t kx, ky, kz;
    float sx, sy, sz;
    float tMin, tMax;
};
bool shearRay(const float origin[3], const float direction[3], float tMin, float tMax, ShearedRay& out);
bool hitTriangle(const ShearedRay& ray, const float (&v)[3][3], float& t, float& b1, float& b2, bool& clockwise);

// World-to-object of one instance: the ray in the bottom level's space.
void rayToObject(const TopLevelInstance& instance, const RayDesc& ray, float origin[3], float direction[3]);

// The boxes of a node of four that up to eight rays enter short of their
// tMax, eight bits a box (bit 8k + r: rays[r] enters box k): each ray by
// the single ray's traversal's test or, `together`, by the tests of the
// traversal of rays together (eight in AVX2 where lanes::processorAvx2On()
// and more than four are given, else four at a time, in AVX2 or SSE2). The
// rays are taken as they are (no check of their directions or distances).
std::uint32_t boxesEntered(const BvhWideNode& node, const RayDesc* rays, std::uint32_t count, bool together);

// The reference: every instance, every triangle, no hierarchy.
RayHit traceBruteForce(const TopLevelData& structure, const RayDesc& ray, std::uint32_t flags, std::uint32_t mask);

} // namespace varnel::rhi::cpu
