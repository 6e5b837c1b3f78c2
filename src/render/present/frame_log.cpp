#include "render/present/frame_log.hpp"

#include "core/contract.hpp"

#include <array>
#include <charconv>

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

// Appends the value in plain decimal without making a string of it.
template <class Integer> void appendDecimal(std::string& text, Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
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

void appendFrameLogLine(std::string& text, const FrameLogRecord& r, std::uint32_t level) {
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
    const std::uint32_t n = columnsAt(level);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i != 0) text += ',';
        switch (i) {
            case 0:
                appendDecimal(text, r.frame);
                break;
            case 1:
                appendDecimal(text, r.ticks);
                break;
            case 5:
                appendDecimal(text, r.dropped);
                break;
            case 6:
                appendDecimal(text, r.ticksStepped);
                break;
            case 7:
                appendDecimal(text, r.pacingEvent);
                break;
            case 21:
                appendDecimal(text, r.vramMib);
                break;
            default:
                appendDecimal(text, signedValues[i]);
                break;
        }
    }
}

std::string formatFrameLogLine(const FrameLogRecord& r, std::uint32_t level) {
    std::string text;
    text.reserve(256);
    appendFrameLogLine(text, r, level);
    return text;
}

} // namespace varnel::render
