// The frame sinks on the CPU reference device with the synthetic disc's
// default race drawn at 160 x 112.
#include "host/live/runs/frame_sinks.hpp"

#include "core/hash.hpp"
#include "host/live/runs/shots.hpp"
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/menu_recorder.hpp"
#include "render/present/deterministic_presenter.hpp"
#include "support/cpu_device.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace varnel::host::live {
namespace {

// Drives the two sinks that take a race's pictures: the recorder sink, which draws views or the
// menus through one of its recorders into the presenter's target, and the shot range sink wrapped
// round it, which also writes the asked ticks' pictures as PNG files. In the fixture's tests a
// tick is stepped first, its views are built next, and a sink then draws them; the range sink asks
// the stage for the tick count itself. The race, the recorders, the target and the expected black
// picture share this one size, so their hashes can be compared byte for byte.
constexpr std::uint32_t kW = 160, kH = 112;

class FrameSinks : public test::DemoDiscSuite {
protected:
    // A skip or a failed assertion here leaves the members below it null. The test body does not
    // run then, but TearDown() still does.
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        RaceSetUp setUp = test::defaultDiscRaceSetUp();
        auto options = test::discRaceOptions(dir_->path() / "disc", false);
        options.width = kW;
        options.height = kH;
        core::CounterClock loadClock;
        auto race =
            prepareRace(std::move(setUp), options, (dir_->path() / "disc").string(), loadClock, RaceKind::played, {});
        ASSERT_TRUE(race.ok) << race.error;
        // The stage takes the prepared race over, so race.value must not be used after this line.
        stage_ = std::make_unique<RaceStage>(std::move(race.value), false);
        device_ = varnel::test::cpuDevice({}, 2);
        recorder_ = std::make_unique<render::FrameRecorder>(*device_, stage_->drawer()->scene,
                                                            stage_->drawer()->hudArt.pictures, kW, kH, clock_,
                                                            render::AntiAliasing::taa, 2, nullptr);
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = kW;
        d.height = kH;
        d.mips = 1;
        // Both uses are needed: the recorder renders into the texture, and the tests and the range
        // sink copy it back to hash its pixels.
        d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
        d.initialUse = rhi::UseRenderTarget;
        d.clearColour[3] = 1.0f;
        d.name = "deterministic target";
        target_ = device_->createTexture(d);
        presenter_ = std::make_unique<render::DeterministicPresenter>(render::Pacing::ownClock(1), counter_, target_);
        // The null second recorder is the demo's. Draws of kDemoScene through this sink therefore
        // fail, which two of the tests rely on.
        sink_ = std::make_unique<RecorderSink>(*recorder_, nullptr, *presenter_, rhi::UseCopySource);
    }
    void TearDown() override {
        // The stage is null when SetUp() skipped or could not prepare the race.
        if (stage_) stage_->close();
    }

    // Steps a tick; false when the race did not step.
    bool tick() { return stage_->tick(std::nullopt).kind == 0; }
    // Only builds the views of the session's last two frames; nothing reaches the target until a
    // sink's drawFacts() gets them. The tests call tick() first.
    core::Outcome<render::FrameViews> frame() {
        return stage_->drawer()->drawFrame(stage_->session().previousFrame(), stage_->session().currentFrame(), 1.0f);
    }
    // The hash of an opaque black picture: 160 x 112 x 4 = 71680 zero bytes, with bytes 3, 7, 11
    // and so on, the alphas, set to 255.
    std::uint64_t blackHash() const {
        std::vector<std::uint8_t> black(std::size_t{kW} * kH * 4, 0);
        for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
        return pixelHash(black);
    }
    // The sink returned keeps a callback into this fixture and works through its sink, device and
    // target, so it must not outlive the test. Both ends of the range are written: {0, 1} gives
    // two files.
    ShotRangeSink range(const TickRange& r, std::uint32_t pictures, const std::filesystem::path& out) {
        return ShotRangeSink(
            *sink_, *device_, *target_, [this] { return stage_->ticks(); }, r, pictures,
            ShotRangeOut{out.string(), kW, kH});
    }

