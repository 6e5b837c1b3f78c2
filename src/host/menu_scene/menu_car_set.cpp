/*
 * Builds one car set for the menus and puts a scene drawer over it. buildMenuCarSet runs the steps
 * in a fixed order over one set and one course view: the platform, the cars, the engines, the
 * turntable, then the awards. The model steps append to the same view.menuModels list and the set
 * remembers positions in that list, so their order decides which index each model gets. The drawer
 * is made last, once the view is full, and the first step that fails ends the build.
 */
#include "host/menu_scene/menu_car_set.hpp"

#include "assets/course/course_pack.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/model/car_pictures.hpp"
#include "host/menu_scene/car_requests.hpp"
#include "render/settings/settings.hpp"

#include <string>

namespace varnel::host::live {

using core::Done;
using core::Outcome;

namespace {

std::string num(std::uint32_t v) { return std::to_string(v); }

// The model readers get at least one thread: 0 and -3 both become 1, while 4 stays 4.
std::uint32_t threadsOf(std::int32_t workers) { return workers > 0 ? static_cast<std::uint32_t>(workers) : 1u; }

Outcome<std::unique_ptr<render::SceneDrawer>> drawerOver(const assets::CourseView& view,
                                                         const render::Settings& settings) {
    return render::makeSceneDrawer(view, assets::RaceHud{}, settings, 0, true, nullptr);
}

} // namespace

// Takes the model apart: the parts and each texture are moved out, so the caller's model is spent
// afterwards. Keys are copied because the map hands them out as const.
assets::RenderMenuModel renderMenuModelOf(assets::MenuModel&& model) {
    assets::RenderMenuModel out;
    out.parts = std::move(model.parts);
    for (auto& [key, texture] : model.textures) out.textures.emplace(key, std::move(texture));
    out.base = 1;
    return out;
}

// Reads the course pack of the plan's group first, because the car models are read with that
// pack's colour table. The requests then drive both loops, so lineUp and set.bodies keep the same
// order and the i-th body belongs to the i-th requested car.
Outcome<Done> loadMenuCars(MenuCarSet& set, assets::GameFiles& game, const assets::ExecutableImage& image,
                           std::int32_t workers, assets::CourseView& view) {
    const assets::ReleaseRow& row = *game.release;
    const std::string packText = "the course pack of group " + num(set.plan.group);
    // The first entry is widened to 64 bits before the group is added, so the sum cannot wrap at
    // 32 bits.
    auto bytes = game.archive->readUnpacked(std::uint64_t{row.coursePackFirstEntry} + set.plan.group);
    if (!bytes.ok) return Outcome<Done>::wrap(packText, bytes);
    auto pack = assets::readCoursePack(bytes.value, static_cast<int>(set.plan.group));
    if (!pack.ok) return Outcome<Done>::wrap(packText, pack);

    auto requests = menuCarRequests(set.plan, image, row);
    if (!requests.ok) return Outcome<Done>::passOn(requests);
    std::vector<assets::LineUpEntry> lineUp;
    lineUp.reserve(requests.value.size());
    for (const CarRequest& r : requests.value) lineUp.push_back(lineUpEntryOf(r));
    auto cars = assets::readCarModels(game, image, &pack.value.colourTable, lineUp, workers, view.cars);
    if (!cars.ok) return Outcome<Done>::wrap("the cars", cars);

    set.bodies.reserve(requests.value.size());
    for (const CarRequest& r : requests.value) {
        auto body = readCarBodyMeasures(game, r.model);
        if (!body.ok) return Outcome<Done>::passOn(body);
        set.bodies.push_back(body.value);
    }
    return Done{};
}

// Must run while view.menuModels is still empty: engine i of the plan is expected at index i of
// that list, and set.engines is filled in step with it. A failure names the engine and keeps the
// reader's error kind.
Outcome<Done> loadMenuEngines(MenuCarSet& set, assets::GameFiles& game, std::int32_t workers,
                              assets::CourseView& view) {
    const assets::ReleaseRow& row = *game.release;
    for (const std::uint32_t v : set.plan.engines) {
        auto bytes = game.archive->readUnpacked(std::uint64_t{row.menuEngineFirstEntry} + v);
        if (!bytes.ok) return Outcome<Done>::wrap("the file of menu engine " + num(v), bytes);
        auto model = assets::readModelFamilyHeader(bytes.value, threadsOf(workers));
        if (!model.ok) return Outcome<Done>::failure(model.error + " (engine " + num(v) + ")", model.kind);
        view.menuModels.push_back(renderMenuModelOf(std::move(model.value)));
        set.engines.push_back(v);
    }
    return Done{};
}

// Does nothing when the plan has no turntable, which leaves hasTurntable false. Otherwise both
// shot paths and the engine model are read before the set is touched. Model families sit two
// entries apart, so engine 3 is read from the first entry plus 6.
Outcome<Done> loadMenuTurntable(MenuCarSet& set, assets::GameFiles& game, std::int32_t workers,
                                assets::CourseView& view) {
    if (!set.plan.turntable) return Done{};
    const assets::ReleaseRow& row = *game.release;
    const std::uint32_t s = set.plan.turntable->shots;
    const std::uint32_t e = set.plan.turntable->engine;
    auto shots = assets::readTurntableShots(game, row.turntableCarPathFirst + s, true);
    if (!shots.ok) return Outcome<Done>::passOn(shots);
    auto engineShots = assets::readTurntableShots(game, row.turntableEnginePathFirst + e, false);
    if (!engineShots.ok) return Outcome<Done>::passOn(engineShots);
    auto model = assets::readModelFamily(game, row.turntableFamilyFirstEntry + 2 * e, threadsOf(workers));
    if (!model.ok) return Outcome<Done>::failure(model.error + " (the turntable's engine " + num(e) + ")", model.kind);

    set.turntableShots = std::move(shots.value);
    set.turntableEngineShots = std::move(engineShots.value);
    // The index is taken before the push, so it is the place the model is about to get: after two
    // engines the turntable's model is number 2.
    set.turntableModel = static_cast<std::uint32_t>(view.menuModels.size());
    set.hasTurntable = true;
    view.menuModels.push_back(renderMenuModelOf(std::move(model.value)));
    return assets::readSweepPicture(game, view.sweepPicture);
}

// Award models follow whatever the earlier steps appended, so firstAwardModel is noted before the
// loop. With two engines and a turntable it is 3, and award i of the set is model 3 + i. With no
// awards it equals the list's size and points at no model.
Outcome<Done> loadMenuAwards(MenuCarSet& set, assets::GameFiles& game, std::int32_t workers, assets::CourseView& view) {
    const assets::ReleaseRow& row = *game.release;
    set.firstAwardModel = static_cast<std::uint32_t>(view.menuModels.size());
    for (const std::uint32_t d : set.plan.awards) {
        auto model = assets::readModelFamily(game, row.menuCarFamilyFirstEntry + 2 * d, threadsOf(workers));
        if (!model.ok) return Outcome<Done>::failure(model.error + " (award " + num(d) + ")", model.kind);
        view.menuModels.push_back(renderMenuModelOf(std::move(model.value)));
        set.awards.push_back(d);
    }
    return Done{};
}

Outcome<std::unique_ptr<MenuCarSet>> buildMenuCarSet(assets::GameFiles& game, const assets::ExecutableImage& image,
                                                     const std::vector<std::uint32_t>& colours, const MenuCarPlan& plan,
                                                     const render::Settings& settings, std::int32_t workers,
                                                     const render::CompressionDevice& compression) {
    using Result = Outcome<std::unique_ptr<MenuCarSet>>;
    // Exceptions end here as a failed outcome, so a caller sees one kind of failure. The
    // half-filled set is owned by the unique_ptr and is freed on each early return.
    try {
        auto set = std::make_unique<MenuCarSet>();
        set->plan = plan;
        auto platform = loadMenuPlatform(game, image, colours);
        if (!platform.ok) return Result::passOn(platform);
        set->platform = std::move(platform.value);

        // The view lives only for this call; what outlasts it is the set with its drawer. The
        // platform has to be loaded before this point because its geometry and glow are handed to
        // the view here.
        assets::CourseView view;
        view.floorTileGeometry = set->platform.platformMesh;
        view.platformGeometry = set->platform.floorGrid;
        view.platformPicture = set->platform.glow;

        auto reflections = assets::readMenuReflections(game, view.menuReflections);
        if (!reflections.ok) return Result::wrap("the menus' reflection maps", reflections);

        if (auto step = loadMenuCars(*set, game, image, workers, view); !step.ok) return Result::passOn(step);
        if (auto step = loadMenuEngines(*set, game, workers, view); !step.ok) return Result::passOn(step);
        if (auto step = loadMenuTurntable(*set, game, workers, view); !step.ok) return Result::passOn(step);
        if (auto step = loadMenuAwards(*set, game, workers, view); !step.ok) return Result::passOn(step);

        auto drawer = drawerOver(view, settings);
        if (!drawer.ok) return Result::passOn(drawer);
        set->drawer = std::move(drawer.value);
        set->drawer->filterTextures();
        set->drawer->compressTextures(compression);
        return set;
    } catch (...) {
        return core::failureFromCurrentException<std::unique_ptr<MenuCarSet>>();
    }
}

// Uses the same drawer settings as a full set, but over a default view. makeRecorder in the
// painter uses it to get a recorder before a car set exists.
Outcome<std::unique_ptr<render::SceneDrawer>> makeEmptyMenuScene(const render::Settings& settings) {
    const assets::CourseView view;
    return drawerOver(view, settings);
}

} // namespace varnel::host::live
