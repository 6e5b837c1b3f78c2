/*
 * Runs 48 voices in two halves of 24, with handles that start, move and end them, and turns their
 * changes into commands for the mixer. A handle word and a voice record point at each other, and a
 * link counts only while both agree. Setters just change records; each flush steps the levels,
 * sends what is pending, then takes in the mixer's report and moves the ramps. Voices 47 to 45
 * belong to three stream slots driven by page reports, and a queue of requests feeds the game's
 * voice and one streamed channel. setUp has to run first, as it loads the groups and opens the
 * slots.
 */
#include "sim/sound_driver/sound_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace varnel::sim {

namespace {

// Bits 0 and 1 are the left and right level, 5 the note, 6 the centre, 7 the sample, 17 and 18 the
// envelopes. voiceUpdate faults on any other bit, so a new field has to be added in both places.
constexpr std::uint32_t kRegisterBits = 0x600E3;
// As a start word this means that the slot has nothing to play. setUpStreams copies it into the
// state, and the later tests compare with that copy.
constexpr std::int32_t kStoppedMark = 2147483647;

[[noreturn]] void outside(const char* what) { soundOutsideState(what); }

[[noreturn]] void fault(const char* text) { throw SimFault(text); }

// Bit 0 of a handle word says it holds a voice, bit 1 that the voice is keyed on, bits 2 to 7 give
// the voice and the bits from 8 the group. Bits 20 and up are no part of the link and survive a
// restart.
std::int32_t wordVoice(std::uint32_t word) { return static_cast<std::int32_t>((word >> 2) & 63); }

// Pans 0 to 127 and 128 to 255 are two sides with the same loudness but opposite sign, see
// panLevels.
bool sameSide(std::int32_t a, std::int32_t b) { return (a < 128) == (b < 128); }

// Moves at most `most` per call and lands exactly on the target: from 0 to 16383 with 8191 it
// gives 8191, 16382, 16383.
std::int16_t towards(std::int32_t current, std::int32_t target, std::int32_t most) {
    std::int32_t d = target - current;
    if (d > most) d = most;
    if (d < -most) d = -most;
    return static_cast<std::int16_t>(current + d);
}

// With null events a flush still moves all its state on but sends nothing, which is how
// silentFlush works.
void push(Events* events, const SoundCommand& command) {
    if (events != nullptr) events->sounds.push_back(command);
}

// A half has 24 voices, so a bit from 24 up would name a voice of the other half or none at all.
void checkHalfMask(std::uint32_t mask) {
    if ((mask & ~0xFFFFFFu) != 0) fault("sound flush: a mask names a voice beyond its half");
}

} // namespace

void soundOutsideState(const char* what) {
    std::string text = "sound: ";
    text += what;
    text += " outside what the state holds";
    throw SimFault(text);
}

// Casting a float outside the integer's range is undefined in C++, so the limits are tested first;
// not-a-number gives 0.
std::int32_t saturatingFloatToInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::uint32_t drawRandom(std::uint32_t& word) {
    // The word keeps all 32 bits for the next step; only the returned draw loses its top bit.
    word = word * 1103515245u + 12345u;
    return word & 0x7FFFFFFFu;
}

// Adds s, counted in 1/128 of a note, to a pitch word with the note in the high byte and the fine
// part in the low seven bits. Note 60 (15360) plus 200 is one note and 72, giving 61 * 256 + 72 =
// 15688. Bit 7 of the low byte counts as a whole note.
std::uint16_t addFine(std::int32_t w, std::int32_t s) {
    std::int32_t note = w / 256 + ((w >> 7) & 1);
    std::int32_t fine = w - (w / 128) * 128;
    const std::int32_t magnitude = s < 0 ? -s : s;
    const std::int32_t k = magnitude / 128;
    const std::int32_t r = magnitude - 128 * k;
    if (s >= 0) {
        fine += r;
        note += k;
        if (fine > 127) {
            fine -= 128;
            note += 1;
        }
    } else {
        note -= k;
        fine -= r;
        // r is below 128, so a single borrow brings the fine part back into range.
        if (fine < 0) {
            fine += 128;
            note -= 1;
        }
    }
    // Note and fine part are clamped separately, so a sum that falls below note 0 keeps its fine
    // part.
    note = note < 0 ? 0 : (note > 127 ? 127 : note);
    fine = fine < 0 ? 0 : (fine > 127 ? 127 : fine);
    return static_cast<std::uint16_t>(note * 256 + fine);
}

std::uint16_t scalePitch(std::int32_t w, std::int32_t o, float f) {
    // An `o` with 128 in its high byte and a zero low byte means no shift. 0x8240 is 2 * 128 + 64
    // = 320 steps; scaled by 0.5 it is 160, which lifts 0x3C00 by one note and 32 to 0x3D20.
    const std::int32_t offset = ((o >> 8) - 128) * 128 + (o & 127);
    const std::int32_t x = saturatingFloatToInt(static_cast<float>(offset) * f);
    const std::int32_t fine = (w & 255) + (x & 127);
    std::int32_t note = (w >> 8) + x / 128 + (fine >= 128 ? 1 : 0);
    if (note < 0) return 0;
    if (note > 127) return 0x7F7F;
    return static_cast<std::uint16_t>(note * 256 + (fine >= 128 ? fine - 128 : fine));
}

const EngineRow& engineRow(const SoundTables& tables, std::int32_t car, std::uint32_t model, std::uint32_t carClass) {
    if (model > 14 || carClass > 2) fault("car sound: a car's model or class is outside the engine rows");
    // Cars 0 and 1 use the first set of rows, all others the second.
    return tables.engineRows[car > 1 ? 1 : 0][model][carClass];
}

// The result is the number of the ramp that scales the stream: startMusicStream and startDemoMusic
// write it into the ramp field of voices 47 and 46.
std::int32_t streamLevelClass(std::int32_t id) {
    if (id == 22 || (id >= 24 && id <= 37)) return 3;
    if (id == 23) return 4;
    if (id == 38) return 0;
    return 2;
}

void pushSoundCommand(Events& events, const SoundCommand& command) { events.sounds.push_back(command); }

// ---------------------------------------------------------------- records

VoiceRecord& SoundDriver::voice(std::int32_t v) {
    if (v < 0 || v >= kSoundVoices) outside("a voice");
    return s_->voices[static_cast<std::size_t>(v)];
}

const GroupRecord& SoundDriver::group(std::int32_t g) {
    if (g < 0 || g >= kSoundGroups) outside("a group");
    return s_->groups[static_cast<std::size_t>(g)];
}

RampRecord& SoundDriver::ramp(std::int32_t r) {
    if (r < 0 || r >= kSoundRamps) outside("a ramp");
    return s_->ramps[static_cast<std::size_t>(r)];
}

// ---------------------------------------------------------------- handles

std::uint32_t& SoundDriver::handleWord(std::int32_t handle) {
    // The pair handles are looked up in their own storage first when it is supplied. Handle 0
    // means no handle and has no word, so callers must test for it before coming here or the call
    // raises.
    if (pairHandles_ != nullptr && (handle == kPairLeftHandle || handle == kPairRightHandle))
        return (*pairHandles_)[static_cast<std::size_t>(handle - kPairLeftHandle)];
    if (handle == kGameHandle) return s_->gameHandleWord;
    if (handle >= 50 && handle <= kLastHandle) return s_->carHandleWords[static_cast<std::size_t>(handle - 50)];
    if (handle >= 1 && handle <= 48) return s_->voiceHandleWords[static_cast<std::size_t>(handle - 1)];
    outside("a handle that is neither a voice's, the game's nor the cars' sound's");
}

std::optional<std::int32_t> SoundDriver::voiceOfHandle(std::int32_t handle) {
    if (handle == 0) return std::nullopt;
    const std::uint32_t word = handleWord(handle);
    if ((word & 1) == 0) return std::nullopt;
    const std::int32_t v = wordVoice(word);
    // The voice may have passed to another owner since the word was written, so the record has to
    // name this handle too. Bit 1 is not tested: a voice that is releasing but still held is found
    // as well.
    if (voice(v).owner != handle) return std::nullopt;
    return v;
}

std::uint16_t SoundDriver::handleLevel(std::int32_t handle) {
    const std::uint32_t word = handleWord(handle);
    if ((word & 3) != 3) return 0;
    const VoiceRecord& rec = voice(wordVoice(word));
    // Gives the level the voice is heading for, not the one it has reached; a pair counts as the
    // mean of its two sides.
    if (rec.levelMode == 1) return static_cast<std::uint16_t>((rec.pairLeft + rec.pairRight) / 2);
    return rec.level;
}

bool SoundDriver::releaseHandle(std::int32_t handle) {
    if (handle == 0) return false;
    std::uint32_t& word = handleWord(handle);
    if ((word & 1) == 0) return false;
    VoiceRecord& rec = voice(wordVoice(word));
    if (rec.owner != handle) return false;
    // Both ends of the link are cut together. The voice is not keyed off and goes on sounding
    // without an owner.
    word &= ~3u;
    rec.owner = 0;
    return true;
}

