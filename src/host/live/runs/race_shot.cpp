/*
 * Plays the race the menus chose from tick 0 to tick N without a window, through the player's race
 * screen and the game's pause. It prepares the race, opens the device (which also creates the
 * stage), joins stage, pause and screen, then steps one scripted tick per loop pass. On a tick to
 * be shot, the race is recorded into the target, the pause layer goes over it, and the target is
 * read back into a PNG. The objects hold references and pointers to one another, so the order of
 * the locals is also the order their lifetimes depend on.
 */
#include "host/live/runs/race_shot.hpp"

#include "config/disc_location.hpp"
#include "core/number_text.hpp"
#include "flow/race_pause.hpp"
#include "flow/race_screens.hpp"
#include "host/live/runs/device_opening.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/shots.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/scripted_controls.hpp"
#include "host/race/setup/race_openers.hpp"
#include "host/race/single_race.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"
#include "sim/state/race_state.hpp"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>

namespace varnel::host::live {

namespace {

using Count = unsigned long long;
// The call records the layer draws as direct packets.
constexpr std::uint8_t kDirectPacketRecord = 130;

// Used for the printed line alone; it counts from the trace, apart from the counts the built layer
// keeps.
std::size_t directPackets(const ui::menu::kit::CallTrace& trace) {
    return static_cast<std::size_t>(std::count_if(trace.calls.begin(), trace.calls.end(),
                                                  [](const auto& call) { return call.kind == kDirectPacketRecord; }));
}

} // namespace

// `options.shotRace` and `setup.assets` must be set, as both are dereferenced unchecked.
std::int32_t raceShotRun(const RaceStart& start, const RaceOptions& options, const MenuSetup& setup,
                         MenuFlowScreen& menus, const DllFolderHooks& hooks) {
    const std::uint64_t last = *options.shotRace;
    // The copy describes a plain race run whose shot is tick N. Everything below reads `race`, not
    // `options`.
    RaceOptions race = options;
    race.menus = false;
    race.shot = last;
    SteadyClock clock;
    auto prepared = loadPreparedRun(start, race, discLocation(race), clock);
    if (!prepared.ok) return failRun(prepared.error);
    const MenuAssets& assets = *setup.assets;

    // Destroyed last to first: the screen and the pause before the stage,
    // the recorders before the device.
    DeviceAndRecorder opened;
    std::shared_ptr<rhi::Texture> target;
    std::optional<RaceStage> raceStage;
    std::unique_ptr<render::DeviceTextureEncoder> encoder;
    if (race.textureCompression) encoder = std::make_unique<render::DeviceTextureEncoder>(race.adapter);
    // Taken out before `makeTarget` moves the prepared run into the stage; `opening.materials`
    // points at this local, which has to stay alive.
    std::optional<render::MaterialTable> materials = prepared.value.materials;
    DeviceOpening opening;
    opening.hooks = hooks;
    opening.clock = &clock;
    // Runs inside openDeviceAndRecorder, once there is a device. Besides returning what the
    // recorder needs to know of the scene, it fills `target` and `raceStage`, which the code after
    // the opening dereferences.
    opening.makeTarget = [&](rhi::Device& device) -> core::Outcome<RecorderScene> {
        target = makeRunTarget(device, race.width, race.height, "pause shot target");
        RaceStage& stage = raceStage.emplace(std::move(prepared.value), false);
        RecorderScene drawn;
        drawn.race = stage.drawer();
        drawn.width = race.width;
        drawn.height = race.height;
        return drawn;
    };
    opening.mustReproduce = true;
    opening.encoder = encoder.get();
    opening.materials = materials ? &*materials : nullptr;
    opening.sceneParts = race.sceneParts;
    if (const auto openedAll = openDeviceAndRecorder(race, opening, opened); !openedAll.ok)
        return failRun(openedAll.error);
    rhi::Device& device = *opened.device;
    RaceStage& stage = *raceStage;
    render::SceneDrawer& drawer = *stage.drawer();
    render::FrameRecorder& recorder = *opened.recorder;
    // A fixed picture length, not a measured one, so the time a shot takes does not enter into it.
    recorder.setPictureSeconds(1.0f / 60.0f);
    DebugReportGuard report(device, false);
    // The pause layer has its own recorder over the menus' pictures, apart from the one that
    // records the race.
    std::unique_ptr<render::MenuRecorder> menuRecorder = render::makeMenuRecorder(device, assets.pictures.pictures, 1);
    render::LayerBindings bindings;
    render::menu::MenuLayerResult layer;
    PictureWriter writer;

    // The stage has to be idle before its session's state is read here.
    stage.waitIdle();
    // The pause works on this local through a pointer, so it is declared ahead of the pause and
    // outlives it.
    std::int32_t musicWord = static_cast<std::int32_t>(stage.session().state().hub[sim::hub::trackChoice]);
    ScriptedRaceControls controls;
    SingleRace single(&stage);
    // The screen is given this string's address; if the race ends early, its text is added to the
    // error below.
    std::string failure;
    GamePause::Parts pauseParts;
    pauseParts.tables = &menus.kitTables();
    pauseParts.menuTables = assets.tables.get();
    pauseParts.art = assets.pauseArt.get();
    pauseParts.colourWords = assets.pictures.colours;
    pauseParts.career = &menus.careerRecord();
    pauseParts.musicWord = &musicWord;
    GamePause pause(std::move(pauseParts));
    PlayerRaceFlowScreen screen(single, controls, &failure, pause);
    screen.setRecord(&menus.careerRecord());

    std::uint32_t flowWord = 1;
    const float layerWidth = render::menu::menuLayerWidth(race.width, race.height);
    // Tick N is included: with N = 3 the screen is ticked four times, for 0, 1, 2 and 3.
    for (std::uint64_t i = 0; i <= last; ++i) {
        // Set before the tick, because the screen holds a reference to `controls`.
        controls.current = scriptedControlsAt(race.racePresses, i);
        flow::ScreenContext context{&flowWord, 0, 0, nullptr};
        // Only remembered here and acted on after the shot, so the tick that ends the screen still
        // gets its picture if one is due.
        const bool done = screen.tick(FlowTickInput{}, context) != 0;
        // Tick N is shot whether listed or not. With N = 600 and 100 and 300 listed, three
        // pictures are written; listing 600 too adds none, and a listed tick past N is never
        // reached.
        const bool shot =
            i == last || std::find(race.raceShots.begin(), race.raceShots.end(), i) != race.raceShots.end();
        if (shot) {
            const RacePicture picture = screen.picture(LeadIn{});
            auto views = drawer.drawFrame(*picture.earlier, *picture.later, 1.0f);
            if (!views.ok) return failRun(views.error);
            const render::FrameViews& frame = views.value;
            // A frame may have no views, one, or several, and each case has its own recording
            // call. All three leave the target ready to be a copy source.
            const auto drawn = frame.count == 0   ? recorder.recordBlank(*target, rhi::UseCopySource)
                               : frame.count == 1 ? recorder.recordView(*frame.streams[0], *target, rhi::UseCopySource)
                                                  : recorder.record(frame, *target, rhi::UseCopySource);
            if (!drawn.ok) return failRun(drawn.error);
            std::size_t pauseQuads = 0;
            const bool layered =
                picture.overlay != nullptr && picture.overlay->trace != nullptr && picture.overlay->artSet != nullptr;
            if (layered) {
                picture.overlay->artSet->buildLayer(layer, *picture.overlay->trace, layerWidth);
                // The picture selections only set the layer's state; the
                // routines of the animator and the records draw nothing.
                std::printf("pause shot: %zu direct packets: %llu state only, %llu drawing nothing, %llu calls not "
                            "drawn (all primitives), %zu triangles, %zu pieces\n",
                            directPackets(*picture.overlay->trace), static_cast<Count>(layer.pictureSelections),
                            static_cast<Count>(layer.ignoredCalls),
                            static_cast<Count>(
                                std::accumulate(layer.unhandled.begin(), layer.unhandled.end(), std::uint64_t{0})),
                            layer.layer.triangles.size(), layer.spans.size());
                // Recorded into the same target after the race, which puts the pause on top.
                const auto over =
                    render::recordMenuLayer(*menuRecorder, layer, bindings, true, false, *target, rhi::UseCopySource);
                if (!over.ok) return failRun(over.error);
                pauseQuads = layer.layer.quads.size();
            }
            device.waitIdle(device.signal());
            // Tick N gets the plain --out name. With "shot.png", tick 120 becomes "shot-r120.png";
            // the "r" and the missing zero padding keep it apart from a menus tick's
            // "shot-000120.png".
            const std::string file = i == last ? race.out : shotFileName(race.out, "r" + std::to_string(i));
            const auto hash = writer.write(device, *target, race.width, race.height, file);
            if (!hash.ok) return failRun(hash.error);
            std::printf("pause shot: race tick %llu %s%s, %zu pause quads, pause words cursor %u counter %u state %u, "
                        "%s, pixel hash %s\n",
                        static_cast<Count>(i), screen.paused() ? "PAUSED" : "running",
                        layered ? " (the pause drawn)" : "", pauseQuads, pause.work().word(pause.workWord(0)),
                        pause.work().word(pause.workWord(1)), pause.work().word(pause.workWord(2)), file.c_str(),
                        core::hex16(hash.value).c_str());
            // `layer` is reused between shots and keeps the counts of the last pause drawn, so the
            // pause's figures are printed as 0 when this shot had none.
            const render::HudGaps& hud = drawer.lastHudGaps();
            std::printf("pause shot: race tick %llu not drawn: the HUD (%llu text runs without text, %llu sprites "
                        "without a picture), the pause (%llu text runs without text, %llu sprites without a "
                        "picture)\n",
                        static_cast<Count>(i), static_cast<Count>(hud.textsWithoutText),
                        static_cast<Count>(hud.spritesWithoutPicture),
                        static_cast<Count>(layered ? layer.emptyTexts : 0),
                        static_cast<Count>(layered ? layer.missingSprites : 0));
            std::fflush(stdout);
        }
        if (done) {
            std::printf("pause shot: the race screen ended at race tick %llu (exit %d)\n", static_cast<Count>(i),
                        static_cast<int>(screen.exitWord()));
            std::fflush(stdout);
            // Before tick N the shot is never taken: that is the error, with
            // what ended the screen when it says. At tick N itself every
            // picture asked for is written: the run is done.
            if (i < last)
                return failRun(failure.empty() ? std::string("the race ended before the shot's tick")
                                               : "the race ended before the shot's tick: " + failure);
            return 0;
        }
    }
    // The screen was still running after tick N, and its picture has been written.
    return 0;
}

} // namespace varnel::host::live
