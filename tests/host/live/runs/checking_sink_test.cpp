// The checking sink of --check-inputs on the CPU reference device with the
// synthetic disc's default race at 160 x 112; its failure texts through a
// read-back seam.
#include "host/live/runs/checking_sink.hpp"

#include "render/present/deterministic_presenter.hpp"
#include "support/cpu_device.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace varnel::host::live {
namespace {

constexpr std::uint32_t kCheckW = 160, kCheckH = 112;

// Targets as a read-back gives them, 8 x 8, whose resolve inputs pass: a lit
// colour of two values, still vectors, no reactive mask; the HUD target empty.
render::TargetReadback passingTargets() {
    render::TargetReadback back;
    back.width = 8;
    back.height = 8;
    back.targetsValid = true;
    back.colour.resize(8 * 8 * 8);
    for (std::size_t i = 0; i < back.colour.size(); i += 2) {
        const std::uint16_t half = (i / 8) % 2 == 0 ? 0x3C00 : 0x3800; // 1.0 and 0.5
        back.colour[i] = static_cast<std::uint8_t>(half);
        back.colour[i + 1] = static_cast<std::uint8_t>(half >> 8);
    }
    back.motion.assign(8 * 8 * 4, 0);
    back.reactive.assign(8 * 8, 0);
    back.hud.assign(8 * 8 * 4, 0);
    return back;
}

class CheckingSinks : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        auto options = test::discRaceOptions(dir_->path() / "disc", false);
        options.width = kCheckW;
        options.height = kCheckH;
        core::CounterClock loadClock;
        auto race = prepareRace(test::defaultDiscRaceSetUp(), options, (dir_->path() / "disc").string(), loadClock,
                                RaceKind::played, {});
        ASSERT_TRUE(race.ok) << race.error;
        stage_ = std::make_unique<RaceStage>(std::move(race.value), false);
        device_ = varnel::test::cpuDevice({}, 2);
        recorder_ = std::make_unique<render::FrameRecorder>(*device_, stage_->drawer()->scene,
                                                            stage_->drawer()->hudArt.pictures, kCheckW, kCheckH, clock_,
                                                            render::AntiAliasing::taa, 2, nullptr);
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = kCheckW;
        d.height = kCheckH;
        d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
        d.initialUse = rhi::UseRenderTarget;
        d.clearColour[3] = 1.0f;
        target_ = device_->createTexture(d);
        presenter_ = std::make_unique<render::DeterministicPresenter>(render::Pacing::ownClock(1), counter_, target_);
        for (int t = 0; t < 180; ++t) ASSERT_EQ(stage_->tick(std::nullopt).kind, 0); // past the intro's fade
    }
    void TearDown() override {
        if (stage_) stage_->close();
    }
    core::Outcome<render::FrameViews> frame() {
        return stage_->drawer()->drawFrame(stage_->session().previousFrame(), stage_->session().currentFrame(), 1.0f);
    }

    core::CounterClock clock_;
    core::CounterClock counter_;
    std::unique_ptr<RaceStage> stage_;
    std::unique_ptr<rhi::Device> device_;
    std::unique_ptr<render::FrameRecorder> recorder_;
    std::shared_ptr<rhi::Texture> target_;
    std::unique_ptr<render::DeterministicPresenter> presenter_;
};

TEST_F(CheckingSinks, TheShapesItRefusesAndThePicturesItCounts) {
    CheckingSink sink(*recorder_, *presenter_, rhi::UseCopySource, false, passingTargets);
    const auto f = frame();
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.value.count, 1u);
    // No camera: drawn blank, not checked.
    ASSERT_TRUE(sink.drawFacts(render::FrameViews{}, 0).ok);
    EXPECT_EQ(sink.checked(), 0u);

    render::FrameViews two = f.value;
    two.count = 2;
    two.streams[1] = two.streams[0];
    const auto split = sink.drawFacts(two, 0);
    ASSERT_FALSE(split.ok);
    EXPECT_EQ(split.error, "this sink draws one view of a frame");
    const auto demo = sink.drawFacts(f.value, kDemoScene);
    ASSERT_FALSE(demo.ok);
    EXPECT_EQ(demo.error, "the checking sink reads the race's picture inputs and has no demo scene");

    // A view with no 2D layer over an empty HUD target passes and is counted.
    auto& view = const_cast<render::CommandStream&>(*f.value.streams[0]); // the drawer builds the next afresh
    view.layer.clear(view.layer.width);
    view.preGradeLayer.clear(view.preGradeLayer.width);
    const auto drawn = sink.drawFacts(f.value, 0);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(sink.checked(), 1u);
}

