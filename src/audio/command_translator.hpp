#pragma once
// Turns the sound driver's commands into the mixer's. The driver speaks in
// the console's terms (voice registers written piecemeal, key on and key
// off, stream slots and a music pair); the mixer wants whole voice starts and
// self-contained stream starts. The translator keeps what the driver told
// each voice and slot across ticks, counts what it cannot apply, and builds
// the report the driver's next tick reads.

#include "audio/mixer.hpp"
#include "sim/events/sound_command.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::audio {

// The translator's counters, in the order of `CommandTranslator::problems`.
enum TranslatorProblem : std::size_t {
    kMemoryClips,
    kBadStreamSlot,
    kTranslatorBadVoice,
    kTranslatorBadHalf,
    kSampleForPlayingVoice,
    kStartWithoutFields,
    kTranslatorProblemCount
};

// The step of every stream: 3763/4096 of a sample per frame.
inline constexpr std::uint16_t kStreamStep = 3763;

class CommandTranslator {
public:
    CommandTranslator();

    void allowRanges();
    std::span<const MixerCommand> translate(std::span<const sim::SoundCommand> commands);
    sim::MixerReport makeMixerReport(const std::array<std::uint8_t, kMixerVoices>& activity,
                                     const std::array<StreamStatus, kMixerStreams>& streams);
    // Forgets every voice, slot and the music pair; keeps the counts.
    void reset();
    std::array<std::uint64_t, kTranslatorProblemCount> problems() const;

private:
    struct VoiceRecord {
        std::uint32_t sampleId = 0;
        std::uint16_t left = 0;
        std::uint16_t right = 0;
        std::uint16_t noteWord = 0;
        std::uint16_t centreWord = 0;
        EnvelopeParams envelope{};
        std::uint8_t send = 0;
        std::uint8_t keyed = 0;
        std::array<std::uint8_t, 7> given{};
    };
    struct ChannelRecord {
        std::uint16_t left = 0;
        std::uint16_t right = 0;
        std::uint8_t send = 0;
    };
    struct SlotRecord {
        std::uint8_t playing = 0;
        std::uint32_t leftRecord = 0;
        std::uint32_t rightRecord = 0;
        std::uint64_t lastPages = 0;
        std::uint64_t accumulator = 0;
    };
    struct MusicPair {
        std::uint8_t pending = 0;
        std::uint8_t started = 0;
        std::uint8_t restart = 0;
        std::uint32_t streamId = 0;
        std::uint32_t channelCount = 2;
        std::uint32_t pair = 0;
    };
    struct State {
        std::array<VoiceRecord, kMixerVoices> voices{};
        std::array<std::array<std::uint16_t, 2>, 2> depths{};
        std::array<ChannelRecord, 3> channels{};
        std::array<SlotRecord, kMixerStreams> slots{};
        MusicPair music;
        std::uint8_t rangesAllowed = 0;
        std::uint16_t masterLeft = 16383;
        std::uint16_t masterRight = 16383;
        std::array<std::uint64_t, kTranslatorProblemCount> counts{};
        std::array<std::uint8_t, kMixerVoices> lastStates{};
        std::array<std::uint64_t, kTranslatorProblemCount> carried{};
    };

    void translateOne(const sim::SoundCommand& command, std::int64_t index);
    void start(std::uint32_t slot, std::uint32_t streamId, std::uint32_t channels, std::uint32_t pair,
               std::uint32_t leftRecord, std::uint32_t rightRecord);
    void startMusic();
    void stopSlot(std::uint32_t slot);
    void clearMusic();
    static NotePitch notePitch(const VoiceRecord& v);
    static State freshState(std::uint8_t rangesAllowed);

    State state_;
    std::uint8_t rangesAllowed_ = 0;
    std::vector<MixerCommand> out_;
    std::array<std::int64_t, kMixerVoices> keyOnIndex_{};
};

} // namespace varnel::audio
