/*
 * Plays the menus from scripted controls and writes pictures of them, in one of three ways. With a
 * list of shot ticks, a target made before the loop draws and saves along the way. With a single
 * shot, the target is made after the loop and only the final tick is drawn. With a race shot asked
 * and no list, the loop stops when the menus choose a race, and that race is run instead. In the
 * first two ways the mode band and ending writers fill the target's recorder before the picture is
 * shot from it.
 */
#include "host/live/runs/menus_shot.hpp"

#include "config/disc_location.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "flow/menu_setup.hpp"
#include "flow/screen.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/race_shot.hpp"
#include "host/live/runs/shots.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/race/scripted_controls.hpp"
#include "host/race/setup/race_openers.hpp"
#include "render/frame/frame_facts_check.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>

namespace varnel::host::live {

namespace {

using Count = unsigned long long;

// The menus' scene picture of this tick; any other picture is a fault of the run.
const MenuScenePicture& scenePicture(MenuScreens& screens) {
    const ScreenPicture shown = screens.picture();
    // The cast below is unchecked, so the variant has to be tested first. The returned reference
    // is to the object pointed at, not to the local `shown`, and so outlives this call.
    if (shown.variant != flow::kMenuScenePicture || shown.picture == nullptr)
        throw std::logic_error("the menus shot: the menus' picture of this tick is not their scene");
    return *static_cast<const MenuScenePicture*>(shown.picture);
}

// The 64-bit start value makes the whole sum 64-bit, whatever the counters' own type.
std::uint64_t notDrawn(const render::menu::MenuLayerResult& layer) {
    return std::accumulate(layer.unhandled.begin(), layer.unhandled.end(), std::uint64_t{0});
}

// The single shot's lines after its picture was written.
void printShotLines(const RaceOptions& options, MenuScreens& screens, const MenusShotTarget& target,
                    const MenuShot& shot, const MenuSetup& setup, std::uint64_t tick) {
    // Everything printed here describes the last stepped tick, so no further step may come between
    // the shot and this call.
    MenuFlowScreen& menus = screens.menus();
    const ui::menu::MenuWork& work = menus.work();
    const ui::menu::kit::CallTrace& trace = *menus.callTrace();
    const render::menu::MenuLayerResult& layer = *shot.layer;
    if (layer.trailOn != 0)
        std::printf("menus shot: WARNING: the course card's trail holds this tick alone (the device is made after the "
                    "run): use --shots for the trail of the run\n");
    std::printf("menus shot: tick %llu (group %u, screen %u, state %u), %zu calls, %zu scene requests, %zu quads, %zu "
                "triangles, %llu not drawn (%llu text runs without text, %llu sprites without a picture), %llu sounds "
                "counted, the career is %s\n",
                static_cast<Count>(tick), work.word(0), work.word(4), work.word(1), trace.calls.size(),
                trace.commands.size(), layer.layer.quads.size(), layer.layer.triangles.size() + layer.figures.size(),
                static_cast<Count>(notDrawn(layer)), static_cast<Count>(layer.emptyTexts),
                static_cast<Count>(layer.missingSprites), static_cast<Count>(menus.services().calls),
                setup.careerText.c_str());
    if (const MenuTables* tables = setup.assets->tables.get()) {
        // Two counters add up here, the tables' own and their reader's: 2 and 1 give a warning
        // about 3 reads.
        const std::int32_t unanswered = tables->misses() + tables->reader().misses();
        if (unanswered > 0)
            std::printf("menus shot: WARNING: %d reads of the executable or strings were not answered (the first: %s): "
                        "some text is wrong or missing\n",
                        unanswered, tables->firstUnansweredRead().c_str());
    }
    // The pixel hash belongs to the picture; the frame hash is computed from the call trace alone,
    // so neither size nor adapter enters it.
    std::printf("shot: %s, %ux%u on %s, pixel hash %s, frame hash %s\n",
                core::shownText(options.out, std::string::npos).c_str(), options.width, options.height,
                target.device().adapterName().c_str(), core::hex16(shot.pixelHash).c_str(),
                core::hex16(render::hashCallTrace(trace)).c_str());
    const MenuScenePainter& painter = target.painter();
    // The painter speaks of its last frame, and without a valid one there are no scene figures to
    // print.
    if (painter.lastFrameValid())
        std::printf("menus shot: 3D scene %llu draws, weight %llu\n", static_cast<Count>(painter.lastDraws()),
                    static_cast<Count>(painter.lastWeight()));
}

// The mode band writer into the recorder, armed when the menus hold the
// mode pictures' pack.
std::optional<render::ModeBand> armedBand(const MenuAssets& assets, render::MenuRecorder& recorder) {
    // The band borrows the recorder and the pack, so it must not be used after the target or the
    // assets are gone.
    if (!assets.modePack) return std::nullopt;
    render::ModeBand band;
    band.recorder = &recorder;
    band.pack = assets.modePack.get();
    return band;
}

// The ending pages' writer into the recorder, armed when the menus hold the
// ending's pictures.
std::optional<render::EndingSheetWriter> armedEnding(const MenuAssets& assets, render::MenuRecorder& recorder) {
    if (!assets.endingPages) return std::nullopt;
    return render::endingSheetWriter(recorder, *assets.endingPages);
}

} // namespace

// Writes one asked tick and prints its line. Returns 0, or the failure code with which the caller
// ends the whole run. `outputs.target` must already be made, and the menus must be showing their
// scene, else `scenePicture` throws.
std::int32_t writeMenusShotTick(const RaceOptions& options, MenuScreens& screens, ShotsOutputs& outputs,
                                std::uint64_t tick) {
    MenusShotTarget& target = *outputs.target;
    const MenuScenePicture& picture = scenePicture(screens);
    // Both writers put this tick's pictures into the recorder, so they come before `shoot` draws
    // with it.
    if (picture.trace != nullptr) {
        if (outputs.band) render::modeBandWriter(*outputs.band, *picture.trace);
        if (outputs.ending) outputs.ending->write(picture.trace->calls);
    }
    const std::string file = shotFileName(options.out, std::to_string(tick));
    // The clock starts after the band and ending writes, which the printed time therefore leaves
    // out. Nanoseconds divided by 1e6 give milliseconds: 2,500,000 becomes 2.50.
    const auto started = std::chrono::steady_clock::now();
    const auto shot = target.shoot(picture, file);
    if (!shot.ok) return failRun(shot.error);
    if (options.shotTimes)
        std::printf("shots: tick %llu draw, readback and write %.2f ms (the CPU time of the picture's own drawing, "
                    "the scene's build included when the picture waits for it; a repeat of a tick in the window does "
                    "not build the layer again)\n",
                    static_cast<Count>(tick),
                    static_cast<double>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started)
                            .count()) /
                        1e6);
    ui::menu::MenuWork& work = screens.menus().work();
    // The line is put together from several prints and ended further down, so nothing else may
    // print to standard output in between.
    std::printf("shots: tick %llu (group %u, screen %u, state %u) %s pixel hash %s", static_cast<Count>(tick),
                work.word(0), work.word(4), work.word(1), file.c_str(), core::hex16(shot.value.pixelHash).c_str());
    if (picture.trace != nullptr) {
        const assets::ModeBandMark mark = assets::menuShotMarks(*picture.trace);
        if (mark.present)
            std::printf(", mode band item %u frame %u%s", mark.item, mark.frame, mark.swapped ? " swapped" : "");
    }
    const MenuScenePainter& painter = target.painter();
    if (painter.lastFrameValid())
        std::printf(", 3D scene %llu draws, weight %llu", static_cast<Count>(painter.lastDraws()),
                    static_cast<Count>(painter.lastWeight()));
    std::printf("\n");
    return 0;
}

