#pragma once
// Builders of synthetic sound data: ADPCM blocks from their fields, stream
// rows of C channels, the mixer fixture (a hand-made `SoundSamples`), sound
// banks, the executable's sound tables and the DJ package (the sound driver
// module is sound_driver_module.hpp's). All of it is invented.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "audio/sound_bank.hpp"
#include "audio/sound_samples.hpp"
#include "audio/sound_tables_reader.hpp"
#include "sim/sound/sound_tables.hpp"
#include "support/sound_driver_module.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::test {

using AdpcmBlock = std::array<std::uint8_t, 16>;

// A block from its predictor, scale, flag byte and 28 signed nibbles (-8..7).
AdpcmBlock adpcmBlock(unsigned predictor, unsigned scale, std::uint8_t flags, std::span<const int> nibbles);
AdpcmBlock adpcmBlock(unsigned predictor, unsigned scale, std::uint8_t flags, std::initializer_list<int> nibbles);
// A block of 28 equal nibbles.
AdpcmBlock adpcmFill(unsigned predictor, unsigned scale, std::uint8_t flags, int nibble);

inline constexpr std::uint8_t kBlockEnd = 1;
inline constexpr std::uint8_t kBlockRepeat = 2;
inline constexpr std::uint8_t kBlockLoopStart = 4;

std::vector<std::uint8_t> joinBlocks(std::initializer_list<AdpcmBlock> blocks);

// A stream of `channels` channels and `rows` rows whose block b of channel i
// is block(i, b).
std::vector<std::uint8_t> streamRows(std::uint32_t channels, std::uint32_t rows,
                                     const std::function<AdpcmBlock(std::uint32_t, std::uint32_t)>& block);

// A stream entry whose every block tells where it lies: predictor 0 and
// scale 12, so each value is its nibble; nibbles 0 to 2 hold the channel and
// 3 to 7 the block (three bits each), the rest are 0.
std::vector<std::uint8_t> streamEntry(std::uint32_t channels, std::uint32_t rows);
// The channel and block a decoded block of such an entry came from.
struct StreamPlace {
    std::uint32_t channel = 0;
    std::uint32_t block = 0;
    bool operator==(const StreamPlace&) const = default;
};
StreamPlace streamPlace(std::span<const std::int16_t> blockValues);

// Archive entries by number as a reader of stream entries, which logs every
// read. An entry named in `compressed` fails its size as the disc's reader
// does; a missing entry fails with "no entry " + number.
class EntryReaderMap final : public audio::StreamEntryReader {
public:
    struct Read {
        std::uint32_t entry = 0;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        bool operator==(const Read&) const = default;
    };

    core::Outcome<std::uint32_t> entrySize(std::uint32_t entry) override;
    core::Outcome<core::Done> readRange(std::uint32_t entry, std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override;

    std::map<std::uint32_t, std::vector<std::uint8_t>> entries;
    std::vector<std::uint32_t> compressed;
    std::vector<Read> reads;
    std::uint32_t sizeQueries = 0;
};

// A reader of a broken disc: every read fails with `text`; the size queries
// fail too unless `size` is set.
class FailingEntryReader final : public audio::StreamEntryReader {
public:
    explicit FailingEntryReader(std::string failure, std::optional<std::uint32_t> answer = std::nullopt)
        : text(std::move(failure)), size(answer) {}

    core::Outcome<std::uint32_t> entrySize(std::uint32_t entry) override;
    core::Outcome<core::Done> readRange(std::uint32_t entry, std::uint64_t offset,
                                        std::span<std::uint8_t> bytes) override;

