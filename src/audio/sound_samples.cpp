#include "audio/sound_samples.hpp"

#include "audio/stream_feeds.hpp"
#include "audio/stream_layout.hpp"

namespace varnel::audio {

const BankSample* BankSamples::sample(std::uint32_t id) const {
    const auto found = banks_.find(id & 0xFFFFu);
    if (found == banks_.end()) return nullptr;
    const std::uint32_t index = id >> 16;
    if (index >= found->second.size()) return nullptr;
    return &found->second[index];
}

void BankSamples::addBank(std::uint32_t bank, std::vector<BankSample> samples) { banks_[bank] = std::move(samples); }

std::unique_ptr<StreamFeed> MixerStreams::openStream(std::uint32_t id, std::uint32_t channels) const {
    if (const auto found = clips.find(id); found != clips.end()) {
        return DecodedStreamFeed::make(found->second, channels);
    }
    if (!reader) return nullptr;
    if (id >= kClipStreamBase) return nullptr;
    if (id < kRangeStreamBase) return StreamedEntryFeed::make(reader, id, channels, kStreamWindowBytes);
    if (!hasRangeEntry) return nullptr;
    // Bits 8 to 29: the start in 32-byte units; bits 0 to 7: the length in sectors.
    const std::uint64_t base = std::uint64_t{(id - kRangeStreamBase) >> 8} * 32;
    const std::uint64_t length = std::uint64_t{id & 0xFFu} * 2048;
    auto range = EntryRangeReader::make(reader, rangeEntry, base, length);
    if (!range) return nullptr;
    return StreamedEntryFeed::make(std::move(range), rangeEntry, channels, kStreamWindowBytes);
}

void MixerStreams::addClip(std::uint32_t id, std::vector<std::uint8_t> bytes) {
    clips[id] = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

} // namespace varnel::audio
