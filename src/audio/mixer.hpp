#pragma once
// The mixer core: 48 sample voices with pitch, envelope and levels, three
// stream players, a reverb unit for each half of the voices, a master volume,
// an output filter and the clamp to 16 bits. Every step is integer
// arithmetic in a fixed order, so a render repeats bit for bit.

#include "audio/reverb_unit.hpp"
#include "audio/sources.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace varnel::audio {

inline constexpr std::uint32_t kMixerVoices = 48;
inline constexpr std::uint32_t kMixerStreams = 3;

struct RawStep {
    std::uint16_t step = 0; // 4096 = one sample per frame
};
struct NotePitch {
    std::uint8_t note = 0;
    std::uint8_t fine = 0; // 1/128 of a note
    std::uint8_t centre = 0;
    std::uint8_t centreFine = 0;
};
using Pitch = std::variant<RawStep, NotePitch>;

// The step (12 fraction bits) of a pitch, within 0..16383.
std::uint16_t pitchValue(const Pitch& pitch);

// Attack curve, attack rate, decay rate, sustain level, sustain curve,
// sustain direction, sustain rate, release curve, release rate.
using EnvelopeParams = std::array<std::uint8_t, 9>;

struct MixVoiceStart {
    std::uint32_t voice = 0;
    std::uint32_t sampleId = 0;
    Pitch pitch;
    std::int16_t left = 0;
    std::int16_t right = 0;
    EnvelopeParams envelope{};
    std::uint8_t send = 0;
};
struct MixVoiceChange {
    std::uint32_t voice = 0;
    std::optional<Pitch> pitch;
    std::optional<std::int16_t> left;
    std::optional<std::int16_t> right;
};
struct MixVoiceRelease {
    std::uint32_t voice = 0;
};
struct MixVoiceStop {
    std::uint32_t voice = 0;
};
struct MixMaster {
    std::int16_t left = 0;
    std::int16_t right = 0;
};
struct MixVoiceSend {
    std::uint32_t voice = 0;
    std::uint8_t on = 0;
};
struct MixReverb {
    std::uint32_t mode = 0;
    std::uint8_t hasMode = 0;
    std::int16_t left = 0;
    std::int16_t right = 0;
    std::uint32_t half = 0;
};
struct MixStreamStart {
    std::uint32_t slot = 0;
    std::uint32_t streamId = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t pair = 0;
    Pitch pitch;
    std::int16_t left = 0;
    std::int16_t right = 0;
    std::uint8_t send = 0;
};
struct MixStreamStop {
    std::uint32_t slot = 0;
};
struct MixStreamLevel {
    std::uint32_t slot = 0;
    std::int16_t left = 0;
    std::int16_t right = 0;
};
struct MixStreamPair {
    std::uint32_t slot = 0;
    std::uint32_t pair = 0;
};

using MixerCommand = std::variant<MixVoiceStart, MixVoiceChange, MixVoiceRelease, MixVoiceStop, MixMaster, MixVoiceSend,
                                  MixReverb, MixStreamStart, MixStreamStop, MixStreamLevel, MixStreamPair>;
inline constexpr std::size_t kMixerCommandKinds = std::variant_size_v<MixerCommand>;

struct Envelope {
    EnvelopeParams params{};
    std::uint8_t phase = 4; // 0 attack, 1 decay, 2 sustain, 3 release, 4 off
    std::uint32_t level = 0;
    std::uint32_t start = 0;
    std::uint32_t target = 0;
    std::uint32_t steps = 0;
    std::uint32_t count = 0;
    std::uint8_t curve = 0;

    void enter(std::uint8_t phase);
    // The level of the next frame.
    std::uint32_t next();
    // The levels of up to `frames` next frames, as `next` gives them one by
    // one, into `out`; stops after the frame that ends the envelope (phase
    // 4) and returns the frames written.
    std::uint32_t run(std::int32_t* out, std::uint32_t frames);

private:
    // `frames` frames of the current phase's ramp, all short of its end.
    void ramp(std::int32_t* out, std::uint32_t frames);
};

struct MixerVoice {
    const BankSample* sample = nullptr;
    std::uint64_t position = 0; // in samples, 12 fraction bits
    std::uint16_t step = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    Envelope envelope;
    std::uint8_t active = 0; // 0 silent, 1 playing, 2 releasing
    std::uint8_t send = 0;
};

