#pragma once
// The pictures of runs nobody plays as PNG files: their names, the writer
// that reads a target back, writes and hashes it, and the check of the
// asked ticks against the race's length.

#include "config/race_options.hpp"
#include "core/outcome.hpp"
#include "render/execute/read_back.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::host::live {

// The stem of `out` (less a final ".png", matched with case, when `out` has
// at least 5 characters), "-", the suffix and ".png".
std::string shotFileName(const std::string& out, const std::string& suffix);
// The same with the tick as at least six digits, zero-padded.
std::string shotFileName(const std::string& out, std::uint64_t tick);
// "A-B".
std::string shotRangeText(const TickRange& range);

// The pixel hash: FNV-1a 64 from the offset basis over the read-back bytes.
std::uint64_t pixelHash(std::span<const std::uint8_t> rgba);

// Reads the texture back, writes it as a PNG (failures with writePng's
// text) and answers its pixel hash.
core::Outcome<std::uint64_t> writePicture(rhi::Device& device, rhi::Texture& texture, std::uint32_t width,
                                          std::uint32_t height, const std::string& path);

// writePicture for a run that writes many pictures: the read-back and the
// PNG's bytes are kept from picture to picture, so a picture of the same
// size allocates nothing but its file's name.
class PictureWriter {
public:
    core::Outcome<std::uint64_t> write(rhi::Device& device, rhi::Texture& texture, std::uint32_t width,
                                       std::uint32_t height, const std::string& path);

private:
    render::TextureReadBack readBack_;
    std::vector<std::uint8_t> file_;
};

// The refusal of a run that shows the menus at width x height whose menu
// layer pictures would pass the device's largest side; empty when they fit.
// `source` follows the size in the text, `remedy` ends it.
std::string menusPictureRefusal(std::uint32_t width, std::uint32_t height, const char* source, const char* remedy);

// The run's tick limit: B + 1 for --shot-range A-B, T + 1 for --shot T,
// else the smaller of --ticks and the race's length; a shot or range past
// the race's last tick is refused.
core::Outcome<std::uint64_t> checkShotRange(const RaceOptions& options, std::uint64_t raceTicks);

} // namespace varnel::host::live
