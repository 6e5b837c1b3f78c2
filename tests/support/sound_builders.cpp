/*
 * Builds sound data in memory for the tests: ADPCM blocks, streams, banks, packs, an executable
 * image holding the sound constants, and ready-made driver tables. Small writers come first and
 * larger fixtures are stacked on them: adpcmBlock feeds the sample and stream builders, bankHeader
 * and soundPack feed the bank entries, and soundFixture joins those entries with the values that
 * SoundCodeWriter turns into instructions and data. Contents follow from indexes, so a test can
 * work out the expected value from a position. Multi-byte values are written low byte first.
 */
#include "support/sound_builders.hpp"

#include "audio/adpcm.hpp"
#include "audio/sound_constants.hpp"
#include "support/byte_writer.hpp"
#include "support/mips_words.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace varnel::test {

// Packs 28 signed nibbles into 16 bytes: predictor and scale share byte 0, the flags are byte 1
// and the samples fill the other 14. A count other than 28 throws.
AdpcmBlock adpcmBlock(unsigned predictor, unsigned scale, std::uint8_t flags, std::span<const int> nibbles) {
    if (nibbles.size() != 28) throw std::invalid_argument("a block has 28 nibbles");
    AdpcmBlock b{};
    b[0] = static_cast<std::uint8_t>((predictor << 4) | (scale & 0x0F));
    b[1] = flags;
    for (std::size_t k = 0; k < 28; ++k) {
        // Masking gives the four-bit two's complement form: -8 becomes 8 and -1 becomes 15.
        const auto n = static_cast<std::uint8_t>(nibbles[k] & 0x0F);
        // The earlier sample takes the low half, so nibbles 1 and 2 make the byte 0x21. The OR
        // relies on the block having been zeroed.
        b[2 + k / 2] |= (k & 1) ? static_cast<std::uint8_t>(n << 4) : n;
    }
    return b;
}

AdpcmBlock adpcmBlock(unsigned predictor, unsigned scale, std::uint8_t flags, std::initializer_list<int> nibbles) {
    return adpcmBlock(predictor, scale, flags, std::span<const int>(nibbles.begin(), nibbles.size()));
}

AdpcmBlock adpcmFill(unsigned predictor, unsigned scale, std::uint8_t flags, int nibble) {
    std::array<int, 28> n;
    n.fill(nibble);
    return adpcmBlock(predictor, scale, flags, n);
}

std::vector<std::uint8_t> joinBlocks(std::initializer_list<AdpcmBlock> blocks) {
    std::vector<std::uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Interleaves the channels in runs of 16 blocks, 256 bytes, per row. With two channels, bytes 0 to
// 255 are channel 0's blocks 0 to 15, bytes 256 to 511 are channel 1's, and byte 512 starts
// channel 0's block 16. The callback gets the block number within its channel, not within the
// file.
std::vector<std::uint8_t> streamRows(std::uint32_t channels, std::uint32_t rows,
                                     const std::function<AdpcmBlock(std::uint32_t, std::uint32_t)>& block) {
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t{channels} * rows * 256);
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            for (std::uint32_t k = 0; k < 16; ++k) {
                const auto b = block(c, r * 16 + k);
                out.insert(out.end(), b.begin(), b.end());
            }
        }
    }
    return out;
}

// Writes each block's own place into its first eight samples as octal digits, lowest first: three
// for the channel, five for the block. Channel 1, block 10 gives 1, 0, 0, 2, 1, 0, 0, 0. Digits of
// 0 to 7 stay positive as signed nibbles. The pattern repeats past channel 511 or block 32767.
std::vector<std::uint8_t> streamEntry(std::uint32_t channels, std::uint32_t rows) {
    return streamRows(channels, rows, [](std::uint32_t channel, std::uint32_t block) {
        std::array<int, 28> n{};
        for (int k = 0; k < 3; ++k) n[k] = static_cast<int>((channel >> (3 * k)) & 7);
        for (int k = 0; k < 5; ++k) n[3 + k] = static_cast<int>((block >> (3 * k)) & 7);
        // Predictor 0 uses no earlier samples and scale 12 shifts a nibble back to its own value,
        // so the digits come out of the decoder unchanged.
        return adpcmBlock(0, 12, 0, n);
    });
}

// The inverse of streamEntry's numbering, applied to decoded values. It reads the first eight
// values, so a shorter span throws.
StreamPlace streamPlace(std::span<const std::int16_t> blockValues) {
    if (blockValues.size() < 8) throw std::invalid_argument("a decoded block has 28 values");
    StreamPlace place;
    for (int k = 0; k < 3; ++k) place.channel |= static_cast<std::uint32_t>(blockValues[k] & 7) << (3 * k);
    for (int k = 0; k < 5; ++k) place.block |= static_cast<std::uint32_t>(blockValues[3 + k] & 7) << (3 * k);
    return place;
}

