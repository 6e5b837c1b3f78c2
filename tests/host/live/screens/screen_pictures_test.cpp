// The screen pictures over the synthetic disc's screens: the art's load and
// its refusals, the title's placement, each kind of picture, and the same
// bits from 1 and 8 device threads.

#include "assets/game/game_files.hpp"
#include "core/clock.hpp"
#include "flow/menu_setup.hpp"
#include "host/live/screens/screen_pictures.hpp"
#include "host/menu_scene/menu_scene_painter.hpp"
#include "load/disc_game.hpp"
#include "load/game_operations.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/menu_recorder.hpp"
#include "render/pass_fixtures.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_set_disc.hpp"
#include "support/screen_art_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"
#include "ui/cinematic/cinematic_pictures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>

namespace varnel::host::live {
namespace {

using render::fixtures::cpuDevice;
using render::fixtures::makeTexture;
using render::fixtures::readBytes;

load::ScreensData screensOf(test::SyntheticDisc& disc, const test::TempDir& dir) {
    disc.writeFolder(dir.path() / "disc");
    auto game = load::openDiscGame(dir.path() / "disc", {});
    EXPECT_TRUE(game.ok) << game.error;
    load::ScreensData screens;
    auto logo = load::logo(*game.value);
    EXPECT_TRUE(logo.ok) << logo.error;
    screens.logo = std::move(logo.value);
    auto title = load::title(*game.value);
    EXPECT_TRUE(title.ok) << title.error;
    screens.title = std::move(title.value);
    auto loading = load::loadingScreen(*game.value);
    EXPECT_TRUE(loading.ok) << loading.error;
    screens.loadingScreen = std::move(loading.value);
    return screens;
}

load::ScreensData artScreens() {
    test::TempDir dir;
    test::SyntheticDisc disc;
    test::hud::addSyntheticScreens(disc);
    test::screens::addSyntheticScreenArt(disc);
    return screensOf(disc, dir);
}

std::shared_ptr<rhi::Texture> output(rhi::Device& device, std::uint32_t width = 640, std::uint32_t height = 448) {
    return makeTexture(device, rhi::Format::RGBA8, width, height, rhi::UseRenderTarget | rhi::UseCopySource, "output");
}

TEST(TitlePlacement, WideOutputsStretchUpToTheCap) {
    struct Case {
        std::uint32_t w, h;
        float stretch, middle;
    };
    const Case cases[] = {
        {1920, 1080, 1.2444445f, 226.0f}, {1280, 800, 1.2f, 225.63637f}, {640, 480, 1.0f, 224.0f},
        {1600, 1200, 1.0f, 224.0f},       {1280, 1024, 1.0f, 224.0f},    {1366, 768, 1.2444445f, 226.0f},
        {3440, 1440, 1.2444445f, 226.0f}, {1280, 0, 1.0f, 224.0f},       {0, 720, 1.0f, 224.0f}};
    for (const Case& c : cases) {
        const render::PicturePlacement p = titlePlacement(c.w, c.h);
        EXPECT_FLOAT_EQ(p.zoom, c.stretch) << c.w << " x " << c.h;
        EXPECT_FLOAT_EQ(p.centreLine, c.middle) << c.w << " x " << c.h;
    }
}

TEST(ScreenPictures, TheArtsLoadFailsWithItsStepsName) {
    auto device = cpuDevice();
    {
        // The plain screens' logo has no atlas pieces (and one model part).
        test::TempDir dir;
        test::SyntheticDisc disc;
        test::hud::addSyntheticScreens(disc);
        EXPECT_EQ(ScreenPictures::loadArt(*device, screensOf(disc, dir)).error,
                  "the logo's art: the logo's atlas has no image at (384, 0) for piece 0");
    }
    load::ScreensData screens = artScreens();
    screens.title.pictures.pop_back(); // glow 1
    EXPECT_EQ(ScreenPictures::loadArt(*device, screens).error,
              "the title's pictures: the title's pictures do not hold the two 16 x 16 colour pictures of the glows");
}

TEST(ScreenPictures, EachKindOfPictureAndItsFailures) {
    auto device = cpuDevice();
    const load::ScreensData screens = artScreens();
    auto loaded = ScreenPictures::loadArt(*device, screens);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ScreenPictures& pictures = *loaded.value;
    auto out = output(*device);

    // A cinematic frame before the cinematic's pictures: black, a success.
    const ui::CinematicFrame cinematic;
    auto drawn = pictures.draw({&cinematic, 3}, true, *out, rhi::UseCopySource);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_TRUE(pictures.lastWasCinematic());
    EXPECT_EQ(pictures.lastFrameStats(), nullptr);
    const auto black = readBytes(*device, *out);
    for (std::size_t i = 0; i < black.size(); i += 4) ASSERT_EQ(black[i] + black[i + 1] + black[i + 2], 0);

    // The pause before the menus arrive fails; a menus picture is black.
    const MenuScenePicture pause{nullptr, nullptr, true};
    EXPECT_EQ(pictures.draw({&pause, 4}, true, *out, rhi::UseCopySource).error,
              "the game's pause has no menu pictures to draw with");
    EXPECT_FALSE(pictures.lastWasCinematic());
    const MenuScenePicture menus{};
    EXPECT_TRUE(pictures.draw({&menus, 4}, true, *out, rhi::UseCopySource).ok);

    // A title whose sprite names no picture: its failure, the ring untouched.
    view::TitleFrame title;
    title.shownAgain = 1;
    title.visible = 1;
    title.sprites.push_back({1, 128, 0x3FFF, 0, 0, 1, 1, 0, 0, 1, 1});
    const std::uint64_t rings = pictures.titlePass().ring().count();
    EXPECT_EQ(pictures.draw({&title, 1}, true, *out, rhi::UseCopySource).error,
              "the title's draw: sprite 1 names a picture at block 16383 with its palette at 0, which the title's "
              "pictures do not hold");
    EXPECT_EQ(pictures.titlePass().ring().count(), rings);
    title.sprites.clear();
    ASSERT_TRUE(pictures.draw({&title, 1}, true, *out, rhi::UseCopySource).ok);
    EXPECT_EQ(pictures.titlePass().ring().count(), rings + 1);

    // A logo picture that follows no tick shows the last field again.
    view::LogoFrame logo;
    logo.kind = 2;
    ASSERT_TRUE(pictures.draw({&logo, 0}, true, *out, rhi::UseCopySource).ok);
    ASSERT_TRUE(pictures.draw({&logo, 0}, false, *out, rhi::UseCopySource).ok);
    EXPECT_EQ(pictures.logoPass().ring().count(), 1u);

    view::LoadingFrame loading;
    loading.layers.resize(1);
    loading.layers[0].alpha = 128;
    loading.layers[0].quads.push_back({0, 0, 16, 16, 300, 200, 316, 232});
    ASSERT_TRUE(pictures.draw({&loading, 2}, true, *out, rhi::UseCopySource).ok);
    const auto letter = readBytes(*device, *out);
    std::uint64_t lit = 0;
    for (std::size_t i = 0; i < letter.size(); i += 4) lit += letter[i] > 100 ? 1 : 0;
    EXPECT_GT(lit, 40u);  // the N's strokes
    EXPECT_LT(lit, 512u); // within its 16 x 32 place

    EXPECT_EQ(pictures.draw({&logo, 9}, true, *out, rhi::UseCopySource).error,
              "a screen picture of variant 9, which no screen draws");

    pictures.releaseGpuObjects();
    EXPECT_EQ(pictures.titlePass().scale(), 0u);
    ASSERT_TRUE(pictures.draw({&title, 1}, true, *out, rhi::UseCopySource).ok);
    EXPECT_EQ(render::fixtures::deviceErrors(*device), "");
}

// The title with its glows, grid and a sprite drawn with 1 and 8 device
// threads: the same bits.
TEST(ScreenPictures, OneAndEightThreadsDrawTheSameTitle) {
    const load::ScreensData screens = artScreens();
    view::TitleFrame title;
    title.shownAgain = 1;
    title.visible = 1;
    title.cycle = 870;
    title.scroll = 1234;
    title.shade = 17;
    title.sprites.push_back({0, 100, screens.title.words.tex0[0], 0, 0, 256, 64, 192, 120, 448, 184});
    std::vector<std::vector<std::uint8_t>> results;
    for (unsigned threads : {1u, 8u}) {
        auto device = cpuDevice(threads);
        auto pictures = ScreenPictures::loadArt(*device, screens);
        ASSERT_TRUE(pictures.ok) << pictures.error;
        auto out = output(*device, 800, 600);
        ASSERT_TRUE(pictures.value->draw({&title, 1}, true, *out, rhi::UseCopySource).ok);
        results.push_back(readBytes(*device, *out));
    }
    EXPECT_TRUE(results[0] == results[1]);
}

// Once the cinematic's pictures are given, its frames are theirs: without
// a scene their failures come back unchanged, the picture is not counted as
// the cinematic's, and no recorder's figures describe it.
TEST(ScreenPictures, TheCinematicsFramesGoToItsPictures) {
    auto device = cpuDevice();
    auto loaded = ScreenPictures::loadArt(*device, artScreens());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ScreenPictures& pictures = *loaded.value;
    core::CounterClock clock;
    host::CinematicPictures cinematic(*device, {}, 640, 448, clock, true, ui::kSkinPolicyCpu,
                                      render::AntiAliasing::taa);
    pictures.setCinematic(&cinematic);
    auto out = output(*device);
    const std::uint64_t blanks = pictures.screenPass().ring().count();
    ui::CinematicFrame frame;
    frame.cameraRowValid = true;
    const auto drawn = pictures.draw({&frame, 3}, true, *out, rhi::UseCopySource);
    EXPECT_EQ(drawn.error, "the cinematic's scene is not in place");
    EXPECT_FALSE(pictures.lastWasCinematic());
    EXPECT_EQ(pictures.lastFrameStats(), nullptr);
    EXPECT_EQ(pictures.screenPass().ring().count(), blanks) << "no blank picture of the screen pictures' own";
}

// A menus frame of one coloured panel (a kind-14 quad) at x, y of w x h.
ui::menu::kit::CallTrace panelTrace(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                    std::uint32_t colour) {
    ui::menu::kit::CallTrace trace;
    ui::menu::kit::CallRecord c;
    c.kind = ui::menu::kit::kinds::drawQuad;
    c.site = 0x10;
    c.args[1] = static_cast<std::int32_t>(colour);
    c.args[16] = x;
    c.args[17] = y;
    c.args[18] = w;
    c.args[19] = h;
    trace.calls.push_back(c);
    return trace;
}

// The menus' recorder over one white sheet, as the windowed run gives it
// when the menus' assets arrive.
std::unique_ptr<render::MenuRecorder> menusRecorder(rhi::Device& device) {
    assets::RgbaSheet sheet;
    sheet.width = 4;
    sheet.height = 4;
    sheet.rgba.assign(64, 255);
    const std::vector<assets::RgbaSheet> sheets = {sheet};
    return render::makeMenuRecorder(device, sheets, 1);
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb pixelAt(const std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * width + x) * 4;
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
}

// The menus' layer: built once a game state (a tick, another trace, art set
// or layer width builds it again; a picture of another kind drops it), drawn
// over black for the menus and over what the output holds for the pause.
TEST(ScreenPictures, TheMenusLayerIsBuiltOnceAStateAndDrawnByTheMenusRecorder) {
    auto device = cpuDevice();
    auto loaded = ScreenPictures::loadArt(*device, artScreens());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ScreenPictures& pictures = *loaded.value;
    auto recorder = menusRecorder(*device);
    host::MenuArtSet art(nullptr, nullptr);
    host::MenuArtSet otherArt(nullptr, nullptr);
    const ui::menu::kit::CallTrace red = panelTrace(100, 100, 200, 100, 0x800000FFu);
    const ui::menu::kit::CallTrace green = panelTrace(400, 300, 100, 50, 0x8000FF00u);
    auto small = output(*device);
    auto wide = output(*device, 1280, 720);

    // Without the menus' recorder a menus picture stays black, the pause fails.
    const MenuScenePicture early{&red, &art, false};
    ASSERT_TRUE(pictures.draw({&early, 4}, true, *small, rhi::UseCopySource).ok);
    EXPECT_EQ(pictures.layerBuilds(), 0u);
    pictures.setMenuRecorder(recorder.get());

    view::LogoFrame logo;
    logo.kind = 2;
    const MenuScenePicture menus{&red, &art, false}, otherTrace{&green, &art, false},
        otherSet{&green, &otherArt, false};
    struct Step {
        const char* what;
        ScreenPicture picture;
        bool fresh;
        rhi::Texture* out;
        std::uint64_t builds;
    };
    const Step steps[] = {
        {"the first menus picture", {&menus, 4}, false, small.get(), 1},
        {"no tick, the same output", {&menus, 4}, false, small.get(), 1},
        {"a tick", {&menus, 4}, true, small.get(), 2},
        {"a wider layer", {&menus, 4}, false, wide.get(), 3},
        {"the same wide output again", {&menus, 4}, false, wide.get(), 3},
        {"another trace", {&otherTrace, 4}, false, wide.get(), 4},
        {"another art set", {&otherSet, 4}, false, wide.get(), 5},
        {"a logo between", {&logo, 0}, true, wide.get(), 5},
        {"after the logo, no tick", {&otherSet, 4}, false, wide.get(), 6},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto drawn = pictures.draw(step.picture, step.fresh, *step.out, rhi::UseCopySource);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        EXPECT_EQ(pictures.layerBuilds(), step.builds);
        EXPECT_EQ(pictures.layerHeld(), step.picture.variant == 4);
    }

    // The menus: the red panel on black.
    ASSERT_TRUE(pictures.draw({&menus, 4}, true, *small, rhi::UseCopySource).ok);
    const auto menusBytes = readBytes(*device, *small);
    EXPECT_EQ(pixelAt(menusBytes, 640, 200, 150), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(menusBytes, 640, 450, 325), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixelAt(menusBytes, 640, 20, 20), (Rgb{0, 0, 0}));

    // The pause: the green panel laid over the picture there, not cleared.
    const MenuScenePicture pause{&green, &art, true};
    ASSERT_TRUE(pictures.draw({&pause, 4}, true, *small, rhi::UseCopySource).ok);
    const auto pauseBytes = readBytes(*device, *small);
    EXPECT_EQ(pixelAt(pauseBytes, 640, 200, 150), (Rgb{255, 0, 0})) << "the picture under the pause stays";
    EXPECT_EQ(pixelAt(pauseBytes, 640, 450, 325), (Rgb{0, 255, 0}));

    // The pause needs a trace and an art set as much as the recorder.
    const MenuScenePicture noTrace{nullptr, &art, true};
    EXPECT_EQ(pictures.draw({&noTrace, 4}, true, *small, rhi::UseCopySource).error,
              "the game's pause has no menu pictures to draw with");
    pictures.releaseGpuObjects();
    EXPECT_EQ(recorder->target(), nullptr);
    ASSERT_TRUE(pictures.draw({&menus, 4}, false, *small, rhi::UseCopySource).ok);
    EXPECT_EQ(render::fixtures::deviceErrors(*device), "");
}

// The mode band: armed only with a recorder and a pack, written for each
// menus picture whose frame names another band (never for the pause), and
// disarmed by a new recorder.
// With the menus' scene painter the menus picture is the car page's scene
// under the held layer (asked for by the painter, built once), with the
// scene's figures; the pause and a picture without the painter keep to the
// layer alone.
TEST(ScreenPictures, TheMenusDrawTheirSceneThroughThePainter) {
    auto device = cpuDevice();
    auto loaded = ScreenPictures::loadArt(*device, artScreens());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ScreenPictures& pictures = *loaded.value;
    std::unique_ptr<render::MenuRecorder> recorder = menusRecorder(*device);
    pictures.setMenuRecorder(recorder.get());

    test::SyntheticDisc disc;
    test::menu::addSyntheticCarSetFiles(disc);
    MenuAssets assets;
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    assets.game = std::move(game.value);
    assets.exe = disc.executableImage();
    assets.pictures.colours.assign(128, 0x80808080u);
    core::CounterClock clock;
    auto made = makeMenuScenePainter(*device, assets, recorder, clock, 1, 0, true, 640, 448);
    ASSERT_TRUE(made.ok) << made.error;
    MenuScenePainter& painter = *made.value;

    // The red panel over the car page of car 4: its camera, the car, a platform.
    ui::menu::kit::CallTrace page = panelTrace(100, 100, 200, 100, 0x800000FFu);
    const auto command = [&](std::uint16_t code, std::initializer_list<std::int32_t> words) {
        auto& c = ui::menu::kit::beginCommand(page, code, 0);
        std::size_t i = 0;
        for (const std::int32_t w : words) c.words[i++] = w;
    };
    const auto bits = [](float f) { return std::bit_cast<std::int32_t>(f); };
    command(0x704, {1, 2, 4});
    command(0x700, {bits(0.0f), bits(0.0f), bits(0.0f), bits(-40.0f), bits(-600.0f)});
    command(0x703, {0, bits(0.0f), 0, 0, bits(0.0f), bits(0.5f)});
    command(0x702, {0, bits(0.0f), bits(1.0f)});
    host::MenuArtSet art(nullptr, nullptr);
    auto out = output(*device);

    pictures.setMenuPainter(&painter);
    const MenuScenePicture menus{&page, &art, false};
    auto drawn = pictures.draw({&menus, 4}, true, *out, rhi::UseCopySource);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(pictures.layerBuilds(), 1u);
    ASSERT_TRUE(painter.lastFrameValid());
    const render::FrameStats* stats = pictures.lastFrameStats();
    ASSERT_NE(stats, nullptr) << "the scene's figures";
    EXPECT_EQ(stats->firstFence, painter.lastFrame()[5]);
    const auto sceneBytes = readBytes(*device, *out);
    EXPECT_EQ(pixelAt(sceneBytes, 640, 200, 150), (Rgb{255, 0, 0})) << "the layer over the scene";

    // The same state again: the held layer, the scene drawn again.
    drawn = pictures.draw({&menus, 4}, false, *out, rhi::UseCopySource);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(pictures.layerBuilds(), 1u);
    EXPECT_NE(pictures.lastFrameStats(), nullptr);

    // The pause goes on without the painter.
    const MenuScenePicture pause{&page, &art, true};
    ASSERT_TRUE(pictures.draw({&pause, 4}, true, *out, rhi::UseCopySource).ok);
    EXPECT_EQ(pictures.lastFrameStats(), nullptr);
    // Taken back, the menus are the layer alone over black again.
    pictures.setMenuPainter(nullptr);
    ASSERT_TRUE(pictures.draw({&menus, 4}, true, *out, rhi::UseCopySource).ok);
    EXPECT_EQ(pictures.lastFrameStats(), nullptr);
    const auto aloneBytes = readBytes(*device, *out);
    EXPECT_EQ(pixelAt(aloneBytes, 640, 200, 150), (Rgb{255, 0, 0}));
    EXPECT_NE(sceneBytes, aloneBytes) << "the scene showed beneath the layer";
}

TEST(ScreenPictures, TheMenusPicturesWriteTheBandTheirFrameNames) {
    auto device = cpuDevice();
    auto loaded = ScreenPictures::loadArt(*device, artScreens());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ScreenPictures& pictures = *loaded.value;
    // The band's sheet is the recorder's second, of the band's size.
    const assets::ModePicturePack pack{test::menu::modePack(test::menu::modeFrame(0)), 1};
    pictures.setModeBand(&pack);
    EXPECT_EQ(pictures.modeBand(), nullptr) << "no recorder yet";
    const std::vector<assets::RgbaSheet> sheets = {assets::blankModeBand(), assets::blankModeBand()};
    auto recorder = render::makeMenuRecorder(*device, sheets, 1);
    pictures.setMenuRecorder(recorder.get());
    pictures.setModeBand(&pack);
    ASSERT_NE(pictures.modeBand(), nullptr);

    host::MenuArtSet art(nullptr, nullptr);
    ui::menu::kit::CallTrace band = panelTrace(100, 100, 200, 100, 0x800000FFu);
    auto& mark = ui::menu::kit::beginCommand(band, 0x200, 0);
    mark.words[0] = 13;
    mark.words[1] = 59;
    ui::menu::kit::CallTrace other = band;
    other.commands[0].words[1] = 58;
    const ui::menu::kit::CallTrace none = panelTrace(100, 100, 200, 100, 0x800000FFu);
    auto out = output(*device);
    const struct {
        const char* what;
        MenuScenePicture picture;
        std::uint64_t written;
    } steps[] = {
        {"a frame without a mark", {&none, &art, false}, 0}, {"the first mark", {&band, &art, false}, 1},
        {"the same mark", {&band, &art, false}, 1},          {"the pause with another mark", {&other, &art, true}, 1},
        {"another mark", {&other, &art, false}, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto drawn = pictures.draw({&step.picture, 4}, true, *out, rhi::UseCopySource);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        EXPECT_EQ(pictures.modeBand()->written, step.written);
    }
    pictures.setMenuRecorder(recorder.get());
    EXPECT_EQ(pictures.modeBand(), nullptr) << "a new recorder disarms the band";
    EXPECT_EQ(render::fixtures::deviceErrors(*device), "");
}

// The ending's pages: armed only with a recorder and the pages; each menus
// picture (never the pause's) puts the pictures its frame asks for in place
// of the ending's sheets, read once per change, so that the picture layers
// drawn from those sheets show them; a new recorder disarms the pages.
TEST(ScreenPictures, TheMenusPicturesPutTheEndingsPagesTheirFrameAsksForInPlace) {
    auto device = cpuDevice();
    auto loaded = ScreenPictures::loadArt(*device, artScreens());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ScreenPictures& pictures = *loaded.value;
    // The synthetic ending's pack: picture 7 the name in gold, 3 the end in
    // white, on pages of 256 x 64 in the recorder's sheets 1 to 3.
    const assets::EndingPages pages{test::menu::endingPack({}), 256, 64, 1};
    pictures.setEndingSheets(&pages);
    EXPECT_EQ(pictures.endingSheets(), nullptr) << "no recorder yet";
    const std::vector<assets::RgbaSheet> sheets(4, pages.blankPicture());
    auto recorder = render::makeMenuRecorder(*device, sheets, 1);
    pictures.setMenuRecorder(recorder.get());
    pictures.setEndingSheets(&pages);
    ASSERT_NE(pictures.endingSheets(), nullptr);

    host::MenuArtSet art(nullptr, nullptr);
    host::loadEndingTitle(art, 1, 256, 64);
    // One picture layer: the page of `slot` over the middle at full alpha.
    const auto layerTrace = [](std::int32_t picture, std::int32_t slot) {
        ui::menu::kit::CallTrace trace;
        ui::menu::kit::CallRecord c;
        c.kind = ui::menu::kit::kinds::gameCall;
        c.args[0] = static_cast<std::int32_t>(assets::kEndingPictureRoutine);
        c.args[1] = 128;
        c.args[3] = 256;
        c.args[4] = 64;
        c.args[16] = picture;
        c.args[17] = slot;
        trace.calls.push_back(c);
        return trace;
    };
    const ui::menu::kit::CallTrace name = layerTrace(7, 1), end = layerTrace(3, 1), none;
    auto out = output(*device);
    const auto drawn = [&](const MenuScenePicture& picture) {
        const auto d = pictures.draw({&picture, 4}, true, *out, rhi::UseCopySource);
        EXPECT_TRUE(d.ok) << d.error;
        return readBytes(*device, *out);
    };
    const auto black = drawn({&none, &art, false});
    const struct {
        const char* what;
        MenuScenePicture picture;
        std::uint64_t asked;
        bool shows;
    } steps[] = {
        {"the pause asks for the name", {&name, &art, true}, 0, false},
        {"the name", {&name, &art, false}, 1, true},
        {"the name again", {&name, &art, false}, 1, true},
        {"the end in the same sheet", {&end, &art, false}, 2, true},
    };
    std::vector<std::uint8_t> last;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto bytes = drawn(step.picture);
        EXPECT_EQ(pictures.endingSheets()->slots.asked, step.asked);
        EXPECT_EQ(pictures.endingSheets()->slots.failed, 0u);
        if (!step.picture.pause) {
            EXPECT_EQ(bytes != black, step.shows) << "the page over the black";
        }
        if (step.asked == 2) {
            EXPECT_NE(bytes, last) << "the end in place of the name";
        }
        last = bytes;
    }
    pictures.setMenuRecorder(recorder.get());
    EXPECT_EQ(pictures.endingSheets(), nullptr) << "a new recorder disarms the pages";
    EXPECT_EQ(render::fixtures::deviceErrors(*device), "");
}

TEST(ScreenPicturesDrawer, DrawsIntoThePresentersTarget) {
    auto device = cpuDevice();
    auto loaded = ScreenPictures::loadArt(*device, artScreens());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    struct Presenter final : render::Presenter {
        render::PictureTiming pace() override { return {}; }
        void present() override {}
        void restart() override {}
        rhi::Texture& target() override { return *texture; }
        std::shared_ptr<rhi::Texture> texture;
    } presenter;
    presenter.texture = output(*device);
    ScreenPicturesDrawer drawer(*loaded.value, presenter, rhi::UseCopySource);
    const ui::CinematicFrame cinematic;
    const auto drawn = drawer.drawScreen({&cinematic, 3}, false);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(loaded.value->screenPass().ring().count(), 1u);
}

} // namespace
} // namespace varnel::host::live
