#pragma once
// A tick of the synthetic disc's default race drawn on the CPU reference
// device: the race stepped headless to the tick, its frame built by the
// scene drawer and recorded by a frame recorder at 640 x 448 (the own TAA,
// switched off; no ray tracing; two frame slots), the scene colour read
// back, clamped to 0..1, times 255, rounded.

#include "core/outcome.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace varnel::tools {

inline constexpr std::uint32_t kPictureWidth = 640;
inline constexpr std::uint32_t kPictureHeight = 448;

struct RacePicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top
    std::uint64_t digest = 0;       // FNV-1a 64 of rgba
};

// `threads` device threads (1 to 16); `staged` uploads the scene in 8 MiB
// steps through a staged scene instead of at once.
core::Outcome<RacePicture> drawRacePicture(const std::filesystem::path& disc, std::uint64_t tick, unsigned threads,
                                           bool staged);

} // namespace varnel::tools