// The query is counted before either check, so failed queries count too. The compressed list is
// looked at first: an entry on it fails even when its bytes are in the map.
core::Outcome<std::uint32_t> EntryReaderMap::entrySize(std::uint32_t entry) {
    ++sizeQueries;
    if (std::find(compressed.begin(), compressed.end(), entry) != compressed.end()) {
        return core::Outcome<std::uint32_t>::failure("entry " + std::to_string(entry) + " is compressed");
    }
    const auto it = entries.find(entry);
    if (it == entries.end()) return core::Outcome<std::uint32_t>::failure("no entry " + std::to_string(entry));
    return static_cast<std::uint32_t>(it->second.size());
}

// Logs the request before checking it, so a test also sees reads that fail. Unlike entrySize, it
// does not consult the compressed list.
core::Outcome<core::Done> EntryReaderMap::readRange(std::uint32_t entry, std::uint64_t offset,
                                                    std::span<std::uint8_t> bytes) {
    reads.push_back({entry, offset, bytes.size()});
    const auto it = entries.find(entry);
    if (it == entries.end()) return core::Outcome<core::Done>::failure("no entry " + std::to_string(entry));
    // Testing the offset first keeps the subtraction from wrapping, and no sum of offset and
    // length can overflow. In a 10-byte entry, 3 bytes at offset 8 fail because 2 are left; an
    // empty read at offset 10 succeeds.
    if (offset > it->second.size() || bytes.size() > it->second.size() - offset) {
        return core::Outcome<core::Done>::failure("a read past entry " + std::to_string(entry));
    }
    std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(offset), bytes.size(), bytes.begin());
    return core::Done{};
}

// Succeeds when a size is set, which lets a test get past the size query and meet the failure in
// readRange. Both methods share one call counter.
core::Outcome<std::uint32_t> FailingEntryReader::entrySize(std::uint32_t) {
    ++calls;
    if (size) return *size;
    return core::Outcome<std::uint32_t>::failure(std::string(text));
}

core::Outcome<core::Done> FailingEntryReader::readRange(std::uint32_t, std::uint64_t, std::span<std::uint8_t>) {
    ++calls;
    return core::Outcome<core::Done>::failure(std::string(text));
}

// A sample of 4 blocks, 112 values, whose last block has the end flag without the repeat flag, so
// it does not loop.
std::vector<std::uint8_t> fixtureOneShotBytes() {
    // Predictors 0, 1, 2 and 4 with different scales; block 2 runs into the
    // clamp at 32767 and block 3 ends the sample.
    return joinBlocks({adpcmBlock(0, 4, 0, {1,  2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2,
                                            -1, 0, 1, 2, 3, 4, 5, 6,  7,  6,  5,  4,  3,  2}),
                       adpcmFill(1, 6, 0, 3), adpcmFill(2, 0, 0, 7),
                       adpcmBlock(4, 8, kBlockEnd, {-8, -8, -8, -8, -6, -4, -2, 0,  2,  4,  6,  7, 7, 7,
                                                    7,  5,  3,  1,  -1, -3, -5, -7, -5, -3, -1, 1, 3, 5})});
}

// Block 0 is a lead-in before the loop start in block 1; the end and repeat flags in block 3 close
// a loop of 3 blocks, 84 values.
std::vector<std::uint8_t> fixtureLoopBytes() {
    return joinBlocks(
        {adpcmFill(0, 2, 0, 5), adpcmBlock(3, 5, kBlockLoopStart, {7, 7, 6, 5, 3, 0, -3, -5, -6, -7, -7, -6, -5, -3,
                                                                   0, 3, 5, 6, 7, 7, 6,  5,  3,  0,  -3, -5, -6, -7}),
         adpcmBlock(1, 3, 0,
                    {-2, -1, 0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1, 0, 1, 2, 3, 2, 1, 0, -1, -2, -3, -2, -1, 0, 1}),
         adpcmBlock(2, 4, kBlockEnd | kBlockRepeat,
                    {1, -1, 2, -2, 3, -3, 4, -4, 3, -3, 2, -2, 1, -1, 0, 0, 1, -1, 2, -2, 3, -3, 4, -4, 3, -3, 2, -2}),
         // Not read: the sample ended in block 3.
         adpcmFill(15, 15, 0, 0)});
}

// The order counts: the one-shot sample is at index 0 and the looping one at index 1. A decoding
// failure throws here rather than leaving a test with a short bank.
std::vector<audio::BankSample> fixtureBankSamples() {
    std::vector<audio::BankSample> samples;
    for (const auto& bytes : {fixtureOneShotBytes(), fixtureLoopBytes()}) {
        auto sample = audio::readSampleBlocks(bytes);
        if (!sample.ok) throw std::runtime_error("fixture sample: " + sample.error);
        samples.push_back(std::move(sample.value));
    }
    return samples;
}

std::vector<std::uint8_t> fixtureStereoClip(std::uint32_t rows) {
    return streamRows(2, rows, [](std::uint32_t channel, std::uint32_t block) {
        std::array<int, 28> n;
        for (int k = 0; k < 28; ++k) {
            // Channel 0 a slow wave, channel 1 a faster one of another shape.
            const int phase = static_cast<int>(block * 28 + k);
            n[k] = channel == 0 ? ((phase / 7) % 4 < 2 ? 3 : -3) : ((phase % 10) < 5 ? 5 : -5);
        }
        return adpcmBlock(channel == 0 ? 1 : 2, 6, 0, n);
    });
}

