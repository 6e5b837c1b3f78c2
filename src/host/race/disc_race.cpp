/*
 * Both set-ups start from the same load; the free run then writes mode 3 and one car into the
 * selection and the config alike, so that the two agree.
 */
#include "host/race/disc_race.hpp"

#include "host/race/setup/replay_set_up.hpp"

#include <utility>

namespace varnel::host {

RaceSetUp defaultDiscRaceSetUp() {
    auto setUp = loadPadDriverReplay("", 0, std::nullopt);
    return std::move(setUp.value);
}

RaceSetUp freeRunDiscRaceSetUp() {
    RaceSetUp setUp = defaultDiscRaceSetUp();
    RaceStart& start = setUp.start;
    start.selection.mode = 3;
    start.config.mode = 3;
    start.selection.carCount = 1;
    start.config.carCount = 1;
    start.selection.computerCars = 0;
    return setUp;
}

} // namespace varnel::host
