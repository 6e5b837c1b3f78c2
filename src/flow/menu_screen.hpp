#pragma once
// The menus in the flow: the menus' background loader, and the menus' flow
// screen's least version, named so, until the game's menus land: it chooses the run's race when the title handed over
// by start and goes back to the title otherwise. The steps the race side,
// the ending and the music player ask of it answer "not ported".

#include "flow/loading_picture.hpp"
#include "flow/menu_entry.hpp"
#include "flow/menu_setup.hpp"
#include "flow/menu_steps.hpp"
#include "flow/screen.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_controls.hpp"
#include "replay/race_start.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace varnel::host {

class DemoSource;

// The menus' background loader: the whole load (`loadMenusCareer`) runs
// once on a worker from the first question, and arrives as the menus' parts.
// Its destructor asks the load to stop (only the picture replay listens) and
// waits for the worker.
class MenuLoader final : public MenuArrival {
public:
    // What the worker answers: the setup, and its own time.
    struct Worked {
        core::Outcome<std::unique_ptr<MenuSetup>> setup;
        double seconds = 0;
    };
    using GateMaker = std::function<core::Outcome<const MenuCarGate*>(MenuSetup&)>;
    // The load the worker runs; `loadMenusCareer` unless a test gives another.
    using Load = std::function<core::Outcome<std::unique_ptr<MenuSetup>>(const RaceOptions&, const std::string&,
                                                                         const std::string&, std::stop_token)>;

    MenuLoader(const RaceOptions& options, std::string discPath, std::string careerPath, MenuSound* sound,
               GateMaker makeGate, Load load = loadMenusCareer);
    ~MenuLoader() override;
    MenuLoader(const MenuLoader&) = delete;
    MenuLoader& operator=(const MenuLoader&) = delete;

    void begin() override;
    core::Outcome<const MenuParts*> poll() override;
    core::Outcome<const MenuParts*> wait() override;

    // Asks the load to stop (its picture replay gives up at its next batch); a second request does nothing.
    void requestStop() { stopSource_.request_stop(); }
    // Both are set before the gate maker runs.
    double workSeconds() const { return workSeconds_; }
    double waitSeconds() const { return waitSeconds_; }
    const MenuSetup* setup() const { return setup_.get(); }

private:
    using Clock = std::chrono::steady_clock;
    void ask();
    core::Outcome<const MenuParts*> take();

    RaceOptions options_;
    std::string discPath_;
    std::string careerPath_;
    MenuSound* sound_;
    GateMaker makeGate_;
    Load load_;
    std::stop_source stopSource_;
    bool begun_ = false;
    std::future<Worked> future_;
    Clock::time_point askedAt_{};
    bool asked_ = false;
    double workSeconds_ = 0;
    double waitSeconds_ = 0;
    std::unique_ptr<MenuSetup> setup_;
    std::optional<MenuParts> parts_;
    std::string failure_;
};

// Least version of the menus' flow screen.
class MenuFlowScreen final : public flow::Screen, public ScreenPictureSource, public MenuSteps {
public:
    struct Parts {
        PlayerRaces* races = nullptr; // null: a chosen race goes nowhere
        DemoSource* demo = nullptr;
        RaceControls* controls = nullptr;
        const LoadingData* loadingWords = nullptr;
        RaceStart race;                   // the race the menus choose
        const MenuParts* menus = nullptr; // what the menus' load handed over
    };
    explicit MenuFlowScreen(Parts parts);

    // Entered from the title by start: chooses the race and ends with 9;
    // entered from anywhere else: ends with 8 (back to the title).
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override { return exit_; }
    // An empty loading picture.
    ScreenPicture picture(const LeadIn&) override { return {&frame_, flow::kLoadingPicture}; }

    ui::menu::MenuResult stepHandler(int row, const Pads& pads, std::uint32_t word,
                                     flow::ScreenContext& context) override;
    ui::menu::MenuResult stepMusicRoom(int row, const Pads& pads, bool fading, flow::ScreenContext& context) override;
    ui::menu::MenuResult stepRaceSide(int row, const Pads& pads, std::uint32_t word, const ui::menu::RaceFacts& facts,
                                      flow::ScreenContext& context, std::uint8_t raceSideSound) override;
    void enterRaceSide() override {}
    void leaveRaceSide() override {}
    const ui::menu::KitTables& tables() const override { return tables_; }
    ui::menu::KitTables& kitTables() { return tables_; }
    const ui::menu::kit::CallTrace* callTrace() const override { return &trace_; }
    const career::CareerRecord* career() const override { return nullptr; }
    ui::menu::MenuWork& work() override { return work_; }
    HostMenuServices& services() override { return services_; }
    bool hasSound() const override { return false; }
    // The menus' art set and the pause's, from the arrived parts; null without them.
    MenuArtSet* artSet() const { return parts_.menus != nullptr ? parts_.menus->art : nullptr; }
    MenuArtSet* pauseArtSet() const { return parts_.menus != nullptr ? parts_.menus->pauseArt : nullptr; }
    const MenuParts* menus() const { return parts_.menus; }

private:
    Parts parts_;
    ui::menu::KitTables tables_;
    ui::menu::kit::CallTrace trace_;
    ui::menu::MenuWork work_;
    HostMenuServices services_;
    std::uint8_t exit_ = 0;
    view::LoadingFrame frame_;
};

} // namespace varnel::host
