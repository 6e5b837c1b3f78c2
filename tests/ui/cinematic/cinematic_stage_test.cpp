// The cinematic's stage on a recording device (counter fences, buffers in
// memory) over loaders of the synthetic disc's scene: a run nobody plays
// and a paced one, failed and thrown loads, a release while the job runs
// and loads after it, and destruction waiting for the job.
#include "assets/game/game_files.hpp"
#include "ui/cinematic/cinematic_stage.hpp"
#include "ui/cinematic/city_disc.hpp"
#include "ui/cinematic/lagging_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>

namespace varnel::host::live {
namespace {

using SceneResult = core::Outcome<std::unique_ptr<CinematicScene>>;

class CinematicStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        pictures = std::make_unique<CinematicPictures>(device, std::span<const assets::RgbaSheet>{}, 640, 448, clock,
                                                       true, ui::kSkinPolicyCpu, render::AntiAliasing::taa);
    }

    // The disc's scene; waits for the gate when one is set.
    SceneResult loadScene() {
        ++loads;
        if (gate.valid()) gate.wait();
        if (failure != nullptr) return SceneResult::failure(failure);
        if (thrown != nullptr) throw std::runtime_error(thrown);
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        if (!game.ok) return SceneResult::failure(std::move(game.error));
        auto data = ui::readCinematicData(*game.value);
        if (!data.ok) return SceneResult::failure(std::move(data.error));
        render::Settings settings;
        settings.width = 640;
        settings.height = 448;
        auto scene = buildCinematicScene(*game.value, data.value, settings, 1, {});
        for (std::uint32_t k = 0; scene.ok && k < extraPictures; ++k) {
            render::SceneTexture picture;
            picture.levels.push_back(
                {kExtraSide, kExtraSide, std::vector<std::uint32_t>(kExtraSide * kExtraSide, k), {}, {}});
            scene.value->drawer->scene.pictures.push_back(std::move(picture));
        }
        finished = true;
        return scene;
    }

    std::unique_ptr<CinematicStage> stage(bool paced) {
        return std::make_unique<CinematicStage>(
            device, *pictures, [this] { return loadScene(); }, paced);
    }

    // Calls ready until it answers true (for at most two minutes).
    static void readyCalls(CinematicStage& s, bool wait) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!s.ready(wait) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    test::SyntheticDisc disc = cityDisc();
    test::LaggingDevice device;
    core::CounterClock clock;
    std::unique_ptr<CinematicPictures> pictures;
    std::atomic<int> loads{0};
    std::atomic<bool> finished{false};
    std::shared_future<void> gate;
    const char* failure = nullptr;
    const char* thrown = nullptr;
    // Pictures of kExtraSide x kExtraSide texels (4 MiB each) added to the
    // loaded scene, to make it more than a tick's upload.
    static constexpr std::uint32_t kExtraSide = 1024;
    std::uint32_t extraPictures = 0;
};

TEST_F(CinematicStageTest, ARunNobodyPlaysIsReadyAtOnceAndFinishesTheLoadInOneCall) {
    auto s = stage(false);
    EXPECT_TRUE(s->ready(false)) << "before anything is loaded";
    s->load();
    s->load();
    auto finishedLoad = s->finishLoad();
    ASSERT_TRUE(finishedLoad.ok) << finishedLoad.error;
    ASSERT_NE(s->shownScene(), nullptr);
    EXPECT_EQ(pictures->shownScene(), s->shownScene());
    EXPECT_EQ(loads, 1) << "load twice starts one job";
    EXPECT_TRUE(s->finishLoad().ok);
    s->load();
    EXPECT_EQ(loads, 1) << "a shown scene is not loaded again";
    EXPECT_NE(s->heldStaging().buffer, nullptr) << "the staging buffer is kept for the next load";
    EXPECT_TRUE(s->shownScene()->drawer->scene.pictures.empty() ||
                s->shownScene()->drawer->scene.pictures[0].levels.empty() ||
                s->shownScene()->drawer->scene.pictures[0].levels[0].texels.empty())
        << "the texels are given up once the scene is shown";
}

TEST_F(CinematicStageTest, TheKeptStagingBufferIsOfferedOnceTheGpuHasPassedItsFence) {
    for (const bool lagging : {false, true}) {
        auto s = stage(false);
        ASSERT_TRUE(s->finishLoad().ok);
        const rhi::Buffer* kept = s->heldStaging().buffer.get();
        ASSERT_NE(kept, nullptr);
        s->release();
        EXPECT_EQ(s->heldStaging().buffer.get(), kept) << "a release keeps the buffer";
        device.lagging = lagging;
        s->load();
        device.lagging = false;
        if (lagging) {
            EXPECT_EQ(s->heldStaging().buffer.get(), kept) << "still read by the GPU: not offered";
        } else {
            EXPECT_EQ(s->heldStaging().buffer, nullptr) << "offered to the load";
        }
        ASSERT_TRUE(s->finishLoad().ok);
        if (!lagging) {
            EXPECT_EQ(s->heldStaging().buffer.get(), kept) << "the offered buffer served the load";
        }
    }
}

