// The course drawn with its baked light on the CPU device, the executor's
// whole frame with RT lighting on: the quad alone under the open sky bakes
// the sky's colour x 2 into its vertices; its pixels are the tint x the
// material's albedo factor x that light, the same at 1 and 4 threads.
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"

#include "render/execute/execute_fixtures.hpp"
#include "rhi/cpu/kernels.hpp"
#include "support/cpu_device.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace varnel::render::lit_test {
namespace {

constexpr std::uint32_t kWide = 16, kHigh = 8;

std::array<float, 4> halves(const std::vector<std::uint8_t>& bytes, std::size_t texel) {
    std::array<float, 4> out{};
    for (std::uint32_t c = 0; c < 4; ++c) {
        std::uint16_t h;
        std::memcpy(&h, bytes.data() + (texel * 4 + c) * 2, 2);
        out[c] = rhi::cpu::floatFromHalf(h);
    }
    return out;
}

TEST(SceneLitKernels, TheCourseTakesItsBakedLight) {
    std::vector<std::uint8_t> byThreads[2];
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        Scene scene = fixtures::quadScene();
        for (SceneVertex& v : scene.meshes[0].vertices) v.offset = {0.0f, 0.0f, -1.0f};
        auto device = varnel::test::cpuDevice({}, threads);
        Executor executor(*device, scene, 1);
        auto table = std::make_shared<RtGeometryTable>();
        table->geometries = {{{0, 0, 6, 4, 1, {}}}};
        table->materials = {{0, 0, 0, 0}};
        table->rows = {{0, 0}};
        table->rowOfKey = {{rtRowKey(0, 0, 0, 0), 0}};
        table->instanceCapacity = 8;
        auto bake = std::make_shared<RtLightingBake>();
        bake->skyAmbient = {0.25f, 0.5f, 1.0f};
        bake->courseMeshes = {0};
        bake->courseMeshVertexCounts = {4};
        bake->albedoFactors = {0.5f, 0.0f, 0.0f};
        bake->materialAlbedo.assign(12, 0.5f);
        RtOptions options;
        options.enabled = true;
        options.carLevels = 1;
        options.lighting = true;
        options.bake = bake;
        executor.enableRayTracing(scene, options, table);

        CommandStream stream;
        fixtures::plainStream(stream, kWide, kHigh);
        stream.rayTracing.on = 1;
        stream.rayTracing.instances.resize(1);
        stream.rayTracing.litConstantsLit = 1;
        stream.litConstants.resize(1);
        DrawCommand course = fixtures::quadDraw(0);
        course.tint = {0.75f, 0.5f, 0.25f, 1.0f};
        stream.rows[2].push_back(course);

        const SceneTargets targets = makeSceneTargets(*device, kWide, kHigh);
        rhi::CommandList* list = device->createCommandList();
        const auto recorded = executor.recordStream(*list, stream, targets, 0);
        ASSERT_TRUE(recorded.ok) << recorded.error;
        device->waitIdle(device->submit(list));
        for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
        const std::vector<std::uint8_t> colour = readBackTexture(*device, *targets.colour);
        // The quad covers pixels x 4 to 11, y 2 to 5; the middle one is on it,
        // the corner is not.
        const std::array<float, 4> middle = halves(colour, 3 * kWide + 7);
        EXPECT_EQ(middle[0], 0.75f * 0.5f * 0.5f);
        EXPECT_EQ(middle[1], 0.5f * 0.5f * 1.0f);
        EXPECT_EQ(middle[2], 0.25f * 0.5f * 2.0f);
        EXPECT_EQ(middle[3], 1.0f);
        const std::array<float, 4> corner = halves(colour, 0);
        EXPECT_NE(corner[0], middle[0]);
        byThreads[threads == 1 ? 0 : 1] = colour;
        executor.noteGpuDone();
    }
    EXPECT_EQ(byThreads[0], byThreads[1]);
}

} // namespace
} // namespace varnel::render::lit_test
