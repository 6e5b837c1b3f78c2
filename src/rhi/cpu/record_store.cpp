// The command lists' record storage, on huge pages where the kernel has them.

#include "rhi/cpu/internal.hpp"

#include <sys/mman.h>

namespace varnel::rhi::cpu {

RecordStore::~RecordStore() {
    for (void* region : regions_) std::free(region);
}

unsigned RecordStore::sizeClass(std::size_t bytes) {
    unsigned k = 0;
    while (k < kClasses && (kSmallest << k) < bytes) ++k;
    return k;
}

void* RecordStore::take(std::size_t bytes, std::size_t& granted) {
    const unsigned k = sizeClass(bytes);
    if (k == kClasses) {
        granted = bytes;
        return ::operator new(bytes);
    }
    const std::size_t size = kSmallest << k;
    granted = size;
    std::lock_guard lock(mutex_);
    if (!free_[k].empty()) {
        void* block = free_[k].back();
        free_[k].pop_back();
        return block;
    }
    if (left_ < size) {
        // The rest of the region as blocks of the sizes it holds, largest
        // first, then a new region.
        for (unsigned c = kClasses; c-- > 0;)
            while (left_ >= kSmallest << c) {
                free_[c].push_back(next_);
                next_ += kSmallest << c;
                left_ -= kSmallest << c;
            }
        regions_.reserve(regions_.size() + 1);
        void* region = std::aligned_alloc(kRegion, kRegion);
        if (region == nullptr) throw std::bad_alloc();
        regions_.push_back(region);
        // Only advice: without huge pages the region is ordinary memory.
        (void)madvise(region, kRegion, MADV_HUGEPAGE);
        next_ = static_cast<std::byte*>(region);
        left_ = kRegion;
    }
    void* block = next_;
    next_ += size;
    left_ -= size;
    return block;
}

void RecordStore::give(void* block, std::size_t bytes) {
    const unsigned k = sizeClass(bytes);
    if (k == kClasses) {
        ::operator delete(block);
        return;
    }
    std::lock_guard lock(mutex_);
    free_[k].push_back(block);
}

} // namespace varnel::rhi::cpu
