// The ray-traced shadow pass in pixels on the CPU device: a floor rebuilt
// from the depth target under a roof in the world; the pixels whose ray
// toward the sun meets the roof are darkened and marked reactive, the
// others left as they were. The dynamic light pass over the same floor: a
// street lamp over the roof brightens the lit pixels it reaches, not the
// ones the roof hides it from nor the pixels without scene light. The object
// probes over and under the roof: the one over it sees the whole sky above,
// the one under it the roof's unlit underside in part.
#include "render/execute/read_back.hpp"
#include "render/raytrace/ray_trace_scene.hpp"
#include "render/raytrace/rt_passes.hpp"
#include "render/targets/scene_targets.hpp"

#include "render/pass_fixtures.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace varnel::render {
namespace {

constexpr std::uint32_t kSide = 16;

std::shared_ptr<rhi::Buffer> sceneBuffer(rhi::Device& d, const void* data, std::uint64_t bytes, const char* name) {
    rhi::BufferDesc b;
    b.size = bytes;
    b.memory = rhi::MemoryKind::Upload; // device memory takes no first bytes
    b.usage = rhi::UseVertexBuffer | rhi::UseIndexBuffer | rhi::UseShaderRead | rhi::UseComputeRead;
    b.initialUse = rhi::UseShaderRead;
    b.name = name;
    return d.createBuffer(b, data, bytes);
}

// A roof over x, z in [-2, 2] at height y = `height`, as the scene's
// 60-byte vertices (the position first).
std::unique_ptr<RayTraceScene> roofWorld(rhi::Device& d, float height) {
    std::vector<std::uint8_t> vertices(4 * 60, 0);
    const float corners[4][3] = {{-2, height, -2}, {2, height, -2}, {2, height, 2}, {-2, height, 2}};
    for (int v = 0; v < 4; ++v) std::memcpy(vertices.data() + 60 * v, corners[v], 12);
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    RtGeometryTable t;
    t.geometries = {{{0, 0, 6, 4, 1, {}}}};
    t.materials = {{0, 0, 0, 0}};
    t.rows = {{0, 0}};
    t.rowOfKey = {{rtRowKey(0, 0, 0, 0), 0}};
    t.instanceCapacity = 2;
    RtSceneBuffers b;
    b.vertices = sceneBuffer(d, vertices.data(), vertices.size(), "scene vertices");
    b.indices = sceneBuffer(d, indices, sizeof indices, "scene indices");
    b.meshes = {{0, 0}};
    return RayTraceScene::createFinished(d, std::move(t), std::move(b), 1);
}

TEST(RtShadowKernels, DarkenWhereTheRoofHidesTheSun) {
    for (unsigned threads : {1u, 4u}) {
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(threads);
        ASSERT_TRUE(device->features().rayTracing);
        auto world = roofWorld(*device, 5.0f);
        const SceneTargets targets = makeSceneTargets(*device, kSide, kSide);
        // A camera looking down at the floor y = 0 (row vectors): x = X / 8,
        // y = Z / 8, depth 0.5 + Y / 100; every pixel's depth 0.5.
        CommandStream stream;
        stream.camera.clip = {0.125f, 0, 0, 0, 0, 0, 0.01f, 0, 0, 0.125f, 0, 0, 0, 0, 0.5f, 1};
        stream.camera.cameraPosition = {0, 10, 0, 0};
        RayTracingRecord record;
        record.on = 1;
        RtInstance course;
        course.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        record.instances.push_back(course);
        std::vector<std::array<float, 4>> scene(kSide * kSide, {0.75f, 0.5f, 0.25f, 1.0f});
        fixtures::writeColour(*device, *targets.colour, scene);
        auto depthSet = device->createDescriptorSet(1, "depth");
        depthSet->set(0, targets.depth.get(), -1, false);

        RtShadowPass pass(*device, rhi::Format::RGBA16F, rhi::Format::R8);
        rhi::CommandList* list = device->createCommandList();
        list->use(*targets.depth, rhi::UseDepthWrite, -1);
        list->clearDepth(*targets.depth, 0.5f, 0);
        list->use(*targets.reactive, rhi::UseRenderTarget, -1);
        const float zero[4] = {0, 0, 0, 0};
        list->clearColour(*targets.reactive, zero);
        world->buildTlas(*list, record, 0);
        pass.record(*list, *world, 0, stream, {0.0f, 1.0f, 0.0f, 0.0f}, *targets.colour, *targets.reactive,
                    *targets.depth, depthSet->baseIndex(), kSide, kSide);
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        const auto out = fixtures::readColour(*device, *targets.colour);
        const std::vector<std::uint8_t> mask = readBackTexture(*device, *targets.reactive);
        ASSERT_EQ(out.size(), scene.size());
        std::uint32_t shaded = 0;
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                // The pixel's floor point: X, Z = 8 x the centre's NDC.
                const float X = ((static_cast<float>(x) + 0.5f) / kSide * 2 - 1) * 8;
                const float Z = (1 - (static_cast<float>(y) + 0.5f) / kSide * 2) * 8;
                const bool under = X > -2 && X < 2 && Z > -2 && Z < 2;
                const std::size_t i = y * kSide + x;
                const float f = under ? 0.5f : 1.0f;
                SCOPED_TRACE(testing::Message() << threads << " threads, pixel " << x << ", " << y);
                EXPECT_EQ(out[i][0], 0.75f * f);
                EXPECT_EQ(out[i][1], 0.5f * f);
                EXPECT_EQ(out[i][2], 0.25f * f);
                EXPECT_EQ(out[i][3], 1.0f);         // alpha is not written
                EXPECT_EQ(mask[i], under ? 77 : 0); // 0.3 as UNORM8
                shaded += under ? 1 : 0;
            }
        EXPECT_EQ(shaded, 16u); // a 2 x 2-unit square of pixels of 1 unit
    }
}

