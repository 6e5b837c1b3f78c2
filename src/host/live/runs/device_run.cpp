/*
 * Draws a loaded race on a graphics device into an offscreen texture, with no window, then writes
 * the requested outputs and returns an exit code. runCommandLineRace and runChosenRace load the
 * race in their own ways and both end in runPrepared. That function checks the options against the
 * race, opens the device with a callback that makes the target and the stage, stacks the frame
 * sinks, runs the main loop and then reads the results back. One RunOutputs lives through all of
 * it: the mixer records into its samples during the loop, and its range sink keeps the counts and
 * hashes reported afterwards.
 */
#include "host/live/runs/device_run.hpp"

#include "config/disc_location.hpp"
#include "core/files.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "host/dlss_release.hpp"
#include "host/live/runs/checking_sink.hpp"
#include "host/live/runs/device_opening.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/shots.hpp"
#include "host/live/runs/sound_out.hpp"
#include "host/race/data_at_fault.hpp"
#include "host/race/headless_run.hpp"
#include "host/race/main_loop.hpp"
#include "host/race/race_presses.hpp"
#include "host/race/run_ray_tracing.hpp"
#include "host/race/setup/race_openers.hpp"
#include "render/compress/device_texture_encoder.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/present/deterministic_presenter.hpp"
#include "render/raytrace/rt_debug.hpp"
#include "rhi/error.hpp"
#include "shaders/cpu_kernels.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace varnel::host::live {

namespace {

using Count = unsigned long long;

} // namespace

// ---- RunOutputs -------------------------------------------------------------

namespace {

// A race that stops before the shot's tick is a race that stopped early,
// with the exit code the headless run gives it (1); the option that waited
// for the tick is named first.
std::int32_t stoppedFirst(const std::string& prefix, const std::string& endText) {
    // The code 1 keeps a race that ended early apart from the 2 that failRun returns.
    std::fprintf(stderr, "varnel: %s: the race stopped first: %s\n", prefix.c_str(), endText.c_str());
    return 1;
}

} // namespace

// Without --shot-range the inner sink comes back unchanged and range_ stays empty. With it, the
// returned reference points into range_, and the lambda holds the stage by reference to ask for
// its current tick count, so this object and the stage must both outlive the loop.
FrameSink& RunOutputs::sinkOver(FrameSink& inner, rhi::Device& device, rhi::Texture& target, const RaceStage& stage,
                                std::uint32_t pictures) {
    if (!options_.shotRange) return inner;
    range_.emplace(
        inner, device, target, [&stage] { return stage.ticks(); }, *options_.shotRange, pictures,
        ShotRangeOut{options_.out, options_.width, options_.height});
    return *range_;
}

// Call this only when options_.shot holds a value, since it is dereferenced unchecked, and only
// after the loop has ended, because it reads whatever picture the texture holds last.
std::int32_t RunOutputs::writeShot(rhi::Device& device, rhi::Texture& target, rhi::Texture* materialPicture,
                                   const LoopSummary& loop) {
    const std::uint64_t tick = *options_.shot;
    const std::string prefix = "--shot " + std::to_string(tick);
    if (!loop.endText.empty()) return stoppedFirst(prefix, loop.endText);
    // Ticks are numbered from 0, so a run that stops right after the wanted tick has counted one
    // more: --shot 99 needs raceTicks to be 100. Any other count means that the target holds the
    // picture of a different tick.
    if (loop.raceTicks != tick + 1 || loop.pictures == 0)
        return failRun(prefix + ": no picture of that tick was drawn");
    // A missing material view is an error here; falling back to the ordinary target would write a
    // picture of the wrong kind under the requested name.
    if (materialView_ && materialPicture == nullptr)
        return failRun("--rt-debug materials: no view was drawn (the race has no ray-traced world)");
    // The size is taken from the chosen texture itself, because the material picture comes from
    // the recorder and not from makeRunTarget.
    rhi::Texture& picture = materialView_ ? *materialPicture : target;
    const auto hash = writePicture(device, picture, picture.desc().width, picture.desc().height, options_.out);
    if (!hash.ok) return failRun(hash.error);
    std::printf("shot: tick %llu, %s, %ux%u on %s, pixel hash %s%s\n", static_cast<Count>(tick),
                core::shownText(options_.out, std::string::npos).c_str(), options_.width, options_.height,
                device.adapterName().c_str(), core::hex16(hash.value).c_str(),
                loop.lastNoCamera ? " (black: the race has no camera at that tick)" : "");
    return 0;
}

