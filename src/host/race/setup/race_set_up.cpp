// The race's set-up: the cleared set-up, its copies and the HUD it chooses.

#include "host/race/setup/race_set_up.hpp"

#include "assets/hud/hud_kinds.hpp"

#include <utility>

namespace varnel::host {

RaceSetUp newRaceSetUp() { return RaceSetUp{}; }

RaceStart newRaceStartRecord() { return RaceStart{}; }

RaceSetUp raceSetUpFrom(const RaceStart& start, const std::array<sim::ControllerSetUp, 2>& controls) {
    // Only the start words and the controls are filled in. The replay stays null, which is what
    // lets withSecondPad and withFlagByte change the camera settings later.
    RaceSetUp setUp = newRaceSetUp();
    setUp.start = start;
    setUp.controls = controls;
    return setUp;
}

RaceSetUp withSecondPad(const RaceSetUp& setUp, bool on) {
    RaceSetUp copy = setUp;
    // A replay clears the cycle here, whereas withFlagByte leaves its byte as it was.
    copy.cameraCycle = on && !setUp.replay ? 1 : 0;
    return copy;
}

RaceSetUp withFlagByte(const RaceSetUp& setUp, std::uint8_t options) {
    RaceSetUp copy = setUp;
    if (!setUp.replay) copy.start.cameraOptions = options;
    return copy;
}

RaceSetUp withRacePresses(const RaceSetUp& setUp, std::vector<std::uint64_t> presses) {
    RaceSetUp copy = setUp;
    copy.racePresses = std::move(presses);
    return copy;
}

core::Outcome<HudChoice> chooseRaceHud(const RaceSetUp& setUp) {
    const RaceStart& start = setUp.start;
    // Both players' cars are kept in the choice whatever kind is found; the kind of 0 is only a
    // placeholder until one of the two paths below sets it.
    HudChoice choice{0, start.players[0].carClass, start.players[0].variant, start.players[1].carClass,
                     start.players[1].variant};
    // Mode 6 returns before the lookup, so a two-player race cannot fail here over the first
    // player's car.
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

} // namespace varnel::host