    // Members are destroyed in reverse order, so the sink goes before the presenter and recorder
    // it was given, and those go before the device and the clocks.
    core::CounterClock clock_;
    core::CounterClock counter_;
    std::unique_ptr<RaceStage> stage_;
    std::unique_ptr<rhi::Device> device_;
    std::unique_ptr<render::FrameRecorder> recorder_;
    std::shared_ptr<rhi::Texture> target_;
    std::unique_ptr<render::DeterministicPresenter> presenter_;
    std::unique_ptr<RecorderSink> sink_;
};

TEST_F(FrameSinks, TheDemoKindWithoutADemoRecorderAndTheFiguresOfTheRecorderThatDrew) {
    ASSERT_TRUE(tick());
    const auto f = frame();
    ASSERT_TRUE(f.ok) << f.error;
    const auto demo = sink_->drawFacts(f.value, kDemoScene);
    ASSERT_FALSE(demo.ok);
    EXPECT_EQ(demo.error, "the sink has no recorder for the demo's scene");

    // Made from the same scene and size as the fixture's recorder, so the two are told apart by
    // address and by their own frame figures.
    render::FrameRecorder other(*device_, stage_->drawer()->scene, stage_->drawer()->hudArt.pictures, kW, kH, clock_,
                                render::AntiAliasing::taa, 2, nullptr);
    RecorderSink both(*recorder_, &other, *presenter_, rhi::UseCopySource);
    ASSERT_TRUE(both.drawFacts(f.value, kDemoScene).ok);
    EXPECT_EQ(&both.current(), &other);
    const render::FrameStats& s = other.lastFrameStats();
    EXPECT_EQ(both.lastFigures()[0], s.cpuSceneNs);
    EXPECT_EQ(both.lastFigures()[3], s.cpuComposeNs);
    EXPECT_EQ(both.lastHudFence(), s.firstFence);
    // Kind 0 goes back to the first recorder, and the fence reported must follow it rather than
    // stay with the demo's.
    ASSERT_TRUE(both.drawFacts(f.value, 0).ok);
    EXPECT_EQ(&both.current(), recorder_.get());
    EXPECT_EQ(both.lastHudFence(), recorder_->lastFrameStats().firstFence);
    EXPECT_FALSE(both.drawScreen({}, 0).ok);
}

TEST_F(FrameSinks, ARangeWritesTheLastPictureOfEachTickAndFoldsTheHashes) {
    test::TempDir out;
    ShotRangeSink sink = range(TickRange{0, 1}, 2, out / "frames");
    // Before the first tick nothing is written.
    ASSERT_TRUE(sink.drawFacts(render::FrameViews{}, 0).ok);
    // The early draw must not count as a picture of tick 0 either: it would shift the pairs below
    // and make the blank picture the one written.
    EXPECT_EQ(sink.written(), 0u);
    for (int t = 0; t < 2; ++t) {
        ASSERT_TRUE(tick());
        const auto f = frame();
        ASSERT_TRUE(f.ok) << f.error;
        // The first picture of the tick blank, the second the race's: only the second is written.
        ASSERT_TRUE(sink.drawFacts(render::FrameViews{}, 0).ok);
        ASSERT_TRUE(sink.drawFacts(f.value, 0).ok);
    }
    EXPECT_EQ(sink.written(), 2u);
    // A blank picture written for either tick would be counted here, so zero shows that the race's
    // picture was taken both times.
    EXPECT_EQ(sink.black(), 0u);
    EXPECT_TRUE(std::filesystem::exists(out / "frames-000000.png"));
    EXPECT_TRUE(std::filesystem::exists(out / "frames-000001.png"));
    std::uint64_t all = core::kFnv1a64Basis;
    // First and last cover the whole range only because exactly two pictures were written.
    for (const std::uint64_t h : {sink.firstHash(), sink.lastHash()}) {
        std::uint8_t b[8];
        // Each hash is folded in as eight bytes, lowest first: 0x0102 goes in as 02 01 and six
        // zeros. The order of bytes and of pictures both change the result.
        for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(h >> (8 * i));
        all = core::fnv1a64(b, 8, all);
    }
    EXPECT_EQ(sink.allHash(), all);
    // The written hash is the hash of what the target holds.
    EXPECT_EQ(sink.lastHash(), pixelHash(render::readBackTexture(*device_, *target_)));
    // Tick 2 lies past the range.
    ASSERT_TRUE(tick());
    // The draw itself still succeeds past the range; only the writing stops.
    ASSERT_TRUE(sink.drawFacts(render::FrameViews{}, 0).ok);
    EXPECT_EQ(sink.written(), 2u);
    EXPECT_FALSE(std::filesystem::exists(out / "frames-000002.png"));
}