// The pictures were written by the range sink while the loop ran. This only compares the counts
// afterwards and prints the result, so it needs options_.shotRange to be set.
std::int32_t RunOutputs::reportShotRange(const LoopSummary& loop) {
    const TickRange& r = *options_.shotRange;
    const std::string prefix = "--shot-range " + shotRangeText(r);
    if (!loop.endText.empty()) return stoppedFirst(prefix, loop.endText);
    const std::uint64_t written = range_ ? range_->written() : 0;
    // Both ends of the range are included: for ticks 10 to 19 the race must have run 20 ticks and
    // 10 pictures must be written. With first not above last the expected count is at least 1, so
    // a missing range_, which counts as 0 written, cannot enter this branch and range_ can be
    // dereferenced in it.
    if (loop.raceTicks == r.last + 1 && written == r.last - r.first + 1) {
        std::printf("shot range: ticks %llu to %llu, %llu pictures to %s, %ux%u (%llu black: no camera), first pixel "
                    "hash %s, last %s, all %s\n",
                    static_cast<Count>(r.first), static_cast<Count>(r.last), static_cast<Count>(written),
                    core::shownText(shotFileName(options_.out, r.first), std::string::npos).c_str(), options_.width,
                    options_.height, static_cast<Count>(range_->black()), core::hex16(range_->firstHash()).c_str(),
                    core::hex16(range_->lastHash()).c_str(), core::hex16(range_->allHash()).c_str());
        return 0;
    }
    return failRun(prefix + ": " + std::to_string(written) + " pictures were written and the race ran " +
                   std::to_string(loop.raceTicks) + " ticks");
}

// The samples are interleaved left and right, so the frame count is half the sample count: 96000
// samples are 48000 frames, or 1.00 s. The channel count and the rate are repeated as literals in
// the WAV call, the duration and the printed line, and must be changed together.
std::int32_t RunOutputs::writeSoundOut(std::uint64_t ticks) {
    const auto written = core::writeBytesAtomically(options_.soundOut, writeWav(samples_, 2, 48000));
    if (!written.ok) return failRun("--sound-out: " + written.error);
    const std::size_t n = samples_.size();
    std::printf("sound out: %zu samples (%zu stereo frames, %.2f s, %llu ticks) of 16-bit stereo at %u Hz to %s\n", n,
                n / 2, static_cast<double>(n / 2) / 48000.0, static_cast<Count>(ticks), 48000u,
                core::shownText(options_.soundOut, std::string::npos).c_str());
    return 0;
}

// ---- the device -------------------------------------------------------------

core::Outcome<std::unique_ptr<rhi::Device>> openRunDevice(const RaceOptions& options, const DllFolderHooks& hooks,
                                                          bool queued) {
    using Result = core::Outcome<std::unique_ptr<rhi::Device>>;
    rhi::DeviceOptions d;
    d.queued = queued;
    d.adapter = options.adapter;
    d.debugLayer = options.debug;
    d.debugReportOnly = options.debugReport;
    d.gpuCrashReport = options.gpuCrashReport;
    d.gpuValidation = options.gpuValidation;
    // The separate flag tells an explicit false from an option that was not given; value_or(false)
    // alone would make the two look the same.
    d.carSplitSet = options.devCarSplit.has_value();
    d.carSplit = options.devCarSplit.value_or(false);
    // 1 forces the mode off and 2 forces it on; every other value leaves the choice to Auto.
    d.stencilRefMode = options.devStencilRef == 1   ? rhi::StencilRefMode::Off
                       : options.devStencilRef == 2 ? rhi::StencilRefMode::On
                                                    : rhi::StencilRefMode::Auto;
    d.anisotropy = 16;
    std::string note;
    if (hooks.dlssFolder != nullptr) d.dlssFolder = hooks.dlssFolder(options, note);
    if (hooks.addFolder != nullptr) hooks.addFolder(d.dlssFolder);
    // The interposer in the folder is loaded only once the system's signer
    // check has accepted it.
    dlss::addSignerCheck(d);
    // Printed before the device is created, so the notice appears even when creation fails.
    if (!note.empty()) std::printf("%s\n", note.c_str());
    // An rhi::Error from either call becomes a failed outcome that the caller can report.
    // Exceptions of other types pass through.
    try {
        shaders::registerCpuKernels();
        return Result(rhi::Device::create(rhi::builtInBackend(), d));
    } catch (const rhi::Error& error) {
        return Result::failure(std::string("no graphics device: ") + error.what());
    }
}

