/*
 * Turns a scenery source's point into a pitch, level and pan and passes them to the driver by
 * handle. A start keys the kind's sound and remembers its point, an update moves the sounding
 * voice, and a stop writes a count into the handle word's top bits instead of keying anything off.
 * Kind 0 carries a companion sound through all three steps. SceneryState keeps the last points and
 * the pitch drift from call to call.
 */
#include "sim/sound_driver/scenery_placement.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::sim {

namespace {

const SceneryKind& kindOf(std::int32_t kind) {
    if (kind < 0 || kind >= kSceneryKinds) throw SimFault("sound: a scenery sound of a kind beyond the six");
    return kSceneryKindTable[static_cast<std::size_t>(kind)];
}

// The level scaled down by the factor S: 2048 or less leaves it whole.
std::int32_t scaleByFactor(std::int32_t level, std::int32_t factor) {
    // Capping the factor at 32767 keeps the multiplier at 2048 or more, so the quietest result is
    // a sixteenth: 65535 becomes 4095.
    const std::int32_t s = std::min(34815 - std::min(factor, 32767), 32767);
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(level) * static_cast<std::uint32_t>(s)) >> 15);
}

constexpr std::uint32_t kFadeMask = 0xFFF00000u;

} // namespace

SceneryPlaced placeScenery(std::uint16_t groupPitch, float levelBase, bool fold, const SceneryContext& context,
                           const Vec3f& point, float distanceFactor, float pitchScale) {
    const Placement p = placeSound(context.listener, context.listenerVelocity, point, context.resting, context.heading,
                                   0.0f, *context.words);
    SceneryPlaced placed;
    placed.pitch = scalePitch(groupPitch, static_cast<std::int32_t>(p.shift), pitchScale);
    placed.level = shapeLevel(attenuate(levelBase, p.distance, distanceFactor, context.cap), 65535);
    // Folding mirrors the upper half of the pan range onto the lower, 200 becoming 55, so setPan
    // sees the same side each time and does not move the sound to another voice.
    placed.pan = fold && p.pan >= 128 ? 255 - p.pan : p.pan;
    return placed;
}

bool sceneryPlays(SoundDriver& driver, std::int32_t kind) {
    const std::int32_t handle = kindOf(kind).handle;
    if (handle == 0) return false;
    return driver.voiceOfHandle(handle).has_value() && (driver.handleWord(handle) & 2) != 0;
}

void sceneryStart(SoundDriver& driver, std::uint32_t* random, const SceneryContext& context, SceneryState& scenery,
                  std::int32_t kind, const Vec3f& point) {
    const SceneryKind& k = kindOf(kind);
    const auto index = static_cast<std::size_t>(kind);
    const bool fold = kind >= 1 && kind <= 3;
    const SceneryPlaced placed = placeScenery(driver.group(k.group).pitch, 65535.0f, fold, context, point,
                                              context.table[index], context.table[index + 6]);
    driver.startSound(k.group, placed.pitch, static_cast<std::int16_t>(placed.level),
                      static_cast<std::int16_t>(placed.pan), static_cast<std::uint8_t>(k.handle == 0 ? 1 : 0), k.handle,
                      0, random);
    if (kind == 2) scenery.pitchDrift = 0;
    scenery.lastPositions[index] = point;
    // startVoice keeps the word's top twelve bits, so a mark left by an earlier stop would outlive
    // the restart if it were not cleared here.
    if (k.handle != 0) driver.handleWord(k.handle) &= ~kFadeMask;
    if (kind == 0) {
        const SceneryPlaced companion = placeScenery(driver.group(kSceneryCompanionGroup).pitch, 65535.0f, false,
                                                     context, point, context.table[12], context.table[6]);
        driver.startSound(kSceneryCompanionGroup, companion.pitch, static_cast<std::int16_t>(companion.level),
                          static_cast<std::int16_t>(companion.pan), 0, kSceneryCompanionHandle, 0, random);
        driver.handleWord(kSceneryCompanionHandle) &= ~kFadeMask;
    }
}

void sceneryUpdate(SoundDriver& driver, std::uint32_t* random, const SceneryContext& context, SceneryState& scenery,
                   std::int32_t kind, const Vec3f& point) {
    const SceneryKind& k = kindOf(kind);
    const auto index = static_cast<std::size_t>(kind);
    const Vec3f old = scenery.lastPositions[index];
    scenery.lastPositions[index] = point;
    const float dx = point[0] - old[0];
    const float dy = point[1] - old[1];
    const float dz = point[2] - old[2];
    // A jump of more than 9.25 units skips the update, but the new point is already stored, so the
    // next call measures from there and the sound follows again.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 9.25f) return;

    const bool fold = kind >= 1 && kind <= 3;
    const std::uint16_t groupPitch = driver.group(k.group).pitch;
    SceneryPlaced placed =
        placeScenery(groupPitch, 65535.0f, fold, context, point, context.table[index], context.table[index + 6]);
    placed.level = scaleByFactor(placed.level, context.levelFactor);
    if (kind == 2 || kind == 3) {
        // Kinds 2 and 3 replace the placed pitch by one that follows the height: at y = 0 it lies
        // 600 steps (4 notes and 88/128) below the group's pitch, at y = -45 300 steps, and from y
        // = -90 on it is the group's own.
        const float h = std::clamp(-point[1], 0.0f, 90.0f);
        placed.pitch =
            addFine(addFine(groupPitch, saturatingFloatToInt(-(90.0f - h) * 6.6666665f)), scenery.pitchDrift);
        // Only kind 3 lowers the shared drift, one step per update down to -1280, which is ten
        // notes; a start of kind 2 resets it.
        if (kind == 3 && scenery.pitchDrift >= -1279) scenery.pitchDrift -= 1;
    }
    if (k.handle == 0) return;
    driver.setPitchLevel(k.handle, placed.pitch, static_cast<std::uint16_t>(placed.level));
    driver.setPan(k.handle, placed.pan, context.mode == 1, random);
    if (kind == 0) {
        // The companion's base is kind 0's finished level, so distance and level factor act on it
        // a second time.
        SceneryPlaced companion =
            placeScenery(driver.group(kSceneryCompanionGroup).pitch, static_cast<float>(placed.level), false, context,
                         point, context.table[13], context.table[6]);
        companion.level = scaleByFactor(companion.level, context.levelFactor);
        driver.setPitchLevel(kSceneryCompanionHandle, companion.pitch, static_cast<std::uint16_t>(companion.level));
        driver.setPan(kSceneryCompanionHandle, companion.pan, context.mode == 1, random);
    }
}

void sceneryStop(SoundDriver& driver, std::int32_t kind) {
    const SceneryKind& k = kindOf(kind);
    auto mark = [&driver](std::int32_t handle) {
        std::uint32_t& word = driver.handleWord(handle);
        // The voice stays keyed; only the count in bits 20 and up becomes 1.
        word = (word & ~kFadeMask) | (1u << 20);
    };
    if (k.handle != 0 && (driver.handleWord(k.handle) & 2) != 0) mark(k.handle);
    if (kind == 0) mark(kSceneryCompanionHandle);
    if (kind == 2) mark(1566);
}

} // namespace varnel::sim
