#pragma once
// What a mixer's sound is made of (the banks, the clips, the range entry and
// whether the release's reverb modes are wanted) and its loading from the
// opened game into a `SoundSamples`.

#include "assets/game/game_files.hpp"
#include "audio/sound_samples.hpp"
#include "core/outcome.hpp"
#include "sim/sound/sound_tables.hpp"

#include <cstdint>
#include <vector>

namespace varnel::audio {

struct SoundBankList {
    std::vector<std::uint32_t> banks; // bank numbers, each once
    std::vector<sim::ClipRef> clips;  // clip i is stream 0x80000000 + i
    std::int32_t rangeEntry = -1;     // the entry that range ids name; -1 none
    bool checkReverbModes = false;

    SoundBankList() = default;
    // The banks of the tables' groups in group order (bank 0 and repeats
    // left out) and the tables' clips; empty for tables that are not present.
    explicit SoundBankList(const sim::SoundTables& tables);
};

// Reads and decodes every bank, reads the clips, checks the reverb modes when
// asked, and gives the streams a reader of the disc when the game was opened
// from a disc path. Failures name the bank or the clip before the cause.
core::Outcome<SoundSamples> loadSoundSamples(const assets::GameFiles& game, const SoundBankList& list);

// Written once in the life of the process when a load finds no disc path.
inline constexpr char kNoDiscPathNotice[] =
    "sound: the game was not opened from a disc path, so its music streams cannot be read; the music stays silent\n";

} // namespace varnel::audio