TEST(RtDynamicLightKernels, TheLampBrightensWhatItReaches) {
    std::vector<std::array<float, 4>> byThreads[2];
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(threads);
        auto world = roofWorld(*device, 5.0f);
        const SceneTargets targets = makeSceneTargets(*device, kSide, kSide);
        CommandStream stream;
        stream.camera.clip = {0.125f, 0, 0, 0, 0, 0, 0.01f, 0, 0, 0.125f, 0, 0, 0, 0, 0.5f, 1};
        stream.camera.cameraPosition = {0, 10, 0, 0};
        RayTracingRecord record;
        record.on = 1;
        RtInstance course;
        course.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        record.instances.push_back(course);
        const std::vector<std::array<float, 4>> scene(kSide * kSide, {0.75f, 0.5f, 0.25f, 1.0f});
        fixtures::writeColour(*device, *targets.colour, scene);
        // Scene light on the left half only (pixels x 0 to 7).
        rhi::TextureDesc lightDesc;
        lightDesc.format = rhi::Format::RGBA16F;
        lightDesc.width = kSide;
        lightDesc.height = kSide;
        lightDesc.mips = 1;
        lightDesc.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        lightDesc.name = "rt scene light";
        auto sceneLight = device->createTexture(lightDesc);
        std::vector<std::array<float, 4>> received(kSide * kSide, {0, 0, 0, 0});
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide / 2; ++x) received[y * kSide + x] = {0.5f, 0.5f, 0.5f, 1.0f};
        fixtures::writeColour(*device, *sceneLight, received);
        auto depthSet = device->createDescriptorSet(1, "depth");
        depthSet->set(0, targets.depth.get(), -1, false);
        RtLightingBake bake;
        bake.streetLamps = lampGrid(std::vector<Lamp>{{0.0f, 8.0f, 0.0f, 1.0f, 1.0f, 1.0f}}, 1040.0f);
        auto objectLight = RtObjectLight::create(*device, *world, bake, 2);

        RtDynamicLightPass pass(*device, rhi::Format::RGBA16F, rhi::Format::R8);
        rhi::CommandList* list = device->createCommandList();
        list->use(*targets.depth, rhi::UseDepthWrite, -1);
        list->clearDepth(*targets.depth, 0.5f, 0);
        list->use(*targets.reactive, rhi::UseRenderTarget, -1);
        const float zero[4] = {0, 0, 0, 0};
        list->clearColour(*targets.reactive, zero);
        world->buildTlas(*list, record, 0);
        pass.record(*list, *world, 0, stream, 0, &bake.streetLamps, *targets.colour, *targets.reactive, *sceneLight,
                    *targets.depth, depthSet->baseIndex(), kSide, kSide);
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        const auto out = fixtures::readColour(*device, *targets.colour);
        const std::vector<std::uint8_t> mask = readBackTexture(*device, *targets.reactive);
        ASSERT_EQ(out.size(), scene.size());
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                const std::size_t i = y * kSide + x;
                EXPECT_EQ(mask[i], 0);
                // The right half has no scene light; the middle's floor
                // (within 2.5 units of the lamp's foot) is under the roof.
                const float X = ((static_cast<float>(x) + 0.5f) / kSide * 2 - 1) * 8;
                const float Z = (1 - (static_cast<float>(y) + 0.5f) / kSide * 2) * 8;
                const bool unlit = x >= kSide / 2;
                const bool hidden = X > -2.5f && X < 2.5f && Z > -2.5f && Z < 2.5f;
                const bool reached = !unlit && (X < -6.0f || Z < -6.0f || Z > 6.0f);
                if (unlit || hidden) {
                    EXPECT_EQ(out[i], scene[i]);
                } else if (reached) {
                    EXPECT_GT(out[i][0], 0.75f * 1.2f);
                    EXPECT_NEAR(out[i][1] / out[i][0], 0.5f / 0.75f, 2e-3f); // a white lamp keeps the hue
                    EXPECT_EQ(out[i][3], 1.0f);
                }
            }
        byThreads[threads == 1 ? 0 : 1] = out;
    }
    EXPECT_EQ(byThreads[0], byThreads[1]);
}

