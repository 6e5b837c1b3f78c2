// Ray queries over the CPU device's hierarchies against loops over every
// triangle: in float with the same triangle test (the answers' bits) and in
// double (hit or miss and the winner), the tie rule, masks, cull flags,
// first-hit searches and rays that cannot hit.

#include "rhi/cpu/accel_bvh.hpp"
#include "rhi/cpu/lanes.hpp"
#include "support/allocation_count.hpp"
#include "support/ray_reference.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

using varnel::test::Reference;
using varnel::test::referenceTrace;
using varnel::test::sameAnswer;

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Mesh {
    std::vector<float> positions; // x, y, z
    std::vector<std::uint32_t> indices;
};

std::shared_ptr<const BottomLevelData> bottomOf(const std::vector<Mesh>& meshes, bool opaque = true) {
    std::vector<BvhGeometryInput> in;
    for (const Mesh& m : meshes) {
        BvhGeometryInput g;
        g.vertices = reinterpret_cast<const std::uint8_t*>(m.positions.data());
        g.vertexCount = static_cast<std::uint32_t>(m.positions.size() / 3);
        g.vertexStride = 12;
        g.indices = m.indices.empty() ? nullptr : m.indices.data();
        g.indexCount = static_cast<std::uint32_t>(m.indices.size());
        g.opaque = opaque;
        in.push_back(g);
    }
    return buildBottomLevel(in.data(), static_cast<std::uint32_t>(in.size()));
}

TopLevelInstance instanceOf(std::shared_ptr<const BottomLevelData> bottom, std::uint32_t index,
                            const float transform[12], std::uint32_t mask = 0xFF, std::uint32_t flags = 0) {
    TopLevelInstance i;
    std::memcpy(i.objectToWorld, transform, 48);
    i.index = index;
    i.instanceId = 100 + index;
    i.mask = mask;
    i.flags = flags;
    i.bottom = std::move(bottom);
    return i;
}

