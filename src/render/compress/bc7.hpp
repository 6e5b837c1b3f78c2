#pragma once
// The BC7 block codec of the texture compression: an encoder that searches
// modes 6 and 1 for opaque 4 x 4 blocks, and a decoder of all eight modes.
// Pixels are RGBA8 words (red in bits 0 to 7, alpha in bits 24 to 31), 16 of
// them in row order.

#include <array>
#include <cstdint>

namespace varnel::render {

using Bc7Block = std::array<std::uint8_t, 16>;
using Bc7Pixels = std::array<std::uint32_t, 16>;

// What one encode is asked to do.
struct Bc7BlockOptions {
    std::uint32_t modes = 0;      // bit m allows mode m (only 1 and 6 are searched)
    std::uint32_t partitions = 0; // mode-1 partitions the search may try (0: no mode 1)
    std::array<std::uint32_t, 4> channelWeights{1, 1, 1, 1};
    std::uint32_t effort = 0; // 0 to 4: how far the endpoint search goes
    bool refit = false;
    bool partitionFilter = false;
    float pbitOneWeight = 1.0f;
    float mode1Weight = 1.0f;
    float mode6Weight = 1.0f;
    float lowPartitionWeight = 1.0f;
};

// The option set the texture compression uses: modes 1 and 6 (or mode 1
// alone), every partition, equal weights, the refit and the partition filter.
Bc7BlockOptions textureBlockOptions(std::uint32_t effort, bool mode1Only);

// Builds the encoder's tables once per process; other callers wait for the
// first. encodeBc7Block calls it too.
void buildBc7Tables();

// Encodes an opaque block (every alpha 255) as mode 6 or mode 1.
Bc7Block encodeBc7Block(const Bc7Pixels& pixels, const Bc7BlockOptions& options);

struct Bc7Decoded {
    Bc7Pixels pixels{};
    bool namedMode = false; // false for a first byte of 0: sixteen (0, 0, 0, 0) pixels
};

// Decodes any BC7 block (all eight modes).
Bc7Decoded decodeBc7Block(const Bc7Block& block);

// The mode a block names (the lowest set bit of its first byte), or 8.
unsigned bc7BlockMode(const Bc7Block& block);

namespace bc7detail {
// The mode-1 partition the encoder's search settles on for these pixels.
unsigned choosePartition(const Bc7Pixels& pixels, const Bc7BlockOptions& options);
// The search's order of the 64 partitions, and whether the filter lets a
// partition be tried after the given key.
extern const std::array<std::uint8_t, 64> kPartitionOrder;
bool filterAllows(unsigned partition, unsigned key);
// The standard's two-subset partition masks (bit i: pixel i is in subset 1).
extern const std::array<std::uint16_t, 64> kTwoSubsetMasks;
} // namespace bc7detail

} // namespace varnel::render
