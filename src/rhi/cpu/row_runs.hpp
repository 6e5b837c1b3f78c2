#pragma once
// The rows of a draw drawn at once (a pass over a whole target, a draw of
// many vertices), cut into runs the workers claim one after another. Each
// worker has a stretch of the rows (Stretches): it claims runs from its
// own stretch first, long ones while much of it is left and shorter ones
// toward its end, then what is left of the others'; so a pass over a
// target draws each region on the worker that drew it in the pass before,
// and the last runs, drawn while other workers have nothing left to take,
// are short. Each row is in one run and a run is drawn whole by the worker
// that claims it, its triangles in their order: the pixels do not depend
// on where the cuts fall, which worker claims a run or how many there are.

#include "rhi/cpu/stretches.hpp"

#include <algorithm>
#include <cstdint>

namespace varnel::rhi::cpu {

class RowRuns {
public:
    // Rows [top, bottom] shared by `workers` workers (taken within [1, 16]);
    // runs of at most `longest` and at least `shortest` rows (the last one
    // of a stretch may be shorter).
    RowRuns(std::int32_t top, std::int32_t bottom, unsigned workers, std::int32_t longest, std::int32_t shortest)
        : top_(top),
          stretches_(bottom < top ? 0 : std::uint64_t{static_cast<std::uint32_t>(bottom - top)} + 1, workers),
          longest_(std::max(longest, 1)), shortest_(std::clamp(shortest, 1, std::max(longest, 1))) {}

    // The run of rows of length `left` left, for `share` claims each a part:
    // a share of what is left, within [shortest, longest], never past it.
    static std::int32_t runLength(std::int64_t left, std::int64_t share, std::int32_t longest, std::int32_t shortest) {
        const std::int64_t part = std::clamp<std::int64_t>(left / share, shortest, longest);
        return static_cast<std::int32_t>(std::min(part, left));
    }

    // The next run [first, end) for `worker`, or false when every row is
    // claimed: half of what is left of the stretch it comes from, within
    // the bounds.
    bool claim(unsigned worker, std::int32_t& first, std::int32_t& end) {
        std::uint64_t begin = 0, stop = 0;
        const auto length = [this](std::uint64_t left) {
            return static_cast<std::uint64_t>(runLength(static_cast<std::int64_t>(left), 2, longest_, shortest_));
        };
        if (!stretches_.claim(worker, begin, stop, length)) return false;
        first = top_ + static_cast<std::int32_t>(begin);
        end = top_ + static_cast<std::int32_t>(stop);
        return true;
    }

private:
    std::int32_t top_;
    Stretches stretches_;
    std::int32_t longest_, shortest_;
};

} // namespace varnel::rhi::cpu
