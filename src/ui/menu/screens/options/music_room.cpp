/*
 * Runs a music player page one frame at a time: musicRoom loads the row's stored words, advances
 * the fade, draws, moves the small animations, handles the pad and stores the words again. Two
 * nested state machines drive the sound. The phase covers set-up, track changes and leaving; while
 * it is 5, trackStep walks one track from starting its music, through a chain of follow-up sounds,
 * to naming the next track. What must survive between frames is kept in the word array, since the
 * room, painter and sound objects are rebuilt on every call.
 */
#include "ui/menu/screens/options/music_room.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <cstddef>

#include <algorithm>

namespace varnel::ui::menu::music_room {

// The career's stage field picks the track variant below, so a change in the record's layout must
// stop the build here.
static_assert(offsetof(career::CareerRecord, stage) == 8972);

namespace {

constexpr std::uint32_t kTrackTable = 0x312508;
constexpr std::uint32_t kTitleTable = 0x3126F0;
constexpr std::uint32_t kTitleBytes = 248;
constexpr std::uint32_t kStrips = 0x312670;
constexpr std::uint32_t kBackdropColour = 0x3126D0;
constexpr std::uint32_t kCurtainQuad = 0x3126E0;
constexpr std::uint32_t kSoundSite = 0x2A5C70;
// Ceiling for the per-step frame count: it stops here instead of wrapping to 0, which would make
// the waits that test it start over.
constexpr std::uint32_t kFrameLast = 0xFFFFFFF;

constexpr std::uint16_t kCircle = 0x0020;
constexpr std::uint16_t kStart = 0x0800;
constexpr std::uint16_t kUpDown = 0x5000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kLeft = 0x8000;

RoomText string(std::uint32_t address) { return {1, address, 0, 0, 0}; }

// x that centres a text of that width on the 640-wide screen.
std::int32_t centred(std::int32_t width) {
    // Halves with rounding towards minus infinity, where plain division would round towards zero.
    // A width of 643 gives d = -3 and x = -(4 / 2) = -2, not -1.
    const std::int32_t d = screens::wrapSub(640, width);
    return d >= 0 ? d / 2 : -((1 - d) / 2);
}

// Replaces the alpha byte and keeps the three colour bytes. Callers keep top within 0 to 255;
// higher bits are lost in the shift.
std::uint32_t withTop(std::uint32_t colour, std::int32_t top) {
    return (colour & 0xFFFFFFu) | static_cast<std::uint32_t>(top) << 24;
}

} // namespace

std::int32_t MusicRoomTracks::count() const {
    if (variant == 13) return 17;
    if (variant == 14) return 18;
    return 14;
}

// Copies four words from each 20-byte table record; the fifth word is not read. The variant does
// not change what is read, it is kept for count and nextTrack.
MusicRoomTracks readMusicRoomTracks(kit::ext::exe::ExeReader& reader, std::uint32_t variant) {
    MusicRoomTracks t;
    for (std::uint32_t k = 0; k < t.tracks.size(); ++k) {
        const std::uint32_t at = kTrackTable + 20 * k;
        t.tracks[k].cue = reader.wordAt(at);
        t.tracks[k].soundBase = static_cast<std::int32_t>(reader.wordAt(at + 4));
        t.tracks[k].length = reader.wordAt(at + 8);
        t.tracks[k].loops = static_cast<std::int32_t>(reader.wordAt(at + 12));
    }
    t.variant = variant;
    return t;
}

// The play orders are packed four bytes to a word, lowest byte first: entry 5 sits in word first +
// 1, shifted by 8.
std::uint8_t MusicRoom::order(std::size_t first, std::size_t k) const {
    return static_cast<std::uint8_t>(s_[first + k / 4] >> (8 * (k % 4)));
}

// Clears the entry's byte before writing it, so the three neighbours in the same word keep their
// values.
void MusicRoom::setOrder(std::size_t first, std::size_t k, std::uint8_t v) {
    std::uint32_t& w = s_[first + k / 4];
    const std::uint32_t shift = 8 * (k % 4);
    w = (w & ~(0xFFu << shift)) | static_cast<std::uint32_t>(v) << shift;
}

std::int32_t MusicRoom::lastTrack() const { return tracks_.count() - 1; }

std::int32_t MusicRoom::nextTrack(std::int32_t t) const {
    if (tracks_.variant == 13) return t >= 16 ? 0 : t + 1;
    if (tracks_.variant == 14) return t < 18 ? t + 1 : 0;
    return t < 14 ? t + 1 : 0;
}

// Starts a change asked for by the pad: old sounds stop, ramp 2 falls to 0 and the new cue starts,
// then phases 7 to 9 put a pause and a jingle before the track steps. Because the track word is
// set here, trackStep later finds it equal to the cursor and goes on from step 0 instead of
// restarting the music.
void MusicRoom::changeTrack(std::int32_t to, MusicRoomSound& sound) {
    set(word::phase, 7);
    sound.stopAll();
    sound.stopVoicePair();
    sound.startRamp(2, 0, 120);
    sound.startMusic(static_cast<std::int32_t>(tracks_.tracks[static_cast<std::size_t>(to) % 18].cue), 1);
    set(word::step, 0);
    set(word::track, to);
}

// Handles one frame of input and sound. The answer is 1 while the room runs, -1 when the phase
// gives no track, -98 while leaving and -99 once left. The phase runs after the circle, start and
// up/down buttons but before left and right, so a track change made here first advances on the
// next frame.
std::int32_t MusicRoom::step(std::uint16_t pressed, MusicRoomSound& sound) {
    const std::int32_t entry = i(word::entry);
    // Last frame of a visit. Entry 20 was set one frame earlier, when phaseStep finished closing;
    // now the stored option level goes back to ramp 1, which phase 3 had lowered, and entry
    // returns to 0 so that a later visit starts afresh.
    if (entry == 20) {
        set(word::entry, 0);
        set(word::visible, 0);
        sound.setRampLevel(1, sound.optionLevel(1));
        set(word::roomWord, 255);
        set(word::track, -1);
        return -99;
    }
    // Values of entry other than 0, 10 and 20 leave the words and the sound untouched.
    if (entry != 0 && entry != 10) return 1;
    if (entry == 0) {
        set(word::entry, 10);
        set(word::roomWord, 3);
        set(word::infoShown, 1);
    }
    const std::int32_t phase = i(word::phase);
    // Phase 6 is excluded so that a second press cannot restart the leaving sound and its ramp,
    // and phases up to 2 have nothing running to close. Setting the track to -1 also hides the
    // arrows and the track's title.
    if ((pressed & kCircle) != 0 && phase > 2 && phase != 6) {
        sound.stopAll();
        sound.stopVoicePair();
        sound.startRamp(2, 0, 180);
        sound.startSound(56, 0xFFFF, 1);
        set(word::phase, 6);
        set(word::track, -1);
    }
    if ((pressed & kStart) != 0) s_[word::repeat] ^= 1u;
    // The mask holds two buttons, and either one flips the panel. Both pressed in the same frame
    // still flip it once.
    if ((pressed & kUpDown) != 0) s_[word::infoShown] ^= 1u;
    const std::int32_t r = phaseStep(sound);
    // Negative answers end the frame here, so left and right do nothing while the room is leaving
    // or before a first track exists. The cursor keeps its value, and phase 5 will start the track
    // it names.
    if (r < 0) {
        if (r == -99) {
            set(word::entry, 20);
            return -98;
        }
        return r == -98 ? -98 : -1;
    }
    set(word::cursor, r);
    // A change is accepted while a track plays or while an earlier change is still in phases 7 to
    // 9, in which case it starts again at 7. The introduction in phase 4 is not cut short.
    const auto changing = [&] { return i(word::phase) == 5 || i(word::phase) > 6; };
    if ((pressed & kLeft) != 0) {
        if (i(word::track) >= 0 && changing()) {
            // Wraps from the first track to the last: with 14 tracks, left on track 0 goes to 13.
            // If right is pressed in the same frame it is handled afterwards from the new track,
            // so the pair ends on the track it began with.
            const std::int32_t to = i(word::track) - 1 < 0 ? lastTrack() : i(word::track) - 1;
            changeTrack(to, sound);
        }
        if (i(word::track) >= 0) set(word::cursor, i(word::track));
        set(word::bumpLeft, 0);
        set(word::bumpLeftSpeed, 3);
    }
    if ((pressed & kRight) == 0) return 1;
    if (i(word::track) >= 0) {
        if (changing()) {
            const std::int32_t to = i(word::track) + 1 > lastTrack() ? 0 : i(word::track) + 1;
            changeTrack(to, sound);
        }
        set(word::cursor, i(word::track));
    }
    set(word::bumpRight, 0);
    set(word::bumpRightSpeed, 3);
    return 1;
}

// Runs the current phase and answers the track to put in the cursor, or a negative code. Phase 3
// sets up, 4 waits for the introduction, 5 plays, 6 closes down, and 7 to 9 carry out a change.
// Any other phase answers -1.
std::int32_t MusicRoom::phaseStep(MusicRoomSound& sound) {
    switch (i(word::phase)) {
        case 3: {
            set(word::roomWord, 3);
            sound.setReverbDepth(0, 0, 0, -1);
            sound.setReverbDepth(1, 0, 0, -1);
            if (!sound.streamsReady()) sound.streamSetting(64, 2);
            sound.setUpStreams(3763);
            set(word::fading, 1);
            set(word::visible, 1);
            // Starts the fade only from fully dark; a fade already under way keeps its direction.
            if (i(word::fadeLevel) == 0) set(word::fadeDirection, 1);
            // Lowers ramp 1 to 80 per cent of its level word for the visit; a level word of 10000
            // gives about 8000.
            const float level = static_cast<float>(sound.levelWord(1)) * 0.8f;
            sound.setRampLevel(1, static_cast<std::uint16_t>(screens::whole(level)));
            s_[word::introPair] = sound.startVoicePair(50, 51, 0xFFFF, 0xFFFF, 1);
            // Both orders begin as 0, 1, 2 and so on, and shuffling only swaps entries, so every
            // number stays in its list exactly once. The lists have 14 and 15 entries, which the
            // wrap tests in steps 9 and 12 must match.
            for (std::uint8_t k = 0; k < 14; ++k) setOrder(word::orderA, k, k);
            for (std::uint8_t k = 0; k < 15; ++k) setOrder(word::orderB, k, k);
            const auto shuffle = [&](std::size_t first, std::int32_t n) {
                for (std::int32_t k = 0; k < n; ++k) {
                    const std::int32_t r = sound.random() % n;
                    // The remainder of a negative random number is negative, so n is added to keep
                    // the index in range: -5 with n = 14 becomes 9.
                    const auto j = static_cast<std::size_t>(r < 0 ? r + n : r);
                    const std::uint8_t a = order(first, static_cast<std::size_t>(k));
                    setOrder(first, static_cast<std::size_t>(k), order(first, j));
                    setOrder(first, j, a);
                }
            };
            shuffle(word::orderA, 14);
            shuffle(word::orderB, 15);
            set(word::jingles, i(word::jingles) + 1);
            set(word::phase, 4);
            // The introduction is tested in the same frame it was started, so if it is not playing
            // the room moves on to phase 5 at once.
            [[fallthrough]];
        }
        case 4:
            if (!sound.voicePairPlaying(s_[word::introPair])) set(word::phase, 5);
            return i(word::track);
        case 5:
            return trackStep(i(word::cursor), sound);
        case 6:
            // Closing waits until the leaving sound has ended and ramp 2 has reached 0, so the
            // music is not cut off while still audible. Until then each frame answers -98.
            if (sound.soundPlaying() || sound.rampLevel(2) != 0) return -98;
            sound.stopMusic();
            sound.closeQuery();
            sound.closeSetting(255);
            set(word::phase, 0);
            sound.releaseGroup(4);
            return -99;
        case 7:
            set(word::waitFrames, 0);
            set(word::phase, 8);
            return i(word::track);
        case 8:
            set(word::waitFrames, i(word::waitFrames) + 1);
            // A pause of 90 frames, then one of the sounds 57 to 59 in turn: a jingles count of 4
            // gives 57 + 1 = 58. The count rises after each one, so consecutive jingles differ.
            if (i(word::waitFrames) == 90) {
                sound.startSound(57 + i(word::jingles) % 3, 0xFFFF, 1);
                set(word::jingles, i(word::jingles) + 1);
                set(word::phase, 9);
                set(word::waitFrames, 0);
            }
            return i(word::track);
        case 9:
            if (!sound.soundPlaying()) set(word::phase, 5);
            return i(word::track);
        default:
            return -1;
    }
}

// Starts an effect and moves to the step that waits for its end. If nothing is playing straight
// after the start, the waiting step is skipped as well: from step 9 it goes to 11 instead of 10.
void MusicRoom::playEffect(std::int32_t sound, MusicRoomSound& room) {
    room.startSound(sound, 0xFFFF, 1);
    set(word::step, i(word::step) + 1);
    set(word::stepFrames, 0);
    if (!room.soundPlaying()) set(word::step, i(word::step) + 1);
}

// Advances the playing track c by one frame and answers the track that should play next frame.
// Steps 0 to 3 play the music, 4 to 8 lead into the follow-up sounds, 9 to 14 loop over the two
// shuffled lists, 15 to 20 finish and hand over, and 99 repeats the same track.
std::int32_t MusicRoom::trackStep(std::int32_t c, MusicRoomSound& sound) {
    const MusicRoomTrack& t = tracks_.tracks[static_cast<std::uint32_t>(c) % 18];
    const auto restart = [&] {
        sound.setRampLevel(2, 0);
        sound.stopAll();
        sound.stopVoicePair();
        sound.startMusic(static_cast<std::int32_t>(t.cue), 1);
        set(word::track, c);
        set(word::step, 0);
    };
    // The cursor differs from the track word on the first track and after step 19 has named a new
    // one. This is where such a track really starts, so the step that follows is 0, whatever it
    // was before.
    if (c != i(word::track)) {
        restart();
        return c;
    }
    if (s_[word::stepFrames] < kFrameLast) s_[word::stepFrames] += 1;
    const std::uint32_t n = s_[word::stepFrames];
    const auto next = [&] {
        set(word::step, i(word::step) + 1);
        set(word::stepFrames, 0);
    };
    switch (i(word::step)) {
        case 0:
            // Holds the start until the music reports ready. The two ramps then cross over 30
            // frames: ramp 2 rises to 16000 while ramp 0 falls to 0.
            if (!sound.musicReady()) break;
            if (i(word::fadeLevel) == 0) set(word::fadeDirection, 1);
            sound.musicGo();
            sound.startRamp(2, 16000, 30);
            sound.startRamp(0, 0, 30);
            next();
            break;
        case 1:
            // Sets the step directly instead of calling next, which would reset the frame count
            // that step 3 still needs.
            if (n >= 120) {
                s_[word::trackPair] = sound.startVoicePair(52, 53, 0xFFFF, 0xFFFF, 1);
                set(word::step, 2);
            }
            break;
        case 2:
            if (!sound.voicePairPlaying(s_[word::trackPair])) {
                // Fades out only from full brightness, so a fade-in that is still climbing is not
                // turned round.
                if (i(word::fadeLevel) == 60) set(word::fadeDirection, -1);
                sound.startRamp(2, sound.trackLevelWord(), 120);
                set(word::step, 3);
            }
            break;
        case 3:
            // The count was last reset when the music was let go in step 0, so the length covers
            // the 120 frames of step 1 and the voice pair of step 2 too. With a length of 3000,
            // this step ends 3000 frames after the music started.
            if (n < t.length) break;
            // Repeat is looked at once, in the frame the length runs out. Turning it on later in
            // the follow-up sounds has no effect until the next track reaches this point.
            if (s_[word::repeat] == 0) {
                sound.startRamp(2, 24000, 120);
                sound.startRamp(0, sound.levelWord(0), 120);
                next();
            } else {
                set(word::step, 99);
                set(word::stepFrames, 0);
                sound.startRamp(2, 0, 180);
            }
            break;
        case 4:
            if (n >= 120) {
                sound.startSound(t.soundBase + 8015, 0xFFFF, 1);
                next();
            }
            break;
        case 5:
        case 7:
        case 10:
        case 13:
        case 16:
            if (!sound.soundPlaying()) next();
            break;
        case 6:
            if (n >= 40) {
                sound.startSound(8025 + sound.random() % 12, 0xFFFF, 1);
                next();
            }
            break;
        case 8:
            // Jumps past steps 9 to 11, so the loop opens with a sound from the second list and
            // not the first.
            if (n > 9) {
                set(word::step, 12);
                set(word::stepFrames, 0);
                set(word::loopsLeft, t.loops);
            }
            break;
        case 9:
            set(word::lightA, i(word::lightA) + 1 > 13 ? 0 : i(word::lightA) + 1);
            playEffect(order(word::orderA, s_[word::lightA]) + 8052, sound);
            break;
        case 11:
            if (n >= 20) next();
            break;
        case 12:
            set(word::lightB, i(word::lightB) + 1 > 14 ? 0 : i(word::lightB) + 1);
            playEffect(order(word::orderB, s_[word::lightB]) + 8037, sound);
            break;
        case 14:
            if (n >= 20) {
                // Counts down and leaves the loop when exactly 1 was left, so the table's loop
                // count must be at least 1. A count of 3 plays three sounds from the second list
                // with two from the first between them.
                const std::int32_t left = i(word::loopsLeft);
                set(word::loopsLeft, left - 1);
                set(word::step, left == 1 ? 15 : 9);
            }
            break;
        case 15:
            sound.startSound(8066 + sound.random() % 19, 0xFFFF, 1);
            next();
            break;
        case 17:
            if (n >= 50) next();
            break;
        case 18:
            sound.startRamp(2, 0, 180);
            sound.startSound(57 + i(word::jingles) % 3, 0xFFFF, 1);
            set(word::jingles, i(word::jingles) + 1);
            next();
            break;
        case 19:
            // Needs both the 180 frames of the ramp down and the end of the jingle. The track word
            // stays as it is, so the new number lands in the cursor alone, and the mismatch starts
            // that track in the next frame.
            if (n < 180 || sound.soundPlaying()) break;
            set(word::step, 20);
            return nextTrack(i(word::track));
        case 20:
            return nextTrack(i(word::track));
        case 99:
            // Matches the 180 steps of the ramp started in step 3, so the track starts over once
            // its sound has faded.
            if (n >= 180) {
                restart();
                set(word::stepFrames, 0);
            }
            break;
        default:
            break;
    }
    return i(word::track);
}

// Moves one notch per frame through two counters in a row. Fading in raises the level from 0 to 60
// and then the delay from 0 to 15; fading out lowers the delay first and then the level. The
// banner takes its alpha from the delay, so it appears last and goes first. The fading word is
// cleared as the level reaches either end, and the direction one frame after both counters are
// done.
void MusicRoom::fade() {
    switch (i(word::fadeDirection)) {
        case 1:
            if (i(word::fadeLevel) < 60) {
                set(word::fadeLevel, i(word::fadeLevel) + 1);
                if (i(word::fadeLevel) == 60) set(word::fading, 0);
            } else if (i(word::fadeDelay) < 15) {
                set(word::fadeDelay, i(word::fadeDelay) + 1);
            } else {
                set(word::fadeDirection, 0);
            }
            break;
        case -1:
            if (i(word::fadeDelay) > 0) {
                set(word::fadeDelay, i(word::fadeDelay) - 1);
            } else if (i(word::fadeLevel) > 0) {
                set(word::fadeLevel, i(word::fadeLevel) - 1);
                if (i(word::fadeLevel) == 0) set(word::fading, 0);
            } else {
                set(word::fadeDirection, 0);
            }
            break;
        default:
            break;
    }
}

void MusicRoom::scroll() {
    if (s_[word::visible] == 0) return;
    if (s_[word::infoShown] != 0 && i(word::track) >= 0) {
        // Pushes an arrow out and lets it fall back. From offset 0 and speed 3 the offsets are 3,
        // 5, 6, 6, 5, 3, 0; the speed is then set to 0, because the old offset 3 equalled minus
        // the old speed -3, and the arrow rests until the next press.
        const auto bump = [&](std::size_t offsetWord, std::size_t speedWord) {
            const std::int32_t offset = i(offsetWord);
            const std::int32_t speed = i(speedWord);
            if (offset == 0 && speed <= 0) return;
            set(offsetWord, offset + speed);
            set(speedWord, offset == -speed ? 0 : speed - 1);
        };
        bump(word::bumpLeft, word::bumpLeftSpeed);
        bump(word::bumpRight, word::bumpRightSpeed);
    }
    s_[word::animFrame] += 1;
}

// Finds the title record whose second word is n and answers its number counted from 1, so callers
// subtract 1 before using it as an index. The first match wins, and -1 means none of the 20
// records fits.
std::int32_t MusicRoom::titleEntry(MusicRoomPainter& painter, std::int32_t n) {
    for (std::uint32_t e = 0; e < 20; ++e)
        if (static_cast<std::int32_t>(painter.exeWord(kTitleTable + kTitleBytes * e + 4)) == n)
            return static_cast<std::int32_t>(e + 1);
    return -1;
}

// While a fade is marked as running, the colour's alpha is replaced by the level scaled to 128:
// level 30 gives 64. Afterwards the colour is used exactly as read, with its own alpha.
std::uint32_t MusicRoom::faded(MusicRoomPainter& painter, std::int32_t index, std::uint32_t site) {
    const auto colour = static_cast<std::uint32_t>(painter.readWord(site, index));
    return s_[word::fading] != 0 ? withTop(colour, i(word::fadeLevel) * 128 / 60) : colour;
}

void MusicRoom::infoPanel(MusicRoomPainter& painter) {
    const std::uint32_t a = faded(painter, 235);
    const std::uint32_t b = faded(painter, 246);
    const auto centre = [&](std::uint32_t widthSite, std::uint32_t site, std::int32_t y, const RoomText& text) {
        painter.drawText(site, 13, centred(painter.textWidth(widthSite, 13, text)), y, text, a, b);
    };
    const std::int32_t t = i(word::track);
    if (t < 0) {
        centre(0x2A524C, 0x2A5260, 368, string(0x32F4B8));
        painter.drawText(0x2A5280, 13, 102, 336, string(0x32F4D0), a, b);
        centre(0x2A529C, 0x2A52B0, 392, string(0x32F4E0));
    } else {
        // A track without a title entry shows the empty text: nothing is
        // read outside the title table.
        const std::int32_t e = titleEntry(painter, t + 1);
        const auto entryText = [&](std::uint32_t offset) {
            return e < 0 ? RoomText{6, 0, 0, 0, 0}
                         : string(kTitleTable + kTitleBytes * static_cast<std::uint32_t>(e - 1) + offset);
        };
        // Track 1 takes two fixed lines, at 359 and 375, in place of the single line that other
        // tracks read from their title record.
        if (t == 1) {
            centre(0x2A5120, 0x2A5134, 359, string(0x32F480));
            centre(0x2A5160, 0x2A5174, 375, string(0x32F490));
        } else {
            centre(0x2A519C, 0x2A51B4, 368, entryText(168));
        }
        painter.drawText(0x2A51DC, 13, 102, 336, RoomText{2, 0x32F4A8, static_cast<std::uint32_t>(t + 1), 0, 0}, a, b);
        const RoomText title = entryText(88);
        // The empty text is passed on as it is; wrapping it in the format would still draw the
        // format's own characters.
        const RoomText line = title.kind == 6 ? title : RoomText{3, 0x334440, title.a, 0, 0};
        centre(0x2A520C, 0x2A5224, 392, line);
    }
    if (s_[word::repeat] != 0) {
        const RoomText text = string(0x32F4F0);
        // Aligned to the right, so the text ends at x = 566 whatever its width.
        painter.drawText(0x2A531C, 13, screens::wrapSub(566, painter.textWidth(0x2A52D4, 13, text)), 338, text, a, b);
    }
    painter.recordCallWords(0x2A5324, 9);
}

void MusicRoom::banner(MusicRoomPainter& painter) {
    const std::int32_t d = i(word::fadeDelay);
    // The delay of 0 to 15 becomes the alpha, up to 128 for the first colour and 96 for the
    // second: a delay of 5 gives 42 and 32.
    const std::uint32_t a = withTop(static_cast<std::uint32_t>(painter.readWord(0x2A503C, 235)), d * 128 / 15);
    const std::uint32_t b = withTop(static_cast<std::uint32_t>(painter.readWord(0x2A506C, 246)), d * 96 / 15);
    const RoomText label{4, 0x2A5748, 1, 0, 0};
    const std::int32_t x = centred(painter.textWidth(0x2A57D0, 17, label));
    painter.drawText(0x2A57F0, 17, x, 275, label, a, b);
    const std::int32_t w = painter.textWidth(0x2A5814, 17, RoomText{5, 0x2A5748, 1, 25, 4});
    // x + w is the right edge of the shortened label, and this line and the next are placed back
    // from it. Each offset is the width of the string measured here, which is a different string
    // from the one drawn.
    painter.drawText(0x2A5844, 17, x + w - painter.textWidth(0x2A582C, 17, string(0x32F528)), 287, string(0x32F538), a,
                     b);
    painter.drawText(0x2A5874, 17, x + w - painter.textWidth(0x2A585C, 17, string(0x32F550)), 299, string(0x32F560), a,
                     b);
    struct Mark {
        std::int32_t colour, dx, y, n;
        std::uint32_t colourSite, site;
    };
    // Two pairs of marks, each drawn first in colour 243 and then in colour 246, moved by 2 in x
    // and y. The list order is the drawing order, so the second colour lies on top.
    for (const Mark m : {Mark{243, 4, 280, 2, 0x2A5880, 0x2A58B8}, Mark{246, 6, 282, 2, 0x2A58C0, 0x2A58FC},
                         Mark{243, 13, 280, 3, 0x2A5904, 0x2A5940}, Mark{246, 15, 282, 3, 0x2A5948, 0x2A5984}}) {
        const std::uint32_t c =
            withTop(static_cast<std::uint32_t>(painter.readWord(m.colourSite, m.colour)), d * 128 / 15);
        painter.recordCall(m.site, 0x2A5450, {x + m.dx, m.y, 8, m.n, static_cast<std::int32_t>(c)});
    }
    painter.recordCallWords(0x2A598C, 10);
    painter.recordCall(0x2A59A4, 0x25B868, {15, 262, 297, static_cast<std::int32_t>(0x80808080u)});
    painter.recordCall(0x2A59B8, 0x25B868, {15, 264, 299, static_cast<std::int32_t>(0x80000000u)});
    painter.recordCall(0x2A59C0, 0x2583A0, {2});
}

// Draws the room from the current words, changing none of them. The first and last recorded calls
// use the same routine with 1 and 0, and an invisible room returns before the first, so the pair
// stays balanced.
void MusicRoom::draw(MusicRoomPainter& painter) {
    if (s_[word::visible] == 0) return;
    painter.recordCall(0x2A5A1C, 0x258298, {1});
    const std::uint32_t level = s_[word::fadeLevel];
    if (s_[word::infoShown] != 0) {
        const std::uint32_t c = faded(painter, 137);
        painter.drawLine(0x2A5A6C, 62, 357, 578, 357, c, c, screens::kMask);
        infoPanel(painter);
        if (i(word::track) >= 0) {
            painter.drawArrow(0x2A5374, 76, 374, i(word::bumpLeft) + 12, 2, faded(painter, 243));
            painter.drawArrow(0x2A539C, 78, 376, 12, 2, faded(painter, 246));
            painter.drawArrow(0x2A53CC, 563, 374, i(word::bumpRight) + 12, 3, faded(painter, 243));
            painter.drawArrow(0x2A53F4, 565, 376, 12, 3, faded(painter, 246));
        }
    }
    if (i(word::fadeDelay) != 0) banner(painter);
    for (std::uint32_t k = 0; k < 6; ++k) {
        // The first two strips belong to the information panel and vanish with it. The other four
        // are drawn whenever the level is above 0.
        if (k < 2 && s_[word::infoShown] == 0) continue;
        const std::uint32_t at = kStrips + 16 * k;
        const std::uint32_t colour =
            (painter.exeWord(at + 8) << 16) + (painter.exeWord(at + 4) << 8) + painter.exeWord(at);
        const std::uint32_t alpha = painter.exeWord(at + 12);
        const std::int32_t y = k == 5 ? -3 : 0;
        const auto picture = static_cast<std::int32_t>(280 + k);
        // Once no fade is running, the panel's strips use the table's alpha even at level 0, so
        // the panel stays visible after the curtain has gone.
        if (k < 2 && s_[word::fading] == 0) {
            painter.recordCall(0x2A5B94, 0x252CC0,
                               {picture, 0, y, 0, 0, static_cast<std::int32_t>(colour + (alpha << 24))});
        } else if (level != 0) {
            // Scales the table's alpha by the level and caps it at 128: an alpha of 96 at level 30
            // gives 48.
            const std::uint32_t a = std::min<std::uint32_t>(alpha * level / 60, 128);
            painter.recordCall(0x2A5B54, 0x252CC0,
                               {picture, 0, y, 0, 0, static_cast<std::int32_t>(colour + (a << 24))});
        }
    }
    if (level != 0) {
        std::int32_t width = 640;
        if (i(word::fadeDirection) == 1) {
            // The lines grow with the eased level while fading in. Fading out eases the frames
            // already spent and takes the result from 640, so it starts at full width; with no
            // direction set, the full 640 stays.
            width = screens::whole(painter.ease(0x2A4E60, i(word::fadeLevel), 60, 640));
        } else if (i(word::fadeDirection) == -1) {
            width = screens::wrapSub(640, screens::whole(painter.ease(0x2A4E90, 60 - i(word::fadeLevel), 60, 640)));
        }
        if (width != 0) {
            const std::uint32_t c = (level * 51 / 60) << 24 | 0x408700u;
            for (std::int32_t y = 0; y < 448; y += 4) {
                // Lines lie 4 apart and alternate sides: those at multiples of 8 start from the
                // left edge, the others from the right, so the two sets slide into each other.
                if (y % 8 == 0) {
                    painter.drawLine(0x2A4F04, 0, y, width, y, c, c, screens::kMask);
                } else {
                    painter.drawLine(0x2A4F48, screens::wrapSub(640, width), y, 640, y, c, c, screens::kMask);
                }
            }
        }
    }
    const std::uint32_t back = (painter.exeWord(kBackdropColour + 8) << 16) +
                               (painter.exeWord(kBackdropColour + 4) << 8) + painter.exeWord(kBackdropColour);
    // Halving the frame count shows each of the pictures 286 to 289 for two frames before the
    // next.
    const auto picture = static_cast<std::int32_t>(286 + ((s_[word::animFrame] >> 1) & 3));
    const bool fading = s_[word::fading] != 0;
    // At level 60 the faded alpha is 60 / 5 = 12, the same as the fixed 0x0C, so the backdrop does
    // not jump when a fade-in ends.
    const std::uint32_t alpha = fading ? (level / 5) << 24 : 0x0C000000u;
    // Seven rows of ten tiles, 64 on a side, cover the 640 by 448 screen.
    for (std::int32_t y = 0; y <= 384; y += 64)
        for (std::int32_t x = 0; x <= 576; x += 64)
            painter.recordCall(fading ? 0x2A4C50 : 0x2A4C9C, 0x252CC0,
                               {picture, x, y, 0, 0, static_cast<std::int32_t>(back + alpha)});
    if (level != 0) painter.drawQuad(0x2A5C0C, kCurtainQuad, (level * 51 / 60) << 24 | 0x561E00u, screens::kMask, 1);
    painter.recordCallWords(0x2A5C14, 8);
    painter.recordCall(0x2A5C1C, 0x258298, {0});
}

// ---- the kit's painter and sound ------------------------------------------------------

std::int32_t KitRoomPainter::readWord(std::uint32_t site, std::int32_t index) {
    return static_cast<std::int32_t>(kit_.readWord(site, index));
}

// Turns a text description into the one-word handle the kit's text calls take. Kinds 2, 3, 5 and 6
// build a text through the kit, so each call does that work again; the others only pack bits.
std::uint32_t KitRoomPainter::handleOf(const RoomText& text) {
    switch (text.kind) {
        case 1:
            return kit::kStringReference | (text.a & 0x3FFFFFFFu);
        case 2:
            return screens::formatWithNumber(kit_, text.a, static_cast<std::int32_t>(text.b));
        case 3:
            return screens::formatWithText(kit_, text.a, text.b & 0x3FFFFFFFu);
        case 4:
            // Packs the routine address into the low 22 bits and its argument into the 8 bits
            // above: argument 1 adds 0x400000. Larger values of either are cut off.
            return kit::kRoutineLabel | (text.b & 0xFFu) << 22 | (text.a & 0x3FFFFFu);
        case 5:
            // Builds the inner text first, then shortens it. The inner description has no inner
            // kind of its own, so the nesting goes one level deep.
            return screens::truncatedText(kit_, handleOf(RoomText{text.innerKind, text.a, text.b, 0, 0}),
                                          text.maxLength);
        case 6:
            return kit_.trace().appendText(std::span<const char>());
        default:
            return text.a & 0x3FFFFFFFu;
    }
}

std::int32_t KitRoomPainter::textWidth(std::uint32_t site, std::int32_t font, const RoomText& text) {
    return kit_.textWidth(site, font, handleOf(text));
}

void KitRoomPainter::drawText(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y,
                              const RoomText& text, std::uint32_t colourA, std::uint32_t colourB) {
    kit_.drawTextTwice(site, font, x, y, handleOf(text), colourA, colourB);
}

void KitRoomPainter::drawLine(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask) {
    kit_.drawLine(site, x0, y0, x1, y1, colour0, colour1, mask);
}

void KitRoomPainter::drawArrow(std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t size,
                               std::int32_t direction, std::uint32_t colour) {
    kit_.drawArrow(site, x, y, size, direction, colour);
}

float KitRoomPainter::ease(std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale) {
    return kit_.ease(site, t, duration, scale);
}

void KitRoomPainter::drawQuad(std::uint32_t site, std::uint32_t address, std::uint32_t colour, std::int32_t mask,
                              std::int32_t blend) {
    // The quad's four values are read from the executable's words at the address, which is itself
    // passed on as well.
    const auto w = [&](std::uint32_t k) { return static_cast<std::int32_t>(kit_.exeWord(address + 4 * k)); };
    kit_.drawQuad(site, static_cast<std::int32_t>(address), w(0), w(1), w(2), w(3), colour, mask, blend);
}

void KitRoomPainter::recordCallWords(std::uint32_t site, std::int32_t word) {
    kit_.recordGameCallWords(site, 0x258350, {word, 0, 0, 0});
}

void KitRoomPainter::recordCall(std::uint32_t site, std::uint32_t routine, std::initializer_list<std::int32_t> ints) {
    kit_.recordGameCall(site, routine, std::span<const std::int32_t>(ints.begin(), ints.size()));
}

std::uint32_t KitRoomPainter::exeWord(std::uint32_t address) { return kit_.exeWord(address); }

// Common path for the sound calls below, which share one call site and differ in routine and
// arguments.
std::int32_t KitRoomSound::call(std::uint32_t routine, std::initializer_list<std::int32_t> ints) {
    return kit_.callGame(kSoundSite, routine, ints);
}

void KitRoomSound::startRamp(std::int32_t ramp, std::int32_t level, std::int32_t steps) {
    call(0x294D40, {ramp, level, steps});
}
void KitRoomSound::setRampLevel(std::int32_t ramp, std::int32_t level) { call(0x294D20, {ramp, level}); }
std::int32_t KitRoomSound::rampLevel(std::int32_t ramp) { return call(0x294E68, {ramp}); }
std::int32_t KitRoomSound::optionLevel(std::int32_t ramp) { return call(0x299388, {ramp}); }
std::int32_t KitRoomSound::levelWord(std::int32_t index) { return call(0x1E36780, {index}); }
std::int32_t KitRoomSound::trackLevelWord() { return call(0x1E37468, {2, 15}); }
std::uint32_t KitRoomSound::startVoicePair(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                                           std::int32_t e) {
    return static_cast<std::uint32_t>(call(0x2A0460, {a, b, c, d, e}));
}
bool KitRoomSound::voicePairPlaying(std::uint32_t handle) {
    return call(0x2A0580, {static_cast<std::int32_t>(handle)}) != 0;
}
void KitRoomSound::stopVoicePair() { call(0x2A0558); }
void KitRoomSound::stopAll() { call(0x2A0898); }
bool KitRoomSound::soundPlaying() { return call(0x2A0818) != 0; }
void KitRoomSound::startSound(std::int32_t sound, std::int32_t a, std::int32_t b) { call(0x2A0A50, {sound, a, b}); }
void KitRoomSound::startMusic(std::int32_t cue, std::int32_t flag) { call(0x2A1118, {cue, flag & 0xFF}); }
bool KitRoomSound::musicReady() { return call(0x2A1340) != 0; }
void KitRoomSound::musicGo() { call(0x2A1360); }
void KitRoomSound::stopMusic() { call(0x2A13A0); }
bool KitRoomSound::streamsReady() { return call(0x2A0F20) != 0; }
void KitRoomSound::streamSetting(std::int32_t a, std::int32_t b) { call(0x2A0F88, {a, b}); }
void KitRoomSound::setUpStreams(std::int32_t a) { call(0x2A0E48, {a}); }
void KitRoomSound::setReverbDepth(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    call(0x295C58, {a, b, c, d});
}
std::int32_t KitRoomSound::closeQuery() { return kit_.queryGame(kSoundSite, 0x29A508); }
void KitRoomSound::closeSetting(std::int32_t a) { call(0x298C38, {a}); }
void KitRoomSound::releaseGroup(std::int32_t key) { call(0x29FE60, {key}); }
std::int32_t KitRoomSound::random() {
    // Without a random source the answer is 0. The shuffle then swaps every entry with the first,
    // which still keeps each number once but gives the same order on every visit.
    return kit_.services != nullptr && kit_.services->services != nullptr ? kit_.services->services->nextRandom() : 0;
}

} // namespace varnel::ui::menu::music_room