constexpr float kUnit[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

RayDesc rayOf(float ox, float oy, float oz, float dx, float dy, float dz, float tMin = 0, float tMax = kInf) {
    RayDesc r;
    r.origin[0] = ox;
    r.origin[1] = oy;
    r.origin[2] = oz;
    r.direction[0] = dx;
    r.direction[1] = dy;
    r.direction[2] = dz;
    r.tMin = tMin;
    r.tMax = tMax;
    return r;
}

float uniform(std::mt19937& g, float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(g() >> 8) * (1.0f / 16777216.0f);
}

Mesh randomTriangles(std::mt19937& g, std::uint32_t count, float extent, float size) {
    Mesh m;
    for (std::uint32_t i = 0; i < count; ++i) {
        const float c[3] = {uniform(g, -extent, extent), uniform(g, -extent, extent), uniform(g, -extent, extent)};
        for (int v = 0; v < 3; ++v)
            for (int k = 0; k < 3; ++k) m.positions.push_back(c[k] + uniform(g, -size, size));
    }
    return m;
}

// Random rays over a world of random triangles in three instances (one
// rotated, scaled and moved, two sharing a bottom level of two geometries,
// one of them indexed), with masks: every answer the brute-force loop's
// bits, and the double reference's winner wherever rounding cannot decide.
// 100,000 rays in two halves (each its own mask pair).
void randomRaysAgainstTheLoops(std::uint32_t seed, std::uint32_t maskA, std::uint32_t maskB) {
    std::mt19937 g(20261228);
    std::vector<Mesh> first{randomTriangles(g, 1200, 10.0f, 1.0f)};
    Mesh second = randomTriangles(g, 400, 6.0f, 2.0f);
    // Indexed: the same triangles through an index list, reversed.
    Mesh indexed;
    indexed.positions = second.positions;
    for (std::uint32_t t = 0; t < 400; ++t)
        for (std::uint32_t k = 0; k < 3; ++k) indexed.indices.push_back(3 * (399 - t) + k);
    std::vector<Mesh> both{randomTriangles(g, 600, 8.0f, 1.5f), indexed};
    auto a = bottomOf(first), b = bottomOf(both);
    const float turned[12] = {0.0f, -2.0f, 0.0f, 3.0f, 1.5f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.5f, 2.0f};
    const float moved[12] = {1, 0, 0, 4.0f, 0, 1, 0, 0, 0, 0, 1, -3.0f};
    std::vector<TopLevelInstance> list;
    list.push_back(instanceOf(a, 0, kUnit, 0x01));
    list.push_back(instanceOf(b, 1, turned, 0x03));
    list.push_back(instanceOf(b, 2, moved, 0x04));
    auto world = buildTopLevel(std::move(list), 3);
    ASSERT_EQ(world->instances.size(), 3u);

    g.seed(seed);
    std::uint32_t hits = 0, ambiguous = 0, mismatches = 0;
    constexpr std::uint32_t kRays = 50000;
    for (std::uint32_t r = 0; r < kRays; ++r) {
        RayDesc ray = rayOf(uniform(g, -14, 14), uniform(g, -14, 14), uniform(g, -14, 14), uniform(g, -1, 1),
                            uniform(g, -1, 1), uniform(g, -1, 1));
        ray.tMin = (r % 3 == 0) ? uniform(g, 0.0f, 2.0f) : 0.0f;
        ray.tMax = (r % 5 == 0) ? uniform(g, 2.0f, 20.0f) : kInf;
        const std::uint32_t mask = r % 2 == 0 ? maskA : maskB;
        const RayHit fast = traceRay(world.get(), ray, 0, mask);
        const RayHit slow = traceBruteForce(*world, ray, 0, mask);
        ASSERT_TRUE(sameAnswer(fast, slow)) << "ray " << r;
        const Reference ref = referenceTrace(*world, ray, mask);
        if (ref.ambiguous) {
            ++ambiguous;
            continue;
        }
        hits += fast.hit ? 1 : 0;
        const bool same = fast.hit == ref.hit &&
                          (!ref.hit || (fast.instanceIndex == ref.instance && fast.geometryIndex == ref.geometry &&
                                        fast.primitiveIndex == ref.primitive));
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "ray " << r << ": hit " << fast.hit << " t " << fast.t << " vs the reference's " << ref.hit
                          << " t " << ref.t;
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // The world is dense enough that many rays hit, and rounding decides few.
    EXPECT_GT(hits, kRays / 5);
    EXPECT_LT(ambiguous, kRays / 100);
}

TEST(CpuRayQuery, RandomRaysMatchTheBruteForceLoops) { randomRaysAgainstTheLoops(1, 0xFF, 0x01); }
TEST(CpuRayQuery, RandomRaysMatchTheBruteForceLoopsUnderMasks) { randomRaysAgainstTheLoops(2, 0x06, 0x04); }

// A quad of two triangles: a ray through the shared diagonal hits exactly
// one of them; the winding decides the face; the cull flags follow it and
// the instance's flags turn it round or off.
TEST(CpuRayQuery, QuadFacesEdgesAndCullFlags) {
    Mesh quad{{0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, {0, 1, 2, 0, 2, 3}};
    auto b = bottomOf({quad});
    std::vector<TopLevelInstance> one;
    one.push_back(instanceOf(b, 0, kUnit));
    auto world = buildTopLevel(std::move(one), 1);
    // Along +z the quad is clockwise: the front.
    for (float x : {0.1f, 0.25f, 0.5f, 0.75f, 0.9f}) {
        const RayHit diagonal = traceRay(world.get(), rayOf(x, x, -1, 0, 0, 1), 0, 0xFF);
        ASSERT_TRUE(diagonal.hit) << x;
        EXPECT_EQ(diagonal.t, 1.0f);
        EXPECT_TRUE(diagonal.frontFace);
    }
    struct Case {
        float dz;
        std::uint32_t rayFlags, instanceFlags;
        bool hit, front;
    };
    const Case cases[] = {
        {1, 0, 0, true, true},
        {-1, 0, 0, true, false},
        {1, RayCullBackFacing, 0, true, true},
        {-1, RayCullBackFacing, 0, false, false},
        {1, RayCullFrontFacing, 0, false, false},
        {-1, RayCullFrontFacing, 0, true, false},
        {1, RayCullFrontFacing, InstanceFrontCounterClockwise, true, false},
        {-1, RayCullFrontFacing, InstanceFrontCounterClockwise, false, false},
        {1, RayCullFrontFacing, InstanceCullDisable, true, true},
        {1, RayCullOpaque, 0, false, false},
        {1, RayCullNonOpaque, 0, true, true},
        {1, RayCullOpaque, InstanceForceNonOpaque, true, true},
        {1, RayCullOpaque | RayForceNonOpaque, 0, true, true},
        {1, RaySkipTriangles, 0, false, false},
        {1, RayAcceptFirstHit | RaySkipClosestHit, 0, true, true},
    };
    for (const Case& c : cases) {
        std::vector<TopLevelInstance> list;
        list.push_back(instanceOf(b, 0, kUnit, 0xFF, c.instanceFlags));
        auto w = buildTopLevel(std::move(list), 1);
        const RayHit h = traceRay(w.get(), rayOf(0.3f, 0.6f, c.dz > 0 ? -1.0f : 1.0f, 0, 0, c.dz), c.rayFlags, 0xFF);
        EXPECT_EQ(h.hit, c.hit) << c.dz << " " << c.rayFlags << " " << c.instanceFlags;
        if (h.hit && c.hit) {
            EXPECT_EQ(h.frontFace, c.front) << c.dz << " " << c.rayFlags << " " << c.instanceFlags;
            // (0.3, 0.6) in triangle 0 (0, 1, 2): weights of vertices 1 and 2.
            EXPECT_EQ(h.primitiveIndex, 0u);
            EXPECT_FLOAT_EQ(h.barycentrics[0], 0.3f);
            EXPECT_FLOAT_EQ(h.barycentrics[1], 0.3f);
        }
    }
    // A shared edge is watertight: rays across the diagonal in tiny steps
    // all hit one triangle or the other.
    for (int k = -50; k <= 50; ++k) {
        const float x = 0.5f + static_cast<float>(k) * 1e-7f;
        EXPECT_TRUE(traceRay(world.get(), rayOf(x, 0.5f, -1, 0, 0, 1), 0, 0xFF).hit) << k;
    }
}

// Overlapping triangles at one distance: the lower instance index wins,
// then the lower geometry index, then the lower primitive index, in any
// order of the items and the hierarchy.
TEST(CpuRayQuery, TiesGoToTheLowerInstanceGeometryAndPrimitive) {
    const std::vector<float> tri{0, 0, 2, 0, 4, 2, 4, 0, 2};
    Mesh twice{tri, {}};
    twice.positions.insert(twice.positions.end(), tri.begin(), tri.end()); // primitives 0 and 1 equal
    auto oneGeometry = bottomOf({twice});
    auto twoGeometries = bottomOf({Mesh{tri, {}}, Mesh{tri, {}}});
    const RayDesc ray = rayOf(1, 1, 0, 0, 0, 1);
    {
        std::vector<TopLevelInstance> l;
        l.push_back(instanceOf(oneGeometry, 0, kUnit));
        auto w = buildTopLevel(std::move(l), 1);
        const RayHit h = traceRay(w.get(), ray, 0, 0xFF);
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.primitiveIndex, 0u);
    }
    {
        std::vector<TopLevelInstance> l;
        l.push_back(instanceOf(twoGeometries, 0, kUnit));
        auto w = buildTopLevel(std::move(l), 1);
        const RayHit h = traceRay(w.get(), ray, 0, 0xFF);
        ASSERT_TRUE(h.hit);
        EXPECT_EQ(h.geometryIndex, 0u);
    }
    // Instances listed high index first and many of them: the leaves hold
    // them in another order, the answer is still instance 3 (mask 0 drops
    // 0 to 2).
    std::vector<TopLevelInstance> l;
    for (std::uint32_t i = 40; i-- > 0;) l.push_back(instanceOf(twoGeometries, i, kUnit, i < 3 ? 0x00 : 0x10));
    auto w = buildTopLevel(std::move(l), 40);
    const RayHit h = traceRay(w.get(), ray, 0, 0x10);
    ASSERT_TRUE(h.hit);
    EXPECT_EQ(h.instanceIndex, 3u);
    EXPECT_EQ(h.instanceId, 103u);
    EXPECT_EQ(h.geometryIndex, 0u);
    EXPECT_TRUE(sameAnswer(h, traceBruteForce(*w, ray, 0, 0x10)));
    EXPECT_FALSE(traceRay(w.get(), ray, 0, 0x01).hit);
}

// A first-hit search finds a hit wherever one exists, and a real one.
TEST(CpuRayQuery, AcceptFirstHitFindsAHitWhenOneExists) {
    std::mt19937 g(7);
    auto b = bottomOf({randomTriangles(g, 2000, 5.0f, 0.7f)});
    std::vector<TopLevelInstance> l;
    l.push_back(instanceOf(b, 0, kUnit));
    auto w = buildTopLevel(std::move(l), 1);
    for (int r = 0; r < 5000; ++r) {
        const RayDesc ray = rayOf(uniform(g, -6, 6), uniform(g, -6, 6), uniform(g, -6, 6), uniform(g, -1, 1),
                                  uniform(g, -1, 1), uniform(g, -1, 1));
        const RayHit closest = traceRay(w.get(), ray, 0, 0xFF);
        const RayHit first = traceRay(w.get(), ray, RayAcceptFirstHit, 0xFF);
        ASSERT_EQ(first.hit, closest.hit) << r;
        if (!first.hit) continue;
        EXPECT_GE(first.t, closest.t);
        // The first hit is a hit of that triangle on its own.
        const BvhTriangle* tri = nullptr;
        for (const BvhTriangle& t : b->triangles)
            if (t.primitive == first.primitiveIndex) tri = &t;
        ASSERT_NE(tri, nullptr);
        ShearedRay s;
        ASSERT_TRUE(shearRay(ray.origin, ray.direction, ray.tMin, ray.tMax, s));
        float t, b1, b2;
        bool cw;
        ASSERT_TRUE(hitTriangle(s, tri->v, t, b1, b2, cw));
        EXPECT_EQ(t, first.t);
    }
}

// A first-hit search takes the first hit in the traversal's order: of a
// node's children the nearest entry first and, at equal entries, the
// children's order (the instances' as listed, where their boxes are the
// same); a leaf's items in their order, whatever their distances. A
// closest-hit search of the same rays keeps the tie rule.
TEST(CpuRayQuery, FirstHitSearchesTakeTheTraversalsOrderOnTies) {
    const std::vector<float> tri{0, 0, 0, 0, 4, 0, 4, 0, 0};
    auto one = bottomOf({Mesh{tri, {}}});
    const auto at = [](float z) {
        std::array<float, 12> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, z};
        return m;
    };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> indices; // as listed
        std::vector<float> depths;          // each instance's z, as listed
        std::uint32_t first, closest;       // the instance indices found
        float firstT, closestT;
    };
    const Case cases[] = {
        {"eight at one distance", {5, 2, 7, 0, 6, 1, 4, 3}, {3, 3, 3, 3, 3, 3, 3, 3}, 5, 0, 4, 4},
        {"two, the farther listed first", {1, 0}, {6, 3}, 1, 0, 7, 4},
        {"four far listed before four near", {6, 4, 2, 0, 7, 5, 3, 1}, {6, 6, 6, 6, 3, 3, 3, 3}, 7, 1, 4, 4},
    };
    const RayDesc ray = rayOf(1, 1, -1, 0, 0, 1);
    for (const Case& c : cases) {
        std::vector<TopLevelInstance> list;
        for (std::size_t i = 0; i < c.indices.size(); ++i)
            list.push_back(instanceOf(one, c.indices[i], at(c.depths[i]).data()));
        auto w = buildTopLevel(std::move(list), static_cast<std::uint32_t>(c.indices.size()));
        const RayHit first = traceRay(w.get(), ray, RayAcceptFirstHit, 0xFF);
        const RayHit closest = traceRay(w.get(), ray, 0, 0xFF);
        ASSERT_TRUE(first.hit && closest.hit) << c.what;
        EXPECT_EQ(first.instanceIndex, c.first) << c.what;
        EXPECT_EQ(first.t, c.firstT) << c.what;
        EXPECT_EQ(closest.instanceIndex, c.closest) << c.what;
        EXPECT_EQ(closest.t, c.closestT) << c.what;
        EXPECT_TRUE(sameAnswer(closest, traceBruteForce(*w, ray, 0, 0xFF))) << c.what;
    }
    // One leaf of two triangles, the farther one first: the first hit is
    // the farther, the closest the nearer.
    Mesh two{{0, 0, 5, 0, 4, 5, 4, 0, 5, 0, 0, 2, 0, 4, 2, 4, 0, 2}, {}};
    std::vector<TopLevelInstance> list;
    list.push_back(instanceOf(bottomOf({two}), 0, kUnit));
    auto w = buildTopLevel(std::move(list), 1);
    const RayHit first = traceRay(w.get(), ray, RayAcceptFirstHit, 0xFF);
    const RayHit closest = traceRay(w.get(), ray, 0, 0xFF);
    ASSERT_TRUE(first.hit && closest.hit);
    EXPECT_EQ(first.primitiveIndex, 0u);
    EXPECT_EQ(first.t, 6.0f);
    EXPECT_EQ(closest.primitiveIndex, 1u);
    EXPECT_EQ(closest.t, 3.0f);
}

