// The scene pixel kernel called directly on a context of the test's own:
// a texture's texels read in place (mipTexels) give the bits of the same
// texels read one at a time through load, for random textures (powers of
// two and not, cut, with an alpha plane or without, full chains), every wrap
// mode, the filters, the fixed level and anisotropic reads, and random
// coordinates and footprints (NaN and infinities among them).
#include "render/execute/pipelines.hpp"
#include "render/frame/command_stream.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "shaders/cpu_kernels.hpp"
#include "shaders/scene/scene_lanes.hpp"

#include <cstddef>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace varnel::shaders {
namespace {

using rhi::cpu::Float4;
using rhi::cpu::PixelBatch;

std::uint32_t floatWord(float f) {
    std::uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// One texture of the draw: its levels' texels, RGBA8 (colour) or R8 (the
// alpha plane).
struct TestTexture {
    std::uint32_t width = 0, height = 0, bytes = 4;
    std::vector<std::vector<std::uint8_t>> levels;
};

// The scene set at heap index 0: the material at [0], the camera at [2],
// the colour texture at [6] and its alpha plane at [7].
class PathContext final : public rhi::cpu::KernelContext {
public:
    std::uint32_t material[12]{};
    std::uint32_t root[12]{};
    TestTexture colour, alpha;
    bool inPlace = false;
    // The lit constants' and the camera's words (empty: the defaults below),
    // and whether the environment picture reads as a function of (u, v).
    std::vector<std::uint32_t> lit, camera;
    bool environment = false;

    std::uint32_t constant(std::uint8_t reg, std::uint32_t index) const override {
        return reg == 0 && index < 12 ? root[index] : 0u;
    }
    std::uint32_t readWord(std::uint8_t, std::uint64_t) const override { return 0; }
    void storeWord(std::uint8_t, std::uint64_t, std::uint32_t) const override {}
    std::uint32_t heapWord(std::uint32_t index, std::uint64_t byteOffset) const override {
        if (index == 0 && byteOffset % 4 == 0 && byteOffset / 4 < 12) return material[byteOffset / 4];
        if (index == 3 && !lit.empty()) return byteOffset / 4 < lit.size() ? lit[byteOffset / 4] : 0u;
        // The lit constants: four lights, their directions, colours and the
        // ambient all 0.5 (no environment picture).
        if (index == 3) return floatWord(0.5f);
        if (index == 2 && byteOffset / 4 < camera.size()) return camera[byteOffset / 4];
        return 0; // the camera: fog off
    }
    void heapStoreWord(std::uint32_t, std::uint64_t, std::uint32_t) const override {}
    Float4 load(std::uint32_t index, std::int32_t x, std::int32_t y, std::uint32_t mip) const override {
        const TestTexture* t = texture(index);
        std::uint32_t w = 0, h = 0;
        if (t == nullptr || mip >= t->levels.size()) return {};
        size(*t, mip, w, h);
        if (x < 0 || y < 0 || static_cast<std::uint32_t>(x) >= w || static_cast<std::uint32_t>(y) >= h) return {};
        const std::uint8_t* at =
            t->levels[mip].data() + (std::size_t{static_cast<std::uint32_t>(y)} * w + x) * t->bytes;
        if (t->bytes == 1) return {static_cast<float>(at[0]) / 255.0f, 0.0f, 0.0f, 1.0f};
        return {static_cast<float>(at[0]) / 255.0f, static_cast<float>(at[1]) / 255.0f,
                static_cast<float>(at[2]) / 255.0f, static_cast<float>(at[3]) / 255.0f};
    }
    rhi::cpu::LevelTexels mipTexels(std::uint32_t index, std::uint32_t mip) const override {
        const TestTexture* t = texture(index);
        if (!inPlace || t == nullptr || mip >= t->levels.size()) return {};
        rhi::cpu::LevelTexels l;
        size(*t, mip, l.width, l.height);
        l.data = t->levels[mip].data();
        l.bytes = t->bytes;
        l.pitch = std::size_t{l.width} * t->bytes;
        l.format = t->bytes == 1 ? rhi::Format::R8 : rhi::Format::RGBA8;
        return l;
    }
    void store(std::uint32_t, std::int32_t, std::int32_t, const Float4&) const override {}
    bool textureSize(std::uint32_t index, std::uint32_t mip, std::uint32_t& width, std::uint32_t& height,
                     std::uint32_t& levels) const override {
        const TestTexture* t = texture(index);
        width = height = levels = 0;
        if (t == nullptr || mip >= t->levels.size()) return false;
        size(*t, mip, width, height);
        levels = static_cast<std::uint32_t>(t->levels.size());
        return true;
    }
    Float4 sample(std::uint32_t, std::uint32_t, float, float, float, float, float, float) const override { return {}; }
    Float4 sampleLevel(std::uint32_t, std::uint32_t, float u, float v, float) const override {
        if (!environment) return {};
        return {u, v, u * v, 0.5f - v};
    }
    void sampleLevels(std::uint32_t sampler, std::uint32_t index, const float* u, const float* v, float level,
                      std::uint32_t count, float (*out)[16]) const override {
        for (std::uint32_t i = 0; i < count; ++i) {
            const Float4 c = sampleLevel(sampler, index, u[i], v[i], level);
            out[0][i] = c.x;
            out[1][i] = c.y;
            out[2][i] = c.z;
            out[3][i] = c.w;
        }
    }

private:
    const TestTexture* texture(std::uint32_t index) const {
        if (index == 6) return &colour;
        if (index == 7 && !alpha.levels.empty()) return &alpha;
        return nullptr;
    }
    static void size(const TestTexture& t, std::uint32_t mip, std::uint32_t& w, std::uint32_t& h) {
        w = std::max(1u, t.width >> mip);
        h = std::max(1u, t.height >> mip);
    }
};

TestTexture randomTexture(std::mt19937& random, std::uint32_t width, std::uint32_t height, std::uint32_t bytes) {
    TestTexture t;
    t.width = width;
    t.height = height;
    t.bytes = bytes;
    for (std::uint32_t w = width, h = height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        std::vector<std::uint8_t> level(std::size_t{w} * h * bytes);
        for (std::uint8_t& b : level) b = static_cast<std::uint8_t>(random());
        t.levels.push_back(std::move(level));
        if (w == 1 && h == 1) break;
    }
    return t;
}

// A row's lights, `lights` of them and environment mode `mode`, with
// random ambient, directions and colours, and the camera's fog on for
// half the draws.
void randomLightsAndFog(PathContext& k, std::mt19937& random, std::uint32_t lights, std::uint32_t mode) {
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const auto at = [](std::size_t offset) { return offset / 4; };
    k.lit.assign(sizeof(render::LitConstants) / 4, 0u);
    k.lit[at(offsetof(render::LitConstants, litLightCount))] = lights;
    k.lit[at(offsetof(render::LitConstants, environmentMode))] = mode;
    k.environment = random() % 4 != 0;
    for (std::uint32_t q = 0; q < 4; ++q) {
        k.lit[at(offsetof(render::LitConstants, rtAmbient)) + q] = floatWord(uniform(0.0f, 0.5f));
        for (std::uint32_t l = 0; l < 4; ++l) {
            k.lit[at(offsetof(render::LitConstants, rtLightDirections)) + l * 4 + q] = floatWord(uniform(-1.0f, 1.0f));
            k.lit[at(offsetof(render::LitConstants, rtLightColours)) + l * 4 + q] = floatWord(uniform(0.0f, 2.0f));
        }
    }
    k.camera.assign(sizeof(render::StreamCamera) / 4, 0u);
    if (random() % 2 == 0) {
        k.camera[at(offsetof(render::StreamCamera, fogStart))] = floatWord(uniform(-1.0f, 0.5f));
        k.camera[at(offsetof(render::StreamCamera, fogEnd))] = floatWord(uniform(-0.5f, 2.0f));
        k.camera[at(offsetof(render::StreamCamera, fogOn))] = floatWord(1.0f);
        k.camera[at(offsetof(render::StreamCamera, fogColour))] = static_cast<std::uint32_t>(random());
    }
}

float wordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// The batch shaded with the texels read through load and read in place:
// the same bits of colour 0 and the same discards.
::testing::AssertionResult sameBitsBothWays(const rhi::cpu::KernelInfo& kernel, PathContext& k,
                                            const PixelBatch& batch) {
    PixelBatch byLoad = batch, inPlace = batch;
    k.inPlace = false;
    kernel.pixel(k, byLoad);
    k.inPlace = true;
    kernel.pixel(k, inPlace);
    for (std::uint32_t q = 0; q < 4; ++q)
        for (std::uint32_t j = 0; j < batch.count; ++j)
            if (floatWord(inPlace.colour[0][q][j]) != floatWord(byLoad.colour[0][q][j]))
                return ::testing::AssertionFailure()
                       << "component " << q << " pixel " << j << ": bits " << floatWord(inPlace.colour[0][q][j])
                       << " in place, " << floatWord(byLoad.colour[0][q][j]) << " through load";
    if (inPlace.discard != byLoad.discard) return ::testing::AssertionFailure() << "the discards differ";
    return ::testing::AssertionSuccess();
}

TEST(SceneTexelPaths, TexelsReadInPlaceGiveTheBitsOfLoad) {
    registerCpuKernels();
    const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel("scene-world-ps", rhi::cpu::Stage::Pixel);
    ASSERT_NE(kernel, nullptr);
    std::mt19937 random(60);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const std::uint32_t sizes[] = {1, 3, 4, 7, 8, 12, 16, 33, 64};
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 3.0e9f, 0.0f};
    std::uint32_t aniso = 0, lit = 0;
    for (int c = 0; c < 600; ++c) {
        PathContext k;
        const std::uint32_t w = sizes[random() % 9], h = sizes[random() % 9];
        k.colour = randomTexture(random, w, h, 4);
        if (random() % 3 == 0) k.alpha = randomTexture(random, w, h, 1);
        std::uint32_t* m = k.material;
        m[1] =
            1u | (random() % 2) << 5 | (random() % 2) << 6 | (random() % 2) << 7 | (random() % 3 == 0 ? 0u : 1u << 12);
        m[2] = random() % 4;
        m[3] = random() % 4;
        const auto region = [&](std::uint32_t size) {
            const std::uint32_t lo = random() % size, hi = random() % size;
            return lo | hi << 16;
        };
        m[4] = region(w);
        m[5] = region(h);
        m[6] = random() % 8;
        if (random() % 5 == 0) m[7] = floatWord(uniform(-1.0f, 6.0f));
        m[9] = 1; // alpha from the texel
        if (random() % 3 == 0) {
            // A cut: the stored texels a part of a whole twice or four times as large.
            const std::uint32_t wholeW = w * (1u + random() % 4), wholeH = h * (1u + random() % 4);
            m[10] = (random() % (wholeW - w + 1)) | (random() % (wholeH - h + 1)) << 16;
            m[11] = wholeW | wholeH << 16;
        }
        aniso += (m[1] >> 12) & 1;
        PixelBatch batch;
        batch.count = rhi::cpu::kPixelBatch;
        for (std::uint32_t j = 0; j < batch.count; ++j) {
            batch.varyings[0][j] = uniform(-3.0f, 3.0f);
            batch.varyings[1][j] = uniform(-3.0f, 3.0f);
            for (std::uint32_t q = 2; q < 6; ++q) batch.varyings[q][j] = 1.0f;
            const float scale = std::exp2(uniform(-10.0f, 1.0f));
            for (std::uint32_t q = 0; q < 2; ++q) {
                batch.ddx[q][j] = uniform(-1.0f, 1.0f) * scale;
                batch.ddy[q][j] = uniform(-1.0f, 1.0f) * scale * (random() % 4 == 0 ? 1.0e-3f : 1.0f);
            }
            if (random() % 40 == 0) batch.varyings[random() % 2][j] = odd[random() % 5];
            if (random() % 40 == 0) batch.ddx[random() % 2][j] = odd[random() % 5];
            batch.varyings[9][j] = batch.varyings[12][j] = 1.0f;                                 // the motion's w
            for (std::uint32_t q = 13; q < 16; ++q) batch.varyings[q][j] = uniform(-1.0f, 1.0f); // the normal
        }
        // A third of the batches keep one footprint a group of four: its
        // pixels read their level together.
        if (c % 3 == 1)
            for (std::uint32_t j = 0; j < batch.count; ++j)
                for (std::uint32_t q = 0; q < 2; ++q) {
                    batch.ddx[q][j] = batch.ddx[q][j & ~3u];
                    batch.ddy[q][j] = batch.ddy[q][j & ~3u];
                }
        // The lanes' body (no lights), and the lit loop (a lit row) on every
        // fourth.
        if (c % 4 == 3) {
            k.root[3] = 2;
            ++lit;
        }
        for (std::uint32_t q = 4; q < 8; ++q) k.root[q] = floatWord(1.0f);
        ASSERT_TRUE(sameBitsBothWays(*kernel, k, batch))
            << "case " << c << " (" << w << " x " << h << ", flags " << m[1] << ", wraps " << m[2] << " " << m[3]
            << ", fixed " << wordFloat(m[7]) << ")";
    }
    EXPECT_GT(aniso, 300u);
    EXPECT_GT(lit, 100u);
}

// A draw's set-up prepared once (the device's prepare, the levels it holds
// kept from batch to batch) gives each batch the bits of the set-up the
// kernel finds for that batch alone: every scene body, random textures
// read in place or through load, mip chains, anisotropic and fixed levels,
// lit rows; later batches reach levels earlier ones held and others.
TEST(SceneTexelPaths, APreparedDrawGivesTheBitsOfEachBatchsOwnSetUp) {
    registerCpuKernels();
    const char* const names[] = {"scene-world-ps", "scene-sref-ps", "scene-lit-ps", "scene-halo-ps", "scene-glare-ps"};
    std::mt19937 random(6062);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const std::uint32_t sizes[] = {1, 3, 8, 12, 33, 64};
    for (int c = 0; c < 150; ++c) {
        const char* name = names[static_cast<std::size_t>(c) % 5];
        const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel(name, rhi::cpu::Stage::Pixel);
        ASSERT_NE(kernel, nullptr) << name;
        ASSERT_NE(kernel->prepare, nullptr) << name;
        PathContext k;
        k.inPlace = random() % 2 == 0;
        const std::uint32_t w = sizes[random() % 6], h = sizes[random() % 6];
        k.colour = randomTexture(random, w, h, 4);
        if (random() % 3 == 0) k.alpha = randomTexture(random, w, h, 1);
        std::uint32_t* m = k.material;
        m[1] = (random() % 5 != 0 ? 1u : 0u) | (random() % 2) << 5 | (random() % 2) << 6 | 1u << 7 |
               (random() % 2) << 10 | (random() % 2) << 12;
        m[2] = random() % 4;
        m[3] = random() % 4;
        m[4] = (random() % w) | (random() % w) << 16;
        m[5] = (random() % h) | (random() % h) << 16;
        m[6] = random() % 8;
        if (random() % 5 == 0) m[7] = floatWord(uniform(-1.0f, 6.0f));
        m[8] = static_cast<std::uint32_t>(random() % 2) | static_cast<std::uint32_t>(random() % 256) << 8;
        m[9] = static_cast<std::uint32_t>(random() % 4);
        const std::uint32_t kinds[] = {0, 2, 7};
        k.root[3] = kinds[random() % 3];
        k.root[9] = static_cast<std::uint32_t>(random() % 4);
        for (std::uint32_t q = 4; q < 8; ++q) k.root[q] = floatWord(uniform(0.0f, 2.0f));
        k.environment = random() % 2 == 0;
        alignas(64) unsigned char state[rhi::cpu::kPixelStateBytes];
        kernel->prepare(k, state);
        for (int round = 0; round < 6; ++round) {
            PixelBatch batch{};
            batch.count = 1u + static_cast<std::uint32_t>(random() % rhi::cpu::kPixelBatch);
            for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j) {
                batch.varyings[0][j] = uniform(-3.0f, 3.0f);
                batch.varyings[1][j] = uniform(-3.0f, 3.0f);
                for (std::uint32_t q = 2; q < 6; ++q) batch.varyings[q][j] = uniform(0.0f, 1.2f);
                // Each round's footprints about one size, the rounds' over the chain.
                const float scale = std::exp2(uniform(-1.0f, 1.0f) - static_cast<float>(round) * 1.5f);
                for (std::uint32_t q = 0; q < 2; ++q) {
                    batch.ddx[q][j] = uniform(-1.0f, 1.0f) * scale;
                    batch.ddy[q][j] = uniform(-1.0f, 1.0f) * scale * (random() % 3 == 0 ? 0.1f : 1.0f);
                }
                for (std::uint32_t q = 7; q < 13; ++q) batch.varyings[q][j] = uniform(0.5f, 2.0f);   // the motion
                for (std::uint32_t q = 13; q < 16; ++q) batch.varyings[q][j] = uniform(-1.0f, 1.0f); // the normal
            }
            PixelBatch own = batch, prepared = batch;
            prepared.prepared = state;
            kernel->pixel(k, own);
            kernel->pixel(k, prepared);
            ASSERT_EQ(prepared.discard, own.discard) << name << ", case " << c << ", round " << round;
            for (std::uint32_t target = 0; target < 4; ++target)
                for (std::uint32_t q = 0; q < 4; ++q)
                    for (std::uint32_t j = 0; j < batch.count; ++j) {
                        if ((own.discard & (1u << j)) != 0) continue;
                        ASSERT_EQ(floatWord(prepared.colour[target][q][j]), floatWord(own.colour[target][q][j]))
                            << name << ", case " << c << ", round " << round << ", target " << target << ", component "
                            << q << ", pixel " << j;
                    }
            for (std::uint32_t j = 0; j < batch.count; ++j) {
                if ((own.discard & (1u << j)) == 0) {
                    ASSERT_EQ(prepared.stencilRef[j], own.stencilRef[j]) << name << ", case " << c;
                }
            }
        }
    }
}