bool SoundDriver::keyOffVoice(std::int32_t v) {
    VoiceRecord& rec = voice(v);
    // Reserved voices are the streams', which are stopped through their slots and not by key.
    if (rec.reserved != 0) return false;
    rec.pendingChanges = 0;
    rec.keyRequest = 2;
    // Only the keyed bit goes. The handle keeps its hold while the sound releases, until
    // voiceEnded, a new start or a release cuts it.
    if (rec.owner != 0) handleWord(rec.owner) &= ~2u;
    return true;
}

bool SoundDriver::keyOffHandle(std::int32_t handle) {
    if (handle == 0) return false;
    const std::uint32_t word = handleWord(handle);
    if ((word & 3) != 3) return false;
    const std::int32_t v = wordVoice(word);
    if (voice(v).owner != handle) return false;
    return keyOffVoice(v);
}

void SoundDriver::keyOffHandles(std::span<const std::int32_t, 8> handles) {
    for (std::int32_t handle : handles) {
        if (handle == 0) continue;
        const auto v = voiceOfHandle(handle);
        if (v && (handleWord(handle) & 2) != 0) keyOffVoice(*v);
    }
}

// ---------------------------------------------------------------- voices

std::optional<std::int32_t> SoundDriver::pickVoice(std::int32_t range, std::uint8_t priority, std::int32_t wanted,
                                                   std::int32_t pan) {
    // Range 0 searches all voices, 1 the first half and 2 the second; any other range finds none.
    std::int32_t first = 0;
    std::int32_t last = 47;
    if (range == 1) {
        last = 23;
    } else if (range == 2) {
        first = 24;
    } else if (range != 0) {
        return std::nullopt;
    }
    std::int32_t best = -1;
    std::int32_t bestClass = 0;
    std::uint8_t bestPriority = 0;
    for (std::int32_t v = first; v <= last; ++v) {
        const VoiceRecord& rec = s_->voices[static_cast<std::size_t>(v)];
        if (rec.reserved != 0) continue;
        const GroupRecord& candidateGroup = group(rec.group);
        const VoiceState& vs = s_->voiceStates[static_cast<std::size_t>(v)];
        const bool releasing = vs.state == 2 || rec.keyRequest == 2;
        const bool releasesSame = rec.group == wanted && releasing;
        // The classes rank how little is lost by taking the voice. First comes a releasing voice
        // of the same group on the same side, then a free one (10), an idle one (7), a releasing
        // one of the same group on the other side (3), any other releasing one (2), and last a
        // sounding voice of a less important group (1).
        std::int32_t cls = 0;
        if (releasesSame && sameSide(rec.pan, pan))
            cls = 12;
        else if (rec.change == -1)
            cls = 10;
        else if (vs.state == 0)
            cls = 7;
        else if (releasesSame)
            cls = 3;
        else if (releasing)
            cls = 2;
        else if (candidateGroup.priority > priority)
            cls = 1;
        if (cls == 0) continue;
        // A larger priority number is less important. With a request of 3 and voices sounding at 5
        // and 9, the one at 9 is taken; voices at 3 or below are left alone, and if nothing else
        // is open the request gets no voice.
        if (cls == 1) {
            if (bestClass >= 2) continue;
            if (bestClass == 1 && candidateGroup.priority <= bestPriority) continue;
            best = v;
            bestClass = 1;
            bestPriority = candidateGroup.priority;
            continue;
        }
        // The test is strict, so among voices of equal class the lowest number wins.
        if (cls > bestClass) {
            best = v;
            bestClass = cls;
        }
    }
    if (best < 0) return std::nullopt;
    return best;
}

std::optional<std::int32_t> SoundDriver::prepareVoice(std::int32_t g, std::int32_t pan, std::int32_t handle) {
    const GroupRecord& rec = group(g);
    const auto v = pickVoice(rec.voiceRange, rec.priority, g, pan);
    // When the new sound finds no voice, its handle still lets go of the old sound, which would
    // otherwise play on under a handle its caller meant for something else.
    if (!v && handle != 0 && (handleWord(handle) & 1) != 0) {
        if ((handleWord(handle) & 2) != 0) keyOffHandle(handle);
        releaseHandle(handle);
    }
    return v;
}

void SoundDriver::startVoice(const VoiceStart& start, std::int32_t handle, std::uint32_t* random) {
    VoiceRecord& rec = voice(start.voice);
    const GroupRecord& g = group(start.group);
    // Called for its range check alone, so that a bad ramp raises before the record is changed.
    ramp(start.ramp);
    std::int32_t detune = 0;
    if (g.pitchSpread != 0) {
        // A spread of 3 gives -3 to 2, times 12, so -36 to 24. Without a random word the draw is 0
        // and the detune the lowest. A group with no spread draws nothing and leaves the random
        // sequence where it was.
        const std::uint32_t draw = random != nullptr ? drawRandom(*random) : 0u;
        const std::uint32_t spread = g.pitchSpread;
        detune = (static_cast<std::int32_t>(draw % (2 * spread)) - static_cast<std::int32_t>(spread)) * 12;
    }
    const std::int32_t pitch = start.pitch == -1 ? g.pitch : start.pitch;
    std::int32_t note = detune + pitch;
    if (note < 0) note = 0;
    if (note > 0x7F00) note = 0x7F00;
    rec.noteWord = static_cast<std::uint16_t>(note);
    rec.centreWord = g.centreWord;
    rec.sample = g.sample;
    rec.envelope1 = g.envelope1;
    rec.envelope2 = g.envelope2;
    rec.releaseRate = g.releaseRate;
    rec.pendingChanges = kRegisterBits;
    // The old owner is cut loose before the new handle is dealt with. If the handle already holds
    // this very voice, the block below then sees it as free; otherwise keyOffHandle would wipe the
    // pending bits just set, and the new sample and note would not be sent.
    if (rec.owner != 0) {
        std::uint32_t& old = handleWord(rec.owner);
        if ((old & 1) != 0 && wordVoice(old) == start.voice) old &= ~3u;
    }
    if (handle != 0) {
        std::uint32_t& word = handleWord(handle);
        if ((word & 1) != 0) {
            if ((word & 2) != 0) keyOffHandle(handle);
            releaseHandle(handle);
        }
        rec.owner = handle;
        // Voice 5 with group 200 gives 5 * 4 + 200 * 256 + 3 = 51223 below the kept top bits.
        word = (word & 0xFFF00000u) | (static_cast<std::uint32_t>(start.voice) << 2) |
               (static_cast<std::uint32_t>(start.group) << 8) | 3u;
    } else {
        rec.owner = 0;
    }
    rec.oneShot = start.oneShot;
    rec.pan = static_cast<std::uint16_t>(start.pan);
    rec.silentTicks = 0;
    rec.levelMode = 0;
    rec.level = static_cast<std::uint16_t>(start.level);
    // The current level starts at the target, so a new sound does not glide in from the level of
    // the voice's last one.
    rec.currentLevel = static_cast<std::uint16_t>(start.level);
    rec.keyRequest = 1;
    rec.change = 1;
    rec.group = static_cast<std::int16_t>(start.group);
    rec.ramp = static_cast<std::uint8_t>(start.ramp);
    // Has to follow the lines above: panLevels reads the pan, level, mode, group and ramp, and a
    // voice whose change is still -1 is refused.
    updateVoiceLevel(start.voice);
    // Voice 30 is in half 1 with bit 6.
    const std::int32_t half = start.voice / 24;
    const std::uint32_t bit = 1u << (start.voice - 24 * half);
    ReverbRecord& reverb = s_->reverbs[static_cast<std::size_t>(half)];
    if (g.reverb == 1)
        reverb.wetMask |= bit;
    else
        reverb.dryMask |= bit;
    // Marked as sounding at once, so that another start before the next flush does not take the
    // voice for an idle one.
    s_->voiceStates[static_cast<std::size_t>(start.voice)].state = 1;
}

void SoundDriver::startSound(std::int32_t g, std::int32_t pitch, std::int16_t level, std::int16_t pan,
                             std::uint8_t oneShot, std::int32_t handle, std::int32_t rampNumber,
                             std::uint32_t* random) {
    const auto v = prepareVoice(g, pan, handle);
    // A sound that finds no voice is dropped without a fault, and its handle is empty afterwards.
    if (!v) return;
    startVoice(VoiceStart{g, pitch, level, pan, oneShot, *v, rampNumber}, handle, random);
}

void SoundDriver::setPitchLevel(std::int32_t handle, std::uint16_t pitch, std::uint16_t level) {
    if (const auto v = voiceOfHandle(handle)) {
        VoiceRecord& rec = voice(*v);
        rec.noteWord = pitch;
        // Bit 5 makes the next flush send the new note.
        rec.pendingChanges |= 1u << 5;
        rec.change = 1;
    }
    setLevel(handle, level);
}

