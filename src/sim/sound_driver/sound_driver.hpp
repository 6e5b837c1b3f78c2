#pragma once
// The ported sound driver: a view over one `SoundDriverState` and the sound
// tables it plays from. Callers name sounds by handles (1 to 48 the voices',
// 49 the game's voice, 50 to 1566 the cars' and the scenery's); the driver
// picks voices, keeps their levels, pitches and ramps, runs the streamed
// channels' bookkeeping, and once per tick flushes what changed into sound
// commands. Every bad index raises SimFault; nothing is clamped silently.
// The arithmetic (widths, truncations, random draws) is the game's.

#include "sim/events/events.hpp"
#include "sim/events/fault.hpp"
#include "sim/sound/sound_driver_state.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace varnel::sim {

inline constexpr int kGameHandle = 49;
inline constexpr int kLastHandle = 1566;
inline constexpr int kPairLeftHandle = 1567; // the menus' voice pair
inline constexpr int kPairRightHandle = 1568;

// Throws "sound: " + what + " outside what the state holds".
[[noreturn]] void soundOutsideState(const char* what);

// A float turned into a 32-bit integer: NaN gives 0, magnitudes of 2^31 and
// more give the extreme of their sign, every other value is truncated.
std::int32_t saturatingFloatToInt(float value);

// The game's generator: one step of the word, the draw is the new word
// without bit 31.
std::uint32_t drawRandom(std::uint32_t& word);

// Note words: the note in the high byte, the fine step (1/128 note) in the
// low seven bits.
std::uint16_t addFine(std::int32_t noteWord, std::int32_t steps);
std::uint16_t scalePitch(std::int32_t noteWord, std::int32_t offsetWord, float scale);

// A car's engine row: set 1 for cars above 1, else set 0.
const EngineRow& engineRow(const SoundTables& tables, std::int32_t car, std::uint32_t model, std::uint32_t carClass);

// The start of a voice.
struct VoiceStart {
    std::int32_t group = 0;
    std::int32_t pitch = -1; // -1 the group's
    std::int16_t level = 0;
    std::int16_t pan = 0;
    std::uint8_t oneShot = 0;
    std::int32_t voice = 0;
    std::int32_t ramp = 0;
};

// The parameters of a music pair's start.
struct StreamStartParams {
    std::int32_t blocks = 0;
    std::int32_t leftByte = 0;
    std::int32_t rightByte = 0;
    std::int32_t bufferWord = 0;
    std::int32_t pagesPerHalf = 0;
    std::int32_t streamStart = 0;
    std::int32_t streamLength = 0;
    std::uint8_t continues = 0;
    std::int32_t loopOffset = 0;
};

// The music pair: streamed slots 0 and 1.
struct StreamChannel {
    SoundDriverState& state;
    bool start(std::int32_t word, const StreamStartParams& params);
    bool stop(std::int32_t word);
};

// The attract-mode demo's mode record as the demo music reads it.
struct DemoModeRecord {
    std::int32_t type = 0;
    std::int32_t second = 0;
    std::int32_t music = -6; // -6 none
};

// What the range test of a request reads about the player.
struct RequestPlace {
    const SoundPlaceRecord* place = nullptr; // its first byte is the place's flag
    std::uint8_t flag = 0;                   // the player's flag
    std::int32_t direction = 0;              // 0 or 1: the row of the table of ranges
    std::int32_t nodeCount = 0;
};

// A start (kind 1) or a clip (another kind) on a streamed channel, or a stop.
struct StreamPlay {
    std::int32_t kind = 0;
    std::int32_t channel = 0;
    std::int32_t word = 0;
    std::int32_t count = 0;
};
struct StreamStop {
    std::int32_t channel = 0;
};

// The ramp a stream's pair plays on.
std::int32_t streamLevelClass(std::int32_t id);

// Appends one command to the tick's sound list.
void pushSoundCommand(Events& events, const SoundCommand& command);

class SoundDriver {
public:
    SoundDriver(SoundDriverState& state, const SoundTables& tables) : s_(&state), t_(&tables) {}

    // The menus' two handle words of the voice pair (1567, 1568), kept
    // outside the state; null for the race.
    void usePairHandles(std::array<std::uint32_t, 2>* words) { pairHandles_ = words; }

    SoundDriverState& state() { return *s_; }
    const SoundTables& tables() const { return *t_; }

    // Handles.
    std::uint32_t& handleWord(std::int32_t handle);
    std::optional<std::int32_t> voiceOfHandle(std::int32_t handle);
    std::uint16_t handleLevel(std::int32_t handle);
    bool releaseHandle(std::int32_t handle);
    bool keyOffVoice(std::int32_t voice);
    bool keyOffHandle(std::int32_t handle);
    void keyOffHandles(std::span<const std::int32_t, 8> handles);

