#include "audio/adpcm.hpp"

#include "core/text.hpp"

#include <algorithm>

namespace varnel::audio {
namespace {

constexpr std::int32_t kPredictors[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};

} // namespace

core::Outcome<BlockFlags> decodeSampleBlock(AdpcmState& state, std::span<const std::uint8_t, kBlockBytes> block,
                                            std::span<std::int16_t, kBlockSamples> out) {
    const unsigned predictor = block[0] >> 4;
    const unsigned scale = block[0] & 0x0F;
    if (predictor > 4) return core::Outcome<BlockFlags>::failure(core::formatText("the predictor %u", predictor));
    if (scale > 12) return core::Outcome<BlockFlags>::failure(core::formatText("the scale %u", scale));
    const std::int32_t f0 = kPredictors[predictor][0];
    const std::int32_t f1 = kPredictors[predictor][1];
    for (std::size_t k = 0; k < kBlockSamples; ++k) {
        const unsigned byte = block[2 + k / 2];
        const unsigned nibble = (k & 1) ? (byte >> 4) : (byte & 0x0F);
        const std::int32_t t = static_cast<std::int16_t>(static_cast<std::uint16_t>(nibble << 12)) >> scale;
        const std::int32_t p = (state.last * f0 + state.beforeLast * f1 + 32) >> 6;
        const std::int32_t v = std::clamp(t + p, -32768, 32767);
        state.beforeLast = state.last;
        state.last = v;
        out[k] = static_cast<std::int16_t>(v);
    }
    BlockFlags flags;
    flags.flags = block[1];
    flags.end = (block[1] & 1) != 0;
    flags.repeat = (block[1] & 2) != 0;
    flags.startsLoop = (block[1] & 4) != 0;
    return flags;
}

core::Outcome<BankSample> readSampleBlocks(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<BankSample>;
    if (bytes.size() % kBlockBytes != 0) {
        return Result::failure(core::formatText("a sample of %zu bytes is not whole blocks", bytes.size()));
    }
    BankSample sample;
    sample.pcm.reserve(bytes.size() / kBlockBytes * kBlockSamples);
    AdpcmState state;
    bool loopKnown = false;
    std::uint32_t loopStart = 0;
    const std::size_t blocks = bytes.size() / kBlockBytes;
    for (std::size_t i = 0; i < blocks; ++i) {
        sample.pcm.resize(sample.pcm.size() + kBlockSamples);
        const auto block = bytes.subspan(i * kBlockBytes).first<kBlockBytes>();
        const auto out = std::span<std::int16_t>(sample.pcm).last<kBlockSamples>();
        const auto decoded = decodeSampleBlock(state, block, out);
        if (!decoded.ok) return Result::failure(core::formatText("block %zu: %s", i, decoded.error.c_str()));
        if (decoded.value.startsLoop) {
            loopKnown = true;
            loopStart = static_cast<std::uint32_t>(kBlockSamples * i);
        }
        if (decoded.value.end) {
            if (decoded.value.repeat) {
                if (!loopKnown) {
                    return Result::failure(
                        core::formatText("block %zu: the sample repeats and no block starts its loop", i));
                }
                sample.loopStart = loopStart;
                sample.loops = true;
            }
            return sample;
        }
    }
    return Result::failure("no block ends the sample");
}

} // namespace varnel::audio
