#pragma once
// What the menus' 3D scene draws of a picture's commands besides the cars:
// the engines and awards with their transforms and lights, the turntable's
// shot at a frame, and the matrices they are built from.

#include "assets/menu/readers/turntable.hpp"
#include "core/maths.hpp"
#include "host/menu_scene/scene_constants.hpp"
#include "host/menu_scene/scene_draws.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::ui::menu::kit {
struct CallTrace;
}

namespace varnel::host::live {

using ModelTransform = std::array<std::array<float, 4>, 4>;

// One turntable shot at a frame: its 25 floats between its two camera
// states, and the shot's index.
struct ShotState {
    assets::TurntableCameraState values{};
    std::uint32_t index = 0;
};

// The shown shot at a frame; inside the overlap with the next shot, that
// shot too, and the weight of the first (128 down toward 0).
struct ShotAt {
    ShotState first;
    std::optional<ShotState> second;
    std::int32_t weight = 128;
};

// rotationY(angle) with its three rotation rows times the scale, at p.
ModelTransform modelTransform(float angle, float scale, const std::array<float, 3>& p);
// The Z rotation times the Y rotation times the X rotation, in full.
core::Matrix4 rotationZYX(float x, float y, float z);
// Angles 0 to 2 brought into -pi..pi a turn at a time; the fourth copied.
std::array<float, 4> wrapAngles(std::array<float, 4> angles);
ShotState interpolateShot(const assets::TurntableShot& shot, std::int32_t t, std::uint32_t index);
std::optional<ShotAt> turntableShotAt(const assets::TurntablePath& path, std::int32_t frame);

// The VS car page's row to report when the executable's camera rows were not
// read; none when the page has its own camera or the rows exist.
std::optional<std::uint32_t> missingCameraRow(const ui::menu::kit::CallTrace& trace,
                                              const MenuSceneConstants& constants);

// Clears the model draws, then one per engine command of a loaded engine.
void addEngineDraws(const ui::menu::kit::CallTrace& trace, const MenuSceneConstants& constants,
                    const std::vector<std::uint32_t>& engines, MenuSceneDraws& draws);
// One model draw per award command of a loaded award.
void addAwardDraws(const ui::menu::kit::CallTrace& trace, const MenuSceneConstants& constants,
                   const std::vector<std::uint32_t>& awards, std::uint32_t firstAwardModel, MenuSceneDraws& draws);

} // namespace varnel::host::live