// The four-lane box and triangle tests against the scalar triangle test of
// the brute-force loops, bit for bit, where rounding is closest to deciding:
// rays straight down and slanted through a grid's every vertex, edge and
// diagonal (the lanes on an edge in float, decided by the scalar test),
// rays along the axes with signed zeros in their directions from origins on
// the boxes' planes, at scales from 1e-3 to 1e4.
TEST(CpuRayQuery, RaysThroughEdgesAndAlongAxesMatchTheScalarTest) {
    for (const float scale : {1e-3f, 1.0f, 1e4f}) {
        constexpr std::uint32_t kCells = 16;
        Mesh grid;
        for (std::uint32_t z = 0; z <= kCells; ++z)
            for (std::uint32_t x = 0; x <= kCells; ++x) {
                const float fx = static_cast<float>(x), fz = static_cast<float>(z);
                const float y = static_cast<float>((x * 7 + z * 3) % 5) * 0.25f;
                grid.positions.insert(grid.positions.end(), {fx * scale, y * scale, fz * scale});
            }
        for (std::uint32_t z = 0; z < kCells; ++z)
            for (std::uint32_t x = 0; x < kCells; ++x) {
                const std::uint32_t a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
                grid.indices.insert(grid.indices.end(), {a, c, b, b, c, d});
            }
        std::vector<TopLevelInstance> list;
        list.push_back(instanceOf(bottomOf({grid}), 0, kUnit));
        const float lifted[12] = {1, 0, 0, 0, 0, 1, 0, 3.0f * scale, 0, 0, 1, 0};
        list.push_back(instanceOf(bottomOf({grid}), 1, lifted));
        auto w = buildTopLevel(std::move(list), 2);
        std::uint32_t rays = 0, hits = 0;
        std::vector<RayDesc> all;
        std::vector<bool> found;
        const auto check = [&](const RayDesc& r) {
            const RayHit fast = traceRay(w.get(), r, 0, 0xFF);
            ASSERT_TRUE(sameAnswer(fast, traceBruteForce(*w, r, 0, 0xFF)))
                << scale << ": " << r.origin[0] << " " << r.origin[1] << " " << r.origin[2];
            EXPECT_EQ(traceRay(w.get(), r, RayAcceptFirstHit, 0xFF).hit, fast.hit);
            ++rays;
            hits += fast.hit ? 1 : 0;
            all.push_back(r);
            found.push_back(fast.hit);
        };
        for (std::uint32_t i = 0; i <= 2 * kCells; ++i)
            for (std::uint32_t j = 0; j <= 2 * kCells; ++j) {
                const float x = 0.5f * static_cast<float>(i) * scale, z = 0.5f * static_cast<float>(j) * scale;
                check(rayOf(x, 10 * scale, z, 0, -1, 0));
                check(rayOf(x, 10 * scale, z, -0.0f, -1, 0.0f));
                check(rayOf(x - 3 * scale, 10 * scale, z - 2 * scale, 0.3f, -1, 0.2f));
                check(rayOf(x, -scale, z, 0, 1, 0, 0, 2.5f * scale));
                // Along the grid's lines, from the boxes' planes.
                check(rayOf(-scale, 0.5f * scale, z, 1, 0, 0));
                check(rayOf(x, 0.5f * scale, (kCells + 1) * scale, -0.0f, 0, -1));
            }
        EXPECT_GT(hits, rays / 2) << scale;
        // The same rays together (neighbours on the grid, each kind of ray
        // beside the others), eight and five at a time, with AVX2 and
        // without.
        for (const bool avx2 : {true, false}) {
            lanes::setProcessorAvx2(avx2);
            for (const std::size_t step : {std::size_t{8}, std::size_t{5}})
                for (std::size_t i = 0; i < all.size(); i += step) {
                    const auto n = static_cast<std::uint32_t>(std::min(step, all.size() - i));
                    const std::uint32_t together = traceRaysHit(w.get(), all.data() + i, n, RayAcceptFirstHit, 0xFF);
                    for (std::uint32_t r = 0; r < n; ++r)
                        ASSERT_EQ((together >> r & 1u) != 0, found[i + r])
                            << scale << " " << i + r << (avx2 ? " (AVX2)" : "");
                }
        }
        lanes::setProcessorAvx2(true);
    }
}