// Puts both samples and one stereo clip in place. Without withModes the reverb modes stay as
// SoundSamples creates them.
audio::SoundSamples mixerFixture(bool withModes) {
    audio::SoundSamples s;
    s.samples.addBank(kFixtureBank, fixtureBankSamples());
    s.streams.addClip(audio::kClipStreamBase, fixtureStereoClip());
    if (withModes) s.reverbModes = fixtureReverbModes();
    return s;
}

namespace {

// Keeps the low 16 bits and drops the rest. The vector must already reach past at + 1, since
// neither this nor put32 grows it.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

} // namespace

// Lays out the header area, the tone blocks and then a table of 256 sample sizes, 512 bytes. A
// programCount of 0 or more replaces the true number of programs, which lets a test build a header
// whose count disagrees with its contents. That count also moves the size table, as the table
// starts after the counted tone blocks.
std::vector<std::uint8_t> bankHeader(const BankSpec& bank) {
    const std::uint32_t programCount = bank.programCount < 0 ? static_cast<std::uint32_t>(bank.programs.size())
                                                             : static_cast<std::uint32_t>(bank.programCount);
    const std::size_t table = audio::kBankToneBlocksOffset + audio::kBankToneBlockBytes * programCount;
    std::vector<std::uint8_t> out(table + 512, 0);
    put32(out, 0, audio::kBankMagic);
    put32(out, 4, bank.version);
    put16(out, 0x12, programCount);
    put16(out, 0x16, static_cast<std::uint32_t>(bank.sampleUnits.size()));
    out[0x18] = bank.level;
    out[0x19] = bank.pan;
    std::size_t block = 0;
    for (const ProgramSpec& program : bank.programs) {
        // A program's slot is chosen by its slot number, but its tone block by its position in the
        // list: a first program in slot 5 still uses tone block 0.
        const std::size_t slot = audio::kBankSlotsOffset + 16 * std::size_t{program.slot};
        // The override changes the count byte alone; the tones written below remain those of the
        // list. An override of 0 means none.
        out[slot] =
            program.toneCountOverride ? program.toneCountOverride : static_cast<std::uint8_t>(program.tones.size());
        out[slot + 1] = program.level;
        out[slot + 4] = program.pan;
        // Programs beyond the declared count get a slot but no tone block, because the space
        // reserved above ends where the size table begins. Tones past the sixteenth are left out.
        if (block < programCount) {
            for (std::size_t j = 0; j < program.tones.size() && j < 16; ++j) {
                const ToneSpec& t = program.tones[j];
                const std::size_t at = audio::kBankToneBlocksOffset + audio::kBankToneBlockBytes * block + 32 * j;
                out[at] = t.priority;
                out[at + 1] = t.mode;
                out[at + 2] = t.level;
                out[at + 3] = t.pan;
                out[at + 4] = t.centreNote;
                out[at + 5] = t.fineTune;
                out[at + 6] = t.lowestNote;
                out[at + 7] = t.highestNote;
                put32(out, at + 8, t.vibrato);
                put16(out, at + 16, t.envelope1);
                put16(out, at + 18, t.envelope2);
                put16(out, at + 22, t.sampleNumber);
            }
        }
        ++block;
    }
    // The table holds 256 values; a count of 256 or more has no room for all.
    for (std::size_t i = 0; i < bank.sampleUnits.size() && i < 255; ++i)
        put16(out, table + 2 * (i + 1), bank.sampleUnits[i]);
    return out;
}

// An 8-byte head with the first group and the row count, followed by rows of 12 bytes. Each row
// sets its bytes 0, 1, 4 and 8; the others stay zero.
std::vector<std::uint8_t> bankSoundTable(std::uint32_t firstGroup, std::span<const audio::BankSoundWord> words) {
    std::vector<std::uint8_t> out(8 + 12 * words.size(), 0);
    put32(out, 0, firstGroup);
    put32(out, 4, static_cast<std::uint32_t>(words.size()));
    for (std::size_t k = 0; k < words.size(); ++k) {
        put16(out, 8 + 12 * k, words[k].duration);
        out[8 + 12 * k + 4] = words[k].voiceRange;
        out[8 + 12 * k + 8] = words[k].pitchSpread;
    }
    return out;
}

// Writes the section count, one 32-bit offset per section and then the sections without padding.
// Offsets count from the pack's start. Sections of 10 and 20 bytes give a 12-byte head, offsets 12
// and 22 and a total of 32 bytes.
std::vector<std::uint8_t> soundPack(const std::vector<std::vector<std::uint8_t>>& sections) {
    std::vector<std::uint8_t> out(4 + 4 * sections.size(), 0);
    put32(out, 0, static_cast<std::uint32_t>(sections.size()));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // The offset has to be stored before the insert, while the pack's size is still the
        // section's start.
        put32(out, 4 + 4 * i, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), sections[i].begin(), sections[i].end());
    }
    return out;
}

