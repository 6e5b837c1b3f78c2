#pragma once
// Each drawn picture's frame-log record held until the GPU times of its
// command lists are read back, those times added in, and the completed
// records handed out in order.

#include "render/present/frame_log.hpp"
#include "rhi/types.hpp"

#include <cstdint>
#include <deque>
#include <vector>

namespace varnel::render {

class GpuTimeQueue {
public:
    // `submission`: the fence value of the picture's last submitted list.
    void push(const FrameLogRecord& record, std::uint64_t submission);
    void addScope(const rhi::ScopeTime& scope);
    // The front records whose work the GPU has finished, in order.
    std::vector<FrameLogRecord> popComplete();
    // Every record, in order; the queue's storage is freed.
    std::vector<FrameLogRecord> drain();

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
    std::deque<Entry> entries_;
    std::uint64_t completed_ = 0;
    std::uint64_t highestPushed_ = 0;
};

} // namespace varnel::render
