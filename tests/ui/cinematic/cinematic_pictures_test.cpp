// The cinematic's pictures on a recording device (counter fences, buffers
// in memory): the widening of 2D screens, the pictures without a scene, a
// loaded scene handed over in its steps the first time and a later time,
// ending a handover before and after its scene is set, a drawn frame and a
// blank one while the GPU has not caught up, the run's cards through the
// cards' pass.
#include "assets/game/game_files.hpp"
#include "render/execute/gpu_scene.hpp"
#include "support/cinematic_services.hpp"
#include "ui/cinematic/cinematic_pictures.hpp"
#include "ui/cinematic/city_disc.hpp"
#include "ui/cinematic/lagging_device.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(CinematicPicturesScale, TheScreensWidenUpToTheCap) {
    struct Case {
        bool widen;
        std::uint32_t width, height;
        float stretch, line;
    };
    const Case cases[] = {
        {true, 1600, 1200, 1.0f, 224.0f},      // 4:3 is not wider
        {true, 1440, 960, 1.125f, 225.02272f}, //
        {true, 1680, 1050, 1.1999999f, 225.63637f},
        {true, 1920, 1080, 1.2444445f, 226.0f}, // the cap
        {true, 3840, 1080, 1.2444445f, 226.0f},
        {false, 1920, 1080, 1.0f, 224.0f},
        {true, 0, 1080, 1.0f, 224.0f},
        {true, 1920, 0, 1.0f, 224.0f},
    };
    for (const Case& c : cases) {
        const PictureScale s = widenedScale(c.widen, c.width, c.height);
        EXPECT_FLOAT_EQ(s.stretch, c.stretch) << c.width << " x " << c.height << " widen " << c.widen;
        EXPECT_FLOAT_EQ(s.line, c.line) << c.width << " x " << c.height << " widen " << c.widen;
    }
}

// A scene loaded from the synthetic disc and staged for the device.
struct LoadedScene {
    std::unique_ptr<CinematicScene> scene;
    std::unique_ptr<render::StagedScene> staged;
};

class CinematicPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        ASSERT_TRUE(game.ok) << game.error;
        auto data = ui::readCinematicData(*game.value);
        ASSERT_TRUE(data.ok) << data.error;
        state = data.value.state;
        pictures = std::make_unique<CinematicPictures>(device, std::span<const assets::RgbaSheet>{}, 640, 448, clock,
                                                       true, ui::kSkinPolicyCpu, render::AntiAliasing::taa);
        output = outputTexture();
    }

    LoadedScene load() {
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        EXPECT_TRUE(game.ok) << game.error;
        auto data = ui::readCinematicData(*game.value);
        EXPECT_TRUE(data.ok) << data.error;
        render::Settings settings;
        settings.width = 640;
        settings.height = 448;
        auto built = buildCinematicScene(*game.value, data.value, settings, 1, {});
        EXPECT_TRUE(built.ok) << built.error;
        LoadedScene loaded;
        loaded.scene = std::move(built.value);
        loaded.staged = render::stageScene(device, loaded.scene->drawer->scene, render::kSceneRingBytes, true, nullptr);
        return loaded;
    }

    // Begins the handover of a loaded scene; the calls of stepHandover it took.
    int handOver(LoadedScene& loaded) {
        HandoverPrep prep = CinematicPictures::prepareHandover(device, *loaded.scene, pictures->status());
        pictures->beginReplace(loaded.scene.get(), loaded.staged.get(), std::move(prep));
        int calls = 1;
        while (!pictures->stepHandover() && calls < 20) ++calls;
        return calls;
    }

    std::shared_ptr<rhi::Texture> outputTexture() {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = 640;
        d.height = 448;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.initialUse = rhi::UseRenderTarget;
        d.name = "output";
        return device.createTexture(d);
    }

    // The first frame of the run that `wanted` accepts.
    template <class Wanted> ui::CinematicFrame runFrame(Wanted wanted, const char* what) {
        ui::CinematicRun run;
        run.init(state);
        run.live = true;
        test::StartingCinematicServices services;
        ui::CinematicFrame frame;
        for (std::uint32_t t = 0; t < 4000; ++t) {
            const ui::CinematicFrame& f = run.tick({0, 0, 0, 0}, services);
            if (f.done) break;
            if (wanted(f)) {
                frame.assign(f);
                return frame;
            }
        }
        ADD_FAILURE() << "no " << what << " in the run";
        return frame;
    }

    // A frame of the run with a camera row and the character shown.
    ui::CinematicFrame sceneFrame() {
        return runFrame(
            [](const ui::CinematicFrame& f) { return f.cameraRowValid && f.sceneChunk < 10 && f.light.present != 0; },
            "frame with a camera row and the character");
    }

    test::SyntheticDisc disc = cityDisc();
    ui::CinematicState state;
    test::LaggingDevice device;
    core::CounterClock clock;
    std::unique_ptr<CinematicPictures> pictures;
    std::shared_ptr<rhi::Texture> output;
};

