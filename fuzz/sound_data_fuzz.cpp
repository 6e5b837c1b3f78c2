// The sound data readers of outside bytes. The first byte chooses:
//   even: the rest as one bank sample's ADPCM blocks;
//   odd:  the rest as a stream of (byte >> 1) % 8 + 1 channels, decoded 16
//         blocks at a time through windows of whole rows and, from bit 4 of
//         the second byte on, through a window one row short; then streamed
//         as an archive entry through a window of (second byte & 15) x 256
//         bytes, and a range of it (from 32 x the third byte, 256 x the
//         fourth byte long), in requests of 1 to 64 blocks, each decoding
//         exactly what the clip feed decodes of the same bytes;
// and the reverb tables of the rest, against a release row of our own whose
// size is the input's and whose table offsets are its first two words.
// Every input is also read as a bank's samples pack, a table pack (whose
// groups are then written into a table of every group), a bank's table of
// sounds, a bank header, an engine table section and a DJ package's head.
#include "assets/game/release_row.hpp"
#include "audio/adpcm.hpp"
#include "audio/dj_package.hpp"
#include "audio/reverb_tables.hpp"
#include "audio/sound_bank.hpp"
#include "audio/sound_tables_reader.hpp"
#include "audio/stream_feeds.hpp"
#include "audio/stream_layout.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <cstdlib>
#include <vector>

using namespace varnel;

namespace {

// One archive entry: the input's bytes.
class BytesReader final : public audio::StreamEntryReader {
public:
    explicit BytesReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    core::Outcome<std::uint32_t> entrySize(std::uint32_t) override { return static_cast<std::uint32_t>(bytes_.size()); }
    core::Outcome<core::Done> readRange(std::uint32_t, std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset) std::abort(); // a read past the entry
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return core::Done{};
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Decodes both feeds to their end in the same requests; they must agree.
void compareFeeds(audio::StreamFeed& disc, audio::StreamFeed& clip, const std::uint8_t* counts, std::size_t n) {
    if (disc.channelCount() != clip.channelCount()) std::abort();
    for (std::size_t k = 0; k < 4096; ++k) {
        const std::uint32_t count = n == 0 ? 16 : counts[k % n] % 64 + 1;
        auto a = disc.block(count);
        auto b = clip.block(count);
        if (a.ok != b.ok || a.error != b.error) std::abort();
        if (!a.ok) return;
        if (a.value.pcm != b.value.pcm || a.value.flags != b.value.flags) std::abort();
        if (a.value.pcm[0].empty()) return;
    }
}

void streamFromTheDisc(std::span<const std::uint8_t> rest, std::uint32_t channels, const std::uint8_t* data,
                       std::size_t size) {
    auto reader = std::make_shared<BytesReader>(rest);
    const std::uint64_t window = size > 1 ? std::uint64_t{data[1] & 0x0Fu} * 256 : 0;
    const std::uint8_t* counts = data + std::min<std::size_t>(size, 4);
    const std::size_t n = std::min<std::size_t>(size - std::min<std::size_t>(size, 4), 16);
    auto disc = audio::StreamedEntryFeed::make(reader, 0, channels, window);
    auto clip = audio::DecodedStreamFeed::make(
        std::make_shared<const std::vector<std::uint8_t>>(rest.begin(), rest.end()), channels);
    if ((disc == nullptr) != (clip == nullptr)) std::abort();
    if (disc) compareFeeds(*disc, *clip, counts, n);

    const std::uint64_t offset = size > 2 ? std::uint64_t{data[2]} * 32 : 0;
    const std::uint64_t length = size > 3 ? std::uint64_t{data[3]} * 256 : 0;
    auto range = audio::EntryRangeReader::make(reader, 0, offset, length);
    if ((range == nullptr) != (offset >= rest.size())) std::abort();
    if (!range) return;
    const std::uint64_t cut = std::min<std::uint64_t>(rest.size() - offset, length);
    if (range->entrySize(0).value != cut) std::abort();
    auto ranged = audio::StreamedEntryFeed::make(range, 0, channels, window);
    const auto first = rest.begin() + static_cast<std::ptrdiff_t>(offset);
    auto rangeClip = audio::DecodedStreamFeed::make(
        std::make_shared<const std::vector<std::uint8_t>>(first, first + static_cast<std::ptrdiff_t>(cut)), channels);
    if ((ranged == nullptr) != (rangeClip == nullptr)) std::abort();
    if (ranged) compareFeeds(*ranged, *rangeClip, counts, n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0) {
        auto sample = audio::readSampleBlocks(rest);
        if (sample.ok) {
            const auto& s = sample.value;
            if (s.pcm.empty() || s.pcm.size() % 28 != 0 || s.pcm.size() / 28 * 16 > rest.size()) std::abort();
            if (s.loops && s.loopStart >= s.pcm.size()) std::abort();
        }
    } else {
        const std::uint32_t channels = (data[0] >> 1) % 8 + 1;
        auto layout = audio::makeStreamLayout(rest.size(), channels);
        if (layout.ok) {
            auto& l = layout.value;
            const bool shortWindow = size > 1 && (data[1] & 0x10) != 0;
            for (int guard = 0; guard < 1000; ++guard) {
                const auto [first, end] = l.rowsFor(16);
                const std::uint64_t to = shortWindow && end > first ? end - 256 : end;
                auto blocks = l.decode(16, rest.subspan(first, to - first), first);
                if (!blocks.ok) break;
                if (blocks.value.pcm.size() != channels) std::abort();
                if (blocks.value.pcm[0].empty()) break;
            }
        }
        streamFromTheDisc(rest, channels, data, size);
    }
    if (rest.size() >= 8) {
        assets::ReleaseRow row = assets::kReleaseTable[0];
        row.soundDriverWord = static_cast<std::uint32_t>(rest.size());
        row.soundDriverWord2 = (rest[0] | rest[1] << 8) % (rest.size() + 64);
        row.soundDriverWord3 = (rest[2] | rest[3] << 8) % (rest.size() + 64);
        auto modes = audio::readReverbTables(rest, row);
        if (modes.ok && modes.value.size() != 10) std::abort();
        if (!modes.ok && modes.error.rfind("TSPU2DRV.IRX: ", 0) != 0) std::abort();
    }
    const std::span<const std::uint8_t> all(data, size);
    auto bank = audio::readSoundBank(all);
    if (bank.ok && bank.value.samplesState == 0 && bank.value.samples.size() != bank.value.sampleSizes.size())
        std::abort();
    auto table = audio::readBankTable(all);
    if (table.ok) {
        std::vector<sim::GroupRecord> groups(sim::kSoundGroups);
        (void)audio::checkBankGroups(data[0], table.value, groups, data[0] % 2 ? 30 : 0);
    }
    (void)audio::readBankSoundTable(all);
    (void)audio::readBankHeader(all);
    auto engine = audio::readEngineTableSection(all);
    if (engine.ok) (void)audio::makeEngineTable(engine.value.records, engine.value.firstWord);
    const std::uint64_t entrySize = size + data[size - 1];
    auto clips = audio::parseDjHead(all, entrySize);
    if (clips.ok) {
        if (clips.value.size() != audio::kDjClips) std::abort();
        for (const auto& c : clips.value) {
            if (c.length == 0 || c.length % 256 != 0 || std::uint64_t{c.start} + c.length > entrySize) std::abort();
        }
    }
    return 0;
}
