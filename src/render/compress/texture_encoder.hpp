#pragma once
// The interface of a BC7 encoder that works off the processor (on a GPU):
// the scene's texture compression hands it whole batches of texture levels.

#include "render/scene/scene_texture.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render {

class TextureEncoder {
public:
    virtual ~TextureEncoder() = default;
    // One byte vector per level, in the given order, each ceil(width / 4) x
    // ceil(height / 4) x 16 bytes of BC7 blocks in block-row order. Reads
    // each level's width, height and texels only. Throws on failure.
    virtual std::vector<std::vector<std::uint8_t>> encode(std::span<const SceneTextureLevel* const> levels) = 0;
    // Frees the encoder's device; the next encode makes a new one.
    virtual void releaseDevice() = 0;
    // The largest level, in blocks, that one encode takes.
    virtual std::uint64_t maxLevelBlocks() = 0;
};

// What one dispatch of the GPU encoder covers: 65,535 thread groups of 64 blocks.
inline constexpr std::uint64_t kMaxLevelBlocks = 4194240;
// The blocks one submission of the GPU encoder holds, unless one level alone is larger.
inline constexpr std::uint64_t kRunBlocks = 65536;

// A run of levels [first, end) that the GPU encoder submits at once.
struct EncoderRun {
    std::size_t first = 0;
    std::size_t end = 0;
    std::uint64_t blocks = 0;
    friend bool operator==(const EncoderRun&, const EncoderRun&) = default;
};

// Cuts the levels, in order, into runs: a run takes its first level whatever
// its size, then the following levels while its blocks stay at most
// kRunBlocks. Throws std::invalid_argument for a level above kMaxLevelBlocks.
std::vector<EncoderRun> encoderRuns(std::span<const SceneTextureLevel* const> levels);

} // namespace varnel::render
