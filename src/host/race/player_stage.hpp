#pragma once
// The player's races of a windowed run: what the menus hand over ahead of a
// race, its load in the background through a race swap, the hand-over of the
// loaded race as a fresh stage, and every race's recording saved when it is
// left. Everything runs on the loop thread; the loads and the freeing of old
// stages run on background tasks.

#include "audio/sample_ring.hpp"
#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_swap.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

class PlayerStage final : public PlayerRaces {
public:
    // How a race loads: loadPlayerRace with the job's copies.
    using Loader = std::function<core::Outcome<PreparedRace>(
        const RaceStart&, std::uint8_t controlsChoice, const RaceOptions&, const std::string& disc, const core::Clock&,
        const std::vector<std::uint8_t>* block)>;

    struct Parts {
        std::unique_ptr<RaceStage> stage; // the default race's, or none
        std::int32_t* musicWord = nullptr;
        RaceOptions options;
        std::string disc;
        std::uint8_t controlsChoice = 0;
        RumbleSink* rumble = nullptr;
        audio::SampleRing* ring = nullptr;
        std::string recordPath;
        std::string lastRacePath;
        const core::Clock* clock = nullptr;
        SceneGpu* gpu = nullptr;
        bool interactive = true;
        Loader loader; // empty: loadPlayerRace
    };
    explicit PlayerStage(Parts parts);
    ~PlayerStage() override;

    void setControlsBlock(const ControlsBlock& block) override;
    void setVolumeSteps(std::uint16_t firstTwo, std::uint8_t third) override;
    void start(const RaceStart& start) override;
    core::Outcome<core::Done> retire() override;
    bool ready() override;
    core::Outcome<core::Done> take() override;
    RaceStage* stage() override { return stage_.get(); }
    void abandon(std::uint8_t exitWord) override;

    // At the end of the run: closes the running race and saves its recording.
    void closeRace();

    // The settings menu's changes, for the races loaded from now on: a
    // graphics toggle (numbered as RaceOptions::setGraphicsToggle numbers
    // them) and the extra chase camera. A fresh race kept for a start of
    // the same race is loaded anew after a change.
    void updateGraphics(std::uint32_t choice, bool on);
    void setExtraChaseCamera(bool on);
    const RaceOptions& options() const { return options_; }

    std::uint32_t raceNumber() const { return raceNumber_; }
    std::uint32_t recordingCount() const { return recordingCount_; }
    const std::vector<std::string>& savedPaths() const { return savedPaths_; }
    const std::string& recordError() const { return recordError_; }
    const std::vector<std::string>& warnings() const { return warnings_; }
    bool launched() const { return launched_; }

private:
    void launch(const RaceStart& start);
    std::unique_ptr<RaceStage> makeStage(std::unique_ptr<PreparedRace> race);
    void saveRecording();

    std::unique_ptr<RaceStage> stage_;
    SceneGpu* gpu_;
    std::int32_t* musicWord_;
    bool launched_ = false;
    bool sceneDropped_ = false;
    bool optionsChanged_ = false; // since the running stage was loaded
    RaceOptions options_;
    std::string disc_;
    std::uint8_t controlsChoice_;
    std::vector<std::uint8_t> controlsBlock_;
    bool controlsBlockSet_ = false;
    std::array<std::uint8_t, 3> volumeSteps_{13, 13, 13};
    RumbleSink* rumble_;
    audio::SampleRing* ring_;
    std::string recordPath_;
    std::string lastRacePath_;
    const core::Clock* clock_;
    Loader loader_;
    RaceSwap swap_;
    std::uint32_t raceNumber_ = 1;
    bool recorded_ = false;
    std::uint32_t recordingCount_ = 0;
    std::vector<std::string> savedPaths_;
    std::string recordError_;
    std::vector<std::string> warnings_;
};

// Wraps the player's races with the windowed run's two hooks around the
// wait: one when the first poll of a wait comes, one when a race is taken.
class RaceLoadHooks final : public PlayerRaces {
public:
    struct Hooks {
        std::function<core::Outcome<core::Done>()> waitBegins;
        std::function<void()> taken;
    };
    RaceLoadHooks(PlayerRaces* inner, Hooks hooks) : inner_(inner), hooks_(std::move(hooks)) {}

    void setControlsBlock(const ControlsBlock& block) override { inner_->setControlsBlock(block); }
    void setVolumeSteps(std::uint16_t firstTwo, std::uint8_t third) override {
        inner_->setVolumeSteps(firstTwo, third);
    }
    void start(const RaceStart& start) override;
    core::Outcome<core::Done> retire() override;
    bool ready() override;
    core::Outcome<core::Done> take() override;
    RaceStage* stage() override { return inner_->stage(); }
    void abandon(std::uint8_t exitWord) override { inner_->abandon(exitWord); }

private:
    PlayerRaces* inner_;
    Hooks hooks_;
    bool waitBegun_ = true;
    std::string waitFailure_;
};

} // namespace varnel::host
