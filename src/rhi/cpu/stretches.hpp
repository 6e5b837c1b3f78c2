#pragma once
// Work items [0, count) cut into one stretch of neighbouring items for each
// worker. A worker claims its own stretch's items from the front, and when
// its stretch is done, what is left of the others' (the next worker's
// first, each from its front). A pass over a target then gives a region
// to the worker that had it in the pass before (its writes are still in
// that worker's caches, where another worker would fetch them from
// another core's), while a worker that wakes late holds nobody up: the
// others take its stretch. Every item is claimed once, a claim being a
// range of neighbouring items; what an item makes must not depend on the
// worker that claims it.

#include "rhi/cpu/device.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace varnel::rhi::cpu {

class Stretches {
public:
    // `count` items in `workers` stretches of near-equal lengths (workers
    // are taken within [1, kMaxDeviceThreads]).
    Stretches(std::uint64_t count, unsigned workers) : count_(std::clamp(workers, 1u, kMaxDeviceThreads)) {
        for (unsigned w = 0; w < count_; ++w) cut(w, count * w / count_, count * (w + 1) / count_);
    }
    unsigned count() const { return count_; }
    // Sets worker w's stretch to [begin, end), for stretches cut to fit the
    // items (the callers' own regions), before any claim.
    void cut(unsigned w, std::uint64_t begin, std::uint64_t end) {
        stretch_[w].next.store(begin, std::memory_order_relaxed);
        stretch_[w].end = end;
    }

    // The next range [begin, end) for `worker` (modulo the stretches'
    // count): length(left) items (kept within [1, left]) from the front of
    // the first stretch, its own then the next ones', with `left` items
    // unclaimed; false when every item is claimed.
    template <typename Length>
    bool claim(unsigned worker, std::uint64_t& begin, std::uint64_t& end, const Length& length) {
        for (unsigned k = 0; k < count_; ++k) {
            Stretch& s = stretch_[(worker + k) % count_];
            std::uint64_t at = s.next.load(std::memory_order_relaxed);
            while (at < s.end) {
                const std::uint64_t left = s.end - at;
                const std::uint64_t n = std::clamp<std::uint64_t>(length(left), 1, left);
                if (s.next.compare_exchange_weak(at, at + n, std::memory_order_relaxed)) {
                    begin = at;
                    end = at + n;
                    return true;
                }
            }
        }
        return false;
    }

private:
    // A cache line each: the workers claim from their own at once.
    struct alignas(64) Stretch {
        std::atomic<std::uint64_t> next{0};
        std::uint64_t end = 0;
    };
    unsigned count_;
    Stretch stretch_[kMaxDeviceThreads];
};

} // namespace varnel::rhi::cpu