    std::string text;
    std::optional<std::uint32_t> size;
    std::uint32_t calls = 0;
};

// The mixer fixture's parts.
inline constexpr std::uint32_t kFixtureBank = 933;
// Sample 0 of bank 933: a one-shot of four blocks (the third clamps).
inline constexpr std::uint32_t kOneShotId = kFixtureBank;
// Sample 1: loops from block 1, ends and repeats in block 3.
inline constexpr std::uint32_t kLoopId = kFixtureBank | (1u << 16);
std::vector<audio::BankSample> fixtureBankSamples();
std::vector<std::uint8_t> fixtureOneShotBytes();
std::vector<std::uint8_t> fixtureLoopBytes();
// A stereo clip of `rows` 512-byte rows.
std::vector<std::uint8_t> fixtureStereoClip(std::uint32_t rows = 8);

// Bank 933, the stereo clip as 0x80000000 and (when asked) the ten modes.
audio::SoundSamples mixerFixture(bool withModes = true);

// Sound banks. A tone record from its fields (envelope words as they are
// stored); `mode` 4 feeds the reverb.
struct ToneSpec {
    std::uint8_t priority = 0;
    std::uint8_t mode = 0;
    std::uint8_t level = 100;
    std::uint8_t pan = 64;
    std::uint8_t centreNote = 60;
    std::uint8_t fineTune = 0;
    std::uint8_t lowestNote = 0;
    std::uint8_t highestNote = 127;
    std::uint32_t vibrato = 0;
    std::uint16_t envelope1 = 0x80FF;
    std::uint16_t envelope2 = 0x5FC5;
    std::uint16_t sampleNumber = 1;
};
struct ProgramSpec {
    std::uint8_t slot = 0;
    std::uint8_t level = 127;
    std::uint8_t pan = 64;
    std::vector<ToneSpec> tones;
    std::uint8_t toneCountOverride = 0; // nonzero: the slot's tone count byte
};
struct BankSpec {
    std::uint32_t version = 7;
    std::int32_t programCount = -1; // -1: the number of programs
    std::uint8_t level = 127;
    std::uint8_t pan = 64;
    std::vector<ProgramSpec> programs;
    std::vector<std::uint16_t> sampleUnits; // the size table's values 1 to the count (8-byte units)
};

// Section 0 of a bank's packs: the header with its slots, tone blocks and size table.
std::vector<std::uint8_t> bankHeader(const BankSpec& bank);
// Section 1 of a table pack: the first group, the count and 12-byte records.
std::vector<std::uint8_t> bankSoundTable(std::uint32_t firstGroup, std::span<const audio::BankSoundWord> words);
// A pack: u32 count, u32 offsets, the sections back to back.
std::vector<std::uint8_t> soundPack(const std::vector<std::vector<std::uint8_t>>& sections);
// A one-shot sample of `blocks` blocks (the last ends it), its value chosen
// by `seed`; with `loops`, a sample that loops from its first block (the last
// ends and repeats it), as an engine's tones do.
std::vector<std::uint8_t> bankSampleBytes(std::uint32_t blocks, unsigned seed = 0, bool loops = false);
// A bank of `tones` tones in one program per 16 tones, each tone its own
// sample of two blocks; tone t has priority t % 8 and fine tune 100 + t.
BankSpec simpleBank(std::uint32_t tones);
// The samples pack of a bank spec: the header, then samples made by bankSampleBytes.
std::vector<std::uint8_t> bankSamplesPack(const BankSpec& bank, bool loops = false);
// The table pack of a bank spec with the given words.
std::vector<std::uint8_t> bankTablePack(const BankSpec& bank, std::uint32_t firstGroup,
                                        std::span<const audio::BankSoundWord> words);

// The values the executable's sound tables and templates carry.
struct SoundCodeValues {
    std::array<std::uint32_t, 100> percents{};
    std::array<std::uint32_t, 5> ceilings{};
    std::array<std::uint32_t, 4> levelBases{16383, 16383, 16383, 100};
    std::array<std::uint8_t, 4> steps{13, 13, 13, 13};
    std::array<std::int32_t, 28> ranges{}; // word 0 is made a copy of word 16
    std::array<std::uint16_t, 128> panWeights{};
    std::uint32_t stereo = 1;
    std::array<std::uint32_t, 601> constants{}; // words 1 to 600 (587 and 588 are not written)
    // Archive rows: {start sector, sector count} at 0x30C258 + 16E and
    // {queues, duration, gap} at 0x30DBF0 + 16E.
    std::map<std::uint32_t, std::array<std::uint32_t, 2>> extents;
    std::map<std::uint32_t, std::array<std::uint32_t, 3>> timings;
    // Engine rows: set, model, class -> the ten words.
    std::map<std::array<std::uint32_t, 3>, sim::EngineRow> engineRows;
};

// Values every reader accepts: percents and ceilings with shared numbers
// equal, nonzero pan weights, constants word w = w, ranges of small node numbers.
SoundCodeValues sampleSoundCode();

// Little-endian words and bytes at game addresses. Instruction words refuse
// a second, different word at one address (so values that share one number
// instruction must be equal); data is simply written.
class SoundCodeWriter {
public:
    void instruction(std::uint32_t address, std::uint32_t word);
    void data32(std::uint32_t address, std::uint32_t value);
    void data16(std::uint32_t address, std::uint16_t value);
    void data8(std::uint32_t address, std::uint8_t value);

