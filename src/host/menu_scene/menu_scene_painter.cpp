#include "host/menu_scene/menu_scene_painter.hpp"

#include "assets/game/game_files.hpp"
#include "flow/menu_setup.hpp"
#include "host/menu_scene/menu_car_set.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"
#include "render/post/anti_aliasing.hpp"
#include "render/settings/settings.hpp"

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

// The recorder's settings for a size: no ray tracing, filtering or
// compression; the scene's own pictures are made with the set's settings.
render::Settings recorderSettings(std::uint32_t width, std::uint32_t height) {
    render::Settings s;
    s.width = width;
    s.height = height;
    s.taa = true;
    s.jitter = true;
    s.jitterPhases = 8;
    s.screenFillZoom = 1.0f;
    s.screenFillLine = 224.0f;
    return s;
}

} // namespace

MenuGate menuGateOf(const ShownSet& shown, const std::optional<MenuCarPlan>& wanted,
                    const std::optional<MenuCarPlan>& failedPlan) {
    MenuGate gate;
    const bool failedMatch = failedPlan && wanted && samePlanBase(*failedPlan, *wanted);
    const bool ready = shown.plan != nullptr && shown.settled && wanted && samePlanBase(*shown.plan, *wanted);
    if (failedMatch)
        gate.readiness = 2;
    else if (ready && planCovers(*shown.plan, *wanted))
        gate.readiness = 1;
    for (std::size_t i = 0; i < gate.rows.size(); ++i) {
        if (failedMatch)
            gate.rows[i] = -2;
        else if (!ready)
            gate.rows[i] = -1;
        else
            gate.rows[i] = i < shown.bodies.size() ? shown.bodies[i].model : -2;
    }
    return gate;
}

MenuScenePainter::MenuScenePainter(rhi::Device& device, const MenuAssets& assets, RecorderHolder& recorder,
                                   const core::Clock& clock, std::int32_t threads, std::uint8_t antiAliasing,
                                   bool waitMode, MenuSceneConstants constants)
    : device_(device), assets_(assets), menuRecorder_(recorder), clock_(clock), threads_(threads), waitMode_(waitMode),
      antiAliasing_(antiAliasing), constants_(std::move(constants)) {
    gate_.rows.fill(-1);
}

MenuScenePainter::~MenuScenePainter() = default;

std::unique_ptr<render::FrameRecorder> MenuScenePainter::makeRecorder(std::uint32_t width, std::uint32_t height) {
    try {
        const render::Settings settings = recorderSettings(width, height);
        auto drawer = makeEmptyMenuScene(settings);
        if (!drawer.ok) return nullptr;
        auto recorder = std::make_unique<render::FrameRecorder>(
            device_, drawer.value->scene, drawer.value->hudArt.pictures, width, height, clock_,
            static_cast<render::AntiAliasing>(antiAliasing_), 2, pool_);
        applyPartPlan(*recorder);
        return recorder;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "menus: the 3D scene's recorder could not be made: %s\n", e.what());
        return nullptr;
    }
}

void MenuScenePainter::installRecorder(std::unique_ptr<render::FrameRecorder> recorder) {
    recorder_ = std::move(recorder);
}

void MenuScenePainter::applyPartPlan(render::FrameRecorder& recorder) const {
    recorder.setPartPlan(maxParts_, commandsPerPart_);
    if (pool_) recorder.shareTargets(pool_);
}

std::int32_t MenuScenePainter::carShown(std::int32_t row, std::int32_t car) const {
    if (row < 0 || row >= static_cast<std::int32_t>(gate_.rows.size())) return 2;
    const std::int32_t entry = gate_.rows[static_cast<std::size_t>(row)];
    if (entry == -2) return 2;
    return entry == car ? 1 : 0;
}

core::Outcome<std::uint64_t> MenuScenePainter::draw(const MenuScenePicture& picture,
                                                    const render::menu::MenuLayerResult& layer, rhi::Texture& output,
                                                    std::uint32_t finalUse, bool fresh) {
    const LayerSource source = [&layer]() -> const render::menu::MenuLayerResult& { return layer; };
    return drawFrom(picture, source, output, finalUse, fresh);
}

core::Outcome<std::uint64_t> MenuScenePainter::drawFrom(const MenuScenePicture& picture, const LayerSource& layer,
                                                        rhi::Texture& output, std::uint32_t finalUse, bool fresh) {
    using Fenced = core::Outcome<std::uint64_t>;
    lastFrameValid_ = false;
    const std::optional<MenuCarPlan> wanted =
        picture.trace != nullptr ? menuPlanFromTrace(*picture.trace, planMemory_) : std::nullopt;
    // No car set is built yet: nothing is shown, and the picture is the layer alone.
    gate_ = menuGateOf(ShownSet{}, wanted, failedPlan_);
    if (recorder_) {
        recorder_->forgetHistory();
        recorder_->prepareAntiAliasing();
    }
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
    if (recorder_) applyPartPlan(*recorder_);
}

void MenuScenePainter::sharePool(std::shared_ptr<render::FrameTargetPool> pool) {
    pool_ = std::move(pool);
    if (recorder_) applyPartPlan(*recorder_);
}

core::Outcome<core::Done> MenuScenePainter::dropSets() { return core::Done{}; }

core::Outcome<std::unique_ptr<MenuScenePainter>> makeMenuScenePainter(rhi::Device& device, const MenuAssets& assets,
                                                                      MenuScenePainter::RecorderHolder& recorder,
                                                                      const core::Clock& clock, std::int32_t threads,
                                                                      std::uint8_t antiAliasing, bool waitMode,
                                                                      std::uint32_t width, std::uint32_t height) {
    using Result = core::Outcome<std::unique_ptr<MenuScenePainter>>;
    if (!assets.game || assets.game->release == nullptr)
        return Result::failure("the menus' 3D scene: the game is not open, so its scene constants cannot be read");
    auto constants = menuSceneConstants(assets.exe, *assets.game->release);
    if (!constants.ok) return Result::passOn(constants);
    auto painter = std::make_unique<MenuScenePainter>(device, assets, recorder, clock, threads, antiAliasing, waitMode,
                                                      std::move(constants.value));
    if (width != 0 && height != 0) painter->installRecorder(painter->makeRecorder(width, height));
    return painter;
}

} // namespace varnel::host::live
