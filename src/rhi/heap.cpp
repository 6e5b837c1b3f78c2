/*
 * Hands out descriptor space in two ways, each under its own mutex. Contiguous runs come from a
 * list of free runs kept sorted by start, which is what lets a freed run find its neighbours and
 * merge. Single indices come from a stack that is refilled a whole heap at a time and never
 * shrinks its heap count.
 */
#include "rhi/heap.hpp"

#include "rhi/error.hpp"

namespace varnel::rhi {

HeapRuns::HeapRuns(std::uint32_t size) {
    // Room for the gaps a frame's sets leave as they come and go, so freeing
    // allocates nothing in a running frame loop.
    free_.reserve(kFreeRunsRoom);
    free_.emplace_back(0u, size);
}

std::uint32_t HeapRuns::allocate(std::uint32_t count) {
    std::lock_guard lock(mutex_);
    if (count != 0) {
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if (it->second < count) continue;
            const std::uint32_t start = it->first;
            // Taking from the front keeps the list sorted: allocating 4 from (0, 10) returns 0 and
            // leaves (4, 6).
            it->first += count;
            it->second -= count;
            if (it->second == 0) free_.erase(it);
            return start;
        }
    }
    refuse(VARNEL_RHI_HERE, "descriptor set of %u entries: the shader-visible descriptor heap has no room", count);
}

void HeapRuns::free(std::uint32_t start, std::uint32_t count) {
    if (count == 0) return;
    std::lock_guard lock(mutex_);
    auto it = free_.begin();
    while (it != free_.end() && it->first < start) ++it;
    it = free_.insert(it, {start, count});
    const auto next = it + 1;
    // The following run is merged first, as erasing it leaves `it` valid. Freeing (4, 4) between
    // (0, 4) and (8, 4) gives (4, 8), then (0, 12). The 64-bit sum keeps a run's end from
    // wrapping.
    if (next != free_.end() && std::uint64_t{it->first} + it->second == next->first) {
        it->second += next->second;
        free_.erase(next);
    }
    if (it != free_.begin()) {
        const auto previous = it - 1;
        if (std::uint64_t{previous->first} + previous->second == it->first) {
            previous->second += it->second;
            free_.erase(it);
        }
    }
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> HeapRuns::runs() const {
    std::lock_guard lock(mutex_);
    return free_;
}

IndexPool::IndexPool(std::uint32_t perHeap, std::uint32_t maxHeaps) : perHeap_(perHeap), maxHeaps_(maxHeaps) {}

std::uint32_t IndexPool::allocate() {
    std::lock_guard lock(mutex_);
    if (free_.empty()) {
        if (heaps_ >= maxHeaps_) refuse(VARNEL_RHI_HERE, "more CPU descriptor heaps than the table holds");
        const std::uint32_t base = heaps_ * perHeap_;
        // Pushed from the highest down, so the back is the lowest: with 4 per heap, the second
        // heap hands out 4 first.
        for (std::uint32_t i = perHeap_; i-- > 0;) free_.push_back(base + i);
        ++heaps_;
    }
    const std::uint32_t index = free_.back();
    free_.pop_back();
    return index;
}

void IndexPool::free(std::uint32_t index) {
    std::lock_guard lock(mutex_);
    free_.push_back(index);
}

std::uint32_t IndexPool::heaps() const {
    std::lock_guard lock(mutex_);
    return heaps_;
}

} // namespace varnel::rhi
