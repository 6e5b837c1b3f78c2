/*
 * Cuts a stream's bytes into rows of ADPCM blocks and decodes them in order, the same number of
 * blocks from each channel per call. restartStreamLayout checks the size and sets the start state;
 * after that rowsFor tells a caller which bytes to have ready, and decodeInto decodes them and
 * moves the position on. DecodedStreamFeed does this with the whole clip as its window. The
 * fallback blockInto and reopenStream, for feeds and sources that do not override them, are here
 * too.
 */
#include "audio/stream_layout.hpp"

#include "core/text.hpp"

#include <algorithm>

namespace varnel::audio {

core::Outcome<core::Done> restartStreamLayout(StreamLayout& layout, std::uint64_t size, std::uint32_t channels) {
    using Result = core::Outcome<core::Done>;
    if (channels == 0) return Result::failure("a stream of no channel");
    if (size == 0) return Result::failure("an empty stream");
    // In 64 bits: 2^24 channels make rows of 2^32 bytes, not a row of none.
    const std::uint64_t rowBytes = std::uint64_t{channels} * kRowBytesPerChannel;
    if (size % rowBytes != 0) {
        return Result::failure(
            core::formatText("a stream of %llu bytes is not whole rows of %u channels of 0x100 bytes",
                             static_cast<unsigned long long>(size), channels));
    }
    // A layout made from a size alone holds no bytes; the overload below puts the clip in once
    // this has succeeded.
    layout.bytes.reset();
    layout.states.assign(channels, AdpcmState{});
    // A stereo stream of 0x1000 bytes has 8 rows of 0x200, so 128 blocks in each channel.
    layout.blockCount = size / rowBytes * kRowBlocks;
    layout.position = 0;
    layout.refused = false;
    return core::Done{};
}

core::Outcome<core::Done> restartStreamLayout(StreamLayout& layout,
                                              std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                              std::uint32_t channels) {
    // A null clip counts as size 0 and is refused as an empty stream, so a layout that succeeds
    // here has bytes to point at.
    auto made = restartStreamLayout(layout, bytes ? bytes->size() : 0, channels);
    if (made.ok) layout.bytes = std::move(bytes);
    return made;
}

core::Outcome<StreamLayout> makeStreamLayout(std::uint64_t size, std::uint32_t channels) {
    StreamLayout layout;
    auto made = restartStreamLayout(layout, size, channels);
    if (!made.ok) return core::Outcome<StreamLayout>::passOn(made);
    return layout;
}

core::Outcome<StreamLayout> makeStreamLayout(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                             std::uint32_t channels) {
    StreamLayout layout;
    auto made = restartStreamLayout(layout, std::move(bytes), channels);
    if (!made.ok) return core::Outcome<StreamLayout>::passOn(made);
    return layout;
}

std::pair<std::uint64_t, std::uint64_t> StreamLayout::rowsFor(std::uint64_t count) const {
    // decodeInto moves the position by this same capped count, so it never passes blockCount and
    // the subtraction cannot wrap.
    const std::uint64_t n = std::min(count, blockCount - position);
    if (n == 0) return {0, 0};
    // The start is rounded down to a row and the end up. In stereo, 10 blocks from position 10 are
    // blocks 10 to 19, which touch rows 0 and 1: bytes 0 to 0x400.
    return {position / kRowBlocks * rowBytes(), ((position + n - 1) / kRowBlocks + 1) * rowBytes()};
}

core::Outcome<DecodedBlocks> StreamLayout::decode(std::uint64_t count, std::span<const std::uint8_t> window,
                                                  std::uint64_t offset) {
    DecodedBlocks out;
    auto decoded = decodeInto(count, window, offset, out);
    if (!decoded.ok) return core::Outcome<DecodedBlocks>::passOn(decoded);
    return out;
}

core::Outcome<core::Done> StreamLayout::decodeInto(std::uint64_t count, std::span<const std::uint8_t> window,
                                                   std::uint64_t offset, DecodedBlocks& out) {
    using Result = core::Outcome<core::Done>;
    if (refused) return Result::failure("an earlier block of the stream was refused");
    const std::uint64_t n = std::min(count, blockCount - position);
    const std::uint64_t windowEnd = offset + window.size();
    if (n != 0) {
        const auto [first, end] = rowsFor(n);
        // The block offsets below are taken relative to the window, so the rows must lie inside
        // it; before its start the subtraction would wrap.
        if (first < offset || end > windowEnd) {
            return Result::failure(
                core::formatText("the bytes %llu to %llu of the stream are not in the window given (%llu to %llu)",
                                 static_cast<unsigned long long>(first), static_cast<unsigned long long>(end),
                                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(windowEnd)));
        }
    }
    out.pcm.resize(states.size());
    out.flags.resize(states.size());
    for (std::uint64_t i = 0; i < states.size(); ++i) {
        out.pcm[i].resize(kBlockSamples * n);
        out.flags[i].resize(n);
    }
    // A refused block ends the stream for good, so the states need not be
    // kept from before it.
    for (std::uint64_t i = 0; i < states.size(); ++i) {
        // One channel's blocks are decoded one after another because its ADPCM state runs on from
        // block to block.
        for (std::uint64_t j = 0; j < n; ++j) {
            const std::uint64_t b = position + j;
            // In stereo, block 17 of channel 1 follows one full row and channel 0's part of the
            // next: (2 x 1 + 1) x 16 + 1 = 49 blocks into the stream.
            const auto block = window.subspan(blockOffset(i, b) - offset).first<kBlockBytes>();
            const auto dest = std::span<std::int16_t>(out.pcm[i]).subspan(kBlockSamples * j).first<kBlockSamples>();
            const auto decoded = decodeSampleBlock(states[i], block, dest);
            if (!decoded.ok) {
                // Some states have already moved on while position has not, so decoding the same
                // blocks again would start from the wrong state; the flag makes later calls fail
                // instead.
                refused = true;
                return Result::failure(core::formatText("channel %llu, block %llu: %s",
                                                        static_cast<unsigned long long>(i),
                                                        static_cast<unsigned long long>(b), decoded.error.c_str()));
            }
            out.flags[i][j] = decoded.value.flags;
        }
    }
    position += n;
    return core::Done{};
}

std::unique_ptr<DecodedStreamFeed> DecodedStreamFeed::make(std::shared_ptr<const std::vector<std::uint8_t>> clip,
                                                           std::uint32_t channels) {
    auto layout = makeStreamLayout(std::move(clip), channels);
    if (!layout.ok) return nullptr;
    return std::unique_ptr<DecodedStreamFeed>(new DecodedStreamFeed(std::move(layout.value)));
}

bool DecodedStreamFeed::restart(std::shared_ptr<const std::vector<std::uint8_t>> clip, std::uint32_t channels) {
    return restartStreamLayout(layout_, std::move(clip), channels).ok;
}

core::Outcome<DecodedBlocks> DecodedStreamFeed::block(std::uint32_t count) {
    // A feed is made only once its layout has accepted a clip, so bytes is not null here.
    return layout_.decode(count, *layout_.bytes, 0);
}

core::Outcome<core::Done> DecodedStreamFeed::blockInto(std::uint32_t count, DecodedBlocks& out) {
    return layout_.decodeInto(count, *layout_.bytes, 0, out);
}

core::Outcome<core::Done> StreamFeed::blockInto(std::uint32_t count, DecodedBlocks& out) {
    // For feeds that define only block(): the old buffers of `out` are replaced, not reused. A
    // feed whose block() calls blockInto must override this one, or the two would call each other
    // without end.
    auto blocks = block(count);
    if (!blocks.ok) return core::Outcome<core::Done>::passOn(blocks);
    out = std::move(blocks.value);
    return core::Done{};
}

std::unique_ptr<StreamFeed> StreamSource::reopenStream(std::unique_ptr<StreamFeed> spent, std::uint32_t id,
                                                       std::uint32_t channels) const {
    spent.reset();
    return openStream(id, channels);
}

} // namespace varnel::audio