TEST_F(FrameSinks, ATickWithNoCameraIsWrittenBlackAndSaidOnce) {
    test::TempDir out;
    ShotRangeSink sink = range(TickRange{0, 2}, 1, out / "frames.png");
    // The capture spans all three draws, so a second notice would break the exact comparison
    // below.
    testing::internal::CaptureStdout();
    for (int t = 0; t < 3; ++t) {
        ASSERT_TRUE(tick());
        ASSERT_TRUE(sink.drawFacts(render::FrameViews{}, 0).ok);
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "shot range: tick 0 has no camera: its picture is black (said once; the black pictures are "
                    "counted at the end)\n");
    EXPECT_EQ(sink.written(), 3u);
    EXPECT_EQ(sink.black(), 3u);
    EXPECT_EQ(sink.firstHash(), blackHash());
    EXPECT_EQ(sink.lastHash(), blackHash());
}

TEST_F(FrameSinks, AFailedWriteEndsWithItsTextAndAFailedDrawPassesThroughUncounted) {
    test::TempDir out;
    // A plain file stands where the output path needs a folder, so the PNG cannot be created
    // whatever rights the user has.
    test::writeFile(out / "file", std::string("x"));
    ShotRangeSink sink = range(TickRange{0, 0}, 1, out / "file" / "frames");
    ASSERT_TRUE(tick());
    const auto refused = sink.drawFacts(render::FrameViews{}, 0);
    ASSERT_FALSE(refused.ok);
    // Only the start is compared, since the rest holds the temporary folder's path and the
    // system's reason.
    EXPECT_EQ(refused.error.rfind("--shot-range: writePng: cannot write ", 0), 0u) << refused.error;
    EXPECT_EQ(sink.written(), 0u);
    const auto demo = sink.drawFacts(render::FrameViews{}, kDemoScene);
    ASSERT_FALSE(demo.ok);
    // The inner sink's text comes through whole, without the "--shot-range: " put before a failed
    // write.
    EXPECT_EQ(demo.error, "the sink has no recorder for the demo's scene");
}

// A presenter whose target the test changes between pictures.
class SwitchedPresenter final : public render::Presenter {
public:
    render::PictureTiming pace() override { return {}; }
    void present() override {}
    void restart() override {}
    rhi::Texture& target() override { return *target_; }
    // Must be set before the first draw, because target() dereferences it.
    std::shared_ptr<rhi::Texture> target_;
};

std::shared_ptr<rhi::Texture> menusTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height) {
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    d.initialUse = rhi::UseRenderTarget;
    d.name = "menus' target";
    return device.createTexture(d);
}

