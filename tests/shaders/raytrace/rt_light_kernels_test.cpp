// The course's lighting bake on the CPU device: a floor of nine course
// vertices facing up, and a wall that is no part of the baked vertices.
// Without the wall every vertex sees the whole sky and nothing to bounce
// from; the street lamp lights the vertices it reaches in its own colour,
// and the wall's shadow keeps its light off the ones behind it; a vertex in
// a tunnel gets no sky.
#include "render/raytrace/course_light_bake.hpp"
#include "render/raytrace/ray_trace_scene.hpp"

#include "render/pass_fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace varnel::render::bake_test {
namespace {

constexpr std::uint32_t kFloorVertices = 9;

std::shared_ptr<rhi::Buffer> hostBuffer(rhi::Device& d, const void* data, std::uint64_t bytes, const char* name) {
    rhi::BufferDesc b;
    b.size = bytes;
    b.memory = rhi::MemoryKind::Upload;
    b.usage = rhi::UseVertexBuffer | rhi::UseIndexBuffer | rhi::UseShaderRead | rhi::UseComputeRead;
    b.initialUse = rhi::UseShaderRead;
    b.name = name;
    return d.createBuffer(b, data, bytes);
}

// The floor's vertices at x, z in {-8, 0, 8}, y = 0, normals up; with
// `wall`, four more vertices of a wall at x = -4 (y -1 to 20, z -20 to 20).
std::unique_ptr<RayTraceScene> floorWorld(rhi::Device& d, bool wall) {
    std::vector<std::array<float, 3>> positions;
    for (int z = -1; z <= 1; ++z)
        for (int x = -1; x <= 1; ++x) positions.push_back({8.0f * x, 0.0f, 8.0f * z});
    std::vector<std::uint32_t> indices;
    for (std::uint32_t z = 0; z < 2; ++z)
        for (std::uint32_t x = 0; x < 2; ++x) {
            const std::uint32_t a = z * 3 + x;
            for (std::uint32_t i : {a, a + 3, a + 1, a + 1, a + 3, a + 4}) indices.push_back(i);
        }
    if (wall) {
        for (const auto& p : {std::array<float, 3>{-4, -1, -20}, {-4, -1, 20}, {-4, 20, 20}, {-4, 20, -20}})
            positions.push_back(p);
        for (std::uint32_t i : {9u, 10u, 11u, 9u, 11u, 12u}) indices.push_back(i);
    }
    std::vector<std::uint8_t> vertices(positions.size() * 60, 0);
    const float up[3] = {0.0f, 1.0f, 0.0f};
    for (std::size_t v = 0; v < positions.size(); ++v) {
        std::memcpy(vertices.data() + 60 * v, positions[v].data(), 12);
        if (v < kFloorVertices) std::memcpy(vertices.data() + 60 * v + 12, up, 12);
    }
    RtGeometryTable t;
    t.geometries = {
        {{0, 0, static_cast<std::uint32_t>(indices.size()), static_cast<std::uint32_t>(positions.size()), 1, {}}}};
    t.materials = {{0, 0, 0, 0}};
    t.rows = {{0, 0}};
    t.rowOfKey = {{rtRowKey(0, 0, 0, 0), 0}};
    t.instanceCapacity = 2;
    RtSceneBuffers b;
    b.vertices = hostBuffer(d, vertices.data(), vertices.size(), "scene vertices");
    b.indices = hostBuffer(d, indices.data(), 4 * indices.size(), "scene indices");
    b.meshes = {{0, 0}};
    return RayTraceScene::createFinished(d, std::move(t), std::move(b), 1);
}

// The baked course light, six floats a vertex: the first pass's light, then
// the bounce.
std::vector<std::array<float, 6>> bake(rhi::Device& d, bool wall, const std::vector<Lamp>& lamps,
                                       const std::vector<float>& tunnel) {
    auto world = floorWorld(d, wall);
    RtLightingBake input;
    input.skyAmbient = {0.125f, 0.25f, 0.5f};
    input.streetLamps = lampGrid(lamps, 1040.0f);
    input.materialAlbedo = {0.5f, 0.5f, 0.5f, 0.0f};
    auto weights = hostBuffer(d, tunnel.data(), 4 * tunnel.size(), "rt tunnel weights");
    RtBakeFigures figures;
    auto light = bakeCourseLight(d, *world, input, kFloorVertices, *weights, figures);
    rhi::BufferDesc r;
    r.size = light->desc().size;
    r.memory = rhi::MemoryKind::Readback;
    r.usage = rhi::UseCopyDest;
    r.initialUse = rhi::UseCopyDest;
    r.name = "read back";
    auto readBack = d.createBuffer(r, nullptr, 0);
    rhi::CommandList* list = d.createCommandList();
    list->useBuffer(*light, rhi::UseCopySource);
    list->copyBuffer(*readBack, 0, *light, 0, r.size);
    d.waitIdle(d.submit(list));
    std::vector<std::array<float, 6>> out(kFloorVertices);
    std::memcpy(out.data(), readBack->mapped(), sizeof(float) * 6 * kFloorVertices);
    return out;
}

TEST(CourseLightBakeKernels, SkyLampShadowAndTunnel) {
    const std::vector<float> open(kFloorVertices, 0.0f);
    std::vector<float> tunnel = open;
    tunnel[4] = 1.0f; // the middle vertex
    const std::vector<Lamp> lamp = {{4.0f, 3.0f, 0.0f, 1.0f, 0.5f, 0.25f}};
    std::vector<std::array<float, 6>> byThreads[2];
    for (unsigned threads : {1u, 4u}) {
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(threads);
        SCOPED_TRACE(testing::Message() << threads << " threads");

        // Open sky, no lamp: the sky's colour x 2 everywhere, nothing else.
        for (const auto& v : bake(*device, false, {}, open)) {
            EXPECT_EQ(v[0], 0.25f);
            EXPECT_EQ(v[1], 0.5f);
            EXPECT_EQ(v[2], 1.0f);
            EXPECT_EQ(v[3], 0.0f);
            EXPECT_EQ(v[4], 0.0f);
            EXPECT_EQ(v[5], 0.0f);
        }
        // The tunnel's vertex loses the sky.
        const auto tunnelled = bake(*device, false, {}, tunnel);
        for (std::uint32_t i = 0; i < kFloorVertices; ++i) EXPECT_EQ(tunnelled[i][0], i == 4 ? 0.0f : 0.25f) << i;

        // The lamp over x = 4 lights x = 0 and x = 8 in its colour (red
        // twice green, green twice blue); the wall at x = -4 keeps it off x
        // = -8 (no baked vertex behind it is lit). Sky is the same without
        // the lamp.
        const auto sky = bake(*device, true, {}, open);
        const auto lit = bake(*device, true, lamp, open);
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        for (std::uint32_t i = 0; i < kFloorVertices; ++i) {
            SCOPED_TRACE(testing::Message() << "vertex " << i);
            const float added[3] = {lit[i][0] - sky[i][0], lit[i][1] - sky[i][1], lit[i][2] - sky[i][2]};
            if (i % 3 == 0) {
                EXPECT_EQ(added[0], 0.0f);
                EXPECT_EQ(added[1], 0.0f);
                EXPECT_EQ(added[2], 0.0f);
            } else {
                EXPECT_GT(added[0], 0.0f);
                EXPECT_NEAR(added[1], added[0] * 0.5f, 1e-6f);
                EXPECT_NEAR(added[2], added[0] * 0.25f, 1e-6f);
            }
            // The wall hides some of the sky from the vertices nearest it
            // and bounces nothing (it is no baked vertex).
            EXPECT_LE(sky[i][0], 0.25f);
            EXPECT_EQ(sky[i][3], 0.0f);
        }
        EXPECT_LT(sky[3][0], sky[5][0]); // x = -8, beside the wall, sees less sky than x = 8
        byThreads[threads == 1 ? 0 : 1] = lit;
    }
    for (std::uint32_t i = 0; i < kFloorVertices; ++i)
        for (std::uint32_t c = 0; c < 6; ++c) EXPECT_EQ(byThreads[0][i][c], byThreads[1][i][c]);
}

} // namespace
} // namespace varnel::render::bake_test
