#pragma once
// The rows of a draw drawn at once (a pass over a whole target, a draw of
// many vertices), cut into runs the workers claim one after another: long
// runs while much is left, shorter ones toward the end, so that the last
// runs, drawn while other workers have nothing left to take, are short.
// Each row is in one run and a run is drawn whole by the worker that
// claims it, its triangles in their order: the pixels do not depend on
// where the cuts fall, which worker claims a run or how many there are.

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace varnel::rhi::cpu {

class RowRuns {
public:
    // Rows [top, bottom] shared by `workers` workers; runs of at most
    // `longest` and at least `shortest` rows (the last one may be shorter).
    RowRuns(std::int32_t top, std::int32_t bottom, unsigned workers, std::int32_t longest, std::int32_t shortest)
        : next_(top), end_(bottom + 1), share_(2 * static_cast<std::int64_t>(std::max(workers, 1u))),
          longest_(std::max(longest, 1)), shortest_(std::clamp(shortest, 1, std::max(longest, 1))) {}

    // The run of rows of length `left` left, for `share` claims each a part:
    // a share of what is left, within [shortest, longest], never past it.
    static std::int32_t runLength(std::int64_t left, std::int64_t share, std::int32_t longest, std::int32_t shortest) {
        const std::int64_t part = std::clamp<std::int64_t>(left / share, shortest, longest);
        return static_cast<std::int32_t>(std::min(part, left));
    }

    // The next run [first, end), or false when every row is claimed.
    bool claim(std::int32_t& first, std::int32_t& end) {
        std::int32_t at = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (at >= end_) return false;
            const std::int32_t rows = runLength(std::int64_t{end_} - at, share_, longest_, shortest_);
            if (next_.compare_exchange_weak(at, at + rows, std::memory_order_relaxed)) {
                first = at;
                end = at + rows;
                return true;
            }
        }
    }

private:
    std::atomic<std::int32_t> next_;
    std::int32_t end_;
    std::int64_t share_;
    std::int32_t longest_, shortest_;
};

} // namespace varnel::rhi::cpu