TEST_F(CinematicPicturesTest, WithoutASceneTheFramesSayWhatIsMissing) {
    ui::CinematicFrame frame;
    frame.cameraRowValid = true;
    auto drawn = pictures->draw(frame, *output, rhi::UsePresent);
    EXPECT_EQ(drawn.error, "the cinematic's scene is not in place");
    EXPECT_EQ(drawn.kind, 0);
    // A card frame without primitives is a scene frame.
    frame.shotKind = 2;
    EXPECT_EQ(pictures->draw(frame, *output, rhi::UsePresent).error, "the cinematic's scene is not in place");
    frame.cardPrimitives.push_back(ui::CinematicPrimitive{});
    frame.cardPrimitives.back().vertices.resize(4);
    EXPECT_EQ(pictures->draw(frame, *output, rhi::UsePresent).error, "the cinematic's cards are not in place");
    EXPECT_FALSE(pictures->drewView());

    const PicturesStatus status = pictures->status();
    EXPECT_TRUE(status.wantsCards);
    EXPECT_EQ(status.frameSlots, pictures->recorder().frameSlotCount());
    EXPECT_EQ(status.skinPolicy, ui::kSkinPolicyCpu);
    EXPECT_FALSE(status.kept.valid);
    EXPECT_TRUE(pictures->stepHandover()) << "no handover";
}

TEST_F(CinematicPicturesTest, TheFirstHandoverTakesFourStepsALaterOneTwoFewer) {
    LoadedScene first = load();
    ASSERT_NE(first.scene, nullptr);
    const std::size_t texturesRetired = device.calls("retire kind=1 0").size();
    testing::internal::CaptureStdout();
    EXPECT_EQ(handOver(first), 4);
    EXPECT_EQ(device.calls("retire kind=1 0").size(), texturesRetired) << "the cards' upload went to their pass";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "character skinning: CPU (VARNEL_CHARACTER_SKIN=cpu)\n");
    EXPECT_EQ(pictures->shownScene(), first.scene.get());
    EXPECT_TRUE(pictures->cardsMade());
    EXPECT_FALSE(pictures->status().wantsCards);
    EXPECT_EQ(first.scene->skinMode, 0u);

    const ui::CinematicFrame frame = sceneFrame();
    auto drawn = pictures->draw(frame, *output, rhi::UsePresent);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_TRUE(pictures->drewView());
    EXPECT_FALSE(first.scene->characterTick.draws.empty()) << "the character is posed into the scene's tick";
    // While the GPU has not caught up with the scene, the picture is blank.
    device.lagging = true;
    auto blank = pictures->draw(frame, *output, rhi::UsePresent);
    device.lagging = false;
    EXPECT_TRUE(blank.ok) << blank.error;
    EXPECT_FALSE(pictures->drewView());

    LoadedScene second = load();
    ASSERT_NE(second.scene, nullptr);
    HandoverPrep prep = CinematicPictures::prepareHandover(device, *second.scene, pictures->status());
    EXPECT_FALSE(prep.cardsUpload.has_value()) << "the cards' pass is made once";
    pictures->beginReplace(second.scene.get(), second.staged.get(), std::move(prep));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pictures->stepHandover());
    EXPECT_EQ(pictures->shownScene(), second.scene.get()) << "states 0 to 2 in the first call";
    EXPECT_TRUE(pictures->stepHandover());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "character skinning: CPU (VARNEL_CHARACTER_SKIN=cpu)\n");
}

