// The sound data readers of outside bytes. The first byte chooses:
//   even: the rest as one bank sample's ADPCM blocks;
//   odd:  the rest as a stream of (byte >> 1) % 8 + 1 channels, decoded 16
//         blocks at a time through windows of whole rows and, from bit 4 of
//         the second byte on, through a window one row short;
// and the reverb tables of the rest, against a release row of our own whose
// size is the input's and whose table offsets are its first two words.
// Every input is also read as a bank's samples pack, a table pack (whose
// groups are then written into a table of every group), a bank's table of
// sounds, a bank header and an engine table section.
#include "assets/game/release_row.hpp"
#include "audio/adpcm.hpp"
#include "audio/reverb_tables.hpp"
#include "audio/sound_bank.hpp"
#include "audio/sound_tables_reader.hpp"
#include "audio/stream_layout.hpp"

#include <cstdlib>
#include <vector>

using namespace varnel;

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
    return 0;
}