// The menus' layer (the settings overlay's) over the picture drawn before
// it: built at the target's layer width, kept while the width and the frame
// stay, built again for a new width or when the frame asks.
TEST(RecorderSinkMenus, TheLayerIsBuiltForTheTargetsWidthAndKeptUntilItChanges) {
    auto device = varnel::test::cpuDevice({}, 1);
    core::CounterClock clock;
    const render::Scene scene = render::makeEmptyScene();
    // Needed to make the sink, but it draws nothing in this test; its size stays 160 x 120 when
    // the target widens.
    render::FrameRecorder race(*device, scene, {}, 160, 120, clock, render::AntiAliasing::taa, 2, nullptr);
    SwitchedPresenter presenter;
    presenter.target_ = menusTarget(*device, 160, 120);
    RecorderSink sink(race, nullptr, presenter, rhi::UseCopySource);
    auto menuRecorder = render::makeMenuRecorder(*device, {}, 1);
    MenuArtSet art(nullptr, nullptr);
    ui::menu::kit::CallTrace trace;
    // Appends one 40 x 40 quad at (x, 200): arguments 16 to 19 are its left, top, width and
    // height, argument 1 its colour. The site grows with the trace, 0x10, 0x11, 0x12, so no two
    // quads share one.
    const auto addQuad = [&trace](std::int32_t x, std::uint32_t colour) {
        ui::menu::kit::CallRecord quad;
        quad.kind = ui::menu::kit::kinds::drawQuad;
        quad.site = 0x10 + static_cast<std::uint32_t>(trace.calls.size());
        quad.args[1] = static_cast<std::int32_t>(colour);
        quad.args[16] = x;
        quad.args[17] = 200;
        quad.args[18] = 40;
        quad.args[19] = 40;
        trace.calls.push_back(quad);
    };
    addQuad(300, 0x800000FFu); // red

    EXPECT_EQ(sink.drawMenus(MenusFrame{&trace, &art, nullptr, false}).error,
              "the sink has no recorder for the menus' layer");
    EXPECT_FALSE(sink.holdsMenusLayer());

    // A white picture under the menus: the layer is laid over it, not over black.
    render::menu::MenuLayerResult white;
    white.reset(640.0f);
    render::HudQuad all;
    all.w = 640;
    // 640 x 448 is the whole layer at this target's shape, so every pixel is painted.
    all.h = 448;
    white.layer.quads.push_back(all);
    ASSERT_TRUE(menuRecorder->record(white.layer, true, *presenter.target_, rhi::UseRenderTarget).ok);

    // The quad count tells a built layer from a kept one. The trace grows to two quads in the
    // second step while the held layer still has one; the third step builds from the trace and
    // gets two. The fourth and fifth repeat this with three. The layer widens with the target: 640
    // x 224 / 160 = 896.
    const struct Step {
        std::uint32_t width, height; // the target's
        bool rebuild;
        bool addQuad; // to the trace before the picture
        float layerWidth;
        std::size_t quads;
    } steps[] = {
        {160, 120, false, false, 640.0f, 1}, // nothing held: built
        {160, 120, false, true, 640.0f, 1},  // the same width, no rebuild: kept
        {224, 120, false, false, 896.0f, 2}, // a wider target: built again
        {224, 120, false, true, 896.0f, 2},  // kept
        {224, 120, true, false, 896.0f, 3},  // the frame asks: built again
    };
    std::int32_t x = 360;
    bool first = true;
    for (const Step& step : steps) {
        // x moves before it is used, so the added quads start at 420 and 480, clear of the red
        // one.
        if (step.addQuad) addQuad(x += 60, 0x8000FF00u);
        if (presenter.target_->desc().width != step.width)
            presenter.target_ = menusTarget(*device, step.width, step.height);
        const auto drawn = sink.drawMenus(MenusFrame{&trace, &art, menuRecorder.get(), step.rebuild});
        ASSERT_TRUE(drawn.ok) << drawn.error;
        EXPECT_TRUE(sink.holdsMenusLayer());
        EXPECT_EQ(sink.menusLayerWidth(), step.layerWidth) << step.width;
        EXPECT_EQ(sink.menusLayer().layer.quads.size(), step.quads) << step.width << " " << step.rebuild;
        EXPECT_EQ(sink.lastHudFence(), 0u) << "the menus' recorder drew it";
        // The pixels are checked on the first target only: the white picture was drawn there, and
        // the index below assumes rows of 160 pixels.
        if (!first) continue;
        first = false;
        render::TextureReadBack readBack;
        const auto rgba = readBack.read(*device, *presenter.target_);
        const auto pixel = [&](std::uint32_t px, std::uint32_t py) {
            const std::size_t i = (std::size_t{py} * 160 + px) * 4;
            return std::vector<int>{rgba[i], rgba[i + 1], rgba[i + 2]};
        };
        EXPECT_EQ(pixel(5, 5), (std::vector<int>{255, 255, 255})) << "the picture under the layer stays";
        // Pixel (80, 58) lies at 80 x 640 / 160 = 320 across and 58 x 448 / 120 = 216 down in the
        // layer, inside the red quad; (5, 5) lies near (20, 18), outside it.
        EXPECT_EQ(pixel(80, 58), (std::vector<int>{255, 0, 0})) << "the quad at (300..340, 200..240)";
    }
}

} // namespace
} // namespace varnel::host::live
