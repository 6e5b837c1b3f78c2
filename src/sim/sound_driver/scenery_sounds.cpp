/*
 * Routes the scenery events' calls to the placement functions, and on each start follows the sound
 * if its handle is already keyed or begins it anew if not.
 */
#include "sim/sound_driver/scenery_sounds.hpp"

#include "sim/sound_driver/cars_sound.hpp"

namespace varnel::sim {

void StateScenerySounds::start(std::int32_t kind, const std::array<float, 4>& position) {
    const SceneryContext& context = setting_.context;
    if (context.mode == 255 || context.mode == 3) return;
    if (kind < 0 || kind >= kSceneryKinds || kind == 4) return;
    const Vec3f point{position[0] * 0.0625f, position[1] * 0.0625f, position[2] * 0.0625f};
    // Kind 5 sounds on about one call in 1765. The draw comes before the listener test, so the
    // seed advances whether or not a listener is there.
    if (kind == 5) {
        seed_ = seed_ * 1103515245u + 12345u;
        if ((seed_ & 0x7FFFFFFFu) % 1765u != 0) return;
    }
    if (!setting_.listenerPresent) return;
    const ScenerySoundRow& row = kScenerySoundRows[static_cast<std::size_t>(kind)];
    const std::int32_t handle = row.handleSlot < 0 ? 0 : kFirstSceneryHandle + row.handleSlot;
    if (handle != 0 && (driver_.handleWord(handle) & 2u) != 0)
        sceneryUpdate(driver_, random_, context, keep_, kind, point);
    else
        sceneryStart(driver_, random_, context, keep_, kind, point);
}

void StateScenerySounds::stop(std::int32_t kind) {
    if (kind < 0 || kind >= kSceneryKinds) return;
    sceneryStop(driver_, kind);
}

} // namespace varnel::sim
