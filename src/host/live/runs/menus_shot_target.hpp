#pragma once
// The menus shot target: where the menus' shots draw a menus picture the
// way the window does, offscreen and one picture at a time. The picture's
// 2D layer is built from its call trace with its art set, the menus' scene
// painter draws the scene and the layer into an RGBA8 target of the run's
// size, and the target is read back, written as a PNG and its pixels
// hashed.

#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/shots.hpp"
#include "host/menu_scene/menu_scene_painter.hpp"
#include "host/race/frame_sink.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/menus/menu_recorder.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace varnel::render {
class DeviceTextureEncoder;
}

namespace varnel::host {
struct MenuAssets;
}

namespace varnel::host::live {

// One drawn picture: its pixel hash and the layer it was drawn with (the
// target's, valid until its next shot).
struct MenuShot {
    std::uint64_t pixelHash = 0;
    const render::menu::MenuLayerResult* layer = nullptr;
};

class MenusShotTarget {
public:
    // Use menusShotTarget.
    MenusShotTarget() = default;
    ~MenusShotTarget();
    MenusShotTarget(const MenusShotTarget&) = delete;
    MenusShotTarget& operator=(const MenusShotTarget&) = delete;

    // Builds the picture's layer at the target's layer width, draws it with
    // the painter, waits for the device, and writes the read-back rows to
    // `path`; the pixel hash is of those rows (not of the file). A failed
    // write fails after the picture was drawn.
    core::Outcome<MenuShot> shoot(const MenuScenePicture& picture, const std::string& path);
    // The layer at the target's width, built from the picture (an empty one
    // without its trace or art set): the same build `shoot` draws.
    const render::menu::MenuLayerResult& buildLayer(const MenuScenePicture& picture);

    rhi::Device& device() const { return *device_; }
    rhi::Texture& target() const { return *target_; }
    render::MenuRecorder& recorder() const { return *recorder_; }
    MenuScenePainter& painter() const { return *painter_; }
    float layerWidth() const;

private:
    friend core::Outcome<std::unique_ptr<MenusShotTarget>> menusShotTarget(const RaceOptions&, const MenuAssets&, bool,
                                                                           bool);
    // Destroyed last to first: the guard's wait, the read-back, the
    // painter, the recorder, the target, the device, the encoder.
    std::unique_ptr<render::DeviceTextureEncoder> encoder_;
    std::unique_ptr<rhi::Device> device_;
    std::shared_ptr<rhi::Texture> target_;
    SteadyClock clock_;
    std::unique_ptr<render::MenuRecorder> recorder_;
    std::unique_ptr<MenuScenePainter> painter_;
    PictureWriter writer_;
    std::optional<DebugReportGuard> guard_;
    render::menu::MenuLayerResult layer_;
};

// Opens the run's device and makes the target of the options' size, the
// menu recorder over the menus' sheets and the painter (holding every
// picture until its scene is built when `holdForBuilds`; made for the
// options' size when `sizedPainter`, else for none yet).
core::Outcome<std::unique_ptr<MenusShotTarget>> menusShotTarget(const RaceOptions& options, const MenuAssets& assets,
                                                                bool holdForBuilds, bool sizedPainter);

} // namespace varnel::host::live
