#pragma once
// The race tick's entries into the sound driver: the stream progress before
// the cars' sound and the flush at the tick's end, on the race state's
// driver and the race's sound tables.

#include "sim/events/events.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"
#include "sim/view/scenery_events.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

// The stream progress of the mixer's last report; nothing without sound.
void streamProgressTick(RaceState& state, const SimData& simData, const TickInput& input, Events& events);
// The flush against the mixer's last report; nothing without sound.
void soundFlush(RaceState& state, const SimData& simData, const TickInput& input, Events& events);

// What the cars' sound reads of the first view each tick: the listener's
// pose (position, the negated view direction whose second lane is the
// heading, velocity), the view's flag and its view scale word.
struct SoundListenerPart {
    Vec4 position{};
    Vec4 direction{};
    Vec4 velocity{};
    std::uint32_t flag = 0; // 1: the view's record began with 1
    float viewScale = 0.0f;
};
static_assert(sizeof(SoundListenerPart) == 56);

// The cars' sound tick: copies the cars' and the listeners' facts out of the
// race state, runs the cars' step and writes the results back. Nothing
// unless the race has sound tables with the cars' constants. The players'
// sound facts (drift, node, present, contact) are the race state's two view
// node slots (value, node, active, marker).
void soundTick(RaceState& state, const SimData& simData, const SoundListenerPart& listener, Events& events,
               bool noDucking = false);

// What the race's sound requests work on: the race state and data, the
// tick's events, the race's sound random word and player 1's present byte.
struct RaceSoundContext {
    RaceState& state;
    const SimData& simData;
    Events& events;
    std::uint32_t* random = nullptr;
    std::uint8_t playerOnePresent = 0;
};

// Hands a sound number to the driver's requests: played at once, queued or
// interrupting, at level 65535 on ramp 0; nothing without sound tables.
void requestRaceSound(RaceSoundContext& context, std::int32_t sound);

// What the announcer decides from, for one player and the car it watches.
struct RaceSoundFacts {
    std::int32_t mode = 0;
    std::int32_t phase = 0;
    bool silent = false;
    std::int32_t place = 0; // 0 the leader
    std::int32_t previousPlace = 0;
    std::int32_t gap = 0;
    std::int32_t lap = 0;
    std::int32_t lapMark = 0;
    std::int32_t lapMark2 = 0;
    std::int32_t laps = 0;
    std::int32_t lapsDone = 0;
    bool finishCalled = false;
    bool fadeAtFinish = false;
    std::int32_t startNode = 0;
    std::int32_t nextNode = 0;
    std::int32_t node = 0;
    bool reverse = false;
    std::int32_t nodes = 0;
};

// The race-wide announcer flags and stage, and the player's same-place count.
struct AnnouncerWords {
    std::int32_t secondPlace = 0;
    std::int32_t thirdPlace = 0;
    std::int32_t stage = 0;
    std::int32_t samePlace = 0;
    friend bool operator==(const AnnouncerWords&, const AnnouncerWords&) = default;
};

struct AnnouncerDecision {
    std::array<std::int32_t, 4> sounds{};
    std::int32_t count = 0;
    AnnouncerWords words;
    bool noNodes = false;
};

AnnouncerDecision decideAnnouncer(const RaceSoundFacts& facts, AnnouncerWords words);

// The announcer facts of race-state words the race keeps; the car's own
// facts (place, gap, laps, lap marks, nodes) are the caller's.
RaceSoundFacts raceSoundFacts(const RaceState& state, const SimData& simData);

// The announcer's part of a player's sound step: the decision on the words
// 636, 637, 639 and 640 + player, its calls, and the finish call.
void playerAnnouncer(RaceSoundContext& context, std::uint32_t player, const RaceSoundFacts& facts);

// A value made an unsigned 16-bit number as the sound facts keep it: below 0
// gives 0, 2^32 and above 0xFFFF, else the low 16 bits of its truncation.
std::uint16_t soundWord16(float value);

