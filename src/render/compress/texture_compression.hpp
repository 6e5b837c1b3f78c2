#pragma once
// The compression of the scene's textures: each compressible texture becomes
// BC7 blocks for its colour and an exact alpha plane, made by the processor
// encoder on worker threads or, in batches, by a TextureEncoder.

#include "render/compress/bc7.hpp"
#include "render/scene/scene_texture.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnel::render {

class TextureEncoder;
struct Scene;

struct TextureCompressionOptions {
    std::uint32_t effort = 2; // the endpoint search's depth, used as min(effort, 4)
};

struct TextureCompressionReport {
    std::uint64_t heldAsBc7 = 0;
    std::uint64_t leftUncompressed = 0;
    std::uint64_t onGpu = 0;
    std::string gpuFailure;
    std::uint64_t bytesBefore = 0;
    std::uint64_t bytesAfter = 0;
};

// The texture's memory: 4 bytes a texel, plus its blocks and alpha planes.
std::uint64_t textureBytes(const SceneTexture& texture);

// Not yet compressed, and a whole chain from a level 0 whose sides are
// non-zero multiples of 4, each level holding exactly its texels.
bool compressible(const SceneTexture& texture);

// One block of colour as a texture's compression encodes it: the pixels
// with alpha 255, under the first option set, retried under the second
// (mode 1 only) when the first decodes to an alpha below 255.
Bc7Block encodeOpaqueBlock(const Bc7Pixels& pixels, const Bc7BlockOptions& first, const Bc7BlockOptions& second);

// The compressed form, made on the calling thread. Throws
// std::invalid_argument for a texture that is not compressible.
SceneTexture compressTexture(const SceneTexture& texture, const TextureCompressionOptions& options);

// The compressed form from blocks made elsewhere, one run of blocks a level
// (moved in). Throws std::invalid_argument when they do not fit.
SceneTexture compressedFrom(const SceneTexture& texture, std::vector<std::vector<std::uint8_t>> runs);

// Runs body(i) for every i below count on max(1, workers) threads, the
// calling thread included; the first exception of a body stops the work and
// is rethrown once every thread has been joined.
void runOnWorkers(std::uint64_t count, std::uint32_t workers, const std::function<void(std::uint64_t)>& body);

// Compresses every compressible texture of the table in place. `workers`
// threads share the processor's work; `encoder` (may be null) takes batches
// of at most `gpuBatchBytes` textureBytes, and a batch it fails falls back
// to the processor with every later one.
TextureCompressionReport compressTextureTable(std::vector<SceneTexture>& table,
                                              const TextureCompressionOptions& options, std::uint32_t workers,
                                              TextureEncoder* encoder, std::uint64_t gpuBatchBytes);

// The load's stage: compressTextureTable over the scene's texture table.
// Every draw state's texture index stays valid.
TextureCompressionReport compressSceneTextures(Scene& scene, const TextureCompressionOptions& options,
                                               std::uint32_t workers, TextureEncoder* encoder,
                                               std::uint64_t gpuBatchBytes);

} // namespace varnel::render
