#pragma once
// The readers of the sound tables: the race's and the menus', built from the
// sound banks' table packs in the archive and the boot executable, with the
// cars' engine rows and engine tables.

#include "assets/game/executable.hpp"
#include "audio/sound_bank.hpp"
#include "core/outcome.hpp"
#include "sim/sound/sound_tables.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace varnel::audio {

// The bytes of one archive entry, unpacked.
using SoundEntryReader = std::function<core::Outcome<std::vector<std::uint8_t>>(std::uint32_t entry)>;

inline constexpr std::uint32_t kArchiveRowsAddress = 0x30C258;
inline constexpr std::uint32_t kSoundTimingsAddress = 0x30DBF0;
inline constexpr std::uint32_t kStereoAddress = 0x334340;
inline constexpr std::uint32_t kEngineRowsAddress[2] = {0x311270, 0x311978};

using EngineRows = std::array<std::array<std::array<sim::EngineRow, sim::kEngineClasses>, sim::kEngineModels>, 2>;

// An engine record as the section holds it.
struct EngineSection {
    std::uint32_t firstWord = 0;
    std::uint32_t groupSize = 0;
    std::vector<sim::EngineRecord> records;
};

core::Outcome<sim::SoundTables> readRaceSoundTables(const assets::ExecutableImage& image,
                                                    const sim::RaceSoundRequest& request,
                                                    const SoundEntryReader& reader);
core::Outcome<sim::SoundTables> readMenuSoundTables(const assets::ExecutableImage& image,
                                                    const SoundEntryReader& reader);
core::Outcome<std::vector<sim::BankGroupRecord>> readBankGroups(std::uint32_t bank, const SoundEntryReader& reader);
// Writes the bank's group records into the span from its first group + offset.
core::Outcome<core::Done> checkBankGroups(std::uint32_t bank, const BankTable& table,
                                          std::span<sim::GroupRecord> groups, std::uint32_t offset);
// The group record of one tone and its sound word.
sim::GroupRecord groupRecord(std::uint32_t bank, const BankTone& tone, const BankSoundWord& word);
core::Outcome<core::Done> readSoundLevels(const assets::ExecutableImage& image, sim::SoundTables& tables);
core::Outcome<std::vector<sim::StreamExtent>> readStreamExtents(const assets::ExecutableImage& image);
std::vector<std::uint32_t> raceSoundBanks(const sim::RaceSoundRequest& request);
sim::SoundPick soundPick(std::int32_t seed);
core::Outcome<core::Done> readRaceSoundEntries(const assets::ExecutableImage& image,
                                               const sim::RaceSoundRequest& request, const sim::SoundPick& pick,
                                               sim::SoundTables& tables);

core::Outcome<EngineRows> readEngineRows(const assets::ExecutableImage& image);
core::Outcome<core::Done> readCarEngines(const assets::ExecutableImage& image, const sim::RaceSoundRequest& request,
                                         const SoundEntryReader& reader, sim::SoundTables& tables);
core::Outcome<EngineSection> readEngineTableSection(std::span<const std::uint8_t> bytes);
core::Outcome<sim::EngineTable> makeEngineTable(const std::vector<sim::EngineRecord>& records,
                                                std::uint32_t firstGroup);

// The default block of the streams' levels.
inline constexpr std::array<std::uint32_t, sim::kSoundMusicLevels> kDefaultStreamLevels = {
    65535, 65535, 55535, 52070, 49984, 45141, 55535, 54015, 65535, 52056, 46276, 53310, 54095,
    42212, 65535, 61000, 42408, 65535, 61000, 65535, 65535, 49496, 65535, 65535, 32000};

} // namespace varnel::audio
