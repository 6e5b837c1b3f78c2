#pragma once
// Ray queries of the CPU device's kernels over a built top-level structure
// (KernelContext::topLevel): the inline queries of opaque triangle geometry.
// A query's answer is a function of the structure's bytes and the ray alone:
// of hits at one distance the lower instance index wins, then the lower
// geometry index, then the lower primitive index, whatever the hierarchy or
// the thread that asks.

#include <cstdint>

namespace varnel::rhi::cpu {

struct TopLevelData; // a built top-level structure (accel_bvh.hpp)

// Ray flags, valued as the inline queries' own.
enum RayFlag : std::uint32_t {
    RayForceOpaque = 0x1,
    RayForceNonOpaque = 0x2,
    RayAcceptFirstHit = 0x4, // accept the first hit found and end the search
    RaySkipClosestHit = 0x8, // nothing to skip here: accepted and ignored
    RayCullBackFacing = 0x10,
    RayCullFrontFacing = 0x20,
    RayCullOpaque = 0x40,
    RayCullNonOpaque = 0x80,
    RaySkipTriangles = 0x100,
};

// Instance flags of the 64-byte instance record.
enum InstanceFlag : std::uint32_t {
    InstanceCullDisable = 0x1,
    InstanceFrontCounterClockwise = 0x2,
    InstanceForceOpaque = 0x4,
    InstanceForceNonOpaque = 0x8,
};

struct RayDesc {
    float origin[3] = {0, 0, 0};
    float tMin = 0;
    float direction[3] = {0, 0, 1};
    float tMax = 0;
};

// The committed answer. Barycentrics are the weights of the triangle's
// second and third vertices; frontFace follows the instance's winding flag
// (clockwise seen from the ray's origin is the front by default).
struct RayHit {
    bool hit = false;
    bool frontFace = false;
    float t = 0;
    float barycentrics[2] = {0, 0};
    std::uint32_t primitiveIndex = 0, geometryIndex = 0;
    std::uint32_t instanceIndex = 0, instanceId = 0;
    float objectToWorld[12] = {}; // 3 x 4, row-major
};

// Traces one ray: RayQuery<flags>.TraceRayInline(structure, flags, mask,
// ray) then Proceed() until it returns false (every candidate of
// non-opaque geometry is committed, as a query that commits each would).
// A null structure, a ray with a zero or non-finite direction, a
// non-finite origin or an empty interval misses.
RayHit traceRay(const TopLevelData* structure, const RayDesc& ray, std::uint32_t flags, std::uint32_t mask);

// Up to eight rays' hit or miss at once (bit i for rays[i] of `count`):
// the `hit` of traceRay(structure, rays[i], flags | RayAcceptFirstHit,
// mask), which depends on no search's order, found by one traversal of the
// rays together (rays that start near one another and run alike share most
// of it): eight in AVX2 where the processor has it, else four at a time.
std::uint32_t traceRaysHit(const TopLevelData* structure, const RayDesc* rays, std::uint32_t count, std::uint32_t flags,
                           std::uint32_t mask);

} // namespace varnel::rhi::cpu
