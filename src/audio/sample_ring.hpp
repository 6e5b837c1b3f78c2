#pragma once
// The ring of stereo 16-bit frames between the mixing job (the one writer)
// and the audio device's callback (the one reader). The two sides meet only
// through two frame counters, so neither ever waits or takes a lock.

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::audio {

class SampleRing {
public:
    // The capacity is the smallest power of two not below max(frames, 1);
    // reading starts once `start` frames (at most the capacity) were written.
    SampleRing(std::uint32_t frames, std::uint32_t start);

    // Writer: stores a block of interleaved frames, or drops it whole (and
    // counts an overrun) when it does not fit. An odd count is refused.
    bool write(std::span<const std::int16_t> values);
    // Reader: fills the buffer, zeros where no frame was there; returns the
    // frames delivered. A short read counts an underrun once started.
    std::uint32_t read(std::span<std::int16_t> values);

    std::uint64_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    std::uint64_t overruns() const { return overruns_.load(std::memory_order_relaxed); }
    std::uint64_t capacity() const { return mask_ + 1; }
    std::uint64_t startThreshold() const { return start_; }
    bool started() const { return started_.load(std::memory_order_acquire) != 0; }

private:
    std::vector<std::int16_t> storage_;
    std::uint64_t mask_;
    std::uint64_t start_;
    std::atomic<std::uint64_t> written_{0};
    std::atomic<std::uint64_t> read_{0};
    std::atomic<std::uint8_t> started_{0};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<std::uint64_t> overruns_{0};
};

} // namespace varnel::audio
