// The direct queue, its fence and the recycled command allocators.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <limits>

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

namespace {
// Submits command lists to one direct queue and recycles command allocators by fence value. A
// submission or a bare signal takes the next number from last_, and a submitted allocator stays
// tied to its number until the fence reaches it. The order is acquireAllocator, record, execute,
// with releaseAllocator for an allocator that was not submitted. Submission and the allocator list
// have separate mutexes, and this largest value marks an allocator that is being recorded.
constexpr std::uint64_t kInUse = std::numeric_limits<std::uint64_t>::max();
} // namespace

Queue::Queue(ID3D12Device* device) : device_(device) {
    D3D12_COMMAND_QUEUE_DESC qd{};
    VARNEL_D3D_CHECK(device->CreateCommandQueue(&qd, IID_PPV_ARGS(&queue_)));
    VARNEL_D3D_CHECK(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&fence_)));
}

std::uint64_t Queue::signal() {
    std::lock_guard lock(submitMutex_);
    // Numbering and Signal share one lock, so the fence gets its values in rising order.
    const std::uint64_t value = ++last_;
    VARNEL_D3D_CHECK(queue_->Signal(fence_.Get(), value));
    return value;
}

std::uint64_t Queue::execute(ID3D12CommandList* list, std::size_t allocator) {
    std::uint64_t value = 0;
    {
        std::lock_guard lock(submitMutex_);
        queue_->ExecuteCommandLists(1, &list);
        value = ++last_;
        VARNEL_D3D_CHECK(queue_->Signal(fence_.Get(), value));
    }
    std::lock_guard lock(allocatorMutex_);
    allocators_[allocator].second = value;
    return value;
}

void Queue::wait(std::uint64_t value) {
    struct Event {
        HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ~Event() {
            if (handle != nullptr) CloseHandle(handle);
        }
    } ev;
    if (ev.handle == nullptr) checkHr(HRESULT_FROM_WIN32(GetLastError()), "CreateEventW", VARNEL_RHI_HERE);
    VARNEL_D3D_CHECK(fence_->SetEventOnCompletion(value, ev.handle));
    // The 250 ms timeout makes the loop look at the fence itself, so the wait does not depend on
    // the event alone.
    while (WaitForSingleObject(ev.handle, 250) != WAIT_OBJECT_0 && fence_->GetCompletedValue() < value) {}
}

std::pair<std::size_t, ID3D12CommandAllocator*> Queue::acquireAllocator() {
    std::lock_guard lock(allocatorMutex_);
    const std::uint64_t done = fence_->GetCompletedValue();
    std::size_t which = allocators_.size();
    for (std::size_t i = 0; i < allocators_.size(); ++i) {
        // With the fence at 6, an allocator marked 7 is skipped and one marked 0 or 6 is taken.
        if (allocators_[i].second <= done) {
            which = i;
            break;
        }
    }
    if (which == allocators_.size()) {
        ComPtr<ID3D12CommandAllocator> a;
        VARNEL_D3D_CHECK(device_->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(&a)));
        allocators_.emplace_back(std::move(a), 0);
    }
    VARNEL_D3D_CHECK(allocators_[which].first->Reset());
    allocators_[which].second = kInUse;
    return {which, allocators_[which].first.Get()};
}

void Queue::releaseAllocator(std::size_t which) {
    std::lock_guard lock(allocatorMutex_);
    // Zero is never above the fence value, so the allocator can be reset at once; an index out of
    // range is ignored.
    if (which < allocators_.size()) allocators_[which].second = 0;
}

} // namespace varnel::rhi::d3d12