    // Every template, table and word of the values.
    void write(const SoundCodeValues& values);

    // An executable image of one segment that covers every byte written.
    assets::ExecutableImage image() const;

    std::map<std::uint32_t, std::uint8_t> bytes;

private:
    std::map<std::uint32_t, std::uint32_t> instructions_;
};

// An engine table section: the 16-byte header and `records` records of 132
// bytes; record i has offset i (or -1 when i is a multiple of 5) and note 40 + i.
std::vector<std::uint8_t> engineSection(std::uint32_t records = 32, std::uint32_t groupSize = 16);

// Archive entries by number, with an entry reader over them; a missing
// entry fails with "no entry " + number.
struct SoundEntries {
    std::map<std::uint32_t, std::vector<std::uint8_t>> entries;

    audio::SoundEntryReader reader() const;
    // A bank of `tones` tones: its samples pack at `bank`, its table pack at
    // bank + 1 with one word per tone (duration 10 + t, range t % 3, spread t % 4).
    void addBank(std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones);
    // An engine bank: the same, and the engine section as the table pack's
    // section 2; with `loops` its samples loop.
    void addEngineBank(std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones, bool loops = false);
};

// The sound of the default race (mode 0) and the menus: banks 985, 911, 923,
// 925 and 927 in groups 0 to 319 (64 each), 915 to 921 and the menus' 981,
// 987, 989 likewise, engine banks 1001 + 2k for engines k = 0 to 3 at groups
// 400 + 80k, and the executable's tables with engine rows (engine m % 4)
// and archive rows for every entry the table of sounds names.
struct SoundFixture {
    SoundEntries entries;
    SoundCodeValues code;
    assets::ExecutableImage image() const;
};
SoundFixture soundFixture();

// The sound driver's hand-made tables: pan weights rising from 511 to 65535,
// every ramp level 16383 (step 12 of each ramp's table; step s gives
// 16383 - 1000 x |s - 12|), steps 12, stereo 1, music levels 1000 x (i + 1),
// five streams, 40 groups on the mixer fixture's two samples (group g:
// priority g % 10, range 0, reverb g % 2, pitch 0x3C00, level 128), and a
// table of ten sounds on groups 8000 + i -> clip i.
sim::SoundTables driverTables();

// driverTables with everything the cars' sound reads: 300 groups (the ones
// past 40 loop at pitch 0x3C00 with priority 1), the cars' constants (below),
// one engine table (first group 200; set 0 plays groups 200 and 201, set 1
// groups 200 and 202; every entry starts at once, its pitch the rpm and its
// level 50000 at full strength), engine rows of engine 7 for every model and
// class with the row groups 140 to 142, and cars 0 to 19 present.
// Constants: the wraps are 2 pi and pi, the pan span 2 pi, no facing loss
// (start 10), Doppler entry i shifts by i - 256 fine steps (down scale 100,
// up scale 1000), the level cap 65535, every distance factor 1, resting
// velocity 0.
sim::SoundTables carSoundTables();

// A DJ package: the 288-byte head with offsets from 288 on, then the clips'
// bytes (at most 70 clips).
std::vector<std::uint8_t> djPackage(std::span<const std::vector<std::uint8_t>> clips);
// The same with clip i of the given length, filled with the byte i.
std::vector<std::uint8_t> djPackage(std::span<const std::uint32_t> clipLengths);
// Seventy clips of 256 × (1 + i % 3) bytes.
std::vector<std::uint8_t> djPackage();

} // namespace varnel::test
