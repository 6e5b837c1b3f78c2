// The menus' scene painter before its car sets land: the car gate answers
// from the set shown, a picture is the layer alone over opaque black, the
// layer is asked for once and only when drawn, a layer built for another
// width than the output's is refused, and the scene's recorder is made for
// a size given.
#include "host/menu_scene/menu_scene_painter.hpp"

#include "assets/game/game_files.hpp"
#include "flow/menu_setup.hpp"
#include "render/execute/frame_recorder.hpp"
#include "render/execute/read_back.hpp"
#include "render/menus/menu_recorder.hpp"
#include "support/cpu_device.hpp"
#include "support/menu_exe_scene.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <array>

namespace varnel::host::live {
namespace {

// Members are declared in dependency order: the recorder is created from `*device` in its
// initialiser, so the device has to come first. Destruction runs the other way, which lets the
// painter and the recorder go while the device, the assets and the clock they were made with still
// exist.
struct PainterRig {
    std::unique_ptr<rhi::Device> device = test::cpuDevice({}, 1);
    test::SyntheticDisc disc;
    MenuAssets assets;
    core::CounterClock clock;
    std::unique_ptr<render::MenuRecorder> recorder = render::makeMenuRecorder(*device, {}, 1);
    std::unique_ptr<MenuScenePainter> painter;