std::shared_ptr<rhi::Texture> makeRunTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height,
                                            const char* name) {
    rhi::TextureDesc td;
    td.format = rhi::Format::RGBA8;
    td.width = width;
    td.height = height;
    td.mips = 1;
    td.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    td.initialUse = rhi::UseRenderTarget;
    td.clearColour[3] = 1.0f;
    td.name = name;
    return device.createTexture(td);
}

std::string deviceFacts(bool offered, bool used) {
    // `used` is tested first, so `offered` matters only when the feature is not in use: offered
    // but unused gives the refused-pipeline answer, and neither gives a plain no.
    const char* answer = used ? "yes" : offered ? "no (the driver said yes and refused the pipeline)" : "no";
    return std::string("stencil reference from the shader: ") + answer;
}

void debugLayerReport(rhi::Device& device, bool report) {
    // The wait stands before the early return because DebugReportGuard relies on it in every run,
    // with or without a report. It also lets the submitted work finish before the messages are
    // read.
    device.waitIdle(device.signal());
    if (!report) return;
    std::size_t errors = 0, warnings = 0;
    for (const rhi::DebugMessage& m : device.debugMessages()) {
        std::fprintf(stderr, "debug layer: %s\n", m.text.c_str());
        // The conditional yields the chosen counter itself and not a copy, so the increment lands
        // in `errors` or `warnings`.
        ++(m.isError ? errors : warnings);
    }
    std::fprintf(stderr, "debug layer: %zu error(s), %zu warning(s)\n", errors, warnings);
}

void startRayTracing(render::FrameRecorder& recorder, const render::Scene& scene, const RtWorld& world,
                     const render::MaterialTable* materials) {
    if (!world.present) return;
    recorder.enableRayTracing(scene, world.flags, world.world);
    // The figures are asked for after ray tracing has been enabled, and the line is left out when
    // the recorder returns null.
    if (const render::RtBakeFigures* bake = recorder.rtBakeReport())
        std::printf("RT lighting bake: %u vertices, GPU %.1f ms, whole call %.1f ms (lists, submit, wait), stream "
                    "%.1f MiB, lamp grid %.2f MiB\n",
                    bake->vertices, bake->gpuMs, bake->wholeMs, static_cast<double>(bake->courseLightBytes) / 1048576.0,
                    static_cast<double>(bake->gridBytes) / 1048576.0);
    if (materials == nullptr) return;
    recorder.setRtDebug(4, render::rtDebugMaterialClasses(scene, materials->classWords));
    std::fputs(render::rtDebugLegend().c_str(), stdout);
    std::printf("material table: course %zu, %zu course keys and %zu car textures; unclassified: %zu course keys, %zu "
                "car textures, %zu other textures\n",
                static_cast<std::size_t>(materials->course), static_cast<std::size_t>(materials->courseTextures),
                static_cast<std::size_t>(materials->carTextures), materials->unclassifiedCourseKeys.size(),
                materials->unclassifiedCarTextures.size(), materials->unclassifiedTextures.size());
    // The list holds pointers, so the three name lists are walked without being copied, in the
    // same order as the unclassified counts printed above.
    for (const auto* names :
         {&materials->unclassifiedCourseKeys, &materials->unclassifiedCarTextures, &materials->unclassifiedTextures})
        for (const std::string& name : *names) std::printf("  %s\n", name.c_str());
}

