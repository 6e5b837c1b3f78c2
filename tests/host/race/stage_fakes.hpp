#pragma once
// A device of the tests' own making for the stages that load races through a
// race swap: it counts staged scenes and dropped scenes and uploads at once.

#include "host/race/race_stage.hpp"
#include "host/race/scene_gpu.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "render/frame/scene_drawer.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace varnel::host::fakes {

class CountingGpu final : public SceneGpu {
public:
    std::uint8_t deviceFlag() override { return 0; }
    std::shared_ptr<DeviceBuffer> makeBuffer() override { return nullptr; }
    std::unique_ptr<PreparedScene> stage(render::SceneDrawer&) override {
        ++staged;
        return std::make_unique<PreparedScene>();
    }
    bool uploadStep(PreparedScene&, std::uint32_t) override { return true; }
    void setScene(std::unique_ptr<PreparedScene>) override {}
    void sizeViews(std::span<const render::PixelRect>) override {}
    void dropScene() override { ++dropped; }

    std::atomic<int> staged = 0;
    int dropped = 0;
};

// A stage of the test builders' race (3,600 ticks, the default start words
// and controllers) with a drawer over an empty scene; F9 ends it as a win
// with `developerKeys`.
inline std::unique_ptr<RaceStage> testStage(bool record = false, bool withMixer = false, bool developerKeys = false) {
    PreparedRace race;
    race.setUp.start = defaultRaceConfig();
    race.setUp.start.frameWordStart = 500;
    race.setUp.controls = defaultControls();
    race.setUp.tickCount = 3600;
    auto data = testsupport::makeSimData();
    auto made = makeRaceSession(testsupport::defaultTestRaceConfig(), data, testsupport::makeViewData());
    EXPECT_TRUE(made.ok) << made.error;
    race.session = std::move(made.value);
    render::Settings settings;
    settings.width = 320;
    settings.height = 240;
    race.drawer = std::make_unique<render::SceneDrawer>(render::Scene{}, render::TextureCropReport{}, assets::RaceHud{},
                                                        settings);
    if (withMixer) race.mixer = std::make_unique<audio::TickMixer>(audio::SoundSamples{});
    return std::make_unique<RaceStage>(std::move(race), developerKeys, nullptr, record);
}

} // namespace varnel::host::fakes
