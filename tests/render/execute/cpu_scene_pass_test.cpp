// The scene pass drawn on the CPU reference device: background, draws,
// marks and read-back.
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"

#include "execute_fixtures.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/error.hpp"
#include "support/cpu_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <cstring>

namespace varnel::render {
namespace {

constexpr std::uint32_t kW = 16, kH = 8;

struct Drawn {
    std::vector<std::uint8_t> colour, motion, reactive;
};

float half(const std::vector<std::uint8_t>& bytes, std::size_t texel, std::uint32_t channels, std::uint32_t c) {
    std::uint16_t h;
    std::memcpy(&h, bytes.data() + (texel * channels + c) * 2, 2);
    return rhi::cpu::floatFromHalf(h);
}

Drawn draw(rhi::Device& device, const Scene& scene, const CommandStream& stream) {
    Executor executor(device, scene, 1);
    const SceneTargets targets = makeSceneTargets(device, kW, kH);
    rhi::CommandList* list = device.createCommandList();
    const auto recorded = executor.recordStream(*list, stream, targets, 0);
    EXPECT_TRUE(recorded.ok) << recorded.error;
    device.waitIdle(device.submit(list));
    Drawn d;
    d.colour = readBackTexture(device, *targets.colour);
    d.motion = readBackTexture(device, *targets.motion);
    d.reactive = readBackTexture(device, *targets.reactive);
    for (const auto& m : device.debugMessages()) ADD_FAILURE() << m.text;
    executor.noteGpuDone();
    return d;
}

// A draw over everything that shows only where the mark is set.
DrawState markOverlay() {
    DrawState overlay;
    overlay.depthFunction = 1;
    overlay.colourWrite = 1;
    overlay.alphaMarkTest = 1;
    return overlay;
}

TEST(CpuScenePass, BackgroundAndATexturedQuad) {
    auto device = varnel::test::cpuDevice({}, 1);
    const Scene scene = fixtures::quadScene();
    CommandStream stream;
    fixtures::plainStream(stream, kW, kH);
    stream.rows[1].push_back(fixtures::quadDraw(2));
    const Drawn d = draw(*device, scene, stream);
    // The corner pixel is the fog colour 0x40, 0x80, 0xC0 over 255 with the
    // clear colour's alpha 1; motion and reactive keep their clears.
    EXPECT_NEAR(half(d.colour, 0, 4, 0), 0x40 / 255.0f, 1e-3);
    EXPECT_NEAR(half(d.colour, 0, 4, 1), 0x80 / 255.0f, 1e-3);
    EXPECT_NEAR(half(d.colour, 0, 4, 2), 0xC0 / 255.0f, 1e-3);
    EXPECT_EQ(half(d.colour, 0, 4, 3), 1.0f);
    for (std::size_t i = 0; i < std::size_t{kW} * kH; ++i) {
        EXPECT_EQ(half(d.motion, i, 2, 0), 0.0f);
        EXPECT_EQ(d.reactive[i], 0);
    }
    // The quad covers x 4..11, y 2..5: its top-left quarter is the red texel,
    // its bottom-right the white one.
    const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) { return half(d.colour, y * kW + x, 4, c); };
    EXPECT_EQ(at(4, 2, 0), 1.0f);
    EXPECT_EQ(at(4, 2, 1), 0.0f);
    EXPECT_EQ(at(11, 5, 0), 1.0f);
    EXPECT_EQ(at(11, 5, 1), 1.0f);
    EXPECT_EQ(at(11, 5, 2), 1.0f);
}

TEST(CpuScenePass, SplitPassesAndShaderStencilLeaveTheSameMarks) {
    // A blended alpha writer whose vertex alpha crosses 1.0 marks only its
    // opaque pixels; a full-screen draw that needs the mark shows them.
    Scene scene = fixtures::quadScene();
    scene.meshes[0].vertices[0].colour[3] = 0.2f;
    scene.meshes[0].vertices[2].colour[3] = 1.0f;
    scene.meshes[0].vertices[1].colour[3] = 1.2f;
    scene.meshes[0].vertices[3].colour[3] = 1.2f;
    SceneMesh screen = scene.meshes[0];
    for (auto& v : screen.vertices) {
        v.position[0] *= 2.0f;
        v.position[1] *= 2.0f;
        v.position[2] = 0.9f;
    }
    scene.meshes.push_back(screen);
    scene.drawStates.push_back(markOverlay());
    CommandStream stream;
    fixtures::plainStream(stream, kW, kH);
    stream.rows[1].push_back(fixtures::quadDraw(1));
    DrawCommand full = fixtures::quadDraw(3);
    full.mesh = 1;
    full.tint = {0.0f, 1.0f, 0.0f, 1.0f};
    stream.rows[2].push_back(full);

    rhi::DeviceOptions off, on;
    off.stencilRefMode = rhi::StencilRefMode::Off;
    on.stencilRefMode = rhi::StencilRefMode::On;
    auto split = varnel::test::cpuDevice(off, 1);
    auto shader = varnel::test::cpuDevice(on, 1);
    ASSERT_FALSE(split->features().stencilRefFromShader);
    ASSERT_TRUE(shader->features().stencilRefFromShader);
    const Drawn a = draw(*split, scene, stream);
    const Drawn b = draw(*shader, scene, stream);
    EXPECT_EQ(a.colour, b.colour);
    // Some pixels are marked (green overlay), some are not; the background's
    // stencil clear of 128 is marked too.
    std::size_t marked = 0;
    for (std::size_t i = 0; i < std::size_t{kW} * kH; ++i) marked += half(a.colour, i, 4, 0) == 0.0f ? 1 : 0;
    EXPECT_GT(marked, 0u);
    EXPECT_LT(marked, std::size_t{kW} * kH);
}

TEST(CpuScenePass, CarSplitDrawsWhatTheWholePassesDraw) {
    // A car body part, half of it opaque, then a full-screen draw that needs
    // the mark: the split draws the same colour, reactive mask and marks.
    Scene scene = fixtures::carPartScene();
    scene.drawStates.push_back(markOverlay());
    CommandStream stream;
    fixtures::plainStream(stream, kW, kH);
    DrawCommand part;
    part.mesh = 1;
    part.indexCount = 48;
    part.material = 1;
    stream.rows[8].push_back(part);
    stream.litConstants.push_back({});
    DrawCommand full = fixtures::quadDraw(3);
    full.tint = {0.0f, 1.0f, 0.0f, 1.0f};
    stream.rows[13].push_back(full);
    for (auto& v : scene.meshes[0].vertices) {
        v.position[0] *= 2.0f;
        v.position[1] *= 2.0f;
        v.position[2] = 0.9f;
    }
    rhi::DeviceOptions off, on;
    on.carSplitSet = on.carSplit = true;
    auto whole = varnel::test::cpuDevice(off, 1);
    auto split = varnel::test::cpuDevice(on, 1);
    ASSERT_TRUE(split->features().carSplit);
    const Drawn a = draw(*whole, scene, stream);
    const Drawn b = draw(*split, scene, stream);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.reactive, b.reactive);
    // The overlay turns the opaque half green; the translucent half stays
    // unmarked and keeps its blend.
    const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) { return half(b.colour, y * kW + x, 4, c); };
    // (The opaque half is the lower one on the screen.)
    EXPECT_EQ(at(8, 5, 0), 0.0f);
    EXPECT_EQ(at(8, 5, 1), 1.0f);
    EXPECT_GT(at(8, 2, 0), 0.0f);
    EXPECT_NE(at(8, 2, 1), 1.0f);
}

