/*
 * Turns the simulation's sound events into one tick of mixed audio and hands it to the recorder
 * and the device, where they are set. runTick translates the events to mixer commands, renders
 * them, passes the values on and then refreshes report_ from the state of the voices and streams.
 * render also gathers the counts and the running hash that runLine prints. stopAll and restart
 * silence the mixer directly, so they leave those figures alone.
 */
#include "audio/tick_mixer.hpp"

#include "core/hash.hpp"
#include "core/number_text.hpp"

#include <algorithm>
#include <bit>

namespace varnel::audio {
namespace {

// Only counts other than 0 are listed, and the lead is written only if there is one: counts 0, 2,
// 1 give the second word with 2, a comma, then the third word with 1.
template <std::size_t N> void appendList(std::string& line, const char* lead,
                                         const std::array<std::uint64_t, N>& counts,
                                         const std::array<const char*, N>& words) {
    std::string list;
    for (std::size_t i = 0; i < N; ++i) {
        if (counts[i] == 0) continue;
        if (!list.empty()) list += ", ";
        list += words[i];
        list += ' ';
        list += std::to_string(counts[i]);
    }
    if (!list.empty()) line.append(lead).append(list);
}

} // namespace

TickMixer::TickMixer(SoundSamples samples)
    : samples_(std::make_unique<SoundSamples>(std::move(samples))), hash_(core::kFnv1a64Basis) {
    const std::vector<ReverbMode>* modes = samples_->reverbModes.empty() ? nullptr : &samples_->reverbModes;
    // The mixer gets pointers into the samples, so they sit on the heap at an address that does
    // not change, and must exist before it.
    mixer_ = std::make_unique<Mixer>(&samples_->samples, &samples_->streams, modes);
    if (modes) {
        const MixerCommand modeCommands[2] = {MixReverb{2, 1, 0, 0, 0}, MixReverb{3, 1, 0, 0, 1}};
        // Rendering 0 frames applies the two commands without making sound, and calling the mixer
        // directly keeps them out of the command counts.
        mixer_->render(modeCommands, 0);
    }
    scratch_.reserve(kTickValues);
    silence_.reserve(kMixerVoices + kMixerStreams);
    for (std::uint32_t v = 0; v < kMixerVoices; ++v) silence_.emplace_back(MixVoiceStop{v});
    for (std::uint32_t s = 0; s < kMixerStreams; ++s) silence_.emplace_back(MixStreamStop{s});
}

std::span<const std::int16_t> TickMixer::render(std::span<const MixerCommand> commands) {
    // Counted by the command's place in the variant, so the words in statistics() must stay in
    // that same order.
    for (const auto& c : commands) ++commandCounts_[c.index()];
    const auto values = mixer_->render(commands, kTickFrames);
    const auto activity = mixer_->voiceActivity();
    const auto voices =
        static_cast<std::uint32_t>(std::count_if(activity.begin(), activity.end(), [](std::uint8_t a) { return a; }));
    mostVoices_ = std::max(mostVoices_, voices);
    const auto streams = mixer_->streamStatus();
    // Counts the tick once, however many streams are playing.
    if (std::any_of(streams.begin(), streams.end(), [](const StreamStatus& s) { return s.state == 1; })) {
        ++streamTicks_;
    }
    // Each value as its two bytes, low byte first: the memory order on this
    // little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    // The previous hash is the seed, so the result covers the values of all ticks rendered here,
    // in order.
    hash_ = core::fnv1a64(values.data(), values.size_bytes(), hash_);
    ++ticks_;
    return values;
}

void TickMixer::runTick(const sim::Events& events) {
    const auto commands = translator_.translate(events.sounds);
    const auto values = render(commands);
    // Recorded before the extra sound is added, and hashed before it in render, so neither depends
    // on what `extra` holds.
    if (recorder) recorder->insert(recorder->end(), values.begin(), values.end());
    if (extra && !extra->empty()) {
        // The extra sound goes only to the device: without one it is dropped
        // unheard, with no copy made.
        if (sink) {
            scratch_.resize(values.size());
            // The extra sound may be shorter or longer than the tick: past its end the mixer's
            // values are copied unchanged, and what exceeds the tick is dropped by the clear
            // below.
            const std::size_t n = std::min(values.size(), extra->size());
            for (std::size_t i = 0; i < n; ++i) {
                // Added in 32 bits, then clamped: 30000 + 5000 gives 32767 instead of wrapping to
                // a negative value.
                scratch_[i] =
                    static_cast<std::int16_t>(std::clamp<std::int32_t>(values[i] + (*extra)[i], -32768, 32767));
            }
            std::copy(values.begin() + static_cast<std::ptrdiff_t>(n), values.end(),
                      scratch_.begin() + static_cast<std::ptrdiff_t>(n));
            sink->write(scratch_);
        }
        extra->clear();
    } else if (sink) {
        sink->write(values);
    }
    // Taken after the render, so it shows the voices and streams as this tick left them.
    report_ = translator_.makeMixerReport(mixer_->voiceActivity(), mixer_->streamStatus());
}

// Calls the mixer and not render(), so the silent tick is not hashed, counted, recorded or sent to
// the device.
void TickMixer::renderSilence() { mixer_->render(silence_, kTickFrames); }

void TickMixer::stopAll() {
    renderSilence();
    report_ = translator_.makeMixerReport(mixer_->voiceActivity(), mixer_->streamStatus());
}

// Ticks, hash and counts are not set back, so runLine still includes what ran before. The report
// starts blank instead of being read from the mixer as in stopAll.
void TickMixer::restart() {
    renderSilence();
    translator_.reset();
    report_ = sim::MixerReport{};
}

std::string TickMixer::statistics() const {
    const auto& c = commandCounts_;
    std::string s = "commands: ";
    const char* words[kMixerCommandKinds] = {" voice starts, ", " changes, ",       " releases, ",  " stops, ",
                                             " master, ",       " voice reverbs, ", " reverbs, ",   " stream starts, ",
                                             " stream stops, ", " stream levels, ", " stream pairs"};
    // Zeros are printed here too, unlike in appendList; each word carries its own separator.
    for (std::size_t i = 0; i < kMixerCommandKinds; ++i) s.append(std::to_string(c[i])).append(words[i]);
    s += "; up to " + std::to_string(mostVoices_) + " voices at once, a stream playing in " +
         std::to_string(streamTicks_) + " blocks";
    return s;
}

std::string TickMixer::runLine() const {
    std::string line = "sound: " + std::to_string(ticks_) + " ticks, audio hash " + core::hex16(hash_);
    line += "\n" + statistics();
    appendList(line, "; not handled: ", translator_.problems(),
               std::array<const char*, kTranslatorProblemCount>{"memory clips", "bad stream slot", "bad voice",
                                                                "bad half", "sample or envelope for a playing voice",
                                                                "start without its fields"});
    const auto mixerProblems = mixer_->problems();
    appendList(line, "; mixer ignored: ", mixerProblems,
               std::array<const char*, kMixerProblemCount>{"bad voice", "missing sample", "bad half",
                                                           "unknown reverb mode", "bad stream", "missing stream",
                                                           "stream failed"});
    if (mixerProblems[kStreamFailed] != 0) {
        line += "; a music read from the disc failed: the slot ended, so the stream's progress the simulation read "
                "changed and this run is not reproducible";
    }
    if (sink) {
        line += "; device: " + std::to_string(sink->underruns()) + " underruns, " + std::to_string(sink->overruns()) +
                " overruns";
    }
    return line;
}

} // namespace varnel::audio