void SoundDriver::setLevel(std::int32_t handle, std::uint16_t level) {
    const auto v = voiceOfHandle(handle);
    if (!v) return;
    VoiceRecord& rec = voice(*v);
    if (rec.change == -1) return;
    // Only the target changes here. stepVoiceLevel moves the current level by at most 8191 a
    // flush, so going from 0 to 65535 takes nine flushes.
    rec.level = level;
    updateVoiceLevel(*v);
    rec.change = 1;
}

void SoundDriver::setPan(std::int32_t handle, std::int32_t pan, bool keepSide, std::uint32_t* random) {
    const auto found = voiceOfHandle(handle);
    if (!found) return;
    const std::int32_t v = *found;
    VoiceRecord& rec = voice(v);
    if (sameSide(rec.pan, pan)) {
        rec.pan = static_cast<std::uint16_t>(pan);
    } else if (keepSide) {
        // The caller wants the sound to stay on its voice, so the pan is mirrored to the voice's
        // side: 200 becomes 55, which has the same loudness left and right.
        rec.pan = static_cast<std::uint16_t>(255 - pan);
    } else {
        // The levels change sign between the sides, so crossing over moves the sound to a fresh
        // voice instead of flipping a sounding one.
        const GroupRecord& g = group(rec.group);
        const auto n = pickVoice(g.voiceRange, g.priority, rec.group, pan);
        const std::int32_t owner = rec.owner;
        const bool ownerHolds = owner == 0 || (handleWord(owner) & 3) == 3;
        // The move happens only for a voice that sounds, is not being keyed off and is still keyed
        // for its owner, and only if another voice is to be had. In all other cases the pan is
        // mirrored as for keepSide.
        if (n && rec.keyRequest != 2 && s_->voiceStates[static_cast<std::size_t>(v)].state == 1 && ownerHolds &&
            *n != v) {
            // The link is cut before the key-off, so that startVoice finds the handle empty and
            // binds it to the new voice without touching the old one again.
            rec.owner = 0;
            if (owner != 0) handleWord(owner) &= ~3u;
            keyOffVoice(v);
            startVoice(VoiceStart{rec.group, rec.noteWord, static_cast<std::int16_t>(rec.level),
                                  static_cast<std::int16_t>(pan), rec.oneShot, *n, rec.ramp},
                       owner, random);
            return;
        }
        rec.pan = static_cast<std::uint16_t>(255 - pan);
    }
    updateVoiceLevel(v);
    rec.change = 1;
}

bool SoundDriver::setPairLevels(std::int32_t v, std::int16_t left, std::int16_t right) {
    VoiceRecord& rec = voice(v);
    if (rec.change == -1) return false;
    // These are targets. The levels computed below still come from the current pair, which each
    // flush brings closer.
    rec.pairLeft = left;
    rec.pairRight = right;
    rec.levelMode = 1;
    const auto levels = panLevels(v);
    rec.levelLeft = levels[0];
    rec.levelRight = levels[1];
    rec.change = 1;
    return true;
}

void SoundDriver::updateVoiceLevel(std::int32_t v) {
    VoiceRecord& rec = voice(v);
    // A free voice (change -1) is left alone, so that a late setter cannot bring it back into use.
    if (rec.change == -1) return;
    const auto levels = panLevels(v);
    rec.levelLeft = levels[0];
    rec.levelRight = levels[1];
    rec.pendingChanges |= 3u;
}

std::array<std::int16_t, 2> SoundDriver::panLevels(std::int32_t v) {
    const VoiceRecord& rec = voice(v);
    const auto& weights = t_->panWeights;
    std::int16_t a = 0;
    std::int16_t b = 0;
    // Mode 0 spreads one level over both sides by pan. Pan 55 reads weights 55 and 72; pan 200
    // reads the same two and negates both results.
    if (rec.levelMode == 0) {
        const std::uint32_t p = rec.pan;
        const std::uint32_t level = rec.currentLevel;
        if (p > 255) fault("sound: a pan weight beyond the table");
        if (p < 128) {
            a = static_cast<std::int16_t>((weights[p] * level) >> 16);
            b = static_cast<std::int16_t>((weights[127 - p] * level) >> 16);
        } else {
            a = static_cast<std::int16_t>(-static_cast<std::int16_t>((weights[255 - p] * level) >> 16));
            b = static_cast<std::int16_t>(-static_cast<std::int16_t>((weights[p - 128] * level) >> 16));
        }
    } else if (rec.levelMode == 1) {
        a = rec.pairCurrentLeft;
        b = rec.pairCurrentRight;
    } else {
        a = rec.levelLeft;
        b = rec.levelRight;
    }
    // Group levels count in 1/128, so 128 leaves the level whole and 64 halves it. Stream voices
    // belong to no group and skip this.
    if (rec.reserved == 0) {
        const std::int32_t g = group(rec.group).level;
        a = static_cast<std::int16_t>((a * g) >> 7);
        b = static_cast<std::int16_t>((b * g) >> 7);
    }
    // The ramp counts in 1/65536. At its full 65535 a level of 10000 comes out as 9999.
    const std::int32_t r = ramp(rec.ramp).level;
    a = static_cast<std::int16_t>((a * r) >> 16);
    b = static_cast<std::int16_t>((b * r) >> 16);
    // Without stereo both sides get the mean, so a sound panned far to one side is still heard on
    // both.
    if (s_->stereo == 0) {
        const auto mean = static_cast<std::int16_t>((a + b) / 2);
        a = mean;
        b = mean;
    }
    return {a, b};
}

// ---------------------------------------------------------------- set-up, steps, fade, reset

std::uint16_t SoundDriver::rampTableLevel(std::int32_t r) {
    // Each ramp has its own volume setting, a step from 0 to 15 into that ramp's row of levels.
    const std::uint8_t step = t_->volumeSteps[static_cast<std::size_t>(r)];
    if (step > 15) fault("sound: a volume setting beyond the table");
    return t_->rampLevels[static_cast<std::size_t>(r)][step];
}

void SoundDriver::setUp() {
    // Without sound data, set-up, volumeStep and streamProgress do nothing at all.
    if (t_->present == 0) return;
    if (t_->groups.size() > static_cast<std::size_t>(kSoundGroups))
        fault("set-up: the loader made more sound groups than the table holds");
    for (std::size_t i = 0; i < t_->groups.size(); ++i) s_->groups[i] = t_->groups[i];
    s_->stereo = static_cast<std::int32_t>(t_->stereo);
    for (std::int32_t r : {0, 3, 1, 2}) s_->ramps[static_cast<std::size_t>(r)].level = rampTableLevel(r);
    // Ramp 4 has no volume setting and starts at full.
    s_->ramps[4].level = 65535;
    setUpStreams(t_->streamLevels);
}

void SoundDriver::volumeStep() {
    if (t_->present == 0) return;
    // The level is set directly, without a glide. Ramps 3 and 4 are not touched here.
    for (std::int32_t r : {0, 1, 2}) s_->ramps[static_cast<std::size_t>(r)].level = rampTableLevel(r);
}

void SoundDriver::fadeOut(bool fade, bool stop, std::span<const std::uint8_t, 48> report, Events& events) {
    if (fade) {
        for (std::int32_t r : {2, 1, 0}) {
            RampRecord& rec = ramp(r);
            rec.moving = 1;
            rec.target = 0;
            rec.ticksLeft = 111;
            // The division drops a remainder: from 65535 the step is 590, and 111 of them leave
            // 45. flushAll sets the target exactly on the last tick, so the ramp still ends at 0.
            rec.step = static_cast<std::int16_t>(-static_cast<std::int32_t>(rec.level / 111u));
            if (r == 2) s_->musicFading = 1;
        }
    }
    if (stop) {
        SoundStreams& streams = s_->streams;
        // The music plays on slots 0 and 1 as a pair, so it is stopped only when both are open.
        if (streams.slots[0].open != 0 && streams.slots[1].open != 0) {
            for (int k = 0; k < 2; ++k) {
                streams.slots[static_cast<std::size_t>(k)].startWord = s_->stoppedMark;
                streams.slots[static_cast<std::size_t>(k)].playing = 0;
            }
            streams.halfStates = {-2, -2};
            events.sounds.push_back(StopMusic{});
        }
        streams.musicStream = -1;
        resetRequests(report, events);
    }
}

void SoundDriver::stopEngineSlot(EngineSlot& slot) {
    // An empty place in the table is handle 0, which keyOffHandle ignores. The marks below are
    // cleared so that the next tick sees a slot with no set running.
    for (const auto& set : slot.engineHandles)
        for (std::int32_t handle : set) keyOffHandle(handle);
    slot.lastSet = -1;
    slot.setTicks = {};
    slot.entryStates = {};
}