std::string sunCheckLine(const render::RtSceneState& state) {
    if (!state.frameLightWanted) return {};
    const auto& load = state.lightRecordDirection;
    const auto& first = state.frameLightDirection;
    // Until a first frame's direction is known the verdict is "not checked", and the line marks
    // the second vector with "none yet: ". The comparison is exact, with no tolerance, so
    // "DIFFERENT" can stand beside vectors that print alike: 0.5 and 0.5000001 both show as
    // 0.500000.
    const bool compared = state.frameLightKnown;
    const char* verdict = !compared                                                           ? "not checked"
                          : load[0] == first[0] && load[1] == first[1] && load[2] == first[2] ? "equal"
                                                                                              : "DIFFERENT";
    char line[256];
    std::snprintf(line, sizeof line,
                  "RT lighting sun check: the game's sun at load (%.6f, %.6f, %.6f); first frame (%s%.6f, %.6f, %.6f) "
                  "-> %s",
                  static_cast<double>(load[0]), static_cast<double>(load[1]), static_cast<double>(load[2]),
                  compared ? "" : "none yet: ", static_cast<double>(first[0]), static_cast<double>(first[1]),
                  static_cast<double>(first[2]), verdict);
    return line;
}

const char* antiAliasingName(std::uint8_t kind) {
    if (kind == 1) return "dlaa";
    if (kind == 2) return "fsr";
    return "taa";
}

// ---- the run ----------------------------------------------------------------

core::Outcome<core::Done> probeRunOutputs(const RaceOptions& options) {
    using Result = core::Outcome<core::Done>;
    if (options.shotRange) {
        // Only the range's first file is tried. A later picture can still fail to be written,
        // which reportShotRange notices by its count.
        const auto probed = core::probeWritable(shotFileName(options.out, options.shotRange->first));
        if (!probed.ok) return Result::failure("--shot-range: " + probed.error);
    }
    // In a menus run with --shots this branch takes the place of the --shot probe, so a plain
    // --shot path is not tried then.
    if (options.menus && !options.shots.empty()) {
        const auto probed = core::probeWritable(shotFileName(options.out, std::to_string(options.shots.front())));
        if (!probed.ok) return Result::failure("--shots: " + probed.error);
    } else if (options.shot) {
        const auto probed = core::probeWritable(options.out);
        if (!probed.ok) return Result::failure("--shot: " + probed.error);
    }
    if (!options.flowShots.empty()) {
        // The smallest tick is searched for, so the list may be in any order: for 300 and 120 the
        // probed name is built from 120. The --shots branch above takes the front entry as it
        // stands.
        const std::uint64_t first = *std::min_element(options.flowShots.begin(), options.flowShots.end());
        const auto probed = core::probeWritable(shotFileName(options.out, std::to_string(first)));
        if (!probed.ok) return Result::failure("--flow-shots: " + probed.error);
    }
    if (!options.soundOut.empty()) {
        const auto probed = core::probeWritable(options.soundOut);
        if (!probed.ok) return Result::failure("--sound-out: " + probed.error);
    }
    return core::Done{};
}

SettingsMenuDriver::SettingsMenuDriver(const RaceOptions& options, const SettingsMenuAt& at, bool rayQueries,
                                       std::uint8_t* holdBytes)
    : openTick_(at.tick), picturesToShow_(at.pictures), pages_(at.pages) {
    SettingsMenuInputs in;
    in.rayQueries = rayQueries;
    in.values = options.settingsMenu.rows;
    in.commandLineKeys = options.settingsMenu.overriddenKeys;
    // The menu keeps using these bytes after construction, so the caller's array must outlive the
    // driver.
    in.hold = holdBytes;
    in.appliedPacing = {options.rateMode, options.rate};
    in.variableRefresh = options.vrr;
    menu_ = std::make_unique<SettingsMenu>(std::move(in));
    // The pictures are built over *menu_, so the menu has to be made first. The members are also
    // declared in that order, which destroys the pictures before the menu they refer to. A thread
    // option of 0 is raised to 1.
    pictures_ = std::make_unique<OverlayPictures>(discLocation(options), std::max(1, static_cast<int>(options.threads)),
                                                  *menu_);
}

