/*
 * Turns sound tables into the list of banks and clips a mixer needs, then loads that list into one
 * bundle. The loader decodes the banks, attaches a disc reader when the game has a source, and
 * stores the clips under stream ids. The first failure ends the load with its context, so a caller
 * gets a full bundle or none. The notice flag is the one piece of state shared between loads.
 */
#include "audio/sound_loading.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "audio/archive_stream_reader.hpp"
#include "audio/reverb_tables.hpp"
#include "audio/sound_bank.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>

namespace varnel::audio {

SoundBankList::SoundBankList(const sim::SoundTables& tables) {
    checkReverbModes = tables.present != 0;
    if (!checkReverbModes) return;
    for (const auto& group : tables.groups) {
        // The low 16 bits name the bank: the sample word 0x000303D9 is sample 3 of bank 985.
        const std::uint32_t bank = group.sample & 0xFFFFu;
        if (bank != 0 && std::find(banks.begin(), banks.end(), bank) == banks.end()) banks.push_back(bank);
    }
    clips = tables.clips;
}

namespace {

std::atomic<bool> discPathNoticeWritten{false};

} // namespace

core::Outcome<SoundSamples> loadSoundSamples(const assets::GameFiles& game, const SoundBankList& list) {
    using Result = core::Outcome<SoundSamples>;
    SoundSamples out;
    if (list.checkReverbModes) {
        auto modes = checkReverbModes(game);
        if (!modes.ok) return Result::passOn(modes);
        out.reverbModes = std::move(modes.value);
    }
    for (const std::uint32_t b : list.banks) {
        const std::string context = "sound bank " + std::to_string(b);
        auto bytes = game.archive->readUnpacked(b);
        if (!bytes.ok) return Result::wrap(context, bytes);
        auto bank = readSoundBank(bytes.value);
        if (!bank.ok) return Result::wrap(context, bank);
        if (bank.value.samplesState != 0) return Result::failure(context + ": the entry has no samples");
        out.samples.addBank(b, std::move(bank.value.samples));
    }
    if (game.source) {
        auto reader = std::make_shared<ArchiveStreamReader>(game.source->disc, game.source->modFolders);
        reader->openNow();
        out.streams.reader = std::move(reader);
        // Tested before the cast, which would turn -1 into entry 0xFFFFFFFF.
        if (list.rangeEntry != -1) {
            out.streams.rangeEntry = static_cast<std::uint32_t>(list.rangeEntry);
            out.streams.hasRangeEntry = true;
        }
    } else if (!discPathNoticeWritten.exchange(true)) {
        std::fputs(kNoDiscPathNotice, stderr);
    }
    std::map<std::uint32_t, std::vector<std::uint8_t>> read; // each entry once in a load
    for (std::size_t i = 0; i < list.clips.size(); ++i) {
        const sim::ClipRef& clip = list.clips[i];
        const std::string context = "sound clip " + std::to_string(i) + " (entry " + std::to_string(clip.entry) + ")";
        auto found = read.find(clip.entry);
        if (found == read.end()) {
            auto bytes = game.archive->readUnpacked(clip.entry);
            if (!bytes.ok) return Result::wrap(context, bytes);
            found = read.emplace(clip.entry, std::move(bytes.value)).first;
        }
        std::vector<std::uint8_t> clipBytes;
        if (clip.section == -1) {
            // A copy, not a move: a later clip may name the same entry and finds its bytes in the
            // map.
            clipBytes = found->second;
        } else {
            auto section = assets::packSection(found->second, static_cast<std::uint32_t>(clip.section));
            if (!section.ok) {
                return Result::wrap(context + ": section " + std::to_string(clip.section), section);
            }
            clipBytes.assign(section.value.begin(), section.value.end());
        }
        // The id comes from the clip's place in the list, so the third clip is 0x80000002 and the
        // tables' clip order must be kept.
        out.streams.addClip(kClipStreamBase + static_cast<std::uint32_t>(i), std::move(clipBytes));
    }
    return out;
}

} // namespace varnel::audio
