#include "support/sound_disc.hpp"

#include "audio/dj_package.hpp"
#include "audio/sound_constants.hpp"

#include <algorithm>
#include <stdexcept>

namespace varnel::test::sounddisc {

namespace {

void putEntries(SyntheticDisc& disc, SoundEntries& entries) {
    for (auto& [index, bytes] : entries.entries) disc.setEntry(index, std::move(bytes));
}

} // namespace

void putSoundBank(SyntheticDisc& disc, std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones) {
    SoundEntries entries;
    entries.addBank(bank, firstGroup, tones);
    putEntries(disc, entries);
}

void putEngineBank(SyntheticDisc& disc, std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones) {
    SoundEntries entries;
    entries.addEngineBank(bank, firstGroup, tones, true);
    putEntries(disc, entries);
}

std::vector<std::uint8_t> musicRows(std::uint32_t channels, std::uint32_t rows, std::uint32_t scale) {
    if (scale > 12) throw std::invalid_argument("a stream's scale of 0 to 12");
    return streamRows(channels, rows, [scale](std::uint32_t channel, std::uint32_t block) {
        // A triangle wave of nibbles -6 to 6, its period longer for each
        // further channel; no prediction, so every block stands alone.
        const std::uint32_t period = 24 + 8 * channel;
        std::array<int, 28> n;
        for (std::uint32_t k = 0; k < 28; ++k) {
            const std::uint32_t phase = (block * 28 + k) % period;
            const auto rise = static_cast<int>(12 * phase / (period / 2));
            n[k] = phase < period / 2 ? rise - 6 : 18 - rise;
        }
        return adpcmBlock(0, scale, 0, n);
    });
}

void putStream(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t channels, std::uint32_t rows,
               std::uint32_t scale) {
    if (channels == 0 || rows == 0) throw std::invalid_argument("a stream of no channel or no row");
    disc.setEntry(entry, musicRows(channels, rows, scale));
}

void putClip(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t rows) {
    if (rows == 0) throw std::invalid_argument("a clip of no row");
    disc.setEntry(entry, musicRows(1, rows));
}

void putClipPack(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t sections, std::uint32_t rows) {
    if (sections == 0 || rows == 0) throw std::invalid_argument("a clip pack of no section or no row");
    disc.setEntry(entry, soundPack(std::vector<std::vector<std::uint8_t>>(sections, musicRows(1, rows))));
}

void putDjPackage(SyntheticDisc& disc, std::uint32_t entry) {
    std::vector<std::vector<std::uint8_t>> clips;
    for (std::uint32_t i = 0; i < audio::kDjClips; ++i) clips.push_back(musicRows(1, 1 + i % 3));
    disc.setEntry(entry, djPackage(clips));
    disc.put32(audio::kDjPackageWordAddress, entry);
}

SoundCodeValues discSoundCode(const SyntheticDisc& disc, std::span<const std::uint32_t> engineBanks) {
    // The engine numbers the rows name: those whose level percent the game's
    // template writes, in its rows' order (an engine of any other number has
    // the percent 0 and never sounds).
    std::vector<std::uint32_t> numbers;
    for (const auto& row : audio::soundTemplateRows().percents)
        if (std::find(numbers.begin(), numbers.end(), row.index) == numbers.end()) numbers.push_back(row.index);
    if (engineBanks.empty() || engineBanks.size() > numbers.size())
        throw std::invalid_argument("1 to " + std::to_string(numbers.size()) + " engine banks");
    SoundCodeValues v = sampleSoundCode();
    // Ramp 3 (the menus' cues and the set-up's tracks) on the others' base:
    // its sixteen levels are the base itself, and the sample code's 100 would
    // play everything on it 44 dB below the other ramps.
    v.levelBases[3] = 16383;
    const auto engines = static_cast<std::uint32_t>(engineBanks.size());
    for (std::uint32_t set = 0; set < 2; ++set) {
        for (std::uint32_t m = 0; m < sim::kEngineModels; ++m) {
            for (std::uint32_t c = 0; c < sim::kEngineClasses; ++c) {
                sim::EngineRow row;
                row.words[0] = numbers[m % engines];
                row.words[1] = engineBanks[m % engines];
                // The row's further groups: one of bank 923's (groups 128 to
                // 191) and one of bank 925's (192 to 255), which every race
                // of the disc loads; -1 ends the row.
                const std::uint32_t pick = (20 * set + 3 * m + c) % 64;
                row.words[2] = 128 + pick;
                row.words[3] = 192 + pick;
                for (std::uint32_t j = 4; j < 10; ++j) row.words[j] = 0xFFFFFFFFu;
                v.engineRows[{set, m, c}] = row;
            }
        }
    }
    const auto addRow = [&](std::uint32_t entry) {
        const SyntheticDisc::ArchiveRow row = disc.archiveRow(entry);
        v.extents[entry] = {row.startSector, row.sectorCount};
    };
    for (std::uint32_t e = 0; e <= 40; ++e) addRow(e);
    for (std::uint32_t e = 1097; e <= 1126; ++e) {
        addRow(e);
        v.timings[e] = {e % 2, 90 + e % 60, e % 45};
    }
    return v;
}

void putSoundCode(SyntheticDisc& disc, const SoundCodeValues& values) {
    SoundCodeWriter writer;
    writer.write(values);
    for (const auto& [address, byte] : writer.bytes) disc.put8(address, byte);
}

} // namespace varnel::test::sounddisc