// The seed picks predictor 0 to 4 and scale 4 to 11, and the nibble steps through -7 to 7 from
// block to block. Seed 0 starts with predictor 0, scale 4 and nibble -7. A looping sample of one
// block gets all three flags at once, and zero blocks give no bytes.
std::vector<std::uint8_t> bankSampleBytes(std::uint32_t blocks, unsigned seed, bool loops) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::uint8_t flags = b + 1 == blocks ? kBlockEnd : 0;
        if (loops && b == 0) flags |= kBlockLoopStart;
        if (loops && b + 1 == blocks) flags |= kBlockRepeat;
        const auto block = adpcmFill(seed % 5, 4 + seed % 8, flags, static_cast<int>((seed + b) % 15) - 7);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Groups the tones 16 to a program, in slots counted from 0: 64 tones fill slots 0 to 3. Each tone
// has a sample of its own.
BankSpec simpleBank(std::uint32_t tones) {
    BankSpec bank;
    for (std::uint32_t t = 0; t < tones; ++t) {
        // Runs at t = 0 too, so back() below has a program to return.
        if (t % 16 == 0) bank.programs.push_back(ProgramSpec{static_cast<std::uint8_t>(t / 16), 127, 64, {}, 0});
        ToneSpec tone;
        tone.priority = static_cast<std::uint8_t>(t % 8);
        tone.fineTune = static_cast<std::uint8_t>(100 + t % 100);
        tone.sampleNumber = static_cast<std::uint16_t>(t + 1);
        bank.programs.back().tones.push_back(tone);
        bank.sampleUnits.push_back(4); // two blocks
    }
    return bank;
}

// Section 0 is the header, section 1 the samples back to back in the order of their sizes. Two
// size units make one 16-byte block, so an odd size loses its last unit. The sample's index is its
// seed, which makes neighbouring samples differ.
std::vector<std::uint8_t> bankSamplesPack(const BankSpec& bank, bool loops) {
    std::vector<std::uint8_t> samples;
    for (std::size_t i = 0; i < bank.sampleUnits.size(); ++i) {
        const auto bytes = bankSampleBytes(bank.sampleUnits[i] / 2, static_cast<unsigned>(i), loops);
        samples.insert(samples.end(), bytes.begin(), bytes.end());
    }
    return soundPack({bankHeader(bank), samples});
}

std::vector<std::uint8_t> bankTablePack(const BankSpec& bank, std::uint32_t firstGroup,
                                        std::span<const audio::BankSoundWord> words) {
    return soundPack({bankHeader(bank), bankSoundTable(firstGroup, words)});
}

// Supplies values that the instructions in write can express: percents of 40 to 89 and ranges of
// -20 to 279, both derived from the row's address so that mixed-up rows tend to show. Pan weights
// climb from 511 to 65535, and constant w holds w, so a misplaced word names its source.
SoundCodeValues sampleSoundCode() {
    SoundCodeValues v;
    for (const auto& row : audio::soundTemplateRows().percents) v.percents[row.index] = 40 + row.numberAddress % 50;
    v.ceilings = {9000, 7000, 7500, 8000, 0xFFFFFFFF};
    for (const auto& row : audio::soundTemplateRows().ranges)
        v.ranges[row.index] = static_cast<std::int32_t>(row.numberAddress % 300) - 20;
    // The code emitted by write loads word 16 of the range table and stores it in word 0, so the
    // two must agree for the expected values to match.
    v.ranges[0] = v.ranges[16];
    for (std::size_t i = 0; i < 128; ++i) v.panWeights[i] = static_cast<std::uint16_t>(512 * i + 511);
    for (std::uint32_t w = 1; w <= 600; ++w) v.constants[w] = w;
    return v;
}

// Writing the same word twice at one address is allowed, which lets template rows share an
// instruction. A different word throws before any byte changes. The data writers have no such
// check: there the later write wins.
void SoundCodeWriter::instruction(std::uint32_t address, std::uint32_t word) {
    const auto [it, added] = instructions_.emplace(address, word);
    if (!added && it->second != word) {
        throw std::invalid_argument("two different instructions at one address: " + std::to_string(address));
    }
    data32(address, word);
}

void SoundCodeWriter::data32(std::uint32_t address, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes[address + k] = static_cast<std::uint8_t>(value >> (8 * k));
}
void SoundCodeWriter::data16(std::uint32_t address, std::uint16_t value) {
    bytes[address] = static_cast<std::uint8_t>(value);
    bytes[address + 1] = static_cast<std::uint8_t>(value >> 8);
}
void SoundCodeWriter::data8(std::uint32_t address, std::uint8_t value) { bytes[address] = value; }