// Up to eight rays at once: each ray's bit is the hit or miss of its own
// first-hit search, for rays that run alike from nearby origins (a shadow
// pass's), rays in every direction (their planes' order mixed in the
// lanes), one to eight of them, rays that cannot hit among them, under
// masks and the cull flags, over instances turned, scaled and overlapping;
// with AVX2 (eight together) and without (four).
TEST(CpuRayQuery, RaysAtOnceGiveEachRaysOwnHitOrMiss) {
    for (const bool avx2 : {true, false}) {
        lanes::setProcessorAvx2(avx2);
        std::mt19937 g(31);
        auto a = bottomOf({randomTriangles(g, 800, 6.0f, 1.0f)});
        auto b = bottomOf({randomTriangles(g, 300, 3.0f, 0.8f), randomTriangles(g, 200, 4.0f, 0.5f)}, false);
        const float turned[12] = {0.0f, -2.0f, 0.0f, 3.0f, 1.5f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.5f, 2.0f};
        const float moved[12] = {1, 0, 0, 4.0f, 0, 1, 0, 0, 0, 0, 1, -3.0f};
        std::vector<TopLevelInstance> list;
        list.push_back(instanceOf(a, 0, kUnit, 0x01));
        list.push_back(instanceOf(b, 1, turned, 0x02, InstanceFrontCounterClockwise));
        list.push_back(instanceOf(b, 2, moved, 0x06, InstanceForceOpaque));
        for (std::uint32_t i = 3; i < 12; ++i) {
            const float place[12] = {1, 0, 0, 5.0f * static_cast<float>(i % 3) - 5.0f, 0, 1, 0, 0,
                                     0, 0, 1, 5.0f * static_cast<float>(i / 3) - 10.0f};
            list.push_back(instanceOf(a, i, place, 0x08));
        }
        auto w = buildTopLevel(std::move(list), 12);
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        const std::uint32_t flagSets[] = {0,
                                          RayCullBackFacing,
                                          RayCullFrontFacing,
                                          RayCullOpaque,
                                          RayCullNonOpaque,
                                          RayForceNonOpaque | RayCullNonOpaque};
        std::uint32_t groups = 0, hits = 0, misses = 0;
        for (std::uint32_t kind = 0; kind < 3; ++kind)
            for (std::uint32_t group = 0; group < 3000; ++group) {
                RayDesc rays[8];
                const std::uint32_t count = 1 + group % 8;
                const float sun[3] = {uniform(g, -1, 1), uniform(g, 0.2f, 1), uniform(g, -1, 1)};
                const float base[3] = {uniform(g, -12, 12), uniform(g, -8, 8), uniform(g, -12, 12)};
                for (std::uint32_t r = 0; r < count; ++r) {
                    if (kind == 0) // alike, from nearby origins
                        rays[r] = rayOf(base[0] + 0.05f * static_cast<float>(r), base[1],
                                        base[2] + uniform(g, -0.05f, 0.05f), sun[0], sun[1], sun[2]);
                    else
                        rays[r] = rayOf(uniform(g, -12, 12), uniform(g, -8, 8), uniform(g, -12, 12), uniform(g, -1, 1),
                                        uniform(g, -1, 1), uniform(g, -1, 1));
                    if (group % 7 == 0) rays[r].tMax = uniform(g, 0.5f, 6.0f);
                    if (group % 11 == 0) rays[r].tMin = uniform(g, 0.0f, 3.0f);
                    if (kind == 2 && r == group % count) {
                        // Axis-aligned, or unable to hit.
                        const std::uint32_t odd = group / 4 % 8;
                        if (odd == 0) rays[r].direction[group % 3] = nan;
                        if (odd == 1) rays[r].direction[0] = rays[r].direction[1] = rays[r].direction[2] = 0.0f;
                        if (odd == 2) rays[r].direction[0] = rays[r].direction[2] = -0.0f;
                        if (odd == 3) rays[r].tMin = rays[r].tMax + 1.0f;
                        if (odd == 4) rays[r].origin[group % 3] = group % 2 == 0 ? nan : -inf;
                        if (odd == 5) rays[r].direction[group % 3] = inf;
                        if (odd == 6) (group % 2 == 0 ? rays[r].tMin : rays[r].tMax) = nan;
                        if (odd == 7) rays[r].direction[0] = rays[r].direction[1] = rays[r].direction[2] = -0.0f;
                    }
                }
                const std::uint32_t flags = flagSets[group % 6];
                const std::uint32_t mask = group % 5 == 0 ? 0x09u : 0xFFu;
                const std::uint32_t found = traceRaysHit(w.get(), rays, count, flags, mask);
                EXPECT_EQ(found >> count, 0u);
                for (std::uint32_t r = 0; r < count; ++r) {
                    const bool one = traceRay(w.get(), rays[r], flags | RayAcceptFirstHit, mask).hit;
                    ASSERT_EQ((found >> r & 1u) != 0, one) << kind << " " << group << " " << r;
                    (one ? hits : misses) += 1;
                }
                ++groups;
            }
        // Both answers are common.
        EXPECT_GT(hits, groups / 4);
        EXPECT_GT(misses, groups / 4);
        EXPECT_EQ(traceRaysHit(nullptr, nullptr, 0, 0, 0xFF), 0u);
    }
    lanes::setProcessorAvx2(true);
}

