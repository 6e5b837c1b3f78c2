#include "audio/stream_feeds.hpp"

#include <algorithm>
#include <string>

namespace varnel::audio {

std::unique_ptr<StreamedEntryFeed> StreamedEntryFeed::make(std::shared_ptr<StreamEntryReader> reader,
                                                           std::uint32_t entry, std::uint32_t channels,
                                                           std::uint64_t windowSize) {
    if (!reader) return nullptr;
    const auto size = reader->entrySize(entry);
    if (!size.ok) return nullptr;
    auto layout = makeStreamLayout(size.value, channels);
    if (!layout.ok) return nullptr;
    return std::unique_ptr<StreamedEntryFeed>(
        new StreamedEntryFeed(std::move(reader), entry, size.value, windowSize, std::move(layout.value)));
}

StreamedEntryFeed::StreamedEntryFeed(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry,
                                     std::uint64_t entrySize, std::uint64_t windowSize, StreamLayout layout)
    : reader_(std::move(reader)), entry_(entry), entrySize_(entrySize), windowSize_(windowSize),
      layout_(std::move(layout)) {}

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
    const std::uint64_t length = std::max<std::uint64_t>(windowSize_ / rowBytes, 1) * rowBytes;
    const std::uint64_t n = std::min(std::max(end - first, length), entrySize_ - first);
    window_.resize(n);
    windowOffset_ = first;
    auto read = reader_->readRange(entry_, first, window_);
    if (!read.ok) {
        window_.clear();
        return core::Outcome<core::Done>::wrap("stream entry " + std::to_string(entry_), read);
    }
    return core::Done{};
}

std::shared_ptr<EntryRangeReader> EntryRangeReader::make(std::shared_ptr<StreamEntryReader> reader, std::uint32_t entry,
                                                         std::uint64_t offset, std::uint64_t length) {
    if (!reader) return nullptr;
    const auto size = reader->entrySize(entry);
    if (!size.ok || offset >= size.value) return nullptr;
    const auto cut = static_cast<std::uint32_t>(std::min<std::uint64_t>(size.value - offset, length));
    return std::shared_ptr<EntryRangeReader>(new EntryRangeReader(std::move(reader), entry, offset, cut));
}

core::Outcome<std::uint32_t> EntryRangeReader::entrySize(std::uint32_t) { return size_; }

core::Outcome<core::Done> EntryRangeReader::readRange(std::uint32_t, std::uint64_t offset,
                                                      std::span<std::uint8_t> bytes) {
    return reader_->readRange(entry_, offset + base_, bytes);
}

} // namespace varnel::audio
