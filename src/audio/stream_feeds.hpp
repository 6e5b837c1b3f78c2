#pragma once
// Streams read from the disc: a feed that decodes an archive entry through a
// window of whole rows, and a reader that presents a byte range of one entry
// as an entry of its own (how ranges of the stream entry are played).

#include "audio/sources.hpp"
#include "audio/stream_layout.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::audio {

// The window a disc stream reads at a time.
inline constexpr std::uint64_t kStreamWindowBytes = 0x10000;

// Decodes an archive entry's stream rows, reading them through a window of
// whole rows (at least one row, however long), so a stream read in order
// costs one read per window.
class StreamedEntryFeed final : public StreamFeed {
public:
    // Null when the entry's size cannot be read or the entry is not whole
    // rows of `channels` channels.
    static std::unique_ptr<StreamedEntryFeed> make(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry,
                                                   std::uint32_t channels,
                                                   std::uint64_t windowSize = kStreamWindowBytes);

    // Makes this feed, in place, the feed `make` would give, its layout's
    // and window's storage kept; false where `make` gives none (the feed is
    // then of no use).
    bool restart(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry, std::uint32_t channels,
                 std::uint64_t windowSize = kStreamWindowBytes);

    std::uint32_t channelCount() const override { return static_cast<std::uint32_t>(layout_.states.size()); }
    core::Outcome<DecodedBlocks> block(std::uint32_t count) override;
    core::Outcome<core::Done> blockInto(std::uint32_t count, DecodedBlocks& out) override;

    const std::shared_ptr<StreamEntryReader>& reader() const { return reader_; }
    std::uint64_t entrySize() const { return entrySize_; }
    // The bytes of the entry the window holds now: its first offset and length.
    std::uint64_t windowOffset() const { return windowOffset_; }
    std::uint64_t windowLength() const { return window_.size(); }

private:
    StreamedEntryFeed() = default;
    core::Outcome<core::Done> loadWindow(std::uint64_t first, std::uint64_t end);

    std::shared_ptr<StreamEntryReader> reader_;
    std::uint32_t entry_ = 0;
    std::uint64_t entrySize_ = 0;
    std::uint64_t windowSize_ = kStreamWindowBytes;
    StreamLayout layout_;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowOffset_ = 0;
};

// A byte range of one entry of another reader, read as an entry of its own:
// every entry number it is asked for means that range.
class EntryRangeReader final : public StreamEntryReader {
public:
    // Null when the entry's size cannot be read or `offset` is not below it;
    // a range that runs past the entry's end is cut there.
    static std::shared_ptr<EntryRangeReader> make(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry,
                                                  std::uint64_t offset, std::uint64_t length);
    // Makes this reader, in place, the reader `make` would give; false where
    // `make` gives none (the reader is then of no use).
    bool restart(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry, std::uint64_t offset,
                 std::uint64_t length);

    core::Outcome<std::uint32_t> entrySize(std::uint32_t entry) override;
    core::Outcome<core::Done> readRange(std::uint32_t entry, std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override;

    std::uint64_t baseOffset() const { return base_; }

private:
    EntryRangeReader() = default;

    std::shared_ptr<StreamEntryReader> reader_;
    std::uint32_t entry_ = 0;
    std::uint64_t base_ = 0;
    std::uint32_t size_ = 0;
};

} // namespace varnel::audio
