#pragma once
// Streams of one or more ADPCM channels stored as interleaved rows, so that a
// stream can be read piece by piece. A row of C channels is C x 0x100 bytes:
// 16 blocks of channel 0, then 16 of channel 1, and so on.

#include "audio/adpcm.hpp"
#include "audio/sources.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace varnel::audio {

inline constexpr std::uint64_t kRowBytesPerChannel = 0x100;
inline constexpr std::uint64_t kRowBlocks = 16;

// Where a stream is in its decoding: one ADPCM state per channel.
struct StreamLayout {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes; // the whole stream when it is held in memory
    std::vector<AdpcmState> states;
    std::uint64_t blockCount = 0; // blocks of each channel
    std::uint64_t position = 0;   // the next block of each channel
    bool refused = false;

    std::uint64_t channels() const { return states.size(); }
    std::uint64_t rowBytes() const { return channels() * kRowBytesPerChannel; }
    // The byte offset of block b of channel i.
    std::uint64_t blockOffset(std::uint64_t channel, std::uint64_t block) const {
        return ((channels() * (block / kRowBlocks) + channel) * kRowBlocks + block % kRowBlocks) * kBlockBytes;
    }
    // The whole rows [first, end) that hold the next `count` blocks of every
    // channel; (0, 0) when no block is left.
    std::pair<std::uint64_t, std::uint64_t> rowsFor(std::uint64_t count) const;
    // Decodes the next `count` blocks of every channel from a window of the
    // stream's bytes that begins at `offset`.
    core::Outcome<DecodedBlocks> decode(std::uint64_t count, std::span<const std::uint8_t> window,
                                        std::uint64_t offset);
    // The same, written over `out` (its buffers used again).
    core::Outcome<core::Done> decodeInto(std::uint64_t count, std::span<const std::uint8_t> window,
                                         std::uint64_t offset, DecodedBlocks& out);
};

core::Outcome<StreamLayout> makeStreamLayout(std::uint64_t size, std::uint32_t channels);
// The same, made over `layout` (a stream started again in its place): its
// states' storage is kept. On failure the layout is unspecified.
core::Outcome<core::Done> restartStreamLayout(StreamLayout& layout, std::uint64_t size, std::uint32_t channels);
core::Outcome<core::Done> restartStreamLayout(StreamLayout& layout,
                                              std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                              std::uint32_t channels);
// The layout of a stream held in memory; it keeps the bytes.
core::Outcome<StreamLayout> makeStreamLayout(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                             std::uint32_t channels);

// A feed that decodes a sound clip held in memory.
class DecodedStreamFeed final : public StreamFeed {
public:
    // Null when the clip's bytes cannot be cut into `channels` channels.
    static std::unique_ptr<DecodedStreamFeed> make(std::shared_ptr<const std::vector<std::uint8_t>> clip,
                                                   std::uint32_t channels);
    // Makes this feed, in place, the feed `make` would give; false where it
    // gives none (the feed is then of no use).
    bool restart(std::shared_ptr<const std::vector<std::uint8_t>> clip, std::uint32_t channels);

    std::uint32_t channelCount() const override { return static_cast<std::uint32_t>(layout_.states.size()); }
    core::Outcome<DecodedBlocks> block(std::uint32_t count) override;
    core::Outcome<core::Done> blockInto(std::uint32_t count, DecodedBlocks& out) override;

private:
    explicit DecodedStreamFeed(StreamLayout layout) : layout_(std::move(layout)) {}
    StreamLayout layout_;
};

} // namespace varnel::audio
