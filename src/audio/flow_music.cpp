// The cinematic's music: a tick mixer that makes its own commands for the
// music pair and ramps its level toward the options' level.

#include "audio/tick_mixer.hpp"
#include "sim/events/fault.hpp"

#include <algorithm>
#include <string>

namespace varnel::audio {

MusicSettings streamLevelFromOptions(const sim::SoundTables& tables) {
    const std::uint8_t step = tables.volumeSteps[2];
    if (step > 15) throw sim::SimFault("sound: a volume setting beyond the table");
    MusicSettings settings;
    settings.factor = tables.rampLevels[2][step];
    settings.targetVolume = static_cast<std::int16_t>(static_cast<std::uint16_t>(tables.streamLevels[0] >> 2));
    settings.stereo = tables.stereo != 0 ? 1 : 0;
    return settings;
}

std::unique_ptr<TickMixer> TickMixer::makeForStream(SoundSamples samples, const MusicSettings& settings) {
    auto mixer = std::make_unique<TickMixer>(std::move(samples));
    mixer->music_ = settings;
    mixer->flowEvents_.sounds.reserve(16);
    return mixer;
}

void TickMixer::setStreamLevel(std::int16_t left, std::int16_t right) {
    sim::VoiceParams l{};
    l.voice = 47;
    l.hasLeft = 1;
    l.left = static_cast<std::uint16_t>(left);
    flowEvents_.sounds.push_back(l);
    sim::VoiceParams r{};
    r.voice = 46;
    r.hasRight = 1;
    r.right = static_cast<std::uint16_t>(right);
    flowEvents_.sounds.push_back(r);
}

void TickMixer::flowSound(std::uint8_t event) {
    flowLog_.push_back({ticks_, event});
    switch (event) {
        case 0:
            flowEvents_.sounds.push_back(sim::PrepareMusic{0, 2, 0});
            setStreamLevel(0, 0);
            currentVolume_ = 0;
            musicLevel_ = 0;
            break;
        case 1:
            flowEvents_.sounds.push_back(sim::StartMusic{});
            musicOn_ = 1;
            break;
        case 2:
            flowEvents_.sounds.push_back(sim::StopMusic{});
            musicOn_ = 0;
            break;
        default:
            break;
    }
}

void TickMixer::runFlowTick() {
    if (musicOn_ != 0 && currentVolume_ != music_.targetVolume) {
        std::int32_t d = static_cast<std::int32_t>(music_.targetVolume) - currentVolume_;
        d = std::clamp(d, -8191, 8191);
        currentVolume_ = static_cast<std::int16_t>(currentVolume_ + d);
        const std::uint32_t product = static_cast<std::uint32_t>(music_.factor) *
                                      static_cast<std::uint32_t>(static_cast<std::int32_t>(currentVolume_));
        auto level = static_cast<std::int16_t>(static_cast<std::uint16_t>(product >> 16));
        if (music_.stereo == 0) level = static_cast<std::int16_t>(level / 2);
        musicLevel_ = level;
        setStreamLevel(level, level);
    }
    runTick(flowEvents_);
    flowEvents_.clear();
}

std::string TickMixer::flowSoundReport() const {
    std::string text = "flow sound:";
    if (flowLog_.empty()) text += " no music event;";
    for (const FlowEvent& e : flowLog_) {
        const char* name = e.event == 0 ? "prepare" : e.event == 1 ? "start" : e.event == 2 ? "stop" : "?";
        text += " ";
        text += name;
        text += " at tick " + std::to_string(e.tick) + ";";
    }
    return text + "\n" + runLine();
}

} // namespace varnel::audio
