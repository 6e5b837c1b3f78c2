// The runs of rows the workers claim for a draw drawn at once: every row
// once, in order, the runs within their bounds and shorter toward the end.

#include "rhi/cpu/row_runs.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::rhi::cpu {
namespace {

struct RowRunsCase {
    std::int32_t top, bottom;
    unsigned workers;
    std::int32_t longest, shortest;
};

TEST(CpuRowRuns, ClaimEveryRowOnceInOrderWithinTheirBoundsShorterTowardTheEnd) {
    const RowRunsCase cases[] = {
        {0, 447, 8, 32, 4},   // the race's 640 x 448 on 8 workers
        {0, 719, 8, 32, 4},   // 1280 x 720
        {0, 447, 1, 32, 4},   // one worker: long runs, shorter only at the end
        {5, 5, 8, 32, 4},     // one row
        {3, 21, 16, 32, 4},   // fewer rows than twice the workers
        {-40, 100, 3, 16, 1}, // rows above the target (a guard band) and runs of one
        {0, 99, 0, 8, 20},    // no workers taken as one; shortest over longest taken as longest
    };
    for (const RowRunsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.top << ".." << c.bottom << ", " << c.workers << " workers");
        RowRuns runs(c.top, c.bottom, c.workers, c.longest, c.shortest);
        const std::int32_t longest = c.longest, shortest = std::min(c.shortest, c.longest);
        std::int32_t expected = c.top, previous = longest;
        std::vector<std::int32_t> lengths;
        for (std::int32_t first = 0, end = 0; runs.claim(first, end);) {
            ASSERT_EQ(first, expected) << "a row left out or claimed twice";
            ASSERT_GT(end, first);
            const std::int32_t length = end - first;
            EXPECT_LE(length, longest);
            // Only the last run may be shorter than the shortest.
            if (end <= c.bottom) {
                EXPECT_GE(length, shortest);
            }
            EXPECT_LE(length, previous) << "a run longer than the one before it";
            previous = length;
            lengths.push_back(length);
            expected = end;
        }
        EXPECT_EQ(expected, c.bottom + 1) << "rows left unclaimed";
        std::int32_t first = 0, end = 0;
        EXPECT_FALSE(runs.claim(first, end)) << "a claim after the last row";
        // With more rows than the workers' share the last runs are the shortest.
        if (c.workers > 1 && c.bottom - c.top + 1 >= 2 * longest * static_cast<std::int32_t>(c.workers)) {
            EXPECT_LE(lengths.back(), shortest);
        }
    }
}

} // namespace
} // namespace varnel::rhi::cpu
