#pragma once
// What the menus' 3D scene hands the renderer besides the view facts: the
// glowing platforms, the floor tiles, the cars drawn once more under another
// light, and the menu models (engines, awards, the turntable engine).

#include "host/menu_scene/scene_constants.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::host::live {

inline constexpr std::size_t kMaxPlatforms = 14;
inline constexpr std::size_t kMaxTiles = 15;
inline constexpr std::size_t kMaxCarRows = 14;

struct CarLightEntry {
    std::uint8_t row = 0; // the view's car, 0 to 13
    LightSet lights;
};

struct MenuModelDraw {
    std::uint32_t model = 0; // engine i is i; awards from the set's first award model; the turntable engine
    std::array<std::array<float, 4>, 4> transform{}; // rows 0 to 2 the rotation times the scale, row 3 the place
    LightSet lights;
    std::uint8_t flag = 0; // 1 for awards
};

// Each filler clears the lists it owns before it adds: the platform the
// first three, the engines and awards the model draws; the turntable empties
// all four.
struct MenuSceneDraws {
    std::vector<std::array<float, 3>> platforms;
    std::vector<std::array<float, 2>> tiles;
    std::vector<CarLightEntry> carLights;
    std::vector<MenuModelDraw> models;

    void clear() {
        platforms.clear();
        tiles.clear();
        carLights.clear();
        models.clear();
    }
};

} // namespace varnel::host::live
