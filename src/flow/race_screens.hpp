#pragma once
// The player's race and its replay in the flow. The race screen steps the
// race the menus started, one race tick a flow tick, with the game's pause
// beside it: the Start that chose the race is masked until it is released,
// Escape pauses at once, and while the race is paused the pause's answers
// become the race's pause input. The replay screen plays the race's replay
// after the results, with the replay offer over it.

#include "career/career_record.hpp"
#include "flow/race_pause.hpp"
#include "flow/replay_offer.hpp"
#include "flow/screen.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_controls.hpp"
#include "sim/state/tick_input.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace varnel::sim {
struct RaceState;
}

namespace varnel::host {

class RaceSession;

class PlayerRaceFlowScreen final : public flow::Screen, public RacePictureSource {
public:
    // `failure` is the flow's first failure (not null). `quiet`: no lines on
    // standard error.
    PlayerRaceFlowScreen(PlayerRaces& races, RaceControls& controls, std::string* failure, RacePause& pause,
                         bool quiet = false)
        : races_(races), controls_(controls), failure_(failure), pause_(pause), quiet_(quiet) {}
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // 4 the race finished, 5 it is loaded again, 6 it ended any other way.
    std::uint8_t exitWord() override { return exit_; }
    RacePicture picture(const LeadIn&) override;

    // The menus' career record, to which a finished race adds its distance
    // and whose option bytes a paused race and a retried one take; null
    // before the menus attach it.
    void setRecord(career::CareerRecord* record) { record_ = record; }
    bool paused() const { return paused_; }

private:
    bool beginRace(flow::ScreenContext& context);
    // Ends the screen with `word`; `endReason` the race's (1 to 4), 0 when
    // the race did not end by itself.
    std::uint8_t finish(std::uint8_t word, int endReason = 0);
    sim::PauseInput pauseStep(RaceSession& session, bool keysLast);
    void fail(const std::string& text);
    void say(const std::string& line);

    PlayerRaces& races_;
    RaceControls& controls_;
    std::string* failure_;
    RacePause& pause_;
    bool quiet_;
    career::CareerRecord* record_ = nullptr;
    bool startHeld_ = false;
    bool pauseNoteSaid_ = false;
    bool musicNoteSaid_ = false;
    bool started_ = false;
    bool paused_ = false;
    bool escWasDown_ = false;
    std::uint8_t exit_ = 0;
    MenusFrame overlay_;
};

class ReplayFlowScreen final : public flow::Screen, public RacePictureSource {
public:
    ReplayFlowScreen(PlayerRaces& races, RaceControls& controls, std::string* failure)
        : races_(races), controls_(controls), failure_(failure) {}
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // The results follow the replay.
    std::uint8_t exitWord() override { return 7; }
    RacePicture picture(const LeadIn&) override;

    // The replay offer shown over the replay; null before the menus attach it.
    void setOffer(ReplayOffer* offer) { offer_ = offer; }

private:
    std::uint8_t step(const FlowTickInput& input, flow::ScreenContext& context);

    PlayerRaces& races_;
    RaceControls& controls_;
    std::string* failure_;
    ReplayOffer* offer_ = nullptr;
    bool startHeld_ = false;
    // A replay tick was stepped since the screen was entered.
    bool stepped_ = false;
    MenusFrame overlay_;
};

// The race's end reason from its state: 0 going on; once ended, by its end
// word: 0x20003 1, 0x20002 2 (finished), 0x20000 3 (to be run again),
// 0x50001 4 (left), any other 0.
int raceEndReason(const sim::RaceState& state);
// The screen's exit word of an end reason: 4 after 1 and 2, 5 after 3, 6
// after 4, else 0.
std::uint8_t raceExitWord(std::uint8_t endReason);
// The pause's facts from the race state: words 0 and 50, and the block of
// word 6, a count, 0, word 1 and the 64 lap times from word 152 at block
// word 9 (the count is 1 more than the place, from 1, of the last lap time
// that is not 0).
PauseFacts pauseRaceFacts(const sim::RaceState& state);

} // namespace varnel::host
