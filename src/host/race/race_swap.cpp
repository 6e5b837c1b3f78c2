/*
 * Loads a race, sets up its ray tracing and stages its scene on a background task, then uploads
 * the scene step by step as the caller polls, and finally hands the race over. The expected order
 * is launch, then ready once per frame, then take. The collected load waits in kept_ between
 * polls, and a failed load travels the same way, so its error comes out of take. Results that are
 * dropped go through load_.freeLater instead of being destroyed in place.
 */
#include "host/race/race_swap.hpp"

#include "host/race/run_ray_tracing.hpp"

#include "render/frame/scene_drawer.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace varnel::host {

namespace {

using Loaded = RaceSwap::Loaded;

// Runs on the load's own task and turns exceptions into a failed outcome. A cancel raised while
// the loader runs takes effect once it returns, before any device work; the second check covers
// one raised during staging. The gpu is touched only for a race that has a drawer.
core::Outcome<Loaded> swapJob(const RaceSwap::Loader& loader, SceneGpu* gpu, bool reproducible,
                              const std::atomic<bool>& cancel) {
    try {
        auto loaded = loader();
        if (!loaded.ok) return core::Outcome<Loaded>::passOn(loaded);
        std::unique_ptr<PreparedRace> race = std::move(loaded.value);
        if (cancel.load()) return core::Outcome<Loaded>::failure("dropped");
        if (race->drawer != nullptr) {
            const auto rayTracing = setUpRayTracing(*race->drawer, gpu->deviceFlag(), reproducible, gpu->makeBuffer());
            if (!rayTracing.ok) return core::Outcome<Loaded>::passOn(rayTracing);
        }
        // Staging has to follow the ray-tracing step, which first settles the drawer's lighting
        // and textures.
        std::unique_ptr<PreparedScene> scene = race->drawer != nullptr ? gpu->stage(*race->drawer) : nullptr;
        if (cancel.load()) return core::Outcome<Loaded>::failure("dropped");
        return Loaded{std::move(race), std::move(scene)};
    } catch (...) {
        return core::failureFromCurrentException<Loaded>();
    }
}

} // namespace

core::Outcome<core::Done> setUpRayTracing(render::SceneDrawer& drawer, std::uint8_t deviceFlag, bool reproducible,
                                          const std::shared_ptr<DeviceBuffer>&) {
    const auto world = live::setUpRayTracing(drawer, deviceFlag != 0, reproducible, live::TextureEncoding{});
    if (!world.ok) return core::Outcome<core::Done>::passOn(world);
    return core::Done{};
}

void RaceSwap::dropKept() {
    if (kept_) load_.freeLater(std::move(*kept_));
    kept_.reset();
}

void RaceSwap::launch(Loader loader) {
    dropKept();
    active_ = true;
    polls_ = 0;
    lastUpload_ = false;
    SceneGpu* gpu = sceneGpu_;
    const bool reproducible = reproducible_;
    load_.launch([loader = std::move(loader), gpu, reproducible](const std::atomic<bool>& cancel) {
        return swapJob(loader, gpu, reproducible, cancel);
    });
}

bool RaceSwap::ready(std::uint32_t spread) {
    if (!active_) return true;
    if (!load_.hasLoad() && !kept_) return true;
    ++polls_;
    if (!kept_) {
        load_.collectFreed();
        if (!load_.hasLoad()) return !interactive_;
        if (!load_.ready()) return !interactive_;
        kept_.emplace(load_.take());
    }
    if (!kept_->ok) return true;
    if (kept_->value.scene != nullptr) {
        // polls_ counts from launch, including polls spent waiting for the load. With spread 20,
        // polls up to 20 pass 20 - 16 = 4; from poll 21 an interactive swap passes 0, so
        // everything left goes up at once. A spread of 16 or less passes 1 until it is used up.
        std::uint32_t budget = 1;
        if (interactive_ && polls_ > spread)
            budget = 0;
        else if (polls_ <= spread)
            budget = std::max<std::uint32_t>(spread > 16 ? spread - 16 : 0, 1);
        try {
            lastUpload_ = sceneGpu_->uploadStep(*kept_->value.scene, budget);
        } catch (const core::DeviceLostError&) {
            dropKept();
            throw;
        } catch (...) {
            // The failure is captured before the race is dropped, then put in its place, so ready
            // answers true and take reports the error.
            auto failed = core::failureFromCurrentException<Loaded>();
            dropKept();
            kept_.emplace(std::move(failed));
            return true;
        }
    } else {
        lastUpload_ = true;
    }
    if (!interactive_) return true;
    return lastUpload_;
}

core::Outcome<std::unique_ptr<PreparedRace>> RaceSwap::take(std::uint32_t width, std::uint32_t height) {
    using Result = core::Outcome<std::unique_ptr<PreparedRace>>;
    if (!active_) return std::unique_ptr<PreparedRace>{};
    // Cleared before anything can fail, so a failed take also leaves the swap idle.
    active_ = false;
    if (!kept_) {
        if (!load_.hasLoad()) return std::unique_ptr<PreparedRace>{};
        // Reached when no poll has collected the load, as a non-interactive caller may do; this
        // waits for it.
        kept_.emplace(load_.take());
    }
    core::Outcome<Loaded> taken = std::move(*kept_);
    kept_.reset();
    if (!taken.ok) return Result::passOn(taken);
    Loaded loaded = std::move(taken.value);
    try {
        if (loaded.race->drawer != nullptr) loaded.race->drawer->setOutputSize(width, height);
        if (loaded.scene != nullptr) sceneGpu_->setScene(std::move(loaded.scene));
        if (loaded.race->session != nullptr) {
            const int mode = sim::raceModeFromHub(loaded.race->session->state());
            std::array<render::PixelRect, 2> rects{};
            const std::uint32_t views = sim::twoPlayerViewports(mode, static_cast<std::int32_t>(width),
                                                                static_cast<std::int32_t>(height), rects);
            if (views > 0) sceneGpu_->sizeViews(std::span<const render::PixelRect>(rects.data(), views));
        }
    } catch (const core::DeviceLostError&) {
        load_.freeLater(std::move(loaded));
        throw;
    } catch (...) {
        auto failed = core::failureFromCurrentException<std::unique_ptr<PreparedRace>>();
        load_.freeLater(std::move(loaded));
        return failed;
    }
    if (loaded.race->drawer != nullptr) loaded.race->drawer->clearDrawLists();
    if (loaded.scene != nullptr) load_.freeLater(std::move(loaded.scene));
    return std::move(loaded.race);
}

// Leaves the swap active with nothing loaded, so ready answers true and take returns a null race
// without an error.
void RaceSwap::keep() {
    load_.abandon();
    dropKept();
    active_ = true;
}

void RaceSwap::abandon() {
    load_.abandon();
    dropKept();
    active_ = false;
    polls_ = 0;
    lastUpload_ = false;
}

} // namespace varnel::host