std::array<std::uint32_t, 2> SoundDriver::freeVoices() {
    std::array<std::uint32_t, 2> masks{};
    for (std::int32_t v = 0; v < kSoundVoices; ++v) {
        VoiceRecord& rec = s_->voices[static_cast<std::size_t>(v)];
        if (rec.reserved != 0) continue;
        // Change -1 is the mark of a free voice. The setters and the level step pass over it until
        // startVoice writes 1.
        rec.change = -1;
        if (rec.owner != 0) {
            handleWord(rec.owner) &= ~3u;
            rec.owner = 0;
        }
        // The mask names each voice that is not reserved, sounding or not, so the caller can key
        // off all of them.
        masks[static_cast<std::size_t>(v / 24)] |= 1u << (v % 24);
    }
    s_->voiceStates = {};
    return masks;
}

void SoundDriver::resetRequests(std::span<const std::uint8_t, 48> report, Events& events) {
    s_->cars.place.mode = 255;
    for (RequestSlot& slot : s_->requestSlots) slot.inUse = 0;
    s_->requestHead = 0;
    s_->requestTail = 0;
    std::uint32_t& game = s_->gameHandleWord;
    if ((game & 1) != 0) {
        const std::int32_t v = wordVoice(game);
        VoiceRecord& rec = voice(v);
        if (rec.owner == kGameHandle && (game & 2) != 0 && rec.reserved == 0) {
            rec.keyRequest = 2;
            rec.pendingChanges = 0;
            game &= ~2u;
        }
    }
    s_->currentSound = -1;
    // Both counts at their largest mean that nothing has played for a long time, so the next
    // request does not have to wait out a gap.
    s_->currentTicks = 65535;
    s_->currentPriority = 65535;
    // The silent flush uses up the key requests and pending changes without sending them. It comes
    // before freeVoices and the explicit key-offs, so that no old key-on is left for the next real
    // flush.
    silentFlush(report);
    const auto masks = freeVoices();
    for (std::int32_t half = 0; half < 2; ++half)
        for (std::int32_t bit = 0; bit < 24; ++bit)
            if ((masks[static_cast<std::size_t>(half)] >> bit) & 1u)
                events.sounds.push_back(VoiceKey{24 * half + bit, 0});
    for (auto& listener : s_->cars.engineSlots) {
        for (std::size_t car = 0; car < listener.size(); ++car) {
            stopEngineSlot(listener[car]);
            keyOffHandle(s_->cars.carSlots[car].extraHandle);
        }
    }
    for (PassByRecord& passBy : s_->cars.passBys) {
        keyOffHandle(passBy.handle);
        passBy.car = -1;
    }
}

void SoundDriver::silentFlush(std::span<const std::uint8_t, 48> report) { flushAll(report, nullptr); }

// ---------------------------------------------------------------- streams

void SoundDriver::setUpStreams(const std::array<std::uint32_t, kSoundMusicLevels>& levels) {
    // freeVoices below sends nothing to the mixer, so a key request still waiting here, on or off,
    // raises instead of being lost.
    for (const VoiceRecord& rec : s_->voices)
        if (rec.keyRequest != 0)
            fault("stream: a mode's set-up with a voice keyed on (the stop-all's key-off is the driver's)");
    s_->stoppedMark = kStoppedMark;
    // Slots 0 and 1 carry the music pair; slot 2 plays the streamed requests.
    s_->voiceChannel = 2;
    SoundStreams& streams = s_->streams;
    streams = SoundStreams{};
    streams.halfStates = {-2, -2};
    streams.musicStream = -1;
    streams.streamBase = 1048576;
    streams.bufferWord = 1;
    streams.streamPages = 256;
    for (std::size_t i = 0; i < levels.size(); ++i) streams.musicLevels[i] = static_cast<std::int32_t>(levels[i]);
    streams.slots[0].ownBuffer = 0x2000;
    streams.slots[1].ownBuffer = 0x3000;
    streams.slots[2].ownBuffer = 0x4000;
    streams.pageMarks = {kStoppedMark, kStoppedMark, kStoppedMark};
    // Cuts the handles off the voices first, because openStreamSlots raises if a stream voice
    // still has an owner.
    freeVoices();
    if (!openStreamSlots()) fault("stream: the set-up of the streams found no free record for its three slots");
}

bool SoundDriver::openStreamSlots() {
    SoundStreams& streams = s_->streams;
    for (std::size_t k = 0; k < streams.slots.size(); ++k) {
        StreamSlot& slot = streams.slots[k];
        if (slot.open != 0) {
            if (slot.status != 4)
                fault("stream: the streams' set-up with a slot still playing (the driver's stop is not carried)");
            // Slot k always uses voice 47 - k, so the three slots hold voices 47, 46 and 45.
            VoiceRecord& rec = s_->voices[47 - k];
            rec.keyRequest = 2;
            rec.pendingChanges = 0;
        }
        slot.open = 0;
        slot.status = 4;
    }
    struct Opening {
        std::int16_t left;
        std::int16_t right;
        std::uint8_t ramp;
    };
    // The music pair opens silent on ramp 2 and gets its levels with a track. The third slot opens
    // at a quarter of the full level on both sides, on ramp 1.
    constexpr std::array<Opening, 3> openings{{{0, 0, 2}, {0, 0, 2}, {0x3FFF, 0x3FFF, 1}}};
    for (const Opening& opening : openings) {
        std::size_t k = 0;
        while (k < streams.slots.size() && streams.slots[k].open != 0) ++k;
        if (k == streams.slots.size()) return false;
        StreamSlot& slot = streams.slots[k];
        VoiceRecord& rec = s_->voices[47 - k];
        if (rec.owner != 0) fault("stream: a stream voice held by a handle");
        slot.startWord = s_->stoppedMark;
        slot.playing = 0;
        slot.held = 1;
        slot.pageCount = 0;
        slot.pageLimit = 1;
        slot.stride = 256;
        slot.open = 1;
        // From here on pickVoice, keyOffVoice and freeVoices pass this voice over.
        rec.reserved = 1;
        // The stream's voice is in use from here on, so the flush sends its
        // levels (the mixer takes the streams' levels from these voices).
        rec.change = 0;
        rec.levelMode = 1;
        rec.pairLeft = rec.levelLeft = rec.pairCurrentLeft = opening.left;
        rec.pairRight = rec.levelRight = rec.pairCurrentRight = opening.right;
        rec.keyRequest = 0;
        rec.pendingChanges = 0;
        rec.oneShot = 0;
        rec.ramp = opening.ramp;
        streams.positions[k] = slot.startWord;
        slot.pageCount = 1;
        slot.pageLimit = 1;
        slot.status = 0;
        // Voices 47, 46 and 45 are bits 23, 22 and 21 of the second half.
        s_->reverbs[1].dryMask |= 1u << (47 - static_cast<std::int32_t>(k) - 24);
    }
    return true;
}

bool StreamChannel::start(std::int32_t word, const StreamStartParams& p) {
    SoundStreams& streams = state.streams;
    StreamSlot& first = streams.slots[0];
    StreamSlot& second = streams.slots[1];
    if (first.open == 0 || second.open == 0) return false;
    // While a stream is playing, the new one begins in the other half of the buffer, away from the
    // pages being played.
    std::int32_t h = 0;
    if (first.playing != 0) {
        if (first.half > 1) throw SimFault("stream: the half of a disc buffer is past the second");
        h = 1 - first.half;
    }
    // With 2 blocks and pagesPerHalf 128 the chunk is 16, and halfCount starts at 0 for the first
    // half or at 64 for the second.
    const std::int32_t chunk = p.blocks * p.pagesPerHalf / 16;
    for (StreamSlot* slot : {&first, &second}) {
        slot->startWord = word;
        slot->pageCount = 0;
        slot->pageLimit = 1;
        slot->held = 1;
        slot->playing = 1;
        slot->slotBufferWord = p.bufferWord;
        slot->halfCount = static_cast<std::int16_t>(h * p.pagesPerHalf / 2);
        slot->halfLength = static_cast<std::int16_t>(p.pagesPerHalf);
        slot->halfStride = p.blocks << 8;
        slot->half = static_cast<std::uint8_t>(h);
        slot->chunk = chunk;
        slot->loopOffset = p.loopOffset;
        slot->continues = p.continues;
    }
    first.stride = p.blocks << 8;
    // The first chunk counts as already asked for, so the next read starts behind it.
    first.readOffset = chunk;
    first.streamStart = p.streamStart;
    first.streamLength = p.streamLength;
    first.halfByte = static_cast<std::int8_t>(p.leftByte);
    second.stride = p.blocks << 9;
    // -1 keeps the second slot from reading. Both slots play the same stream, and only the first
    // one moves its read position.
    second.readOffset = -1;
    second.halfByte = static_cast<std::int8_t>(p.rightByte);
    // -1 means that the half's read is under way and -2 that none was asked for; streamProgress
    // turns -1 into 1, ready to play.
    streams.halfStates[static_cast<std::size_t>(h)] = -1;
    streams.halfStates[static_cast<std::size_t>(1 - h)] = -2;
    return true;
}

