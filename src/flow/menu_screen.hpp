#pragma once
// The menus in the flow: the menus' background loader, and the menus' flow
// screen that runs the game's ported menus one frame a tick.

#include "flow/loading_picture.hpp"
#include "flow/menu_entry.hpp"
#include "flow/menu_race_request.hpp"
#include "flow/menu_setup.hpp"
#include "flow/menu_steps.hpp"
#include "flow/music_preview.hpp"
#include "flow/screen.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_controls.hpp"
#include "replay/race_start.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

class DemoSource;

// What the menus' flow screen is given of a finished load: the setup's
// tables, art sets, text bank, career and store, the options' screen
// choices, the sound and the car gate (either may be null).
MenuParts menuPartsOf(const MenuSetup& setup, const RaceOptions& options, MenuSound* sound, const MenuCarGate* gate);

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

// The kit's pad record of one player: the tick's ten button words and the
// pad kind as the host gave them; the presence word 6 for a first pad of a
// nonzero kind, 4 for a first pad of kind 0, -1 for the second player (the
// menus read the second pad as absent, whatever the host says); the set-up
// word 110 for the first player, 0 for the second. The analogue bytes stay 0.
flow::PadWords kitPadOf(const flow::PadWords& pad, std::size_t player);

// The developer's screen browser: the kind-0 rows a group and screen reach,
// a current one (-1 none), and held (one frame per F4 press).
struct ScreenBrowser {
    std::vector<std::uint32_t> rows;
    std::int32_t index = -1;
    bool held = false;
    std::array<std::uint8_t, 5> previous{}; // F1 to F5 at the last step

    static ScreenBrowser build();
    // Makes the entry of that row name current; false when none has it.
    bool find(std::string_view name);
    struct Step {
        bool jump = false;
        bool run = true;
    };
    // One tick of the keys F1 to F5.
    Step step(const std::array<std::uint8_t, 5>& keys);
};

// The menus in the flow: every tick one menu frame through the dispatcher,
// with the menus' sound around it and the host's answers to the game's
// routines; a frame's result becomes the flow's next step. A screen that is
// not ported says so once, shows it for 180 ticks and the menus start again
// at the main menu. The race side, the ending and the music player run
// single registry rows through its step functions. Given the
// demo source, it answers the game's race loader with the music player's
// course preview.
class MenuFlowScreen final : public flow::Screen, public ScreenPictureSource, public MenuSteps {
public:
    struct Parts {
        PlayerRaces* races = nullptr; // null: this run has no races to load
        DemoSource* demo = nullptr;
        RaceControls* controls = nullptr; // the browser's keys; may be null
        const LoadingData* loadingWords = nullptr;
        const MenuParts* menus = nullptr; // what the menus' load handed over
        // Why the race the menus chose last could not be loaded, left by the
        // loading wait; shown as a race not available and emptied when the
        // menus come back. May be null.
        std::string* raceRefusal = nullptr;
        bool quiet = false; // no "menus: " lines
    };
    explicit MenuFlowScreen(Parts parts);
    ~MenuFlowScreen() override;
    MenuFlowScreen(const MenuFlowScreen&) = delete;
    MenuFlowScreen& operator=(const MenuFlowScreen&) = delete;

    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override { return exit_; }
    ScreenPicture picture(const LeadIn&) override;

    // The host-called rows: one frame of a registry row run directly (no
    // dispatcher, no frame markers, no frame counter) on the menus' own work
    // image, trace and services. The handler's entry word goes to work word
    // 64; the music room's row may stop the music first; a race-side row
    // gets the race's mode and facts, and runs without the menus' sound when
    // `raceSideSound` is not 0.
    ui::menu::MenuResult stepHandler(int row, const Pads& pads, std::uint32_t word,
                                     flow::ScreenContext& context) override;
    ui::menu::MenuResult stepMusicRoom(int row, const Pads& pads, bool stopMusic,
                                       flow::ScreenContext& context) override;
    ui::menu::MenuResult stepRaceSide(int row, const Pads& pads, std::uint32_t mode, const ui::menu::RaceFacts& facts,
                                      flow::ScreenContext& context, std::uint8_t raceSideSound) override;
    // The pause's quit: work words 1, 10 and 28 as the pause left its own.
    void applyQuitLeave(const QuitLeave& leave);
    // Around the results: the menus' sound set up at entry, its tick's
    // events dropped and the text bank's forced bank undone at leaving.
    void enterRaceSide() override;
    void leaveRaceSide() override;
    // The results jump's start values of the results screens: the grand
    // prix's standings (class 0, round 3, three continues, difficulty 1),
    // the duel's opponent (its class kept), the results' state, and the
    // fade from black at its start.
    void presetStandings();
    void setResultsOpponent(std::uint32_t n);
    void presetResults();
    void presetFadeIn();
    const ui::menu::KitTables& tables() const override { return tables_; }
    ui::menu::KitTables& kitTables() { return tables_; }
    const ui::menu::kit::CallTrace* callTrace() const override { return &trace_; }
    const career::CareerRecord* career() const override { return &recordCopy_; }
    // The menus' career record, to which a race adds its distance.
    career::CareerRecord& careerRecord() { return recordCopy_; }
    ui::menu::MenuWork& work() override { return *work_; }
    HostMenuServices& services() override { return services_; }
    bool hasSound() const override { return sound_ != nullptr; }
    // The menus' art set and the pause's, from the arrived parts; null without them.
    MenuArtSet* artSet() const { return parts_.menus != nullptr ? parts_.menus->art : nullptr; }
    MenuArtSet* pauseArtSet() const { return parts_.menus != nullptr ? parts_.menus->pauseArt : nullptr; }
    const MenuParts* menus() const { return parts_.menus; }

