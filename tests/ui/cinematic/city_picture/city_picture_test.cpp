// The synthetic disc's cinematic city with its two cars and the posed
// character, loaded as the cinematic loads it and drawn from a frame of its
// run on the CPU reference device: the same bits for 1 and 8 device threads;
// and the same through the cinematic's start, stage and pictures, and
// through the screen pictures, whose cards show the disc's card; with the
// character's shot and the title's banner over the city.
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "core/png.hpp"
#include "host/live/screens/screen_pictures.hpp"
#include "load/disc_game.hpp"
#include "load/game_operations.hpp"
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/cpu/kernels.hpp"
#include "support/cinematic_services.hpp"
#include "support/cpu_device.hpp"
#include "support/demo_disc_suite.hpp"
#include "ui/cinematic/cinematic_scene.hpp"
#include "ui/cinematic/cinematic_stage.hpp"
#include "ui/cinematic_run/cinematic_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnel::host {
namespace {

constexpr std::uint32_t kWidth = 640, kHeight = 448;

class CityPicture : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        disc = (dir_->path() / "disc").string();
    }
    std::string disc;
};

// The scene colour clamped to 0..1, x 255, rounded.
std::vector<std::uint8_t> toRgba(const std::vector<std::uint8_t>& halves) {
    std::vector<std::uint8_t> rgba(halves.size() / 2);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        std::uint16_t h;
        std::memcpy(&h, &halves[i * 2], 2);
        const float v = std::clamp(rhi::cpu::floatFromHalf(h), 0.0f, 1.0f);
        rgba[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    return rgba;
}

// The first frame of the run that `wanted` accepts; the pads' fourth byte
// alternates 8 and 0 as the flow's cinematic screen gives it when `flowPads`.
template <class Wanted>
ui::CinematicFrame frameOfRun(const ui::CinematicState& plan, Wanted wanted, bool flowPads = false) {
    ui::CinematicRun run;
    run.init(plan);
    run.live = true;
    test::StartingCinematicServices services;
    ui::CinematicFrame frame;
    for (std::uint32_t t = 0; t < 4000; ++t) {
        const auto fourth = static_cast<std::uint8_t>(flowPads && t % 2 == 0 ? 8 : 0);
        const ui::CinematicFrame& f = run.tick({0, 0, 0, fourth}, services);
        if (f.done) break;
        if (wanted(f)) {
            frame.assign(f);
            return frame;
        }
    }
    ADD_FAILURE() << "no such frame in the run";
    return frame;
}

// The first frame of the run a second into a shot, with a camera row, that
// `wanted` accepts.
template <class Wanted> ui::CinematicFrame firstFrame(const ui::CinematicState& plan, Wanted wanted) {
    ui::CinematicFrame frame;
    if (!test::firstCinematicFrame(
            plan, [&](const ui::CinematicFrame& f) { return f.cameraRowValid && wanted(f); }, frame))
        ADD_FAILURE() << "no such frame in the run";
    return frame;
}

// The first frame with a posed figure (shot 13's camera looks at it from 39
// units). The disc's shot poses one figure: the second car stands beside the
// first, 5 units to the side and 8 nearer the camera.
ui::CinematicFrame posedFrame(const ui::CinematicState& plan) {
    ui::CinematicFrame frame =
        firstFrame(plan, [](const ui::CinematicFrame& f) { return f.figures[0].posed || f.figures[1].posed; });
    EXPECT_TRUE(frame.figures[0].posed);
    if (!frame.figures[1].posed) {
        frame.figures[1] = frame.figures[0];
        for (auto& bone : frame.figures[1].bones) {
            bone[12] += 5.0f;
            bone[14] -= 8.0f;
        }
    }
    return frame;
}

// The first frame that shows the character (the disc's shot 2, whose camera
// goes round it).
ui::CinematicFrame characterFrame(const ui::CinematicState& plan) {
    return firstFrame(plan, [](const ui::CinematicFrame& f) { return f.light.present != 0; });
}

TEST_F(CityPicture, TheCityAndItsCarsDrawTheSameBitsOnOneAndEightThreads) {
    auto plan = readCinematicPlan(disc);
    ASSERT_TRUE(plan.ok) << plan.error;
    const ui::CinematicFrame frame = posedFrame(plan.value);
    std::printf("frame: tick %u, shot %u, scene chunk %u\n", frame.tick, frame.shot, frame.sceneChunk);

    render::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    auto scene = loadCinematicScene(disc, settings, 2, {});
    ASSERT_TRUE(scene.ok) << scene.error;
    CinematicScene& s = *scene.value;
    s.drawer->setOutputSize(kWidth, kHeight);
    const auto stream =
        drawCinematicCharacter(s, frame, s.drawer->settings.screenFillZoom, s.drawer->settings.screenFillLine);
    ASSERT_TRUE(stream.ok) << stream.error;
    ASSERT_NE(stream.value, nullptr);
    const sim::ViewFacts& facts = *s.facts;
    EXPECT_EQ(facts.carCount, 2);
    EXPECT_EQ(facts.cars[0].drawn, 1);
    EXPECT_EQ(facts.cars[1].drawn, 1);

    std::vector<std::vector<std::uint8_t>> pictures;
    for (const unsigned threads : {1u, 8u}) {
        auto device = test::cpuDevice({}, threads);
        render::Executor executor(*device, s.drawer->scene, 1);
        const render::SceneTargets targets = render::makeSceneTargets(*device, kWidth, kHeight);
        rhi::CommandList* list = device->createCommandList();
        const auto recorded = executor.recordStream(*list, *stream.value, targets, 0);
        ASSERT_TRUE(recorded.ok) << recorded.error;
        device->waitIdle(device->submit(list));
        for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
        pictures.push_back(toRgba(render::readBackTexture(*device, *targets.colour)));
        executor.noteGpuDone();
    }
    EXPECT_EQ(pictures[0], pictures[1]) << "1 and 8 threads";
    std::printf("the cinematic city's picture: digest %s\n",
                core::hex16(core::fnv1a64(pictures[0], core::kFnv1a64Basis)).c_str());
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const auto png = std::filesystem::path(keep) / "cinematic-city.png";
        EXPECT_TRUE(core::writePng(png, kWidth, kHeight, pictures[0]).ok);
    }
}

