#pragma once
// The requests of the ported sound driver to the mixer, one tick at a time,
// and the report the mixer hands back to the driver's next tick.

#include <array>
#include <cstdint>
#include <variant>

namespace varnel::sim {

// Sets the given parameters of a voice; a field whose flag is 0 is ignored.
struct VoiceParams {
    std::int32_t voice = 0;
    std::uint8_t hasLeft = 0;
    std::uint8_t hasRight = 0;
    std::uint8_t hasNote = 0;
    std::uint8_t hasCentre = 0;
    std::uint8_t hasSample = 0;
    std::uint8_t hasEnvelope1 = 0;
    std::uint8_t hasEnvelope2 = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
    std::uint16_t noteWord = 0;   // note in the high byte, fine step (1/128 note) in the low byte
    std::uint16_t centreWord = 0; // the sample's centre note and fine step
    std::uint32_t sampleId = 0;   // low 16 bits the bank, high 16 bits the sample's index
    // Attack curve flag, attack rate, decay rate, sustain level.
    std::array<std::uint8_t, 4> envelope1{};
    // Sustain curve flag, sustain direction (0 rising), sustain rate, release curve flag.
    std::array<std::uint8_t, 4> envelope2{};
    std::uint8_t releaseRate = 0;
};

// Nonzero: key on (start the voice with its parameters); zero: key off.
struct VoiceKey {
    std::int32_t voice = 0;
    std::uint8_t on = 0;
};

// The voice's reverb send on or off.
struct VoiceReverb {
    std::int32_t voice = 0;
    std::uint8_t on = 0;
};

// Selects a reverb mode for a half; a negative mode keeps the current one and
// bit 8 of the mode is ignored. The two words are the driver's own record.
struct SetReverbMode {
    std::int32_t half = 0;
    std::int32_t mode = 0;
    std::int32_t modeWord2 = 0;
    std::int32_t modeWord3 = 0;
};

struct SetReverbDepth {
    std::int32_t half = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
};

// Mask bit 0: left given, bit 1: right given; bit 12 is carried as the driver
// has it.
struct MasterVolume {
    std::int32_t half = 0;
    std::uint32_t mask = 0;
    std::uint16_t left = 0;
    std::uint16_t right = 0;
};

// Plays a one-channel sound clip held in memory on a stream slot.
struct PlayClip {
    std::uint32_t slot = 0;
    std::uint32_t clip = 0;
    std::uint32_t count = 0;
};

// Plays sectors x 2048 bytes of the stream entry from a byte address.
struct PlayRange {
    std::uint32_t slot = 0;
    std::uint32_t address = 0;
    std::uint32_t sectors = 0;
};

struct StopSlot {
    std::uint32_t slot = 0;
};

// Stops slot 0 and prepares the music pair; starts it when startNow is set.
struct PrepareMusic {
    std::uint32_t streamId = 0;
    std::uint32_t channelCount = 0;
    std::uint8_t startNow = 0;
};

struct StartMusic {};

// Selects the channels (2 x pair, 2 x pair + 1) the music pair plays.
struct SelectMusicPair {
    std::uint32_t pair = 0;
};

struct StopMusic {};

// The alternatives' order is their index: "kind 9" is `PrepareMusic`.
using SoundCommand = std::variant<VoiceParams, VoiceKey, VoiceReverb, SetReverbMode, SetReverbDepth, MasterVolume,
                                  PlayClip, PlayRange, StopSlot, PrepareMusic, StartMusic, SelectMusicPair, StopMusic>;
static_assert(sizeof(SoundCommand) == 40, "a sound command is 40 bytes");

inline constexpr int kVoiceCount = 48;
inline constexpr int kStreamSlots = 3;

// What the mixer observed after a tick, read by the driver's next tick.
struct MixerReport {
    // Bit 0: keyed as the translator tracks it; bit 1: the mixer's sounding
    // differs from bit 0. Voices 45 to 47 always read 1.
    std::array<std::uint8_t, kVoiceCount> voiceStates{};
    // Pages (16 blocks of 28 samples) each stream slot consumed since the
    // previous report; entry 3 is always 0 (its two bytes are the tick
    // input's prepared-slot mask and flags bytes).
    std::array<std::uint16_t, 4> pages{};

    friend bool operator==(const MixerReport&, const MixerReport&) = default;
};

} // namespace varnel::sim