    const std::optional<ScreenBrowser>& browser() const { return browser_; }
    const std::string& overlayText() const { return overlayText_; }
    const std::string& notPortedText() const { return notPortedText_; }
    // The first race the menus chose in a run that has no races to load:
    // the choice and its race start; it stays here and the menus go on.
    struct ChosenRace {
        MenuRaceChoice choice;
        RaceStart start;
    };
    const std::optional<ChosenRace>& chosenRace() const { return chosen_; }
    std::uint32_t notPortedTimer() const { return notPortedTimer_; }
    std::uint64_t frameCount() const { return frameCount_; }
    // The trace the picture draws: the frame's, or its copy with the overlay texts.
    const ui::menu::kit::CallTrace& shownTrace() const { return *picture_.trace; }
    // This tick's "Now Loading" picture, when the frame waited for the loader.
    bool loadingShown() const { return loadingShown_; }
    const view::LoadingFrame& loadingFrame() const { return frame_; }
    const std::array<std::uint8_t, 184>& padSetUps() const { return padSetUps_; }
    // What a frame's result does: true when the menus leave (exit word 8,
    // 10, or 12 for the music player with its preview taken, or 9 for a race
    // chosen and handed to the player's races); a race the host cannot start
    // is shown as refused and the menus start again.
    bool handleResult(const ui::menu::MenuResult& result);
    // The answer to the game's race loader while the menus run with a demo
    // source: the music player's course preview, 0 while it loads.
    int musicPlayerStep();
    const MusicPreview& preview() const { return preview_; }
    std::uint32_t previewGroup() const { return previewGroup_; }
    bool hasPreview() const { return hasPreview_; }

private:
    struct NotPortedKey {
        std::uint32_t group, screen, prelude;
        auto operator<=>(const NotPortedKey&) const = default;
    };
    bool menuFrame(const FlowTickInput& input, flow::ScreenContext& context);
    bool raceChosen(const ui::menu::MenuResult& result);
    void raceNotAvailable(const std::string& text);
    void restartMenus();
    void stopPreview();
    void jumpToRow(std::int32_t row);
    void statusLine();
    void loadingWait();
    void writeHostWords();
    void logLine(const std::string& text);

    Parts parts_;
    MenuSound* sound_ = nullptr;
    ui::menu::KitTables tables_;
    std::unique_ptr<ui::menu::MenuWork> work_;
    career::CareerRecord recordCopy_{};
    ui::menu::kit::CallTrace trace_;
    ui::menu::kit::CallTrace displayTrace_;
    ui::menu::CallCounters counters_;
    HostMenuServices services_;
    std::optional<ScreenBrowser> browser_;
    MenuScenePicture picture_;
    // The "Now Loading" picture a frame's wait for the game's loader asks
    // for, shown this tick in place of the menus' picture.
    view::LoadingFrame frame_;
    bool loadingShown_ = false;
    std::uint8_t exit_ = 0;
    std::uint64_t frameCount_ = 0;
    bool entered_ = false;
    bool jumpToEnding_ = false;
    bool browserStarted_ = false;
    std::uint64_t lastFlowTick_ = 0;
    bool fromRace_ = false;
    std::string overlayText_;
    std::string notPortedText_;
    std::uint32_t notPortedTimer_ = 0;
    std::set<NotPortedKey> notPortedSaid_;
    std::set<std::uint32_t> exitCodesSaid_;
    std::set<std::string> refusalsSaid_;
    bool noRacesSaid_ = false;
    std::optional<ChosenRace> chosen_;
    bool turntableWarned_ = false;
    std::array<std::uint8_t, 184> padSetUps_{};
    MusicPreview preview_;
    bool hasPreview_ = false;
    bool musicPlayerSaid_ = false;
    // The course group of the music player's preview.
    std::uint32_t previewGroup_ = 2;
    // A frame's services: the seed and the routine count of the frame, the
    // tables' text pointing at the trace's.
    ui::menu::kit::KitServices beginFrame(flow::ScreenContext& context);
    ui::menu::MenuResult runHostRow(int row, const Pads& pads, flow::ScreenContext& context, MenuSound* sound,
                                    const std::function<void()>& setUp);
    std::array<std::int64_t, 6> lastLogged_{-1, 0, 0, 0, 0, 0};
};

} // namespace varnel::host
