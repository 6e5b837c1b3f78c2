// Ray queries over the synthetic disc's course as the ray-traced world
// holds it (every geometry of the course row of the scene's geometry table,
// one bottom level, one instance), in the optimised builds only: 100,000
// random rays through the course's box and 100,000 shadow-like rays from
// its triangles toward one sun, each the brute-force loop's bits, and the
// double reference's winner wherever rounding cannot decide.
#include "core/clock.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/setup/race_load.hpp"
#include "host/race/setup/race_set_up.hpp"
#include "render/frame/scene_drawer.hpp"
#include "render/rtdata/geometry_table.hpp"
#include "rhi/cpu/accel_bvh.hpp"

#include "support/demo_disc_suite.hpp"
#include "support/ray_reference.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varnel::render {
namespace {

class CourseRays : public varnel::test::DemoDiscSuite {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the body can use dir_
    // without checking it again.
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
};

// Each ray is traced three ways over the same world: through the tree, by the brute-force loop and
// by the reference. The first two must agree on every ray. The reference is consulted afterwards
// and judges only the rays it does not call ambiguous.
TEST_F(CourseRays, MatchTheBruteForceLoopsOverTheCourseGeometry) {
    const std::filesystem::path disc = dir_->path() / "disc";
    host::RaceOptions options;
    options.disc = disc.string();
    options.headless = true;
    options.threads = 2;
    core::CounterClock clock;
    auto prepared =
        host::prepareRace(host::defaultDiscRaceSetUp(), options, disc.string(), clock, host::RaceKind::played, {});
    ASSERT_TRUE(prepared.ok) << prepared.error;
    const Scene& scene = prepared.value.drawer->scene;
    const RtGeometryTable table = rtGeometryTable(scene, 1);
    const auto row = table.find(0, 0, 0, 0);
    ASSERT_TRUE(row.has_value());
    const std::vector<RtGeometry>& list = table.geometries[table.rows[*row].geometryList];
    std::vector<rhi::cpu::BvhGeometryInput> inputs;
    std::uint64_t triangles = 0;
    for (const RtGeometry& g : list) {
        const SceneMesh& mesh = scene.meshes.at(g.mesh);
        // The sum is widened to 64 bits because two large 32-bit values could wrap round and pass
        // the bound; the index pointer below relies on this range being inside the mesh.
        ASSERT_LE(std::uint64_t{g.firstIndex} + g.indexCount, mesh.indices.size());
        rhi::cpu::BvhGeometryInput in;
        // The input borrows the mesh's memory, so the prepared race has to outlive the build. The
        // whole vertex array is given although the indices are only a slice, since a slice may
        // refer to any vertex of its mesh.
        in.vertices = reinterpret_cast<const std::uint8_t*>(mesh.vertices.data());
        in.vertexCount = static_cast<std::uint32_t>(mesh.vertices.size());
        in.vertexStride = sizeof(SceneVertex);
        in.indices = mesh.indices.data() + g.firstIndex;
        in.indexCount = g.indexCount;
        in.opaque = g.opaque != 0;
        inputs.push_back(in);
        triangles += g.indexCount / 3;
    }
    auto bottom = rhi::cpu::buildBottomLevel(inputs.data(), static_cast<std::uint32_t>(inputs.size()));
    // Besides ruling out a trivial course, this guarantees that the root node and the modulo by
    // the triangle count below have something to work on.
    ASSERT_GT(bottom->triangles.size(), 100u) << triangles << " triangles listed";
    std::vector<rhi::cpu::TopLevelInstance> one(1);
    // Three rows of four floats, 48 bytes, with no turn, scale or shift: object and world space
    // coincide, so triangle corners and the root box can serve directly as world positions for ray
    // origins.
    const float unit[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::memcpy(one[0].objectToWorld, unit, 48);
    one[0].mask = 1;
    one[0].bottom = bottom;
    const auto world = rhi::cpu::buildTopLevel(std::move(one), 1);
    const rhi::cpu::BvhNode& box = bottom->nodes[0];

    // The fixed seed repeats the same sequence in every run, so a reported ray number can be
    // reproduced. Adding or reordering draws changes all later rays.
    std::mt19937 g(600);
    std::uniform_real_distribution<float> unitRange(0.0f, 1.0f), dir(-1.0f, 1.0f);
    std::uint32_t hits = 0, ambiguous = 0, mismatches = 0;
    constexpr std::uint32_t kRays = 100000;
    for (std::uint32_t r = 0; r < 2 * kRays; ++r) {
        rhi::cpu::RayDesc ray;
        if (r < kRays) {
            // Random rays through the course's box, a little widened.
            for (int a = 0; a < 3; ++a) {
                const float span = box.hi[a] - box.lo[a];
                // The origin lies between 5% of the span below the box and 5% above it: for a side
                // from 0 to 100, between -5 and 105. Some rays therefore start outside the course.
                ray.origin[a] = box.lo[a] - 0.05f * span + 1.1f * span * unitRange(g);
                ray.direction[a] = dir(g);
            }
        } else {
            // From a point of a triangle toward one sun, lifted a little.
            const rhi::cpu::BvhTriangle& tri = bottom->triangles[g() % bottom->triangles.size()];
            float u = unitRange(g), v = unitRange(g);
            // Two independent draws cover a parallelogram; folding the far half back keeps the
            // point in the triangle. For example u = 0.8 and v = 0.7 become 0.2 and 0.3.
            if (u + v > 1.0f) {
                u = 1.0f - u;
                v = 1.0f - v;
            }
            const float sun[3] = {0.3f, -0.8f, 0.5f};
            for (int a = 0; a < 3; ++a) {
                // The lift is half the sun vector, (0.15, -0.4, 0.25), which moves the origin off
                // its own triangle along the ray.
                ray.origin[a] =
                    tri.v[0][a] + u * (tri.v[1][a] - tri.v[0][a]) + v * (tri.v[2][a] - tri.v[0][a]) + sun[a] * 0.5f;
                ray.direction[a] = sun[a];
            }
        }
        ray.tMin = 0.0f;
        ray.tMax = 1e30f;
        const rhi::cpu::RayHit fast = rhi::cpu::traceRay(world.get(), ray, 0, 0xFF);
        const rhi::cpu::RayHit slow = rhi::cpu::traceBruteForce(*world, ray, 0, 0xFF);
        ASSERT_TRUE(varnel::test::sameAnswer(fast, slow)) << "ray " << r;
        const varnel::test::Reference ref = varnel::test::referenceTrace(*world, ray, 0xFF);
        if (ref.ambiguous) {
            ++ambiguous;
            continue;
        }
        hits += fast.hit ? 1 : 0;
        // The indices are compared only when the reference hits, as a miss names no triangle.
        if (fast.hit != ref.hit || (ref.hit && fast.primitiveIndex != ref.primitive) ||
            (ref.hit && fast.geometryIndex != ref.geometry)) {
            ++mismatches;
            ADD_FAILURE() << "ray " << r << ": hit " << fast.hit << " vs the reference's " << ref.hit;
        }
    }
    std::printf("course rays: %zu triangles, %u hits, %u left to rounding, %u mismatches\n", bottom->triangles.size(),
                hits, ambiguous, mismatches);
    EXPECT_EQ(mismatches, 0u);
    // These bounds keep the comparison meaningful over the 200,000 rays: more than 10,000
    // unambiguous hits, and fewer than 2,000 rays left out as ambiguous.
    EXPECT_GT(hits, kRays / 10);
    EXPECT_LT(ambiguous, kRays / 50);
}

} // namespace
} // namespace varnel::render