TEST_F(CinematicPicturesTest, EndingAHandoverKeepsTheOldSceneUntilTheNewOneIsSet) {
    LoadedScene first = load();
    testing::internal::CaptureStdout();
    handOver(first);
    testing::internal::GetCapturedStdout();

    // Ended before its scene is set (a later load sets it in its first call).
    LoadedScene second = load();
    pictures->beginReplace(second.scene.get(), second.staged.get(), HandoverPrep{});
    pictures->endHandover();
    EXPECT_EQ(pictures->shownScene(), first.scene.get());
    EXPECT_FALSE(pictures->handingOver());

    // Ended after it.
    pictures->beginReplace(second.scene.get(), second.staged.get(), HandoverPrep{});
    EXPECT_FALSE(pictures->stepHandover());
    EXPECT_EQ(pictures->shownScene(), second.scene.get());
    pictures->endHandover();
    EXPECT_EQ(pictures->shownScene(), nullptr);
    EXPECT_EQ(pictures->draw(sceneFrame(), *output, rhi::UsePresent).error, "the cinematic's scene is not in place");
    pictures->endHandover(); // nothing left to end
}

// A card of the run is drawn by the cards' pass with the scene's card
// pictures, and is no view of the scene; a card that names a picture the
// scene lacks fails and records nothing.
TEST_F(CinematicPicturesTest, TheRunsCardsAreDrawnWithTheScenesCardPictures) {
    LoadedScene loaded = load();
    testing::internal::CaptureStdout();
    handOver(loaded);
    testing::internal::GetCapturedStdout();
    ui::CinematicFrame card = runFrame(
        [](const ui::CinematicFrame& f) {
            if (f.shotKind != 2) return false;
            for (const ui::CinematicPrimitive& p : f.cardPrimitives)
                if (p.texture == 1) return true;
            return false;
        },
        "card with a picture");
    ASSERT_FALSE(card.cardPrimitives.empty());
    const std::size_t submits = device.calls("submit").size();
    const auto drawn = pictures->draw(card, *output, rhi::UsePresent);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_FALSE(pictures->drewView());
    EXPECT_EQ(device.calls("submit").size(), submits + 1);

    const std::size_t pictureCount = loaded.scene->cardPictures.size();
    card.cardPrimitives.back().texture = 1;
    card.cardPrimitives.back().picture = static_cast<std::uint16_t>(pictureCount);
    const std::size_t last = card.cardPrimitives.size() - 1;
    EXPECT_EQ(pictures->draw(card, *output, rhi::UsePresent).error,
              "the card: card primitive " + std::to_string(last) + " names picture " + std::to_string(pictureCount) +
                  " of " + std::to_string(pictureCount));
    EXPECT_EQ(device.calls("submit").size(), submits + 1);
}

TEST_F(CinematicPicturesTest, ASecondReplaceBeforeTheFirstEndsStops) {
    pictures->beginReplace(nullptr, nullptr, HandoverPrep{});
    EXPECT_DEATH(pictures->beginReplace(nullptr, nullptr, HandoverPrep{}),
                 "CinematicPictures::beginReplace: a handover is not done");
    pictures->endHandover();
}

} // namespace
} // namespace varnel::host