namespace {

constexpr unsigned kNumberRegister = 11;

// An ori when the value fits one and ori is allowed, else an addiu.
std::uint32_t numberWord(std::uint32_t value, bool oriAllowed, unsigned rt) {
    if (oriAllowed && value <= 0xFFFF) return mips::ori(rt, 0, value);
    const auto v = static_cast<std::int32_t>(value);
    if (v < -32768 || v > 32767) throw std::invalid_argument("a value no number instruction makes");
    return mips::addiu(rt, 0, v);
}

void writeRow(SoundCodeWriter& w, const audio::TemplateRow& row, std::uint32_t value, bool oriAllowed,
              bool addiuAllowed) {
    std::uint32_t number = numberWord(value, oriAllowed, kNumberRegister);
    // Opcode 9 is addiu. With ori allowed, it comes up here just for small negative numbers, which
    // a level base may not be.
    if (!addiuAllowed && (number >> 26) == 9) throw std::invalid_argument("a level base no ori makes");
    w.instruction(row.numberAddress, number);
    w.instruction(row.storeAddress,
                  mips::sw(kNumberRegister, static_cast<std::int32_t>(row.storeOffset), row.storeBase));
}

} // namespace

// Emits the instruction pairs that load a number and store it, the address set-up around them, and
// then the plain tables. The values must fit numberWord, or the write stops with an exception part
// of the way through.
void SoundCodeWriter::write(const SoundCodeValues& v) {
    const auto& rows = audio::soundTemplateRows();
    // Engine percents.
    instruction(0x29BDBC, mips::lui(3, 0x01E3));
    // Together with the lui, this puts 0x01E30000 + 0x65F0 = 0x01E365F0 in register 2. The low
    // half is below 0x8000, so its sign extension takes nothing from the high half. The other base
    // addresses are formed the same way.
    instruction(0x29BDC0, mips::addiu(2, 3, 0x65F0));
    for (const auto& row : rows.percents) writeRow(*this, row, v.percents[row.index], true, true);
    // Engines' ceilings.
    instruction(0x29BE4C, mips::lui(9, 0x01E3));
    instruction(0x29BE54, mips::addiu(7, 9, 0x7450));
    for (const auto& row : rows.ceilings) writeRow(*this, row, v.ceilings[row.index], true, true);
    // The first ceiling takes a detour: register 3 is stored in a word relative to register 28,
    // loaded back into register 30 and stored at 0x01E37450, the address in register 7. The store
    // at 0x29BE58 must stay ahead of 0x29BE64, where register 3 becomes the base of the ranges.
    instruction(0x29BE14, numberWord(v.ceilings[0], true, 3));
    instruction(0x29BE58, mips::sw(3, -0x62E0, 28));
    instruction(0x29C0A8, mips::lw(30, -0x62E0, 28));
    instruction(0x29C0B8, mips::sw(30, 0x7450, 9));
    // Level bases and the options' steps.
    instruction(0x29BE84, mips::lui(22, 0x01E3));
    instruction(0x29BE9C, mips::addiu(8, 22, 0x6780));
    for (const auto& row : rows.levelBases) writeRow(*this, row, v.levelBases[row.index], true, false);
    for (std::uint32_t r = 0; r < 4; ++r) data8(audio::kVolumeStepsAddress + r, v.steps[r]);
    // The table of ranges.
    instruction(0x29BE5C, mips::lui(10, 0x01E3));
    instruction(0x29BE64, mips::addiu(3, 10, 0x6580));
    // Ranges may be negative, so ori is ruled out and the limits are -32768 to 32767.
    for (const auto& row : rows.ranges)
        writeRow(*this, row, static_cast<std::uint32_t>(v.ranges[row.index]), false, true);
    instruction(0x29C13C, mips::lui(10, 0x01E3));
    // Offset 0x40 from the table's base is word 16; the next instruction stores it in word 0,
    // replacing whatever that word held.
    instruction(0x29C154, mips::lw(30, 0x40, 3));
    instruction(0x29C158, mips::sw(30, 0x6580, 10));
    // Plain data.
    for (std::uint32_t i = 0; i < 128; ++i) data16(audio::kPanWeightsAddress + 2 * i, v.panWeights[i]);
    data32(0x334340, v.stereo);
    struct Run {
        std::uint32_t word, count, address;
    };
    // Each run copies a stretch of the constants to its address: {4, 12, 0x333964} places words 4
    // to 15 there. Words 0, 587 and 588 belong to no run, so values set for them do not reach the
    // image.
    const Run runs[] = {{1, 3, 0x33394C},    {4, 12, 0x333964},  {16, 1, 0x333948},   {17, 8, 0x33386C},
                        {25, 512, 0x310A70}, {537, 8, 0x333848}, {545, 11, 0x33388C}, {556, 3, 0x333958},
                        {559, 28, 0x3338B8}, {589, 8, 0x333928}, {597, 4, 0x312280}};
    for (const Run& run : runs) {
        for (std::uint32_t k = 0; k < run.count; ++k) data32(run.address + 4 * k, v.constants[run.word + k]);
    }
    for (const auto& [entry, row] : v.extents) {
        data32(0x30C258 + 16 * entry, row[0]);
        data32(0x30C25C + 16 * entry, row[1]);
    }
    // Timing keys start at 1097: 0x30DBF0 + 16 x 1097 = 0x312080, right behind the second set of
    // engine rows. A key of 1096 would land inside those rows and be overwritten by the loop
    // below.
    for (const auto& [entry, row] : v.timings) {
        for (std::uint32_t k = 0; k < 3; ++k) data32(0x30DBF0 + 16 * entry + 4 * k, row[k]);
    }
    for (const auto& [key, row] : v.engineRows) {
        const std::uint32_t set = key[0] == 0 ? 0x311270 : 0x311978;
        // A class row is 40 bytes and a model 3 rows, 120 bytes. Key {1, 2, 1} starts at 0x311978
        // + 240 + 40 = 0x311A90. The sets lie 1800 bytes apart, so a model number above 14 in set
        // 0 runs into set 1.
        for (std::uint32_t j = 0; j < 10; ++j) data32(set + 120 * key[1] + 40 * key[2] + 4 * j, row.words[j]);
    }
}

