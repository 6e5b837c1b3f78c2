#include "flow/menu_screen.hpp"

#include "host/race/setup/race_start_words.hpp"
#include "replay/controls_block.hpp"
#include "sim/drivers/controller_set_up.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace varnel::host {

namespace {
// The menus' answer to every step they have not ported.
ui::menu::MenuResult notPorted() { return {3, {}}; }

// The game's default controller set-up of both players as the menus hand it over.
ControlsBlock defaultControlsBlock() {
    const auto setUps = defaultControls();
    const std::vector<std::uint8_t> bytes = controlsBlockOf({sim::bytesOf(setUps[0]), sim::bytesOf(setUps[1])});
    ControlsBlock block{};
    std::copy_n(bytes.begin(), block.size(), block.begin());
    return block;
}

} // namespace

MenuFlowScreen::MenuFlowScreen(Parts parts) : parts_(std::move(parts)) {}

std::uint8_t MenuFlowScreen::tick(const FlowTickInput&, flow::ScreenContext& context) {
    if (context.lastExitWord != 1) {
        exit_ = 8;
        return 1;
    }
    std::printf("race chosen: the default race\n");
    std::fflush(stdout);
    if (parts_.races != nullptr) {
        // The menus hand over the career's controller set-up; standing in
        // for them, the game's default one (the command-line race's), so
        // that the race's buttons, the view and the gears among them, reach
        // the flow's race as they reach the command-line race.
        parts_.races->setControlsBlock(defaultControlsBlock());
        parts_.races->setVolumeSteps(0, 0);
        parts_.races->start(parts_.race);
    }
    exit_ = 9;
    return 1;
}

ui::menu::MenuResult MenuFlowScreen::stepHandler(int, const Pads&, std::uint32_t, flow::ScreenContext&) {
    return notPorted();
}

ui::menu::MenuResult MenuFlowScreen::stepMusicRoom(int, const Pads&, bool, flow::ScreenContext&) { return notPorted(); }

ui::menu::MenuResult MenuFlowScreen::stepRaceSide(int, const Pads&, std::uint32_t, const ui::menu::RaceFacts&,
                                                  flow::ScreenContext&, std::uint8_t) {
    return notPorted();
}

// ---- the menus' background loader ---------------------------------------------------

MenuLoader::MenuLoader(const RaceOptions& options, std::string discPath, std::string careerPath, MenuSound* sound,
                       GateMaker makeGate, Load load)
    : options_(options), discPath_(std::move(discPath)), careerPath_(std::move(careerPath)), sound_(sound),
      makeGate_(std::move(makeGate)), load_(std::move(load)) {}

MenuLoader::~MenuLoader() {
    stopSource_.request_stop();
    if (future_.valid()) future_.wait();
}

void MenuLoader::begin() {
    if (begun_) return;
    begun_ = true;
    // The task holds copies only: the worker never touches the loader.
    future_ = std::async(std::launch::async, [options = options_, disc = discPath_, career = careerPath_, load = load_,
                                              stop = stopSource_.get_token()]() mutable {
        const auto t0 = Clock::now();
        Worked worked{core::Outcome<std::unique_ptr<MenuSetup>>::failure("the menus' setup: no load"), 0.0};
        try {
            worked.setup = load(options, disc, career, std::move(stop));
        } catch (const std::exception& e) {
            worked.setup =
                core::Outcome<std::unique_ptr<MenuSetup>>::failure(std::string("the menus' setup: ") + e.what());
        }
        worked.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return worked;
    });
}

void MenuLoader::ask() {
    begin();
    if (!asked_) {
        askedAt_ = Clock::now();
        asked_ = true;
    }
}

core::Outcome<const MenuParts*> MenuLoader::poll() {
    using Result = core::Outcome<const MenuParts*>;
    ask();
    if (!failure_.empty()) return Result::failure(std::string(failure_));
    if (parts_) return Result(&*parts_);
    if (!future_.valid()) throw std::future_error(std::future_errc::no_state);
    if (future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return Result(nullptr);
    return take();
}

core::Outcome<const MenuParts*> MenuLoader::wait() {
    using Result = core::Outcome<const MenuParts*>;
    ask();
    if (!failure_.empty()) return Result::failure(std::string(failure_));
    if (parts_) return Result(&*parts_);
    return take();
}

core::Outcome<const MenuParts*> MenuLoader::take() {
    using Result = core::Outcome<const MenuParts*>;
    std::future<Worked> future = std::move(future_);
    if (!future.valid()) throw std::future_error(std::future_errc::no_state);
    Worked worked = future.get();
    workSeconds_ = worked.seconds;
    waitSeconds_ = std::chrono::duration<double>(Clock::now() - askedAt_).count();
    if (!worked.setup.ok) {
        failure_ = worked.setup.error;
        return Result::failure(std::string(failure_));
    }
    setup_ = std::move(worked.setup.value);
    core::Outcome<const MenuCarGate*> gate =
        makeGate_ ? makeGate_(*setup_) : core::Outcome<const MenuCarGate*>(nullptr);
    if (!gate.ok) {
        failure_ = gate.error;
        return Result::failure(std::string(failure_));
    }
    MenuParts p;
    if (MenuAssets* a = setup_->assets.get()) {
        p.tables = a->tables.get();
        p.art = a->art.get();
        p.pauseArt = a->pauseArt.get();
        p.colours = a->pictures.colours;
        p.textBank = a->textBank.get();
        p.turntableCounts = a->turntableCounts.get();
        if (a->game) p.serviceWords = a->game->release->menuFlowWords;
    }
    p.record = setup_->record;
    p.recordFromSave = setup_->recordFromSave;
    p.store = setup_->store.get();
    p.browse = options_.browse;
    p.screen = options_.screen;
    p.menusStates = options_.menusStates;
    p.sound = sound_;
    p.gate = gate.value;
    parts_ = std::move(p);
    return Result(&*parts_);
}

} // namespace varnel::host
