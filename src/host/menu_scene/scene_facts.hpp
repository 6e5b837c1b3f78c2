#pragma once
// What the menus' 3D scene draws of a picture's commands besides the cars:
// the engines and awards with their transforms and lights, the turntable's
// shot at a frame, and the matrices they are built from.

#include "assets/menu/readers/turntable.hpp"
#include "core/maths.hpp"
#include "host/menu_scene/car_body_entry.hpp"
#include "host/menu_scene/scene_constants.hpp"
#include "host/menu_scene/scene_draws.hpp"
#include "sim/facts/frame_facts.hpp"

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

// A view's facts as the menus' pages start them: every byte zero, the cars
// and objects at their defaults, the viewport's width and height 1.0.
void resetMenuViewFacts(sim::ViewFacts& facts);
sim::LightFacts lightFactsOf(const LightSet& set);
// The camera at angles a and b and position p, with the constants' view
// angles and clip distances and the cut tag.
sim::CameraFacts cameraFacts(float a, float b, const std::array<float, 3>& p, const MenuSceneConstants& constants,
                             std::int32_t cutTag);
// A car turned about its scaled centre, which lands on p.
void carFacts(float angle, const std::array<float, 4>& p, const CarBodyEntry& body, const LightSet& lights,
              std::int32_t cutTag, sim::CarFacts& car);
// The camera and the cars of a car page; false, the facts untouched, when
// the page has neither a camera of its own nor a camera row.
bool vsCarPageFacts(const ui::menu::kit::CallTrace& trace, const MenuSceneConstants& constants,
                    const std::vector<CarBodyEntry>& bodies, std::int32_t cutTag, sim::ViewFacts& facts);

// The VS car page's row to report when the executable's camera rows were not
// read; none when the page has its own camera or the rows exist.
std::optional<std::uint32_t> missingCameraRow(const ui::menu::kit::CallTrace& trace,
                                              const MenuSceneConstants& constants);

// The turntable's picture: whether it has one, the dissolve's alpha and
// whether the shot being left is drawn as a second picture, and the two
// pictures' view overrides.
struct TurntableResult {
    bool ok = false;
    float blend = 0.0f;
    bool blending = false;
    core::Matrix4 firstView{};
    bool firstViewSet = false;
    core::Matrix4 secondView{};
    bool secondViewSet = false;
};

// The camera circling at the shot state's angles and offset.
sim::CameraFacts orbitCamera(const ShotState& state, const MenuSceneConstants& constants, std::int32_t cutTag);
// The shot state's view override: its angles' rotation over its row, all
// divided by its divisor.
core::Matrix4 shotTransform(const ShotState& state);
// The turntable of the trace's last 0x300 command of mode 1 (the car, from
// the car's shot list) or 2 (the engine, from the engine's): the view
// facts of the shown shot in `a` and, inside two shots' overlap, those of
// the shot being left in `b` when given. Not ok: no turntable picture.
TurntableResult turntableFacts(const ui::menu::kit::CallTrace& trace, const MenuSceneConstants& constants,
                               const assets::TurntablePath& carShots, const assets::TurntablePath& engineShots,
                               std::uint32_t turntableModel, const std::vector<CarBodyEntry>& bodies,
                               std::int32_t cutTag, sim::ViewFacts& a, MenuSceneDraws& draws, sim::ViewFacts* b);

// Clears the model draws, then one per engine command of a loaded engine.
void addEngineDraws(const ui::menu::kit::CallTrace& trace, const MenuSceneConstants& constants,
                    const std::vector<std::uint32_t>& engines, MenuSceneDraws& draws);
// One model draw per award command of a loaded award.
void addAwardDraws(const ui::menu::kit::CallTrace& trace, const MenuSceneConstants& constants,
                   const std::vector<std::uint32_t>& awards, std::uint32_t firstAwardModel, MenuSceneDraws& draws);

} // namespace varnel::host::live
