/*
 * Replaces the global operator new and delete of whatever program links it, so that ordinary C++
 * allocations are counted as they happen. The plain, array and aligned forms of new all pass
 * through one function that allocates and counts, and the delete forms through one that subtracts
 * and frees. Both measure a block by its usable size, which can exceed the size asked for, so the
 * additions and subtractions cancel out.
 */
#include "counting_allocator.hpp"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace varnel::bench {
namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::uint64_t> calls{0};

void* take(std::size_t size, std::size_t alignment) {
    // The plain forms pass alignment 0 and take the malloc branch, where size 0 becomes 1 because
    // malloc(0) may return null. The other branch rounds up to a multiple of the alignment: 100
    // bytes at 64 become 128.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size == 0 ? 1 : size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    calls.fetch_add(1, std::memory_order_relaxed);
    const std::size_t now = held.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t high = peak.load();
    // A failed exchange reloads high, so the loop ends once another thread has stored a larger
    // peak.
    while (now > high && !peak.compare_exchange_weak(high, now)) {}
    return p;
}

void give(void* p) noexcept {
    if (p == nullptr) return;
    // The size has to be read before free, while the block is still valid.
    held.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

} // namespace

std::size_t heldBytes() { return held.load(); }
std::size_t peakBytes() { return peak.load(); }
void resetPeak() { peak.store(held.load()); }
std::uint64_t allocationCount() { return calls.load(std::memory_order_relaxed); }

} // namespace varnel::bench

void* operator new(std::size_t size) { return varnel::bench::take(size, 0); }
void* operator new[](std::size_t size) { return varnel::bench::take(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
    return varnel::bench::take(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return varnel::bench::take(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { varnel::bench::give(p); }
void operator delete[](void* p) noexcept { varnel::bench::give(p); }
void operator delete(void* p, std::size_t) noexcept { varnel::bench::give(p); }
void operator delete[](void* p, std::size_t) noexcept { varnel::bench::give(p); }
void operator delete(void* p, std::align_val_t) noexcept { varnel::bench::give(p); }
void operator delete[](void* p, std::align_val_t) noexcept { varnel::bench::give(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { varnel::bench::give(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { varnel::bench::give(p); }