bool StreamChannel::stop(std::int32_t word) {
    SoundStreams& streams = state.streams;
    if (streams.slots[0].open == 0 || streams.slots[1].open == 0) return false;
    for (int k = 0; k < 2; ++k) {
        StreamSlot& slot = streams.slots[static_cast<std::size_t>(k)];
        // The slots stay open and keep their voices; only their start words go to the stopped
        // mark, so a new start can follow at once.
        slot.startWord = word;
        slot.pageCount = 0;
        slot.pageLimit = 1;
        slot.stride = 256;
        slot.held = 1;
        slot.phase = 0;
        slot.pageSeen = 0;
        slot.playing = 0;
    }
    streams.halfStates = {-2, -2};
    return true;
}

void SoundDriver::startRaceMusic(std::int32_t track, bool wait, Events& events) {
    SoundStreams& streams = s_->streams;
    StreamChannel channel{*s_};
    if (streams.slots[0].open != 0 && streams.slots[1].open != 0) {
        // The old pair is stopped before the new track is prepared, and the events go out in that
        // order.
        channel.stop(s_->stoppedMark);
        events.sounds.push_back(StopMusic{});
    }
    streams.musicStream = -1;
    startMusicStream(track, wait, events);
}

void SoundDriver::startMusicStream(std::int32_t track, bool wait, Events& events) {
    SoundStreams& streams = s_->streams;
    StreamChannel channel{*s_};
    // Without a stream buffer there is no music, and that is no fault.
    if (streams.bufferWord == 0 || streams.streamPages <= 0) return;
    // Track numbers begin at 1, while the extents and the events count from 0.
    if (track < 1 || static_cast<std::size_t>(track) > t_->streamExtents.size())
        fault("stream: an id beyond the table of streams");
    streams.musicStream = track;
    const std::int32_t blocks = (track == 3 || track == 5) ? 4 : 2;
    const StreamExtent& extent = t_->streamExtents[static_cast<std::size_t>(track - 1)];
    // With `wait` the stream is prepared but `continues` is 0, so halfStep holds both slots at the
    // stopped mark until something sets it.
    const StreamStartParams params{blocks,
                                   0,
                                   1,
                                   streams.bufferWord,
                                   streams.streamPages / blocks,
                                   streams.streamBase + static_cast<std::int32_t>(extent.startSector),
                                   static_cast<std::int32_t>(extent.sectorCount),
                                   static_cast<std::uint8_t>(wait ? 0 : 1),
                                   0};
    if (channel.start(s_->stoppedMark, params))
        events.sounds.push_back(PrepareMusic{static_cast<std::uint32_t>(track - 1), static_cast<std::uint32_t>(blocks),
                                             static_cast<std::uint8_t>(wait ? 0 : 1)});
    const std::int32_t cls = streamLevelClass(track);
    // Track 23 plays on ramp 4, which is put back to full in case an earlier fade left it low.
    if (track == 23) s_->ramps[4].level = 65535;
    for (std::size_t k = 0; k < 2; ++k)
        if (streams.slots[k].open != 0) s_->voices[47 - k].ramp = static_cast<std::uint8_t>(cls);
    applyMusicPairLevels();
}

void SoundDriver::startDemoMusic(const DemoModeRecord& mode, Events& events) {
    if (mode.type != 8 || mode.second != 0) return;
    SoundStreams& streams = s_->streams;
    const std::int32_t m = mode.music;
    // The track is music + 6, so -5 is track 1. At -6 there is no track, and only the ramps below
    // are started.
    if (m != -6) {
        if (streams.bufferWord != 0 && streams.streamPages > 0) {
            const std::int32_t id = m + 6;
            if (id < 1 || static_cast<std::size_t>(id) > t_->streamExtents.size())
                fault("stream: an id beyond the table of streams");
            streams.musicStream = id;
            const std::int32_t blocks = (id == 3 || id == 5) ? 4 : 2;
            const StreamExtent& extent = t_->streamExtents[static_cast<std::size_t>(m + 5)];
            const StreamStartParams params{blocks,
                                           0,
                                           1,
                                           streams.bufferWord,
                                           streams.streamPages / blocks,
                                           streams.streamBase + static_cast<std::int32_t>(extent.startSector),
                                           static_cast<std::int32_t>(extent.sectorCount),
                                           0,
                                           0};
            if (StreamChannel{*s_}.start(s_->stoppedMark, params))
                events.sounds.push_back(
                    PrepareMusic{static_cast<std::uint32_t>(m + 5), static_cast<std::uint32_t>(blocks), 0});
            const std::int32_t cls = streamLevelClass(id);
            if (id == 23) s_->ramps[4].level = 65535;
            for (std::size_t k = 0; k < 2; ++k)
                if (streams.slots[k].open != 0) s_->voices[47 - k].ramp = static_cast<std::uint8_t>(cls);
            applyMusicPairLevels();
        }
        // Both slots were prepared with `continues` 0; setting it on the two together lets them
        // begin on the same page.
        if (streams.musicStream != -1 && streams.slots[0].open != 0 && streams.slots[1].open != 0) {
            streams.slots[0].continues = 1;
            streams.slots[1].continues = 1;
            events.sounds.push_back(StartMusic{});
        }
    }
    startMusicRamps();
}

void SoundDriver::startMusicRamps() {
    s_->musicFading = 0;
    for (std::int32_t r : {2, 1}) {
        const std::uint16_t target = rampTableLevel(r);
        RampRecord& rec = s_->ramps[static_cast<std::size_t>(r)];
        rec.target = target;
        rec.moving = 1;
        rec.ticksLeft = 31;
        // From 0 to 65535 the step is 2114, and 31 of them reach 65534; flushAll adds the last
        // unit by setting the target.
        rec.step = static_cast<std::int16_t>((static_cast<std::int32_t>(target) - rec.level) / 31);
    }
}

void SoundDriver::applyMusicPairLevels() {
    const SoundStreams& streams = s_->streams;
    const std::int32_t id = streams.musicStream;
    if (id == -1) return;
    if (streams.slots[0].open == 0 || streams.slots[1].open == 0)
        fault("stream: the levels of a music pair that is not open");
    if (id < 1) fault("stream: an id below the table of levels");
    std::int32_t level = 65535;
    // Tracks 1 to 23 have a level each and 24 to 37 share one. 39 and 41 borrow track 2's and 40
    // borrows track 5's; beyond 41 the level stays full.
    if (id <= 23)
        level = streams.musicLevels[static_cast<std::size_t>(id - 1)];
    else if (id <= 37)
        level = streams.musicLevels[23];
    else if (id == 38)
        level = streams.musicLevels[24];
    else if (id == 39 || id == 41)
        level = streams.musicLevels[1];
    else if (id == 40)
        level = streams.musicLevels[4];
    // A quarter of the 16-bit level fits a signed side level: 65535 becomes 16383.
    const auto v = static_cast<std::int16_t>(level >> 2);
    // Slot 0's voice plays on the left only and slot 1's on the right only.
    setPairLevels(47, v, 0);
    setPairLevels(46, 0, v);
}

void SoundDriver::streamProgress(std::span<const std::uint8_t, 8> progress, Events& events) {
    if (t_->present == 0) return;
    if ((progress[6] & ~7u) != 0 || (progress[7] & ~7u) != 0)
        fault("stream: a progress report names a slot beyond the three");
    std::array<std::uint32_t, 3> pages{};
    std::uint32_t most = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        // Each slot has a page count in two bytes, low byte first.
        pages[k] = static_cast<std::uint32_t>(progress[2 * k]) | (static_cast<std::uint32_t>(progress[2 * k + 1]) << 8);
        if (pages[k] > 16) fault("stream: a progress report holds more pages than a tick can");
        if (pages[k] > most) most = pages[k];
    }
    SoundStreams& streams = s_->streams;
    // A slot takes part as long as it has pages left. Counts of 3, 3 and 1 give the masks 7, 3 and
    // 3.
    for (std::uint32_t i = 0; i < most; ++i) {
        // A half asked for in one page step counts as read by the next.
        for (std::int32_t& half : streams.halfStates)
            if (half == -1) half = 1;
        std::uint32_t mask = 0;
        for (std::size_t k = 0; k < 3; ++k)
            if (pages[k] > i) mask |= 1u << k;
        pageStep(mask, &events);
    }
    for (StreamSlot& slot : streams.slots) {
        if (slot.open == 0 || slot.looping == 0 || slot.pageSeen == 0 || slot.status != 1) continue;
        // Each half of the loop that was passed counts once. At the limit the loop ends, unless
        // the slot is held, and pageStep then stops the slot when its pages run out.
        slot.loopCount = static_cast<std::uint16_t>(slot.loopCount + 1);
        if (slot.loopCount == slot.loopLimit) {
            slot.loopCount = 0;
            if (slot.held == 0) slot.looping = 0;
        }
        slot.pageSeen = 0;
        slot.phase = static_cast<std::uint8_t>(slot.phase ^ 1);
    }
}

