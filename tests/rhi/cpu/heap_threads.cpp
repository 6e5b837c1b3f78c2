// The device's workers read the view heap while another thread writes other
// entries of it and makes and drops descriptor sets (run under
// ThreadSanitizer by `tools/build.sh tsan`).

#include "fixture.hpp"
#include "rhi/cpu/internal.hpp"
#include "scene.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

TEST(CpuDeviceThreads, WorkersReadTheHeapWhileAnotherThreadWritesIt) {
    Fixture f(4);
    Device& d = *f.device;
    auto source = f.target(Format::RGBA8, 16, 16, "source");
    auto target = f.target(Format::RGBA8, 64, 64, "target");
    f.clear(*source, 1, 0.5f, 0, 1);
    CommandList* list = d.createCommandList();
    list->use(*source, UseShaderRead, -1);
    d.submit(list);
    auto set = d.createDescriptorSet(1, "read");
    const std::int8_t all = -1;
    set->set(0, source.get(), all, false);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            auto other = d.createDescriptorSet(8, "other");
            for (std::uint32_t i = 0; i < 8; ++i) other->set(i, source.get(), all, false);
        }
    });
    const std::uint32_t index = set->baseIndex();
    const std::vector<Vertex> tri = {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}};
    for (int i = 0; i < 20; ++i)
        f.draw(target.get(), nullptr, f.pipeline("t-read-ps", Format::RGBA8), tri,
               [&](CommandList& l) { l.setConstants(0, &index, 1, 0); });
    stop = true;
    writer.join();
    EXPECT_TRUE(d.debugMessages().empty());
    EXPECT_EQ(f.read(*target)[0], 255);
}

TEST(CpuDeviceThreads, SharedAndRangedJobsInTurnEachDoTheirWorkOnce) {
    // Shared jobs (pieces claimed by whoever joins) and ranged ones back to
    // back, with nothing between them: a worker that wakes after a shared
    // job ended, or in the middle of one, joins what is running then or
    // nothing, and every piece of each job is done exactly once.
    Workers workers(8);
    std::vector<std::atomic<int>> done(64);
    for (int round = 0; round < 3000; ++round) {
        for (auto& d : done) d.store(0);
        std::atomic<std::uint32_t> next{0};
        const std::function<void(unsigned)> shared = [&](unsigned) {
            for (std::uint32_t i = next.fetch_add(1); i < 32; i = next.fetch_add(1)) done[i].fetch_add(1);
        };
        workers.share(shared);
        const std::function<void(unsigned, std::uint64_t, std::uint64_t)> ranged = [&](unsigned, std::uint64_t begin,
                                                                                       std::uint64_t end) {
            for (std::uint64_t i = begin; i < end; ++i) done[32 + i].fetch_add(1);
        };
        workers.run(32, ranged);
        for (std::size_t i = 0; i < done.size(); ++i)
            ASSERT_EQ(done[i].load(), 1) << "piece " << i << " round " << round;
    }
}

TEST(CpuDeviceThreads, TheSceneOnFourWorkers) { EXPECT_EQ(tools::drawScene(4).hash, 0xba94569af43b2cd7ull); }

} // namespace
} // namespace varnel::rhi::cpu::test
