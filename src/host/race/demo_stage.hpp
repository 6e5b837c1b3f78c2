#pragma once
// The attract-mode demo: a chain of short races loaded one after another in
// the background while the current one plays. The demo screen, the music
// player and the title ask the demo source for the next demo, wait for its
// load, take it and reach the running demo's session, drawer and mixer; the
// demo screen steps the session itself.

#include "audio/sample_ring.hpp"
#include "config/race_options.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/race/demo_races.hpp"
#include "host/race/race_swap.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace varnel::host {

class DemoSource {
public:
    virtual ~DemoSource() = default;
    virtual void close() = 0;
    virtual const DemoRaceSpec* nextChoice() = 0;
    virtual bool ready() = 0;
    virtual core::Outcome<core::Done> takeLoaded() = 0;
    virtual void setWord(std::int32_t word) = 0;
    virtual const DemoRaceSpec* current() = 0;
    virtual RaceSession& session() = 0;
    virtual render::SceneDrawer& stageData() = 0;
    virtual audio::TickMixer* mixer() = 0;
    virtual bool alwaysTrue() = 0;
    virtual void setVolumeSteps(const std::array<std::uint8_t, 3>& steps) = 0;
    virtual bool choose(std::int32_t entry, std::int32_t variant) = 0;
    virtual void cancel() = 0;
};

class DemoStage final : public DemoSource {
public:
    // How a demo loads: loadDemoRace with the stage's copies, on a background task.
    using Loader =
        std::function<core::Outcome<PreparedRace>(const RaceOptions&, const std::string& disc, const core::Clock&,
                                                  const DemoRaceSpec&, const std::array<std::uint8_t, 3>& volumes)>;

    // `interactive`: the windowed run's flag (false for runs nobody plays);
    // the swap's reproducible flag comes from the options.
    DemoStage(const DemoRaceSpec& initial, const DemoChooser& chooser, const RaceOptions& options, std::string disc,
              audio::SampleRing* ring, const core::Clock* clock, SceneGpu* gpu, bool interactive, Loader loader = {});
    ~DemoStage() override;

    void close() override;
    const DemoRaceSpec* nextChoice() override;
    bool ready() override;
    core::Outcome<core::Done> takeLoaded() override;
    void setWord(std::int32_t word) override { next_[kDemoStartWord] = static_cast<std::uint32_t>(word); }
    const DemoRaceSpec* current() override { return &current_; }
    RaceSession& session() override { return *race_->session; }
    render::SceneDrawer& stageData() override { return *race_->drawer; }
    audio::TickMixer* mixer() override { return race_ != nullptr ? race_->mixer.get() : nullptr; }
    bool alwaysTrue() override { return true; }
    void setVolumeSteps(const std::array<std::uint8_t, 3>& steps) override { volumeSteps_ = steps; }
    bool choose(std::int32_t entry, std::int32_t variant) override;
    void cancel() override;

    // Starts the next demo's load unless one runs or the next is the running race.
    void prefetch();

    const DemoChooser& chooser() const { return chooser_; }
    const PreparedRace* race() const { return race_.get(); }

private:
    void dropRunning();

    std::unique_ptr<PreparedRace> race_;
    DemoRaceSpec current_{};
    DemoRaceSpec next_{};
    bool nextSet_ = true;
    std::array<std::uint8_t, 3> volumeSteps_{13, 13, 13};
    bool loading_ = false;
    bool chosen_ = false;
    DemoRaceSpec saved_{};
    bool savedSet_ = false;
    SceneGpu* gpu_;
    RaceOptions options_;
    std::string disc_;
    audio::SampleRing* ring_;
    const core::Clock* clock_;
    DemoChooser chooser_;
    Loader loader_;
    RaceSwap swap_;
};

} // namespace varnel::host