// Steps the menus from tick 0 and picks the way the run ends. `options.shot` must be set, as it is
// read without a test. Returns 0, the code of a failure, or the result of the race it hands over
// to.
std::int32_t menusShotRun(const RaceOptions& options, const DllFolderHooks& hooks) {
    // The outputs are probed first, so a refusal costs no loading.
    if (auto probed = probeRunOutputs(options); !probed.ok) return failRun(probed.error);
    if (discLocation(options).empty()) return failRun(kNoDiscText);
    auto loaded = loadMenusCareer(options, discLocation(options), std::string(), {});
    if (!loaded.ok) return failRun(loaded.error);
    MenuSetup& setup = *loaded.value;
    keepCareerInMemory(setup);
    MenuAssets& assets = *setup.assets;
    auto sound = loadMenuSoundTables(*assets.game, assets.exe);
    if (!sound.ok) return failRun(sound.error);

    const MenuParts parts = menuPartsOf(setup, options, sound.value.get(), nullptr);
    MenuFlowScreen::Parts screenParts;
    screenParts.menus = &parts;
    screenParts.quiet = false;
    MenuScreens screens(screenParts, 0);

    // The loop must reach the later of the two: a shot at 10 with shots 5,20 gives 20, hence 21
    // steps.
    const std::uint64_t last = std::max(
        *options.shot, options.shots.empty() ? 0 : *std::max_element(options.shots.begin(), options.shots.end()));
    ShotsOutputs outputs;
    // The target has to exist before the first tick, because the trail and the silhouette build up
    // in it from the start.
    if (!options.shots.empty()) {
        auto made = menusShotTarget(options, assets, !options.shotAsync, true);
        if (!made.ok) return failRun(made.error);
        outputs.target = std::move(made.value);
        if (options.shotAsync) screens.menus().services().carGate = &outputs.target->painter();
        // Both write into the target's recorder, so they are armed after it is made. They stay for
        // the whole loop, and the band's count adds up over all its ticks.
        outputs.band = armedBand(assets, outputs.target->recorder());
        outputs.ending = armedEnding(assets, outputs.target->recorder());
    }
    const std::unique_ptr<MenusShotTarget>& shotsTarget = outputs.target;

    bool endedEarly = false;
    std::uint64_t chosenAt = 0;
    for (std::uint64_t i = 0; i <= last; ++i) {
        const bool done = screens.step(scriptedControlsAt(options.presses, i));
        // Ending on the last tick itself is not early: with 20 as the last, done at 20 is fine and
        // done at 19 is not.
        endedEarly = done && i < last;
        // The loop leaves before the shot step, so no menus' picture is written for the tick that
        // chose the race.
        if (options.shotRace && screens.menus().chosenRace()) {
            chosenAt = i;
            break;
        }
        if (shotsTarget) {
            // Order and repeats in the list do not matter, as each tick is looked up once.
            if (std::find(options.shots.begin(), options.shots.end(), i) != options.shots.end()) {
                if (const std::int32_t code = writeMenusShotTick(options, screens, outputs, i); code != 0) return code;
            } else if (const ScreenPicture shown = screens.picture();
                       shown.variant == flow::kMenuScenePicture && shown.picture != nullptr) {
                // The trail and the figure's silhouette keep their history through every tick.
                const auto& picture = *static_cast<const MenuScenePicture*>(shown.picture);
                // Unlike an asked tick, a tick without a scene, trace or art is passed over here
                // without an error.
                if (picture.trace != nullptr && picture.art != nullptr) {
                    const render::menu::MenuLayerResult& layer = shotsTarget->buildLayer(picture);
                    // The layer is built at every such tick, but the GPU draw is spent only when
                    // there is a trail or a figure to carry on. The target is drawn over and no
                    // file is written.
                    if (layer.trailOn != 0 || layer.figureEntries != 0) {
                        const auto recorded = shotsTarget->painter().draw(picture, layer, shotsTarget->target(),
                                                                          rhi::UseCopySource, true);
                        if (!recorded.ok) return failRun(recorded.error);
                    }
                }
            }
        }
        // Tested after the shot, so the tick on which the menus end can still be written.
        if (done) break;
    }

    if (outputs.band && outputs.band->written > 0)
        std::printf("shots: %s\n", render::menusStats(*outputs.band).c_str());
    // With a list the pictures are already on disc, so the single shot to `options.out` is not
    // made.
    if (shotsTarget) {
        if (endedEarly) return failRun("--shots: the menus ended first");
        return 0;
    }
    if (endedEarly)
        return failRun("--shot " + std::to_string(last) + ": the menus ended first (exit " +
                       std::to_string(screens.menus().exitWord()) + ")");
    if (options.shotRace) {
        const auto& chosen = screens.menus().chosenRace();
        if (!chosen) {
            const ui::menu::MenuWork& work = screens.menus().work();
            // Ticks count from 0, so a last tick of 10 means 11 were played.
            return failRun("--shot-race: the menus chose no race in " + std::to_string(last + 1) +
                           " ticks (the last screen: group " + std::to_string(work.word(0)) + ", screen " +
                           std::to_string(work.word(4)) + ", state " + std::to_string(work.word(1)) + ")");
        }
        // A copy, so the caller's options keep their menus' shot. In the copy the race's tick
        // takes the place of the menus' tick and the menus are off. `raceShotRun` gets the
        // unchanged options instead.
        RaceOptions race = options;
        race.shot = *options.shotRace;
        race.menus = false;
        std::printf("menus shot: the menus chose the race at their tick %llu: %s; running it to its tick %llu\n",
                    static_cast<Count>(chosenAt), describeRace(chosen->choice).c_str(),
                    static_cast<Count>(*options.shotRace));
        // Standard output may be buffered when it goes to a file; flushing puts this line out
        // before the race run starts.
        std::fflush(stdout);
        // With race presses or race shots the race runs through the player's race screen and its pause.
        if (!options.racePresses.empty() || !options.raceShots.empty())
            return raceShotRun(chosen->start, options, setup, screens.menus(), hooks);
        return runChosenRace(chosen->start, race, hooks);
    }
    // The loop drew nothing in this way of running, so the device is made only now, once the menus
    // are known to have lasted to the asked tick.
    auto made = menusShotTarget(options, assets, true, false);
    if (!made.ok) return failRun(made.error);
    MenusShotTarget& target = *made.value;
    const MenuScenePicture& picture = scenePicture(screens);
    if (picture.trace != nullptr) {
        // The writers serve one picture here, so each lives only for its own `if`. As with the
        // listed ticks, they must run before `shoot`.
        if (std::optional<render::ModeBand> once = armedBand(assets, target.recorder()))
            render::modeBandWriter(*once, *picture.trace);
        if (std::optional<render::EndingSheetWriter> once = armedEnding(assets, target.recorder()))
            once->write(picture.trace->calls);
    }
    const auto shot = target.shoot(picture, options.out);
    if (!shot.ok) return failRun(shot.error);
    // `last` is the tick in the picture: an earlier end has returned above.
    printShotLines(options, screens, target, shot.value, setup, last);
    return 0;
}

} // namespace varnel::host::live
