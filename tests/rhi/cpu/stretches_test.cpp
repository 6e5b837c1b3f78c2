// Items claimed in stretches: each worker's own stretch from its front,
// then what is left of the next ones', every item once.

#include "rhi/cpu/stretches.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace varnel::rhi::cpu {
namespace {

struct StretchCase {
    const char* what;
    std::uint64_t count;
    unsigned workers;
    // Stretches cut by the caller (begin, end) a worker; none: near-equal ones.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> cuts;
    // The workers claiming, in turn, until every item is claimed.
    std::vector<unsigned> turns;
    std::uint64_t length; // a claim's length asked for (0 and past the end are kept within [1, left])
};

TEST(CpuStretches, EachWorkerTakesItsOwnStretchFromTheFrontThenTheNextOnesLeft) {
    const StretchCase cases[] = {
        {"workers in turn", 100, 4, {}, {0, 1, 2, 3}, 3},
        {"one worker takes every stretch in order", 100, 4, {}, {2}, 7},
        {"a late worker finds its stretch taken", 64, 8, {}, {0, 1, 2, 3, 4, 5, 6, 0, 1, 7}, 4},
        {"fewer items than workers", 3, 8, {}, {7, 0, 5}, 1},
        {"lengths of 0 and past the end", 37, 3, {}, {1, 2, 0}, 0},
        {"a length past every stretch", 37, 3, {}, {1, 0}, 1000},
        {"no items", 0, 4, {}, {0}, 1},
        {"no workers taken as one", 10, 0, {}, {0, 3}, 4},
        {"more workers than the most taken as the most", 40, 40, {}, {0, 17, 15, 31}, 1},
        {"cut stretches, some empty", 50, 5, {{0, 20}, {20, 20}, {20, 21}, {21, 50}, {50, 50}}, {4, 1, 0, 3, 2}, 2},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.what);
        Stretches stretches(c.count, c.workers);
        const unsigned n = stretches.count();
        ASSERT_EQ(n, c.workers < 1 ? 1u : (c.workers > kMaxDeviceThreads ? kMaxDeviceThreads : c.workers));
        // The model: each stretch's front and end.
        std::vector<std::uint64_t> front(n), end(n);
        for (unsigned w = 0; w < n; ++w) {
            front[w] = c.count * w / n;
            end[w] = c.count * (w + 1) / n;
        }
        for (unsigned w = 0; w < c.cuts.size(); ++w) {
            stretches.cut(w, c.cuts[w].first, c.cuts[w].second);
            front[w] = c.cuts[w].first;
            end[w] = c.cuts[w].second;
        }
        std::vector<int> claims(c.count, 0);
        const auto length = [&c](std::uint64_t) { return c.length; };
        for (std::size_t turn = 0;; ++turn) {
            const unsigned worker = c.turns[turn % c.turns.size()];
            // The model's claim: the first stretch from the worker's own on
            // with items left, from its front.
            unsigned from = n;
            for (unsigned k = 0; k < n && from == n; ++k)
                if (front[(worker + k) % n] < end[(worker + k) % n]) from = (worker + k) % n;
            std::uint64_t begin = 0, stop = 0;
            const bool claimed = stretches.claim(worker, begin, stop, length);
            if (from == n) {
                EXPECT_FALSE(claimed) << "a claim with every item claimed";
                break;
            }
            ASSERT_TRUE(claimed) << "turn " << turn << ": items are left";
            const std::uint64_t left = end[from] - front[from];
            const std::uint64_t expected = c.length < 1 ? 1 : (c.length > left ? left : c.length);
            ASSERT_EQ(begin, front[from]) << "turn " << turn << ", worker " << worker;
            ASSERT_EQ(stop, front[from] + expected) << "turn " << turn << ", worker " << worker;
            front[from] = stop;
            for (std::uint64_t i = begin; i < stop; ++i) ++claims[i];
        }
        for (std::uint64_t i = 0; i < c.count; ++i) EXPECT_EQ(claims[i], 1) << "item " << i;
    }
}

} // namespace
} // namespace varnel::rhi::cpu