// Covers everything from the lowest to the highest written address with one segment and fills the
// gaps with zeros. It relies on the byte map being sorted by address. With nothing written, the
// image has no segment.
assets::ExecutableImage SoundCodeWriter::image() const {
    assets::ExecutableImage image;
    if (bytes.empty()) return image;
    const std::uint32_t first = bytes.begin()->first;
    const std::uint32_t end = bytes.rbegin()->first + 1;
    image.bytes.assign(end - first, 0);
    for (const auto& [address, value] : bytes) image.bytes[address - first] = value;
    image.segments.push_back({first, 0, end - first, end - first});
    return image;
}

// A 16-byte head and records of 132 bytes. Records 0, 5, 10 and so on begin with a word of all
// ones, the others with their own number.
std::vector<std::uint8_t> engineSection(std::uint32_t records, std::uint32_t groupSize) {
    std::vector<std::uint8_t> out(16 + 132 * std::size_t{records}, 0);
    put32(out, 0, 0x1234);
    put32(out, 4, groupSize);
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::size_t at = 16 + 132 * std::size_t{i};
        put32(out, at, i % 5 == 0 ? 0xFFFFFFFFu : i);
        put32(out, at + 4, 0xDEAD);
        put16(out, at + 8, 40 + i);
        put16(out, at + 10, 128);
        put16(out, at + 12, i % 2);
        put16(out, at + 14, 200);
        put16(out, at + 22, 255);
        for (std::size_t k = 0; k < 24; ++k) {
            put16(out, at + 26 + 2 * k, static_cast<std::uint32_t>(k * 100 + i));
            // These 24 values have the top bit set, so signed and unsigned reading give different
            // results. They start at byte 74, straight after the first 24 values (26 + 48).
            put16(out, at + 74 + 2 * k, static_cast<std::uint32_t>(0x8000 + k));
        }
        put16(out, at + 122, 0x7777);
    }
    return out;
}

// The reader keeps a pointer to this object, so the object must outlive it and stay in place.
// Entries added later are visible to it, and a successful read hands out a copy of the bytes.
audio::SoundEntryReader SoundEntries::reader() const {
    return [this](std::uint32_t entry) -> core::Outcome<std::vector<std::uint8_t>> {
        const auto it = entries.find(entry);
        if (it == entries.end()) {
            return core::Outcome<std::vector<std::uint8_t>>::failure("no entry " + std::to_string(entry));
        }
        return it->second;
    };
}

namespace {

std::vector<audio::BankSoundWord> toneWords(std::uint32_t tones) {
    std::vector<audio::BankSoundWord> words;
    for (std::uint32_t t = 0; t < tones; ++t)
        words.push_back(
            {static_cast<std::uint16_t>(10 + t), static_cast<std::uint8_t>(t % 3), static_cast<std::uint8_t>(t % 4)});
    return words;
}

} // namespace

// Takes two entry numbers, bank for the samples and bank + 1 for the sound table, and replaces
// what was there. Bank numbers therefore have to be at least two apart. Both packs get the same
// header.
void SoundEntries::addBank(std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones) {
    const BankSpec spec = simpleBank(tones);
    entries[bank] = bankSamplesPack(spec);
    entries[bank + 1] = bankTablePack(spec, firstGroup, toneWords(tones));
}

// Like addBank, with an engine section as the third section of the table pack and a choice of
// looping samples.
void SoundEntries::addEngineBank(std::uint32_t bank, std::uint32_t firstGroup, std::uint32_t tones, bool loops) {
    const BankSpec spec = simpleBank(tones);
    entries[bank] = bankSamplesPack(spec, loops);
    entries[bank + 1] = soundPack({bankHeader(spec), bankSoundTable(firstGroup, toneWords(tones)), engineSection()});
}

assets::ExecutableImage SoundFixture::image() const {
    SoundCodeWriter writer;
    writer.write(code);
    return writer.image();
}

