// Workers claiming runs of rows at once each get their own: every row goes
// to one of them (run under ThreadSanitizer by `tools/build.sh tsan`).

#include "rhi/cpu/row_runs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

TEST(CpuRowRunsThreads, WorkersClaimingAtOnceTakeEveryRowOnce) {
    constexpr std::int32_t kRows = 20000;
    constexpr unsigned kClaimers = 8;
    RowRuns runs(0, kRows - 1, kClaimers, 32, 1);
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> taken(kClaimers);
    std::vector<std::thread> claimers;
    for (unsigned w = 0; w < kClaimers; ++w)
        claimers.emplace_back([&runs, &mine = taken[w], w] {
            for (std::int32_t first = 0, end = 0; runs.claim(w, first, end);) mine.emplace_back(first, end);
        });
    for (std::thread& t : claimers) t.join();
    std::vector<int> claims(kRows, 0);
    for (const auto& mine : taken)
        for (const auto& [first, end] : mine)
            for (std::int32_t y = first; y < end; ++y) ++claims[static_cast<std::size_t>(y)];
    std::size_t wrong = 0;
    for (int n : claims) wrong += n != 1 ? 1u : 0u;
    EXPECT_EQ(wrong, 0u) << "rows claimed by none or by several";
}

} // namespace
} // namespace varnel::rhi::cpu::test
