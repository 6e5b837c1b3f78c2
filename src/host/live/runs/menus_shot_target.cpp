/*
 * Opens a device without a window and turns one menus picture at a time into a PNG and a pixel
 * hash. The factory at the end fills the members in dependency order, and `shoot` then builds the
 * layer, draws, waits and reads back. `buildLayer` and `shoot` share the one `layer_`, so a layer
 * handed out by either is overwritten by the next call.
 */
#include "host/live/runs/menus_shot_target.hpp"

#include "flow/menu_setup.hpp"
#include "render/compress/device_texture_encoder.hpp"

#include <utility>

namespace varnel::host::live {

// Defined here because the header only forward-declares DeviceTextureEncoder, and deleting it
// through its unique_ptr needs the full type.
MenusShotTarget::~MenusShotTarget() = default;

float MenusShotTarget::layerWidth() const {
    return render::menu::menuLayerWidth(target_->desc().width, target_->desc().height);
}

const render::menu::MenuLayerResult& MenusShotTarget::buildLayer(const MenuScenePicture& picture) {
    const float width = layerWidth();
    if (picture.trace != nullptr && picture.art != nullptr)
        picture.art->buildLayer(layer_, *picture.trace, width);
    else
        layer_.reset(width);
    return layer_;
}

core::Outcome<MenuShot> MenusShotTarget::shoot(const MenuScenePicture& picture, const std::string& path) {
    using Result = core::Outcome<MenuShot>;
    const render::menu::MenuLayerResult& layer = buildLayer(picture);
    const auto drawn = painter_->draw(picture, layer, *target_, rhi::UseCopySource, true);
    if (!drawn.ok) return Result::passOn(drawn);
    // The draw has to be finished on the device before the target's pixels are read back.
    device_->waitIdle(device_->signal());
    const rhi::TextureDesc& d = target_->desc();
    const auto hash = writer_.write(*device_, *target_, d.width, d.height, path);
    if (!hash.ok) return Result::passOn(hash);
    return MenuShot{hash.value, &layer_};
}

core::Outcome<std::unique_ptr<MenusShotTarget>> menusShotTarget(const RaceOptions& options, const MenuAssets& assets,
                                                                bool holdForBuilds, bool sizedPainter) {
    using Result = core::Outcome<std::unique_ptr<MenusShotTarget>>;
    auto made = std::make_unique<MenusShotTarget>();
    MenusShotTarget& t = *made;
    auto device = openRunDevice(options, DllFolderHooks{});
    if (!device.ok) return Result::passOn(device);
    t.device_ = std::move(device.value);
    t.guard_.emplace(*t.device_, false);

    t.target_ = makeRunTarget(*t.device_, options.width, options.height, "menus shot target");

    // The painter is given `recorder_` and `clock_`, so the recorder comes first. Both live in the
    // heap object, so moving `made` out at the end leaves their addresses unchanged.
    t.recorder_ = render::makeMenuRecorder(*t.device_, assets.pictures.pictures, 1);
    auto painter =
        makeMenuScenePainter(*t.device_, assets, t.recorder_, t.clock_, static_cast<std::int32_t>(options.threads),
                             options.playedAntiAliasing(), holdForBuilds, sizedPainter ? options.width : 0,
                             sizedPainter ? options.height : 0);
    if (!painter.ok) return Result::passOn(painter);
    t.painter_ = std::move(painter.value);

    MenuScenePainter& p = *t.painter_;
    p.setTextureFiltering(options.textureFiltering);
    if (options.textureCompression) {
        // The painter gets a bare pointer; it stays good because `encoder_` is declared before
        // `painter_` and so is destroyed after it.
        t.encoder_ = std::make_unique<render::DeviceTextureEncoder>(options.adapter);
        p.setTextureCompression(true, t.encoder_.get());
    }
    if (options.sceneParts) p.setPartPlan(*options.sceneParts, options.scenePartWeight);
    return Result(std::move(made));
}

} // namespace varnel::host::live