// Anisotropic reads of levels read in place take their probes eight at a
// time in AVX2 where the processor has it (a batch's packed across its
// pixels), else four at a time; through load, one at a time. Each way
// gives the same bits for every probe count, wrap, size, level format and
// alpha plane, at the chain's end and off the level's bounds, NaN,
// infinite and huge coordinates and footprints at the rules' edges among
// them.
TEST(SceneTexelPaths, AnisotropicProbesInLanesGiveTheBitsOfProbesOneByOne) {
    registerCpuKernels();
    const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel("scene-world-ps", rhi::cpu::Stage::Pixel);
    ASSERT_NE(kernel, nullptr);
    struct Case {
        const char* what;
        std::uint32_t width, height, colourBytes, alphaBytes; // alphaBytes 0: no alpha plane
        std::uint32_t wrapU, wrapV, maxLevel;
        float stretch;            // the footprint's longer axis over its shorter
        float sizeLog2;           // the longer axis in level-0 texels, log2
        bool cut = false;         // the stored texels a part of a larger whole
        float reach = 3.0f;       // coordinates in [-reach, reach]
        std::uint32_t region = 0; // both axes' region words (0: random inside the size)
        bool square = false;      // the two axes of one length along the texture's (one probe)
        bool edge = false;        // coordinates at the bounds' edge of a level (its probes either side)
    };
    std::vector<Case> cases = {
        {"RGBA8 with an R8 alpha plane, repeat, one probe", 64, 64, 4, 1, 0, 0, 7, 1.0f, 2.0f, false, 3.0f, 0, true},
        {"RGBA8 with an R8 alpha plane, about one probe", 64, 64, 4, 1, 0, 0, 7, 1.0f, 2.0f},
        {"RGBA8 with an R8 alpha plane, repeat, three probes", 64, 64, 4, 1, 0, 0, 7, 2.5f, 3.0f},
        {"RGBA8 with an R8 alpha plane, repeat, four probes", 64, 32, 4, 1, 0, 0, 7, 4.0f, 4.0f},
        {"RGBA8 with an R8 alpha plane, repeat, seven probes", 32, 64, 4, 1, 0, 0, 7, 6.3f, 3.5f},
        {"RGBA8 with an R8 alpha plane, repeat, sixteen probes", 64, 64, 4, 1, 0, 0, 7, 40.0f, 5.0f},
        {"RGBA8 with an RGBA8 alpha plane, clamp", 32, 32, 4, 4, 1, 1, 7, 9.0f, 4.0f},
        {"R8 colour without a plane, clamp to a region", 16, 16, 1, 0, 2, 2, 7, 5.0f, 2.0f},
        {"R8 colour with an R8 plane, the region's mask", 16, 16, 1, 1, 3, 3, 7, 13.0f, 3.0f},
        {"RGBA8 alone, repeat across sizes not powers of two", 12, 33, 4, 0, 0, 0, 7, 11.0f, 2.5f},
        {"RGBA8 with an R8 plane, clamp and region, odd sizes", 7, 5, 4, 1, 1, 2, 7, 3.0f, 1.5f},
        {"the region's mask on odd sizes", 12, 20, 4, 1, 3, 3, 7, 8.0f, 2.0f},
        // At level 1 the whole is 3 x 3 and the region [2, 3] reaches past it.
        {"a region past a smaller level's size", 7, 7, 4, 1, 2, 2, 7, 3.0f, 3.0f, false, 3.0f, 6u | 4u << 16},
        {"a cut of a larger whole", 16, 8, 4, 1, 0, 1, 7, 6.0f, 3.0f, true},
        {"the chain's last level (footprint past the chain)", 8, 8, 4, 1, 0, 0, 7, 4.0f, 9.0f},
        {"the last level the material allows", 64, 64, 4, 1, 0, 0, 2, 4.0f, 6.5f},
        {"between the last two levels", 16, 16, 4, 1, 0, 0, 7, 2.0f, 3.6f},
        {"a one-texel texture", 1, 1, 4, 0, 0, 0, 7, 16.0f, 1.0f},
        {"coordinates far off, some past the bounds", 64, 64, 4, 1, 0, 0, 7, 16.0f, 4.0f, false, 4.0e7f},
        {"probes either side of the bounds' edge", 64, 32, 4, 1, 0, 0, 7, 16.0f, 5.0f, false, 3.0f, 0, false, true},
        {"probes either side of the bounds' edge, past a one-level chain", 64, 64, 4, 1, 0, 0, 0, 16.0f, 12.0f, false,
         3.0f, 0, false, true},
        {"few probes either side of the bounds' edge", 32, 64, 4, 0, 1, 0, 7, 3.0f, 3.0f, false, 3.0f, 0, false, true},
    };
    // Every probe count from two to sixteen (the lanes' groups full, part
    // full and one probe past them), on each level format.
    const std::uint32_t formats[][2] = {{4, 1}, {4, 0}, {1, 1}, {4, 4}};
    for (std::uint32_t probes = 2; probes <= 16; ++probes) {
        const std::uint32_t* format = formats[probes % 4];
        cases.push_back({"every probe count", 32, 24, format[0], format[1], probes % 3, 0, 7,
                         static_cast<float>(probes) - 0.5f, 2.0f + static_cast<float>(probes % 3)});
    }
    // Coordinates a probe of which may read inside one level and outside
    // the next finer, and ones no probe reads inside of.
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         1.0e30f,
                         -3.0e9f,
                         2.0e7f,
                         3.0e7f,
                         -2.5e7f};
    std::mt19937 random(6060);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const bool avx2 = rhi::cpu::lanes::processorHasAvx2();
    for (const Case& c : cases) {
        PathContext k;
        k.colour = randomTexture(random, c.width, c.height, c.colourBytes);
        if (c.alphaBytes != 0) k.alpha = randomTexture(random, c.width, c.height, c.alphaBytes);
        std::uint32_t* m = k.material;
        m[1] = 1u | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 12;
        m[2] = c.wrapU;
        m[3] = c.wrapV;
        const auto region = [&](std::uint32_t size) { return (random() % size) | (random() % size) << 16; };
        m[4] = c.region != 0 ? c.region : region(c.width);
        m[5] = c.region != 0 ? c.region : region(c.height);
        m[6] = c.maxLevel;
        m[9] = 1; // alpha from the texel
        const std::uint32_t wholeW = c.cut ? c.width * 3 : c.width, wholeH = c.cut ? c.height * 2 : c.height;
        if (c.cut) {
            m[10] = c.width | (c.height / 2) << 16;
            m[11] = wholeW | wholeH << 16;
        }
        for (std::uint32_t q = 4; q < 8; ++q) k.root[q] = floatWord(1.0f);
        for (int round = 0; round < 16; ++round) {
            PixelBatch batch;
            batch.count = rhi::cpu::kPixelBatch;
            // An edge case's batch: every pixel at the edge on one axis and
            // side, its longer axis along that axis pointing out (the first
            // probes inside, the last outside).
            const std::uint32_t edgeAxis = random() % 2;
            const float edgeSign = random() % 2 == 0 ? 1.0f : -1.0f;
            for (std::uint32_t j = 0; j < batch.count; ++j) {
                batch.varyings[0][j] = uniform(-c.reach, c.reach);
                batch.varyings[1][j] = uniform(-c.reach, c.reach);
                if (round % 4 == 3 && j % 3 == 0) batch.varyings[j % 2][j] = odd[random() % std::size(odd)];
                if (c.edge) {
                    // 10^9 texels of a level on one axis, give or take a
                    // few of the coordinate's steps, either sign.
                    const std::uint32_t axis = edgeAxis;
                    const float size = static_cast<float>(axis == 0 ? wholeW : wholeH);
                    const std::uint32_t level = c.maxLevel == 0 ? 0u : static_cast<std::uint32_t>(random() % 5);
                    float at = 1.0e9f / (size * std::exp2(-static_cast<float>(level)));
                    for (int steps = static_cast<int>(random() % 9) - 4; steps != 0; steps += steps > 0 ? -1 : 1)
                        at = std::nextafter(at, steps > 0 ? 2.0e9f : 0.0f);
                    batch.varyings[axis][j] = edgeSign * at;
                }
                if (round % 4 == 1) {
                    // On a texel's centre of a level (an odd count's middle
                    // probe reads there, its floors whole numbers).
                    const float level = std::exp2(static_cast<float>(random() % 4));
                    const float w = static_cast<float>(c.cut ? c.width * 3 : c.width) / level;
                    const float h = static_cast<float>(c.cut ? c.height * 2 : c.height) / level;
                    batch.varyings[0][j] = (std::floor(batch.varyings[0][j] * w) + 0.5f) / w;
                    batch.varyings[1][j] = (std::floor(batch.varyings[1][j] * h) + 0.5f) / h;
                }
                for (std::uint32_t q = 2; q < 6; ++q) batch.varyings[q][j] = 1.0f;
                batch.varyings[9][j] = batch.varyings[12][j] = 1.0f;
                // The longer axis at a random angle, the shorter across it,
                // on ddx or ddy; its length within a quarter of a level.
                const float angle = uniform(0.0f, 6.2831853f);
                const float major = std::exp2(c.sizeLog2 + uniform(-0.25f, 0.25f));
                const float minor = c.square ? major : major / (c.stretch * uniform(0.97f, 1.03f));
                const float ca = c.square ? 1.0f : std::cos(angle), sa = c.square ? 0.0f : std::sin(angle);
                const bool alongX = random() % 2 == 0;
                const float w = static_cast<float>(wholeW), h = static_cast<float>(wholeH);
                float(*const longer)[rhi::cpu::kPixelBatch] = alongX ? batch.ddx : batch.ddy;
                float(*const shorter)[rhi::cpu::kPixelBatch] = alongX ? batch.ddy : batch.ddx;
                longer[0][j] = major * ca / w;
                longer[1][j] = major * sa / h;
                shorter[0][j] = -minor * sa / w;
                shorter[1][j] = minor * ca / h;
                if (c.edge) {
                    const float size[2] = {w, h};
                    longer[edgeAxis][j] = edgeSign * major / size[edgeAxis];
                    longer[1 - edgeAxis][j] = 0.0f;
                    shorter[edgeAxis][j] = 0.0f;
                    shorter[1 - edgeAxis][j] = minor / size[1 - edgeAxis];
                }
                if (round % 4 == 2 && j % 3 == 0) {
                    // Footprints at the rules' edges: no shorter axis (the
                    // most probes), one too short to divide by, none at
                    // all, a NaN or infinite component, one too long.
                    const float nan = std::numeric_limits<float>::quiet_NaN(),
                                inf = std::numeric_limits<float>::infinity();
                    const float edges[][2] = {{0.0f, 0.0f}, {1.0e-40f, 0.0f}, {nan, 0.0f}, {inf, 0.0f}, {0.0f, -inf}};
                    const std::size_t e = random() % (std::size(edges) + 2);
                    if (e < std::size(edges)) {
                        shorter[0][j] = edges[e][0];
                        shorter[1][j] = edges[e][1];
                    } else if (e == std::size(edges)) {
                        longer[0][j] = longer[1][j] = shorter[0][j] = shorter[1][j] = 0.0f;
                    } else {
                        longer[0][j] = 1.0e30f;
                    }
                }
            }
            // In AVX2 and SSE2; the batch's pixels in lanes (their probes
            // packed across them) and pixel by pixel.
            for (const bool wide : {true, false})
                for (const bool batched : {true, false}) {
                    if (wide && !avx2) continue;
                    rhi::cpu::lanes::setProcessorAvx2(wide);
                    scene::setSceneLanes(batched);
                    const ::testing::AssertionResult same = sameBitsBothWays(*kernel, k, batch);
                    rhi::cpu::lanes::setProcessorAvx2(true);
                    scene::setSceneLanes(true);
                    ASSERT_TRUE(same) << c.what << " (" << c.colourBytes << " and " << c.alphaBytes
                                      << " bytes, stretch " << c.stretch << "): round " << round
                                      << (wide ? ", AVX2" : ", SSE2") << (batched ? ", batched" : ", pixel by pixel");
                }
        }
    }
    if (!avx2) GTEST_SKIP() << "the processor has no AVX2: the reads eight at a time are not checked";
}