// Sends at most one key press per pass. With an open tick of 100, 2 pages and 3 pictures, the
// first pass at tick 100 or later opens the menu, the next two turn pages, two more only count,
// and the sixth closes it. Once the phase is 2, further calls do nothing.
void SettingsMenuDriver::step(std::uint64_t ticks) {
    if (phase_ == 0) {
        // The test is "not yet reached" and not equality, so the menu still opens if no pass sees
        // the exact tick.
        if (ticks < openTick_) return;
        phase_ = 1;
        menu_->press(settings_key::openOrClose);
    } else if (phase_ == 1) {
        if (pagesTurned_ < pages_) {
            ++pagesTurned_;
            menu_->press(settings_key::nextPage);
        } else if (++picturesShown_ >= picturesToShow_) {
            phase_ = 2;
            menu_->press(settings_key::back);
        }
    }
}

std::int32_t runCommandLineRace(const RaceOptions& options, const DllFolderHooks& hooks) {
    // Done before loading, so an output that cannot be written is refused without the cost of
    // loading the race.
    if (auto probed = probeRunOutputs(options); !probed.ok) return failRun(probed.error);
    SteadyClock clock;
    const std::string disc = discLocation(options);
    return runPrepared(loadCommandLineRace(options, disc, clock, {}), options, clock, hooks);
}

// Unlike runCommandLineRace this does not probe the output files, so a caller that wants an
// unwritable path refused early has to call probeRunOutputs itself.
std::int32_t runChosenRace(const RaceStart& request, const RaceOptions& options, const DllFolderHooks& hooks) {
    SteadyClock clock;
    const std::string disc = discLocation(options);
    return runPrepared(loadPreparedRun(request, options, disc, clock), options, clock, hooks);
}