// Gives the first five banks 64 groups each: 985 starts at group 0, 911 at 64 and 927 at 256,
// which leaves the counter at 320 for the banks of 32. The code values carry matching engine rows,
// extents and timings.
SoundFixture soundFixture() {
    SoundFixture f;
    std::uint32_t group = 0;
    for (std::uint32_t bank : {985u, 911u, 923u, 925u, 927u}) {
        f.entries.addBank(bank, group, 64);
        group += 64;
    }
    // These five banks all start at group 64, the same groups as bank 911, so they are
    // alternatives to it and do not advance the counter.
    for (std::uint32_t bank : {913u, 915u, 917u, 919u, 921u}) f.entries.addBank(bank, 64, 64);
    for (std::uint32_t bank : {981u, 987u, 989u}) {
        f.entries.addBank(bank, group, 32);
        group += 32;
    }
    for (std::uint32_t k = 0; k < 4; ++k) f.entries.addEngineBank(1001 + 2 * k, 400 + 80 * k, 24);
    f.code = sampleSoundCode();
    for (std::uint32_t set = 0; set < 2; ++set)
        for (std::uint32_t m = 0; m < 15; ++m)
            for (std::uint32_t c = 0; c < 3; ++c) {
                sim::EngineRow row;
                row.words[0] = m % 4;
                // Points at one of the four engine banks added above: model 5 gets 1001 + 2 x 1 =
                // 1003. The remaining words spell out their place, so set 1, model 2, class 1,
                // word 3 holds 1213.
                row.words[1] = 1001 + 2 * (m % 4);
                for (std::uint32_t j = 2; j < 10; ++j) row.words[j] = 1000 * set + 100 * m + 10 * c + j;
                f.code.engineRows[{set, m, c}] = row;
            }
    for (std::uint32_t e = 0; e <= 1126; ++e) {
        f.code.extents[e] = {1000 + 7 * e, 1 + e % 9};
        // Timings exist for the last 30 entries, 1097 to 1126. Entry 1097 gets {1, 1197, 17}.
        if (e >= 1097) f.code.timings[e] = {e % 2, 100 + e, e % 60};
    }
    return f;
}

// The 288-byte head has room for 71 bounds from byte 4 on: the first clip's start and then each
// clip's end, which is also the next one's start. Clips of 256 and 512 bytes give 288, 544 and
// 1056. Clips past the seventieth are ignored, and unused bounds stay zero.
std::vector<std::uint8_t> djPackage(std::span<const std::vector<std::uint8_t>> clips) {
    std::vector<std::uint8_t> out(288, 0);
    auto at = static_cast<std::uint32_t>(out.size());
    put32(out, 4, at);
    for (std::size_t i = 0; i < clips.size() && i < 70; ++i) {
        at += static_cast<std::uint32_t>(clips[i].size());
        put32(out, 8 + 4 * i, at);
        out.insert(out.end(), clips[i].begin(), clips[i].end());
    }
    return out;
}

// Fills clip i with the byte i, so the bytes read show which clip they came from.
std::vector<std::uint8_t> djPackage(std::span<const std::uint32_t> clipLengths) {
    std::vector<std::vector<std::uint8_t>> clips;
    for (std::size_t i = 0; i < clipLengths.size(); ++i)
        clips.emplace_back(clipLengths[i], static_cast<std::uint8_t>(i));
    return djPackage(clips);
}

std::vector<std::uint8_t> djPackage() {
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t i = 0; i < 70; ++i) lengths.push_back(256 * (1 + i % 3));
    return djPackage(lengths);
}

// Tables for the driver without going through an image: 40 groups that alternate between the
// one-shot and the looping sample, with reverb on the looping ones, plus 10 sounds and 10 clips.
sim::SoundTables driverTables() {
    sim::SoundTables t;
    t.present = 1;
    for (std::uint32_t p = 0; p < 128; ++p) t.panWeights[p] = static_cast<std::uint16_t>(512 * p + 511);
    // Each ramp peaks with 16383 at step 12, the step given to the four volume steps below, and
    // falls by 1000 a step to either side: 4383 at step 0, 13383 at step 15.
    for (auto& ramp : t.rampLevels)
        for (int step = 0; step < 16; ++step)
            ramp[static_cast<std::size_t>(step)] = static_cast<std::uint16_t>(16383 - 1000 * std::abs(step - 12));
    t.volumeSteps = {12, 12, 12, 12};
    t.stereo = 1;
    for (std::uint32_t i = 0; i < t.streamLevels.size(); ++i) t.streamLevels[i] = 1000 * (i + 1);
    for (std::uint32_t i = 0; i < 5; ++i) t.streamExtents.push_back({100 * i, 1000 + i});
    for (std::uint32_t g = 0; g < 40; ++g) {
        sim::GroupRecord r{};
        r.priority = static_cast<std::uint8_t>(g % 10);
        r.reverb = static_cast<std::uint8_t>(g % 2);
        r.sample = g % 2 == 0 ? kOneShotId : kLoopId;
        r.pitch = 0x3C00;
        r.level = 128;
        r.centreWord = 0x3C00;
        r.duration = 60;
        r.envelope1 = {0, 0x7F, 0x0F, 0x0F};
        r.envelope2 = {0, 0, 0x7F, 0};
        r.releaseRate = 0x1F;
        t.groups.push_back(r);
    }
    for (std::int32_t i = 0; i < 10; ++i) {
        t.sounds.push_back({i, 4, 1, 30, 0});
        t.clips.push_back({static_cast<std::uint32_t>(2000 + i), -1});
    }
    for (std::int32_t i = 0; i < 28; ++i) t.ranges[static_cast<std::size_t>(i)] = i;
    return t;
}

