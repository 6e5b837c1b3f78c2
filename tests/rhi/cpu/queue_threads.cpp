// A device that runs its lists on its own thread, used as a program uses
// it: the caller writes an upload buffer and records the next picture while
// the device draws the last one, reads back what a fence says is done, asks
// the fences and the scopes' times, and presents through a swap chain that
// shows each picture once it is drawn (run under ThreadSanitizer by
// `tools/build.sh tsan`).

#include "fixture.hpp"
#include "rhi/cpu/internal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

TEST(CpuQueueThreads, PicturesDrawnBehindTheCallerAreTheOnesItAskedFor) {
    constexpr int kPictures = 40;
    constexpr std::uint32_t kSide = 64;
    DeviceOptions options;
    options.queued = true;
    Fixture f(4, options);
    Device& d = *f.device;
    auto colour = f.target(Format::RGBA8, kSide, kSide, "picture");
    const CopyLayout layout = d.copyLayout(Format::RGBA8, kSide, kSide, 0);
    // Two of each, as a program keeps one per picture in flight.
    std::shared_ptr<Buffer> uploads[2], readBacks[2];
    std::uint64_t fences[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        BufferDesc ud;
        ud.size = layout.offset + layout.bytes;
        ud.memory = MemoryKind::Upload;
        uploads[s] = d.createBuffer(ud, nullptr, 0);
        BufferDesc rd = ud;
        rd.memory = MemoryKind::Readback;
        readBacks[s] = d.createBuffer(rd, nullptr, 0);
    }
    std::vector<std::uint64_t> shown;
    SwapchainDesc sd;
    sd.width = kSide;
    sd.height = kSide;
    sd.bufferCount = 3;
    sd.sink = [&](std::uint64_t n, std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t* bytes) {
        std::uint32_t word;
        std::memcpy(&word, bytes, 4);
        shown.push_back(n * 1000 + word % 1000);
    };
    auto chain = makeSwapchain(d, sd);
    std::vector<ScopeTime> times;
    for (int i = 0; i < kPictures + 2; ++i) {
        const int s = i % 2;
        // The slot's last picture is done: its read-back holds that
        // picture's words, and its upload may be written again.
        if (fences[s] != 0) {
            d.waitIdle(fences[s]);
            const int was = i - 2;
            std::uint32_t word;
            std::memcpy(&word, readBacks[s]->mapped() + layout.offset + layout.rowPitch * (kSide - 1), 4);
            EXPECT_EQ(word, static_cast<std::uint32_t>(was * 7919 + 1)) << "picture " << was;
        }
        if (i >= kPictures) continue;
        std::uint8_t* up = uploads[s]->mapped() + layout.offset;
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                const auto word = static_cast<std::uint32_t>(i * 7919 + 1 + (x == 0 && y == kSide - 1 ? 0 : x + y));
                std::memcpy(up + layout.rowPitch * y + 4 * x, &word, 4);
            }
        Texture& back = *chain->backBuffer();
        CommandList* list = d.createCommandList();
        list->beginScope("picture");
        list->use(*colour, UseCopyDest, -1);
        list->copyBufferToTexture(*colour, 0, *uploads[s], layout, 0, 0);
        list->use(*colour, UseCopySource, -1);
        list->copyTextureToBuffer(*readBacks[s], layout, *colour, 0);
        list->use(back, UseCopyDest, -1);
        list->copyTexture(back, 0, 0, *colour, nullptr);
        list->use(back, UsePresent, -1);
        list->use(*colour, colour->desc().initialUse, -1);
        list->endScope();
        fences[s] = d.submit(list);
        chain->present(PresentMode::Immediate);
        chain->showFinished(false);
        (void)d.completedValue();
        times.clear();
        d.collectScopeTimes(times);
    }
    chain->showFinished(true);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kPictures)) << "each picture shown once";
    for (int i = 0; i < kPictures; ++i)
        EXPECT_EQ(shown[static_cast<std::size_t>(i)], static_cast<std::uint64_t>(i) * 1000 + (i * 7919 + 1) % 1000)
            << "in order, each its own picture";
}

} // namespace
} // namespace varnel::rhi::cpu::test