// The logo's, the title's and the loading wait's data of the disc, which
// the screen pictures are made from.
load::ScreensData discScreens(const std::string& disc) {
    load::ScreensData screens;
    auto game = load::openDiscGame(disc, {});
    EXPECT_TRUE(game.ok) << game.error;
    if (!game.ok) return screens;
    auto logo = load::logo(*game.value);
    auto title = load::title(*game.value);
    auto loading = load::loadingScreen(*game.value);
    EXPECT_TRUE(logo.ok && title.ok && loading.ok) << logo.error << title.error << loading.error;
    if (logo.ok) screens.logo = std::move(logo.value);
    if (title.ok) screens.title = std::move(title.value);
    if (loading.ok) screens.loadingScreen = std::move(loading.value);
    return screens;
}

// The first frame of the disc's card at card tick 80, its title and line in place.
ui::CinematicFrame cardFrame(const ui::CinematicState& plan) {
    return frameOfRun(
        plan,
        [](const ui::CinematicFrame& f) { return f.shotKind == 2 && f.cardTick == 80 && !f.cardPrimitives.empty(); },
        true);
}

TEST_F(CityPicture, TheStartedCinematicDrawsTheCharactersShotWithTheCharacterPosed) {
    auto device = test::cpuDevice({}, 8);
    core::CounterClock clock;
    render::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    auto started = live::startCinematic(*device, disc, {}, settings, 2, kWidth, kHeight, clock, false,
                                        ui::kSkinPolicyCpu, render::AntiAliasing::taa, nullptr);
    ASSERT_TRUE(started.ok) << started.error;
    live::CinematicLive& c = started.value;
    EXPECT_TRUE(c.stage->ready(false));
    const auto loaded = c.stage->finishLoad();
    ASSERT_TRUE(loaded.ok) << loaded.error;

    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = kWidth;
    d.height = kHeight;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopySource;
    d.initialUse = rhi::UseRenderTarget;
    d.name = "output";
    const auto output = device->createTexture(d);
    const ui::CinematicFrame frame = characterFrame(c.state);
    std::printf("frame: tick %u, shot %u, scene chunk %u\n", frame.tick, frame.shot, frame.sceneChunk);
    // The GPU has caught up with the handover's uploads after a wait.
    device->waitIdle(device->signal());
    const auto drawn = c.pictures->draw(frame, *output, rhi::UseCopySource);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_TRUE(c.pictures->drewView());
    EXPECT_FALSE(c.stage->shownScene()->characterTick.draws.empty()) << "the character is posed";
    device->waitIdle(drawn.value);
    for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
    const std::vector<std::uint8_t> rgba = render::readBackTexture(*device, *output);
    ASSERT_EQ(rgba.size(), std::size_t{kWidth} * kHeight * 4);
    std::size_t lit = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0 ? 1 : 0;
    EXPECT_GT(lit, rgba.size() / 40) << "the picture is not black";
    std::printf("the started cinematic's picture: digest %s\n",
                core::hex16(core::fnv1a64(rgba, core::kFnv1a64Basis)).c_str());
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const auto png = std::filesystem::path(keep) / "cinematic-started.png";
        EXPECT_TRUE(core::writePng(png, kWidth, kHeight, rgba).ok);
    }

    // The same frame through the screen pictures: the recorder's figures
    // describe it; a card is drawn by the cards' pass, which leaves none.
    auto screens = live::ScreenPictures::loadArt(*device, discScreens(disc));
    ASSERT_TRUE(screens.ok) << screens.error;
    live::ScreenPictures& pictures = *screens.value;
    pictures.setCinematic(c.pictures.get());
    auto again = pictures.draw({&frame, 3}, true, *output, rhi::UseCopySource);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(pictures.lastWasCinematic());
    EXPECT_NE(pictures.lastFrameStats(), nullptr);
    device->waitIdle(again.value);

    const ui::CinematicFrame card = cardFrame(c.state);
    auto carded = pictures.draw({&card, 3}, true, *output, rhi::UseCopySource);
    ASSERT_TRUE(carded.ok) << carded.error;
    EXPECT_TRUE(pictures.lastWasCinematic());
    EXPECT_EQ(pictures.lastFrameStats(), nullptr);
    device->waitIdle(carded.value);
    for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
    const std::vector<std::uint8_t> bytes = render::readBackTexture(*device, *output);
    ASSERT_EQ(bytes.size(), rgba.size());
    // Ink: red, which neither the gradient nor the plane's blue words carry.
    // The title's band about line 226, the line's about 336 (the card is
    // drawn on 640 x 448 units).
    const auto inkIn = [&](std::size_t top, std::size_t bottom, std::size_t& left, std::size_t& right) {
        std::uint64_t ink = 0;
        left = kWidth;
        right = 0;
        for (std::size_t y = top; y < bottom; ++y)
            for (std::size_t x = 0; x < kWidth; ++x) {
                const std::uint8_t* p = &bytes[(y * kWidth + x) * 4];
                if (p[0] > 120) {
                    ++ink;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        return ink;
    };
    std::size_t left = 0, right = 0;
    EXPECT_GT(inkIn(190, 262, left, right), 1500u);
    EXPECT_LT(left, 260u);
    EXPECT_GT(right, 380u);
    EXPECT_GT(inkIn(316, 356, left, right), 300u);
    EXPECT_GT(right, 400u);
    EXPECT_EQ(inkIn(46, 120, left, right), 0u) << "nothing above the title";
    // The gradient's foot at the side: blue over green over red.
    const std::uint8_t* side = &bytes[(380 * kWidth + 20) * 4];
    EXPECT_GT(side[2], side[1]);
    EXPECT_GT(side[1], side[0]);
    EXPECT_GT(side[2], 100);
    EXPECT_EQ(bytes[(20 * kWidth + 320) * 4 + 2], 0) << "nothing above the gradient's line 46";
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const auto png = std::filesystem::path(keep) / "cinematic-card.png";
        EXPECT_TRUE(core::writePng(png, kWidth, kHeight, bytes).ok);
    }

    // Shot 1 with its title at full level: the banner is laid over the city
    // on its lines 196 to 252 (the layer's resolve reaches a few lines past
    // a quad's edges), and nowhere else.
    ui::CinematicFrame title = firstFrame(c.state, [](const ui::CinematicFrame& f) { return f.titleLevel == 128; });
    std::vector<std::vector<std::uint8_t>> shown;
    for (const std::uint8_t level : {std::uint8_t{0}, std::uint8_t{128}}) {
        title.titleLevel = level;
        const auto fence = c.pictures->draw(title, *output, rhi::UseCopySource);
        ASSERT_TRUE(fence.ok) << fence.error;
        device->waitIdle(fence.value);
        shown.push_back(render::readBackTexture(*device, *output));
    }
    std::size_t inBand = 0, outside = 0;
    for (std::size_t i = 0; i < shown[0].size(); i += 4) {
        const std::size_t y = i / 4 / kWidth;
        if (std::memcmp(&shown[0][i], &shown[1][i], 4) == 0) continue;
        ++(y >= 188 && y < 260 ? inBand : outside);
    }
    EXPECT_GT(inBand, std::size_t{kWidth} * 56 / 4) << "the banner shows";
    EXPECT_EQ(outside, 0u) << "the banner keeps to its band";
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const auto png = std::filesystem::path(keep) / "cinematic-title.png";
        EXPECT_TRUE(core::writePng(png, kWidth, kHeight, shown[1]).ok);
    }
}

} // namespace
} // namespace varnel::host
