#pragma once
// The tick-locked mixer of the race, the menus and the cinematic: once per
// 60-per-second tick it turns the tick's sound commands into exactly 800
// stereo frames at 48,000 Hz, folds them into the run's audio hash, hands
// them to the recorder and the audio device's ring, and keeps the report the
// driver reads at the next tick.

#include "audio/command_translator.hpp"
#include "audio/mixer.hpp"
#include "audio/sample_ring.hpp"
#include "audio/sound_samples.hpp"
#include "sim/events/events.hpp"
#include "sim/events/sound_command.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::audio {

inline constexpr std::uint32_t kTickFrames = 800;
inline constexpr std::uint32_t kTickValues = 2 * kTickFrames;

// The cinematic's music level from the sound options.
struct MusicSettings {
    std::int16_t targetVolume = 0;
    std::uint16_t factor = 0;
    std::uint8_t stereo = 0;
};
// The options' step of ramp 2 gives the factor, the first stream level the
// target; a step beyond the table throws SimFault.
MusicSettings streamLevelFromOptions(const sim::SoundTables& tables);

class TickMixer {
public:
    explicit TickMixer(SoundSamples samples);
    TickMixer(const TickMixer&) = delete;
    TickMixer& operator=(const TickMixer&) = delete;

    // A mixer that writes its own commands: the cinematic's music pair on
    // stream slot 0, its level ramping toward the options' level.
    static std::unique_ptr<TickMixer> makeForStream(SoundSamples samples, const MusicSettings& settings);
    // One music event (0 prepare, 1 start, 2 stop) at the current tick.
    void flowSound(std::uint8_t event);
    // Queues the music pair's levels.
    void setStreamLevel(std::int16_t left, std::int16_t right);
    // One tick of the music: the level's ramp, the mixing of the own commands.
    void runFlowTick();
    // "flow sound:" with the music events, then the run's sound line.
    std::string flowSoundReport() const;
    // The music's ramp so far and the level last sent for it.
    std::int16_t musicVolume() const { return currentVolume_; }
    std::int16_t musicLevel() const { return musicLevel_; }

    void runTick(const sim::Events& events);
    // Silences every voice and stream without a tick, then refreshes the report.
    void stopAll();
    // Silences everything, forgets the translator's records (keeping its
    // counts) and zeroes the report.
    void restart();
    // The run's sound line (two lines, no final line break).
    std::string runLine() const;
    std::string statistics() const;

    const sim::MixerReport& report() const { return report_; }
    std::uint64_t audioHash() const { return hash_; }
    std::uint64_t ticks() const { return ticks_; }
    const Mixer& mixer() const { return *mixer_; }
    CommandTranslator& translator() { return translator_; }

    // Outputs, not owned; null until their owner attaches them.
    SampleRing* sink = nullptr;
    std::vector<std::int16_t>* recorder = nullptr;
    std::vector<std::int16_t>* extra = nullptr; // added once, then emptied

private:
    std::span<const std::int16_t> render(std::span<const MixerCommand> commands);
    void renderSilence();

    std::unique_ptr<SoundSamples> samples_; // on the heap: the mixer points into it
    std::unique_ptr<Mixer> mixer_;
    std::uint64_t hash_;
    std::array<std::uint64_t, kMixerCommandKinds> commandCounts_{};
    std::uint32_t mostVoices_ = 0;
    std::uint64_t streamTicks_ = 0;
    std::uint64_t ticks_ = 0;
    CommandTranslator translator_;
    sim::MixerReport report_{};
    std::vector<std::int16_t> scratch_;
    std::vector<MixerCommand> silence_;

    struct FlowEvent {
        std::uint64_t tick = 0;
        std::uint8_t event = 0;
    };
    MusicSettings music_{};
    std::int16_t currentVolume_ = 0;
    std::int16_t musicLevel_ = 0;
    std::uint8_t musicOn_ = 0;
    sim::Events flowEvents_;
    std::vector<FlowEvent> flowLog_;
};

} // namespace varnel::audio
