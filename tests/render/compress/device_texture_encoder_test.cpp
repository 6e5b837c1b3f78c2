// The GPU BC7 encoder: its runs and dispatches as a recording device sees
// them, its refusals and kept failure, a released device, an empty span, and
// on the CPU reference device the processor's own bytes, down to the disc
// races' whole scenes.
#include "render/compress/device_texture_encoder.hpp"
#include "render/compress/texture_compression.hpp"
#include "render/scene/texture_mips.hpp"

#include "render/disc_scenes.hpp"
#include "shaders/cpu_kernels.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace varnel::render {
namespace {

SceneTextureLevel levelOf(std::uint32_t width, std::uint32_t height, bool filled = true) {
    SceneTextureLevel level;
    level.width = width;
    level.height = height;
    if (filled) {
        level.texels.resize(std::size_t{width} * height);
        for (std::size_t i = 0; i < level.texels.size(); ++i)
            level.texels[i] = static_cast<std::uint32_t>(i * 2654435761u) ^ static_cast<std::uint32_t>(i << 3);
    }
    return level;
}

std::vector<const SceneTextureLevel*> referencesOf(const std::vector<SceneTextureLevel>& levels) {
    std::vector<const SceneTextureLevel*> out;
    for (const SceneTextureLevel& level : levels) out.push_back(&level);
    return out;
}

// An encoder over a recording device the test can read while the encoder holds it.
struct Recorded {
    varnel::test::RecordingDevice* device = nullptr;
    int made = 0;
    DeviceTextureEncoder encoder{"recorder", [this](const rhi::DeviceOptions& options) {
                                     EXPECT_EQ(options.adapter, "recorder");
                                     auto d = std::make_unique<varnel::test::RecordingDevice>();
                                     device = d.get();
                                     ++made;
                                     return std::unique_ptr<rhi::Device>(std::move(d));
                                 }};
};

std::vector<std::string> withPrefixes(const std::vector<std::string>& log,
                                      std::initializer_list<const char*> prefixes) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        for (const char* p : prefixes)
            if (line.rfind(p, 0) == 0) out.push_back(line);
    return out;
}

TEST(DeviceTextureEncoder, SixteenLevelsOfAFullRunThenTheNext) {
    Recorded r;
    EXPECT_EQ(r.encoder.maxLevelBlocks(), 4194240u);
    // 17 levels of 4,096 blocks (256 x 256 texels).
    const std::vector<SceneTextureLevel> levels(17, levelOf(256, 256));
    const auto out = r.encoder.encode(referencesOf(levels));
    ASSERT_EQ(out.size(), 17u);
    for (const auto& blocks : out) EXPECT_EQ(blocks.size(), 4096u * 16);
    ASSERT_NE(r.device, nullptr);
    const auto lines = withPrefixes(r.device->log, {"list.dispatch", "submit", "list.copyBuffer"});
    std::vector<std::string> expected(16, "list.dispatch 64 1 1");
    expected.push_back("list.copyBuffer bc7 encode readback 0 bc7 encode blocks 0 1048576");
    expected.push_back("submit 1");
    expected.push_back("list.dispatch 64 1 1");
    expected.push_back("list.copyBuffer bc7 encode readback 0 bc7 encode blocks 0 65536");
    expected.push_back("submit 2");
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(r.device->calls("submit").size(), 2u);
    // Each slot made its three buffers once, at the least capacity of 65,536 blocks.
    const auto buffers = r.device->calls("createBuffer");
    ASSERT_EQ(buffers.size(), 6u);
    for (const std::string& line : buffers)
        EXPECT_TRUE(line.find("4194304") != std::string::npos || line.find("1048576") != std::string::npos) << line;
    // The 16th level's constants: texels and bytes counted from the run's start.
    const auto constants = r.device->calls("list.setConstants");
    ASSERT_EQ(constants.size(), 17u);
    EXPECT_NE(constants[15].find(" 00000100 00000100 000f0000 000f0000 00000040 00001000"), std::string::npos)
        << constants[15];
    EXPECT_NE(constants[16].find(" 00000100 00000100 00000000 00000000 00000040 00001000"), std::string::npos)
        << constants[16];
}

TEST(DeviceTextureEncoder, ALevelPastOneDispatchFailsTheEncoderForGood) {
    Recorded r;
    const std::vector<SceneTextureLevel> small = {levelOf(8, 8)};
    EXPECT_EQ(r.encoder.encode(referencesOf(small)).size(), 1u);
    // 8,192 x 8,192 texels are 4,194,304 blocks; no texel is read before the refusal.
    const std::vector<SceneTextureLevel> huge = {levelOf(8, 8), levelOf(8192, 8192, false)};
    try {
        r.encoder.encode(referencesOf(huge));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "a texture level too large for one dispatch of the BC7 encoder (kMaxLevelBlocks)");
    }
    for (int i = 0; i < 2; ++i) {
        try {
            r.encoder.encode(referencesOf(small));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(
                e.what(),
                "the encoder: a texture level too large for one dispatch of the BC7 encoder (kMaxLevelBlocks)");
        }
        r.encoder.releaseDevice(); // frees what exists, keeps the failure
    }

    // A device that cannot be made.
    int tries = 0;
    DeviceTextureEncoder broken("none", [&](const rhi::DeviceOptions&) -> std::unique_ptr<rhi::Device> {
        ++tries;
        throw std::runtime_error("no adapter named none");
    });
    for (int i = 0; i < 2; ++i) {
        try {
            broken.encode(referencesOf(small));
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "the encoder's device: no adapter named none");
        }
    }
    EXPECT_EQ(tries, 1);
}

