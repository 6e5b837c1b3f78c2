// The window's full-screen notes and sizes, on SDL's window-less driver
// (one display of 1024 x 768) and on a virtual X server.

#include "host/live/window/controls.hpp"

#include "support/process.hpp"
#include "support/scoped_variable.hpp"
#include "support/x_display.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// (The display libraries' leak suppressions are in window_test.cpp.)

namespace varnel::host::live {
namespace {

std::pair<int, int> windowSize(const SdlHost& host) {
    int w = 0, h = 0;
    SDL_GetWindowSize(host.window, &w, &h);
    return {w, h};
}

TEST(SdlHost, FullScreenResolutionNotes) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    struct Case {
        std::uint64_t resolution;
        bool fullscreen;
        const char* note;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        // 0 x 0 asks SDL for nothing.
        {0, true, "", {1024, 768}},
        {packResolution(640, 0), false, "", {320, 224}},
        {packResolution(640, 480),
         false,
         "fullscreen_resolution 640x480: full screen switches the display to 1024x768 at 0 Hz",
         {320, 224}},
        {packResolution(8000, 8000),
         true,
         "fullscreen_resolution 8000x8000: the display has no mode of that size or larger (SDL gives no reason): "
         "full screen stays at the desktop's resolution",
         {1024, 768}},
    };
    for (const Case& c : cases) {
        auto opened = openSdlHost("notes", 320, 224, c.fullscreen, c.resolution);
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_EQ(fullscreenNote(*opened.value), c.note);
        EXPECT_EQ(windowSize(*opened.value), c.size) << c.note;
        EXPECT_EQ(opened.value->restoreWidth, c.fullscreen ? 320 : 0);
        EXPECT_EQ(fullscreenModes(*opened.value), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1024, 768}}));
        // The live setting writes its note afresh.
        EXPECT_EQ(setFullscreenResolution(*opened.value, 0), "");
        EXPECT_EQ(setFullscreenResolution(*opened.value, packResolution(800, 600)),
                  "fullscreen_resolution 800x600: full screen switches the display to 1024x768 at 0 Hz");
    }
}

// SDL falls back to its offscreen driver when the display named cannot be
// reached; the game does not run in a window nobody sees. (No Wayland
// either: without XDG_RUNTIME_DIR SDL finds no compositor's socket.)
TEST(SdlHost, AnUnreachableDisplayIsAFailure) {
    const test::ScopedVariable driver("SDL_VIDEODRIVER", nullptr);
    const test::ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
    const test::ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const test::ScopedVariable display("DISPLAY", ":9871"); // no server there
    auto opened = openSdlHost("unseen", 320, 224, false, 0);
    ASSERT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("SDL could not reach a display to open the window on"), std::string::npos)
        << opened.error;
}

TEST(SdlHost, ReportPeriodAndHandle) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto opened = openSdlHost("report", 320, 224, false, 0);
    ASSERT_TRUE(opened.ok) << opened.error;
    SdlHost& host = *opened.value;
    EXPECT_EQ(displayReport(host),
              "window 320x224 points, 320x224 pixels, scale 1.00, display 1024x768 points at 0.00 Hz, windowed");
    // The dummy display's mode gives no refresh rate.
    EXPECT_EQ(displayModePeriod(host), 0);
    EXPECT_EQ(nativeWindowHandle(host), static_cast<void*>(host.window));
    EXPECT_FALSE(runningUnderWine());
    EXPECT_EQ(pixelWidth(host), 320u);
    EXPECT_EQ(pixelHeight(host), 224u);
    EXPECT_TRUE(takeDisplayChanges(host).empty());
}

// Display facts the test sets, in place of SDL's.
struct SetFacts final : DisplayReads {
    float window = 1.0f, content = 1.0f;
    DisplayModeFacts current{1024, 768, 60.0f, 1.0f}, desktop{1024, 768, 60.0f, 1.0f};
    float windowScale() override { return window; }
    float contentScale() override { return content; }
    DisplayModeFacts currentMode() override { return current; }
    DisplayModeFacts desktopMode() override { return desktop; }
};

