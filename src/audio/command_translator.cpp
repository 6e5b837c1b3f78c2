#include "audio/command_translator.hpp"

#include "audio/sound_samples.hpp"

#include <type_traits>

namespace varnel::audio {
namespace {

// The given flags, in the order of a voice record's.
enum Given { kLeft, kRight, kNote, kCentre, kSample, kEnvelope1, kEnvelope2 };

// Pages: 16 blocks of 28 samples, with 12 fraction bits of the stream step.
constexpr std::uint64_t kIdlePagesPerTick = 800 * kStreamStep;
constexpr std::uint64_t kPageUnits = 16 * 28 * 4096;

} // namespace

CommandTranslator::State CommandTranslator::freshState(std::uint8_t rangesAllowed) {
    State s;
    s.rangesAllowed = rangesAllowed;
    for (std::size_t v = 45; v < kMixerVoices; ++v) s.lastStates[v] = 1;
    return s;
}

CommandTranslator::CommandTranslator() : state_(freshState(0)) { out_.reserve(256); }

void CommandTranslator::allowRanges() {
    rangesAllowed_ = 1;
    state_.rangesAllowed = 1;
}

void CommandTranslator::reset() {
    const auto totals = problems();
    state_ = freshState(rangesAllowed_);
    state_.carried = totals;
}

std::array<std::uint64_t, kTranslatorProblemCount> CommandTranslator::problems() const {
    std::array<std::uint64_t, kTranslatorProblemCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = state_.carried[i] + state_.counts[i];
    return out;
}

NotePitch CommandTranslator::notePitch(const VoiceRecord& v) {
    return NotePitch{static_cast<std::uint8_t>(v.noteWord >> 8), static_cast<std::uint8_t>(v.noteWord & 0xFF),
                     static_cast<std::uint8_t>(v.centreWord >> 8), static_cast<std::uint8_t>(v.centreWord & 0xFF)};
}

void CommandTranslator::start(std::uint32_t slot, std::uint32_t streamId, std::uint32_t channels, std::uint32_t pair,
                              std::uint32_t leftRecord, std::uint32_t rightRecord) {
    state_.slots[slot] = SlotRecord{1, leftRecord, rightRecord, 0, 0};
    MixStreamStart c;
    c.slot = slot;
    c.streamId = streamId;
    c.channelCount = channels;
    c.pair = pair;
    c.pitch = RawStep{kStreamStep};
    c.left = static_cast<std::int16_t>(state_.channels[leftRecord].left);
    c.right = static_cast<std::int16_t>(state_.channels[rightRecord].right);
    c.send = state_.channels[leftRecord].send;
    out_.emplace_back(c);
}

void CommandTranslator::startMusic() {
    const MusicPair& m = state_.music;
    start(0, m.streamId, m.channelCount, m.pair, 0, 1);
}

void CommandTranslator::stopSlot(std::uint32_t slot) {
    if (!state_.slots[slot].playing) return;
    state_.slots[slot].playing = 0;
    out_.emplace_back(MixStreamStop{slot});
}

void CommandTranslator::clearMusic() { state_.music = MusicPair{}; }

std::span<const MixerCommand> CommandTranslator::translate(std::span<const sim::SoundCommand> commands) {
    out_.clear();
    keyOnIndex_.fill(-1);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (const auto* key = std::get_if<sim::VoiceKey>(&commands[i])) {
            const auto voice = static_cast<std::uint32_t>(key->voice);
            if (key->on && voice < kMixerVoices) keyOnIndex_[voice] = static_cast<std::int64_t>(i);
        }
    }
    if (state_.music.restart) {
        state_.music.started = 1;
        state_.music.restart = 0;
        startMusic();
    }
    for (std::size_t i = 0; i < commands.size(); ++i) translateOne(commands[i], static_cast<std::int64_t>(i));
    return out_;
}