    // Voices.
    std::optional<std::int32_t> pickVoice(std::int32_t range, std::uint8_t priority, std::int32_t group,
                                          std::int32_t pan);
    std::optional<std::int32_t> prepareVoice(std::int32_t group, std::int32_t pan, std::int32_t handle);
    // A null random word draws 0.
    void startVoice(const VoiceStart& start, std::int32_t handle, std::uint32_t* random);
    void startSound(std::int32_t group, std::int32_t pitch, std::int16_t level, std::int16_t pan, std::uint8_t oneShot,
                    std::int32_t handle, std::int32_t ramp, std::uint32_t* random);
    void setPitchLevel(std::int32_t handle, std::uint16_t pitch, std::uint16_t level);
    void setLevel(std::int32_t handle, std::uint16_t level);
    void setPan(std::int32_t handle, std::int32_t pan, bool keepSide, std::uint32_t* random);
    bool setPairLevels(std::int32_t voice, std::int16_t left, std::int16_t right);
    void updateVoiceLevel(std::int32_t voice);
    std::array<std::int16_t, 2> panLevels(std::int32_t voice);

    // Set-up, volume steps, fade and reset. A null events list sends nothing.
    void setUp();
    void volumeStep();
    void fadeOut(bool fade, bool stop, std::span<const std::uint8_t, 48> report, Events& events);
    void resetRequests(std::span<const std::uint8_t, 48> report, Events& events);
    void silentFlush(std::span<const std::uint8_t, 48> report);
    // Frees every voice that is not reserved; the masks of the two halves.
    std::array<std::uint32_t, 2> freeVoices();
    // Keys off an engine slot's handles that still hold their keyed voices;
    // its last set -1, its counts and states 0.
    void stopEngineSlot(EngineSlot& slot);

    // Streams.
    void setUpStreams(const std::array<std::uint32_t, kSoundMusicLevels>& levels);
    void startRaceMusic(std::int32_t track, bool wait, Events& events);
    // The race's music start without its stop of a playing pair (the menus').
    void startMusicStream(std::int32_t track, bool wait, Events& events);
    // Closes the three slots and opens them again for the pair and the voice
    // channel; false when no slot could be opened.
    bool openStreamSlots();
    void startDemoMusic(const DemoModeRecord& mode, Events& events);
    void applyMusicPairLevels();
    // The mixer's progress bytes: three u16 page counts, a prepared-slot
    // mask and a finished-slot mask.
    void streamProgress(std::span<const std::uint8_t, 8> progress, Events& events);

    // The game's voice and the requests.
    bool gameVoiceBusy();
    bool gameVoiceIdle();
    bool soundQueues(std::int32_t id);
    std::int32_t soundGap(std::int32_t id);
    const SoundEntry& soundEntry(std::int32_t id);
    void startGameVoice(std::int32_t group, std::int32_t level, std::int32_t ramp, std::uint32_t* random);
    void streamRequest(const StreamPlay& play, Events& events);
    void streamRequest(const StreamStop& stop, Events& events);
    bool requestSound(const RequestPlace& place, std::int32_t id, std::int32_t level, std::int32_t ramp,
                      std::uint32_t* random, Events& events);
    void startRequestNow(const RequestPlace& place, std::int32_t id, std::int32_t level, std::int32_t ramp,
                         std::uint32_t* random, Events& events);
    void serviceRequests(const RequestPlace& place, std::uint32_t* random, Events& events);

    // The flush.
    void flush(std::span<const std::uint8_t, 48> report, Events& events);
    void flushReverb(std::int32_t half, Events* events);
    void flushKeys(std::int32_t half, std::uint32_t on, std::uint32_t off, Events* events);
    VoiceParams voiceUpdate(std::int32_t voice);
    void setVoiceStates(std::int32_t half, std::uint32_t mask, std::int32_t state);
    bool stepVoiceLevel(std::int32_t voice);
    bool voiceEnded(std::int32_t voice);

    VoiceRecord& voice(std::int32_t voice);
    const GroupRecord& group(std::int32_t group);
    RampRecord& ramp(std::int32_t ramp);

private:
    void flushAll(std::span<const std::uint8_t, 48> report, Events* events);
    void pageStep(std::uint32_t mask, Events* events);
    void halfStep(StreamSlot& slot);
    void startMusicRamps();
    std::uint16_t rampTableLevel(std::int32_t ramp);
    StreamSlot& streamChannel(std::int32_t channel);
    bool channelQuiet();
    RequestSlot& requestSlot(std::int32_t slotNumber);
    std::int32_t waitLimit(std::int32_t id);
    void unlinkRequest(std::int32_t slotNumber);

    SoundDriverState* s_;
    const SoundTables* t_;
    std::array<std::uint32_t, 2>* pairHandles_ = nullptr;
};

} // namespace varnel::sim
