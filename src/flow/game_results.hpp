#pragma once
// The results after a race: the game's "results_dispatch" row run by the
// menus' flow screen on the race's facts, and its outcome turned into a
// retry, the replay or the way back to the menus. The flow holds a
// LateResults from its start; the menus' arrival attaches the game's results.

#include "flow/menu_steps.hpp"
#include "flow/screen.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/player_races.hpp"
#include "render/frame/screen_frames.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::host {

// What the results read of the race just run, and the replay they ask for.
class ResultsRace {
public:
    virtual ~ResultsRace() = default;
    // The race-side facts of the race state, once the stage's job is idle.
    virtual ui::menu::RaceFacts raceFacts() = 0;
    virtual bool replayAvailable() = 0;
    virtual bool wonWithDeveloperKey() = 0;
    // The replay-request flag: 1 when the results chose REPLAY, 0 when they
    // pass to the replay on entry.
    virtual void setReplayRequest(bool on) = 0;
};

// The results' race as the player's races' stage holds it; with no stage,
// zero facts and no replay. The stage keeps no replay request of its own
// yet, so it is kept here for the replay to read.
class StageResultsRace final : public ResultsRace {
public:
    explicit StageResultsRace(PlayerRaces& races) : races_(races) {}
    ui::menu::RaceFacts raceFacts() override;
    bool replayAvailable() override;
    bool wonWithDeveloperKey() override;
    void setReplayRequest(bool on) override { replayRequest_ = on; }
    bool replayRequest() const { return replayRequest_; }

private:
    PlayerRaces& races_;
    bool replayRequest_ = false;
};

// Bytes 224 to 226 of the career's race facts, each at most 15; zeros
// without a career.
std::array<std::uint8_t, 3> optionBytesFromFacts(const career::CareerRecord* career);

// The results' race-side facts from the race's: word 0 of the race's is the
// mode word, the rest moves to the places the results' row reads.
ui::menu::RaceFacts resultsFacts(const ui::menu::RaceFacts& race);

class GameResults final : public flow::Screen, public ScreenPictureSource {
public:
    // `art` may be null; `failure` is the flow's first failure (not null).
    GameResults(MenuSteps& menus, PlayerRaces& races, ResultsRace& race, MenuArtSet* art, std::string* failure,
                bool replayAllowed, bool quiet);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override { return exit_; }
    ScreenPicture picture(const LeadIn&) override { return {&picture_, flow::kMenuScenePicture}; }
    const MenuScenePicture& scene() const { return picture_; }
    const ui::menu::RaceFacts& facts() const { return facts_; }
    std::uint32_t modeWord() const { return mode_; }
    std::uint64_t frames() const { return frames_; }

private:
    std::uint8_t leave(std::uint8_t word);
    void report(std::uint32_t key, const std::string& text);

    MenuSteps& menus_;
    PlayerRaces& races_;
    ResultsRace& race_;
    MenuArtSet* art_;
    std::string* failure_;
    bool replayAllowed_;
    bool quiet_;
    int row_ = 0;
    ui::menu::RaceFacts facts_;
    std::uint32_t mode_ = 0;
    bool replayStarted_ = false;
    bool entered_ = false;
    std::uint64_t lastTick_ = 0;
    std::uint64_t frames_ = 0;
    MenuScenePicture picture_;
    std::uint8_t exit_ = 0;
    std::vector<std::uint32_t> reported_;
};

// The results kind of the flow: the attached game's results, or, before the
// menus arrive, done at once with word 0 and an empty loading picture.
class LateResults final : public flow::Screen, public ScreenPictureSource {
public:
    void attach(GameResults* results) { results_ = results; }
    GameResults* attached() const { return results_; }
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override { return results_ != nullptr ? results_->exitWord() : 0; }
    ScreenPicture picture(const LeadIn& leadIn) override;

private:
    GameResults* results_ = nullptr;
};

} // namespace varnel::host