// Reads without anisotropy of levels read in place take a group of eight
// pixels at a time in AVX2 where they all read one level with one filter,
// else four at a time; through load, one at a time. Each way gives the same
// bits for every level format and alpha plane, wrap, filter pair, fixed
// level and cut, with the groups' footprints shared or not, pixels the
// batch does not keep, short batches, footprints either side of the
// levels' bounds and the magnifying filter's, coordinates on texel centres
// and NaN, infinite and huge ones.
TEST(SceneTexelPaths, PlainReadsInLanesGiveTheBitsOfReadsOneByOne) {
    registerCpuKernels();
    const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel("scene-world-ps", rhi::cpu::Stage::Pixel);
    ASSERT_NE(kernel, nullptr);
    struct Case {
        const char* what;
        std::uint32_t width, height, colourBytes, alphaBytes; // alphaBytes 0: no alpha plane
        std::uint32_t wrapU, wrapV, filters;                  // filters: bit 0 magnifying, bit 1 minifying linear
        bool mips = true;
        float fixed = 0.0f; // the level the game fixes (0: the footprint's)
        bool cut = false;   // the stored texels a part of a larger whole
        std::uint32_t maxLevel = 7;
    };
    const std::vector<Case> cases = {
        {"RGBA8 alone, repeat, bilinear", 64, 64, 4, 0, 0, 0, 3},
        {"RGBA8 with an R8 plane, repeat, bilinear", 64, 32, 4, 1, 0, 0, 3},
        {"RGBA8 with an R8 plane, nearest", 32, 64, 4, 1, 0, 0, 0},
        {"RGBA8 with an R8 plane, nearest up close, bilinear far", 64, 64, 4, 1, 0, 0, 2},
        {"RGBA8 with an R8 plane, bilinear up close, nearest far", 64, 64, 4, 1, 1, 0, 1},
        {"RGBA8 with an RGBA8 plane, clamp", 32, 32, 4, 4, 1, 1, 3},
        {"R8 colour alone, clamp to a region", 16, 16, 1, 0, 2, 2, 3},
        {"R8 colour with an R8 plane, the region's mask, nearest", 16, 16, 1, 1, 3, 3, 0},
        {"sizes not powers of two, repeat", 12, 33, 4, 1, 0, 0, 3},
        {"odd sizes, clamp and region, nearest", 7, 5, 4, 1, 1, 2, 0},
        {"the region's mask on odd sizes", 12, 20, 4, 1, 3, 3, 3},
        {"no chain", 64, 64, 4, 1, 0, 0, 3, false},
        {"the last level the material allows", 64, 64, 4, 1, 0, 0, 3, true, 0.0f, false, 2},
        {"a fixed level, bilinear", 64, 64, 4, 1, 0, 1, 3, true, 2.3f},
        {"a fixed level below 0, nearest", 32, 32, 4, 0, 0, 0, 2, true, -0.5f},
        {"a cut of a larger whole", 16, 8, 4, 1, 0, 1, 3, true, 0.0f, true},
        {"a one-texel texture", 1, 1, 4, 1, 0, 0, 3},
        {"a two-by-one texture", 2, 1, 4, 0, 1, 0, 3},
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, inf, -inf, 1.0e30f, -3.0e9f, 2.0e7f, -2.5e7f, 0.0f, -0.0f};
    std::mt19937 random(6061);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const bool avx2 = rhi::cpu::lanes::processorHasAvx2();
    for (const Case& c : cases) {
        PathContext k;
        k.colour = randomTexture(random, c.width, c.height, c.colourBytes);
        if (c.alphaBytes != 0) k.alpha = randomTexture(random, c.width, c.height, c.alphaBytes);
        std::uint32_t* m = k.material;
        m[1] = 1u | (c.filters & 1u) << 5 | (c.filters >> 1 & 1u) << 6 | (c.mips ? 1u << 7 : 0u);
        m[2] = c.wrapU;
        m[3] = c.wrapV;
        const auto region = [&](std::uint32_t size) { return (random() % size) | (random() % size) << 16; };
        m[4] = region(c.width);
        m[5] = region(c.height);
        m[6] = c.maxLevel;
        m[7] = floatWord(c.fixed);
        m[9] = 1; // alpha from the texel
        const std::uint32_t wholeW = c.cut ? c.width * 3 : c.width, wholeH = c.cut ? c.height * 2 : c.height;
        if (c.cut) {
            m[10] = c.width | (c.height / 2) << 16;
            m[11] = wholeW | wholeH << 16;
        }
        for (std::uint32_t q = 4; q < 8; ++q) k.root[q] = floatWord(1.0f);
        const float w = static_cast<float>(wholeW), h = static_cast<float>(wholeH);
        for (int round = 0; round < 24; ++round) {
            PixelBatch batch;
            const std::uint32_t counts[] = {16, 16, 16, 13, 9, 8, 5, 1};
            batch.count = counts[round % 8];
            if (round % 3 == 2) batch.kept = static_cast<std::uint32_t>(random());
            // The footprint: about a level's, in level-0 texels (rounds 0 to
            // 11, a group of eight sharing it on even rounds), else each
            // group's on a bound of the levels (a squared length of 2, 8,
            // 32, ...: 2^k texels along both u and v) or on the magnifying
            // filter's (1 along u), its u a few steps either side.
            const float shared = std::exp2(uniform(-1.0f, 4.5f));
            float boundU[2], boundV[2];
            for (std::uint32_t g = 0; g < 2; ++g) {
                const bool magnifying = random() % 4 == 0;
                const float side = magnifying ? 1.0f : std::exp2(static_cast<float>(random() % 6));
                boundU[g] = side / w;
                boundV[g] = magnifying ? 0.0f : side / h;
                for (int steps = static_cast<int>(random() % 5) - 2; steps != 0; steps += steps > 0 ? -1 : 1)
                    boundU[g] = std::nextafter(boundU[g], steps > 0 ? 1.0f : 0.0f);
            }
            for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j) {
                batch.varyings[0][j] = uniform(-3.0f, 3.0f);
                batch.varyings[1][j] = uniform(-3.0f, 3.0f);
                if (round % 4 == 1) {
                    // On a texel's centre of a level.
                    const float level = std::exp2(static_cast<float>(random() % 4));
                    batch.varyings[0][j] = (std::floor(batch.varyings[0][j] * w / level) + 0.5f) * level / w;
                    batch.varyings[1][j] = (std::floor(batch.varyings[1][j] * h / level) + 0.5f) * level / h;
                }
                if (round % 4 == 3 && j % 3 == 0) batch.varyings[j % 2][j] = odd[random() % std::size(odd)];
                for (std::uint32_t q = 2; q < 6; ++q) batch.varyings[q][j] = 1.0f;
                batch.varyings[9][j] = batch.varyings[12][j] = 1.0f;
                // The longer side on ddx or ddy, the other shorter.
                const bool alongX = random() % 2 == 0;
                float(*const longer)[rhi::cpu::kPixelBatch] = alongX ? batch.ddx : batch.ddy;
                float(*const shorter)[rhi::cpu::kPixelBatch] = alongX ? batch.ddy : batch.ddx;
                if (round < 12) {
                    const float length = round % 2 == 0 ? shared : std::exp2(uniform(-1.0f, 4.5f));
                    longer[0][j] = length / w;
                    longer[1][j] = 0.0f;
                    shorter[0][j] = 0.0f;
                    shorter[1][j] = length * uniform(0.0f, 1.0f) / h;
                } else {
                    longer[0][j] = boundU[j / 8];
                    longer[1][j] = boundV[j / 8];
                    shorter[0][j] = boundU[j / 8] * 0.5f;
                    shorter[1][j] = 0.0f;
                }
                if (round % 6 == 5 && j % 4 == 1) shorter[random() % 2][j] = odd[random() % 4];
            }
            for (const bool wide : {true, false}) {
                if (wide && !avx2) continue;
                rhi::cpu::lanes::setProcessorAvx2(wide);
                const ::testing::AssertionResult same = sameBitsBothWays(*kernel, k, batch);
                rhi::cpu::lanes::setProcessorAvx2(true);
                ASSERT_TRUE(same) << c.what << ": round " << round << (wide ? ", AVX2" : ", SSE2");
            }
        }
    }
    if (!avx2) GTEST_SKIP() << "the processor has no AVX2: the reads eight at a time are not checked";
}

