#pragma once
// One race's simulation session: the race state, the race data, the view
// side, the tick's and the set-up's Events, the replay run, the
// configuration and three frame-facts records. Each step advances the
// simulation by exactly one 60 Hz tick; the first refusal ends the session.

#include "assets/menu/race_facts.hpp"
#include "core/outcome.hpp"
#include "sim/events/events.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/tick_input.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnel::host {

struct TickHashes {
    std::uint64_t stateHash = 0;
    std::uint64_t eventsHash = 0;
    bool operator==(const TickHashes&) const = default;
};

struct ResultFacts {
    std::int32_t mode = 0;
    std::int32_t laps = 0;
    std::int32_t firstLapCount = 0;
    std::int32_t firstPlace = 0;
    std::int32_t secondLapCount = 0;
    std::int32_t secondAhead = 0;
    std::uint32_t demoCameraWord = 0;
    bool operator==(const ResultFacts&) const = default;
};

// The view record's three option bytes of a configuration: the camera cycle,
// the camera options and the rear mirror.
std::array<std::uint8_t, 3> viewOptionBytes(const sim::RaceConfig& config);
// The view snapshot's source: the car models, the view generation as the
// race word, the HUD's kind and the players' class and variant words, the
// draw distance as the extra course nodes, the class word for the HUD's list
// markers, and the view data's copies.
sim::ViewSnapshotSource viewSnapshotSource(const sim::RaceConfig& config, const sim::ViewData& viewData);

// The race stage's end reason of the state's end word: 0x20000 3, 0x20002
// 2, 0x20003 1, 0x50001 4, anything else 0.
int endReasonOf(std::int32_t endWord);

// The race cameras' state carried from one race to the next: the flyover
// camera's shake, two f32 in memory order (zero in a race of its own).
using CarriedCamera = std::array<std::uint8_t, 8>;

class RaceSession {
public:
    RaceSession(const sim::RaceConfig& config, std::unique_ptr<sim::SimData> simData, const sim::ViewData& viewData);
    RaceSession(const RaceSession&) = delete;
    RaceSession& operator=(const RaceSession&) = delete;

    core::Outcome<core::Done> step(const sim::TickInput& input);
    core::Outcome<bool> stepDemo(const sim::TickInput& input, bool skip);
    core::Outcome<TickHashes> startReplay(const sim::TickInput& input, std::uint8_t option);
    core::Outcome<TickHashes> stepReplay(const sim::TickInput& input);
    core::Outcome<core::Done> carryLibraryRandom(std::uint32_t value);
    core::Outcome<core::Done> carryLibraryRandomOnce(std::uint32_t value);
    // Finishes the first player's laps at once (the developer's key); the
    // simulation's refusal, if any.
    std::optional<std::string> endAsWin();
    void fadeOut();
    core::Outcome<core::Done> restart();
    // The flow hands the carried state in before a race's first tick and
    // takes it back after every tick.
    CarriedCamera carriedCamera() const;
    void setCarriedCamera(const CarriedCamera& carry);

    TickHashes tickHashes() const;
    bool countdownStarted() const;
    bool replayAvailable() const;
    ResultFacts resultFacts() const;
    // The race-side screens' facts from the race state and the configuration.
    ui::menu::RaceFacts raceFacts() const;
    std::optional<std::int32_t> playerDistance() const;

    sim::RaceState& state() { return *state_; }
    const sim::RaceState& state() const { return *state_; }
    const sim::SimData& simData() const { return *simData_; }
    // The race stage stores new volume steps in the race data's sound tables.
    sim::SimData& simData() { return *simData_; }
    const sim::RaceView& view() const { return view_; }
    const sim::Events& tickEvents() const { return tickEvents_; }
    const sim::RaceConfig& config() const { return config_; }
    const sim::FrameFacts& previousFrame() const { return frames_[0]; }
    const sim::FrameFacts& currentFrame() const { return frames_[1]; }
    const sim::ReplayRun& replayRun() const { return replayRun_; }
    std::uint64_t ticks() const { return ticks_; }
    std::uint32_t libraryRandom() const { return libraryRandom_; }
    const std::string& endText() const { return endText_; }

    // The set-up; a refusal is "the set-up refused the race: " + the fault.
    core::Outcome<core::Done> setUp();

private:
    using TickFunction = std::function<void()>;
    core::Outcome<core::Done> runTick(const TickFunction& tick, bool replaying);
    core::Outcome<core::Done> stepWithTape(const sim::TickInput& input, bool replaying);
    core::Outcome<TickHashes> hashesAfter(const core::Outcome<core::Done>& result) const;
    void snapshotView();

    std::unique_ptr<sim::RaceState> state_;
    std::unique_ptr<sim::SimData> simData_;
    sim::ViewData viewData_;
    sim::RaceView view_;
    sim::Events tickEvents_;
    bool replayOffered_ = false;
    bool wonWithDeveloperKey_ = false;
    sim::ReplayRun replayRun_;
    sim::Events setUpEvents_;
    sim::RaceConfig config_;
    sim::ViewSnapshot viewSnapshot_;
    std::array<sim::FrameFacts, 3> frames_{};
    std::uint64_t ticks_ = 0;
    std::uint32_t libraryRandom_ = 0;
    std::string endText_;
};

// Builds and sets up a session. The race data is taken on every path.
core::Outcome<std::unique_ptr<RaceSession>>
makeRaceSession(const sim::RaceConfig& config, std::unique_ptr<sim::SimData>& simData, const sim::ViewData& viewData);

} // namespace varnel::host
