// The settings overlay's pictures with a fake read: one task however often
// it is started, polls that never wait, a page painted again only when the
// menu's revision moved, and a failed read printed once.

#include "host/live/runs/overlay_pictures.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "support/call_trace_print.hpp"
#include "support/cpu_device.hpp"
#include "support/demo_disc_suite.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace varnel::host::live {
namespace {

struct FakeRead {
    std::atomic<int> calls{0};
    std::shared_future<bool> gate; // the read ends when it is set; true: success
    std::string failure = "the settings menu's disc: no such folder";

    OverlayPictures::Loader loader() {
        return [this](const std::filesystem::path& disc, int threads, std::stop_token) {
            ++calls;
            EXPECT_EQ(disc, "/disc");
            EXPECT_EQ(threads, 3);
            if (!gate.get()) return OverlayPictures::ArtResult::failure(std::string(failure));
            auto art = std::make_unique<OverlayArt>();
            art->pictures.pictures.push_back({2, 2, std::vector<std::uint8_t>(16, 255)});
            art->art = std::make_unique<MenuArtSet>(nullptr, nullptr);
            return OverlayPictures::ArtResult(std::move(art));
        };
    }
};

TEST(OverlayPictures, ReadsOnceWithoutWaitingAndPaintsOnlyWhenTheRevisionMoves) {
    auto device = varnel::test::cpuDevice({}, 1);
    SettingsMenu menu{SettingsMenuInputs{}};
    FakeRead read;
    std::promise<bool> open;
    read.gate = open.get_future().share();
    OverlayPictures pictures("/disc", 3, menu, read.loader());
    EXPECT_FALSE(pictures.poll(*device)) << "not started";
    pictures.start();
    pictures.start();
    menu.open();
    EXPECT_FALSE(pictures.poll(*device)) << "the read is still running";
    EXPECT_FALSE(pictures.overlay().showing);
    open.set_value(true);
    testing::internal::CaptureStdout();
    while (!pictures.poll(*device)) std::this_thread::yield();
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("settings menu: its pictures read from the disc and "
                                                           "uploaded in ",
                                                           0),
              0u);
    EXPECT_EQ(read.calls.load(), 1);

    // Opening moved the revision: the first page is painted.
    OverlayLayer layer = pictures.overlay();
    ASSERT_TRUE(layer.showing);
    EXPECT_NE(layer.frame.recorder, nullptr);
    EXPECT_NE(layer.frame.artSet, nullptr);
    EXPECT_TRUE(layer.frame.rebuild);
    const std::size_t painted = layer.frame.trace->calls.size();
    EXPECT_GT(painted, 0u);
    const auto* trace = layer.frame.trace;
    layer = pictures.overlay();
    EXPECT_FALSE(layer.frame.rebuild);
    EXPECT_EQ(layer.frame.trace, trace);
    EXPECT_EQ(layer.frame.trace->calls.size(), painted) << "the same trace, not painted over again";
    menu.press(settings_key::up);
    menu.press(settings_key::down);
    EXPECT_TRUE(pictures.overlay().frame.rebuild);
    EXPECT_EQ(trace->calls.size(), painted) << "an emptied trace painted afresh";
    menu.press(settings_key::back);
    EXPECT_FALSE(pictures.overlay().showing);
    EXPECT_TRUE(pictures.wait(*device).ok) << "ready: at once";
    EXPECT_EQ(read.calls.load(), 1);
}

TEST(OverlayPictures, WaitStartsTheReadAndBlocksUntilItEnds) {
    auto device = varnel::test::cpuDevice({}, 1);
    SettingsMenu menu{SettingsMenuInputs{}};
    FakeRead read;
    std::promise<bool> open;
    read.gate = open.get_future().share();
    OverlayPictures pictures("/disc", 3, menu, read.loader());
    std::thread opener([&] { open.set_value(true); });
    testing::internal::CaptureStdout();
    const auto waited = pictures.wait(*device);
    testing::internal::GetCapturedStdout();
    opener.join();
    EXPECT_TRUE(waited.ok) << waited.error;
    EXPECT_TRUE(pictures.started());
    EXPECT_TRUE(pictures.ready());
    EXPECT_TRUE(pictures.wait(*device).ok);
    EXPECT_EQ(read.calls.load(), 1);
}