// Rays whose interval is the one distance of their nearest hit (tMin ==
// tMax == t, a hit there counts): together, eight in AVX2 and four without,
// each ray's bit is the hit or miss of its own first-hit search.
TEST(CpuRayQuery, RaysOfOnePointIntervalsGiveEachRaysOwnHitOrMiss) {
    std::mt19937 g(89);
    std::vector<TopLevelInstance> list;
    list.push_back(instanceOf(bottomOf({randomTriangles(g, 600, 6.0f, 1.0f)}), 0, kUnit));
    auto w = buildTopLevel(std::move(list), 1);
    for (const bool avx2 : {true, false}) {
        lanes::setProcessorAvx2(avx2);
        std::uint32_t pointHits = 0;
        for (std::uint32_t group = 0; group < 400; ++group) {
            RayDesc rays[8];
            const std::uint32_t count = 1 + group % 8;
            for (std::uint32_t r = 0; r < count; ++r) {
                rays[r] = rayOf(uniform(g, -8, 8), uniform(g, -8, 8), uniform(g, -8, 8), uniform(g, -1, 1),
                                uniform(g, -1, 1), uniform(g, -1, 1));
                const RayHit nearest = traceRay(w.get(), rays[r], 0, 0xFF);
                if (nearest.hit) rays[r].tMin = rays[r].tMax = nearest.t;
            }
            const std::uint32_t found = traceRaysHit(w.get(), rays, count, 0, 0xFF);
            for (std::uint32_t r = 0; r < count; ++r) {
                const bool one = traceRay(w.get(), rays[r], RayAcceptFirstHit, 0xFF).hit;
                ASSERT_EQ((found >> r & 1u) != 0, one) << (avx2 ? "eight" : "four") << " " << group << " " << r;
                pointHits += one && rays[r].tMin == rays[r].tMax;
            }
        }
        EXPECT_GT(pointHits, 200u);
    }
    lanes::setProcessorAvx2(true);
}

