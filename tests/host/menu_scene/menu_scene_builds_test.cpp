// The menus' scene painter with its car sets: builds held for in a run
// nobody plays and polled in a played one, the car page drawn beneath the
// layer, a failed build said once and not started again, every set let go
// during a build, the spare set swapped back after the turntable, and a VS
// car row without a camera row said once per row.
#include "host/menu_scene/menu_scene_painter.hpp"

#include "assets/game/game_files.hpp"
#include "flow/menu_setup.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/execute/read_back.hpp"
#include "render/menus/menu_recorder.hpp"
#include "scene_commands.hpp"
#include "support/cpu_device.hpp"
#include "support/menu_set_disc.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace varnel::host::live {
namespace {

using scene_test::traceOf;
using scene_test::wordOf;
using ui::menu::kit::CallTrace;

constexpr std::int32_t kBuildsGroup = 2;

struct BuildsRig {
    std::unique_ptr<rhi::Device> device = test::cpuDevice({}, 1);
    test::SyntheticDisc disc;
    assets::ReleaseRow row;
    MenuAssets assets;
    core::CounterClock clock;
    std::unique_ptr<render::MenuRecorder> recorder = render::makeMenuRecorder(*device, {}, 1);
    std::unique_ptr<MenuScenePainter> painter;
    std::shared_ptr<rhi::Texture> out;
    render::menu::MenuLayerResult layer;

