#pragma once
// Each drawn picture's frame-log record held until the GPU times of its
// command lists are read back, those times added in, and the completed
// records handed out in order. The queue's array and the callers' result
// vectors are reused, so once warm no picture allocates.

#include "core/ring_queue.hpp"
#include "render/present/frame_log.hpp"
#include "rhi/types.hpp"

#include <cstdint>
#include <vector>

namespace varnel::render {

class GpuTimeQueue {
public:
    // `submission`: the fence value of the picture's last submitted list.
    void push(const FrameLogRecord& record, std::uint64_t submission);
    void addScope(const rhi::ScopeTime& scope);
    // `out` becomes the front records whose work the GPU has finished, in
    // order (its storage is kept).
    void popComplete(std::vector<FrameLogRecord>& out);
    // `out` becomes every record, in order; the queue's storage is freed.
    void drain(std::vector<FrameLogRecord>& out);

    std::size_t size() const { return entries_.size(); }
    std::uint64_t completed() const { return completed_; }

private:
    struct Entry {
        FrameLogRecord record;
        std::uint64_t lastSubmission = 0;
        std::uint64_t firstSubmission = 0;
        std::uint64_t spanStart = 0;
        std::uint64_t spanEnd = 0;
        std::uint8_t spanSeen = 0;
    };
    core::RingQueue<Entry> entries_;
    std::uint64_t completed_ = 0;
    std::uint64_t highestPushed_ = 0;
};

} // namespace varnel::render