// Display events give the kinds that changed on the window's own display;
// moving to another display is always kind 0; the pump queues the kinds.
TEST(SdlHost, DisplayEventsReportWhatChanged) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto opened = openSdlHost("display events", 320, 224, false, 0);
    ASSERT_TRUE(opened.ok) << opened.error;
    SdlHost& host = *opened.value;
    auto owned = std::make_unique<SetFacts>();
    SetFacts& facts = *owned;
    host.displayWatch.reads = std::move(owned);
    host.displayWatch.windowScale = 1.0f;
    host.displayWatch.contentScale = 1.0f;
    host.displayWatch.current = facts.current;
    host.displayWatch.desktop = facts.desktop;
    const auto displayEvent = [](std::uint32_t display) {
        SDL_Event event{};
        event.type = SDL_DISPLAYEVENT;
        event.display.display = display;
        event.display.event = SDL_DISPLAYEVENT_ORIENTATION;
        return event;
    };
    const auto windowEvent = [&](std::uint8_t what, std::uint32_t windowId) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = what;
        return event;
    };
    const std::uint32_t id = SDL_GetWindowID(host.window);
    struct Case {
        const char* what;
        std::function<void()> change;
        SDL_Event event;
        std::uint8_t kinds;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, displayEvent(0), 0},
        {"another display's mode", [&] { facts.current.refreshHz = 144.0f; }, displayEvent(1), 0},
        {"the window display's mode", [] {}, displayEvent(0), 1u << 1},
        {"the same mode again", [] {}, displayEvent(0), 0},
        {"content scale", [&] { facts.content = 1.5f; }, displayEvent(0), 1u << 2},
        {"desktop and window scale",
         [&] {
             facts.desktop.width = 1920;
             facts.window = 2.0f;
         },
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, id), (1u << 1) | (1u << 2)},
        {"another window", [&] { facts.window = 1.0f; }, windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, id + 1), 0},
        {"moved, nothing else different", [&] { facts.window = 2.0f; },
         windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, id), 1u << 0},
        {"moved with the scale back", [&] { facts.window = 1.0f; }, windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, id),
         1u << 0},
        {"the scale read on the move", [] {}, windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, id), 0},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(watchDisplayEvent(c.event, host.window, host.displayWatch), c.kinds) << c.what;
    }
    EXPECT_EQ(host.displayWatch.current.refreshHz, 144.0f);
    EXPECT_EQ(host.displayWatch.desktop.width, 1920);
    EXPECT_EQ(host.displayWatch.contentScale, 1.5f);

    // The pump queues each reported kind, in bit order.
    facts.current.refreshHz = 60.0f;
    facts.content = 1.0f;
    SDL_Event event = displayEvent(0);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    event = windowEvent(SDL_WINDOWEVENT_DISPLAY_CHANGED, id);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    EXPECT_TRUE(pumpEvents(host, false));
    EXPECT_EQ(takeDisplayChanges(host), (std::vector<std::uint8_t>{1, 2, 0}));
    EXPECT_TRUE(host.displayChanges.empty());
}

// A window that opened full screen goes back to the size asked for at start,
// once; later switches keep SDL's size. A size set while full screen waits.
TEST(SdlHost, LeavingFullScreenRestoresTheSizeOnce) {
    if (!test::haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    auto x = test::VirtualDisplay::start();
    if (x == nullptr) GTEST_SKIP() << "Xvfb does not start";
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    auto opened = openSdlHost("restore", 320, 224, true, 0);
    ASSERT_TRUE(opened.ok) << opened.error;
    SdlHost& host = *opened.value;
    showWindow(host);
    const auto settle = [&](std::pair<int, int> size) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            pumpEvents(host, false);
            if (windowSize(host) == size) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    };
    EXPECT_TRUE(settle({1024, 768}));
    setWindowPixelSize(host, 400, 300);
    EXPECT_EQ(host.restoreWidth, 400);
    EXPECT_EQ(host.restoreHeight, 300);
    setFullscreen(host, false);
    EXPECT_TRUE(settle({400, 300}));
    EXPECT_EQ(host.restoreWidth, 0);
    // The window went to the middle of the display.
    int left = 0, top = 0;
    SDL_GetWindowPosition(host.window, &left, &top);
    EXPECT_EQ(left, (1024 - 400) / 2);
    EXPECT_EQ(top, (768 - 300) / 2);
    toggleFullscreen(host);
    EXPECT_TRUE(settle({1024, 768}));
    toggleFullscreen(host);
    pumpEvents(host, false);
    EXPECT_EQ(host.restoreWidth, 0);
    // Outside full screen a pixel size resizes at once.
    setWindowPixelSize(host, 512, 384);
    EXPECT_TRUE(settle({512, 384}));
    EXPECT_EQ(pixelWidth(host), 512u);
}

} // namespace
} // namespace varnel::host::live
