#pragma once
// The windowed run's frame logger: completes each picture's record with its
// GPU times, its display time when the swap chain reports one, and the
// video memory in use; hands every completed record to the presenter's
// GPU-time observation; and with --frame-log writes them, in picture order,
// to the frame-log file. Once warm, a picture allocates nothing. Loop
// thread only.

#include "core/clock.hpp"
#include "core/ring_queue.hpp"
#include "host/live/runs/frame_log_file.hpp"
#include "host/race/frame_sink.hpp"
#include "render/present/frame_log.hpp"
#include "render/present/gpu_time_queue.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnel::host::live {

class Log final : public FrameLogger {
public:
    using Observer = std::function<void(const render::FrameLogRecord&)>;
    using PresentationQuery = std::function<rhi::PictureShown(std::uint64_t picture)>;

    // `file` may be null (no --frame-log); the clock times the final wait.
    Log(rhi::Device& device, std::unique_ptr<FrameLogFile> file, Observer observer, PresentationQuery query,
        core::WaitingClock& clock);

    void record(const render::FrameLogRecord& record, std::uint64_t gpuSerial) override;
    // Takes the records whose GPU times are in (all of them when final),
    // observes and writes them.
    void collect(bool final);
    // Writes the pending records; a final write waits at most 0.2 s in all
    // for pictures the display has not shown yet.
    void write(bool final);

    // The first write failure, or empty.
    const std::string& failure() const { return failure_; }
    FrameLogFile* file() { return file_.get(); }
    std::size_t pending() const { return pending_.size(); }

private:
    void readMemory();

    rhi::Device& device_;
    std::unique_ptr<FrameLogFile> file_;
    Observer observer_;
    PresentationQuery query_;
    core::WaitingClock& clock_;
    core::RingQueue<render::FrameLogRecord> pending_;
    std::int64_t lastDisplay_ = 0;
    render::GpuTimeQueue queue_;
    std::vector<rhi::ScopeTime> scopes_;
    std::vector<render::FrameLogRecord> taken_; // the records the queue hands out, reused
    std::string failure_;
    std::uint32_t pictures_ = 0;
    std::uint32_t vramMib_ = 0;
};

} // namespace varnel::host::live
