/*
 * Passes stereo frames from write to read through a power-of-two buffer indexed by two counters
 * that only grow. Each side publishes its own counter with release after touching the samples, and
 * the other loads it with acquire, so a frame is seen only when complete and its slot is reused
 * only once read. Reading yields silence until enough frames were queued.
 */
#include "audio/sample_ring.hpp"

#include <algorithm>
#include <bit>

namespace varnel::audio {

SampleRing::SampleRing(std::uint32_t frames, std::uint32_t start) {
    const std::uint64_t capacity = std::bit_ceil(std::max<std::uint64_t>(frames, 1));
    mask_ = capacity - 1;
    // Nothing is consumed before the start, so a threshold above the capacity could never be
    // reached.
    start_ = std::min<std::uint64_t>(capacity, start);
    storage_.assign(2 * capacity, 0);
}

bool SampleRing::write(std::span<const std::int16_t> values) {
    if (values.size() % 2 != 0) return false;
    const std::uint64_t n = values.size() / 2;
    const std::uint64_t written = written_.load(std::memory_order_relaxed); // only this side changes it
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    if (written - read + n > capacity()) {
        overruns_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        // With capacity 1024, frame 1030 lands in slot 6, which is values 12 and 13.
        const std::uint64_t at = 2 * ((written + i) & mask_);
        storage_[at] = values[2 * i];
        storage_[at + 1] = values[2 * i + 1];
    }
    written_.store(written + n, std::memory_order_release);
    if (started_.load(std::memory_order_relaxed) == 0 && written + n >= start_) {
        started_.store(1, std::memory_order_release);
    }
    return true;
}

std::uint32_t SampleRing::read(std::span<std::int16_t> values) {
    std::fill(values.begin(), values.end(), std::int16_t{0});
    if (started_.load(std::memory_order_acquire) == 0) return 0;
    const std::uint64_t read = read_.load(std::memory_order_relaxed); // only this side changes it
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    const std::uint64_t wanted = values.size() / 2;
    const std::uint64_t k = std::min(written - read, wanted);
    for (std::uint64_t i = 0; i < k; ++i) {
        const std::uint64_t at = 2 * ((read + i) & mask_);
        values[2 * i] = storage_[at];
        values[2 * i + 1] = storage_[at + 1];
    }
    read_.store(read + k, std::memory_order_release);
    // started_ stays set after a short read, so delivery resumes with the next frame written.
    if (k < wanted) underruns_.fetch_add(1, std::memory_order_relaxed);
    return static_cast<std::uint32_t>(k);
}

} // namespace varnel::audio
