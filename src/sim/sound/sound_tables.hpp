#pragma once
// The sound tables: everything the ported sound driver reads besides its own
// state. The readers in src/audio build them once per load from the archive
// and the boot executable; they are then moved into their owner and only read.

#include "sim/sound/sound_driver_state.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace varnel::sim {

inline constexpr int kSoundEntries = 912;
inline constexpr int kStreamExtents = 41;
inline constexpr int kEngineModels = 15;
inline constexpr int kEngineClasses = 3;
inline constexpr int kEngineNumbers = 100;
inline constexpr int kCarSoundConstantWords = 706;

// One entry of the table of sounds.
struct SoundEntry {
    std::int32_t clipWord = 0;   // the index of the entry's clip in the tables' clips
    std::int32_t clipLength = 0; // in 256-byte units
    std::int32_t queues = 0;
    std::int32_t duration = 0;
    std::int32_t gap = 0;
};

struct StreamExtent {
    std::uint32_t startSector = 0;
    std::uint32_t sectorCount = 0;
};

// A clip the mixer loads: an archive entry, whole or one section of its pack.
struct ClipRef {
    std::uint32_t entry = 0;
    std::int32_t section = -1; // -1 the whole entry
};

struct BankGroupRecord {
    std::uint32_t group = 0;
    GroupRecord record{};
};

// Which engine row a car uses. Race loading's cars' sound records fill these
// in place.
struct CarSoundSlot {
    std::uint8_t present = 0; // any nonzero value counts as present in a request
    std::uint8_t model = 0;
    std::uint8_t carClass = 0;
};
static_assert(sizeof(CarSoundSlot) == 3);

// What race loading hands to the race's sound tables reader.
struct RaceSoundRequest {
    std::int32_t mode = 0; // 0 to 6, 8 the attract-mode demo
    std::uint32_t courseSub = 0;
    std::uint32_t rampWord = 0;
    std::int32_t seed = 0; // the race's start frame word - 119, plus 51 in mode 8
    std::array<CarSoundSlot, kSoundCars> cars{};
    std::uint32_t difficulty = 0;
    std::uint8_t courseGroup = 0;
};

// The race's sound pick: eight draws and the random word after the last.
struct SoundPick {
    std::array<std::uint8_t, 8> draws{};
    std::uint32_t word = 0;
};

// One engine row: word 0 the engine number, word 1 the engine bank number.
struct EngineRow {
    std::array<std::uint32_t, 10> words{};
};

// One row of an engine table; offset -1 is an empty record.
struct EngineRecord {
    std::int32_t offset = -1;
    std::int16_t note = 0;
    std::int16_t pitchScale = 0;               // 128 = 1
    std::array<std::int16_t, 24> pitchCurve{}; // 12 x values, then 12 y values
    std::array<std::int16_t, 24> levelCurve{};
    std::uint16_t rpmSource = 0;
    std::int16_t chance = 0;
    std::int16_t fade = 0;
    std::int16_t threshold = 0;
    std::int16_t otherThreshold = 0;
    std::int16_t loadMix = 0;
    std::int16_t levelFactor = 0;
};

struct EngineTable {
    std::uint32_t firstGroup = 0;
    std::array<std::array<EngineRecord, 16>, 2> sets{};
};

// The cars' sound constants: 706 words, single precision unless the word is
// one of the unsigned ones (0, 25 to 536, 601 to 705).
struct CarSoundConstants {
    std::array<std::uint32_t, kCarSoundConstantWords> words{};

    CarSoundConstants() {
        for (int w : {582, 583, 587, 588}) words[static_cast<std::size_t>(w)] = std::bit_cast<std::uint32_t>(1.0f);
    }
    float real(std::size_t word) const { return std::bit_cast<float>(words[word]); }
    bool loaded() const { return words[0] != 0; }
};

// Moved, never copied.
struct SoundTables {
    std::uint8_t present = 0;
    std::vector<SoundEntry> sounds;
    std::array<std::array<std::uint16_t, 16>, 4> rampLevels{};
    std::array<std::uint8_t, 4> volumeSteps{};
    std::uint32_t stereo = 1;
    std::array<std::uint32_t, kSoundMusicLevels> streamLevels{};
    std::vector<StreamExtent> streamExtents;
    std::vector<ClipRef> clips;
    std::vector<GroupRecord> groups;
    std::uint32_t randomWord = 0;
    std::array<std::array<std::array<EngineRow, kEngineClasses>, kEngineModels>, 2> engineRows{};
    std::vector<EngineTable> engineTables;
    std::array<std::int16_t, kEngineNumbers> engineIndex{};
    std::array<CarSoundSlot, kSoundCars> carSlots{};
    std::uint8_t courseGroup = 0;
    std::array<std::uint16_t, 128> panWeights{};
    CarSoundConstants carConstants{};
    std::array<std::int32_t, 28> ranges{};

    SoundTables() { engineIndex.fill(-1); }
    SoundTables(SoundTables&&) = default;
    SoundTables& operator=(SoundTables&&) = default;
    SoundTables(const SoundTables&) = delete;
    SoundTables& operator=(const SoundTables&) = delete;
};

} // namespace varnel::sim