// The box tests of the traversal of rays together (four rays against a
// node's four boxes in SSE2 and in AVX2, eight in AVX2) give each ray the
// single ray's answer, where the slabs' arithmetic is at its edges: origins
// on the boxes' planes with signed zeros in the directions (a not-a-number
// distance, which bounds nothing), infinite and not-a-number directions and
// bounds, empty and flat boxes, intervals that start past their ends, lanes
// that run down and up an axis together; and hand-worked answers.
TEST(CpuRayQuery, BoxTestsOfRaysTogetherGiveEachRaysOwnAnswer) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    BvhWideNode node{};
    const auto setBox = [&](std::uint32_t k, std::array<float, 3> lo, std::array<float, 3> hi) {
        for (std::uint32_t a = 0; a < 3; ++a) {
            node.lo[a][k] = lo[a];
            node.hi[a][k] = hi[a];
        }
    };
    // Hand-worked: the unit box, one beyond it along x, a flat one at
    // y = 0.5 and one far off; rays along x from x = -1.
    node.children = 4;
    setBox(0, {0, 0, 0}, {1, 1, 1});
    setBox(1, {3, 0, 0}, {4, 1, 1});
    setBox(2, {0, 0.5f, 0}, {1, 0.5f, 1});
    setBox(3, {0, 5, 0}, {1, 6, 1});
    struct Hand {
        const char* what;
        RayDesc ray;
        std::uint32_t boxes; // a bit a box
    };
    const Hand hands[] = {
        {"along x, far reach", rayOf(-1, 0.5f, 0.5f, 1, 0, 0, 0, 100), 0x7},
        {"along x, short of the second box", rayOf(-1, 0.5f, 0.5f, 1, 0, 0, 0, 3.5f), 0x5},
        {"along x, starting past the first two", rayOf(-1, 0.5f, 0.5f, 1, 0, 0, 6, 100), 0x0},
        {"back along x", rayOf(5, 0.25f, 0.5f, -1, 0, 0, 0, 100), 0x3},
        {"on the flat box's plane, along x", rayOf(-1, 0.5f, 0.25f, 1, -0.0f, 0, 0, 100), 0x7},
        {"up from inside the first box", rayOf(0.5f, 0.5f, 0.5f, 0, 1, 0, 0, 100), 0xD},
        {"beside everything", rayOf(-1, 2, 0.5f, 1, 0, 0, 0, 100), 0x0},
    };
    for (const bool avx2 : {true, false}) {
        lanes::setProcessorAvx2(avx2);
        for (const Hand& h : hands) {
            const std::uint32_t one = boxesEntered(node, &h.ray, 1, false), four = boxesEntered(node, &h.ray, 1, true);
            std::uint32_t boxes = 0;
            for (std::uint32_t k = 0; k < 4; ++k) boxes |= (one >> 8 * k & 1u) << k;
            EXPECT_EQ(boxes, h.boxes) << h.what;
            EXPECT_EQ(four, one) << h.what << (avx2 ? " (AVX2)" : "");
        }
    }

    // Random nodes and rays, the edges' values common among them.
    std::mt19937 g(47);
    const float planes[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 1e-30f, 3e38f, -3e38f, kInf, -kInf};
    const auto pick = [&](float lo, float hi) {
        const std::uint32_t roll = g() % 8;
        return roll < 3 ? planes[g() % 5] : roll == 3 ? planes[g() % 10] : uniform(g, lo, hi);
    };
    std::uint32_t compared = 0, entered = 0;
    for (std::uint32_t round = 0; round < 20000; ++round) {
        node = BvhWideNode{};
        node.children = 1 + round % 4;
        for (std::uint32_t k = 0; k < 4; ++k)
            for (std::uint32_t a = 0; a < 3; ++a) {
                const float p = pick(-2, 2), q = pick(-2, 2);
                // Mostly ordered boxes, some flat, some empty (lo past hi).
                const std::uint32_t shape = g() % 10;
                node.lo[a][k] = shape == 0 ? q : shape == 1 ? p : std::min(p, q);
                node.hi[a][k] = shape == 0 ? p : std::max(p, q);
            }
        RayDesc rays[8];
        const std::uint32_t count = 1 + g() % 8;
        const float shared[3] = {uniform(g, -1, 1), uniform(g, -1, 1), uniform(g, -1, 1)};
        for (std::uint32_t r = 0; r < count; ++r) {
            RayDesc& ray = rays[r];
            for (std::uint32_t a = 0; a < 3; ++a) {
                // On a box's plane now and then.
                const std::uint32_t k = g() % 4;
                ray.origin[a] = g() % 4 == 0 ? (g() % 2 == 0 ? node.lo[a][k] : node.hi[a][k]) : pick(-3, 3);
                ray.direction[a] = round % 3 == 0 ? shared[a] : pick(-1, 1);
                if (g() % 50 == 0) ray.direction[a] = g() % 2 == 0 ? nan : kInf;
                if (g() % 80 == 0) ray.origin[a] = nan;
            }
            ray.tMin = g() % 4 == 0 ? uniform(g, -2, 4) : 0.0f;
            ray.tMax = g() % 3 == 0 ? kInf : uniform(g, -1, 8);
        }
        const std::uint32_t one = boxesEntered(node, rays, count, false);
        for (const bool avx2 : {true, false}) {
            lanes::setProcessorAvx2(avx2);
            ASSERT_EQ(boxesEntered(node, rays, count, true), one) << round << (avx2 ? " (AVX2)" : "");
        }
        compared += count * node.children;
        entered += static_cast<std::uint32_t>(std::popcount(one));
    }
    lanes::setProcessorAvx2(true);
    // Entered and passed boxes are both common.
    EXPECT_GT(entered, compared / 20);
    EXPECT_LT(entered, compared - compared / 20);
}

