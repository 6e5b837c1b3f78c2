/*
 * Finds bank samples by packed id and opens streams from memory or disc. Opening is reopening with
 * no spent feed, so both share one choice: clips first, then whole entries, then ranges of the
 * range entry. A null result means that the id cannot be opened.
 */
#include "audio/sound_samples.hpp"

#include "audio/stream_feeds.hpp"
#include "audio/stream_layout.hpp"

namespace varnel::audio {

const BankSample* BankSamples::sample(std::uint32_t id) const {
    const auto found = banks_.find(id & 0xFFFFu);
    if (found == banks_.end()) return nullptr;
    // The index is checked against the bank's size, so an id past its last sample gives null.
    const std::uint32_t index = id >> 16;
    if (index >= found->second.size()) return nullptr;
    return &found->second[index];
}

void BankSamples::addBank(std::uint32_t bank, std::vector<BankSample> samples) { banks_[bank] = std::move(samples); }

std::unique_ptr<StreamFeed> MixerStreams::openStream(std::uint32_t id, std::uint32_t channels) const {
    return reopenStream(nullptr, id, channels);
}

std::unique_ptr<StreamFeed> MixerStreams::reopenStream(std::unique_ptr<StreamFeed> spent, std::uint32_t id,
                                                       std::uint32_t channels) const {
    if (const auto found = clips.find(id); found != clips.end()) {
        // The cast gives null for a missing feed or one of another kind, and a new feed is made.
        if (auto* clip = dynamic_cast<DecodedStreamFeed*>(spent.get())) {
            if (!clip->restart(found->second, channels)) return nullptr;
            return spent;
        }
        return DecodedStreamFeed::make(found->second, channels);
    }
    if (!reader) return nullptr;
    // An id in the clip range that no clip holds ends here and does not reach the range
    // arithmetic.
    if (id >= kClipStreamBase) return nullptr;
    auto* feed = dynamic_cast<StreamedEntryFeed*>(spent.get());
    if (id < kRangeStreamBase) {
        if (feed == nullptr) return StreamedEntryFeed::make(reader, id, channels, kStreamWindowBytes);
        if (!feed->restart(reader, id, channels, kStreamWindowBytes)) return nullptr;
        return spent;
    }
    if (!hasRangeEntry) return nullptr;
    // Bits 8 to 29: the start in 32-byte units; bits 0 to 7: the length in sectors.
    const std::uint64_t base = std::uint64_t{(id - kRangeStreamBase) >> 8} * 32;
    // The id 0x40000203 starts at 2 * 32 = 64 bytes and is 3 * 2048 = 6144 bytes long.
    const std::uint64_t length = std::uint64_t{id & 0xFFu} * 2048;
    // The spent feed's range reader is aimed again when nothing but that
    // feed (and this copy) holds it.
    std::shared_ptr<EntryRangeReader> range;
    if (feed != nullptr) range = std::dynamic_pointer_cast<EntryRangeReader>(feed->reader());
    // Two owners are the spent feed and this local pointer; with a third, aiming the reader again
    // would move it under that owner.
    if (range && range.use_count() == 2) {
        if (!range->restart(reader, rangeEntry, base, length)) return nullptr;
    } else {
        range = EntryRangeReader::make(reader, rangeEntry, base, length);
        if (!range) return nullptr;
    }
    if (feed == nullptr) return StreamedEntryFeed::make(std::move(range), rangeEntry, channels, kStreamWindowBytes);
    if (!feed->restart(std::move(range), rangeEntry, channels, kStreamWindowBytes)) return nullptr;
    return spent;
}

void MixerStreams::addClip(std::uint32_t id, std::vector<std::uint8_t> bytes) {
    clips[id] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

} // namespace varnel::audio