TEST(OverlayPictures, AFailedReadIsPrintedOnceAndNeverShown) {
    auto device = varnel::test::cpuDevice({}, 1);
    SettingsMenu menu{SettingsMenuInputs{}};
    menu.open();
    {
        FakeRead read;
        std::promise<bool> fail;
        fail.set_value(false);
        read.gate = fail.get_future().share();
        OverlayPictures pictures("/disc", 3, menu, read.loader());
        pictures.start();
        testing::internal::CaptureStdout();
        while (!pictures.failed()) {
            EXPECT_FALSE(pictures.poll(*device));
            std::this_thread::yield();
        }
        EXPECT_FALSE(pictures.poll(*device));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "settings menu: the settings menu's disc: no such folder (the menu cannot be shown)\n");
        EXPECT_FALSE(pictures.overlay().showing);
        EXPECT_EQ(pictures.wait(*device).error, "the settings menu's pictures could not be read");
    }
    {
        FakeRead read;
        std::promise<bool> fail;
        fail.set_value(false);
        read.gate = fail.get_future().share();
        OverlayPictures pictures("/disc", 3, menu, read.loader());
        EXPECT_EQ(pictures.wait(*device).error, "the settings menu's disc: no such folder");
        EXPECT_EQ(pictures.wait(*device).error, "the settings menu's pictures could not be read");
    }
}

class OverlayPicturesOnTheDisc : public test::DemoDiscSuite {};

// The default read is the overlay's assets: on the synthetic disc the art
// set and the page reach the layer and the painter; a folder without the
// game fails with the disc's text.
TEST_F(OverlayPicturesOnTheDisc, TheDefaultReadHandsTheArtToTheLayerAndThePainter) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto device = varnel::test::cpuDevice({}, 1);
    SettingsMenu menu{SettingsMenuInputs{}};
    {
        OverlayPictures pictures(dir_->path() / "nothing", 1, menu);
        const auto waited = pictures.wait(*device);
        EXPECT_EQ(waited.error.rfind("the settings menu's disc: ", 0), 0u) << waited.error;
        EXPECT_EQ(pictures.art(), nullptr);
    }
    OverlayPictures pictures(dir_->path() / "disc", 2, menu);
    testing::internal::CaptureStdout();
    const auto waited = pictures.wait(*device);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(waited.ok) << waited.error;
    const OverlayArt* art = pictures.art();
    ASSERT_NE(art, nullptr);
    ASSERT_NE(art->art, nullptr);
    EXPECT_EQ(art->art->pictures(), &art->pictures);
    EXPECT_FALSE(art->pictures.pictures.empty());
    const OverlayPage page = makeOverlayPage(*art->art, art->page.glyphs, art->page.hintSprites);
    EXPECT_EQ(art->page.cells, page.cells);
    menu.open();
    const OverlayLayer layer = pictures.overlay();
    ASSERT_TRUE(layer.showing);
    EXPECT_EQ(layer.frame.artSet, art->art.get());
    EXPECT_NE(layer.frame.recorder, nullptr);
}

// The settings page of the disc's overlay on the Graphics page with the
// cursor on Lighting, on a device without ray queries: the title, the tabs
// with Graphics lit and underlined, the seven rows (the three ray rows dim,
// locked), the cursor's rules and pictures on Lighting, the ray-queries
// sentence as the caption, the button bar, the frame and the dimming. A
// change here needs the reason in its commit.
TEST_F(OverlayPicturesOnTheDisc, TheGraphicsPageIsPinned) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto device = varnel::test::cpuDevice({}, 1);
    SettingsMenuInputs in;
    in.values = {{"graphics.texture_filtering", "on"}, {"graphics.anti_aliasing", "taa"}};
    SettingsMenu menu(std::move(in));
    OverlayPictures pictures(dir_->path() / "disc", 2, menu);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(pictures.wait(*device).ok);
    testing::internal::GetCapturedStdout();
    menu.open();
    menu.press(settings_key::nextPage);
    for (int i = 0; i < 3; ++i) menu.press(settings_key::down);
    const OverlayLayer layer = pictures.overlay();
    ASSERT_TRUE(layer.showing);
    EXPECT_EQ(menu.view().rows[3].label, "Lighting");
    EXPECT_TRUE(menu.view().rows[3].locked);
    const ui::menu::kit::CallTrace& trace = *layer.frame.trace;
    test::menu::printCallTraceIfAsked("settings page, Graphics", trace, [&](std::uint32_t handle) {
        const std::size_t at = handle & 0x3FFFFFFFu;
        return at < trace.text.size() ? std::string(reinterpret_cast<const char*>(trace.text.data() + at)) : "?";
    });
    EXPECT_EQ(render::hashCallTrace(*layer.frame.trace), 0xBC8184D08D30B597ull);
}

} // namespace
} // namespace varnel::host::live
