#pragma once
// Sound banks: a header of programs, their tones and the samples' lengths,
// then the samples as ADPCM blocks. Bank N's samples pack is archive entry N
// and its table pack (the header again, then the bank's table of sounds) is
// entry N + 1.

#include "audio/sources.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::audio {

inline constexpr std::uint32_t kBankMagic = 0x56414270; // "pBAV"
inline constexpr std::size_t kBankSlotsOffset = 0x20;
inline constexpr std::size_t kBankToneBlocksOffset = 0x820;
inline constexpr std::size_t kBankToneBlockBytes = 512;
inline constexpr std::size_t kBankToneBytes = 32;

struct BankTone {
    std::uint8_t priority = 0;
    std::uint8_t reverb = 0; // 1 when the tone's mode is 4
    std::uint8_t level = 0;
    std::uint8_t pan = 0;
    std::uint8_t centreNote = 0;
    std::uint8_t fineTune = 0;
    std::uint8_t lowestNote = 0;
    std::uint8_t highestNote = 0;
    std::uint8_t bendDown = 0;
    std::uint8_t bendUp = 0;
    std::uint8_t attackExponential = 0;
    std::uint8_t attackRate = 0;
    std::uint8_t decayRate = 0;
    std::uint8_t sustainLevel = 0;
    std::uint8_t sustainExponential = 0;
    std::uint8_t sustainDecreasing = 0;
    std::uint8_t sustainRate = 0;
    std::uint8_t releaseExponential = 0;
    std::uint8_t releaseRate = 0;
    std::uint8_t unused = 0;
    std::uint16_t sampleIndex = 0; // the sample number - 1
};

struct BankProgram {
    std::uint8_t slot = 0;
    std::uint8_t level = 0;
    std::uint8_t pan = 0;
    std::vector<BankTone> tones;
};

struct BankHeader {
    std::uint8_t level = 0;
    std::uint8_t pan = 0;
    std::uint16_t programCount = 0;
    std::vector<BankProgram> programs;      // the used slots in slot order
    std::vector<std::uint32_t> sampleSizes; // in bytes, one for each sample
};

// A read samples pack. samplesState: 0 the samples were read from section 1;
// 1 the pack has two sections but section 1 is not the samples the header
// describes; 2 the pack has three sections and no samples were read.
struct SoundBank {
    std::uint8_t samplesState = 0;
    std::uint8_t level = 0;
    std::uint8_t pan = 0;
    std::uint16_t programCount = 0;
    std::vector<BankProgram> programs;
    std::vector<std::uint32_t> sampleSizes;
    std::vector<BankSample> samples;
};

// The sound word of one record of a bank's table of sounds.
struct BankSoundWord {
    std::uint16_t duration = 0;
    std::uint8_t voiceRange = 0;
    std::uint8_t pitchSpread = 0;
};

struct BankSoundTable {
    std::uint32_t firstGroup = 0;
    std::vector<BankSoundWord> words;
};

// A read table pack: section 0's header, then section 1's table of sounds.
struct BankTable {
    std::uint8_t level = 0;
    std::uint8_t pan = 0;
    std::uint16_t programCount = 0;
    std::vector<BankProgram> programs;
    std::vector<std::uint32_t> sampleSizes;
    std::uint32_t firstGroup = 0;
    std::vector<BankSoundWord> words;

    // The number of tones of all the bank's programs together.
    std::size_t toneCount() const;
};

core::Outcome<BankHeader> readBankHeader(std::span<const std::uint8_t> bytes);
core::Outcome<SoundBank> readSoundBank(std::span<const std::uint8_t> pack);
// Cuts section 1 into the samples of the given sizes (which add up to it).
core::Outcome<std::vector<BankSample>> cutSamples(std::span<const std::uint32_t> sampleSizes,
                                                  std::span<const std::uint8_t> section);
core::Outcome<BankSoundTable> readBankSoundTable(std::span<const std::uint8_t> bytes);
core::Outcome<BankTable> readBankTable(std::span<const std::uint8_t> pack);

} // namespace varnel::audio
