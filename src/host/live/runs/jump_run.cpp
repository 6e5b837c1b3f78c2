/*
 * Runs a results page without a race and photographs chosen ticks. The menus' flow screen is
 * ticked once, `makeResultsJump` then takes it over, and each loop turn steps the jump with
 * scripted controls. The pictures come from the call trace of that same screen, not from the jump
 * itself. Each failure leaves through `failRun`, and files written before it stay.
 */
#include "host/live/runs/jump_run.hpp"

#include "config/disc_location.hpp"
#include "core/number_text.hpp"
#include "flow/menu_setup.hpp"
#include "flow/results_jump.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/menus_shot_target.hpp"
#include "host/live/runs/shots.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/race/scripted_controls.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

namespace varnel::host::live {

namespace {

using Count = unsigned long long;

// Word 4 of the last scene request of the code as a float; 0 without one.
float lastRequestWord(const ui::menu::kit::CallTrace& trace, std::uint16_t code) {
    // Walking from the back makes the latest request win when a tick issued the same code several
    // times.
    for (auto it = trace.commands.rbegin(); it != trace.commands.rend(); ++it)
        if (it->code == code) return std::bit_cast<float>(it->words[4]);
    return 0.0f;
}

} // namespace

bool isResultsJump(std::uint8_t jump) { return jump < kResultsJumpKinds; }

std::int32_t jumpRun(const RaceOptions& options) {
    // The kind is checked here as well as in `isResultsJump`, so a missing or too large index ends
    // before anything is loaded.
    if (!options.jump || *options.jump >= kResultsJumpKinds) return failRun("--jump names no results scene");
    if (auto probed = probeRunOutputs(options); !probed.ok) return failRun(probed.error);
    auto loaded = loadMenusCareer(options, discLocation(options), std::string(), {});
    if (!loaded.ok) return failRun(loaded.error);
    MenuSetup& setup = *loaded.value;
    MenuAssets& assets = *setup.assets;

    // These are plain pointers into what `loaded` owns, so `loaded` has to live as long as the
    // screen does.
    MenuParts parts;
    parts.tables = assets.tables.get();
    parts.colours = assets.pictures.colours;
    parts.textBank = assets.textBank.get();
    parts.record = setup.record;
    parts.screen = "runner_grand_prix";
    if (assets.game) parts.serviceWords = assets.game->release->menuFlowWords;
    MenuFlowScreen::Parts screenParts;
    screenParts.menus = &parts;
    screenParts.quiet = true;
    MenuFlowScreen screen(screenParts);

    std::uint32_t flowWords = 1;
    flow::ScreenContext first{&flowWords, 1, 0, nullptr};
    // This one tick runs with count 0 before the results exist. The loop passes `i + 1`, so the
    // results' own tick 0 carries count 1 and the screen never sees a count twice.
    screen.tick(FlowTickInput{}, first);

    // The results draw with the race pause's art set: the race side's.
    MenuArtSet* resultsArt = assets.pauseArt.get();
    auto made = makeResultsJump(screen, resultsArt, *options.jump);
    if (!made.ok) return failRun(made.error);
    ResultsJump& jump = *made.value;
    auto targetMade = menusShotTarget(options, assets, true, true);
    if (!targetMade.ok) return failRun(targetMade.error);
    MenusShotTarget& target = *targetMade.value;

    // The list may be unsorted: for 9,4 the last tick is 9 and the loop makes ten steps, 0 to 9.
    // Without shots it makes one step and writes nothing.
    const std::uint64_t last =
        options.shots.empty() ? 0 : *std::max_element(options.shots.begin(), options.shots.end());
    for (std::uint64_t i = 0; i <= last; ++i) {
        flow::ScreenContext context{&flowWords, 1, i + 1, nullptr};
        const ui::menu::MenuResult result = jump.step(scriptedControlsAt(options.presses, i), context);
        if (result.kind == 3)
            return failRun("the results' tick " + std::to_string(i) + " reached a part that is not ported (state " +
                           std::to_string(result.word(4)) + ")");
        // Kind 2 with code 1 does not stop the run; the stepping goes on to the last asked tick.
        if (result.kind == 2 && result.word(1) != 1)
            return failRun("the results ended at their tick " + std::to_string(i) + " (code " +
                           std::to_string(result.word(1)) + ")");
        // The step above has already run, since later ticks build on each earlier one. A tick
        // listed twice is still written once.
        if (std::find(options.shots.begin(), options.shots.end(), i) == options.shots.end()) continue;
        const std::string file = shotFileName(options.out, std::to_string(i));
        const MenuScenePicture picture{screen.callTrace(), resultsArt, false};
        const auto shot = target.shoot(picture, file);
        if (!shot.ok) return failRun(shot.error);
        const ui::menu::kit::CallTrace& trace = *screen.callTrace();
        const ui::menu::MenuWork& work = screen.work();
        // State and counter are read after the step, so the line describes the tick just drawn.
        std::printf("results shot: tick %llu (state %u, scene counter %u, %zu scene requests, camera z %.4f, yaw "
                    "%.4f) %s pixel hash %s\n",
                    static_cast<Count>(i), work.word(1), work.word(6), trace.commands.size(),
                    static_cast<double>(lastRequestWord(trace, 0x700)),
                    static_cast<double>(lastRequestWord(trace, 0x802)), file.c_str(),
                    core::hex16(shot.value.pixelHash).c_str());
        if (const render::menu::MenuLayerResult* layer = shot.value.layer)
            std::printf("results shot: tick %llu not drawn (%llu text runs without text, %llu sprites without a "
                        "picture)\n",
                        static_cast<Count>(i), static_cast<Count>(layer->emptyTexts),
                        static_cast<Count>(layer->missingSprites));
    }
    return 0;
}

} // namespace varnel::host::live
