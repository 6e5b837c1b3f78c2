#include "host/race/race_set_up.hpp"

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

std::function<void(float)> progressPart(std::function<void(float)> parent, float from, float to) {
    if (!parent) return {};
    return [parent = std::move(parent), from, to](float x) { parent(from + (to - from) * x); };
}

} // namespace varnel::host
