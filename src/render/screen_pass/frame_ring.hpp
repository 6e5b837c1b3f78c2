#pragma once
// The small fence ring with which the 2D passes record and submit their own
// command lists: a slot per frame in flight, each holding the fence of the
// last list recorded in it, so that the processor runs at most that many
// lists ahead of the GPU.

#include "core/outcome.hpp"
#include "rhi/device.hpp"
#include "rhi/error.hpp"

#include <cstdint>
#include <vector>

namespace varnel::render {

class FrameRing {
public:
    // `slots` is at least 1 (the passes refuse 0 before making a ring).
    FrameRing(rhi::Device& device, std::uint32_t slots) : device_(&device), fences_(slots == 0 ? 1 : slots, 0) {}

    // Waits for the slot's last list, records `body(list, slot)` into a new
    // list, declares `finalUsage` for the output when it succeeded, submits
    // the list (also after a failure: nothing is on it) and keeps its fence.
    // On success the fence comes back and the count grows.
    template <class Body>
    core::Outcome<std::uint64_t> record(rhi::Texture& output, std::uint32_t finalUsage, Body&& body) {
        const std::uint32_t slot = static_cast<std::uint32_t>(count_ % fences_.size());
        if (fences_[slot] != 0) device_->waitIdle(fences_[slot]);
        rhi::CommandList* list = device_->createCommandList();
        const core::Outcome<core::Done> recorded = body(*list, slot);
        if (recorded.ok) list->use(output, finalUsage, -1);
        fences_[slot] = device_->submit(list);
        if (!recorded.ok) return core::Outcome<std::uint64_t>::passOn(recorded);
        ++count_;
        return fences_[slot];
    }

    std::uint64_t count() const { return count_; }
    std::uint32_t slots() const { return static_cast<std::uint32_t>(fences_.size()); }
    std::uint64_t fence(std::uint32_t slot) const { return fences_[slot]; }

private:
    rhi::Device* device_;
    std::vector<std::uint64_t> fences_;
    std::uint64_t count_ = 0;
};

} // namespace varnel::render
