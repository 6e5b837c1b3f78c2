#pragma once
// The interface of a BC7 encoder that works off the processor (on a GPU):
// the scene's texture compression hands it whole batches of texture levels.

#include "render/scene/scene_texture.hpp"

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

} // namespace varnel::render
