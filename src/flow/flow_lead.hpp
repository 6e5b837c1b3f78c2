#pragma once
// The flow lead: owns every flow screen of a windowed run, the screen flow
// that steps them, the lead-in through which the main loop feeds the flow,
// and the controls through which the race screens read the tick's controls.
// Built once from the parts a run has; a piece a run lacks is null there.
// The cinematic's screen joins when the run has a cinematic to show: its
// source and the maker of its runs.

#include "flow/cinematic_screen.hpp"
#include "flow/game_ending.hpp"
#include "flow/game_results.hpp"
#include "flow/loading_demo_screens.hpp"
#include "flow/logo_title_screens.hpp"
#include "flow/menu_entry.hpp"
#include "flow/menu_screen.hpp"
#include "flow/music_player.hpp"
#include "flow/race_pause.hpp"
#include "flow/race_screens.hpp"
#include "flow/replay_offer.hpp"
#include "flow/screen_flow.hpp"
#include "host/race/lead_in.hpp"
#include "host/race/player_stage.hpp"
#include "host/race/race_controls.hpp"
#include "replay/race_start.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

// What the flow lead is built from. Pointers are not owned. The player's
// races need the loading words, the demo, the music word and the menus.
struct FlowParts {
    const std::vector<LogoPointRow>* logoPoints = nullptr; // the logo screen's data
    const LogoConstants* logoConstants = nullptr;
    const TitleData* title = nullptr;
    std::uint32_t randomSeed = 0;
    std::optional<std::uint64_t> pressStartAt; // from which flow tick start presses itself
    std::optional<LoadingData> loadingWords;   // the Now Loading wait's
    DemoSource* demo = nullptr;
    CinematicSource* cinematicSource = nullptr;
    CinematicFlowScreen::RunMaker cinematicRun; // with the source, the cinematic's screen
    CinematicStreamSink* cinematicMusic = nullptr;
    PlayerRaces* playerRaces = nullptr;
    std::int32_t* musicWord = nullptr;
    std::span<const Press> presses;
    const FlowTrack* playedTrack = nullptr;
    FlowRecording* recordedTrack = nullptr;
    MenuArrival* menus = nullptr;
    bool pollMenus = false;
    ScreenSound* screenSound = nullptr;
    ProblemSink* problems = nullptr; // where the loading wait reports a race given up for want of memory
    bool quiet = false;              // the logo, the race side, the ending and the music player print nothing
};

// The race screens' view of the current tick's controls: the lead-in's.
class FlowControls final : public RaceControls {
public:
    const std::optional<ControlState>& controls() override { return leadIn->controls(); }
    const LeadIn* leadIn = nullptr;
};

// The screens of the player's race and what the menus attach to them.
struct RaceSide {
    RaceSide(PlayerRaces& races, FlowControls& controls, std::int32_t* musicWord, std::string* failure, bool quiet);
    RaceSide(const RaceSide&) = delete;
    RaceSide& operator=(const RaceSide&) = delete;
    // Makes the game's results, pause and replay offer over the arrived menus.
    void attach(MenuFlowScreen& menus);

    LatePause pause;
    PlayerRaceFlowScreen race;
    ReplayFlowScreen replay;
    LateResults results;
    StageResultsRace resultsRace;
    std::unique_ptr<GameResults> gameResults;
    std::unique_ptr<GamePause> gamePause;
    std::unique_ptr<ReplayOffer> replayOffer;

private:
    PlayerRaces& races_;
    std::int32_t* musicWord_;
    std::string* failure_;
    bool quiet_;
};

class FlowLead {
public:
    explicit FlowLead(const FlowParts& parts);
    FlowLead(const FlowLead&) = delete;
    FlowLead& operator=(const FlowLead&) = delete;

    // The menus' arrival: a new menus' screen with the ending, the music
    // player and the race side attached to it.
    core::Outcome<MenuEntryFlowScreen::Menus> menusArrived(const MenuParts& parts, PlayerRaces* races,
                                                           DemoSource* demo);

    LogoFlowScreen logo;
    TitleFlowScreen title;
    std::unique_ptr<CinematicFlowScreen> cinematic;
    std::optional<DemoFlowScreen> demo;
    std::string flowError; // the flow's first failure; ends the run
    // Why a race the menus chose could not be loaded: the menus show it.
    std::string raceRefusal;
    std::optional<LoadingFlowScreen> loading;
    FlowControls controls;
    std::shared_ptr<MenuFlowScreen> menuScreen;
    std::unique_ptr<RaceSide> raceSide;
    std::unique_ptr<GameEnding> ending;
    std::unique_ptr<GameMusicPlayer> musicPlayer;
    LoadingData loadingWords;
    std::unique_ptr<MenuEntryFlowScreen> menuEntry;
    flow::ScreenFlow flow;
    LeadIn leadIn;

private:
    static std::array<flow::Screen*, kScreenKinds> screens(FlowLead& lead);
    std::unique_ptr<MenuEntryFlowScreen> menuEntryFor(const FlowParts& parts);

    bool quiet_;
};

// The settings menu's change of the extra chase camera, as the windowed run
// hooks it in: a flow being recorded notes (once) that the races it loads
// from then on are not those of its start; the player stage, when the run
// has one, takes the value for the races it loads next. False without a
// player stage: the change then takes a restart.
bool changeExtraChaseCamera(bool on, std::uint64_t flowTicks, FlowRecording* recording, PlayerStage* stage);

} // namespace varnel::host