// Takes the race by value because the stage created during the device opening takes it over. The
// outcome may be a failed one; its error is then reported here, which lets both callers pass their
// load result straight in.
std::int32_t runPrepared(core::Outcome<PreparedRace> prepared, const RaceOptions& options, SteadyClock& clock,
                         const DllFolderHooks& hooks) {
    const std::uint32_t pictures = options.picturesPerTick.value_or(1);
    if (!prepared.ok) return failRun(prepared.error);
    std::printf("%s\n", printLoadTimes(prepared.value, options.threads).c_str());
    // The resulting limit bounds the race twice: the scripted presses are checked against it here,
    // and the main loop gets it as its tick limit.
    const auto limit = checkShotRange(options, prepared.value.setUp.tickCount);
    if (!limit.ok) return failRun(limit.error);
    const auto presses = checkRacePresses(prepared.value.setUp.racePresses, prepared.value.setUp.start,
                                          prepared.value.session->simData().introShotsEnd, limit.value);
    if (!presses.ok) return failRun(presses.error);

    // The target, the race's stage and its sound capture are made once the
    // device is open, before the recorder.
    DeviceAndRecorder opened;
    std::shared_ptr<rhi::Texture> target;
    // Copied out before makeTarget moves the prepared race into the stage. The opening's materials
    // pointer refers to this local copy, so it must stay alive through the opening.
    std::optional<render::MaterialTable> materials = prepared.value.materials;
    // Declared before raceStage and so destroyed after it. The stage's mixer may hold a pointer
    // into these samples, and on an early return nothing clears that pointer.
    RunOutputs outputs(options, materials.has_value());
    std::optional<RaceStage> raceStage;
    std::unique_ptr<render::DeviceTextureEncoder> encoder;
    if (options.textureCompression) encoder = std::make_unique<render::DeviceTextureEncoder>(options.adapter);
    DeviceOpening opening;
    opening.hooks = hooks;
    opening.clock = &clock;
    opening.makeTarget = [&](rhi::Device& device) -> core::Outcome<RecorderScene> {
        target = makeRunTarget(device, options.width, options.height, "deterministic target");
        // From here on prepared.value is moved from. Everything needed from it, such as the load
        // times, the limit and the materials, has to be read before the device opening starts.
        RaceStage& stage = raceStage.emplace(std::move(prepared.value), false);
        if (!options.soundOut.empty()) {
            (void)stage.replayHash(); // waits for the stage's job thread
            // A race without a mixer has nothing to capture, so the opening fails here, before any
            // tick is run.
            if (stage.mixer() == nullptr)
                return core::Outcome<RecorderScene>::failure("--sound-out: the race has no sound");
            // The mixer records straight into the vector that writeSoundOut later saves; the
            // pointer is taken away again after the loop.
            stage.mixer()->recorder = &outputs.samples();
        }
        RecorderScene drawn;
        drawn.race = stage.drawer();
        drawn.width = options.width;
        drawn.height = options.height;
        return drawn;
    };
    opening.mustReproduce = true;
    opening.encoder = encoder.get();
    opening.materials = materials ? &*materials : nullptr;
    opening.sceneParts = options.sceneParts;
    const auto openedAll = openDeviceAndRecorder(options, opening, opened);
    if (!openedAll.ok) return failRun(openedAll.error);
    rhi::Device& device = *opened.device;
    // The stage exists only once makeTarget has run, so this dereference has to stay behind the
    // check of the opening's outcome.
    RaceStage& stage = *raceStage;
    render::SceneDrawer& drawer = *stage.drawer();
    render::FrameRecorder& recorder = *opened.recorder;
    // A tick lasts 1/60 s and is shared evenly by its pictures: with 2 pictures to a tick each one
    // stands for 1/120 s.
    recorder.setPictureSeconds(1.0f / (static_cast<float>(pictures) * 60.0f));

    // Placed after the device, the target and the stage so that it is destroyed before them: on
    // every return below, the device is idle before those objects are released.
    DebugReportGuard report(device, options.debugReport);
    printAntiAliasingLine(opened, options.playedAntiAliasing(), false);
    std::printf("device: %s, %ux%u, %zu pipelines, %u pictures to a tick on a counter clock\n",
                device.adapterName().c_str(), options.width, options.height,
                static_cast<std::size_t>(recorder.pipelineCount()), pictures);
    std::printf("%s\n", deviceFacts(device.features().stencilRefFromShader, recorder.shaderStencilRef()).c_str());

    // The presenter is paced by this counter and not by real time. The steady clock that came in
    // as `clock` goes to the loop separately.
    core::CounterClock counter(0);
    render::DeterministicPresenter presenter(render::Pacing::ownClock(pictures), counter, target);
    RecorderSink recorderSink(recorder, nullptr, presenter, rhi::UseCopySource);
    // The last argument is true only when both TAA and jitter are on, since the projection is
    // expected to be jittered only then.
    CheckingSink checkingSink(recorder, presenter, rhi::UseCopySource, drawer.settings.taa && drawer.settings.jitter);
    // Both sinks are built, but only the chosen one is handed on. The cast gives the two arms of
    // the conditional a common type, as neither sink class converts to the other.
    FrameSink& inner = options.checkInputs ? static_cast<FrameSink&>(checkingSink) : recorderSink;
    FrameSink& sink = outputs.sinkOver(inner, device, *target, stage, pictures);
    // Shared by the menu, which receives the pointer through the driver, and the loop, which gets
    // it in LoopParts. Declared before the driver so that it outlives the menu.
    std::uint8_t holdBytes[2] = {0, 0};
    std::optional<SettingsMenuDriver> settingsDriver;
    if (options.settingsMenuAt) {
        settingsDriver.emplace(options, *options.settingsMenuAt, device.features().rayTracing, holdBytes);
        // Waiting here, before the first tick, makes a failure to prepare the menu's pictures end
        // the run at once and not in the middle of the race.
        const auto waited = settingsDriver->pictures().wait(device);
        if (!waited.ok) return failRun(waited.error);
    }
    // The driver advances once per pass, through NoWindow::pump, and reads the tick count at that
    // moment. Without a driver the function is empty and pump skips the call.
    NoWindow host(settingsDriver ? std::function<void()>([&] { settingsDriver->step(stage.ticks()); })
                                 : std::function<void()>());
    NoLog log;
    LoopParts parts;
    if (settingsDriver) {
        parts.holdBytes = holdBytes;
        parts.overlay = &settingsDriver->pictures();
    }
    parts.raceStage = &stage;
    parts.pacer = &presenter;
    parts.sink = &sink;
    parts.host = &host;
    parts.logger = &log;
    parts.clock = &clock;
    parts.tickLimit = limit.value;
    const auto ran = runMainLoop(parts);
    if (!ran.ok) return failRun(withDataAtFault(ran.error, stage.setUpStart()));
    const LoopSummary& summary = ran.value;
    // Submitted work has to finish before the target and the recorder's results are read below.
    device.waitIdle(device.signal());
    // The method can change while the race runs, so what the recorder uses now is compared with
    // what was asked for at the opening.
    if (recorder.antiAliasing() != opened.asked)
        std::printf("anti-aliasing: fell back to the own TAA during the run (%s)\n",
                    recorder.antiAliasingNote().c_str());
    std::printf("deterministic run: %llu pictures drawn (%llu with no camera), %llu ticks; replay hash %s\n",
                static_cast<Count>(summary.pictures), static_cast<Count>(summary.noCameraPictures),
                static_cast<Count>(summary.raceTicks), core::hex16(summary.hash).c_str());
    // Asked after the loop because the line compares the sun at load with the first frame's, which
    // is known only once a frame has been drawn.
    const std::string sunCheck = sunCheckLine(drawer.rtState);
    if (!sunCheck.empty()) std::printf("%s\n", sunCheck.c_str());
    if (stage.mixer() != nullptr) std::printf("%s\n", stage.mixer()->runLine().c_str());
    if (options.checkInputs)
        std::printf("inputs of the temporal resolve checked on %llu pictures: the colour with light and a picture, "
                    "the vectors numbers, the projection jittered, the HUD a race HUD\n",
                    static_cast<Count>(checkingSink.checked()));
    // The material-class view, drawn only for a scene with a ray-traced world.
    const std::shared_ptr<rhi::Texture> materialView = materials ? recorder.rtDebugPicture() : nullptr;
    // Detached before the samples are saved, so nothing more can be appended to them.
    if (stage.mixer() != nullptr) stage.mixer()->recorder = nullptr;
    // Pushes the buffered report lines out before an output step below can write an error to
    // standard error, which keeps the two in order.
    std::fflush(stdout);

    // The outputs are handled in the order shot, range, sound, and the first one that fails ends
    // the run with its code, so the later ones are then not written.
    if (options.shot) {
        const std::int32_t code = outputs.writeShot(device, *target, materialView.get(), summary);
        if (code != 0) return code;
        // These are the gaps of the last drawn HUD. They belong to the shot's tick because
        // writeShot succeeds only when the race stopped right after that tick.
        const render::HudGaps& hud = drawer.lastHudGaps();
        std::printf("shot: tick %llu, the HUD not drawn (%llu text runs without text, %llu sprites without a "
                    "picture)\n",
                    static_cast<Count>(*options.shot), static_cast<Count>(hud.textsWithoutText),
                    static_cast<Count>(hud.spritesWithoutPicture));
    }
    if (options.shotRange) {
        const std::int32_t code = outputs.reportShotRange(summary);
        if (code != 0) return code;
    }
    if (!options.soundOut.empty()) {
        const std::int32_t code = outputs.writeSoundOut(summary.raceTicks);
        if (code != 0) return code;
    }
    std::fflush(stdout);
    return reportRunEnd(RunEnd{summary.endText, summary.windowClosed ? std::uint8_t{1} : std::uint8_t{0},
                               summary.raceTicks, summary.hash},
                        options.expect);
}

} // namespace varnel::host::live
