#pragma once
// The sound on the synthetic disc: sound banks, engine banks, music streams,
// clips, clip packs, the DJ package and the executable's sound tables, put
// into a `SyntheticDisc` with the sound builders' logic. mkdisc's sound
// commands are these functions.

#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test::sounddisc {

// A bank of `tones` tones (one program per 16 tones, each tone its own
// sample of two blocks): its samples pack as entry `bank`, its table pack,
// which places the tones in the groups from `firstGroup` on, as entry bank + 1.
void putSoundBank(SyntheticDisc& disc, std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones);
// The same with an engine table (two sets of 16 records) as the table pack's
// section 2, its samples looping (an engine's tone sounds until it is let go).
void putEngineBank(SyntheticDisc& disc, std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones);

// Stream rows of `channels` channels and `rows` rows: each channel a wave of
// its own, every block decodable. Its blocks' scale is `scale` (0 to 12: the
// wave's peak is 6 x 4096 >> scale, 3072 at scale 3).
std::vector<std::uint8_t> musicRows(std::uint32_t channels, std::uint32_t rows, std::uint32_t scale = 3);
// A stream of `channels` channels as the whole entry (the music and the
// streams the race plays from the disc).
void putStream(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t channels, std::uint32_t rows,
               std::uint32_t scale = 3);
// A mono clip of `rows` rows as the whole entry.
void putClip(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t rows);
// A pack of `sections` mono clips of `rows` rows each.
void putClipPack(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t sections, std::uint32_t rows);
// The DJ package as the entry, its number in the executable's word: 70 mono
// clips of 1 to 3 rows.
void putDjPackage(SyntheticDisc& disc, std::uint32_t entry);

// The executable's sound tables: the templates, levels, steps, stereo word,
// pan weights and constants of `sampleSoundCode`, but ramp 3's level base
// 16383 as the other ramps' (its 100 left that ramp near silent); engine
// rows in which model m of either set and any class uses the (m mod n)-th of
// the engine numbers whose level percent the template writes (4, 6, 7, 9,
// ...: the others' percent is 0, a silent engine), whose bank is the
// (m mod n)-th of `engineBanks`; and the archive rows the sound reads, for
// entries 0 to 40 and 1097 to 1126, with the sectors the disc holds for those
// entries when it is called (so it comes after them) and timings of our own.
SoundCodeValues discSoundCode(const SyntheticDisc& disc, std::span<const std::uint32_t> engineBanks);
void putSoundCode(SyntheticDisc& disc, const SoundCodeValues& values);

} // namespace varnel::test::sounddisc
