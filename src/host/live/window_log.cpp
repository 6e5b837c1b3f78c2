/*
 * Each picture's record passes through two waits: in queue_ until its GPU times are in, then in
 * pending_ until its display time is known or given up. record feeds the first queue and runs
 * collect at once; collect(true) at the end of the run empties both. Without a file the second
 * wait is skipped and only the observer gets the records.
 */
#include "host/live/window_log.hpp"

#include <algorithm>
#include <utility>

namespace varnel::host::live {

namespace {
constexpr std::int64_t kFinalWait = 200'000'000;
constexpr std::int64_t kRetry = 2'000'000;
// With 9 records pending the front one is written without its display time, so a write that isn't
// final leaves at most 8 behind.
constexpr std::size_t kWriteAnyway = 9;
constexpr std::uint8_t kNotShownYet = 1;
constexpr std::uint8_t kShown = 3;
} // namespace

Log::Log(rhi::Device& device, std::unique_ptr<FrameLogFile> file, Observer observer, PresentationQuery query,
         core::WaitingClock& clock)
    : device_(device), file_(std::move(file)), observer_(std::move(observer)), query_(std::move(query)), clock_(clock) {
    if (file_) readMemory(); // picture 0
}

void Log::readMemory() {
    const rhi::MemoryInfo info = device_.memoryInfo();
    vramMib_ = info.valid ? static_cast<std::uint32_t>(std::min<std::uint64_t>(info.localUsed >> 20, 0xffffffffu)) : 0;
}

void Log::record(const render::FrameLogRecord& record, std::uint64_t gpuSerial) {
    render::FrameLogRecord copy = record;
    if (file_) {
        ++pictures_;
        if (pictures_ % 60 == 0) readMemory();
        copy.vramMib = vramMib_;
    }
    queue_.push(copy, gpuSerial);
    collect(false);
}

void Log::collect(bool final) {
    scopes_.clear();
    device_.collectScopeTimes(scopes_);
    for (const rhi::ScopeTime& scope : scopes_) queue_.addScope(scope);
    if (final)
        queue_.drain(taken_);
    else
        queue_.popComplete(taken_);
    if (observer_)
        for (const render::FrameLogRecord& r : taken_) observer_(r);
    if (!file_) return;
    for (const render::FrameLogRecord& r : taken_) pending_.push_back(r);
    write(final);
}

void Log::write(bool final) {
    if (!file_) return;
    const std::int64_t deadline = clock_.now() + kFinalWait;
    while (!pending_.empty()) {
        render::FrameLogRecord& front = pending_.front();
        rhi::PictureShown shown{};
        if (query_) shown = query_(front.frame);
        if (shown.state == kNotShownYet) {
            if (final) {
                if (clock_.now() < deadline) {
                    clock_.waitUntil(clock_.now() + kRetry);
                    continue;
                }
                shown = {};
            } else if (pending_.size() < kWriteAnyway) {
                return;
            } else {
                shown = {};
            }
        }
        render::FrameLogRecord r = front;
        pending_.pop_front();
        if (shown.state == kShown && shown.displayNs > 0) {
            const std::int64_t t = shown.displayNs;
            r.actualDisplay = t;
            // Times of 1,000,000,000 and 1,016,666,667 give 16,666,667. The first shown picture,
            // or a time no later than the last, gives 0. A picture written without a time leaves
            // lastDisplay_ alone, so the next interval spans it.
            r.displayInterval = lastDisplay_ > 0 && lastDisplay_ < t ? t - lastDisplay_ : 0;
            lastDisplay_ = t;
        }
        // A failed write doesn't stop the loop: later records are still tried, and the first error
        // is the one kept.
        const auto written = file_->write(r);
        if (!written.ok && failure_.empty()) failure_ = written.error;
    }
}

} // namespace varnel::host::live