void SoundDriver::pageStep(std::uint32_t mask, Events* events) {
    SoundStreams& streams = s_->streams;
    for (std::int32_t k = 2; k >= 0; --k) {
        if (((mask >> k) & 1u) == 0) continue;
        const auto index = static_cast<std::size_t>(k);
        StreamSlot& slot = streams.slots[index];
        if (slot.open == 0) continue;
        // The mark is the position handed out on the step before, so the status runs one page
        // behind the start word. 2 means that the slot has fallen silent.
        slot.status = streams.pageMarks[index] == s_->stoppedMark ? 2 : 1;
        streams.pageMarks[index] = streams.positions[index];
        if (slot.playing != 0) halfStep(slot);
        // A held slot starts again at page 0. A slot that is neither held nor looping is finished:
        // a play of 2 pages hands out pages 0 and 1 and stops on the third step.
        if (slot.pageCount >= slot.pageLimit) {
            slot.pageCount = 0;
            if (slot.held == 0 && slot.looping == 0) {
                slot.startWord = s_->stoppedMark;
                slot.pageLimit = 1;
                slot.stride = 256;
                slot.held = 1;
                push(events, StopSlot{static_cast<std::uint32_t>(k)});
            }
        }
        // The game's words wrap: a stopped slot's start word is the largest.
        streams.positions[index] = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.pageCount) *
                                                                 static_cast<std::uint32_t>(slot.stride) +
                                                             static_cast<std::uint32_t>(slot.startWord));
        // Phase 0 waits for page 8 and phase 1 for page 0, so each half of a loop is noted once;
        // streamProgress flips the phase.
        if (slot.looping != 0 && ((slot.pageCount == 0 && slot.phase != 0) || (slot.pageCount == 8 && slot.phase == 0)))
            slot.pageSeen = 1;
        slot.pageCount = static_cast<std::int16_t>(slot.pageCount + 1);
    }
}

void SoundDriver::halfStep(StreamSlot& slot) {
    SoundStreams& streams = s_->streams;
    if (slot.half > 1) fault("stream: the half of a disc buffer is past the second");
    const std::int32_t h = slot.half;
    // The half is not read yet or the stream has not been told to go on, so the slot plays nothing
    // on this page. `playing` stays set, and the next page tries again.
    if (streams.halfStates[static_cast<std::size_t>(h)] != 1 || slot.continues == 0) {
        slot.startWord = s_->stoppedMark;
        slot.pageCount = 0;
        slot.pageLimit = 1;
        slot.stride = 256;
        slot.held = 1;
        return;
    }
    // The side's byte picks its first page within a block. With bytes 0 and 1 and 2 blocks, the
    // left takes pages 0, 2, 4 and the right 1, 3, 5.
    slot.startWord = slot.halfByte * 256 + slot.slotBufferWord;
    slot.stride = slot.halfStride;
    slot.pageCount = slot.halfCount;
    slot.pageLimit = slot.halfLength;
    slot.held = 1;
    // On the first page of a half the other half is asked for, which leaves this whole half to
    // play while the read goes on.
    if (slot.halfCount == h * slot.halfLength / 2 && slot.readOffset != -1) {
        streams.halfStates[static_cast<std::size_t>(1 - h)] = -1;
        auto read = [&slot](std::int32_t want) {
            // A read stops at the end of the stream and goes on from the loop offset. With length
            // 100, offset 92, chunk 16 and loop offset 0 it takes 8, then 8 more, and ends at 8.
            const std::int32_t n = std::min(slot.streamLength - slot.readOffset, want);
            slot.readOffset += n;
            if (slot.readOffset == slot.streamLength) slot.readOffset = slot.loopOffset;
            return n;
        };
        const std::int32_t n = read(slot.chunk);
        if (n < slot.chunk) read(slot.chunk - n);
    }
    slot.halfCount = static_cast<std::int16_t>(slot.halfCount + 1);
    // The wrap has to come before the test below: the way back from the second half to the first
    // is seen by a count of 0.
    if (slot.halfCount == slot.halfLength) {
        slot.halfCount = 0;
    }
    if (slot.halfCount == (1 - h) * slot.halfLength / 2) slot.half = static_cast<std::uint8_t>(1 - h);
}

// ---------------------------------------------------------------- flush

void SoundDriver::flush(std::span<const std::uint8_t, 48> report, Events& events) { flushAll(report, &events); }

void SoundDriver::flushAll(std::span<const std::uint8_t, 48> report, Events* events) {
    if (s_->flushOff != 0) return;
    // The whole report is checked before anything is changed, so a bad one raises with the state
    // untouched.
    for (std::uint8_t byte : report)
        if (byte > 3) fault("sound flush: the mixer's report holds a byte that is no state of a voice");
    for (std::int32_t h = 0; h < 2; ++h) {
        flushReverb(h, events);
        if (s_->masterMask != 0) {
            if ((s_->masterMask & ~0x1003u) != 0)
                fault("sound flush: the master volume's mask names a field this stage has no meaning for");
            push(events, MasterVolume{h, s_->masterMask, static_cast<std::uint16_t>(s_->masterLeft),
                                      static_cast<std::uint16_t>(s_->masterRight)});
            // Both halves get the same master volume, so the mask is cleared only after the
            // second.
            if (h == 1) s_->masterMask = 0;
        }
        std::uint32_t on = 0;
        std::uint32_t off = 0;
        for (std::int32_t v = 24 * h; v < 24 * h + 24; ++v) {
            VoiceRecord& rec = s_->voices[static_cast<std::size_t>(v)];
            const std::uint32_t bit = 1u << (v - 24 * h);
            if (rec.keyRequest == 2) off |= bit;
            if (rec.keyRequest == 1) on |= bit;
            // stepVoiceLevel returns true for each voice that is not free, so all of those send
            // their levels on each flush, even when nothing was set.
            if (stepVoiceLevel(v)) rec.change = 1;
            // A voice that is being keyed off sends nothing more; its release runs with the values
            // the mixer already has.
            if (rec.change == 1 && rec.pendingChanges != 0 && rec.keyRequest != 2) {
                const VoiceParams params = voiceUpdate(v);
                push(events, params);
            }
            rec.pendingChanges = 0;
            // voiceEnded may free the voice by setting change to -1, and the last line of the loop
            // has to leave that mark standing.
            if (rec.change != -1 && voiceEnded(v)) off |= bit;
            rec.keyRequest = 0;
            if (rec.change != -1) rec.change = 0;
        }
        // Keys go out after the half's parameters, so a voice has its new sample, pitch and level
        // before it is keyed on.
        flushKeys(h, on, off, events);
    }
    for (std::size_t v = 0; v < static_cast<std::size_t>(kSoundVoices); ++v) {
        VoiceState& vs = s_->voiceStates[v];
        // The flush that keys a voice and the one after it ignore the mixer's report, which may
        // still describe the voice before the key.
        if (vs.age < 2)
            vs.age += 1;
        else
            vs.state = report[v];
    }
    // The ramps move after the voices, so a new ramp level is heard from the next flush on.
    for (RampRecord& rec : s_->ramps) {
        if (rec.moving == 0) continue;
        rec.level = static_cast<std::uint16_t>(rec.level + rec.step);
        rec.ticksLeft = static_cast<std::int16_t>(rec.ticksLeft - 1);
        // Setting the target on the last tick makes up for the remainder lost when the step was
        // divided.
        if (rec.ticksLeft < 1) {
            rec.level = rec.target;
            rec.moving = 0;
        }
    }
}

void SoundDriver::flushReverb(std::int32_t h, Events* events) {
    if (h < 0 || h > 1) outside("a reverb");
    ReverbRecord& rec = s_->reverbs[static_cast<std::size_t>(h)];
    if ((rec.changes & 1) != 0) push(events, SetReverbMode{h, rec.mode, rec.modeWord2, rec.modeWord3});
    if (rec.depthLeft != rec.targetLeft) {
        rec.changes |= 2;
        // A change of depth is spread over flushes: from 0 to 20000 it goes by 8192, 16384 and
        // 20000, and each step is sent.
        rec.depthLeft = towards(rec.depthLeft, rec.targetLeft, 8192);
    }
    if (rec.depthRight != rec.targetRight) {
        rec.changes |= 4;
        rec.depthRight = towards(rec.depthRight, rec.targetRight, 8192);
    }
    if ((rec.changes & 6) != 0)
        push(events,
             SetReverbDepth{h, static_cast<std::uint16_t>(rec.depthLeft), static_cast<std::uint16_t>(rec.depthRight)});
    // A voice restarted within one tick can be in both masks; wet wins, and the voice gets one
    // command.
    const std::uint32_t dry = rec.dryMask & ~rec.wetMask;
    rec.dryMask = 0;
    checkHalfMask(dry);
    for (std::int32_t bit = 0; bit < 24; ++bit)
        if ((dry >> bit) & 1u) push(events, VoiceReverb{24 * h + bit, 0});
    const std::uint32_t wet = rec.wetMask;
    checkHalfMask(wet);
    rec.wetMask = 0;
    for (std::int32_t bit = 0; bit < 24; ++bit)
        if ((wet >> bit) & 1u) push(events, VoiceReverb{24 * h + bit, 1});
    rec.changes = 0;
}