TEST(ReadBack, SizesAndRefusals) {
    auto device = varnel::test::cpuDevice({}, 1);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA16F;
    d.width = 3;
    d.height = 2;
    d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    d.initialUse = rhi::UseRenderTarget;
    d.name = "small";
    auto texture = device->createTexture(d);
    EXPECT_EQ(readBackTexture(*device, *texture).size(), 48u);
    d.format = rhi::Format::D32;
    d.usage = rhi::UseDepthWrite | rhi::UseCopySource;
    d.initialUse = rhi::UseDepthWrite;
    auto depth = device->createTexture(d);
    EXPECT_THROW(readBackTexture(*device, *depth), rhi::Error);
    TextureReadBack kept;
    EXPECT_THROW(kept.read(*device, *depth), rhi::Error);
}

// A kept read-back answers what a fresh one does, picture after picture, for
// a texture that changed, a larger one and a smaller one after it.
TEST(ReadBack, AKeptReadBackReadsWhatAFreshOneDoes) {
    auto device = varnel::test::cpuDevice({}, 1);
    const auto cleared = [&device](std::uint32_t w, std::uint32_t h, float red) {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = w;
        d.height = h;
        d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
        d.initialUse = rhi::UseRenderTarget;
        auto texture = device->createTexture(d);
        const float colour[4] = {red, 0.5f, 0.25f, 1.0f};
        rhi::CommandList* list = device->createCommandList();
        list->clearColour(*texture, colour);
        device->waitIdle(device->submit(list));
        return texture;
    };
    TextureReadBack kept;
    const struct {
        std::uint32_t w, h;
        float red;
    } cases[] = {{5, 3, 1.0f}, {5, 3, 0.0f}, {17, 9, 0.75f}, {2, 2, 0.5f}};
    for (const auto& c : cases) {
        auto texture = cleared(c.w, c.h, c.red);
        const std::vector<std::uint8_t> fresh = readBackTexture(*device, *texture);
        const std::span<const std::uint8_t> again = kept.read(*device, *texture);
        ASSERT_EQ(again.size(), std::size_t{c.w} * c.h * 4);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), fresh.begin(), fresh.end())) << c.w << "x" << c.h;
        EXPECT_EQ(again[0], static_cast<std::uint8_t>(c.red * 255.0f + 0.5f));
    }
}

// An executor whose device was lost meanwhile goes without asking the
// device for a fence: a lost device refuses one, and a refusal escaping the
// destructor would end the program.
TEST(CpuScenePass, AnExecutorGoesQuietlyOnceItsDeviceIsLost) {
    auto device = varnel::test::cpuDevice({}, 1);
    const Scene scene = fixtures::quadScene();
    auto executor = std::make_unique<Executor>(*device, scene, 2);
    ASSERT_TRUE(device->removeDevice());
    EXPECT_THROW(device->signal(), rhi::Error);
    EXPECT_NO_THROW(executor.reset());
}

} // namespace
} // namespace varnel::render