// The scene bodies shaded in lanes and pixel by pixel: the same bits of every
// output a pixel keeps, for random rows lit by up to four lights or not,
// with and without an environment, textured or not, every alpha source,
// test and discard, the constant colour and fog, normals of every length
// (zero, NaN and infinities among them), and pixels the device marks as
// failing already.
// The motion target eight lanes at a time in AVX2 and four at a time in
// SSE2: hand-worked motions (where the point was over where it is, in
// halves of the screen; 0 where either w is 0, -0 too; NaN through a NaN
// w), then the same bits both ways for random positions with zeros, NaNs,
// infinities and the tiniest and largest w among them.
TEST(SceneTexelPaths, MotionEightLanesAtATimeGivesTheBitsOfFour) {
    registerCpuKernels();
    const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel("scene-world-ps", rhi::cpu::Stage::Pixel);
    ASSERT_NE(kernel, nullptr);
    PathContext k; // untextured, no test: every pixel kept
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Worked {
        float cx, cy, cw, px, py, pw, mx, my;
    };
    const Worked worked[] = {
        {1.0f, 1.0f, 2.0f, 3.0f, 1.0f, 4.0f, 0.125f, 0.125f}, {2.0f, -2.0f, 4.0f, 2.0f, 2.0f, 1.0f, 0.75f, -1.25f},
        {5.0f, 5.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},     {5.0f, 5.0f, 1.0f, 1.0f, 1.0f, -0.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, nan, 1.0f, 1.0f, 1.0f, nan, nan},
    };
    std::mt19937 random(6062);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float odd[] = {nan, inf, -inf, 0.0f, -0.0f, 1.0e-40f, 3.0e38f, -1.0e-30f};
    const bool avx2 = rhi::cpu::lanes::processorHasAvx2();
    for (int round = 0; round < 200; ++round) {
        PixelBatch batch;
        batch.count =
            round % 4 == 0 ? 1u + static_cast<std::uint32_t>(random() % rhi::cpu::kPixelBatch) : rhi::cpu::kPixelBatch;
        for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j) {
            for (std::uint32_t q = 0; q < 16; ++q) batch.varyings[q][j] = uniform(0.5f, 1.5f);
            for (std::uint32_t q = 7; q < 13; ++q)
                batch.varyings[q][j] = random() % 6 == 0 ? odd[random() % std::size(odd)] : uniform(-3.0f, 3.0f);
        }
        if (round == 0)
            for (std::uint32_t j = 0; j < std::size(worked); ++j) {
                const Worked& w = worked[j];
                const float v[6] = {w.cx, w.cy, w.cw, w.px, w.py, w.pw};
                for (std::uint32_t q = 0; q < 6; ++q) batch.varyings[7 + q][j] = v[q];
            }
        PixelBatch four = batch, eight = batch;
        rhi::cpu::lanes::setProcessorAvx2(false);
        kernel->pixel(k, four);
        rhi::cpu::lanes::setProcessorAvx2(true);
        kernel->pixel(k, eight);
        if (round == 0)
            for (std::uint32_t j = 0; j < std::size(worked); ++j)
                for (std::uint32_t q = 0; q < 2; ++q) {
                    const float want = q == 0 ? worked[j].mx : worked[j].my;
                    EXPECT_EQ(floatWord(four.colour[1][q][j]), floatWord(want)) << "worked case " << j << " axis " << q;
                }
        for (std::uint32_t j = 0; j < batch.count; ++j)
            for (std::uint32_t q = 0; q < 2; ++q)
                ASSERT_EQ(floatWord(eight.colour[1][q][j]), floatWord(four.colour[1][q][j]))
                    << "round " << round << " pixel " << j << " axis " << q;
    }
    if (!avx2) GTEST_SKIP() << "the processor has no AVX2: eight lanes at a time are not checked";
}

