#pragma once
// The cars' sound tick: engines, rows, contacts, scrapes, kerbs, skids,
// tyres, road surface, wind and pass-bys of up to 20 cars for one or two
// listeners, the ambience, the master fade, the music ducking and the
// course's reverb depths. It runs on copies of the race's per-car and
// per-listener facts (CarsSoundTick) that the race's sound tick fills from
// the race state and writes back afterwards. Single precision in the game's
// order throughout; every bad index raises SimFault.

#include "sim/sound_driver/sound_driver.hpp"
#include "sim/sound_driver/sound_placement.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

inline constexpr std::int32_t kAmbienceHandles = 1559; // 1559 and 1560
inline constexpr std::int32_t kSwitchHandle = 1561;
inline constexpr std::int32_t kFirstSceneryHandle = 1562; // to 1566

// One car as the tick sees it.
struct CarSound {
    std::uint8_t present = 0;
    std::uint8_t model = 0;
    std::uint8_t carClass = 0;
    std::uint8_t engineSet = 0;
    float load = 0.0f;
    std::uint16_t rpmWord = 0;
    std::uint16_t node = 0;
    std::uint16_t nextNode = 0;
    Vec3f position{};
    Vec3f velocity{};
    float heading = 0.0f;
    float speed = 0.0f;
    std::uint8_t carState = 0; // 2 and 3: the engine rows run; 3: the extra sound too
    std::uint16_t rowPitch = 0;
    std::uint16_t rowRpm = 0;
    std::uint8_t surface = 0;
    std::uint8_t eventByte = 0;
    std::uint8_t tyreByte = 0;
    Vec3f previousVelocity{};
    float windShade = 0.0f;
    // The placement for the listener being served.
    float distance = 0.0f;
    float closing = 0.0f;
    float angle = 0.0f;
    float elevation = 0.0f;
    std::int32_t pitchShift = 0;
    std::int32_t pan = 0;
    float engineGain = 0.0f;
    float facing = 0.0f;
};

// One view's listener.
struct ListenerSound {
    std::uint8_t present = 0;
    Vec3f position{};
    Vec3f previousPosition{};
    Vec3f velocity{};
    float heading = 0.0f;
    float drift = 0.0f; // the lateral drift of the player's car
    std::uint16_t node = 0;
    std::uint8_t contact = 255; // 255 none, 99 a wall, else the car touched
    std::uint8_t moved = 0;
    std::uint8_t switchRequest = 0; // 0 to 4
    float halfAngleHorizontal = 0.0f;
    float halfAngleVertical = 0.0f;
};

// One wall of the course: its base point, its two offsets and its angle.
struct CourseWall {
    float baseX = 0.0f;
    float baseZ = 0.0f;
    std::array<std::int16_t, 2> offset1{}; // x, z
    std::array<std::int16_t, 2> offset2{};
    float angle = 0.0f;
};

// What the tick reads of the race outside the driver: the course's node
// words (bits 0 to 3 and 4 to 7 the reverb steps, bits 8 to 11 the skid
// bits), its kerb list (negative for a kerb node) and walls, and the pads.
// Every node reference past the course raises "a node outside the course".
class CarsSoundWorld {
public:
    virtual ~CarsSoundWorld() = default;
    virtual std::int32_t nodeCount() const = 0;
    virtual std::uint32_t nodeWord(std::int32_t node) const = 0;
    virtual std::int32_t kerbWord(std::int32_t node) const = 0;
    virtual CourseWall wall(std::int32_t node) const = 0;
    // Raises the player's pad's second motor to `level` when greater.
    virtual void padLevel(std::int32_t player, std::int32_t level) = 0;
};

// The tick's copies and the race words it reads.
struct CarsSoundTick {
    std::array<CarSound, kSoundCars> cars{};
    std::array<ListenerSound, kSoundListeners> listeners{};
    std::uint8_t mode = 0;   // 0 the players' cars, 1 all cars, else silence
    float viewScale = 0.0f;  // the tick's view scale word
    bool viewFlag = false;   // the flag of the tick's listener part
    bool noDucking = false;  // the race's no-ducking flag
    std::int32_t phase = 0;  // race-state word 44
    std::int32_t silent = 0; // race-state word 668
};

// Hands the ambient, cars' and scenery handles to the cars' records once,
// before the first tick: engine handles, the car slots' handles, the
// pass-by, road surface and wind handles (50 to 1558), and the idle marks.
void setUpCarSoundHandles(SoundDriverState& state);

// The cars' step of one tick (everything after the copy-in and before the
// write-back).
void carsSoundStep(SoundDriver& driver, CarsSoundTick& tick, CarsSoundWorld& world, const RequestPlace& place,
                   std::uint32_t* random, Events& events);

// The rpm-free parts of an engine entry, for tests: the curve's value at x.
std::int32_t curveValue(const std::array<std::int16_t, 24>& curve, std::int32_t x);

// The shorter way along a ring of `nodes` nodes between a and b; raises "a
// node outside the course" when the ring has no nodes.
std::int32_t courseDistance(std::int32_t a, std::int32_t b, std::int32_t nodes);

} // namespace varnel::sim
