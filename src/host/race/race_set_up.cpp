/*
 * Builds the set-up one race is started from, picks its controller set-ups and HUD kind, and
 * scales load progress. raceSetUpFrom begins with a cleared set-up, so what it does not copy in,
 * such as the replay and the tick count, keeps its default.
 */
#include "host/race/race_set_up.hpp"

#include "assets/hud/hud_kinds.hpp"
#include "host/race/race_setups.hpp"
#include "replay/controls_block.hpp"

#include <utility>

namespace varnel::host {

RaceSetUp newRaceSetUp() { return RaceSetUp{}; }

RaceStart newRaceStartRecord() { return RaceStart{}; }

RaceSetUp raceSetUpFrom(const RaceStart& start, const std::array<sim::ControllerSetUp, 2>& controls) {
    RaceSetUp setUp = newRaceSetUp();
    setUp.start = start;
    setUp.controls = controls;
    return setUp;
}

std::array<sim::ControllerSetUp, 2> raceControls(std::uint8_t vibration, const std::vector<std::uint8_t>* block) {
    if (block != nullptr) {
        if (auto setUps = controlsBlockFrom(*block)) {
            for (sim::ControllerSetUp& setUp : *setUps) setUp.vibrationOff = vibration == 1 ? 0 : 1;
            return *setUps;
        }
    }
    return defaultControls(vibration);
}

core::Outcome<HudChoice> chooseRaceHud(const RaceSetUp& setUp) {
    const RaceStart& start = setUp.start;
    HudChoice choice{0, start.players[0].carClass, start.players[0].variant, start.players[1].carClass,
                     start.players[1].variant};
    // Mode 6 is settled before the lookup, so its cars cannot make the choice fail; both cars are
    // still returned with it.
    if (start.config.mode == 6) {
        choice.kind = 27;
        return choice;
    }
    auto kind =
        assets::hudKindOf(static_cast<std::int32_t>(choice.firstClass), static_cast<std::int32_t>(choice.firstVariant));
    if (!kind.ok) return core::Outcome<HudChoice>::wrap("the HUD's kind", kind);
    choice.kind = static_cast<std::uint32_t>(kind.value);
    return choice;
}

std::function<void(float)> progressPart(std::function<void(float)> parent, float from, float to) {
    // Calling an empty std::function throws, so emptiness is passed on, not wrapped. Parts nest:
    // with from 0.5 and to 0.75, x = 0.5 reaches the parent as 0.625.
    if (!parent) return {};
    return [parent = std::move(parent), from, to](float x) { parent(from + (to - from) * x); };
}

} // namespace varnel::host
