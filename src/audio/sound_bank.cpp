/*
 * Turns the two kinds of bank pack into programs, tones, sample lengths and either samples or a
 * table of sounds. Both pack readers begin with readBankHeader on section 0, which walks the
 * program slots, then the tone blocks, then the length table. readSoundBank goes on to cut section
 * 1 by those lengths, while readBankTable reads section 1 as fixed-size records. A failed step
 * ends the whole read, but a sample section whose size disagrees with the header is only noted in
 * samplesState.
 */
#include "audio/sound_bank.hpp"

#include "assets/game/file_view.hpp"
#include "audio/adpcm.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <string>

namespace varnel::audio {
namespace {

// One tone record; the failure text is the tone's own.
core::Outcome<BankTone> readTone(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t sampleCount) {
    using Result = core::Outcome<BankTone>;
    // This one check covers the whole record, so the fixed offsets below, the last of them the two
    // bytes at p + 22, need none of their own.
    if (offset + kBankToneBytes > bytes.size()) return Result::failure("the header ends inside it");
    const std::uint8_t* p = bytes.data() + offset;
    const std::uint8_t mode = p[1];
    if (mode != 0 && mode != 4) return Result::failure(core::formatText("the mode %u", static_cast<unsigned>(mode)));
    if (core::loadLe32(p + 8) != 0) return Result::failure("a vibrato or a portamento");
    if (p[2] > 127 || p[3] > 127) return Result::failure("a level or a pan above 127");
    // Equal bounds pass: such a tone covers a single note.
    if (p[6] > p[7]) return Result::failure("a lowest note above the highest");
    const std::uint16_t number = core::loadLe16(p + 22);
    // Sample numbers count from 1. Zero has to be refused because number - 1 below would become
    // 65535, and the upper bound keeps sampleIndex within sampleSizes, which gets sampleCount
    // entries.
    if (number == 0 || number > sampleCount) {
        return Result::failure(
            core::formatText("the sample number %u of %u", static_cast<unsigned>(number), sampleCount));
    }
    // Both envelope words are packed bit fields. An envelope1 of 0x80FF gives an exponential
    // attack of rate 0, decay rate 15 and sustain level 15. An envelope2 of 0x5FC6 gives
    // sustainExponential 0, sustainDecreasing 1, sustain rate 127, releaseExponential 0 and
    // release rate 6; its bit 13 is not read.
    const std::uint16_t envelope1 = core::loadLe16(p + 16);
    const std::uint16_t envelope2 = core::loadLe16(p + 18);
    BankTone tone;
    tone.priority = p[0];
    tone.reverb = mode == 4 ? 1 : 0;
    tone.level = p[2];
    tone.pan = p[3];
    tone.centreNote = p[4];
    tone.fineTune = p[5];
    tone.lowestNote = p[6];
    tone.highestNote = p[7];
    tone.bendDown = p[12];
    tone.bendUp = p[13];
    tone.attackExponential = static_cast<std::uint8_t>(envelope1 >> 15);
    tone.attackRate = static_cast<std::uint8_t>((envelope1 >> 8) & 0x7F);
    tone.decayRate = static_cast<std::uint8_t>((envelope1 >> 4) & 0xF);
    tone.sustainLevel = static_cast<std::uint8_t>(envelope1 & 0xF);
    tone.sustainExponential = static_cast<std::uint8_t>(envelope2 >> 15);
    tone.sustainDecreasing = static_cast<std::uint8_t>((envelope2 >> 14) & 1);
    tone.sustainRate = static_cast<std::uint8_t>((envelope2 >> 6) & 0x7F);
    tone.releaseExponential = static_cast<std::uint8_t>((envelope2 >> 5) & 1);
    tone.releaseRate = static_cast<std::uint8_t>(envelope2 & 0x1F);
    tone.sampleIndex = static_cast<std::uint16_t>(number - 1);
    return tone;
}

} // namespace

core::Outcome<BankHeader> readBankHeader(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<BankHeader>;
    // The first 32 bytes hold the fixed fields read below, the last of them at 0x19.
    if (bytes.size() < 32) return Result::failure("a bank header shorter than its first record");
    const std::uint8_t* p = bytes.data();
    if (core::loadLe32(p) != kBankMagic) return Result::failure("a bank header that does not start with pBAV");
    const std::uint32_t version = core::loadLe32(p + 4);
    if (version != 7) return Result::failure(core::formatText("the bank version %u", version));
    const std::uint16_t programCount = core::loadLe16(p + 0x12);
    const std::uint16_t sampleCount = core::loadLe16(p + 0x16);
    // The length table has room for 256 entries and its entry 0 is passed over, so 255 samples are
    // the most it can describe.
    if (sampleCount >= 256) return Result::failure(core::formatText("a bank of %u samples", unsigned{sampleCount}));
    if (p[0x18] > 127 || p[0x19] > 127) return Result::failure("a bank level or pan above 127");

    BankHeader header;
    header.level = p[0x18];
    header.pan = p[0x19];
    header.programCount = programCount;
    // Runs parallel to header.programs: entry i is the tone count of the i-th used slot. The tones
    // wait for a second pass, so the number of used slots is compared with programCount before any
    // tone block is touched.
    std::vector<std::uint8_t> toneCounts;
    for (unsigned s = 0; s < 128; ++s) {
        // The 128 slots of 16 bytes fill the space from 0x20 exactly up to the tone blocks at
        // 0x820.
        const std::size_t at = kBankSlotsOffset + 16 * std::size_t{s};
        if (at + 16 > bytes.size()) return Result::failure("a bank header shorter than its program slots");
        const std::uint8_t tones = p[at];
        if (tones == 0) continue;
        // Sixteen tones of 32 bytes fill a 512-byte block; a seventeenth would be read from the
        // next program's block.
        if (tones > 16) return Result::failure(core::formatText("program %u: %u tones", s, unsigned{tones}));
        if (p[at + 1] > 127 || p[at + 4] > 127)
            return Result::failure(core::formatText("program %u: a level or a pan above 127", s));
        BankProgram program;
        program.slot = static_cast<std::uint8_t>(s);
        program.level = p[at + 1];
        program.pan = p[at + 4];
        header.programs.push_back(std::move(program));
        toneCounts.push_back(tones);
    }
    // Fewer used slots than programCount are accepted; the blocks left over are then only checked
    // for being present.
    if (header.programs.size() > programCount) {
        return Result::failure(core::formatText("%zu program slots are used and the header counts %u",
                                                header.programs.size(), unsigned{programCount}));
    }
    for (std::size_t i = 0; i < programCount; ++i) {
        // Blocks follow the order of the used slots, not the slot numbers. With slots 0 and 5 in
        // use, slot 5 has block 1, at 0xA20.
        const std::size_t block = kBankToneBlocksOffset + kBankToneBlockBytes * i;
        // A used program's tones are read (each with its own checks, a record
        // cut short among them) before its block is asked to be whole.
        if (i < header.programs.size()) {
            BankProgram& program = header.programs[i];
            for (unsigned j = 0; j < toneCounts[i]; ++j) {
                auto tone = readTone(bytes, block + kBankToneBytes * j, sampleCount);
                if (!tone.ok) {
                    return Result::failure(
                        core::formatText("program %u, tone %u: %s", unsigned{program.slot}, j, tone.error.c_str()));
                }
                program.tones.push_back(tone.value);
            }
        }
        if (block + kBankToneBlockBytes > bytes.size())
            return Result::failure("a bank header shorter than its tone blocks");
    }
    // The length table lies behind all the counted blocks, used or not: with a programCount of 2
    // it starts at 0xC20.
    const std::size_t table = kBankToneBlocksOffset + kBankToneBlockBytes * std::size_t{programCount};
    if (table + 512 > bytes.size()) return Result::failure("a bank header shorter than its tables");
    // Lengths are stored in units of 8 bytes, so an entry of 0x100 means 2048 bytes. Sample number
    // i sits at entry i and ends up at index i - 1, matching sampleIndex in the tones.
    header.sampleSizes.reserve(sampleCount);
    for (std::size_t i = 1; i <= sampleCount; ++i)
        header.sampleSizes.push_back(std::uint32_t{core::loadLe16(p + table + 2 * i)} * 8);
    return header;
}

core::Outcome<std::vector<BankSample>> cutSamples(std::span<const std::uint32_t> sampleSizes,
                                                  std::span<const std::uint8_t> section) {
    using Result = core::Outcome<std::vector<BankSample>>;
    std::vector<BankSample> samples;
    samples.reserve(sampleSizes.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < sampleSizes.size(); ++i) {
        // at never exceeds the section's size, so the subtraction cannot wrap. readSoundBank
        // compares the sum first, which makes a size that does not fit here a caller's error and
        // not bad input.
        if (sampleSizes[i] > section.size() - at) core::contractViolated("the sample sizes add up to the section");
        auto sample = readSampleBlocks(section.subspan(at, sampleSizes[i]));
        // One unreadable sample fails the whole bank; the index in the text counts from 0.
        if (!sample.ok) return Result::failure(core::formatText("sample %zu: %s", i, sample.error.c_str()));
        samples.push_back(std::move(sample.value));
        at += sampleSizes[i];
    }
    return samples;
}

core::Outcome<SoundBank> readSoundBank(std::span<const std::uint8_t> pack) {
    using Result = core::Outcome<SoundBank>;
    const auto count = assets::packCount(pack);
    if (!count.ok) return Result::passOn(count);
    if (count.value != 2 && count.value != 3)
        return Result::failure(core::formatText("a pack of %u sections", count.value));
    const auto section0 = assets::packSection(pack, 0);
    if (!section0.ok) return Result::passOn(section0);
    auto header = readBankHeader(section0.value);
    if (!header.ok) return Result::passOn(header);
    SoundBank bank;
    bank.level = header.value.level;
    bank.pan = header.value.pan;
    bank.programCount = header.value.programCount;
    bank.programs = std::move(header.value.programs);
    bank.sampleSizes = std::move(header.value.sampleSizes);
    // The header's data is already in the bank here, so both early returns below give usable
    // programs and sizes with an empty samples vector. Code that uses samples has to look at
    // samplesState first.
    if (count.value == 3) {
        bank.samplesState = 2;
        return bank;
    }
    const auto section1 = assets::packSection(pack, 1);
    if (!section1.ok) return Result::passOn(section1);
    // The sizes must match the section exactly before anything is cut; this is the precondition of
    // cutSamples.
    std::uint64_t sum = 0;
    for (std::uint32_t size : bank.sampleSizes) sum += size;
    if (sum != section1.value.size()) {
        bank.samplesState = 1;
        return bank;
    }
    auto samples = cutSamples(bank.sampleSizes, section1.value);
    if (!samples.ok) return Result::passOn(samples);
    bank.samples = std::move(samples.value);
    bank.samplesState = 0;
    return bank;
}

core::Outcome<BankSoundTable> readBankSoundTable(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<BankSoundTable>;
    if (bytes.size() < 8) return Result::failure("a table of sounds shorter than its first record");
    BankSoundTable table;
    table.firstGroup = core::loadLe32(bytes.data());
    const std::uint32_t n = core::loadLe32(bytes.data() + 4);
    // In 64 bits: a count near 2^32 must not wrap into a small size.
    if (8 + 12 * std::uint64_t{n} > bytes.size()) {
        return Result::failure(
            core::formatText("a table of sounds that counts %u records and holds %zu bytes", n, bytes.size()));
    }
    // Reserving only after the size check keeps a wrong count from asking for far more memory than
    // the input could fill.
    table.words.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        // Of each 12-byte record only the 16-bit value at 0 and the single bytes at 4 and 8 are
        // taken. Three records need 44 bytes, and bytes behind the last record are ignored.
        const std::uint8_t* record = bytes.data() + 8 + 12 * std::size_t{k};
        table.words.push_back({core::loadLe16(record), record[4], record[8]});
    }
    return table;
}

