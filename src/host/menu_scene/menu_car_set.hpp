#pragma once
// A menus' car set: everything one car plan names, read from the disc and
// the executable into a course view of its own and turned into the
// renderer's scene inside a scene drawer. Built on a background task; the
// drawer's scene is staged and uploaded later by the painter.

#include "assets/course/course_view.hpp"
#include "assets/course/model_families.hpp"
#include "assets/menu/readers/turntable.hpp"
#include "core/outcome.hpp"
#include "host/menu_scene/car_body_entry.hpp"
#include "host/menu_scene/car_plan.hpp"
#include "host/menu_scene/menu_platform.hpp"
#include "render/frame/scene_drawer.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render {
struct Settings;
}

namespace varnel::host::live {

// Freed in reverse order of the fields: the drawer first, then the
// platform, then the lists.
struct MenuCarSet {
    MenuCarPlan plan;
    std::vector<CarBodyEntry> bodies;   // one a car of the plan, in plan order
    std::vector<std::uint32_t> engines; // the i-th is model family i
    std::vector<std::uint32_t> awards;
    std::uint32_t firstAwardModel = 0;
    assets::TurntablePath turntableShots;       // with its switch track
    assets::TurntablePath turntableEngineShots; // without
    std::uint32_t turntableModel = 0;
    bool hasTurntable = false;
    MenuPlatform platform;
    std::unique_ptr<render::SceneDrawer> drawer;
};

// The whole set or the first failure; never a part of one.
core::Outcome<std::unique_ptr<MenuCarSet>>
buildMenuCarSet(assets::GameFiles& game, const assets::ExecutableImage& image,
                const std::vector<std::uint32_t>& colours, const MenuCarPlan& plan, const render::Settings& settings,
                std::int32_t workers, const render::CompressionDevice& compression);

// The steps of the build, in the order it runs them; each fills the set and
// the course view.
core::Outcome<core::Done> loadMenuCars(MenuCarSet& set, assets::GameFiles& game, const assets::ExecutableImage& image,
                                       std::int32_t workers, assets::CourseView& view);
core::Outcome<core::Done> loadMenuEngines(MenuCarSet& set, assets::GameFiles& game, std::int32_t workers,
                                          assets::CourseView& view);
core::Outcome<core::Done> loadMenuTurntable(MenuCarSet& set, assets::GameFiles& game, std::int32_t workers,
                                            assets::CourseView& view);
core::Outcome<core::Done> loadMenuAwards(MenuCarSet& set, assets::GameFiles& game, std::int32_t workers,
                                         assets::CourseView& view);

// A drawer over a course view with nothing in it, for the pictures no set
// is ready for.
core::Outcome<std::unique_ptr<render::SceneDrawer>> makeEmptyMenuScene(const render::Settings& settings);

// A menus' model as the renderer takes it: its parts and pictures, shown.
assets::RenderMenuModel renderMenuModelOf(assets::MenuModel&& model);

} // namespace varnel::host::live