void SoundDriver::flushKeys(std::int32_t h, std::uint32_t on, std::uint32_t off, Events* events) {
    // If a voice is ended and started again within one tick, the key-on wins and no key-off is
    // sent for it.
    const std::uint32_t offOnly = off & ~on;
    checkHalfMask(offOnly);
    for (std::int32_t bit = 0; bit < 24; ++bit)
        if ((offOnly >> bit) & 1u) push(events, VoiceKey{24 * h + bit, 0});
    setVoiceStates(h, offOnly, 2);
    checkHalfMask(on);
    for (std::int32_t bit = 0; bit < 24; ++bit)
        if ((on >> bit) & 1u) push(events, VoiceKey{24 * h + bit, 1});
    setVoiceStates(h, on, 1);
}

VoiceParams SoundDriver::voiceUpdate(std::int32_t v) {
    const VoiceRecord& rec = voice(v);
    const std::uint32_t pending = rec.pendingChanges;
    // An unknown bit raises, because flushAll clears the pending word afterwards and the change
    // would be lost unnoticed.
    if ((pending & ~kRegisterBits) != 0)
        fault("sound flush: a voice's pending-change word names a field the flush has no meaning for");
    VoiceParams params{};
    params.voice = v;
    params.hasLeft = (pending >> 0) & 1u;
    params.hasRight = (pending >> 1) & 1u;
    params.hasNote = (pending >> 5) & 1u;
    params.hasCentre = (pending >> 6) & 1u;
    params.hasSample = (pending >> 7) & 1u;
    params.hasEnvelope1 = (pending >> 17) & 1u;
    params.hasEnvelope2 = (pending >> 18) & 1u;
    if (params.hasLeft) params.left = static_cast<std::uint16_t>(rec.levelLeft);
    if (params.hasRight) params.right = static_cast<std::uint16_t>(rec.levelRight);
    if (params.hasNote) params.noteWord = rec.noteWord;
    if (params.hasCentre) params.centreWord = rec.centreWord;
    if (params.hasSample) params.sampleId = rec.sample;
    if (params.hasEnvelope1) params.envelope1 = rec.envelope1;
    // The release rate has no bit of its own and travels with the second envelope.
    if (params.hasEnvelope2) {
        params.envelope2 = rec.envelope2;
        params.releaseRate = rec.releaseRate;
    }
    return params;
}

void SoundDriver::setVoiceStates(std::int32_t h, std::uint32_t mask, std::int32_t state) {
    checkHalfMask(mask);
    for (std::int32_t bit = 0; bit < 24; ++bit) {
        if (((mask >> bit) & 1u) == 0) continue;
        VoiceState& vs = s_->voiceStates[static_cast<std::size_t>(24 * h + bit)];
        vs.state = state;
        // Starts the wait during which flushAll does not believe the mixer's report for this
        // voice.
        vs.age = 0;
    }
}

bool SoundDriver::stepVoiceLevel(std::int32_t v) {
    VoiceRecord& rec = voice(v);
    if (rec.change == -1) return false;
    ramp(rec.ramp);
    if (rec.levelMode == 0) {
        // At most 8191 a flush, so a sudden change of level becomes a short glide.
        std::int32_t d = static_cast<std::int32_t>(rec.level) - rec.currentLevel;
        if (d > 8191) d = 8191;
        if (d < -8191) d = -8191;
        rec.currentLevel = static_cast<std::uint16_t>(rec.currentLevel + d);
    } else if (rec.levelMode == 1) {
        rec.pairCurrentLeft = towards(rec.pairCurrentLeft, rec.pairLeft, 8191);
        rec.pairCurrentRight = towards(rec.pairCurrentRight, rec.pairRight, 8191);
    }
    // The levels are worked out again even when the voice's own level stands still, because its
    // ramp or the stereo setting may have changed.
    const auto levels = panLevels(v);
    rec.levelLeft = levels[0];
    rec.levelRight = levels[1];
    rec.pendingChanges |= 3u;
    return true;
}

bool SoundDriver::voiceEnded(std::int32_t v) {
    VoiceRecord& rec = voice(v);
    const VoiceState& vs = s_->voiceStates[static_cast<std::size_t>(v)];
    const bool ownerPlaying = rec.owner != 0 && (handleWord(rec.owner) & 2) != 0;
    // A voice is done when it is idle with no handle keyed on it, or when a one-shot reaches state
    // 3. A voice that is no one-shot stays in use in state 3 until it is keyed off.
    const bool silent = rec.reserved == 0 && ((vs.state == 0 && !ownerPlaying) || (vs.state == 3 && rec.oneShot == 1));
    if (!silent) {
        rec.silentTicks = 0;
        return false;
    }
    const std::int32_t count = rec.silentTicks + 1;
    // Only the 17th silent flush in a row frees the voice; a single flush that is not silent
    // starts the count again.
    if (count <= 16) {
        rec.silentTicks = count;
        return false;
    }
    rec.silentTicks = 0;
    rec.change = -1;
    if (rec.owner != 0) {
        std::uint32_t& word = handleWord(rec.owner);
        // The handle may have moved on to another voice, in which case its word must stay as it
        // is.
        if ((word & 1) != 0 && wordVoice(word) == v) word &= ~3u;
    }
    rec.owner = 0;
    // A voice that is already idle needs no key-off; a one-shot held in state 3 does.
    return vs.state != 0;
}

} // namespace varnel::sim