void CommandTranslator::translateOne(const sim::SoundCommand& command, std::int64_t index) {
    auto& counts = state_.counts;
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, sim::VoiceParams>) {
                const auto voice = static_cast<std::uint32_t>(c.voice);
                if (voice >= kMixerVoices) {
                    ++counts[kTranslatorBadVoice];
                    return;
                }
                if (voice >= 45) {
                    const std::uint32_t k = 47 - voice;
                    if (c.hasLeft) state_.channels[k].left = c.left;
                    if (c.hasRight) state_.channels[k].right = c.right;
                    if (!c.hasLeft && !c.hasRight) return;
                    for (std::uint32_t s = 0; s < kMixerStreams; ++s) {
                        const SlotRecord& slot = state_.slots[s];
                        if (!slot.playing || (slot.leftRecord != k && slot.rightRecord != k)) continue;
                        out_.emplace_back(
                            MixStreamLevel{s, static_cast<std::int16_t>(state_.channels[slot.leftRecord].left),
                                           static_cast<std::int16_t>(state_.channels[slot.rightRecord].right)});
                    }
                    return;
                }
                VoiceRecord& v = state_.voices[voice];
                if (c.hasLeft) v.left = c.left, v.given[kLeft] = 1;
                if (c.hasRight) v.right = c.right, v.given[kRight] = 1;
                if (c.hasNote) v.noteWord = c.noteWord, v.given[kNote] = 1;
                if (c.hasCentre) v.centreWord = c.centreWord, v.given[kCentre] = 1;
                if (c.hasSample) v.sampleId = c.sampleId, v.given[kSample] = 1;
                if (c.hasEnvelope1) {
                    for (int b = 0; b < 4; ++b) v.envelope[b] = c.envelope1[b];
                    v.given[kEnvelope1] = 1;
                }
                if (c.hasEnvelope2) {
                    for (int b = 0; b < 4; ++b) v.envelope[4 + b] = c.envelope2[b];
                    v.envelope[8] = c.releaseRate;
                    v.given[kEnvelope2] = 1;
                }
                if (keyOnIndex_[voice] > index) return;
                if (c.hasSample || c.hasEnvelope1 || c.hasEnvelope2) ++counts[kSampleForPlayingVoice];
                if (!c.hasLeft && !c.hasRight && !c.hasNote) return;
                MixVoiceChange change;
                change.voice = voice;
                if (c.hasNote) change.pitch = notePitch(v);
                if (c.hasLeft) change.left = static_cast<std::int16_t>(v.left);
                if (c.hasRight) change.right = static_cast<std::int16_t>(v.right);
                out_.emplace_back(change);
            } else if constexpr (std::is_same_v<T, sim::VoiceKey>) {
                const auto voice = static_cast<std::uint32_t>(c.voice);
                if (voice >= kMixerVoices) {
                    ++counts[kTranslatorBadVoice];
                    return;
                }
                if (voice >= 45) return;
                VoiceRecord& v = state_.voices[voice];
                if (!c.on) {
                    v.keyed = 0;
                    out_.emplace_back(MixVoiceRelease{voice});
                    return;
                }
                for (auto g : v.given) {
                    if (!g) {
                        ++counts[kStartWithoutFields];
                        break;
                    }
                }
                MixVoiceStart s;
                s.voice = voice;
                s.sampleId = v.sampleId;
                s.pitch = notePitch(v);
                s.left = static_cast<std::int16_t>(v.left);
                s.right = static_cast<std::int16_t>(v.right);
                s.envelope = v.envelope;
                s.send = v.send;
                out_.emplace_back(s);
                v.keyed = 1;
            } else if constexpr (std::is_same_v<T, sim::VoiceReverb>) {
                const auto voice = static_cast<std::uint32_t>(c.voice);
                if (voice >= kMixerVoices) {
                    ++counts[kTranslatorBadVoice];
                    return;
                }
                if (voice >= 45) {
                    state_.channels[47 - voice].send = c.on;
                    return;
                }
                state_.voices[voice].send = c.on;
                out_.emplace_back(MixVoiceSend{voice, c.on});
            } else if constexpr (std::is_same_v<T, sim::SetReverbMode>) {
                const auto half = static_cast<std::uint32_t>(c.half);
                if (half > 1) {
                    ++counts[kTranslatorBadHalf];
                    return;
                }
                MixReverb r;
                r.half = half;
                r.left = static_cast<std::int16_t>(state_.depths[half][0]);
                r.right = static_cast<std::int16_t>(state_.depths[half][1]);
                if (c.mode >= 0) {
                    r.hasMode = 1;
                    r.mode = static_cast<std::uint32_t>(c.mode) & ~0x100u;
                }
                out_.emplace_back(r);
            } else if constexpr (std::is_same_v<T, sim::SetReverbDepth>) {
                const auto half = static_cast<std::uint32_t>(c.half);
                if (half > 1) {
                    ++counts[kTranslatorBadHalf];
                    return;
                }
                state_.depths[half] = {c.left, c.right};
                MixReverb r;
                r.half = half;
                r.left = static_cast<std::int16_t>(c.left);
                r.right = static_cast<std::int16_t>(c.right);
                out_.emplace_back(r);
            } else if constexpr (std::is_same_v<T, sim::MasterVolume>) {
                if (c.mask & 1) state_.masterLeft = c.left;
                if (c.mask & 2) state_.masterRight = c.right;
                out_.emplace_back(MixMaster{static_cast<std::int16_t>(state_.masterLeft),
                                            static_cast<std::int16_t>(state_.masterRight)});
            } else if constexpr (std::is_same_v<T, sim::PlayClip>) {
                if (c.slot >= kMixerStreams) {
                    ++counts[kBadStreamSlot];
                    return;
                }
                if (c.slot == 0) state_.music.pending = state_.music.started = 0;
                start(c.slot, kClipStreamBase + c.clip, 1, 0, c.slot, c.slot);
            } else if constexpr (std::is_same_v<T, sim::PlayRange>) {
                const bool valid = state_.rangesAllowed && c.address % 32 == 0 && c.address < 0x8000000u &&
                                   c.sectors >= 1 && c.sectors <= 255;
                if (!valid) ++counts[kMemoryClips];
                if (c.slot >= kMixerStreams) {
                    ++counts[kBadStreamSlot];
                    return;
                }
                if (c.slot == 0) state_.music.pending = state_.music.started = 0;
                if (valid) {
                    start(c.slot, kRangeStreamBase | (c.address << 3) | c.sectors, 1, 0, c.slot, c.slot);
                } else {
                    stopSlot(c.slot);
                }
            } else if constexpr (std::is_same_v<T, sim::StopSlot>) {
                if (c.slot >= kMixerStreams) {
                    ++counts[kBadStreamSlot];
                    return;
                }
                if (c.slot == 0) state_.music.pending = state_.music.started = 0;
                stopSlot(c.slot);
            } else if constexpr (std::is_same_v<T, sim::PrepareMusic>) {
                stopSlot(0);
                clearMusic();
                state_.music.streamId = c.streamId;
                state_.music.channelCount = c.channelCount;
                state_.music.pending = c.startNow == 0 ? 1 : 0;
                if (c.startNow) {
                    state_.music.started = 1;
                    startMusic();
                }
            } else if constexpr (std::is_same_v<T, sim::StartMusic>) {
                if (!state_.music.pending) return;
                state_.music.pending = 0;
                state_.music.started = 1;
                startMusic();
            } else if constexpr (std::is_same_v<T, sim::SelectMusicPair>) {
                state_.music.pair = c.pair;
                if (state_.music.started && !state_.music.pending && state_.slots[0].playing) {
                    out_.emplace_back(MixStreamPair{0, c.pair});
                }
            } else {
                static_assert(std::is_same_v<T, sim::StopMusic>);
                stopSlot(0);
                clearMusic();
            }
        },
        command);
}