core::Outcome<BankTable> readBankTable(std::span<const std::uint8_t> pack) {
    using Result = core::Outcome<BankTable>;
    // The number of sections is not looked at here, unlike in readSoundBank; only sections 0 and 1
    // are asked for.
    const auto section0 = assets::packSection(pack, 0);
    if (!section0.ok) return Result::passOn(section0);
    auto header = readBankHeader(section0.value);
    if (!header.ok) return Result::passOn(header);
    const auto section1 = assets::packSection(pack, 1);
    if (!section1.ok) return Result::passOn(section1);
    auto sounds = readBankSoundTable(section1.value);
    if (!sounds.ok) return Result::passOn(sounds);
    BankTable table;
    table.level = header.value.level;
    table.pan = header.value.pan;
    table.programCount = header.value.programCount;
    table.programs = std::move(header.value.programs);
    table.sampleSizes = std::move(header.value.sampleSizes);
    table.firstGroup = sounds.value.firstGroup;
    table.words = std::move(sounds.value.words);
    return table;
}

// Counts tone records, so two tones that share a sample count twice. Unused slots add nothing
// because they never enter programs.
std::size_t BankTable::toneCount() const {
    std::size_t n = 0;
    for (const BankProgram& program : programs) n += program.tones.size();
    return n;
}

} // namespace varnel::audio
