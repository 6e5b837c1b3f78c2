/*
 * Draws the menus' 3D scene with the menu layer over it, and keeps the car set behind it up to
 * date. On each picture drawFrom collects a finished build, installs it, derives the wanted plan
 * from the command trace and starts a new build if needed. A build moves from running_ to pending_
 * and then to set_ and its recorder. The gate tells the menus which cars are showing. When the
 * scene cannot be drawn, the layer is drawn alone. Old sets and recorders are freed on tasks,
 * after the GPU has finished with the recorder.
 */
#include "host/menu_scene/menu_scene_painter.hpp"

#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "flow/menu_setup.hpp"
#include "host/menu_scene/menu_car_set.hpp"
#include "host/menu_scene/menu_platform.hpp"
#include "host/menu_scene/scene_facts.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/execute/gpu_scene.hpp"
#include "render/execute/part_plan.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"
#include "render/post/anti_aliasing.hpp"
#include "render/settings/settings.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace varnel::host::live {

namespace {

// The largest float prints as 39 digits, a point and six decimals, which fits in 64 characters
// with a sign. A width of 640 reads "640.000000".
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

// Shared and read as const by the build tasks, so a task can go on using it whatever the painter
// does meanwhile. With neither a source nor a shared game, runMenuSetBuild fails with a message.
struct MenuScenePainter::BuildSources {
    assets::ExecutableImage exe;
    std::vector<std::uint32_t> colours;
    std::optional<assets::GameSource> source; // the game is opened again from it
    assets::GameFiles* sharedGame = nullptr;  // without a source: read through the menus' own game
};

namespace {

// What a build task is handed: copies, the sources shared, and the device
// (the painter waits for a running build before it goes).
struct MenuBuildInputs {
    rhi::Device* device = nullptr;
    std::shared_ptr<const MenuScenePainter::BuildSources> sources;
    MenuCarPlan plan;
    render::Settings settings;
    std::int32_t threads = 1;
    // Says whether staging is worth doing: without a recorder, installBuild makes one straight
    // from the set's drawer.
    bool hadRecorder = false;
    render::CompressionDevice compression;
};

// The build task: the game opened again from the menus' source (its files
// are read through the menus' own game when it has none: their reads may
// be shared), the set built and, with a recorder to take it, staged.
core::Outcome<MenuScenePainter::Built> runMenuSetBuild(const MenuBuildInputs& in) {
    using Result = core::Outcome<MenuScenePainter::Built>;
    // Failures of this task come back as an outcome, so collectBuild can call get() on the future
    // without a handler of its own.
    try {
        const MenuScenePainter::BuildSources& sources = *in.sources;
        std::unique_ptr<assets::GameFiles> opened;
        assets::GameFiles* game = sources.sharedGame;
        if (sources.source) {
            auto reopened = assets::openGame(sources.source->disc, sources.source->modFolders);
            if (!reopened.ok) return Result::failure("the game for the cars: " + reopened.error);
            opened = std::move(reopened.value);
            game = opened.get();
        }
        if (game == nullptr) return Result::failure("the game for the cars: the menus have no game open");
        auto set =
            buildMenuCarSet(*game, sources.exe, sources.colours, in.plan, in.settings, in.threads, in.compression);
        if (!set.ok) return Result::passOn(set);
        MenuScenePainter::Built built;
        built.set = std::move(set.value);
        // Staging is done here on the task, so that the drawing thread is left with the upload in
        // steps and the final setScene.
        if (in.hadRecorder && built.set->drawer != nullptr)
            built.staged = render::stageScene(*in.device, built.set->drawer->scene, MenuScenePainter::kStagingBytes,
                                              false, nullptr, render::RtOptions{});
        opened.reset();
        return Result(std::move(built));
    } catch (const std::exception& e) {
        return Result::failure(e.what());
    } catch (...) {
        return Result::failure("an unknown failure");
    }
}

// Polls without blocking. The futures in tasks_ come from std::launch::async, so none reports
// itself as deferred and stays unready for good.
bool futureReady(const std::future<void>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// A float of the draw lists that carries an integer command word.
std::int32_t wordOfFloat(float f) { return std::bit_cast<std::int32_t>(f); }

// The draw lists as the renderer takes them, into storage kept between pictures.
void sceneFactsOf(const MenuSceneDraws& draws, render::MenuSceneFacts& out) {
    out.platforms.clear();
    for (const auto& p : draws.platforms) out.platforms.push_back({p[0], p[1], p[2]});
    out.tiles.clear();
    for (const auto& t : draws.tiles) out.tiles.push_back({t[0], wordOfFloat(t[1])});
    out.cars.clear();
    for (const auto& c : draws.carLights) out.cars.push_back({c.row, lightFactsOf(c.lights)});
    out.models.clear();
    for (const auto& m : draws.models) {
        render::MenuModel model;
        model.slot = m.model;
        // The matrix is stored row by row: row 2, column 3 lands at index 11.
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) model.world[r * 4 + c] = m.transform[r][c];
        model.lights = lightFactsOf(m.lights);
        model.award = m.flag;
        out.models.push_back(model);
    }
}

} // namespace

// Turns the shown set, the wanted plan and the last failed plan into the answer the menus poll.
// Readiness is 2 for a failed plan and 1 when the settled set covers the wanted plan. A row holds
// -2 for no car to come, -1 for not ready yet, or the model shown there. With two bodies in a
// ready set, the third row is -2.
MenuGate menuGateOf(const ShownSet& shown, const std::optional<MenuCarPlan>& wanted,
                    const std::optional<MenuCarPlan>& failedPlan) {
    MenuGate gate;
    // A failed plan wins over a ready set, which is why useSpare clears failedPlan_ when it brings
    // back a set that matches it.
    const bool failedMatch = failedPlan && wanted && samePlanBase(*failedPlan, *wanted);
    // Matching the base is enough for the rows; readiness asks in addition that the shown plan
    // covers the wanted one.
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
      antiAliasing_(antiAliasing), constants_(std::move(constants)), facts_(std::make_unique<sim::ViewFacts>()),
      secondFacts_(std::make_unique<sim::ViewFacts>()), dissolve_(render::makeDissolve(device)) {
    // Until the first picture is drawn, each row reads as not ready and not as failed.
    gate_.rows.fill(-1);
    auto sources = std::make_shared<BuildSources>();
    sources->exe = assets.exe;
    sources->colours = assets.pictures.colours;
    // With a source, each build opens a game of its own. Otherwise it borrows the menus' game
    // through a plain pointer, so that game has to outlive the builds.
    if (assets.game && assets.game->source)
        sources->source = assets.game->source;
    else
        sources->sharedGame = assets.game.get();
    sources_ = std::move(sources);
}

MenuScenePainter::Built::Built() = default;
MenuScenePainter::Built::Built(Built&&) noexcept = default;
// The staged scene was made from the set's drawer, so it is retired before the set is freed. The
// self-assignment check keeps the object from emptying itself.
MenuScenePainter::Built& MenuScenePainter::Built::operator=(Built&& other) noexcept {
    if (this != &other) {
        if (staged) render::retireStagedScene(std::move(staged));
        set.reset();
        set = std::move(other.set);
        staged = std::move(other.staged);
    }
    return *this;
}
MenuScenePainter::Built::~Built() {
    if (staged) render::retireStagedScene(std::move(staged));
    set.reset();
}

// Everything in place on this thread: the build waited for, the tasks
// (their futures wait for them), then the recorders before their sets.
MenuScenePainter::~MenuScenePainter() {
    // The build task uses a plain pointer to the device, so it must have ended before the painter
    // goes.
    if (running_ && running_->future.valid()) running_->future.wait();
    running_.reset();
    // Destroying a future from std::async waits for its task, so clearing the list finishes the
    // outstanding frees.
    tasks_.clear();
    pool_.reset();
    secondRecorder_.reset();
    if (spare_) {
        spare_->recorder.reset();
        spare_->set.reset();
        spare_.reset();
    }
    pending_.reset();
    failedPlan_.reset();
    planMemory_ = PlanMemory{};
    draws_.clear();
    dissolve_.reset();
    facts_.reset();
    secondFacts_.reset();
    recorder_.reset();
    set_.reset();
}

// The recorder starts on an empty scene, so it can exist before a car set does. Null means it
// could not be made. Callers have to allow for that: startBuild then builds without staging, and
// the scene stays undrawn until a recorder exists.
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

std::uint64_t MenuScenePainter::dissolveFence() const { return dissolve_ ? dissolve_->fence() : 0; }

void MenuScenePainter::installRecorder(std::unique_ptr<render::FrameRecorder> recorder) {
    recorder_ = std::move(recorder);
}

// Each new recorder has to pass through here, or it would miss the part limits and the shared
// targets. Without a pool the recorder's targets are left as they are.
void MenuScenePainter::applyPartPlan(render::FrameRecorder& recorder) const {
    recorder.setPartPlan(maxParts_, commandsPerPart_);
    if (pool_) recorder.shareTargets(pool_);
}

// Answers 1 when that car stands in the row, 0 when another car does or the set is not ready, and
// 2 when there is nothing to wait for. With gate rows {5, -1, -2}, car 5 gives 1 in row 0, 0 in
// row 1 and 2 in row 2. Rows outside the gate also give 2.
std::int32_t MenuScenePainter::carShown(std::int32_t row, std::int32_t car) const {
    if (row < 0 || row >= static_cast<std::int32_t>(gate_.rows.size())) return 2;
    const std::int32_t entry = gate_.rows[static_cast<std::size_t>(row)];
    if (entry == -2) return 2;
    return entry == car ? 1 : 0;
}

// For a layer that is already built. The lambda keeps a reference to it, which is enough because
// the source is used only during this call.
core::Outcome<std::uint64_t> MenuScenePainter::draw(const MenuScenePicture& picture,
                                                    const render::menu::MenuLayerResult& layer, rhi::Texture& output,
                                                    std::uint32_t finalUse, bool fresh) {
    const LayerSource source = [&layer]() -> const render::menu::MenuLayerResult& { return layer; };
    return drawFrom(picture, source, output, finalUse, fresh);
}

// The layer source is called at most once a picture, and after updateGate, so a source that builds
// its layer on demand can already see this picture's gate. The returned number is the fence value
// from the menu layer's recording.
core::Outcome<std::uint64_t> MenuScenePainter::drawFrom(const MenuScenePicture& picture, const LayerSource& layer,
                                                        rhi::Texture& output, std::uint32_t finalUse, bool fresh) {
    using Fenced = core::Outcome<std::uint64_t>;
    const std::uint32_t width = output.desc().width;
    const std::uint32_t height = output.desc().height;
    // Stays false on pictures that show the layer alone, so old timings are not taken for this
    // picture's.
    lastFrameValid_ = false;
    if (auto collected = collectBuild(false); !collected.ok) return Fenced::passOn(collected);
    if (auto installed = installBuild(waitMode_, width, height); !installed.ok) return Fenced::passOn(installed);
    const std::optional<MenuCarPlan> wanted =
        picture.trace != nullptr ? menuPlanFromTrace(*picture.trace, planMemory_) : std::nullopt;
    // The spare is tried before a build is started: if swapping it in covers the wanted plan, the
    // condition below no longer asks for a build.
    if (auto spared = useSpare(wanted); !spared.ok) return Fenced::passOn(spared);
    // One build is in flight at a time. A failed plan is compared whole here, so the same plan is
    // not retried on each picture, while one that differs in any part still gets its own attempt.
    if (wanted && !running_ && !pending_ && (!set_ || !planCovers(set_->plan, *wanted)) &&
        (!failedPlan_ || !(*failedPlan_ == *wanted)))
        startBuild(*wanted, width, height);
    // In wait mode the build started above is finished and installed within the same picture, so
    // the result does not depend on how fast the task runs.
    if (waitMode_) {
        if (auto collected = collectBuild(true); !collected.ok) return Fenced::passOn(collected);
        if (auto installed = installBuild(true, width, height); !installed.ok) return Fenced::passOn(installed);
    }
    updateGate(wanted);
    if (set_ && recorder_ && waitMode_ && !recorder_->gpuCaughtUp()) device_.waitIdle(device_.signal());
    // The set may be drawn without covering the whole plan, as long as its base or its marked cars
    // match. Otherwise the wrong cars would appear while the right ones are being built.
    if (set_ && recorder_ && recorder_->gpuCaughtUp() &&
        (!wanted || samePlanBase(set_->plan, *wanted) || sameCarsMarked(set_->plan, *wanted))) {
        if (auto drawn = drawScene(picture, wanted, layer, output, finalUse, fresh)) return std::move(*drawn);
    }
    // This picture skips the scene, so its anti-aliasing history would be stale at the next scene
    // picture. It is dropped here so that old frames are not blended in.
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

// Fills the facts and draw lists for pictures without a turntable. False means the camera facts
// could not be made, and the caller then draws the layer alone.
bool MenuScenePainter::refillDraws(const ui::menu::kit::CallTrace& trace) {
    MenuCarSet& set = *set_;
    if (!vsCarPageFacts(trace, constants_, set.bodies, cutTag_, *facts_)) {
        const std::optional<std::uint32_t> row = missingCameraRow(trace, constants_);
        // The last reported row is remembered, so the message is printed once and not on each
        // picture; it comes again only when a different row is missing.
        if (row && (!lastMissingRow_ || *lastMissingRow_ != *row)) {
            lastMissingRow_ = row;
            std::fprintf(stderr,
                         "menus: the VS car page's car row %u has no camera row (the executable's table was not read): "
                         "no car is drawn\n",
                         *row);
        }
        return false;
    }
    addPlatformDraws(set.platform, constants_.lightSet(1), trace, draws_);
    addEngineDraws(trace, constants_, set.engines, draws_);
    addAwardDraws(trace, constants_, set.awards, set.firstAwardModel, draws_);
    return true;
}

// Has three results: nullopt when there is nothing to draw and the caller should fall back, a
// failure, or the fence of a finished picture. The nullopt returns all come before the layer
// source is called and before the output is recorded to, so the fallback starts from an untouched
// output.
std::optional<core::Outcome<std::uint64_t>> MenuScenePainter::drawScene(const MenuScenePicture& picture,
                                                                        const std::optional<MenuCarPlan>& wanted,
                                                                        const LayerSource& layer, rhi::Texture& output,
                                                                        std::uint32_t finalUse, bool fresh) {
    using Fenced = core::Outcome<std::uint64_t>;
    if (picture.trace == nullptr || set_->drawer == nullptr) return std::nullopt;
    MenuCarSet& set = *set_;
    render::FrameRecorder& recorder = *recorder_;
    const std::uint32_t width = output.desc().width;
    const std::uint32_t height = output.desc().height;
    // The drawer and the recorder have to agree on the size, so both are changed together.
    if (width != recorder.outputWidth() || height != recorder.outputHeight()) {
        set.drawer->setOutputSize(width, height);
        recorder.resize(width, height);
    }
    TurntableResult turntable;
    // A turntable fills the facts and draw lists itself, so refillDraws is skipped. A failed
    // turntable also falls back to the layer alone.
    if (set.hasTurntable && wanted && wanted->turntable) {
        turntable = turntableFacts(*picture.trace, constants_, set.turntableShots, set.turntableEngineShots,
                                   set.turntableModel, set.bodies, cutTag_, *facts_, draws_, secondFacts_.get());
        if (!turntable.ok) return std::nullopt;
    } else if (!refillDraws(*picture.trace)) {
        return std::nullopt;
    }
    sceneFactsOf(draws_, sceneFacts_);
    emptyHud_.clear(640.0f);

    // Inside two shots' overlap the shot being left goes into the dissolve's
    // target first, to be laid over the shown one.
    bool dissolveDue = false;
    if (turntable.blending) {
        const auto left = set.drawer->drawSecondPicture(*secondFacts_, *secondFacts_, 1.0f, &emptyHud_, &sceneFacts_,
                                                        turntable.secondViewSet ? &turntable.secondView : nullptr);
        if (!left.ok) return Fenced::failure("the menus' 3D scene: " + left.error);
        // With no picture for the shot being left, the blend is skipped and the shown shot appears
        // at full strength.
        if (left.value != nullptr) {
            const auto recorded =
                recorder.recordPicture(*left.value, dissolve_->scratchTarget(width, height), rhi::UseShaderRead);
            if (!recorded.ok) return Fenced::passOn(recorded);
            dissolveDue = true;
        }
    }
    const auto drawn = set.drawer->drawView(*facts_, *facts_, 1.0f, &emptyHud_, nullptr, nullptr, &sceneFacts_,
                                            turntable.firstViewSet ? &turntable.firstView : nullptr, {});
    if (!drawn.ok) return Fenced::failure("the menus' 3D scene: " + drawn.error);
    if (drawn.value == nullptr) return std::nullopt;
    const render::CommandStream& stream = *drawn.value;

    // The layer is checked and prepared before the scene is recorded to the output, so a layer of
    // the wrong width stops the picture early.
    const auto checked = checkLayerWidth(layer, output);
    if (!checked.ok) return Fenced::passOn(checked);
    render::MenuRecorder* menus = menuRecorder_.get();
    if (menus == nullptr) return Fenced::failure("the menus' 3D scene: there is no menu recorder to draw the layer");
    const auto prepared = render::prepareMenuLayer(*menus, *checked.value, bindings_, fresh, width, height);
    if (!prepared.ok) return Fenced::passOn(prepared);
    // The output is left in render target use because the dissolve and the menu layer still draw
    // to it; drawPrepared is the step that gets finalUse.
    const auto viewed = recorder.recordView(stream, output, rhi::UseRenderTarget);
    if (!viewed.ok) return Fenced::passOn(viewed);

    const render::FrameStats& stats = recorder.lastFrameStats();
    lastFrame_ = {stats.cpuFrameNs, stats.cpuSceneNs,   stats.cpuResolveNs,
                  stats.cpuHudNs,   stats.cpuComposeNs, prepared.value};
    lastFrameValid_ = true;
    lastDraws_ = 0;
    // Adds up the draws over the stream's rows: rows of 3, 0 and 5 give 8.
    for (const auto& row : stream.rows) lastDraws_ += row.size();
    lastWeight_ = render::partCommandCount(stream, render::kWholeStream);
    // Comes after the view, which it blends with, and before the menu layer, so the menus are not
    // part of the dissolve.
    if (dissolveDue) {
        const auto dissolved = dissolve_->record(output, turntable.blend, rhi::UseRenderTarget);
        if (!dissolved.ok) return Fenced::passOn(dissolved);
    }
    return menus->drawPrepared(false, output, finalUse);
}

// A set counts as settled only when no build is running or pending and the recorder has caught up
// with the GPU. The pointer to the set's plan is used within this call alone.
void MenuScenePainter::updateGate(const std::optional<MenuCarPlan>& wanted) {
    ShownSet shown;
    if (set_ && recorder_) {
        shown.plan = &set_->plan;
        shown.bodies = set_->bodies;
        shown.settled = recorder_->gpuCaughtUp() && !running_ && !pending_;
    }
    gate_ = menuGateOf(shown, wanted, failedPlan_);
}

// ---- builds -----------------------------------------------------------------

void MenuScenePainter::startBuild(const MenuCarPlan& plan, std::uint32_t width, std::uint32_t height) {
    MenuBuildInputs in;
    in.device = &device_;
    in.sources = sources_;
    in.plan = plan;
    in.settings = recorderSettings(width, height);
    in.settings.textureFiltering = textureFiltering_;
    in.settings.textureCompression = textureCompression_;
    in.threads = threads_;
    in.compression.samplesBc7 = device_.supportsFormat(rhi::Format::BC7, rhi::FormatSampled);
    in.compression.encoder = encoder_;
    // Made before the launch, because the task stages its scene only if a recorder is there to
    // take it.
    if (!recorder_) recorder_ = makeRecorder(width, height);
    // A second recorder lets the shown scene keep its own recorder while the new one is uploaded;
    // installBuild then swaps the two.
    const bool wantsSecond = recorder_ != nullptr && turntableWaits(plan, set_ ? &set_->plan : nullptr);
    if (wantsSecond && !secondRecorder_) secondRecorder_ = makeRecorder(width, height);
    in.hadRecorder = recorder_ != nullptr;
    try {
        // With std::launch::async a failure to start the thread is thrown here, which is what the
        // handler below deals with.
        auto future = std::async(std::launch::async, [in = std::move(in)] { return runMenuSetBuild(in); });
        running_.emplace(RunningBuild{plan, std::move(future), wantsSecond && secondRecorder_ != nullptr});
        ++buildsStarted_;
    } catch (const std::exception& e) {
        // No task to build on: the plan is failed like a build that failed.
        std::fprintf(stderr, "menus: the 3D scene's cars could not be made: %s\n", e.what());
        failedPlan_ = plan;
    }
}

// Moves a finished build from running_ to pending_. With wait false it returns at once if the task
// is still busy; with wait true, get() blocks until it ends.
core::Outcome<core::Done> MenuScenePainter::collectBuild(bool wait) {
    if (!running_) return core::Done{};
    if (!wait && running_->future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return core::Done{};
    RunningBuild run = std::move(*running_);
    running_.reset();
    core::Outcome<Built> result = run.future.get();
    if (result.ok) {
        pending_.reset();
        // The second recorder is checked again because it may have gone since the build started;
        // without it the build goes to the main recorder.
        pending_.emplace(
            PendingBuild{std::move(run.plan), std::move(result.value), run.toSecond && secondRecorder_ != nullptr});
        return core::Done{};
    }
    std::fprintf(stderr, "menus: the 3D scene's cars could not be made: %s\n", result.error.c_str());
    // Remembering the plan keeps drawFrom from starting it again and lets the gate report the
    // failure. A second recorder made for this build has no scene to take, so it is retired as
    // well.
    failedPlan_ = std::move(run.plan);
    if (run.toSecond) return retireRecorder(std::move(secondRecorder_), device_.signal());
    return core::Done{};
}

// Puts a pending build on a recorder and makes it the shown set. It may take several pictures:
// until the upload is complete it returns success and leaves pending_ in place. Once the scene is
// on a recorder, the swap is carried through even if a wait fails, and the first failure is
// returned at the end.
core::Outcome<core::Done> MenuScenePainter::installBuild(bool wait, std::uint32_t width, std::uint32_t height) {
    if (!pending_) return core::Done{};
    PendingBuild& p = *pending_;
    std::unique_ptr<render::FrameRecorder>& target = p.toSecond ? secondRecorder_ : recorder_;
    try {
        if (p.built.staged && target) {
            render::StagedScene& staged = *p.built.staged;
            // Outside wait mode each call uploads one step of at most kUploadBudget, so a big
            // scene is spread over pictures while the old set stays on screen.
            if (!wait && !staged.uploaded()) {
                target->uploadStagedStep(staged, kUploadBudget);
                if (!staged.uploaded()) return core::Done{};
            }
            target->setScene(staged);
        } else {
            // Without a staged scene or a recorder to take it, a new recorder is made directly
            // over the drawer's scene.
            render::SceneDrawer& drawer = *p.built.set->drawer;
            target.reset();
            target = std::make_unique<render::FrameRecorder>(
                device_, drawer.scene, drawer.hudArt.pictures, width, height, clock_,
                static_cast<render::AntiAliasing>(antiAliasing_), 2, pool_);
            applyPartPlan(*target);
        }
        p.built.set->drawer->clearDrawLists();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "menus: the 3D scene's cars could not be put on the GPU: %s\n", e.what());
        failedPlan_ = p.plan;
        const bool toSecond = p.toSecond;
        pending_.reset();
        if (toSecond) return retireRecorder(std::move(secondRecorder_), device_.signal());
        return core::Done{};
    }
    // There is one spare place, so the old spare goes before the shown set can be parked there.
    core::Outcome<core::Done> r = dropSpare();
    if (p.toSecond) {
        // A set without a turntable is kept whole, with its recorder, so that leaving the
        // turntable can bring it back without a build. The fence marks the last work submitted
        // before it was parked.
        if (set_ && recorder_ && !set_->plan.turntable) {
            spare_.emplace(SpareScene{std::move(set_), std::move(recorder_), device_.signal()});
        } else {
            auto retired = retireRecorder(std::move(recorder_), device_.signal());
            if (r.ok) r = std::move(retired);
        }
        recorder_ = std::move(secondRecorder_);
    }
    // If the set was parked as the spare, set_ is already empty and retire does nothing.
    retire(std::move(set_), nullptr);
    set_ = std::move(p.built.set);
    pending_.reset();
    if (recorder_ && set_->drawer) set_->drawer->setOutputSize(recorder_->outputWidth(), recorder_->outputHeight());
    // The tag goes into the next picture's facts, where its new value tells that the set has
    // changed.
    ++cutTag_;
    return r;
}

// Compares the parked set with the wanted plan and drops it, swaps it in or leaves it. No plan
// means no decision, so the spare stays.
core::Outcome<core::Done> MenuScenePainter::useSpare(const std::optional<MenuCarPlan>& plan) {
    if (!spare_ || !plan) return core::Done{};
    if (!spare_->set) return dropSpare();
    const SpareAction choice = carSetReadiness(spare_->set->plan, set_ ? &set_->plan : nullptr, *plan);
    if (choice == SpareAction::drop) return dropSpare();
    // A swap waits until no build is running or pending, because such a build is already bound to
    // one of the recorders.
    if (choice == SpareAction::swapIn && !running_ && !pending_ && recorder_ && spare_->recorder) {
        // The set and its recorder change places together, since each recorder holds its own set's
        // scene. What was on screen becomes the spare and needs a new fence for its last pictures.
        std::swap(set_, spare_->set);
        std::swap(recorder_, spare_->recorder);
        spare_->fence = device_.signal();
        if (set_->drawer) set_->drawer->setOutputSize(recorder_->outputWidth(), recorder_->outputHeight());
        // The gate puts a failed plan before a ready set, so a leftover failure would hide the set
        // just swapped in.
        if (failedPlan_ && samePlanBase(*failedPlan_, *plan)) failedPlan_.reset();
        ++cutTag_;
    }
    return core::Done{};
}

// The spare is taken out first, so spare_ is empty even when the wait fails. The recorder may
// still have pictures on the GPU, hence the wait before it is freed.
core::Outcome<core::Done> MenuScenePainter::dropSpare() {
    if (!spare_) return core::Done{};
    SpareScene spare = std::move(*spare_);
    spare_.reset();
    core::Outcome<core::Done> r = waitFence(spare.fence);
    if (spare.recorder) {
        auto noted = spare.recorder->noteGpuDone();
        if (r.ok) r = std::move(noted);
    }
    retire(std::move(spare.set), std::move(spare.recorder));
    return r;
}

core::Outcome<core::Done> MenuScenePainter::waitFence(std::uint64_t fence) {
    try {
        // Waits only for a value not yet reached: with 7 completed, fence 7 returns at once and
        // fence 9 waits.
        if (device_.completedValue() < fence) device_.waitIdle(fence);
    } catch (const std::exception& e) {
        return core::Outcome<core::Done>::failure(
            std::string("the menus' 3D scene: the wait for a recorder's last pictures failed: ") + e.what());
    }
    return core::Done{};
}

// Waits for the recorder's last pictures, then hands it to a task to be freed. Both steps run
// whatever the first returns, and the earlier failure is the one reported. A null recorder counts
// as done.
core::Outcome<core::Done> MenuScenePainter::retireRecorder(std::unique_ptr<render::FrameRecorder> recorder,
                                                           std::uint64_t fence) {
    if (!recorder) return core::Done{};
    core::Outcome<core::Done> r = waitFence(fence);
    core::Outcome<core::Done> noted = recorder->noteGpuDone();
    retire(nullptr, std::move(recorder));
    return r.ok ? noted : r;
}

// Removes finished tasks only. Destroying the future of an unfinished one would block the drawing
// thread.
void MenuScenePainter::pruneTasks() {
    std::erase_if(tasks_, [](const std::future<void>& f) { return futureReady(f); });
}

// Frees a set, a recorder or both away from the drawing thread. It does not wait for the GPU, so a
// recorder has to come through retireRecorder or dropSpare, which do.
void MenuScenePainter::retire(std::unique_ptr<MenuCarSet> set, std::unique_ptr<render::FrameRecorder> recorder) {
    if (!set && !recorder) return;
    pruneTasks();
    struct Old {
        std::unique_ptr<render::FrameRecorder> recorder;
        std::unique_ptr<MenuCarSet> set;
    };
    // Held by a shared_ptr so that both objects are still reachable here if the task cannot be
    // started; they are then freed on this thread.
    auto old = std::make_shared<Old>(Old{std::move(recorder), std::move(set)});
    try {
        tasks_.push_back(std::async(std::launch::async, [old] {
            // The recorder goes before the set whose scene it draws. Left to the struct, the
            // fields would be destroyed in reverse order, the set first.
            old->recorder.reset();
            old->set.reset();
        }));
    } catch (const std::exception&) {
        old->recorder.reset();
        old->set.reset();
    }
}

void MenuScenePainter::forgetHistory() {
    // The jitter's phase starts again too, so a frame comes out the same
    // whatever was drawn before it.
    if (set_ && set_->drawer) set_->drawer->frameNumber = 0;
    for (render::FrameRecorder* r : {recorder_.get(), secondRecorder_.get()})
        if (r != nullptr) {
            r->forgetHistory();
            r->prepareAntiAliasing();
        }
}

// Forgets the shown set, the spare and the builds, but keeps the main recorder for the next set.
// The first failure is returned after everything has been let go.
core::Outcome<core::Done> MenuScenePainter::dropSets() {
    core::Outcome<core::Done> r = dropSpare();
    if (running_) {
        // The build cannot be cancelled, so its future moves to a task that waits for the result
        // and throws it away; this call does not block on it. The shared_ptr makes the lambda
        // copyable.
        auto holder = std::make_shared<std::future<core::Outcome<Built>>>(std::move(running_->future));
        running_.reset();
        pruneTasks();
        try {
            tasks_.push_back(std::async(std::launch::async, [holder] {
                if (holder->valid()) [[maybe_unused]]
                    const core::Outcome<Built> spent = holder->get();
            }));
        } catch (const std::exception&) {
            // No task to free it on: the holder's future waits for the build here.
        }
    }
    if (pending_) {
        retire(std::move(pending_->built.set), nullptr);
        pending_.reset();
    }
    if (secondRecorder_) {
        auto retired = retireRecorder(std::move(secondRecorder_), device_.signal());
        if (r.ok) r = std::move(retired);
    }
    if (set_) {
        // The recorder outlives the set here, so it lets go of the scene before the set is handed
        // over to be freed.
        if (recorder_) recorder_->dropScene();
        retire(std::move(set_), nullptr);
        ++cutTag_;
    }
    // After this a plan that failed before may be tried again, and the gate shows its rows as not
    // ready.
    failedPlan_.reset();
    updateGate(std::nullopt);
    return r;
}

// The width must equal the one the output calls for exactly, with no tolerance. The returned
// pointer refers to the source's own result, which has to stay alive until the layer is recorded.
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

// The values are kept for recorders made later and applied at once to the three that may exist:
// the shown, the second and the spare.
void MenuScenePainter::setPartPlan(std::uint32_t maxParts, std::uint32_t commandsPerPart) {
    maxParts_ = maxParts;
    commandsPerPart_ = commandsPerPart;
    if (recorder_) applyPartPlan(*recorder_);
    if (secondRecorder_) applyPartPlan(*secondRecorder_);
    if (spare_ && spare_->recorder) applyPartPlan(*spare_->recorder);
}

// Stored before it is applied, since applyPartPlan reads pool_. A null pool affects recorders made
// later, while existing ones keep the targets they were given.
void MenuScenePainter::sharePool(std::shared_ptr<render::FrameTargetPool> pool) {
    pool_ = std::move(pool);
    if (recorder_) applyPartPlan(*recorder_);
    if (secondRecorder_) applyPartPlan(*secondRecorder_);
    if (spare_ && spare_->recorder) applyPartPlan(*spare_->recorder);
}

core::Outcome<std::unique_ptr<MenuScenePainter>> makeMenuScenePainter(rhi::Device& device, const MenuAssets& assets,
                                                                      MenuScenePainter::RecorderHolder& recorder,
                                                                      const core::Clock& clock, std::int32_t threads,
                                                                      std::uint8_t antiAliasing, bool waitMode,
                                                                      std::uint32_t width, std::uint32_t height) {
    using Result = core::Outcome<std::unique_ptr<MenuScenePainter>>;
    // The release row is needed to read the scene constants, so without an open game no painter is
    // made.
    if (!assets.game || assets.game->release == nullptr)
        return Result::failure("the menus' 3D scene: the game is not open, so its scene constants cannot be read");
    auto constants = menuSceneConstants(assets.exe, *assets.game->release);
    if (!constants.ok) return Result::passOn(constants);
    auto painter = std::make_unique<MenuScenePainter>(device, assets, recorder, clock, threads, antiAliasing, waitMode,
                                                      std::move(constants.value));
    // With a size of 0 no recorder is made yet; startBuild makes one at the first build. The same
    // happens when makeRecorder returns null here.
    if (width != 0 && height != 0) painter->installRecorder(painter->makeRecorder(width, height));
    return painter;
}

} // namespace varnel::host::live
