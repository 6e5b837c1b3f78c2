#include "host/live/runs/device_opening.hpp"

#include "core/contract.hpp"
#include "host/race/run_ray_tracing.hpp"

#include <cstdio>
#include <utility>

namespace varnel::host::live {

namespace {

// The scene's own mip levels: one record per level of every picture.
std::uint64_t sceneMipLevels(const render::Scene& scene) {
    std::uint64_t levels = 0;
    for (const render::SceneTexture& picture : scene.pictures) levels += picture.levels.size();
    return levels;
}

// With ray-traced reflections or texture filtering, the scene's mip levels
// against those the recorder holds on the GPU: a line for each of the two
// that is on, and a contract failure when the counts differ.
void checkMipLevels(const render::SceneDrawer& drawer, const render::FrameRecorder& recorder, bool reflections) {
    const bool filtering = drawer.settings.textureFiltering;
    if (!reflections && !filtering) return;
    const std::uint64_t inScene = sceneMipLevels(drawer.scene);
    const std::uint64_t onGpu = recorder.gpuMipLevels();
    for (const auto& [on, name] :
         {std::pair{reflections, "ray-traced reflections"}, std::pair{filtering, "texture filtering"}})
        if (on)
            std::printf("%s: the scene's pictures hold %llu mip levels on the GPU, %llu in the scene\n", name,
                        static_cast<unsigned long long>(onGpu), static_cast<unsigned long long>(inScene));
    if (inScene != onGpu)
        core::contractViolated("the scene was uploaded before its mip levels (ray-traced reflections, texture "
                               "filtering) were made");
}

} // namespace

core::Outcome<core::Done> openDeviceAndRecorder(const RaceOptions& options, const DeviceOpening& opening,
                                                DeviceAndRecorder& opened) {
    using Step = core::Outcome<core::Done>;
    auto device = openRunDevice(options, opening.hooks, opening.queued);
    if (!device.ok) return Step::passOn(device);
    opened.device = std::move(device.value);
    rhi::Device& gpu = *opened.device;

    const auto target = opening.makeTarget(gpu);
    if (!target.ok) return Step::passOn(target);
    const RecorderScene& drawn = target.value;

    RtWorld world;
    if (drawn.race != nullptr) {
        const TextureEncoding encoding{gpu.supportsFormat(rhi::Format::BC7, rhi::FormatSampled), opening.encoder};
        auto made = setUpRayTracing(*drawn.race, gpu.features().rayTracing, opening.mustReproduce, encoding);
        if (!made.ok) return Step::passOn(made);
        world = std::move(made.value);
    }

    opened.asked = static_cast<render::AntiAliasing>(options.playedAntiAliasing());
    if (drawn.race != nullptr)
        opened.recorder.emplace(gpu, drawn.race->scene, drawn.race->hudArt.pictures, drawn.width, drawn.height,
                                *opening.clock, opened.asked, 2, nullptr);
    else
        opened.recorder.emplace(gpu, *drawn.scene, drawn.sheets, drawn.width, drawn.height, *opening.clock,
                                opened.asked, 2, drawn.pool);
    render::FrameRecorder& recorder = *opened.recorder;
    if (drawn.race != nullptr) startRayTracing(recorder, drawn.race->scene, world, opening.materials);
    if (opening.sceneParts) recorder.setPartPlan(*opening.sceneParts, options.scenePartWeight);
    if (opening.fitViews) opening.fitViews(recorder);

    if (drawn.race != nullptr) {
        checkMipLevels(*drawn.race, recorder, world.flags.reflections);
        drawn.race->clearDrawLists();
    }
    return core::Done{};
}

void printAntiAliasingLine(const DeviceAndRecorder& opened, std::uint8_t askedKind, bool sayInForce) {
    const render::FrameRecorder& recorder = *opened.recorder;
    if (recorder.antiAliasing() != opened.asked)
        std::printf("anti-aliasing: %s was asked for and is not available (%s): the own TAA is used\n",
                    antiAliasingName(askedKind), recorder.antiAliasingNote().c_str());
    else if (sayInForce && opened.asked != render::AntiAliasing::taa)
        std::printf("anti-aliasing: %s\n", antiAliasingName(askedKind));
}

} // namespace varnel::host::live