// Rays that cannot hit: in the triangle's plane, zero or non-finite
// directions, non-finite origins, empty intervals; triangles that cannot be
// hit: no area, non-finite, indices past the vertices.
TEST(CpuRayQuery, DegenerateRaysAndTrianglesNeverHit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Mesh good{{0, 0, 0, 0, 1, 0, 1, 0, 0}, {}};
    Mesh bad{{0,    0, 1, 1, 1, 1, 2, 2, 1,  // collinear
              0,    0, 2, 0, 0, 2, 1, 0, 2,  // two equal vertices
              nan,  0, 3, 0, 1, 3, 1, 0, 3,  // not a number
              kInf, 0, 4, 0, 1, 4, 1, 0, 4,  // infinite
              0,    0, 5, 0, 1, 5, 1, 0, 5}, // indexed past the vertices below
             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 99}};
    auto b = bottomOf({good, bad});
    EXPECT_EQ(b->triangles.size(), 1u);
    std::vector<TopLevelInstance> l;
    l.push_back(instanceOf(b, 0, kUnit));
    auto w = buildTopLevel(std::move(l), 1);
    for (float z : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f})
        EXPECT_FALSE(traceRay(w.get(), rayOf(0.2f, 0.2f, z - 0.5f, 0, 0, 1, 0, 0.9f), 0, 0xFF).hit) << z;
    EXPECT_TRUE(traceRay(w.get(), rayOf(0.2f, 0.2f, -1, 0, 0, 1), 0, 0xFF).hit);
    const RayDesc misses[] = {
        rayOf(-1, 0.2f, 0, 1, 0, 0),                // in the plane, through the triangle
        rayOf(0.2f, 0.2f, 0, 1, 1, 0),              // in the plane, from inside it
        rayOf(0.2f, 0.2f, -1, 0, 0, 0),             // no direction
        rayOf(0.2f, 0.2f, -1, 0, 0, nan),           // a direction not a number
        rayOf(0.2f, 0.2f, -1, kInf, 0, 1),          // an infinite direction
        rayOf(nan, 0.2f, -1, 0, 0, 1),              // an origin not a number
        rayOf(0.2f, 0.2f, -1, 0, 0, 1, 2.0f, 1.0f), // an empty interval
        rayOf(0.2f, 0.2f, -1, 0, 0, 1, 0, 0.5f),    // the triangle past its end
        rayOf(0.2f, 0.2f, -1, 0, 0, 1, nan, 5.0f),  // t-min not a number
    };
    for (const RayDesc& r : misses) {
        EXPECT_FALSE(traceRay(w.get(), r, 0, 0xFF).hit);
        EXPECT_FALSE(traceBruteForce(*w, r, 0, 0xFF).hit);
    }
    EXPECT_FALSE(traceRay(nullptr, rayOf(0.2f, 0.2f, -1, 0, 0, 1), 0, 0xFF).hit);
    // A singular instance transform is never hit; an empty bottom level
    // neither.
    const float flat[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    std::vector<TopLevelInstance> odd;
    odd.push_back(instanceOf(b, 0, flat));
    odd.push_back(instanceOf(bottomOf({}), 1, kUnit));
    auto none = buildTopLevel(std::move(odd), 2);
    EXPECT_TRUE(none->instances.empty());
    EXPECT_FALSE(traceRay(none.get(), rayOf(0.2f, 0.2f, -1, 0, 0, 1), 0, 0xFF).hit);
}

