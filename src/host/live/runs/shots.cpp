/*
 * Names, writes and hashes the shots' pictures, and checks beforehand whether a requested size or
 * tick is possible. The two checks need no device: one answers with a refusal text, empty when the
 * size fits, the other with the number of ticks to run.
 */
#include "host/live/runs/shots.hpp"

#include "core/files.hpp"
#include "core/hash.hpp"
#include "core/png.hpp"
#include "render/execute/read_back.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/formats.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace varnel::host::live {

std::string shotFileName(const std::string& out, const std::string& suffix) {
    std::string stem = out;
    // The length test keeps a bare ".png" whole, so the stem is never empty because of the cut.
    if (stem.size() >= 5 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    return stem + "-" + suffix + ".png";
}

std::string shotFileName(const std::string& out, std::uint64_t tick) {
    char digits[32];
    // Six digits at least, so names sort by tick: 42 gives "-000042". A longer number is not cut.
    std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(tick));
    return shotFileName(out, std::string(digits));
}

std::string shotRangeText(const TickRange& range) {
    return std::to_string(range.first) + "-" + std::to_string(range.last);
}

std::uint64_t pixelHash(std::span<const std::uint8_t> rgba) { return core::fnv1a64(rgba, core::kFnv1a64Basis); }

core::Outcome<std::uint64_t> writePicture(rhi::Device& device, rhi::Texture& texture, std::uint32_t width,
                                          std::uint32_t height, const std::string& path) {
    // The writer's buffers last for this one picture; a caller with many keeps a PictureWriter and
    // reuses them.
    PictureWriter writer;
    return writer.write(device, texture, width, height, path);
}

core::Outcome<std::uint64_t> PictureWriter::write(rhi::Device& device, rhi::Texture& texture, std::uint32_t width,
                                                  std::uint32_t height, const std::string& path) {
    const std::span<const std::uint8_t> rgba = readBack_.read(device, texture);
    const auto written = core::writePng(core::pathFromUtf8(path), width, height, rgba, file_);
    if (!written.ok) return core::Outcome<std::uint64_t>::passOn(written);
    // The hash covers the pixels, not the PNG's bytes, so it does not depend on the compression.
    return pixelHash(rgba);
}

std::string menusPictureRefusal(std::uint32_t width, std::uint32_t height, const char* source, const char* remedy) {
    // The menus' layers are drawn at a whole scale of their 448 rows, as wide
    // as the window's shape makes them (the figure's and the trail's
    // coverage pictures are the largest).
    const float layerWidth = render::menu::menuLayerWidth(width, height);
    const std::uint64_t scale = render::layerScale(width, height, layerWidth);
    // Rounded up, so a fractional width counts as a full column. At scale 3 the height is 448 * 3
    // = 1344.
    const auto pictureWidth = static_cast<std::uint64_t>(std::ceil(static_cast<double>(layerWidth) * scale));
    const std::uint64_t pictureHeight = 448 * scale;
    if (pictureWidth <= rhi::kMaxTextureSide && pictureHeight <= rhi::kMaxTextureSide) return {};
    return "the menus' pictures of " + std::to_string(width) + "x" + std::to_string(height) + source + " would be " +
           std::to_string(pictureWidth) + " x " + std::to_string(pictureHeight) + ", past the " +
           std::to_string(rhi::kMaxTextureSide) + " a side a picture can have: " + remedy;
}

// Ticks count from 0, so the result is the last wanted tick plus one. In a race of 100 ticks,
// --shot 99 gives 100 and --shot 100 fails. A range is looked at before a single shot.
core::Outcome<std::uint64_t> checkShotRange(const RaceOptions& options, std::uint64_t raceTicks) {
    using Result = core::Outcome<std::uint64_t>;
    const std::string length = " is past the race's last tick (" + std::to_string(raceTicks) + " ticks)";
    if (options.shotRange) {
        if (options.shotRange->last < raceTicks) return options.shotRange->last + 1;
        return Result::failure("--shot-range " + shotRangeText(*options.shotRange) + length);
    }
    if (options.shot) {
        if (*options.shot < raceTicks) return *options.shot + 1;
        return Result::failure("--shot " + std::to_string(*options.shot) + length);
    }
    // Without a shot the run is cut to the race: 500 ticks asked of a 300-tick race give 300.
    return std::min(options.ticks, raceTicks);
}

} // namespace varnel::host::live
