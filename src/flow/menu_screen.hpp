#pragma once
// The menus in the flow. Least versions, named so, until the game's menus
// land: the menus' background loader hands over empty parts at once, and
// the menus' flow screen chooses the run's race when the title handed over
// by start and goes back to the title otherwise. The steps the race side,
// the ending and the music player ask of it answer "not ported".

#include "flow/loading_picture.hpp"
#include "flow/menu_entry.hpp"
#include "flow/menu_steps.hpp"
#include "flow/screen.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_controls.hpp"
#include "replay/race_start.hpp"

#include <cstdint>
#include <memory>

namespace varnel::host {

class DemoSource;

// Least version of the menus' background loader: the parts arrive at once, empty.
class MenuLoader final : public MenuArrival {
public:
    void begin() override {}
    core::Outcome<std::shared_ptr<MenuParts>> poll() override { return std::make_shared<MenuParts>(); }
    core::Outcome<std::shared_ptr<MenuParts>> wait() override { return std::make_shared<MenuParts>(); }
};

// Least version of the menus' flow screen.
class MenuFlowScreen final : public flow::Screen, public ScreenPictureSource, public MenuSteps {
public:
    struct Parts {
        PlayerRaces* races = nullptr; // null: a chosen race goes nowhere
        DemoSource* demo = nullptr;
        RaceControls* controls = nullptr;
        const LoadingData* loadingWords = nullptr;
        RaceStart race; // the race the menus choose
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
    MenuArtSet& artSet() { return art_; }

private:
    Parts parts_;
    ui::menu::KitTables tables_;
    ui::menu::kit::CallTrace trace_;
    ui::menu::MenuWork work_;
    HostMenuServices services_;
    MenuArtSet art_;
    std::uint8_t exit_ = 0;
    view::LoadingFrame frame_;
};

} // namespace varnel::host