struct StreamPlayer {
    std::unique_ptr<StreamFeed> feed;
    std::uint32_t firstChannel = 0;
    std::uint8_t mono = 0;
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
    std::uint64_t dropped = 0;
    std::uint64_t position = 0; // 12 fraction bits, from the first buffered sample
    std::uint16_t step = 0;
    std::uint8_t failed = 0;
    std::int32_t leftLevel = 0;
    std::int32_t rightLevel = 0;
    std::uint8_t send = 0;
    std::uint8_t state = 0; // 0 idle, 1 playing, 2 ended
};

struct StreamStatus {
    std::uint8_t state = 0;
    std::uint64_t blocksPlayed = 0;
};

// The mixer's counters, in the order of `Mixer::problems`.
enum MixerProblem : std::size_t {
    kBadVoice,
    kMissingSample,
    kBadHalf,
    kUnknownReverbMode,
    kBadStream,
    kMissingStream,
    kStreamFailed,
    kMixerProblemCount
};

// How many frames of a voice the mixer sums at once: eight in SSE2's
// registers (every x86-64 has them), or sixteen in AVX2's where the
// processor has them. The sums are the same integers either way.
enum class MixLanes : std::uint8_t { eight, sixteen };

class Mixer {
public:
    // The sources and the modes are not owned; streams and modes may be null.
    Mixer(const SampleSource* samples, const StreamSource* streams, const std::vector<ReverbMode>* reverbModes);

    // Applies the commands in order, then renders `frames` stereo frames:
    // 2 x frames values, left first, valid until the next render.
    std::span<const std::int16_t> render(std::span<const MixerCommand> commands, std::uint32_t frames);

    // The widest lanes the processor has unless set; sixteen falls back to
    // eight where the processor lacks them.
    void setLanes(MixLanes lanes);
    MixLanes lanes() const { return lanes_; }

    std::array<std::uint8_t, kMixerVoices> voiceActivity() const;
    std::array<StreamStatus, kMixerStreams> streamStatus() const;
    std::array<std::uint64_t, kMixerProblemCount> problems() const { return counters_; }

    const MixerVoice& voice(std::size_t v) const { return voices_[v]; }
    const StreamPlayer& player(std::size_t s) const { return players_[s]; }
    const ReverbUnit& unit(std::size_t u) const { return units_[u]; }
    std::int32_t masterLeft() const { return masterLeft_; }
    std::int32_t masterRight() const { return masterRight_; }

private:
    struct Filter {
        std::uint8_t primed = 0;
        std::int64_t x1 = 0;
        std::int64_t x2 = 0;
        std::int64_t y = 0;
        std::int64_t acc = 0;
        std::int32_t run(std::int32_t x);
    };

    void apply(const MixerCommand& command);
    void apply(const MixVoiceStart& c);
    void apply(const MixVoiceChange& c);
    void apply(const MixVoiceRelease& c);
    void apply(const MixVoiceStop& c);
    void apply(const MixMaster& c);
    void apply(const MixVoiceSend& c);
    void apply(const MixReverb& c);
    void apply(const MixStreamStart& c);
    void apply(const MixStreamStop& c);
    void apply(const MixStreamLevel& c);
    void apply(const MixStreamPair& c);
    void count(MixerProblem p) { ++counters_[p]; }
    void resetPlayer(StreamPlayer& player);
    bool refill(StreamPlayer& player);
    void mixVoice(MixerVoice& voice, std::uint32_t half, std::uint32_t frames);
    void mixStream(StreamPlayer& player, std::uint32_t frames);

    const SampleSource* samples_;
    std::array<MixerVoice, kMixerVoices> voices_{};
    const StreamSource* streams_;
    std::array<StreamPlayer, kMixerStreams> players_{};
    const std::vector<ReverbMode>* reverbModes_;
    MixLanes lanes_;
    std::array<ReverbUnit, 2> units_;
    // Each stream slot's last refill, kept so that its refills reuse the buffers.
    std::array<DecodedBlocks, kMixerStreams> refillBlocks_;
    // Each stream slot's last feed once its player was reset, kept so that
    // the slot's next stream is made in its storage.
    std::array<std::unique_ptr<StreamFeed>, kMixerStreams> spentFeeds_;
    std::int32_t masterLeft_ = 16383;
    std::int32_t masterRight_ = 16383;
    std::array<Filter, 2> filters_{};
    std::array<std::uint64_t, kMixerProblemCount> counters_{};
    // The sum of the sources with the send off, then of every source and the reverb.
    std::vector<std::int32_t> dryLeft_;
    std::vector<std::int32_t> dryRight_;
    std::vector<std::int16_t> output_;
};

} // namespace varnel::audio
