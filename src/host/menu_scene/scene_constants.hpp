#pragma once
// The constants that light and frame the menus' 3D scene, read once from the
// executable when the painter is made: six light sets, the engines' and
// awards' scales, the VS car page's camera rows, the turntable's paint
// parameter and the camera's view angles and clip distances.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/menu/readers/turntable.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::host::live {

struct SceneLight {
    std::array<float, 4> direction{}; // w is 0
    std::array<float, 3> colour{};
};

struct LightSet {
    std::uint8_t count = 3;
    std::array<SceneLight, 4> light{}; // light 3 stays zero
    std::array<float, 3> ambient{};
};

struct MenuSceneConstants {
    std::array<LightSet, 3> lightSetsLow{};  // sets 0 to 2
    std::array<float, 5> scales{};           // engines (two shown, slot above 11; otherwise; turntable), awards 18, 19
    std::array<LightSet, 3> lightSetsHigh{}; // sets 3 to 5
    std::vector<assets::VsCarCameraRow> vsCarCameras;
    float paintParameter = 0.0f;
    float viewAngleA = 0.0f;
    float viewAngleB = 0.0f;
    float nearClip = 0.0f;
    float farClip = 0.0f;

    const LightSet& lightSet(std::size_t set) const { return set < 3 ? lightSetsLow[set] : lightSetsHigh[set - 3]; }
};

inline constexpr std::uint32_t kPaintParameterAddress = 0x2F55F0;

// The correctly rounded single-precision square root, digit by digit in
// integers: infinities and NaNs give x * x + x, signed zeros themselves,
// other negatives the quiet NaN 0x7FC00000.
float sqrtFloat(float x);

// A light's direction from its vector and the square of its length
// (normalised twice, y summed first the second time); `keepY` keeps the
// sign of y, as set 1 does.
std::array<float, 4> lightDirection(std::array<float, 3> v, float lengthSquared, bool keepY);

LightSet makeLightSetA(std::span<const float, 7> a);
LightSet makeLightSetB(std::span<const float, 6> b);
LightSet makeLightSetC(std::span<const float, 7> c);
LightSet makeLightSetF(std::span<const float, 8> f);

core::Outcome<MenuSceneConstants> menuSceneConstants(const assets::ExecutableImage& image,
                                                     const assets::ReleaseRow& row);

} // namespace varnel::host::live