namespace varnel::sim {

// ---------------------------------------------------------------- requests and the game's voice

namespace {

// Ids below 8000 name sound groups, and those from 8000 on count into the table of sounds.
bool isGroupId(std::int32_t id) { return id < 8000; }

} // namespace

StreamSlot& SoundDriver::streamChannel(std::int32_t channel) {
    if (channel < 0 || channel > 2) fault("sound: a streamed channel beyond the three");
    return s_->streams.slots[static_cast<std::size_t>(channel)];
}

bool SoundDriver::channelQuiet() {
    const StreamSlot& slot = streamChannel(s_->voiceChannel);
    // Both tests are needed because the status lags: a channel just started still has its old
    // status, and one just ended has the stopped mark while its last page sounds.
    return slot.status != 1 && slot.startWord == s_->stoppedMark;
}

bool SoundDriver::gameVoiceBusy() { return (s_->gameHandleWord & 2) != 0 || !channelQuiet(); }

// Idle is not the opposite of busy. After a key-off the voice is no longer busy, but it is idle
// only once the handle has let go of it.
bool SoundDriver::gameVoiceIdle() { return (s_->gameHandleWord & 1) == 0 && channelQuiet(); }

const SoundEntry& SoundDriver::soundEntry(std::int32_t id) {
    if (id < 8000 || static_cast<std::size_t>(id - 8000) >= t_->sounds.size())
        outside("an entry of the table of sounds");
    return t_->sounds[static_cast<std::size_t>(id - 8000)];
}

bool SoundDriver::soundQueues(std::int32_t id) {
    if (isGroupId(id)) return group(id).priority != 0;
    return soundEntry(id).queues != 0;
}

std::int32_t SoundDriver::soundGap(std::int32_t id) {
    if (isGroupId(id)) {
        // Called for its range check; a group needs no gap.
        group(id);
        return 0;
    }
    return soundEntry(id).gap;
}

std::int32_t SoundDriver::waitLimit(std::int32_t id) {
    if (isGroupId(id)) return group(id).duration;
    return soundEntry(id).duration;
}

void SoundDriver::startGameVoice(std::int32_t g, std::int32_t level, std::int32_t rampNumber, std::uint32_t* random) {
    if (const auto v = prepareVoice(g, 64, kGameHandle))
        startVoice(VoiceStart{g, -1, static_cast<std::int16_t>(level), 64, 1, *v, rampNumber}, kGameHandle, random);
    // Looked up again through the handle: if no voice was found, prepareVoice has emptied the
    // handle and there is nothing to set. The pair has to come after startVoice, which sets the
    // mode back to 0.
    if (const auto v = voiceOfHandle(kGameHandle)) {
        VoiceRecord& rec = voice(*v);
        if (rec.change == -1) return;
        // A quarter of the level on both sides, 65535 becoming 16383, puts the voice in the middle
        // whatever the pan table holds.
        const auto pair = static_cast<std::int16_t>(static_cast<std::uint32_t>(level) >> 2);
        rec.levelMode = 1;
        rec.pairLeft = pair;
        rec.pairRight = pair;
        updateVoiceLevel(*v);
        rec.change = 1;
    }
}

void SoundDriver::streamRequest(const StreamStop& stop, Events& events) {
    StreamSlot& slot = streamChannel(stop.channel);
    if (slot.open == 0) return;
    slot.startWord = s_->stoppedMark;
    slot.playing = 0;
    events.sounds.push_back(StopSlot{static_cast<std::uint32_t>(stop.channel)});
}

void SoundDriver::streamRequest(const StreamPlay& play, Events& events) {
    StreamSlot& slot = streamChannel(play.channel);
    if (slot.open == 0) return;
    // The channel plays `count` pages from its start word and then stops.
    slot.playWord = play.word;
    // Kind 1 plays from the slot's own buffer, and the event names the range meant for it; the
    // other kind plays straight from the given word.
    slot.startWord = play.kind == 1 ? slot.ownBuffer : play.word;
    slot.stride = 256;
    slot.pageCount = 0;
    slot.pageLimit = static_cast<std::int16_t>(play.count);
    // Neither held nor looping, so pageStep ends the slot after its pages and sends the stop.
    slot.held = 0;
    slot.looping = 0;
    slot.playing = 0;
    if (play.kind == 1)
        events.sounds.push_back(PlayRange{static_cast<std::uint32_t>(play.channel),
                                          static_cast<std::uint32_t>(play.word),
                                          static_cast<std::uint32_t>(play.count)});
    else
        events.sounds.push_back(PlayClip{static_cast<std::uint32_t>(play.channel),
                                         static_cast<std::uint32_t>(play.word),
                                         static_cast<std::uint32_t>(play.count) & 0xFFFFu});
}

bool SoundDriver::requestSound(const RequestPlace& place, std::int32_t id, std::int32_t level, std::int32_t rampNumber,
                               std::uint32_t* random, Events& events) {
    // These groups bypass the queue and start at once on the caller's ramp. Only 270 to 316 and
    // 8000 to 8014 are queued, and those use ramp 1.
    if (id < 8000 && (id < 270 || id > 316)) {
        startGameVoice(id, level, rampNumber, random);
        return true;
    }
    if (id >= 8015) {
        const SoundEntry& entry = soundEntry(id);
        streamRequest(StreamPlay{1, s_->voiceChannel, entry.clipWord, entry.clipLength}, events);
        return true;
    }
    std::int32_t free = -1;
    for (std::int32_t k = 0; k < kSoundRequestSlots; ++k) {
        if (s_->requestSlots[static_cast<std::size_t>(k)].inUse == 0) {
            free = k;
            break;
        }
    }
    // With all slots taken the request is refused before anything is started or cut off.
    if (free < 0) return false;
    bool queue = false;
    if (s_->requestHead == 0 && gameVoiceIdle()) {
        // With nothing waiting or playing, the sound starts unless the pause since the last one is
        // shorter than its gap. A sound that does not queue ignores the gap.
        if (s_->currentTicks >= soundGap(id) || !soundQueues(id)) {
            startRequestNow(place, id, level, 1, random, events);
            return true;
        }
        queue = true;
    } else {
        // A sound that does not queue cuts in on the current one, unless that one also has
        // priority 0; then it waits its turn.
        queue = soundQueues(id) || s_->currentPriority == 0;
    }
    if (!queue) {
        // Both ways of playing are silenced first, so the new sound does not run on top of the old
        // one.
        if (const auto v = voiceOfHandle(kGameHandle); v && (s_->gameHandleWord & 2) != 0) keyOffVoice(*v);
        if (!channelQuiet()) streamRequest(StreamStop{s_->voiceChannel}, events);
        startRequestNow(place, id, level, 1, random, events);
        return true;
    }
    // References between slots count from 1, so that 0 can mean none.
    const std::int32_t number = free + 1;
    RequestSlot& slot = s_->requestSlots[static_cast<std::size_t>(free)];
    slot.inUse = 1;
    slot.sound = id;
    slot.age = 0;
    slot.level = level;
    slot.ramp = 1;
    slot.next = 0;
    if (s_->requestTail != 0) {
        slot.prev = s_->requestTail;
        requestSlot(s_->requestTail).next = number;
    } else {
        s_->requestHead = number;
        slot.prev = 0;
    }
    s_->requestTail = number;
    return true;
}

RequestSlot& SoundDriver::requestSlot(std::int32_t number) {
    if (number < 1 || number > kSoundRequestSlots) outside("a request slot reference");
    return s_->requestSlots[static_cast<std::size_t>(number - 1)];
}

void SoundDriver::startRequestNow(const RequestPlace& place, std::int32_t id, std::int32_t level,
                                  std::int32_t rampNumber, std::uint32_t* random, Events& events) {
    if (isGroupId(id)) {
        startGameVoice(id, level, rampNumber, random);
        s_->currentPriority = group(id).priority;
        s_->currentSound = id;
        return;
    }
    const SoundEntry& entry = soundEntry(id);
    if (id != 8007 && id != 8008) {
        // A sound that may not play here is dropped, not put back: the current sound and priority
        // stay, and a queued request is already unlinked.
        if ((place.place != nullptr && place.place->mode != 0) || place.flag != 0) return;
        const std::int32_t d = place.direction;
        const std::int32_t k = place.place != nullptr ? place.place->rangeIndex : 0;
        if (d < 0 || d > 1 || k < 0 || k > 6) fault("sound: a range outside the table of ranges");
        // Seven pairs for each direction: direction 1 with index 2 reads entries 18 and 19.
        const std::size_t at = static_cast<std::size_t>((d * 7 + k) * 2);
        const std::int32_t g = t_->ranges[at];
        const std::int32_t h = t_->ranges[at + 1];
        const std::int32_t n = place.nodeCount;
        // The range is the shorter way round the course between the two nodes. With 100 nodes, 90
        // and 10 give 20 steps forward, so it runs from 90 to 110.
        std::int32_t forward = h - g;
        if (forward < 0) forward += n;
        std::int32_t first = h;
        std::int32_t last = g;
        if (forward <= n / 2) {
            first = g;
            last = h;
        }
        std::int32_t p = place.place != nullptr ? place.place->node : 0;
        // Nodes before the start are moved up one lap. Node 5 becomes 105, which is inside 90 to
        // 110, and the sound is dropped; node 50 becomes 150, outside, and it plays.
        if (last < first) last += n;
        if (p < first) p += n;
        if (!(last < p)) return;
    }
    streamRequest(StreamPlay{0, s_->voiceChannel, entry.clipWord, entry.clipLength}, events);
    s_->currentSound = id;
    s_->currentPriority = entry.queues;
}

void SoundDriver::unlinkRequest(std::int32_t number) {
    RequestSlot& slot = requestSlot(number);
    const std::int32_t prev = slot.prev;
    const std::int32_t next = slot.next;
    // Without a neighbour on one side, the head or tail takes the link instead, so removing the
    // only request leaves both at 0.
    if (prev != 0)
        requestSlot(prev).next = next;
    else
        s_->requestHead = next;
    if (next != 0)
        requestSlot(next).prev = prev;
    else
        s_->requestTail = prev;
    slot.inUse = 0;
    slot.prev = 0;
    slot.next = 0;
}

void SoundDriver::serviceRequests(const RequestPlace& place, std::uint32_t* random, Events& events) {
    // Counts the ticks since the voice and the channel fell silent, and stops at 65535 so that it
    // cannot wrap back into a gap.
    if ((s_->gameHandleWord & 2) != 0 || !channelQuiet())
        s_->currentTicks = 0;
    else if (s_->currentTicks < 65535)
        s_->currentTicks += 1;
    if (s_->requestHead == 0) return;
    if (gameVoiceIdle()) {
        const std::int32_t head = s_->requestHead;
        RequestSlot& slot = requestSlot(head);
        if (s_->currentTicks >= soundGap(slot.sound) || !soundQueues(slot.sound)) {
            // Copied because the slot is free for other requests once it is unlinked.
            const RequestSlot request = slot;
            unlinkRequest(head);
            startRequestNow(place, request.sound, request.level, request.ramp, random, events);
        }
    }
    std::int32_t number = s_->requestHead;
    for (int guard = 0; number != 0 && guard < kSoundRequestSlots; ++guard) {
        RequestSlot& slot = requestSlot(number);
        // Read before the request can be unlinked, since that sets its next to 0.
        const std::int32_t next = slot.next;
        slot.age += 1;
        // A queued sound that has waited longer than its own duration is dropped: with 300 it goes
        // at age 301. One that does not queue stays until it is played.
        if (waitLimit(slot.sound) < slot.age && soundQueues(slot.sound)) unlinkRequest(number);
        number = next;
    }
}

} // namespace varnel::sim
