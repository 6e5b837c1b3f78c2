#pragma once
// The record behind one line of the frame log, its columns and the text
// of its header and lines at each column level.

#include <cstdint>
#include <string>

namespace varnel::render {

struct FrameLogRecord {
    std::uint64_t frame = 0;
    std::uint64_t ticks = 0;
    std::int64_t predictedDisplay = 0;
    std::int64_t actualDisplay = 0;
    std::int64_t displayInterval = 0;
    std::uint32_t dropped = 0;
    std::uint32_t ticksStepped = 0;
    std::uint32_t pacingEvent = 0;
    std::int64_t cpuFrame = 0;
    std::int64_t cpuScene = 0;
    std::int64_t cpuResolve = 0;
    std::int64_t cpuHud = 0;
    std::int64_t cpuCompose = 0;
    std::int64_t gpuScene = 0;
    std::int64_t gpuResolve = 0;
    std::int64_t gpuHud = 0;
    std::int64_t gpuCompose = 0;
    std::int64_t gpuTlasBuild = 0;
    std::int64_t gpuRtShadows = 0;
    std::int64_t gpuRtReflections = 0;
    std::int64_t gpuAntiAliasing = 0;
    std::uint32_t vramMib = 0;
    std::int64_t gpuFrameSpan = 0;
    std::int64_t gpuEndFromStart = 0;
    std::int64_t gpuPost = 0;
    std::int64_t picturePeriod = 0;
    std::uint64_t firstSubmission = 0; // not written: the GPU-time queue's
    std::int64_t cpuStart = 0;         // not written: the GPU-time queue's
};

inline constexpr std::uint32_t kFrameLogLevel = 6;

// The name of column n (0 to 25).
std::string frameLogColumn(std::uint64_t n);
// The first N column names joined by ","; N is 17 below level 2, then 22,
// 23, 24, 25 and, from level 6, 26.
std::string formatFrameLogHeader(std::uint32_t level);
// The values of the same columns in plain decimal.
std::string formatFrameLogLine(const FrameLogRecord& record, std::uint32_t level);
// The same line appended to `text`; allocates only when `text` must grow.
void appendFrameLogLine(std::string& text, const FrameLogRecord& record, std::uint32_t level);

} // namespace varnel::render
