// The race modes' pages drawn from their traces over the synthetic disc's
// menus' art: the race mode list of a career with modes open and the course
// card in the middle of its presentation (frame 520), each built into the
// menus' layer and drawn by the menus' recorder on the CPU reference device.
// VARNEL_KEEP_PICTURES=DIR keeps the pictures.

#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "render/menu/menu_art_set.hpp"
#include "render/menus/layer_record.hpp"
#include "render/menus/menu_recorder.hpp"
#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/mode_carousel.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "render/pass_fixtures.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/menu_harness.hpp"

#include "core/png.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace varnel::render {
namespace course_card_picture_test {

constexpr std::uint32_t kWidth = 640, kHeight = 448;

class ModePagesPicture : public test::DemoDiscSuite {
protected:
    // The harness over the disc's tables and colour words, a career with
    // modes, cars, courses and tracks open.
    void setUp(test::menu::MenuHarness& h, host::MenuAssets& a) {
        h.kitServices.tables = &a.tables->kit();
        for (std::size_t i = 0; i < std::min<std::size_t>(a.pictures.colours.size(), 256); ++i)
            h.work.word(138 + i) = a.pictures.colours[i];
        h.career.name[0] = 'R';
        h.career.modeOpen = {1, 1, 1, 0, 1, 1, 1};
        h.career.modeCount = 7;
        h.career.stage = 10;
    }

    // The trace's layer drawn over black; the picture's bytes.
    std::vector<std::uint8_t> draw(host::MenuAssets& a, const ui::menu::kit::CallTrace& trace, const char* name) {
        menu::MenuLayerResult layer;
        a.art->buildLayer(layer, trace, 640.0f);
        EXPECT_TRUE(layer.layer.fits());
        auto device = fixtures::cpuDevice(2);
        auto recorder = makeMenuRecorder(*device, a.pictures.pictures, 1);
        auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, kWidth, kHeight,
                                            rhi::UseRenderTarget | rhi::UseShaderRead | rhi::UseCopyDest, "output");
        LayerBindings bindings;
        const auto done = recordMenuLayer(*recorder, layer, bindings, true, true, *output, rhi::UseShaderRead);
        EXPECT_TRUE(done.ok) << done.error;
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        std::vector<std::uint8_t> bytes = fixtures::readBytes(*device, *output);
        if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
            EXPECT_TRUE(core::writePng(std::filesystem::path(keep) / name, kWidth, kHeight, bytes).ok);
        }
        return bytes;
    }

    // Pixels of the box near white: letters over the veil.
    static std::uint32_t white(const std::vector<std::uint8_t>& bytes, std::uint32_t x0, std::uint32_t y0,
                               std::uint32_t x1, std::uint32_t y1) {
        std::uint32_t n = 0;
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
                if (bytes[i] + bytes[i + 1] + bytes[i + 2] > 600) ++n;
            }
        return n;
    }

    static bool lit(const std::vector<std::uint8_t>& bytes, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                    std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1; ++y)
            for (std::uint32_t x = x0; x < x1; ++x) {
                const std::size_t i = (std::size_t{y} * kWidth + x) * 4;
                if (bytes[i] + bytes[i + 1] + bytes[i + 2] > 96) return true;
            }
        return false;
    }
};

TEST_F(ModePagesPicture, TheRaceModeListAndTheCourseCard) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = host::loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    host::MenuAssets& a = *loaded.value;

    {
        test::menu::MenuHarness h;
        setUp(h, a);
        h.kit.setScreen(0, 26, 4, 1);
        for (int i = 0; i < 60; ++i) ui::menu::runMenuFrame(h.work, h.pads, h.kitServices);
        const auto bytes = draw(a, h.trace, "race-mode-list.png");
        // The backdrop's veil over the screen, its two rules and the title's
        // rule, and the texts in their fonts' letters over the veil.
        EXPECT_TRUE(lit(bytes, 300, 200, 340, 240)) << "the veil";
        EXPECT_GT(white(bytes, 280, 84, 360, 98), 40u) << "the title";
        EXPECT_GT(white(bytes, 220, 306, 420, 334), 100u) << "the mode's lines";
        EXPECT_EQ(white(bytes, 280, 150, 360, 250), 0u) << "no text in the band";
        EXPECT_TRUE(lit(bytes, 30, 108, 600, 111)) << "the backdrop's upper rule";
        EXPECT_TRUE(lit(bytes, 140, 102, 500, 105)) << "the title's rule";
    }
    {
        test::menu::MenuHarness h;
        setUp(h, a);
        const unsigned row = ui::menu::findScreenRowByName("select_course");
        ui::menu::screens::setUpCourseChoice(h.kit, row, 3, 2, 1, 0, 0, 0x2ABCD0);
        for (int i = 0; i < 520; ++i) {
            h.newFrame();
            ui::menu::screens::selectCourse(h.kit, row);
        }
        const auto bytes = draw(a, h.trace, "course-card.png");
        // The intro's line, now risen to y 50, and the music bar's arrows.
        EXPECT_TRUE(lit(bytes, 70, 49, 570, 52)) << "the intro's line";
        EXPECT_TRUE(lit(bytes, 25, 395, 60, 405)) << "the music bar's left arrow";
        EXPECT_GT(white(bytes, 285, 52, 356, 66), 40u) << "the course's name";
        // The trail's two pictures lie under the card: faded to the trail's
        // tint over the whole layer, the lines drawn over them.
        EXPECT_TRUE(lit(bytes, 100, 100, 540, 300)) << "the trail's pictures";
    }
}

} // namespace course_card_picture_test
} // namespace varnel::render
