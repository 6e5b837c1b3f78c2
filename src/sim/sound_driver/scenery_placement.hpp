#pragma once
// The scenery's positioned sounds: six kinds, each with its group and (for
// four of them) its handle; a start at a point, a playing sound following its
// point, and a stop turned into a fade that the cars' sound tick serves.

#include "sim/sound_driver/sound_driver.hpp"
#include "sim/sound_driver/sound_placement.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

inline constexpr int kSceneryKinds = 6;
inline constexpr int kSceneryCompanionGroup = 209;
inline constexpr int kSceneryCompanionHandle = 1563;

struct SceneryKind {
    std::int32_t group = 0;
    std::int32_t handle = 0; // 0: a one-shot without a handle
};
inline constexpr std::array<SceneryKind, kSceneryKinds> kSceneryKindTable{
    {{200, 1562}, {203, 1564}, {210, 1565}, {211, 1566}, {204, 0}, {201, 0}}};

// What the placement reads: the listener, the level factor S, the level cap,
// the placement words and the 14 words of the race's placement table (the
// distance factor of kind k at k, its pitch scale at k + 6, the companion's
// two distance factors at 12 and 13), and the race's sound mode byte.
struct SceneryContext {
    Vec3f listener{};
    Vec3f listenerVelocity{};
    Vec3f resting{}; // the velocity of a source at rest
    float heading = 0.0f;
    std::int32_t levelFactor = 0;
    float cap = 0.0f;
    const CarSoundConstants* words = nullptr;
    std::array<float, 14> table{};
    std::uint8_t mode = 0;
};

// The kinds' last positions and the pitch drift of kinds 2 and 3.
struct SceneryState {
    std::array<Vec3f, kSceneryKinds> lastPositions{};
    std::int32_t pitchDrift = 0;
};

struct SceneryPlaced {
    std::uint16_t pitch = 0;
    std::int32_t level = 0;
    std::int32_t pan = 0;
};

SceneryPlaced placeScenery(std::uint16_t groupPitch, float levelBase, bool fold, const SceneryContext& context,
                           const Vec3f& point, float distanceFactor, float pitchScale);

// True when the kind's handle holds its keyed voice.
bool sceneryPlays(SoundDriver& driver, std::int32_t kind);
void sceneryStart(SoundDriver& driver, std::uint32_t* random, const SceneryContext& context, SceneryState& scenery,
                  std::int32_t kind, const Vec3f& point);
void sceneryUpdate(SoundDriver& driver, std::uint32_t* random, const SceneryContext& context, SceneryState& scenery,
                   std::int32_t kind, const Vec3f& point);
void sceneryStop(SoundDriver& driver, std::int32_t kind);

} // namespace varnel::sim