// Extends driverTables with the car constants, an engine table and filled car slots. The groups
// grow to 300 first, since the engine table starts at group 200, beyond the driver's 40. The added
// groups copy group 1, a looping sample, with reverb off.
sim::SoundTables carSoundTables() {
    sim::SoundTables t = driverTables();
    while (t.groups.size() < 300) {
        sim::GroupRecord r = t.groups[1];
        r.priority = 1;
        r.reverb = 0;
        t.groups.push_back(r);
    }
    sim::CarSoundConstants& c = t.carConstants;
    // The constants are raw 32-bit words, so a float goes in as its bit pattern. Integer words are
    // assigned directly; sending them through this helper would store different bits.
    auto real = [&c](std::size_t word, float value) { c.words[word] = std::bit_cast<std::uint32_t>(value); };
    c.words[0] = 1;
    const float pi = 3.14159265f;
    const float twoPi = 6.28318531f;
    real(1, 0.0f);
    real(2, twoPi);
    real(3, twoPi);
    real(4, twoPi);
    real(5, twoPi);
    real(6, twoPi);
    real(7, pi);
    real(8, pi);
    real(9, twoPi);
    real(10, -pi);
    real(11, twoPi);
    real(12, 1000.0f);
    real(13, 1000.0f);
    real(14, 100.0f);
    real(15, 1000.0f);
    real(16, 65535.0f);
    real(17, pi);
    real(18, twoPi);
    real(19, -pi);
    real(20, twoPi);
    real(21, 10.0f);
    real(22, 1.0f);
    real(23, 1.0f);
    real(24, 0.5f);
    // A gentle slope around 0x8000: word 25 holds 0x7F00, word 281 holds 0x8000 and word 536 holds
    // 0x80FF.
    for (std::uint32_t i = 0; i < 512; ++i) c.words[25 + i] = 0x8000u + i - 256u;
    // Sets a default of 1.0 for the whole stretch, so it must run before the single words below,
    // which replace parts of it.
    for (std::size_t w = 537; w <= 600; ++w) real(w, 1.0f);
    real(543, 2.0f);     // pass-by length
    real(544, 60000.0f); // pass-by scale
    real(549, 0.0f);     // kerb limit: the kerb level is 26214 while moving
    real(551, 0.0f);     // event limit
    real(553, 1000.0f);  // contact scale
    real(554, 0.0f);
    real(555, 60000.0f);
    real(556, twoPi);
    real(557, twoPi);
    real(558, twoPi);
    real(559, 1e9f); // scrape cap
    for (std::size_t w = 561; w <= 565; ++w) real(w, 0.0f);
    real(566, 0.0f);
    real(567, 1e9f);
    real(568, 0.0f);
    real(569, 1e9f);
    real(570, 30000.0f);
    real(571, 30000.0f);
    real(572, 1e9f); // no scrape by angle
    real(573, -1e9f);
    real(576, -1e9f);
    real(592, 1e9f); // no wind
    real(594, 1000.0f);
    real(595, 1e9f); // the ambience plays at any speed
    real(596, 0.5f);
    for (std::size_t w = 597; w <= 600; ++w) real(w, 0.0f);
    for (std::size_t w = 601; w <= 700; ++w) c.words[w] = 50;
    for (std::size_t w = 701; w <= 705; ++w) c.words[w] = 12700;

    sim::EngineTable engine;
    engine.firstGroup = 200;
    auto entry = [](std::int32_t offset, std::uint16_t rpmSource) {
        sim::EngineRecord r;
        r.offset = offset;
        r.note = 0x30;
        r.pitchScale = 128;
        for (std::size_t i = 0; i < 12; ++i) {
            r.pitchCurve[i] = static_cast<std::int16_t>(100 * i);
            // Both halves of the pitch curve rise from 0 to 1100. The level curve rises the same
            // way in its first half and stays at 1000 in its second, so the halves can be told
            // apart by level.
            r.pitchCurve[12 + i] = static_cast<std::int16_t>(100 * i);
            r.levelCurve[i] = static_cast<std::int16_t>(100 * i);
            r.levelCurve[12 + i] = 1000;
        }
        r.rpmSource = rpmSource;
        r.chance = 255;
        r.loadMix = 255;
        r.levelFactor = 255;
        return r;
    };
    engine.sets[0][0] = entry(0, 1);
    engine.sets[0][1] = entry(1, 0);
    engine.sets[1][0] = entry(0, 1);
    engine.sets[1][1] = entry(2, 0);
    t.engineTables.push_back(engine);
    // Ties key 7 to table 0, the one just added. The engine rows below all carry 7 in word 0, so
    // the two numbers have to change together.
    t.engineIndex[7] = 0;
    for (auto& set : t.engineRows)
        for (auto& model : set)
            for (sim::EngineRow& row : model) {
                // Words 5 to 9 keep this all-ones value; words 0 to 4 are replaced below.
                row.words.fill(0xFFFFFFFFu);
                row.words[0] = 7;
                row.words[1] = 0;
                row.words[2] = 140;
                row.words[3] = 141;
                row.words[4] = 142;
            }
    for (sim::CarSoundSlot& car : t.carSlots) car = {1, 0, 0};
    return t;
}

} // namespace varnel::test