// The native record's fields where the layout puts them.
TEST(CpuRayQuery, InstanceRecordLayout) {
    std::uint8_t bytes[64];
    for (int k = 0; k < 12; ++k) {
        const float v = static_cast<float>(k) + 0.5f;
        std::memcpy(bytes + 4 * k, &v, 4);
    }
    const std::uint32_t w0 = 0xAB123456u, w1 = 0xCD654321u;
    const std::uint64_t address = 0x0123456789ABCDEFull;
    std::memcpy(bytes + 48, &w0, 4);
    std::memcpy(bytes + 52, &w1, 4);
    std::memcpy(bytes + 56, &address, 8);
    const InstanceRecord r = readInstanceRecord(bytes);
    EXPECT_EQ(r.transform[0], 0.5f);
    EXPECT_EQ(r.transform[3], 3.5f); // row 0's translation
    EXPECT_EQ(r.transform[11], 11.5f);
    EXPECT_EQ(r.id, 0x123456u);
    EXPECT_EQ(r.mask, 0xABu);
    EXPECT_EQ(r.contribution, 0x654321u);
    EXPECT_EQ(r.flags, 0xCDu);
    EXPECT_EQ(r.address, address);
}

} // namespace
} // namespace varnel::rhi::cpu::test

namespace varnel::rhi::cpu::test {
namespace {

// A top level rebuilt in place each frame: after the first build, a rebuild
// of as many instances allocates nothing, and answers as a fresh build of
// the moved instances does.
TEST(CpuRayQuery, TopLevelRebuildsInPlaceWithoutAllocating) {
    std::mt19937 g(11);
    auto b = bottomOf({randomTriangles(g, 300, 3.0f, 0.5f)});
    const auto instancesAt = [&](float shift) {
        std::vector<TopLevelInstance> list;
        for (std::uint32_t i = 0; i < 64; ++i) {
            const float place[12] = {1, 0, 0, 8.0f * static_cast<float>(i % 8) + shift, 0, 1, 0, 0,
                                     0, 0, 1, 8.0f * static_cast<float>(i / 8)};
            list.push_back(instanceOf(b, i, place));
        }
        return list;
    };
    TopLevelData top;
    TopLevelScratch scratch;
    scratch.input = instancesAt(0.0f);
    rebuildTopLevel(top, 64, scratch);
    for (float shift : {1.5f, -2.0f, 0.25f}) {
        std::vector<TopLevelInstance> moved = instancesAt(shift);
        varnel::test::takeAllocations();
        varnel::test::countAllocations(true);
        // The records into the kept input, then the build.
        for (TopLevelInstance& inst : moved) scratch.input.push_back(inst);
        rebuildTopLevel(top, 64, scratch);
        varnel::test::countAllocations(false);
        EXPECT_EQ(varnel::test::takeAllocations(), 0u) << shift;
        const auto fresh = buildTopLevel(instancesAt(shift), 64);
        for (int r = 0; r < 2000; ++r) {
            const RayDesc ray = rayOf(uniform(g, -4, 68), uniform(g, -4, 4), uniform(g, -4, 68), uniform(g, -1, 1),
                                      uniform(g, -1, 1), uniform(g, -1, 1));
            ASSERT_TRUE(sameAnswer(traceRay(&top, ray, 0, 0xFF), traceRay(fresh.get(), ray, 0, 0xFF))) << r;
        }
    }
}

} // namespace
} // namespace varnel::rhi::cpu::test