TEST_F(CheckingSinks, TheFailureTextsOfTheReadBackChecks) {
    const auto f = frame();
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.value.count, 1u);
    auto& view = const_cast<render::CommandStream&>(*f.value.streams[0]); // the drawer builds the next afresh
    ASSERT_FALSE(view.layer.quads.empty()) << "the race's view has its HUD";

    // The resolve's inputs: a read-back of nothing.
    CheckingSink empty(*recorder_, *presenter_, rhi::UseCopySource, false, [] { return render::TargetReadback{}; });
    const auto refused = empty.drawRace(&view, 0);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "picture 0: the resolve's inputs: the render size is zero");

    // The HUD target of a view with a HUD, read back empty; pictures are numbered from 0.
    CheckingSink noHud(*recorder_, *presenter_, rhi::UseCopySource, false, passingTargets);
    ASSERT_TRUE(noHud.drawFacts(render::FrameViews{}, 0).ok);
    const auto hud = noHud.drawRace(&view, 0);
    ASSERT_FALSE(hud.ok);
    EXPECT_EQ(hud.error.rfind("picture 1: the HUD target: ", 0), 0u) << hud.error;

    // A view whose 2D layer is empty leaves no alpha in the HUD target.
    view.layer.clear(view.layer.width);
    view.preGradeLayer.clear(view.preGradeLayer.width);
    CheckingSink covered(*recorder_, *presenter_, rhi::UseCopySource, false, [] {
        render::TargetReadback back = passingTargets();
        for (std::size_t i = 0; i < 7; ++i) back.hud[i * 4 + 3] = 255;
        return back;
    });
    const auto stray = covered.drawRace(&view, 0);
    ASSERT_FALSE(stray.ok);
    EXPECT_EQ(stray.error, "picture 0: the HUD target: 7 pixels have alpha though the 2D layer is empty");
    EXPECT_EQ(covered.checked(), 0u);
}

TEST_F(CheckingSinks, TheRacesPicturesPastTheFadePassTheirChecksOnTheDevice) {
    // The recorder's own read-back, from its very first picture on (no history).
    CheckingSink sink(*recorder_, *presenter_, rhi::UseCopySource, false);
    for (int picture = 0; picture < 3; ++picture) {
        const auto f = frame();
        ASSERT_TRUE(f.ok) << f.error;
        const auto drawn = sink.drawFacts(f.value, 0);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        ASSERT_EQ(stage_->tick(std::nullopt).kind, 0);
    }
    EXPECT_EQ(sink.checked(), 3u);
}

TEST_F(CheckingSinks, OneColourPassesOnlyUnderAnOpaqueFade) {
    const auto f = frame();
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.value.count, 1u);
    auto& view = const_cast<render::CommandStream&>(*f.value.streams[0]); // the drawer builds the next afresh
    view.layer.clear(view.layer.width);
    view.preGradeLayer.clear(view.preGradeLayer.width);
    // Every pixel 1.0 in red, green, blue and alpha: a white fade over the scene.
    const auto white = [] {
        render::TargetReadback back = passingTargets();
        for (std::size_t i = 0; i < back.colour.size(); i += 2) {
            back.colour[i] = 0x00;
            back.colour[i + 1] = 0x3C;
        }
        return back;
    };
    struct Case {
        float fade, flash;
        const char* expected;
    };
    const Case cases[] = {
        {1.0f, 0.0f, "ok"},
        {0.0f, 1.0f, "ok"},
        {0.99f, 0.5f, "picture 0: the resolve's inputs: the colour is a single value over the whole picture"},
        {0.0f, 0.0f, "picture 0: the resolve's inputs: the colour is a single value over the whole picture"},
    };
    for (const Case& c : cases) {
        view.fadeColours[0] = {1.0f, 1.0f, 1.0f, c.fade};
        view.fadeColours[1] = {1.0f, 1.0f, 1.0f, c.flash};
        CheckingSink sink(*recorder_, *presenter_, rhi::UseCopySource, false, white);
        const auto drawn = sink.drawRace(&view, 0);
        EXPECT_EQ(drawn.ok ? std::string("ok") : drawn.error, c.expected) << c.fade << ", " << c.flash;
    }
}

} // namespace
} // namespace varnel::host::live
