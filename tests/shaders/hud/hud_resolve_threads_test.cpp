// The HUD layer's resolve on threads that meet it late: a thread's first
// resolve of a size another thread has resolved already allocates nothing
// (a device worker that takes its first resolve batch in a later picture
// makes no allocation in that picture) and gives the other thread's bits.
#include "rhi/cpu/kernels.hpp"
#include "shaders/cpu_kernels.hpp"
#include "support/allocation_count.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace varnel::shaders {
namespace {

// A 640 x 448 RGBA8 layer at heap index 3 and the resolve's constants.
class LayerContext final : public rhi::cpu::KernelContext {
public:
    // The constructor fills these bytes once, and levelTexels hands out a pointer into them, so
    // the context has to outlive every batch resolved against it.
    std::vector<std::uint8_t> layer = std::vector<std::uint8_t>(std::size_t{640} * 448 * 4);
    // Word 0 is the heap index that levelTexels and textureSize answer to. The constructor
    // overwrites words 1, 2 and 4; word 3 stays 0.
    std::uint32_t words[5] = {3, 0, 0, 0, 0};
    LayerContext(float width, float height) {
        const float L = 640.0f;
        // The constants travel as raw words, so the float's bits are copied: 1920.0f becomes
        // 0x44F00000, where a plain assignment would store the integer 1920.
        std::memcpy(&words[1], &width, 4);
        std::memcpy(&words[2], &height, 4);
        std::memcpy(&words[4], &L, 4);
        // The pattern repeats every 251 bytes, and a row is 2560 bytes, so each row starts 50
        // bytes further into it and neighbouring rows differ.
        for (std::size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<std::uint8_t>(i * 37 % 251);
    }
    std::uint32_t constant(std::uint8_t reg, std::uint32_t index) const override {
        return reg == 0 && index < 5 ? words[index] : 0u;
    }
    std::uint32_t readWord(std::uint8_t, std::uint64_t) const override { return 0; }
    void storeWord(std::uint8_t, std::uint64_t, std::uint32_t) const override {}
    std::uint32_t heapWord(std::uint32_t, std::uint64_t) const override { return 0; }
    void heapStoreWord(std::uint32_t, std::uint64_t, std::uint32_t) const override {}
    rhi::cpu::Float4 load(std::uint32_t, std::int32_t, std::int32_t, std::uint32_t) const override { return {}; }
    void store(std::uint32_t, std::int32_t, std::int32_t, const rhi::cpu::Float4&) const override {}
    rhi::cpu::LevelTexels levelTexels(std::uint32_t index) const override {
        if (index != 3) return {};
        rhi::cpu::LevelTexels l;
        l.data = layer.data();
        l.pitch = std::size_t{640} * 4;
        l.width = 640;
        l.height = 448;
        l.bytes = 4;
        l.format = rhi::Format::RGBA8;
        return l;
    }
    bool textureSize(std::uint32_t index, std::uint32_t, std::uint32_t& width, std::uint32_t& height,
                     std::uint32_t& levels) const override {
        width = index == 3 ? 640 : 0;
        height = index == 3 ? 448 : 0;
        levels = index == 3 ? 1 : 0;
        return index == 3;
    }
    // Like load above, the sampling calls give back nothing of the layer; its bytes reach a kernel
    // only through levelTexels.
    rhi::cpu::Float4 sample(std::uint32_t, std::uint32_t, float, float, float, float, float, float) const override {
        return {};
    }
    rhi::cpu::Float4 sampleLevel(std::uint32_t, std::uint32_t, float, float, float) const override { return {}; }
    void sampleLevels(std::uint32_t, std::uint32_t, const float*, const float*, float, std::uint32_t,
                      float (*)[16]) const override {}
};

TEST(HudResolveThreads, AThreadsFirstResolveOfAKnownSizeAllocatesNothing) {
    registerCpuKernels();
    const rhi::cpu::KernelInfo* kernel = rhi::cpu::findKernel("hud-ps-resolve-lean", rhi::cpu::Stage::Pixel);
    ASSERT_NE(kernel, nullptr);
    // Sizes whose layer is scaled up and down, the same batches on each thread.
    for (const auto& [w, h] : {std::pair{1920.0f, 1080.0f}, std::pair{1283.0f, 722.0f}, std::pair{427.0f, 240.0f}}) {
        SCOPED_TRACE(w);
        const LayerContext context(w, h);
        // With a null `allocations` the batches run uncounted. Otherwise the count covers only the
        // loop, not the thread's start, and `out` must already have its capacity because the
        // inserts fall inside it.
        const auto resolve = [&](std::vector<float>& out, std::uint64_t* allocations) {
            rhi::cpu::PixelBatch batch;
            if (allocations != nullptr) {
                (void)::varnel::test::takeAllocations();
                ::varnel::test::countAllocations(true);
            }
            // Six rows of six batches, each giving 4 channels of 16 floats: 36 x 64 = 2304 floats,
            // within the 4096 reserved.
            for (std::int32_t y = 0; y < 40; y += 7)
                for (std::int32_t x = 0; x + 16 <= 96; x += 16) {
                    // The offset moves the batches off the picture's corner: at 427 x 240 they
                    // start at (142, 60) and end by (237, 95), still inside.
                    batch.x = x + static_cast<std::int32_t>(w) / 3;
                    batch.y = y + static_cast<std::int32_t>(h) / 4;
                    batch.count = 16;
                    kernel->pixel(context, batch);
                    for (std::uint32_t c = 0; c < 4; ++c)
                        out.insert(out.end(), batch.colour[0][c], batch.colour[0][c] + 16);
                }
            if (allocations != nullptr) {
                ::varnel::test::countAllocations(false);
                *allocations = ::varnel::test::takeAllocations();
            }
        };
        // Room for every batch's colours before counting.
        std::vector<float> first, late;
        first.reserve(4096);
        late.reserve(4096);
        // Joining before the next thread starts makes the size already resolved when the late
        // thread, which is new, meets it.
        std::thread([&] { resolve(first, nullptr); }).join();
        // Starts at a nonzero value so that a count never written fails the check for 0.
        std::uint64_t allocations = 99;
        std::thread([&] { resolve(late, &allocations); }).join();
        EXPECT_EQ(allocations, 0u);
        ASSERT_EQ(first.size(), late.size());
        // Compares bits, not values: 0.0 and -0.0 would count as different.
        EXPECT_EQ(std::memcmp(first.data(), late.data(), first.size() * sizeof(float)), 0);
        // Two outputs of nothing but zeros would also match, so some colour must be nonzero.
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](float v) { return v != 0.0f; }));
    }
}

} // namespace
} // namespace varnel::shaders