TEST_F(CinematicStageTest, APacedLoadUploadsThenHandsOverAndReloadsAfterARelease) {
    std::promise<void> open;
    gate = open.get_future().share();
    auto s = stage(true);
    s->load();
    EXPECT_FALSE(s->ready(false)) << "the job runs";
    EXPECT_FALSE(s->ready(true));
    EXPECT_FALSE(pictures->handingOver());
    open.set_value();
    // Once the job's result is in, one waiting call uploads everything and
    // begins the handover (still answering false); the next finishes it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!pictures->handingOver() && std::chrono::steady_clock::now() < deadline) {
        EXPECT_FALSE(s->ready(true));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(pictures->handingOver());
    EXPECT_EQ(s->shownScene(), nullptr);
    EXPECT_TRUE(s->ready(true));
    ASSERT_NE(s->shownScene(), nullptr);
    EXPECT_FALSE(pictures->handingOver());

    s->release();
    EXPECT_EQ(s->shownScene(), nullptr);
    EXPECT_EQ(pictures->shownScene(), nullptr);
    gate = {};
    auto again = s->finishLoad();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(loads, 2) << "finishLoad after a release loads anew";
    EXPECT_NE(s->shownScene(), nullptr);
}

// The ticks of a paced load, their uploads counted over the device on the
// loop's thread (the load's own thread stages and uploads the cards apart):
// the disc's scene goes in one tick within its 16 MiB; a scene of 32 MiB
// more is spread over ticks, each stopping at the first copy that reaches
// the budget, so none passes it by more than one picture.
TEST_F(CinematicStageTest, APacedLoadUploadsAtMostATicksShareATick) {
    device.uploadThread = std::this_thread::get_id();
    constexpr std::uint64_t kPicture = std::uint64_t{kExtraSide} * kExtraSide * 4;
    struct Case {
        std::uint32_t extra;
        std::uint64_t atMost;
        std::uint64_t ticks; // ticks that upload, at least
    };
    const Case cases[] = {{0, kPacedUploadBytes, 1}, {8, kPacedUploadBytes + kPicture, 2}};
    for (const Case& c : cases) {
        extraPictures = c.extra;
        auto s = stage(true);
        s->load();
        std::uint64_t most = 0, total = 0, uploading = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (bool shown = false; !shown && std::chrono::steady_clock::now() < deadline;) {
            const std::uint64_t before = device.uploadedBytes;
            shown = s->ready(false);
            const std::uint64_t spent = device.uploadedBytes - before;
            most = std::max(most, spent);
            total += spent;
            uploading += spent != 0 ? 1 : 0;
            if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(s->shownScene(), nullptr) << c.extra;
        std::printf("a paced load with %u more pictures: %llu bytes in %llu ticks, at most %llu a tick\n", c.extra,
                    static_cast<unsigned long long>(total), static_cast<unsigned long long>(uploading),
                    static_cast<unsigned long long>(most));
        EXPECT_GE(total, c.extra * kPicture) << c.extra;
        EXPECT_LE(most, c.atMost) << c.extra;
        EXPECT_GE(uploading, c.ticks) << c.extra;
    }
}

TEST_F(CinematicStageTest, AFailedLoadIsReadyAndGivesItsTextOnce) {
    struct Case {
        const char* failure;
        const char* thrown;
        std::string text;
    };
    const Case cases[] = {
        {"the cinematic's city: no city", nullptr, "the cinematic's city: no city"},
        {nullptr, "out of paint", "the cinematic: out of paint"},
    };
    for (const Case& c : cases) {
        failure = c.failure;
        thrown = c.thrown;
        auto s = stage(true);
        s->load();
        readyCalls(*s, false);
        EXPECT_FALSE(s->loading()) << c.text;
        auto result = s->finishLoad();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.text);
        EXPECT_EQ(result.kind, 0);
        EXPECT_EQ(s->shownScene(), nullptr);
        EXPECT_FALSE(s->ready(false)) << "idle again: nothing loads until asked";
    }
}

TEST_F(CinematicStageTest, AReleasedJobShowsNothingAndTheNextLoadStartsOver) {
    std::promise<void> open;
    gate = open.get_future().share();
    auto s = stage(true);
    s->load();
    s->release();
    EXPECT_FALSE(s->loading()) << "the job is abandoned";
    EXPECT_EQ(s->freeingCount(), 1u) << "a task waits for it";
    open.set_value();
    gate = {};
    auto result = s->finishLoad();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(loads, 2);
    EXPECT_NE(s->shownScene(), nullptr);
}

TEST_F(CinematicStageTest, DestroyingTheStageWaitsForItsJob) {
    std::promise<void> open;
    gate = open.get_future().share();
    auto s = stage(true);
    s->load();
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        open.set_value();
    });
    s.reset();
    EXPECT_TRUE(finished) << "the loader ran to its end before the stage went";
    opener.join();
}

} // namespace
} // namespace varnel::host::live