    // `cameraRows`: the VS car page's camera rows are read.
    explicit BuildsRig(bool waitMode, std::uint32_t width = 64, bool cameraRows = true) {
        test::menu::addSyntheticCarSetFiles(disc);
        row = disc.row();
        if (!cameraRows) row.vsCarCameraRowCount = 0;
        auto game = assets::GameFiles::create(disc.fileSystem(), row);
        EXPECT_TRUE(game.ok) << game.error;
        assets.game = std::move(game.value);
        assets.exe = disc.executableImage();
        assets.pictures.colours.assign(128, 0x80808080u);
        auto made = makeMenuScenePainter(*device, assets, recorder, clock, 2, 0, waitMode, width, width == 0 ? 0 : 48);
        EXPECT_TRUE(made.ok) << made.error;
        painter = std::move(made.value);
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = 64;
        d.height = 48;
        d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
        d.initialUse = rhi::UseRenderTarget;
        d.name = "builds output";
        out = device->createTexture(d);
        layer.reset(640.0f);
    }
    core::Outcome<std::uint64_t> picture(const CallTrace& trace) {
        MenuScenePicture p;
        p.trace = &trace;
        return painter->draw(p, layer, *out, rhi::UseCopySource, true);
    }
    // Pictures of the trace until a set is shown or the build has failed.
    void pictureUntilShown(const CallTrace& trace) {
        for (int i = 0; i < 4000; ++i) {
            ASSERT_TRUE(picture(trace).ok);
            if (painter->readiness() != 0 ||
                (painter->carSet() != nullptr && !painter->buildRunning() && !painter->buildPending()))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        FAIL() << "the build never arrived";
    }
};

// The car page of car 4 (model 2) in group 2: the camera, the car placed,
// one glowing platform and two floor tiles.
CallTrace carPageTrace() {
    return traceOf({{0x704, {1, kBuildsGroup, 4}},
                    {0x700, {wordOf(0.0f), wordOf(0.0f), wordOf(0.0f), wordOf(-40.0f), wordOf(-600.0f)}},
                    {0x703, {0, wordOf(0.0f), 0, 0, wordOf(0.0f), wordOf(0.5f)}},
                    {0x702, {0, wordOf(0.0f), wordOf(1.0f)}},
                    {0x701, {0, wordOf(0.0f), 40, 0}},
                    {0x701, {1, wordOf(150.0f), 20, 0}}});
}

TEST(MenuSceneBuilds, ARunNobodyPlaysHoldsThePictureForItsBuild) {
    BuildsRig rig(true);
    const CallTrace page = carPageTrace();
    const auto first = rig.picture(page);
    ASSERT_TRUE(first.ok) << first.error;
    MenuScenePainter& p = *rig.painter;
    ASSERT_NE(p.carSet(), nullptr) << "built, uploaded and installed within the picture";
    EXPECT_EQ(p.buildsStarted(), 1u);
    EXPECT_EQ(p.cutTag(), 1);
    EXPECT_TRUE(p.lastFrameValid()) << "the 3D scene was drawn beneath the layer";
    EXPECT_GT(p.lastDraws(), 0u);
    EXPECT_GT(p.lastWeight(), 0u);
    EXPECT_GT(p.lastFrame()[5], 0u) << "the layer's preparation fence";
    EXPECT_LT(p.lastFrame()[5], first.value) << "the layer was laid over the scene after it";
    EXPECT_EQ(p.draws().platforms.size(), 1u);
    EXPECT_EQ(p.draws().tiles.size(), 2u);
    EXPECT_EQ(p.viewFacts().carCount, 1u);
    EXPECT_EQ(p.readiness(), 1);
    EXPECT_EQ(p.carShown(0, 2), 1) << "row 0 shows model 2";
    EXPECT_EQ(p.carShown(0, 3), 0);
    EXPECT_EQ(p.carShown(1, 2), 2) << "a row past the set's cars is not gated";
    // The layer is empty: whatever is not black is the scene beneath it.
    render::TextureReadBack readBack;
    const auto litPixels = [&] {
        const auto rgba = readBack.read(*rig.device, *rig.out);
        std::size_t lit = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
        return lit;
    };
    EXPECT_GT(litPixels(), 0u) << "the platform and tiles show";

    // The same page again: nothing built, the scene drawn again.
    ASSERT_TRUE(rig.picture(page).ok);
    EXPECT_EQ(p.buildsStarted(), 1u);
    EXPECT_TRUE(p.lastFrameValid());
    // A picture without commands keeps the set and draws no 3D scene.
    ASSERT_TRUE(rig.picture(CallTrace{}).ok);
    EXPECT_FALSE(p.lastFrameValid());
    EXPECT_NE(p.carSet(), nullptr);
    EXPECT_EQ(litPixels(), 0u) << "the empty layer alone over black";
}

TEST(MenuSceneBuilds, APainterWithoutARecorderMakesOneForItsFirstBuild) {
    BuildsRig rig(true, 0);
    EXPECT_EQ(rig.painter->sceneRecorder(), nullptr);
    ASSERT_TRUE(rig.picture(carPageTrace()).ok);
    ASSERT_NE(rig.painter->sceneRecorder(), nullptr);
    EXPECT_EQ(rig.painter->sceneRecorder()->outputWidth(), 64u);
    EXPECT_TRUE(rig.painter->lastFrameValid());
}

TEST(MenuSceneBuilds, APlayedRunNeverWaitsAndTheGateSaysNotReadyMeanwhile) {
    BuildsRig rig(false);
    const CallTrace page = carPageTrace();
    ASSERT_TRUE(rig.picture(page).ok);
    MenuScenePainter& p = *rig.painter;
    EXPECT_TRUE(p.buildRunning() || p.buildPending()) << "the picture did not wait for its build";
    EXPECT_EQ(p.carSet(), nullptr);
    EXPECT_FALSE(p.lastFrameValid()) << "the layer alone";
    EXPECT_EQ(p.readiness(), 0);
    EXPECT_EQ(p.carShown(3, -1), 1) << "row 3 is not ready";
    EXPECT_EQ(p.carShown(3, 2), 0);
    EXPECT_EQ(p.carShown(14, 2), 2);

    rig.pictureUntilShown(page);
    EXPECT_EQ(p.buildsStarted(), 1u) << "one build, collected and uploaded over the pictures";
    ASSERT_NE(p.carSet(), nullptr);
    // The gate follows the picture after the set went in.
    ASSERT_TRUE(rig.picture(page).ok);
    EXPECT_EQ(p.readiness(), 1);
    EXPECT_EQ(p.carShown(0, 2), 1);
    EXPECT_TRUE(p.lastFrameValid());
}

TEST(MenuSceneBuilds, ABuildOutlivesTheAssetsItStartedFrom) {
    // The menus' loader lets its old assets go before a new painter comes:
    // a build still running reads the copies its painter took when made.
    BuildsRig rig(false);
    const CallTrace page = carPageTrace();
    rig.assets.exe = assets::ExecutableImage{};
    rig.assets.pictures.colours.clear();
    rig.pictureUntilShown(page);
    ASSERT_NE(rig.painter->carSet(), nullptr) << "built from the executable as it was";
    EXPECT_EQ(rig.painter->carSet()->bodies.at(0).model, 2u);
    EXPECT_EQ(rig.painter->carSet()->platform.colours.size(), 128u);
}

TEST(MenuSceneBuilds, AFailedBuildIsSaidOnceAndNotStartedAgain) {
    BuildsRig rig(true);
    // Group 5 has no course pack: its build fails.
    const CallTrace broken = traceOf({{0x704, {1, 5, 4}}});
    testing::internal::CaptureStderr();
    ASSERT_TRUE(rig.picture(broken).ok) << "a failed build never fails the picture";
    ASSERT_TRUE(rig.picture(broken).ok);
    const std::string said = testing::internal::GetCapturedStderr();
    MenuScenePainter& p = *rig.painter;
    EXPECT_EQ(said.rfind("menus: the 3D scene's cars could not be made: the course pack of group 5: ", 0), 0u) << said;
    EXPECT_EQ(said.find("menus:", 1), std::string::npos) << "said once: " << said;
    EXPECT_EQ(p.buildsStarted(), 1u);
    ASSERT_TRUE(p.failedPlan().has_value());
    EXPECT_EQ(p.readiness(), 2);
    EXPECT_EQ(p.carShown(0, 2), 2) << "the failed plan's rows are not gated";

    // Another plan builds, and the gate answers for it.
    ASSERT_TRUE(rig.picture(carPageTrace()).ok);
    EXPECT_EQ(p.buildsStarted(), 2u);
    EXPECT_EQ(p.readiness(), 1);
    EXPECT_TRUE(p.lastFrameValid());
}

TEST(MenuSceneBuilds, DroppingTheSetsDuringABuildReturnsAtOnce) {
    {
        BuildsRig rig(false);
        ASSERT_TRUE(rig.picture(carPageTrace()).ok);
        ASSERT_TRUE(rig.painter->buildRunning() || rig.painter->buildPending());
        ASSERT_TRUE(rig.painter->dropSets().ok);
        EXPECT_FALSE(rig.painter->buildRunning());
        EXPECT_FALSE(rig.painter->buildPending());
        EXPECT_EQ(rig.painter->carSet(), nullptr);
        EXPECT_EQ(rig.painter->readiness(), 0);
        // Destroyed with the dropped build maybe still running: its task is waited for.
        rig.painter.reset();
    }
    {
        // A shown set goes too; the recorder stays for the next, which is built again.
        BuildsRig rig(true);
        const CallTrace page = carPageTrace();
        ASSERT_TRUE(rig.picture(page).ok);
        ASSERT_NE(rig.painter->carSet(), nullptr);
        ASSERT_TRUE(rig.painter->dropSets().ok);
        EXPECT_EQ(rig.painter->carSet(), nullptr);
        EXPECT_EQ(rig.painter->cutTag(), 2);
        EXPECT_NE(rig.painter->sceneRecorder(), nullptr);
        EXPECT_EQ(rig.painter->carShown(0, 2), 0);
        ASSERT_TRUE(rig.picture(page).ok);
        EXPECT_EQ(rig.painter->buildsStarted(), 2u);
        EXPECT_TRUE(rig.painter->lastFrameValid());
    }
    {
        // Destroying the painter while its build runs waits for the build.
        BuildsRig rig(false);
        ASSERT_TRUE(rig.picture(carPageTrace()).ok);
        rig.painter.reset();
    }
}

TEST(MenuSceneBuilds, TheSpareSetGoesBackWithoutABuild) {
    BuildsRig rig(true);
    const CallTrace page = carPageTrace();
    // The turntable of car 4 with shot list 2 and engine 1.
    const CallTrace turntable = traceOf({{0x301, {4, 2, 1, 1}}, {0x300, {1, 0}}});
    MenuScenePainter& p = *rig.painter;
    ASSERT_TRUE(rig.picture(page).ok);
    const MenuCarSet* pageSet = p.carSet();
    ASSERT_NE(pageSet, nullptr);
    const render::FrameRecorder* pageRecorder = p.sceneRecorder();

    ASSERT_TRUE(rig.picture(turntable).ok);
    EXPECT_EQ(p.buildsStarted(), 2u);
    ASSERT_NE(p.carSet(), nullptr);
    EXPECT_TRUE(p.carSet()->hasTurntable);
    EXPECT_EQ(p.spareSet(), pageSet) << "the car page's pair is kept";
    EXPECT_NE(p.sceneRecorder(), pageRecorder) << "the turntable went up into the second recorder";

    ASSERT_TRUE(rig.picture(page).ok);
    EXPECT_EQ(p.buildsStarted(), 2u) << "no build";
    EXPECT_EQ(p.carSet(), pageSet);
    EXPECT_EQ(p.sceneRecorder(), pageRecorder);
    EXPECT_EQ(p.cutTag(), 3);
    EXPECT_TRUE(p.lastFrameValid());
}

TEST(MenuSceneBuilds, TheTurntableDissolvesTheShotItLeaves) {
    BuildsRig rig(true);
    MenuScenePainter& p = *rig.painter;
    const auto turntableAt = [](std::int32_t frame) { return traceOf({{0x301, {4, 3, 1, 1}}, {0x300, {1, frame}}}); };
    // Frame 3: the first shot alone, no dissolve.
    auto drawn = rig.picture(turntableAt(3));
    ASSERT_TRUE(drawn.ok) << drawn.error;
    ASSERT_NE(p.carSet(), nullptr);
    ASSERT_TRUE(p.carSet()->hasTurntable);
    EXPECT_TRUE(p.lastFrameValid());
    EXPECT_EQ(p.dissolveFence(), 0u);
    EXPECT_EQ(p.viewFacts().carCount, 1u);
    EXPECT_EQ(p.viewFacts().camera.placeCount, (1u << 7) | 0u) << "the cut tag over the first shot's index";

    // Frame 10, inside the overlap: the second shot shown, the first laid
    // over it, then the layer.
    drawn = rig.picture(turntableAt(10));
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(p.viewFacts().camera.placeCount, (1u << 7) | 1u);
    EXPECT_GT(p.dissolveFence(), p.lastFrame()[5]) << "after the layer's preparation and the scene";
    EXPECT_LT(p.dissolveFence(), drawn.value) << "before the layer went over";

    // A frame past the list: no turntable picture, the layer alone.
    drawn = rig.picture(turntableAt(400));
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_FALSE(p.lastFrameValid());
}

TEST(MenuSceneBuilds, AMissingCameraRowIsSaidOncePerRow) {
    BuildsRig rig(true, 64, false);
    // The VS car page of car 4 on its rows 3, 3, 5: no camera of its own.
    const auto vsPage = [](std::int32_t row) { return traceOf({{0xB01, {4, 0}}, {0xB00, {row, wordOf(0.0f), 0}}}); };
    testing::internal::CaptureStderr();
    for (const std::int32_t row : {3, 3, 5}) {
        ASSERT_TRUE(rig.picture(vsPage(row)).ok);
        EXPECT_FALSE(rig.painter->lastFrameValid()) << "no car is drawn";
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string line = "menus: the VS car page's car row %u has no camera row (the executable's table was "
                             "not read): no car is drawn\n";
    const auto lineOf = [&](int n) {
        std::string s = line;
        s.replace(s.find("%u"), 2, std::to_string(n));
        return s;
    };
    EXPECT_EQ(said, lineOf(3) + lineOf(5));
    EXPECT_NE(rig.painter->carSet(), nullptr) << "the set is there; only its camera is not";
}

} // namespace
} // namespace varnel::host::live
