/*
 * Plays a stream from an archive entry without holding the whole entry in memory.
 * StreamedEntryFeed asks its StreamLayout which rows the next blocks lie in, loads a window over
 * them when the current one does not cover them, and lets the layout decode from it.
 * EntryRangeReader can stand between such a feed and another reader, shifting offsets so that part
 * of an entry reads as a whole one. Both are usable only after a restart that succeeds, which
 * their make functions run on a new object.
 */
#include "audio/stream_feeds.hpp"

#include <algorithm>
#include <string>

namespace varnel::audio {

std::unique_ptr<StreamedEntryFeed> StreamedEntryFeed::make(std::shared_ptr<StreamEntryReader> reader,
                                                           std::uint32_t entry, std::uint32_t channels,
                                                           std::uint64_t windowSize) {
    if (!reader) return nullptr;
    std::unique_ptr<StreamedEntryFeed> feed(new StreamedEntryFeed());
    if (!feed->restart(std::move(reader), entry, channels, windowSize)) return nullptr;
    return feed;
}

bool StreamedEntryFeed::restart(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry, std::uint32_t channels,
                                std::uint64_t windowSize) {
    if (!reader) return false;
    const auto size = reader->entrySize(entry);
    if (!size.ok) return false;
    if (!restartStreamLayout(layout_, size.value, channels).ok) return false;
    reader_ = std::move(reader);
    entry_ = entry;
    entrySize_ = size.value;
    windowSize_ = windowSize;
    // A window left from the entry played before could cover the rows asked for, and its bytes
    // would be decoded as this stream's. Clearing keeps the capacity for the next load.
    window_.clear();
    windowOffset_ = 0;
    return true;
}

core::Outcome<DecodedBlocks> StreamedEntryFeed::block(std::uint32_t count) {
    DecodedBlocks out;
    auto decoded = blockInto(count, out);
    if (!decoded.ok) return core::Outcome<DecodedBlocks>::passOn(decoded);
    return out;
}

core::Outcome<core::Done> StreamedEntryFeed::blockInto(std::uint32_t count, DecodedBlocks& out) {
    const auto [first, end] = layout_.rowsFor(count);
    if (first != end && (first < windowOffset_ || end > windowOffset_ + window_.size())) {
        auto loaded = loadWindow(first, end);
        if (!loaded.ok) return loaded;
    }
    return layout_.decodeInto(count, window_, windowOffset_, out);
}

core::Outcome<core::Done> StreamedEntryFeed::loadWindow(std::uint64_t first, std::uint64_t end) {
    const std::uint64_t rowBytes = layout_.rowBytes();
    // Whole rows only: three channels make rows of 768 bytes, so a window size of 65536 gives 85
    // rows, 65280 bytes. A longer request widens the window, and the entry's end cuts it.
    const std::uint64_t length = std::max<std::uint64_t>(windowSize_ / rowBytes, 1) * rowBytes;
    const std::uint64_t n = std::min(std::max(end - first, length), entrySize_ - first);
    window_.resize(n);
    windowOffset_ = first;
    auto read = reader_->readRange(entry_, first, window_);
    if (!read.ok) {
        // With nothing in the window, the next call finds its rows uncovered and reads again
        // instead of decoding what a failed read left.
        window_.clear();
        return core::Outcome<core::Done>::wrap("stream entry " + std::to_string(entry_), read);
    }
    return core::Done{};
}

std::shared_ptr<EntryRangeReader> EntryRangeReader::make(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry,
                                                         std::uint64_t offset, std::uint64_t length) {
    if (!reader) return nullptr;
    std::shared_ptr<EntryRangeReader> range(new EntryRangeReader());
    if (!range->restart(std::move(reader), entry, offset, length)) return nullptr;
    return range;
}

bool EntryRangeReader::restart(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry, std::uint64_t offset,
                               std::uint64_t length) {
    if (!reader) return false;
    const auto size = reader->entrySize(entry);
    // The offset is checked first so that the subtraction below cannot wrap. An entry of 0x5000
    // bytes with offset 0x4800 and length 0x1000 gives a range of 0x800 bytes.
    if (!size.ok || offset >= size.value) return false;
    size_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(size.value - offset, length));
    reader_ = std::move(reader);
    entry_ = entry;
    base_ = offset;
    return true;
}

core::Outcome<std::uint32_t> EntryRangeReader::entrySize(std::uint32_t) { return size_; }

core::Outcome<core::Done> EntryRangeReader::readRange(std::uint32_t, std::uint64_t offset,
                                                      std::span<std::uint8_t> bytes) {
    return reader_->readRange(entry_, offset + base_, bytes);
}

} // namespace varnel::audio
