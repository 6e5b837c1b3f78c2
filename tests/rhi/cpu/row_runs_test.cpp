// The runs of rows the workers claim for a draw drawn at once: every row
// once, in order, the runs within their bounds and shorter toward the end
// of each worker's stretch of rows.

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

// One worker claiming alone takes its own stretch, then the next ones in
// turn: every row in order.
TEST(CpuRowRuns, ClaimEveryRowOnceInOrderWithinTheirBoundsShorterTowardEachStretchsEnd) {
    const RowRunsCase cases[] = {
        {0, 447, 8, 32, 4},   // the race's 640 x 448 on 8 workers
        {0, 719, 8, 32, 4},   // 1280 x 720
        {0, 447, 1, 32, 4},   // one worker: long runs, shorter only at the end
        {5, 5, 8, 32, 4},     // one row
        {3, 21, 16, 32, 4},   // fewer rows than twice the workers
        {-40, 100, 3, 16, 1}, // rows above the target (a guard band) and runs of one
        {0, 99, 0, 8, 20},    // no workers taken as one; shortest over longest taken as longest
        {0, 4, 16, 32, 4},    // fewer rows than workers: most stretches empty
    };
    for (const RowRunsCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "rows " << c.top << ".." << c.bottom << ", " << c.workers << " workers");
        RowRuns runs(c.top, c.bottom, c.workers, c.longest, c.shortest);
        const std::int32_t longest = c.longest, shortest = std::min(c.shortest, c.longest);
        const std::int32_t rows = c.bottom - c.top + 1;
        const std::int32_t stretches = static_cast<std::int32_t>(std::max(c.workers, 1u));
        // The first row of each stretch past the first, and the end.
        std::vector<std::int32_t> cuts;
        for (std::int32_t w = 1; w <= stretches; ++w) cuts.push_back(c.top + rows * w / stretches);
        std::size_t stretch = 0;
        std::int32_t expected = c.top, previous = longest, last = 0;
        for (std::int32_t first = 0, end = 0; runs.claim(0, first, end);) {
            ASSERT_EQ(first, expected) << "a row left out or claimed twice";
            ASSERT_GT(end, first);
            while (first >= cuts[stretch]) {
                // A stretch's last run is the shortest.
                EXPECT_LE(last, shortest) << "the end of the stretch before row " << first;
                ++stretch;
                previous = longest;
            }
            ASSERT_LE(end, cuts[stretch]) << "a run across the end of a stretch";
            const std::int32_t length = end - first;
            EXPECT_LE(length, longest);
            // Only a stretch's last run may be shorter than the shortest.
            if (end < cuts[stretch]) {
                EXPECT_GE(length, shortest);
            }
            EXPECT_LE(length, previous) << "a run longer than the one before it in its stretch";
            previous = last = length;
            expected = end;
        }
        EXPECT_EQ(expected, c.bottom + 1) << "rows left unclaimed";
        EXPECT_LE(last, shortest);
        std::int32_t first = 0, end = 0;
        EXPECT_FALSE(runs.claim(0, first, end)) << "a claim after the last row";
        EXPECT_FALSE(runs.claim(5, first, end)) << "another worker's claim after the last row";
    }
}

} // namespace
} // namespace varnel::rhi::cpu