namespace varnel::ui::menu::screens {

MenuResult musicRoom(kit::Kit& kit, std::size_t row) {
    kit::ext::exe::ExeReader* reader =
        kit.services != nullptr && kit.services->tables != nullptr && kit.services->tables->ext != nullptr
            ? kit.services->tables->ext->reader
            : nullptr;
    // The track table comes from the executable, so without a reader the room cannot run. It
    // answers kind 3 with 255 in both words and leaves the stored record alone.
    if (reader == nullptr) {
        MenuResult result;
        result.kind = 3;
        result.word(1) = 255;
        result.word(2) = 255;
        return result;
    }
    const int r = static_cast<int>(row);
    MusicRoomRecord record = musicRoomState(*kit.work, r, *reader);
    MusicRoomWords state{};
    // The record's first word is not part of the room's state: it is left out here and goes back
    // unchanged when the record is stored.
    std::copy(record.begin() + 1, record.end(), state.begin());
    // A non-null reader already shows that kit.services is set. Without a career the variant is 0,
    // which gives 14 tracks.
    const std::uint32_t variant =
        kit.services->career != nullptr ? static_cast<std::uint32_t>(kit.services->career->stage) : 0;
    const music_room::MusicRoomTracks tracks = music_room::readMusicRoomTracks(*reader, variant);
    music_room::MusicRoom room(state, tracks);
    music_room::KitRoomPainter painter(kit);
    music_room::KitRoomSound sound(kit);
    // The order matters: drawing follows the fade but comes before scroll and step, so a button
    // press shows on screen from the next frame.
    room.fade();
    room.draw(painter);
    room.scroll();
    const std::uint16_t pressed = kit.pads != nullptr ? (*kit.pads)[0].pressed : std::uint16_t{0};
    const std::int32_t answer = room.step(pressed, sound);
    // The room has worked on the state words, so they must be copied back before the record is
    // stored, or the frame's progress would be lost.
    std::copy(state.begin(), state.end(), record.begin() + 1);
    storeMusicRoomState(*kit.work, r, record);
    MenuResult result;
    // Negative answers are stored as unsigned words: -99 becomes 0xFFFFFF9D.
    result.word(1) = static_cast<std::uint32_t>(answer);
    return result;
}

} // namespace varnel::ui::menu::screens