TEST(DeviceTextureEncoder, AnEmptySpanAndAReleasedDevice) {
    Recorded r;
    EXPECT_TRUE(r.encoder.encode({}).empty());
    ASSERT_EQ(r.made, 1);
    EXPECT_EQ(r.device->calls("computePipeline").size(), 1u);
    EXPECT_TRUE(r.device->calls("submit").empty());
    EXPECT_TRUE(r.device->calls("list.dispatch").empty());
    EXPECT_TRUE(r.device->calls("createBuffer").empty());

    // After a release the next encode makes a new device and pipeline.
    r.encoder.releaseDevice();
    const std::vector<SceneTextureLevel> levels = {levelOf(16, 8), levelOf(8, 4)};
    EXPECT_EQ(r.encoder.encode(referencesOf(levels)).size(), 2u);
    EXPECT_EQ(r.made, 2);
    EXPECT_EQ(r.device->calls("computePipeline").size(), 1u);
    EXPECT_EQ(r.device->calls("list.dispatch").size(), 2u);

    // A level holding more texels than its sides take copies only its own:
    // two million would run past the slot's four MiB of source.
    std::vector<SceneTextureLevel> longer = {levelOf(8, 8)};
    longer[0].texels.resize(2000000, 0xFFFFFFFFu);
    EXPECT_EQ(r.encoder.encode(referencesOf(longer)).at(0).size(), 4u * 16);
}

// A chain from 64 x 48 down to 1 x 1 of the processor's own kind.
SceneTexture chainTexture() {
    SceneTexture texture;
    texture.levels.push_back(levelOf(64, 48));
    while (texture.levels.back().width > 1 || texture.levels.back().height > 1)
        texture.levels.push_back(nextMipLevel(texture.levels.back()));
    return texture;
}

TEST(DeviceTextureEncoder, TheCpuDeviceGivesTheProcessorsBytes) {
    const SceneTexture texture = chainTexture();
    ASSERT_TRUE(compressible(texture));
    const SceneTexture processor = compressTexture(texture, {});
    int made = 0;
    DeviceTextureEncoder encoder("", [&](const rhi::DeviceOptions& options) {
        ++made;
        shaders::registerCpuKernels();
        return rhi::Device::create(rhi::builtInBackend(), options);
    });
    for (int round = 0; round < 2; ++round) {
        const auto out = encoder.encode(referencesOf(texture.levels));
        ASSERT_EQ(out.size(), texture.levels.size());
        for (std::size_t l = 0; l < out.size(); ++l) EXPECT_EQ(out[l], processor.levels[l].blocks) << "level " << l;
        encoder.releaseDevice();
    }
    EXPECT_EQ(made, 2);
}

TEST(DeviceTextureEncoder, BothDiscRacesCompressAsOnTheProcessor) {
    auto processor = fixtures::discRaceScenes(true);
    if (!processor) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto device = fixtures::discRaceScenes(true);
    shaders::registerCpuKernels(); // as the program does before it makes a device
    DeviceTextureEncoder encoder("");
    for (std::size_t r = 0; r < processor->size(); ++r) {
        SCOPED_TRACE((*processor)[r].name);
        Scene& a = (*processor)[r].scene;
        Scene& b = (*device)[r].scene;
        filterSceneTextures(a, 2);
        filterSceneTextures(b, 2);
        const auto candidates = static_cast<std::uint64_t>(
            std::count_if(b.pictures.begin(), b.pictures.end(), [](const SceneTexture& t) { return compressible(t); }));
        const TextureCompressionReport onProcessor = compressSceneTextures(a, {}, 2, nullptr, 0);
        // Batches of at most 64 KiB: several encodes, then the device released.
        const TextureCompressionReport onDevice = compressSceneTextures(b, {}, 2, &encoder, 64 * 1024);
        EXPECT_EQ(onDevice.gpuFailure, "");
        EXPECT_GT(candidates, 0u);
        EXPECT_EQ(onDevice.onGpu, candidates);
        EXPECT_EQ(onDevice.heldAsBc7, candidates);
        EXPECT_EQ(onProcessor.heldAsBc7, candidates);
        EXPECT_EQ(onDevice.bytesAfter, onProcessor.bytesAfter);
        ASSERT_EQ(a.pictures.size(), b.pictures.size());
        for (std::size_t t = 0; t < a.pictures.size(); ++t) {
            ASSERT_EQ(a.pictures[t].levels.size(), b.pictures[t].levels.size());
            for (std::size_t l = 0; l < a.pictures[t].levels.size(); ++l) {
                ASSERT_EQ(a.pictures[t].levels[l].blocks, b.pictures[t].levels[l].blocks)
                    << "texture " << t << " level " << l;
                ASSERT_EQ(a.pictures[t].levels[l].alphaPlane, b.pictures[t].levels[l].alphaPlane);
            }
        }
    }
}

} // namespace
} // namespace varnel::render