// The surface byte of a car: 10 without the surface flag; else, for each of
// the four wheel words in order that is not 0, 0x10 (wheels 0 and 2) or 0x20
// (wheels 1 and 3), with its value: 2 bit 0, 1 bit 1, 3 both (4 in place of
// 3 when the mode word is 6).
std::uint8_t surfaceByte(std::int32_t flag, const std::array<std::int32_t, 4>& wheels, std::int32_t modeWord);

// The player's lateral drift from the car's drift input, its sign input and
// its first facing flag.
float driftFact(float driftInput, float driftSign, std::int32_t facing);

// What the player's sound step reads of the car it watches beyond the named
// fields of the car record (the race simulation fills it from its own words).
struct PlayerCarWords {
    std::int32_t stateWord = -1; // 0 and 1 write the row facts
    std::array<float, 3> rowValues{};
    std::int32_t rowFlag = 0;
    std::int32_t wallFlag = 0;
    std::int32_t surfaceFlag = 0;
    float driftInput = 0.0f;
    float driftSign = 0.0f;
    std::array<std::int32_t, 2> facing{};
    std::int32_t gap = 0;
};

// The race data's values the player's sound step reads: the engine-set
// threshold and the four row parameters.
struct PlayerSoundConstants {
    float engineSetThreshold = 0.0f;
    std::array<float, 4> rowParameters{};
};

// The row facts of a car's state word (carState 0, 2 or 3 and the row
// strength as rowRpm with rowPitch 0x4000) into the sound facts.
void rowFacts(CarSoundFacts& facts, const PlayerCarWords& car, const PlayerSoundConstants& constants);

// A player's sound step: the motion facts of the car of hub word 23 + player
// and the state facts of the car of hub word 8 + player into the player's
// sound facts, then the announcer and the finish call.
void playerSound(RaceSoundContext& context, std::uint32_t player, const PlayerCarWords& words,
                 const PlayerSoundConstants& constants);

// What the countdown reads of a car.
struct CountdownFacts {
    std::uint32_t eventWord = 0; // the car's event identifier
    std::uint32_t variant = 0;   // its body's variant
    std::int32_t facingA = 0;
    std::int32_t facingB = 0;
};

// A car's countdown slot: counts the ticks in a row its facing flags agree
// against the race's direction, and calls 8001 and 8002 at 300 of each 600.
void carCountdown(RaceSoundContext& context, const CountdownFacts& car);

struct TickFrame;

// The tick's sound steps: a player's sound step after the player's step
// list, and a player car's countdown step, last in its list. They gather
// what they read of the cars from the car records: the motion and state
// facts, the facing flags (forwardOnRing, courseFacing), the gap to the car
// ahead, the wheels' surfaces while on the ground, and as the countdown slot
// the car's place in the players' list.
void playerSound(TickFrame& frame, std::uint32_t player);
void carCountdown(TickFrame& frame, std::uint32_t car);

// The part of the tick input the cars' sound reads from the first view's
// camera: its listener pose, whether the camera's first word is 1, and its
// view scale word.
SoundListenerPart tickInputPart(const ListenerPose& listener, std::int32_t firstWord, float viewScale);

// The listener of a race watched without a player (the demo, a replay): the
// camera's place while the demo camera's view is free, else the race's first
// place (race-state word 23), which must name a car of the pool. The level
// step sets player 0's listener node and presence.
ListenerPose silentListenerPose(const RaceState& state, const Vec4& cameraPosition, const Vec4& cameraRotation,
                                bool cameraFree);
void silentListenerLevel(RaceState& state, bool cameraFree, std::uint32_t cameraNode);

// The two listener bytes a replay keeps in its view: into listener 0's
// switch request and moved bytes before the tick core, and back after it.
void saveListenerFlags(RaceState& state, const std::array<std::uint8_t, 2>& bytes);
void restoreListenerFlags(std::array<std::uint8_t, 2>& bytes, const RaceState& state);

// The scenery events of a tick: with the scenery sounds over the race's
// driver when the race has sound tables with the cars' constants, else with
// no sound calls. The listener is the first view's pose.
void runScenerySounds(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts,
                      RaceState& state, const SimData& simData, const ListenerPose& listener);

} // namespace varnel::sim
