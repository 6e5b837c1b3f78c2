#pragma once
// The sound driver's state: one plain record that lives in the race state
// (and a second one in the menus' sound), zeroed when it is made and hashed
// byte for byte with the race state. The layout is fixed: every member below
// has the width and place the driver's arithmetic expects, and the record
// holds no padding (the spare bytes are named members).

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace varnel::sim {

inline constexpr int kSoundVoices = 48;
inline constexpr int kSoundRamps = 16;
inline constexpr int kSoundRequestSlots = 8;
inline constexpr int kSoundGroups = 1387;
inline constexpr int kSoundCars = 20;
inline constexpr int kSoundListeners = 2;
inline constexpr int kSoundStreamSlots = 3;
inline constexpr int kSoundMusicLevels = 25;
inline constexpr int kCarHandleWords = 1517; // the cars' and the scenery's handles 50 to 1566

// A single-precision value kept as its bit pattern, so that the record has
// one object representation for each value and hashes as it compares.
struct FloatWord {
    std::uint32_t bits = 0;
    float value() const { return std::bit_cast<float>(bits); }
    void set(float v) { bits = std::bit_cast<std::uint32_t>(v); }
};

// One sound group: the driver's copy of a bank tone and its sound word.
struct GroupRecord {
    std::uint8_t priority = 0;
    std::uint8_t voiceRange = 0; // 0 any voice, 1 voices 0 to 23, 2 voices 24 to 47, else none
    std::uint8_t reverb = 0;
    std::uint8_t pitchSpread = 0;
    std::uint32_t sample = 0; // bank number in the low 16 bits, sample index in the high 16 bits
    std::uint16_t pitch = 0;
    std::uint16_t level = 0; // 128 is unity
    std::uint16_t centreWord = 0;
    std::uint16_t duration = 0;
    std::array<std::uint8_t, 4> envelope1{};
    std::array<std::uint8_t, 4> envelope2{};
    std::uint8_t releaseRate = 0;
    std::array<std::uint8_t, 3> spare{};
};

// One hardware voice.
struct VoiceRecord {
    std::uint32_t pendingChanges = 0;
    std::int16_t levelLeft = 0;
    std::int16_t levelRight = 0;
    std::uint16_t noteWord = 0;
    std::uint16_t centreWord = 0;
    std::uint32_t sample = 0;
    std::int32_t keyRequest = 0; // 0 nothing, 1 key on, 2 key off
    std::int32_t change = 0;     // -1 free, 0 in use, 1 in use and changed this tick
    std::int32_t owner = 0;
    std::int32_t silentTicks = 0;
    std::int16_t group = 0;
    std::uint16_t pan = 0;
    std::uint16_t level = 0;
    std::uint16_t currentLevel = 0;
    std::int16_t pairLeft = 0;
    std::int16_t pairRight = 0;
    std::int16_t pairCurrentLeft = 0;
    std::int16_t pairCurrentRight = 0;
    std::array<std::uint8_t, 4> envelope1{};
    std::array<std::uint8_t, 4> envelope2{};
    std::uint8_t releaseRate = 0;
    std::uint8_t levelMode = 0; // 0 pan mode, 1 pair mode
    std::uint8_t oneShot = 0;
    std::uint8_t ramp = 0;
    std::uint8_t reserved = 0; // the streamed channels' voices 45, 46 and 47
    std::array<std::uint8_t, 3> spare{};
};

// The voice's state as the driver knows it, in the mixer report's values.
struct VoiceState {
    std::int32_t state = 0;
    std::int32_t age = 0;
};

// One volume category.
struct RampRecord {
    std::uint16_t level = 0;
    std::uint8_t pause = 0; // not used by the driver
    std::uint8_t moving = 0;
    std::int16_t ticksLeft = 0;
    std::int16_t step = 0;
    std::uint16_t target = 0;
};

// One queued request of the game's voice; prev and next are slot numbers 1 to
// 8, 0 for none.
struct RequestSlot {
    std::int32_t inUse = 0;
    std::int32_t sound = 0;
    std::int32_t age = 0;
    std::int32_t level = 0;
    std::int32_t ramp = 0;
    std::int32_t prev = 0;
    std::int32_t next = 0;
};

// The reverb of one half of the voices.
struct ReverbRecord {
    std::uint32_t changes = 0; // bit 0 mode words, bit 1 left depth, bit 2 right depth
    std::int32_t mode = 0;
    std::int16_t depthLeft = 0;
    std::int16_t depthRight = 0;
    std::int32_t modeWord2 = 0;
    std::int32_t modeWord3 = 0;
    std::int32_t targetLeft = 0;
    std::int32_t targetRight = 0;
    std::uint32_t dryMask = 0;
    std::uint32_t wetMask = 0;
};

// One streamed slot; slot k is played by voice 47 - k.
struct StreamSlot {
    std::int32_t stride = 0;
    std::int32_t startWord = 0;
    std::int32_t ownBuffer = 0;
    std::int32_t playWord = 0;
    std::int32_t readOffset = 0;
    std::int32_t streamStart = 0;
    std::int32_t streamLength = 0;
    std::int32_t chunk = 0;
    std::int32_t slotBufferWord = 0;
    std::int32_t halfStride = 0;
    std::int32_t loopOffset = 0;
    std::uint16_t loopCount = 0;
    std::uint16_t loopLimit = 0;
    std::int16_t pageCount = 0;
    std::int16_t pageLimit = 0;
    std::int16_t halfCount = 0;
    std::int16_t halfLength = 0;
    std::uint8_t open = 0;
    std::uint8_t held = 0;
    std::uint8_t looping = 0;
    std::uint8_t phase = 0;
    std::uint8_t pageSeen = 0;
    std::uint8_t status = 0; // 1 playing, 2 prepared while stopped, 4 closed
    std::uint8_t playing = 0;
    std::uint8_t half = 0;
    std::int8_t halfByte = 0;
    std::uint8_t continues = 0;
    std::array<std::uint8_t, 2> spare{};
};

// The streamed channels and the stream words.
struct SoundStreams {
    std::array<StreamSlot, kSoundStreamSlots> slots{};
    std::array<std::int32_t, kSoundStreamSlots> positions{};
    std::array<std::int32_t, kSoundStreamSlots> pageMarks{};
    std::array<std::int32_t, 2> halfStates{}; // -2 not loaded, -1 being loaded, 1 ready
    std::int32_t musicStream = 0;
    std::int32_t streamBase = 0;
    std::int32_t bufferWord = 0;
    std::int32_t streamPages = 0;
    std::array<std::int32_t, kSoundMusicLevels> musicLevels{};
};

// The engine sounds of one car for one listener.
struct EngineSlot {
    std::int32_t lastSet = 0; // -1 none
    std::array<std::uint8_t, 2> setTicks{};
    std::array<std::uint8_t, 16> entryStates{}; // 0 idle, 1 started, 2 waiting for a level
    std::array<std::uint8_t, 2> spare{};
    std::array<std::array<std::int32_t, 16>, 2> engineHandles{};
};

// The handles of one car's sounds besides the engine.
struct CarSlot {
    std::array<std::int32_t, 8> rowHandles{};
    std::int32_t extraHandle = 0;
    std::int32_t skidHandle = 0;
    std::int32_t hitHandle = 0;
    std::int32_t hitTimer = 0;
    std::int32_t lastHit = 0;
    std::int32_t scrapeTimer = 0;
    std::uint8_t eventFlag = 0;
    std::array<std::uint8_t, 3> spare{};
    std::int32_t scrapeHandle = 0;
    std::int32_t kerbNode = 0;  // -1 none
    std::int32_t kerbTimer = 0; // -1 idle
};

struct PassByRecord {
    std::int32_t car = 0; // -1 free
    std::int32_t handle = 0;
};

// The race-wide fade and what the tick leaves of the course's reverb.
struct MasterFadeRecord {
    std::int32_t fadeMode = 0; // -1 fade out, 1 fade in, 0 none
    std::int32_t fadeTicks = 0;
    std::int32_t fadeCount = 0;
    std::int32_t stopArmed = 0;
    std::int32_t tyreFlag = 0; // nonzero: the tyre sounds are not limited by distance
    std::array<std::int32_t, 2> reverbDepths{};
};

// What the cars' sound tick keeps of one car between ticks.
struct CarSoundKeep {
    std::array<FloatWord, 4> previousVelocity{};
    FloatWord distance{};
    FloatWord closing{};
    FloatWord angle{};
    FloatWord elevation{};
    FloatWord engineGain{};
    FloatWord facing{};
    std::int32_t pan = 0;
    std::int32_t pitchShift = 0;
    std::uint8_t present = 0;
    std::uint8_t model = 0;
    std::uint8_t carClass = 0;
    std::uint8_t spare = 0;
};

// What the cars' sound tick keeps of one listener between ticks (its
// presence, node, contact and drift come from the player's sound facts).
struct ListenerKeep {
    std::array<FloatWord, 4> position{};
    std::array<FloatWord, 4> previousPosition{};
    std::array<FloatWord, 4> velocity{};
    FloatWord unused{};
    FloatWord heading{};
    std::uint8_t moved = 0;
    std::uint8_t switchRequest = 0; // 0 to 4
    std::array<std::uint8_t, 2> spare{};
    FloatWord halfAngleHorizontal{};
    FloatWord halfAngleVertical{};
};

// The player's place as the race's requests read it; it begins with the
// race's sound mode byte (0 the players' cars, 1 all cars, else silence).
struct SoundPlaceRecord {
    std::uint8_t mode = 0;
    std::uint8_t rangeIndex = 0; // 0 to 6
    std::uint16_t node = 0;
};

// The cars' sound records.
struct CarsSoundState {
    std::array<std::array<EngineSlot, kSoundCars>, kSoundListeners> engineSlots{};
    std::array<CarSlot, kSoundCars> carSlots{};
    std::array<PassByRecord, 4> passBys{};
    std::int32_t surfaceHandle = 0;
    std::array<std::int32_t, 2> windHandles{};
    std::int32_t contactCall = 0; // 0 or 1
    MasterFadeRecord masterFade{};
    std::array<CarSoundKeep, kSoundCars> cars{};
    std::array<ListenerKeep, kSoundListeners> listeners{};
    SoundPlaceRecord place{};
};

struct SoundDriverState {
    std::array<VoiceRecord, kSoundVoices> voices{};
    std::array<VoiceState, kSoundVoices> voiceStates{};
    std::array<RampRecord, kSoundRamps> ramps{};
    std::array<RequestSlot, kSoundRequestSlots> requestSlots{};
    std::int32_t stereo = 0;
    std::int32_t voiceChannel = 0;
    std::int32_t musicFading = 0;
    std::int32_t stoppedMark = 0;
    std::int32_t requestHead = 0;
    std::int32_t requestTail = 0;
    std::int32_t currentPriority = 0;
    std::int32_t currentSound = 0;
    std::int32_t currentTicks = 0;
    std::int32_t flushOff = 0;
    std::array<ReverbRecord, 2> reverbs{};
    std::uint32_t masterMask = 0;
    std::int16_t masterLeft = 0;
    std::int16_t masterRight = 0;
    std::array<std::uint32_t, kSoundVoices> voiceHandleWords{}; // handles 1 to 48
    std::uint32_t gameHandleWord = 0;                           // handle 49
    SoundStreams streams{};
    CarsSoundState cars{};
    std::array<std::uint32_t, kCarHandleWords> carHandleWords{}; // handles 50 to 1566
    std::array<std::uint32_t, 2> wideWord{};                     // one 64-bit word, low half first
    std::array<GroupRecord, kSoundGroups> groups{};
};

static_assert(sizeof(GroupRecord) == 28);
static_assert(sizeof(VoiceRecord) == 64);
static_assert(sizeof(RampRecord) == 10);
static_assert(sizeof(ReverbRecord) == 36);
static_assert(sizeof(StreamSlot) == 68);
static_assert(sizeof(EngineSlot) == 152);
static_assert(sizeof(CarSlot) == 72);
static_assert(sizeof(CarSoundKeep) == 52);
static_assert(sizeof(ListenerKeep) == 68);
static_assert(sizeof(SoundPlaceRecord) == 4);
static_assert(sizeof(SoundDriverState) == 58196);
static_assert(std::is_trivially_copyable_v<SoundDriverState>);
static_assert(std::has_unique_object_representations_v<SoundDriverState>);

} // namespace varnel::sim
