// The device's workers take shared jobs posted back to back, microseconds
// apart while they are still awake and long after they have gone to sleep:
// every piece is done once, the job's every call has returned when share()
// does, and no job is missed (run under ThreadSanitizer by
// `tools/build.sh tsan`).

#include "rhi/cpu/internal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

TEST(CpuWorkersThreads, JobsPostedAwakeAndAsleepAreDoneWholeBeforeShareReturns) {
    constexpr std::uint64_t kItems = 256;
    struct Case {
        const char* name;
        unsigned workers;
        int jobs;
        std::chrono::microseconds gap; // between one job's return and the next post
    };
    const Case cases[] = {
        {"back to back", 8, 400, std::chrono::microseconds(0)},
        {"past the workers' watch", 8, 12, std::chrono::microseconds(3000)},
        {"more workers than cores", 16, 200, std::chrono::microseconds(0)},
        {"two workers", 2, 200, std::chrono::microseconds(50)},
    };
    for (const Case& c : cases) {
        Workers workers(c.workers);
        std::vector<std::atomic<int>> done(kItems);
        std::atomic<int> inside{0}, stillInside{0};
        const std::function<void(unsigned, std::uint64_t, std::uint64_t)> job = [&](unsigned, std::uint64_t begin,
                                                                                    std::uint64_t end) {
            inside.fetch_add(1);
            for (std::uint64_t i = begin; i < end; ++i) done[i].fetch_add(1);
            // Long enough that the workers awake join in.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
            while (std::chrono::steady_clock::now() < until) {}
            inside.fetch_sub(1);
        };
        int wrong = 0;
        for (int j = 0; j < c.jobs; ++j) {
            for (auto& d : done) d.store(0);
            workers.run(kItems, job);
            if (inside.load() != 0) stillInside.fetch_add(1);
            for (const auto& d : done) wrong += d.load() != 1 ? 1 : 0;
            if (c.gap.count() > 0) std::this_thread::sleep_for(c.gap);
        }
        EXPECT_EQ(wrong, 0) << c.name << ": pieces done by none or by several";
        EXPECT_EQ(stillInside.load(), 0) << c.name << ": share returned while a call of its job ran";
    }
}

} // namespace
} // namespace varnel::rhi::cpu::test
