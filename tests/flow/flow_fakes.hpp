#pragma once
// The flow tests' demo source over one synthetic demo race, the demo stage
// of the music player's preview, the player's races that make the race
// stages' test race, and a one-letter loading wait.

#include "flow/cinematic_source.hpp"
#include "flow/loading_picture.hpp"
#include "flow/race_pause.hpp"
#include "host/race/demo_stage.hpp"
#include "host/race/player_races.hpp"
#include "host/race/race_session.hpp"
#include "host/race/stage_fakes.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host::testing {

// A session of the test builders' race in the demo's mode.
inline std::unique_ptr<RaceSession> demoSession() {
    sim::RaceConfig config = testsupport::defaultTestRaceConfig();
    config.mode = 8;
    auto data = testsupport::makeSimData();
    testsupport::fitBodiesToRace(*data, config);
    auto made = makeRaceSession(config, data, testsupport::makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    return std::move(made.value);
}

inline LoadingData letters() {
    LoadingData data;
    for (LoadingLetter& l : data.letters) l.delay = 1000;
    data.letters[0] = {32, 48, 64, 32, 32, 16, 32768 + 160, 32784 + 320, 0};
    data.keys[3] = {1.0f, 1.0f, 10.0f, 30.0f};
    data.scaleBase = 1.0f;
    return data;
}

// The cinematic's background load: ready after a number of asks, its
// handover failing with a text when one is set.
class FakeCinematic final : public CinematicSource {
public:
    void load() override { calls.push_back("load"); }
    bool ready(bool wait) override {
        calls.push_back(wait ? "ready wait" : "ready");
        asks.push_back(wait);
        return readyAfter >= 0 && static_cast<int>(asks.size()) > readyAfter;
    }
    core::Outcome<core::Done> finishLoad() override {
        calls.push_back("finishLoad");
        ++finished;
        if (failText.empty()) return core::Done{};
        return core::Outcome<core::Done>::failure(std::string(failText));
    }
    void release() override { ++released; }
    int readyAfter = -1; // the ask after which it answers true (-1 never)
    std::vector<bool> asks;
    std::vector<std::string> calls;
    int finished = 0;
    int released = 0;
    std::string failText;
};

// A demo source over one synthetic demo race; loads are ready when `loaded` is set.
class FakeDemo final : public DemoSource {
public:
    FakeDemo() : race(demoSession()) {
        render::Settings settings;
        settings.width = 320;
        settings.height = 240;
        drawer = std::make_unique<render::SceneDrawer>(render::Scene{}, render::TextureCropReport{}, assets::RaceHud{},
                                                       settings);
    }
    void close() override { ++closes; }
    const DemoRaceSpec* nextChoice() override {
        ++choices;
        return &spec;
    }
    bool ready() override { return loaded; }
    core::Outcome<core::Done> takeLoaded() override {
        ++taken;
        if (!takeFailure.empty()) return core::Outcome<core::Done>::failure(std::string(takeFailure));
        return core::Done{};
    }
    void setWord(std::int32_t word) override { words.push_back(word); }
    const DemoRaceSpec* current() override { return &spec; }
    RaceSession& session() override { return *race; }
    render::SceneDrawer& stageData() override { return *drawer; }
    audio::TickMixer* mixer() override { return nullptr; }
    bool alwaysTrue() override { return true; }
    void setVolumeSteps(const std::array<std::uint8_t, 3>&) override {}
    bool choose(std::int32_t, std::int32_t) override { return false; }
    void cancel() override {}

    std::unique_ptr<RaceSession> race;
    std::unique_ptr<render::SceneDrawer> drawer;
    // A 10-car demo: a wait of 144, start taken to 76, the seed mark at 78.
    DemoRaceSpec spec{0, 0, 0, 10, 186, 144, 76, 0, 78, 0, 0};
    bool loaded = true;
    std::string takeFailure;
    int choices = 0, taken = 0, closes = 0;
    std::vector<std::int32_t> words;
};

// The demo stage as the music player's preview sees it: a choice is offered
// or refused, its load is ready when `loaded` is set, and its take fails with
// a text when one is set. Nothing here runs a race.
class ChoosingDemo final : public DemoSource {
public:
    void close() override { std::abort(); }
    const DemoRaceSpec* nextChoice() override { std::abort(); }
    bool ready() override {
        ++polls;
        return loaded;
    }
    core::Outcome<core::Done> takeLoaded() override {
        ++taken;
        if (!takeFailure.empty()) return core::Outcome<core::Done>::failure(std::string(takeFailure));
        return core::Done{};
    }
    void setWord(std::int32_t) override { std::abort(); }
    const DemoRaceSpec* current() override { std::abort(); }
    RaceSession& session() override { std::abort(); }
    render::SceneDrawer& stageData() override { std::abort(); }
    audio::TickMixer* mixer() override { return nullptr; }
    bool alwaysTrue() override { return true; }
    void setVolumeSteps(const std::array<std::uint8_t, 3>& steps) override { volumeSteps.push_back(steps); }
    bool choose(std::int32_t entry, std::int32_t variant) override {
        choices.push_back({entry, variant});
        return offered;
    }
    void cancel() override { ++cancels; }

    bool offered = true;
    bool loaded = false;
    std::string takeFailure;
    std::vector<std::pair<std::int32_t, std::int32_t>> choices; // (entry, variant) of every choose
    std::vector<std::array<std::uint8_t, 3>> volumeSteps;       // every setVolumeSteps, in order
    int polls = 0, taken = 0, cancels = 0;
};

// The player's races: a start records the race, a take makes the test stage.
class FakeRaces final : public PlayerRaces {
public:
    void setControlsBlock(const ControlsBlock& block) override { blocks.push_back(block); }
    void setVolumeSteps(std::uint16_t firstTwo, std::uint8_t third) override {
        volumes.push_back(firstTwo | third << 16);
    }
    void start(const RaceStart& start) override { starts.push_back(start); }
    core::Outcome<core::Done> retire() override {
        ++retires;
        if (!retireFailure.empty()) return core::Outcome<core::Done>::failure(std::string(retireFailure));
        return core::Done{};
    }
    bool ready() override { return loaded; }
    core::Outcome<core::Done> take() override {
        if (!takeFailure.empty()) return core::Outcome<core::Done>::failure(std::string(takeFailure), takeKind);
        stage_ = fakes::testStage();
        return core::Done{};
    }
    RaceStage* stage() override { return stage_.get(); }
    void abandon(std::uint8_t word) override { abandoned.push_back(word); }

    std::vector<ControlsBlock> blocks;
    std::vector<std::uint32_t> volumes;
    std::vector<RaceStart> starts;
    std::vector<std::uint8_t> abandoned;
    int retires = 0;
    std::string retireFailure;
    bool loaded = true;
    std::string takeFailure;
    std::int32_t takeKind = core::kPlainFailure; // of a failed take
    std::unique_ptr<RaceStage> stage_;
};

// A pause that notes what the race screen asks of it and answers from a queue.
class FakePause final : public RacePause {
public:
    void enter() override { ++entered; }
    Pads step(const std::optional<ControlState>& controls, bool paused) override {
        steps.push_back({controls, paused});
        return {};
    }
    void open() override { ++opened; }
    RacePauseResult runFrame(const PauseFacts& f) override {
        facts.push_back(f);
        if (answers.empty()) return {};
        const RacePauseResult answer = answers.front();
        answers.pop_front();
        return answer;
    }
    const MenuScenePicture* layer() override { return facts.empty() ? nullptr : &picture; }
    std::vector<std::int16_t>* soundOutput() override { return nullptr; }
    void attachSound() override {}
    void detachSound() override { ++detached; }
    void beginSoundTick() override { ++soundTicks; }
    void endSoundTick() override { ++soundTicksEnded; }

    struct Step {
        std::optional<ControlState> controls;
        bool paused;
    };
    std::vector<Step> steps;
    std::vector<PauseFacts> facts;
    std::deque<RacePauseResult> answers;
    MenuScenePicture picture;
    int entered = 0, opened = 0, detached = 0, soundTicks = 0, soundTicksEnded = 0;
};

} // namespace varnel::host::testing
