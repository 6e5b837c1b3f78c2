#pragma once
// Builders of synthetic sound data: ADPCM blocks from their fields, stream
// rows of C channels, the sound driver module with its reverb tables, and
// the mixer fixture (a hand-made `SoundSamples`). All of it is invented.

#include "assets/game/release_row.hpp"
#include "audio/reverb_tables.hpp"
#include "audio/sound_samples.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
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

// The ten reverb modes of the fixture: the release's work-area sizes and
// registers inside each work area, with nonzero volumes.
std::vector<audio::ReverbMode> fixtureReverbModes(const assets::ReleaseRow& row = assets::kReleaseTable[0]);

// The sound driver module at the row's size with the modes' tables at the
// row's offsets (the first 4 bytes of each register record are 0xEE).
std::vector<std::uint8_t> driverModule(std::span<const audio::ReverbMode> modes,
                                       const assets::ReleaseRow& row = assets::kReleaseTable[0]);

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

} // namespace varnel::test
