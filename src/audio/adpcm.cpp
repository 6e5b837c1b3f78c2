/*
 * Decodes ADPCM blocks to 16-bit samples, each predicted from the two before it, so blocks must be
 * decoded in order with the same state. One block decoder serves both the single-block call and
 * the whole-sample reader, which also follows the flag bytes to find the loop and the end.
 * Refusals come back as a code and are put into words only when a block fails.
 */
#include "audio/adpcm.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <string>

namespace varnel::audio {
namespace {

// Weights of the last and the one before last output, in 64ths: 60 stands for 60/64, which the
// shift by 6 in decodeBlock divides out.
constexpr std::int32_t kPredictors[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

} // namespace

namespace {

// Decodes one block when its predictor and scale are known; else writes
// nothing and says which was out of range (1 the predictor, 2 the scale).
inline int decodeBlock(AdpcmState& state, const std::uint8_t* block, std::int16_t* out) {
    const unsigned predictor = block[0] >> 4;
    const unsigned scale = block[0] & 0x0F;
    // Both tests come before any write, so a refused block leaves the state and the output as they
    // were; the first also keeps the table index in range.
    if (predictor > 4) return 1;
    if (scale > 12) return 2;
    const std::int32_t f0 = kPredictors[predictor][0];
    const std::int32_t f1 = kPredictors[predictor][1];
    std::int32_t last = state.last;
    std::int32_t beforeLast = state.beforeLast;
    for (std::size_t k = 0; k < kBlockSamples; ++k) {
        const unsigned byte = block[2 + k / 2];
        // The low half of a byte is the earlier sample: k = 0 and 1 share byte 2, and k = 27 ends
        // in the high half of byte 15.
        const unsigned nibble = (k & 1) ? (byte >> 4) : (byte & 0x0F);
        // Moving the nibble to the top of 16 bits gives it its sign: 0xF becomes -4096, and a
        // scale of 12 brings that down to -1.
        const std::int32_t t = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> scale;
        // Adding 32 rounds to the nearest: with predictor 1 and last = 100, (6000 + 32) >> 6 is
        // 94.
        const std::int32_t p = (last * f0 + beforeLast * f1 + 32) >> 6;
        std::int32_t v = t + p;
        // Held values are rare: a branch keeps the clamp off the chain from
        // one value to the next.
        if (__builtin_expect(v > 32767, 0)) v = 32767;
        if (__builtin_expect(v < -32768, 0)) v = -32768;
        // The history takes the clamped value, so later predictions build on what was really
        // output.
        beforeLast = last;
        last = v;
        out[k] = static_cast<std::int16_t>(v);
    }
    state.last = last;
    state.beforeLast = beforeLast;
    return 0;
}

std::string refusal(int code, const std::uint8_t* block) {
    return code == 1 ? core::formatText("the predictor %u", block[0] >> 4u)
                     : core::formatText("the scale %u", block[0] & 0x0Fu);
}

BlockFlags flagsOf(std::uint8_t byte) {
    BlockFlags flags;
    flags.flags = byte;
    flags.end = (byte & 1) != 0;
    flags.repeat = (byte & 2) != 0;
    flags.startsLoop = (byte & 4) != 0;
    return flags;
}

} // namespace

core::Outcome<BlockFlags> decodeSampleBlock(AdpcmState& state, std::span<const std::uint8_t, kBlockBytes> block,
                                            std::span<std::int16_t, kBlockSamples> out) {
    const int refused = decodeBlock(state, block.data(), out.data());
    if (refused != 0) return core::Outcome<BlockFlags>::failure(refusal(refused, block.data()));
    return flagsOf(block[1]);
}

core::Outcome<BankSample> readSampleBlocks(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<BankSample>;
    if (bytes.size() % kBlockBytes != 0) {
        return Result::failure(core::formatText("a sample of %zu bytes is not whole blocks", bytes.size()));
    }
    BankSample sample;
    const std::size_t blocks = bytes.size() / kBlockBytes;
    // Sized once for every block; cut to the end block's once it is found.
    sample.pcm.resize(blocks * kBlockSamples);
    AdpcmState state;
    bool loopKnown = false;
    std::uint32_t loopStart = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::uint8_t* block = bytes.data() + i * kBlockBytes;
        const int refused = decodeBlock(state, block, sample.pcm.data() + i * kBlockSamples);
        if (refused != 0) return Result::failure(core::formatText("block %zu: %s", i, refusal(refused, block).c_str()));
        const BlockFlags flags = flagsOf(block[1]);
        // Looked at before the end flag, so a single block may both start and close a loop. A
        // later start replaces an earlier one; block 3 gives sample 84.
        if (flags.startsLoop) {
            loopKnown = true;
            loopStart = static_cast<std::uint32_t>(kBlockSamples * i);
        }
        if (flags.end) {
            if (flags.repeat) {
                if (!loopKnown) {
                    return Result::failure(
                        core::formatText("block %zu: the sample repeats and no block starts its loop", i));
                }
                sample.loopStart = loopStart;
                sample.loops = true;
            }
            // The end block's own samples are kept, and blocks behind it are not decoded.
            sample.pcm.resize((i + 1) * kBlockSamples);
            return sample;
        }
    }
    // Empty input also ends here, since zero bytes pass the whole-block test.
    return Result::failure("no block ends the sample");
}

} // namespace varnel::audio