TEST(SceneTexelPaths, LanesGiveTheBitsOfPixelByPixel) {
    registerCpuKernels();
    const char* const names[] = {"scene-world-ps", "scene-sref-ps", "scene-lit-ps"};
    const rhi::cpu::KernelInfo* kernels[3];
    for (std::uint32_t n = 0; n < 3; ++n) {
        kernels[n] = rhi::cpu::findKernel(names[n], rhi::cpu::Stage::Pixel);
        ASSERT_NE(kernels[n], nullptr) << names[n];
    }
    std::mt19937 random(6061);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         0.0f,
                         -0.0f,
                         1.0e-30f};
    // Colours and alphas past the usual: NaN, infinities, zeros of both
    // signs, negative and huge, and alphas either side of the console's
    // steps (127.5 / 128 is the first step of 1.0; 2.0 and past it cap).
    const float oddColours[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                0.0f,
                                -0.0f,
                                -1.0f,
                                1.0e30f,
                                127.5f / 128.0f,
                                std::nextafter(127.5f / 128.0f, 0.0f),
                                0.5f / 128.0f,
                                std::nextafter(0.5f / 128.0f, 0.0f),
                                2.0f,
                                2.5f};
    std::uint32_t litRows = 0, environments = 0, drops = 0;
    for (int c = 0; c < 800; ++c) {
        const std::uint32_t which = static_cast<std::uint32_t>(c) % 3;
        PathContext k;
        k.inPlace = random() % 2 == 0;
        const std::uint32_t size = 1u + random() % 16;
        k.colour = randomTexture(random, size, size, 4);
        std::uint32_t* m = k.material;
        m[1] = (random() % 4 != 0 ? 1u : 0u) | (random() % 2) << 2 | (random() % 2) << 5 | (random() % 2) << 6 |
               (random() % 2) << 10;
        m[8] = static_cast<std::uint32_t>(random() % 2) | static_cast<std::uint32_t>(random() % 8) << 1 |
               static_cast<std::uint32_t>(random() % 256) << 8;
        m[9] = static_cast<std::uint32_t>(random() % 4) | (random() % 2) << 3 |
               static_cast<std::uint32_t>(random() % 256) << 8;
        const std::uint32_t kinds[] = {0, 1, 2, 3, 7};
        k.root[3] = kinds[random() % 5];
        k.root[9] = static_cast<std::uint32_t>(random() % 16);
        for (std::uint32_t q = 4; q < 8; ++q) k.root[q] = floatWord(uniform(0.0f, 2.0f));
        const std::uint32_t lights = static_cast<std::uint32_t>(random() % 6); // past four reads four
        const std::uint32_t mode = static_cast<std::uint32_t>(random() % 7);
        randomLightsAndFog(k, random, lights, mode);
        const bool lit = (k.root[3] == 2 || k.root[3] == 3 || k.root[3] == 7) && lights != 0 && which != 1;
        litRows += lit;
        environments += lit && mode >= 1 && mode <= 5 && k.environment;
        PixelBatch batch;
        batch.count = random() % 3 == 0 ? 1u + static_cast<std::uint32_t>(random() % rhi::cpu::kPixelBatch)
                                        : rhi::cpu::kPixelBatch;
        for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j) {
            batch.varyings[0][j] = uniform(-2.0f, 2.0f);
            batch.varyings[1][j] = uniform(-2.0f, 2.0f);
            for (std::uint32_t q = 2; q < 6; ++q)
                batch.varyings[q][j] =
                    random() % 25 == 0 ? oddColours[random() % std::size(oddColours)] : uniform(0.0f, 1.2f);
            batch.varyings[6][j] = random() % 40 == 0 ? odd[random() % 3] : uniform(-0.5f, 1.5f); // the fog's depth
            for (std::uint32_t q = 0; q < 2; ++q) {
                batch.ddx[q][j] = uniform(-0.1f, 0.1f);
                batch.ddy[q][j] = uniform(-0.1f, 0.1f);
            }
            for (std::uint32_t q = 7; q < 13; ++q) batch.varyings[q][j] = uniform(0.5f, 2.0f); // the motion
            for (std::uint32_t q = 13; q < 16; ++q)
                batch.varyings[q][j] = random() % 20 == 0 ? odd[random() % 6] : uniform(-2.0f, 2.0f); // the normal
            if (random() % 10 == 0)
                for (std::uint32_t q = 13; q < 16; ++q) batch.varyings[q][j] = 0.0f;
        }
        PixelBatch one = batch;
        // A third of the lane batches have pixels that failed their tests
        // already (PixelBatch::kept): the pixels kept give the same bits.
        const std::uint32_t kept = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) : batch.kept;
        scene::setSceneLanes(false);
        kernels[which]->pixel(k, one);
        scene::setSceneLanes(true);
        drops += one.discard != 0;
        // In eight lanes at a time (AVX2) and four.
        for (const bool wide : {true, false}) {
            if (wide && !rhi::cpu::lanes::processorHasAvx2()) continue;
            PixelBatch lanes = batch;
            lanes.kept = kept;
            rhi::cpu::lanes::setProcessorAvx2(wide);
            kernels[which]->pixel(k, lanes);
            rhi::cpu::lanes::setProcessorAvx2(true);
            const char* how = wide ? ", eight lanes" : ", four lanes";
            ASSERT_EQ(lanes.discard & kept, one.discard & kept) << "case " << c << how;
            for (std::uint32_t j = 0; j < batch.count; ++j) {
                if ((one.discard & (1u << j)) != 0 || (kept & (1u << j)) == 0) continue;
                const auto same = [&](std::uint32_t target, std::uint32_t q) {
                    return floatWord(lanes.colour[target][q][j]) == floatWord(one.colour[target][q][j]);
                };
                for (std::uint32_t q = 0; q < 4; ++q)
                    ASSERT_TRUE(same(0, q)) << "case " << c << how << " pixel " << j << " colour " << q;
                for (std::uint32_t q = 0; q < 4; ++q)
                    ASSERT_TRUE(same(1, q)) << "case " << c << how << " pixel " << j << " motion " << q;
                ASSERT_TRUE(same(2, 0)) << "case " << c << how << " pixel " << j << " reactive";
                if (which == 1) {
                    ASSERT_EQ(lanes.stencilRef[j], one.stencilRef[j]) << "case " << c << how << " pixel " << j;
                }
                if (which == 2) {
                    for (std::uint32_t q = 0; q < 4; ++q)
                        ASSERT_TRUE(same(3, q)) << "case " << c << how << " pixel " << j;
                }
            }
        }
    }
    EXPECT_GT(litRows, 150u);
    EXPECT_GT(environments, 50u);
    EXPECT_GT(drops, 100u);
}

} // namespace
} // namespace varnel::shaders

