#include "host/menu_scene/menu_scene_painter.hpp"

#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace varnel::host::live {

namespace {

std::string widthText(float width) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(width));
    return text;
}

} // namespace

MenuScenePainter::MenuScenePainter(rhi::Device& device, const MenuAssets& assets, RecorderHolder& recorder,
                                   const core::Clock& clock, std::int32_t threads, std::uint8_t antiAliasing,
                                   bool waitMode)
    : device_(device), assets_(assets), menuRecorder_(recorder), clock_(clock), threads_(threads), waitMode_(waitMode),
      antiAliasing_(antiAliasing) {
    rows_.fill(-1);
}

std::int32_t MenuScenePainter::carShown(std::int32_t row, std::int32_t car) const {
    if (row < 0 || row >= static_cast<std::int32_t>(rows_.size())) return 2;
    const std::int32_t entry = rows_[static_cast<std::size_t>(row)];
    if (entry == -2) return 2;
    return entry == car ? 1 : 0;
}

core::Outcome<std::uint64_t> MenuScenePainter::draw(const MenuScenePicture& picture,
                                                    const render::menu::MenuLayerResult& layer, rhi::Texture& output,
                                                    std::uint32_t finalUse, bool fresh) {
    const LayerSource source = [&layer]() -> const render::menu::MenuLayerResult& { return layer; };
    return drawFrom(picture, source, output, finalUse, fresh);
}

core::Outcome<std::uint64_t> MenuScenePainter::drawFrom(const MenuScenePicture&, const LayerSource& layer,
                                                        rhi::Texture& output, std::uint32_t finalUse, bool fresh) {
    using Fenced = core::Outcome<std::uint64_t>;
    lastFrameValid_ = false;
    // No scene is built yet: the picture is the layer alone.
    render::MenuRecorder* recorder = menuRecorder_.get();
    if (recorder == nullptr) return Fenced::failure("the menus' 3D scene: there is no menu recorder to draw the layer");
    const auto checked = checkLayerWidth(layer, output);
    if (!checked.ok) return Fenced::passOn(checked);
    return render::recordMenuLayer(*recorder, *checked.value, bindings_, fresh, true, output, finalUse);
}

core::Outcome<const render::menu::MenuLayerResult*>
MenuScenePainter::checkLayerWidth(const LayerSource& layer, const rhi::Texture& output) const {
    using Result = core::Outcome<const render::menu::MenuLayerResult*>;
    const float needed = render::menu::menuLayerWidth(output.desc().width, output.desc().height);
    const render::menu::MenuLayerResult& built = layer();
    const float width = built.layer.width;
    if (std::isnan(width) || std::isnan(needed) || width != needed)
        return Result::failure("the menus' 3D scene: the layer was built for a width of " + widthText(width) +
                               ", the output needs " + widthText(needed));
    return Result(&built);
}

void MenuScenePainter::setPartPlan(std::uint32_t maxParts, std::uint32_t commandsPerPart) {
    maxParts_ = maxParts;
    commandsPerPart_ = commandsPerPart;
}

void MenuScenePainter::sharePool(std::shared_ptr<render::FrameTargetPool> pool) { pool_ = std::move(pool); }

core::Outcome<core::Done> MenuScenePainter::dropSets() { return core::Done{}; }

core::Outcome<std::unique_ptr<MenuScenePainter>> makeMenuScenePainter(rhi::Device& device, const MenuAssets& assets,
                                                                      MenuScenePainter::RecorderHolder& recorder,
                                                                      const core::Clock& clock, std::int32_t threads,
                                                                      std::uint8_t antiAliasing, bool waitMode,
                                                                      std::uint32_t, std::uint32_t) {
    return std::make_unique<MenuScenePainter>(device, assets, recorder, clock, threads, antiAliasing, waitMode);
}

} // namespace varnel::host::live
