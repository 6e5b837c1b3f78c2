/*
 * Estimates the peak memory a run's pictures need from their size, and turns a size too large for
 * the machine into an error text. pictureSizeRefusal compares the estimate with the limit and
 * gives either a refusal or an empty string, which the check functions turn into an Outcome. The
 * limit is passed in by the caller, except in the one-argument check, which asks the system for
 * it.
 */
#include "config/picture_memory.hpp"

#include "core/text.hpp"

#include <string>

#include <unistd.h>

namespace varnel::host {

using core::Done;
using core::Outcome;

namespace {

constexpr std::uint64_t kRunBaseBytes = std::uint64_t{128} << 20;
constexpr std::uint64_t kBytesPerPixel = 68;

std::string gibibytesText(std::uint64_t bytes) {
    return core::formatText("%.1f GiB", static_cast<double>(bytes) / static_cast<double>(std::uint64_t{1} << 30));
}

} // namespace

std::string pictureSizeRefusal(std::uint32_t width, std::uint32_t height, const char* source, const char* remedy,
                               std::uint64_t machineBytes) {
    const std::uint64_t needed = pictureRunBytes(width, height);
    // A need equal to the machine's memory still passes. With 8 GiB, 16384x16384 needs about 17.1
    // GiB and is refused.
    if (machineBytes == 0 || needed <= machineBytes) return {};
    return "pictures of " + std::to_string(width) + "x" + std::to_string(height) + source + " need about " +
           gibibytesText(needed) + " of memory, and this machine has " + gibibytesText(machineBytes) + ": " + remedy;
}

std::uint64_t pictureRunBytes(std::uint32_t width, std::uint32_t height) {
    // The product is formed in 64 bits, because 16384 x 16384 x 68 does not fit in 32. For
    // 1280x720 it is 62,668,800 bytes, and with the base about 0.2 GiB.
    return kRunBaseBytes + kBytesPerPixel * std::uint64_t{width} * height;
}

std::uint64_t machineMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which the casts below would turn into a huge memory size.
    if (pages <= 0 || pageBytes <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageBytes);
}

Outcome<Done> checkPictureMemory(const RaceOptions& options, std::uint64_t machineBytes) {
    if (options.headless) return Done{};
    std::string refusal = pictureSizeRefusal(options.width, options.height, "", "give a smaller --size", machineBytes);
    // The second size is looked at only when the first one fits, so the error names one switch and
    // its own remedy.
    if (refusal.empty() && options.resizeAt)
        refusal = pictureSizeRefusal(options.resizeAt->width, options.resizeAt->height, " (--resize-at)",
                                     "give --resize-at a smaller size", machineBytes);
    if (!refusal.empty()) return Outcome<Done>::failure(std::move(refusal));
    return Done{};
}

Outcome<Done> checkPictureMemory(const RaceOptions& options) {
    return checkPictureMemory(options, machineMemoryBytes());
}

Outcome<Done> checkSettingsPictureMemory(const RaceOptions& options, std::uint64_t machineBytes) {
    if (options.headless) return Done{};
    std::string refusal = pictureSizeRefusal(options.width, options.height, " (window_size in varnel.ini)",
                                             "set a smaller window_size, or give --size", machineBytes);
    if (!refusal.empty()) return Outcome<Done>::failure(std::move(refusal));
    return Done{};
}

} // namespace varnel::host