sim::MixerReport CommandTranslator::makeMixerReport(const std::array<std::uint8_t, kMixerVoices>& activity,
                                                    const std::array<StreamStatus, kMixerStreams>& streams) {
    sim::MixerReport report;
    report.voiceStates = state_.lastStates;
    for (std::size_t v = 0; v < kMixerVoices; ++v) {
        if (v >= 45) {
            state_.lastStates[v] = 1;
            continue;
        }
        const std::uint8_t keyed = state_.voices[v].keyed ? 1 : 0;
        const std::uint8_t sounding = activity[v] != 0 ? 1 : 0;
        state_.lastStates[v] = static_cast<std::uint8_t>(keyed | ((sounding != keyed) ? 2 : 0));
    }
    for (std::size_t s = 0; s < kMixerStreams; ++s) {
        SlotRecord& slot = state_.slots[s];
        std::uint64_t entry;
        if (slot.playing && streams[s].state == 1) {
            const std::uint64_t current = streams[s].blocksPlayed / 16;
            entry = current > slot.lastPages ? current - slot.lastPages : 0;
            slot.lastPages = current;
        } else {
            slot.accumulator += kIdlePagesPerTick;
            entry = slot.accumulator / kPageUnits;
            slot.accumulator %= kPageUnits;
            if (slot.playing && streams[s].state == 2) {
                slot.playing = 0;
                if (s == 0 && state_.music.started) state_.music.restart = 1;
            }
        }
        report.pages[s] = static_cast<std::uint16_t>(entry);
    }
    if (state_.music.started) report.pages[1] = report.pages[0];
    report.pages[3] = 0;
    return report;
}

} // namespace varnel::audio