namespace varnel::shaders {
namespace {

// Each scene pixel kernel names the varyings its draw reads (KernelInfo::
// reads, by its prepared set-up): a batch whose other varyings, and their
// derivatives, hold NaN gives the same bits as one holding them all, pixel
// by pixel and in lanes, over random materials, rows, lights, fog and tests.
TEST(SceneTexelPaths, VaryingsADrawDoesNotReadChangeNothing) {
    registerCpuKernels();
    const char* const names[] = {"scene-lean-ps",    "scene-world-nd-ps", "scene-sref-ps", "scene-halo-ps",
                                 "scene-glare-ps",   "scene-lit-ps",      "scene-obj-ps",  "scene-rt-ps",
                                 "scene-rt-hits-ps", "scene-obj-rt-ps"};
    constexpr std::size_t kKernels = sizeof names / sizeof names[0];
    std::mt19937 random(6063);
    const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // How often each varying went unread: every one of the scene's is read
    // by some draws and left by others.
    std::uint32_t unread[rhi::cpu::kMaxVaryings]{}, readCount[rhi::cpu::kMaxVaryings]{};
    for (int c = 0; c < 1200; ++c) {
        const char* name = names[static_cast<std::size_t>(c) % kKernels];
        const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel(name, rhi::cpu::Stage::Pixel);
        ASSERT_NE(kernel, nullptr) << name;
        ASSERT_NE(kernel->reads, nullptr) << name;
        PathContext k;
        k.inPlace = random() % 2 == 0;
        const std::uint32_t size = 1u + random() % 16;
        k.colour = randomTexture(random, size, size, 4);
        std::uint32_t* m = k.material;
        m[1] = (random() % 3 != 0 ? 1u : 0u) | (random() % 2) << 2 | (random() % 2) << 5 | (random() % 2) << 6 |
               (random() % 2) << 7 | (random() % 2) << 10 | (random() % 4 == 0 ? 1u : 0u) << 12;
        m[6] = random() % 4;
        m[8] = static_cast<std::uint32_t>(random() % 2) | static_cast<std::uint32_t>(random() % 8) << 1 |
               static_cast<std::uint32_t>(random() % 256) << 8;
        m[9] = static_cast<std::uint32_t>(random() % 4) | (random() % 2) << 3 |
               static_cast<std::uint32_t>(random() % 256) << 8;
        const std::uint32_t kinds[] = {0, 1, 2, 3, 7};
        k.root[3] = kinds[random() % 5];
        k.root[9] = static_cast<std::uint32_t>(random() % 16);
        for (std::uint32_t q = 4; q < 8; ++q) k.root[q] = floatWord(uniform(0.0f, 2.0f));
        const std::uint32_t lights = static_cast<std::uint32_t>(random() % 3);
        const std::uint32_t mode = static_cast<std::uint32_t>(random() % 7);
        randomLightsAndFog(k, random, lights, mode);
        alignas(64) unsigned char state[rhi::cpu::kPixelStateBytes];
        kernel->prepare(k, state);
        const std::uint32_t reads = kernel->reads(k, state);
        PixelBatch whole;
        whole.prepared = state;
        whole.count = random() % 3 == 0 ? 1u + static_cast<std::uint32_t>(random() % rhi::cpu::kPixelBatch)
                                        : rhi::cpu::kPixelBatch;
        for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j) {
            for (std::uint32_t q = 0; q < rhi::cpu::kMaxVaryings; ++q) {
                whole.varyings[q][j] = uniform(-2.0f, 2.0f);
                whole.ddx[q][j] = uniform(-0.1f, 0.1f);
                whole.ddy[q][j] = uniform(-0.1f, 0.1f);
            }
            for (std::uint32_t q = 2; q < 6; ++q) whole.varyings[q][j] = uniform(0.0f, 1.2f);  // the colour
            for (std::uint32_t q = 7; q < 13; ++q) whole.varyings[q][j] = uniform(0.5f, 2.0f); // the motion
        }
        PixelBatch some = whole;
        for (std::uint32_t q = 0; q < rhi::cpu::kMaxVaryings; ++q) {
            const bool read = (reads & (1u << q)) != 0;
            ++(read ? readCount : unread)[q];
            if (read) continue;
            for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j)
                some.varyings[q][j] = some.ddx[q][j] = some.ddy[q][j] = nan;
        }
        for (const bool lanes : {false, true}) {
            PixelBatch a = whole, b = some;
            scene::setSceneLanes(lanes);
            kernel->pixel(k, a);
            kernel->pixel(k, b);
            scene::setSceneLanes(true);
            ASSERT_EQ(b.discard, a.discard) << name << ", case " << c;
            for (std::uint32_t j = 0; j < a.count; ++j) {
                if ((a.discard & (1u << j)) != 0) continue;
                for (std::uint32_t target = 0; target < 4; ++target)
                    for (std::uint32_t q = 0; q < 4; ++q)
                        ASSERT_EQ(floatWord(b.colour[target][q][j]), floatWord(a.colour[target][q][j]))
                            << name << ", case " << c << (lanes ? ", lanes" : ", pixel by pixel") << ", target "
                            << target << ", component " << q << ", pixel " << j << ", reads 0x" << std::hex << reads;
                ASSERT_EQ(b.stencilRef[j], a.stencilRef[j]) << name << ", case " << c;
            }
        }
    }
    // The scene's varyings: the coordinates, colour, depth, motion and
    // normal (0 to 15), the light passed on (16 to 19); each read by some
    // draws, and all but the colour and the motion left by others.
    for (std::uint32_t q = 0; q < 20; ++q) EXPECT_GT(readCount[q], 20u) << "varying " << q;
    for (std::uint32_t q : {0u, 1u, 6u, 13u, 14u, 15u, 16u, 19u}) EXPECT_GT(unread[q], 20u) << "varying " << q;
}

} // namespace
} // namespace varnel::shaders
