#pragma once
// The console sound processor's 4-bit ADPCM: 16-byte blocks of 28 samples.
// Bank samples are decoded whole when they load (`readSampleBlocks`); the
// stream rows decode their blocks as they play.

#include "audio/sources.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <span>

namespace varnel::audio {

inline constexpr std::size_t kBlockBytes = 16;
inline constexpr std::size_t kBlockSamples = 28;

// The two most recent outputs of the channel or sample being decoded.
struct AdpcmState {
    std::int32_t last = 0;
    std::int32_t beforeLast = 0;
};

struct BlockFlags {
    bool end = false;        // bit 0
    bool repeat = false;     // bit 1
    bool startsLoop = false; // bit 2
    std::uint8_t flags = 0;  // the whole flag byte
};

// Decodes one block into `out` and advances `state`. A block with a predictor
// above 4 or a scale above 12 is refused and writes nothing.
core::Outcome<BlockFlags> decodeSampleBlock(AdpcmState& state, std::span<const std::uint8_t, kBlockBytes> block,
                                            std::span<std::int16_t, kBlockSamples> out);

// Decodes the blocks of one bank sample up to the block that ends it, with
// its loop.
core::Outcome<BankSample> readSampleBlocks(std::span<const std::uint8_t> bytes);

} // namespace varnel::audio
