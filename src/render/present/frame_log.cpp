#include "render/present/frame_log.hpp"

#include "core/contract.hpp"

#include <array>

namespace varnel::render {

namespace {

constexpr std::array<const char*, 9> kFixed = {
    "frame",   "ticks",         "predicted_display_ns", "actual_display_ns", "display_interval_ns",
    "dropped", "ticks_stepped", "pacing_event",         "cpu_frame_ns"};
constexpr std::array<const char*, 8> kScopes = {"scene",      "resolve",        "hud",          "compose", "tlas_build",
                                                "rt_shadows", "rt_reflections", "anti_aliasing"};

std::uint32_t columnsAt(std::uint32_t level) {
    if (level < 2) return 17;
    if (level >= 6) return 26;
    return 20 + level; // 2 -> 22 ... 5 -> 25
}

} // namespace

std::string frameLogColumn(std::uint64_t n) {
    if (n < kFixed.size()) return kFixed[n];
    if (n <= 12) return std::string("cpu_") + kScopes[n - 9] + "_ns";
    if (n <= 20) return std::string("gpu_") + kScopes[n - 13] + "_ns";
    switch (n) {
        case 21:
            return "vram_mib";
        case 22:
            return "gpu_frame_span_ns";
        case 23:
            return "gpu_end_from_start_ns";
        case 24:
            return "gpu_post_ns";
        case 25:
            return "picture_period_ns";
        default:
            core::contractViolated("frameLogColumn: the frame log has 26 columns");
    }
}

std::string formatFrameLogHeader(std::uint32_t level) {
    std::string text;
    const std::uint32_t n = columnsAt(level);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i != 0) text += ',';
        text += frameLogColumn(i);
    }
    return text;
}

std::string formatFrameLogLine(const FrameLogRecord& r, std::uint32_t level) {
    const std::array<std::int64_t, 26> signedValues = {0,
                                                       0,
                                                       r.predictedDisplay,
                                                       r.actualDisplay,
                                                       r.displayInterval,
                                                       0,
                                                       0,
                                                       0,
                                                       r.cpuFrame,
                                                       r.cpuScene,
                                                       r.cpuResolve,
                                                       r.cpuHud,
                                                       r.cpuCompose,
                                                       r.gpuScene,
                                                       r.gpuResolve,
                                                       r.gpuHud,
                                                       r.gpuCompose,
                                                       r.gpuTlasBuild,
                                                       r.gpuRtShadows,
                                                       r.gpuRtReflections,
                                                       r.gpuAntiAliasing,
                                                       0,
                                                       r.gpuFrameSpan,
                                                       r.gpuEndFromStart,
                                                       r.gpuPost,
                                                       r.picturePeriod};
    std::string text;
    text.reserve(256);
    const std::uint32_t n = columnsAt(level);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i != 0) text += ',';
        switch (i) {
            case 0:
                text += std::to_string(r.frame);
                break;
            case 1:
                text += std::to_string(r.ticks);
                break;
            case 5:
                text += std::to_string(r.dropped);
                break;
            case 6:
                text += std::to_string(r.ticksStepped);
                break;
            case 7:
                text += std::to_string(r.pacingEvent);
                break;
            case 21:
                text += std::to_string(r.vramMib);
                break;
            default:
                text += std::to_string(signedValues[i]);
                break;
        }
    }
    return text;
}

} // namespace varnel::render
