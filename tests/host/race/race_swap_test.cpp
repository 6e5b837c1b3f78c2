// The race swap with a device of its own making: what an idle, kept and
// replaced swap hands over, how a reproducible run waits and a run played by
// hand polls the upload, and how a load's failure comes back.
#include "host/race/race_swap.hpp"

#include "render/frame/scene_drawer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>

namespace varnel::host {
namespace {

class FakeGpu final : public SceneGpu {
public:
    std::uint8_t deviceFlag() override { return 0; }
    std::shared_ptr<DeviceBuffer> makeBuffer() override { return nullptr; }
    std::unique_ptr<PreparedScene> stage(render::SceneDrawer&) override {
        ++staged;
        return std::make_unique<PreparedScene>();
    }
    // Each call is counted by the budget it brings, a zero one too. A budget of zero reports the
    // upload done at once; with others it is done when the list reaches stepsToUpload. With 3,
    // budgets of 984 give false, false, then true.
    bool uploadStep(PreparedScene&, std::uint32_t budget) override {
        budgets.push_back(budget);
        return budget == 0 || budgets.size() >= stepsToUpload;
    }
    // Notes whether a scene came and lets it go when the call returns.
    void setScene(std::unique_ptr<PreparedScene> scene) override { sceneSet = scene != nullptr; }
    void sizeViews(std::span<const render::PixelRect> viewports) override { sized = viewports.size(); }
    void dropScene() override { ++dropped; }

    std::atomic<int> staged = 0;
    std::vector<std::uint32_t> budgets;
    std::size_t stepsToUpload = 3;
    bool sceneSet = false;
    std::size_t sized = 0;
    int dropped = 0;
};

// A race with a drawer over an empty scene and no session, told apart by its tick count.
std::unique_ptr<PreparedRace> madeRace(std::uint64_t mark) {
    auto race = std::make_unique<PreparedRace>();
    // The mark travels in the tick count, the one value by which a test can tell which load a
    // taken race came from.
    race->setUp.tickCount = mark;
    race->drawer = std::make_unique<render::SceneDrawer>(render::Scene{}, render::TextureCropReport{},
                                                         assets::RaceHud{}, render::Settings{});
    return race;
}

RaceSwap::Loader loaderOf(std::uint64_t mark, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    // Both values are captured by copy, so the loader can still run after loaderOf has returned.
    // The sleep comes before the race is made, which makes a slow load.
    return [mark, delay]() -> core::Outcome<std::unique_ptr<PreparedRace>> {
        std::this_thread::sleep_for(delay);
        return madeRace(mark);
    };
}

TEST(RaceSwap, AnIdleOrKeptSwapHandsOverNoRace) {
    FakeGpu gpu;
    RaceSwap swap(&gpu, true, false);
    EXPECT_TRUE(swap.ready(180));
    EXPECT_EQ(swap.polls(), 0u) << "an idle swap counts no poll";
    auto idle = swap.take(640, 480);
    ASSERT_TRUE(idle.ok);
    EXPECT_EQ(idle.value, nullptr);

    // The 50 ms make it likely that the load is still under way when keep is called. The swap
    // stays active after keep, and the next take ends it without a race.
    swap.launch(loaderOf(1, std::chrono::milliseconds(50)));
    swap.keep();
    EXPECT_TRUE(swap.active());
    auto kept = swap.take(640, 480);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.value, nullptr) << "the caller keeps the race it has";
    EXPECT_FALSE(swap.active());
}

TEST(RaceSwap, AReproducibleRunWaitsForTheLoadAndTakesTheLastLaunched) {
    FakeGpu gpu;
    RaceSwap swap(&gpu, false, true);
    // The first load sleeps ten times as long as the second, so they are due to finish in the
    // opposite order of their launch. Mark 2 below shows that the order of launching decides, not
    // which load ends last.
    swap.launch(loaderOf(1, std::chrono::milliseconds(200)));
    swap.launch(loaderOf(2, std::chrono::milliseconds(20)));
    // The second load may still be asleep here, so the wait for it falls to take.
    EXPECT_TRUE(swap.ready(180)) << "a reproducible run never waits in ready";
    auto taken = swap.take(800, 600);
    ASSERT_TRUE(taken.ok) << taken.error;
    ASSERT_NE(taken.value, nullptr);
    EXPECT_EQ(taken.value->setUp.tickCount, 2u) << "only the second load's race";
    // madeRace gives the drawer default settings, so 800 and 600 can come from take alone.
    EXPECT_EQ(taken.value->drawer->settings.width, 800u);
    EXPECT_EQ(taken.value->drawer->settings.height, 600u);
    EXPECT_TRUE(gpu.sceneSet);
    EXPECT_EQ(gpu.sized, 0u) << "a race without a session sizes no split views";
}

TEST(RaceSwap, ARunPlayedByHandPollsUntilTheSceneIsUp) {
    FakeGpu gpu;
    gpu.stepsToUpload = 3;
    RaceSwap swap(&gpu, true, false);
    swap.launch(loaderOf(7));
    int polls = 0;
    // The count limits the loop: after 10000 polls with a sleep of 1 ms between them, a swap that
    // does not become ready fails the checks below instead of hanging the test.
    while (!swap.ready(1000) && polls < 10000) {
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Exactly three means that no further step was asked for after the one that returned true. It
    // is an ASSERT because budgets[0] is read next.
    ASSERT_EQ(gpu.budgets.size(), 3u);
    EXPECT_EQ(gpu.budgets[0], 984u) << "the spread less 16";
    auto taken = swap.take(320, 240);
    ASSERT_TRUE(taken.ok) << taken.error;
    EXPECT_EQ(taken.value->setUp.tickCount, 7u);
}

TEST(RaceSwap, ALoadsFailureComesOutOfTake) {
    FakeGpu gpu;
    struct Case {
        RaceSwap::Loader loader;
        const char* text;
        std::int32_t kind;
    };
    // A thrown error must come back as an outcome just as a returned failure does. Plain bad_alloc
    // gets a text written for it, while OutOfMemoryError keeps its own message. The throwing
    // lambdas name their return type, since without a return statement it would be deduced as
    // void.
    const Case cases[] = {
        {[]() -> core::Outcome<std::unique_ptr<PreparedRace>> { throw std::bad_alloc(); },
         "out of memory: the system memory ran out while the race was loaded", core::kOutOfMemory},
        {[]() -> core::Outcome<std::unique_ptr<PreparedRace>> { throw core::OutOfMemoryError("the device is full"); },
         "the device is full", core::kOutOfMemory},
        {[]() { return core::Outcome<std::unique_ptr<PreparedRace>>::failure("the loader: nothing"); },
         "the loader: nothing", core::kPlainFailure},
    };
    for (const Case& c : cases) {
        // A new swap for each case keeps one failure from showing up in the next; the device is
        // shared.
        RaceSwap swap(&gpu, false, true);
        swap.launch(c.loader);
        EXPECT_TRUE(swap.ready(180));
        const auto taken = swap.take(640, 480);
        ASSERT_FALSE(taken.ok) << c.text;
        EXPECT_EQ(taken.error, c.text);
        EXPECT_EQ(taken.kind, c.kind);
    }
}

} // namespace
} // namespace varnel::host
