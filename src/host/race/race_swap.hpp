#pragma once
// The next race loaded in the background while the current one goes on, its
// scene staged and uploaded over the loop's frames, and handed over on the
// loop thread. Dropped loads and results are destroyed on tasks of their
// own, never on the loop thread.

#include "core/background_load.hpp"
#include "core/outcome.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/scene_gpu.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace varnel::host {

// Turns on a race's ray-traced effects before its scene is staged; refuses
// what a reproducible run cannot keep: the runs' set-up step
// (live::setUpRayTracing) with no texture encoder.
core::Outcome<core::Done> setUpRayTracing(render::SceneDrawer& drawer, std::uint8_t deviceFlag, bool reproducible,
                                          const std::shared_ptr<DeviceBuffer>& buffer);

class RaceSwap {
public:
    struct Loaded {
        std::unique_ptr<PreparedRace> race;
        std::unique_ptr<PreparedScene> scene;
    };
    using Loader = std::function<core::Outcome<std::unique_ptr<PreparedRace>>()>;

    // `interactive`: ready reports a load only once its scene is uploaded;
    // otherwise ready always answers true and take waits for the load.
    RaceSwap(SceneGpu* sceneGpu, bool interactive, bool reproducible)
        : sceneGpu_(sceneGpu), interactive_(interactive), reproducible_(reproducible) {}

    void launch(Loader loader);
    bool ready(std::uint32_t spread);
    // No race when there was nothing to swap in (idle, or kept).
    core::Outcome<std::unique_ptr<PreparedRace>> take(std::uint32_t width, std::uint32_t height);
    void keep();
    void abandon();
    template <class U> void freeLater(U value) { load_.freeLater(std::move(value)); }

    bool active() const { return active_; }
    std::uint32_t polls() const { return polls_; }

private:
    void dropKept();

    SceneGpu* sceneGpu_;
    bool interactive_;
    bool reproducible_;
    bool active_ = false;
    std::optional<core::Outcome<Loaded>> kept_;
    std::uint32_t polls_ = 0;
    bool lastUpload_ = false;
    BackgroundLoad<Loaded> load_;
};

} // namespace varnel::host