    // A zero on either side asks for a painter without a scene recorder. Checks here are EXPECT,
    // because gtest's ASSERT returns from the function and cannot be used in a constructor; a
    // failed setup therefore runs on into the test body.
    explicit PainterRig(std::uint32_t width = 64, std::uint32_t height = 48) {
        test::menu::addSyntheticSceneExe(disc);
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        EXPECT_TRUE(game.ok) << game.error;
        assets.game = std::move(game.value);
        assets.exe = disc.executableImage();
        auto made = makeMenuScenePainter(*device, assets, recorder, clock, 1, 0, true, width, height);
        EXPECT_TRUE(made.ok) << made.error;
        painter = std::move(made.value);
    }
    std::shared_ptr<rhi::Texture> output(std::uint32_t width, std::uint32_t height) {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = width;
        d.height = height;
        d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
        d.initialUse = rhi::UseRenderTarget;
        // White on all four channels, so a pixel that later reads as black proves that the draw
        // cleared the target rather than left it alone.
        d.clearColour[0] = d.clearColour[1] = d.clearColour[2] = d.clearColour[3] = 1.0f;
        d.name = "painter output";
        return device->createTexture(d);
    }
};

// A layer of one red quad from (100, 100) to (300, 200) in layer units.
render::menu::MenuLayerResult redQuadLayer(float width) {
    render::menu::MenuLayerResult layer;
    layer.reset(width);
    render::HudQuad q;
    q.x = 100;
    q.y = 100;
    q.w = 200;
    q.h = 100;
    // Only green and blue are zeroed. Red and alpha keep the quad's defaults, which the picture
    // test relies on when it reads back 255, 0, 0, 255.
    q.colour[1] = q.colour[2] = 0.0f;
    layer.layer.quads.push_back(q);
    return layer;
}

// No picture is drawn first, so these are the answers of a painter fresh from its factory. Rows 0
// to 13 are gated: there 1 means the car is shown and 0 that it is not, while 2 is the answer for
// a row the gate does not cover.
TEST(MenuScenePainter, TheGateAnswersNoSceneYet) {
    PainterRig rig;
    const MenuScenePainter& p = *rig.painter;
    EXPECT_EQ(p.readiness(), 0);
    const struct {
        std::int32_t row, car, shown;
    } cases[] = {
        {14, 3, 2},  // past the gated rows
        {40, -1, 2}, // far past them
        {-1, 0, 2},  // before them
        {3, -1, 1},  // a row not ready shows only car -1
        {3, 5, 0},   // and no car
        {0, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(p.carShown(c.row, c.car), c.shown) << c.row << ", " << c.car;
}

// `menuGateOf` works on plain values, so the cases need no device or painter. The wanted plan has
// to name the same cars as the shown one, but its engines may be a subset: {5} is covered by {3,
// 5}, while {3, 5, 7} drops readiness to 0 and still leaves the rows answering with their models.
TEST(MenuScenePainter, TheGateFollowsTheSetShown) {
    MenuCarPlan shownPlan;
    shownPlan.cars = {4, 6};
    shownPlan.engines = {3, 5};
    MenuCarPlan fewerEngines = shownPlan;
    fewerEngines.engines = {5};
    MenuCarPlan moreEngines = shownPlan;
    moreEngines.engines = {3, 5, 7};
    MenuCarPlan otherCars = shownPlan;
    otherCars.cars = {4};
    // Bodies run parallel to the plan's cars: row 0 is car 4 with model 12, row 1 is car 6 with
    // model 1. Row 2 lies past both.
    std::array<CarBodyEntry, 2> bodies{};
    bodies[0].model = 12;
    bodies[1].model = 1;

    constexpr std::int32_t kNotReady = -1, kNotGated = -2;
    const struct {
        const char* name;
        bool shown, settled;
        std::optional<MenuCarPlan> wanted, failed;
        // Each row column holds the model that the row shows, or one of the two negative marks
        // above.
        std::int32_t readiness, row0, row1, row2;
    } cases[] = {
        {"no set", false, true, shownPlan, std::nullopt, 0, kNotReady, kNotReady, kNotReady},
        {"covered", true, true, fewerEngines, std::nullopt, 1, 12, 1, kNotGated},
        {"an engine missing", true, true, moreEngines, std::nullopt, 0, 12, 1, kNotGated},
        {"still on the GPU", true, false, shownPlan, std::nullopt, 0, kNotReady, kNotReady, kNotReady},
        {"other cars", true, true, otherCars, std::nullopt, 0, kNotReady, kNotReady, kNotReady},
        {"no plan wanted", true, true, std::nullopt, std::nullopt, 0, kNotReady, kNotReady, kNotReady},
        {"its build failed", false, true, fewerEngines, shownPlan, 2, kNotGated, kNotGated, kNotGated},
        {"another failed", true, true, shownPlan, otherCars, 1, 12, 1, kNotGated},
    };
    // In the case "its build failed" the wanted engines {5} differ from the failed {3, 5}, yet it
    // still counts as failed and opens all the rows. In "another failed" the cars differ, so the
    // shown set answers as usual.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShownSet set;
        if (c.shown) set = ShownSet{&shownPlan, bodies, c.settled};
        const MenuGate gate = menuGateOf(set, c.wanted, c.failed);
        EXPECT_EQ(gate.readiness, c.readiness);
        EXPECT_EQ((std::array<std::int32_t, 3>{gate.rows[0], gate.rows[1], gate.rows[2]}),
                  (std::array<std::int32_t, 3>{c.row0, c.row1, c.row2}));
        // The last gated row must agree with row 2, since both lie past the set's two cars.
        EXPECT_EQ(gate.rows[13], c.row2);
    }
}

TEST(MenuScenePainter, TheScenesRecorderIsMadeForTheSizeGiven) {
    PainterRig sized;
    ASSERT_NE(sized.painter->sceneRecorder(), nullptr);
    EXPECT_EQ(sized.painter->sceneRecorder()->outputWidth(), 64u);
    EXPECT_EQ(sized.painter->sceneRecorder()->outputHeight(), 48u);
    EXPECT_EQ(sized.painter->constants().scales, (std::array<float, 5>{0.9f, 1.0f, 1.2f, 0.8f, 0.6f}));
    // One zero side is enough, even with a valid height.
    PainterRig unsized(0, 48);
    EXPECT_EQ(unsized.painter->sceneRecorder(), nullptr);

    // No game: the scene's constants cannot be read, and no painter is made.
    MenuAssets none;
    // Device, recorder and clock are borrowed from the working rig, so the empty assets are the
    // only thing that can cause the refusal.
    const auto refused = makeMenuScenePainter(*sized.device, none, sized.recorder, sized.clock, 1, 0, true, 64, 48);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the menus' 3D scene: the game is not open, so its scene constants cannot be read");
}

// The layer comes through a callback that counts its calls, which shows that a drawn picture
// fetches it exactly once.
TEST(MenuScenePainter, APictureIsTheLayerAloneOverOpaqueBlack) {
    PainterRig rig;
    const auto out = rig.output(64, 48);
    const render::menu::MenuLayerResult layer = redQuadLayer(640.0f);
    int asked = 0;
    const MenuScenePainter::LayerSource source = [&]() -> const render::menu::MenuLayerResult& {
        ++asked;
        return layer;
    };
    const auto drawn = rig.painter->drawFrom(MenuScenePicture{}, source, *out, rhi::UseCopySource, true);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(rig.painter->lastFrameValid()) << "no 3D scene was drawn";
    EXPECT_EQ(rig.recorder->frameCount(), 1u);
    render::TextureReadBack readBack;
    const auto rgba = readBack.read(*rig.device, *out);
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
        // Four bytes a pixel, rows of 64 without padding: pixel (20, 16) starts at (16 * 64 + 20)
        // * 4 = 4176.
        const std::size_t i = (std::size_t{y} * 64 + x) * 4;
        return std::array<int, 4>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    };
    EXPECT_EQ(pixel(2, 2), (std::array<int, 4>{0, 0, 0, 255})) << "the white output was cleared to black";
    EXPECT_EQ(pixel(63, 47), (std::array<int, 4>{0, 0, 0, 255}));
    // 640 units across 64 pixels is a tenth of a pixel per unit, so x 100 to 300 lands on 10 to
    // 30. The sample sits mid-quad, clear of any rounding at the edges.
    EXPECT_EQ(pixel(20, 16), (std::array<int, 4>{255, 0, 0, 255})) << "the quad at (10..30, 11..21)";
}

TEST(MenuScenePainter, ALayerOfAnotherWidthIsRefused) {
    PainterRig rig;
    // 128 x 72 is 16:9, and 640 units belong to 4:3, so the width needed is 640 * (16/9) / (4/3),
    // about 853.
    const auto wide = rig.output(128, 72); // 853 units
    const render::menu::MenuLayerResult layer = redQuadLayer(640.0f);
    const auto drawn = rig.painter->draw(MenuScenePicture{}, layer, *wide, rhi::UseCopySource, true);
    ASSERT_FALSE(drawn.ok);
    EXPECT_EQ(drawn.error, "the menus' 3D scene: the layer was built for a width of 640.000000, the output needs "
                           "853.000000");
    // The width is checked before recording starts, so a refused draw leaves the recorder's count
    // untouched.
    EXPECT_EQ(rig.recorder->frameCount(), 0u) << "nothing was recorded";
    // Dropping must also succeed with no set installed and straight after a refused draw.
    EXPECT_TRUE(rig.painter->dropSets().ok);
}

} // namespace
} // namespace varnel::host::live