// The probes' 28 words each, read back from the slot's "rt object probes".
std::vector<std::array<float, 28>> probesOf(rhi::Device& d, rhi::Buffer& probes) {
    rhi::BufferDesc r;
    r.size = probes.desc().size;
    r.memory = rhi::MemoryKind::Readback;
    r.usage = rhi::UseCopyDest;
    r.initialUse = rhi::UseCopyDest;
    r.name = "read back";
    auto readBack = d.createBuffer(r, nullptr, 0);
    rhi::CommandList* list = d.createCommandList();
    list->useBuffer(probes, rhi::UseCopySource);
    list->copyBuffer(*readBack, 0, probes, 0, r.size);
    d.waitIdle(d.submit(list));
    std::vector<std::array<float, 28>> out(r.size / 112);
    for (std::size_t i = 0; i < out.size(); ++i) std::memcpy(out[i].data(), readBack->mapped() + 112 * i, 112);
    return out;
}

TEST(RtProbeKernels, TheSkyOverTheRoofAndTheRoofOverTheProbeUnderIt) {
    std::vector<std::array<float, 28>> byThreads[2];
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(threads);
        auto world = roofWorld(*device, 5.0f);
        RtLightingBake bake;
        bake.skyAmbient = {0.25f, 0.5f, 1.0f};
        auto objectLight = RtObjectLight::create(*device, *world, bake, 4);
        // Transforms 1 (over the roof, at y 10) and 3 (under it, at y 0).
        std::vector<StreamTransform> transforms(4);
        for (StreamTransform& t : transforms) t.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        transforms[1].world[13] = 10.0f;
        rhi::BufferDesc b;
        b.size = sizeof(StreamTransform) * transforms.size();
        b.memory = rhi::MemoryKind::Upload;
        b.usage = rhi::UseShaderRead | rhi::UseComputeRead;
        b.initialUse = rhi::UseShaderRead;
        b.name = "transforms";
        auto transformBuffer = device->createBuffer(b, transforms.data(), b.size);
        auto sceneSet = device->createDescriptorSet(1, "scene transforms");
        sceneSet->setBuffer(0, transformBuffer.get(), 4, sizeof(StreamTransform), false);
        b.size = 24;
        b.usage = rhi::UseVertexBuffer | rhi::UseShaderRead;
        b.name = "rt course light";
        auto courseLight = device->createBuffer(b, nullptr, 0);
        RayTracingRecord record;
        record.on = 1;
        RtInstance course;
        course.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        record.instances.push_back(course);
        rhi::CommandList* list = device->createCommandList();
        world->buildTlas(*list, record, 0);
        const std::uint32_t listed[2] = {1, 3};
        objectLight->updateProbes(*list, *world, 0, sceneSet->baseIndex(), *courseLight, listed);
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        const auto probes = probesOf(*device, *world->objectProbes(0));
        ASSERT_GE(probes.size(), 4u);
        // Axes +x, -x, +y, -y, +z, -z (three floats each), the position,
        // then 1 for a written probe.
        const auto& over = probes[1];
        const auto& under = probes[3];
        EXPECT_EQ(over[21], 1.0f);
        EXPECT_EQ(under[21], 1.0f);
        EXPECT_EQ(over[19], 10.0f);
        for (std::uint32_t w = 0; w < 28; ++w) {
            EXPECT_EQ(probes[0][w], 0.0f) << w; // not listed
            EXPECT_EQ(probes[2][w], 0.0f) << w;
        }
        // Over the roof the upward axis is the sky's colour x 1.15 (no sun).
        for (std::uint32_t c = 0; c < 3; ++c) EXPECT_NEAR(over[6 + c], bake.skyAmbient[c] * 1.15f, 1e-5f) << c;
        EXPECT_LT(under[6], over[6] * 0.95f); // the roof's underside is unlit
        EXPECT_LT(over[9], over[6]);          // looking down: the ground's share and the roof
        EXPECT_NEAR(under[7] / under[6], 2.0f, 1e-4f);
        byThreads[threads == 1 ? 0 : 1] = probes;
    }
    EXPECT_EQ(byThreads[0], byThreads[1]);
}

} // namespace
} // namespace varnel::render
