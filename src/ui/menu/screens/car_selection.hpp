#pragma once
// The car choice the race-mode runners share (`select_car`, a sub-screen
// reached by name): it loads the models of the cars the player may drive,
// waits for the menus' 3D scene, then leads through the car, its version,
// the gearbox and a confirmation. A confirmed car goes into the current
// career record and work word 2 becomes 11; backing out of the car step
// hands the runner back one state earlier.

#include "ui/menu/screens/car_pages.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// Work word 2 once a car is chosen.
inline constexpr std::uint32_t kCarChosen = 11;

// The cars the step shows and those whose models must be ready, for the
// caller's race mode (0 grand prix .. 5 eat it).
CarLists buildCarLists(kit::Kit& kit, std::int32_t type);

struct CarListPlace {
    std::int32_t versions = 1;
    std::int32_t position = 0;
};
// How many versions the car at the cursor offers, and its last place in list B.
CarListPlace carListPosition(kit::Kit& kit, const CarLists& lists, std::int32_t cursor);

// One frame of the car choice; always nothing.
MenuResult selectCar(kit::Kit& kit, std::size_t row);
// The caller's set-up before the first frame is the kit's `setUpCarChoice`.

} // namespace varnel::ui::menu::screens
