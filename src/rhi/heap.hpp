#pragma once
// The descriptor heap's runs and the pools of descriptor indices.

#include <cstdint>
#include <mutex>
#include <vector>

namespace varnel::rhi {

inline constexpr std::uint32_t kShaderHeapSize = 262144;

// First-fit runs of one heap: sets take contiguous runs, freed runs merge
// with their neighbours. Locks itself.
class HeapRuns {
public:
    explicit HeapRuns(std::uint32_t size = kShaderHeapSize);
    // The run's start; 0 entries or no run of that size are refused.
    std::uint32_t allocate(std::uint32_t count);
    void free(std::uint32_t start, std::uint32_t count);
    // The free runs (start, count) in start order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs() const;

private:
    static constexpr std::size_t kFreeRunsRoom = 256;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> free_;
};

// Indices handed out heap by heap (perHeap at a time, at most maxHeaps):
// the lowest of a new heap first, then the most recently freed. Locks itself.
class IndexPool {
public:
    IndexPool(std::uint32_t perHeap, std::uint32_t maxHeaps);
    std::uint32_t allocate();
    void free(std::uint32_t index);
    std::uint32_t heaps() const;

private:
    mutable std::mutex mutex_;
    std::uint32_t perHeap_, maxHeaps_, heaps_ = 0;
    std::vector<std::uint32_t> free_;
};

} // namespace varnel::rhi
