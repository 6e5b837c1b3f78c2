// The window host over SDL's window-less driver: display-change passes that
// resize the swap chain and the frame recorders, the resize asked for at a
// picture, holds, motors and the live settings.

#include "host/live/window/window_host.hpp"

#include "host/live/window/controls.hpp"

#include "render/execute/frame_recorder.hpp"
#include "render/scene/scene.hpp"
#include "support/process.hpp"
#include "support/recording_device.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace varnel::host::live {
namespace {

// A swap chain that takes a resize, or keeps its size when told to refuse.
class FakeSwapchain final : public rhi::Swapchain {
public:
    FakeSwapchain(std::uint32_t w, std::uint32_t h) : width_(w), height_(h) {}
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    bool tearingAvailable() const override { return true; }
    bool waitFrameLatency(std::uint32_t) override { return true; }
    rhi::Texture* backBuffer() override { return nullptr; }
    bool present(rhi::PresentMode, rhi::PresentTiming) override { return false; }
    rhi::PictureShown frameStats(std::uint64_t) override { return {}; }
    void resize(std::uint32_t w, std::uint32_t h) override {
        ++resizes;
        if (refuse) return;
        width_ = w;
        height_ = h;
    }
    rhi::DisplayTiming displayTiming() override { return {}; }
    bool refuse = false;
    int resizes = 0;

private:
    std::uint32_t width_, height_;
};

class WaitLog final : public core::WaitingClock {
public:
    std::int64_t now() const override { return 1000; }
    bool isRealTime() const override { return true; }
    void waitUntil(std::int64_t deadline) override { deadlines.push_back(deadline); }
    std::vector<std::int64_t> deadlines;
};

struct Host {
    Host() {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto opened = openSdlHost("window host", 320, 224, false, 0);
        EXPECT_TRUE(opened.ok) << opened.error;
        sdl = std::move(opened.value);
        recorders.emplace_back(device, scene, std::span<const assets::RgbaSheet>{}, 320, 224, counter,
                               render::AntiAliasing::taa, 2, nullptr);
        recorders.emplace_back(device, scene, std::span<const assets::RgbaSheet>{}, 320, 224, counter,
                               render::AntiAliasing::taa, 2, nullptr);
    }
    WindowHost make(ResizeAt resizeAt = {}, bool vibration = true) {
        return WindowHost(*sdl, swapchain, {&recorders[0], &recorders[1]}, clock, resizeAt, true, nullptr, vibration,
                          [this](std::uint64_t picture) { pictures.push_back(picture); });
    }
    SdlHostPtr sdl;
    test::RecordingDevice device;
    render::Scene scene;
    core::CounterClock counter;
    std::vector<render::FrameRecorder> recorders;
    FakeSwapchain swapchain{320, 224};
    WaitLog clock;
    std::vector<std::uint64_t> pictures;
};

TEST(WindowHost, AResizeReachesTheSwapChainAndTheRecorders) {
    Host h;
    WindowHost host = h.make();
    auto same = host.displayChange();
    ASSERT_TRUE(same.ok) << same.error;
    EXPECT_EQ(same.value.kind, 0);
    EXPECT_EQ(h.swapchain.resizes, 0);
    SDL_SetWindowSize(h.sdl->window, 400, 300);
    auto resized = host.displayChange();
    ASSERT_TRUE(resized.ok) << resized.error;
    EXPECT_EQ(resized.value.kind, 1);
    EXPECT_EQ(resized.value.width, 400u);
    EXPECT_EQ(resized.value.height, 300u);
    EXPECT_EQ(h.swapchain.width(), 400u);
    for (const auto& recorder : h.recorders) {
        EXPECT_EQ(recorder.outputWidth(), 400u);
        EXPECT_EQ(recorder.outputHeight(), 300u);
    }
    // A swap chain that stays at another size is a failure naming both.
    h.swapchain.refuse = true;
    SDL_SetWindowSize(h.sdl->window, 512, 384);
    auto refused = host.displayChange();
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the swap chain is 400x300 after a resize to 512x384");
    EXPECT_EQ(h.recorders[0].outputWidth(), 400u);
}

TEST(WindowHost, ThePacingCheckRunsAfterTheResizeWithTheLastPicture) {
    Host h;
    WindowHost host = h.make();
    std::vector<std::uint64_t> checked;
    host.pacingCheck = [&](std::uint64_t picture) -> core::Outcome<core::Done> {
        checked.push_back(picture);
        if (picture == 7) return core::Outcome<core::Done>::failure("the presenter refused the new display's pacing");
        return core::Done{};
    };
    ASSERT_TRUE(host.pump(5, false));
    EXPECT_TRUE(host.displayChange().ok);
    ASSERT_TRUE(host.pump(7, false));
    const auto failed = host.displayChange();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "the presenter refused the new display's pacing");
    EXPECT_EQ(checked, (std::vector<std::uint64_t>{5, 7}));
}

TEST(WindowHost, ResizesOnceAtThePictureAskedFor) {
    Host h;
    WindowHost host = h.make(ResizeAt{300, 640, 480, true});
    for (const std::uint64_t picture : {298u, 299u, 301u, 302u}) {
        ASSERT_TRUE(host.pump(picture, false));
        if (picture == 299) {
            EXPECT_EQ(pixelWidth(*h.sdl), 320u);
        }
    }
    EXPECT_EQ(pixelWidth(*h.sdl), 640u);
    EXPECT_EQ(pixelHeight(*h.sdl), 480u);
    SDL_SetWindowSize(h.sdl->window, 320, 224);
    ASSERT_TRUE(host.pump(400, false));
    EXPECT_EQ(pixelWidth(*h.sdl), 320u);
    EXPECT_EQ(h.pictures, (std::vector<std::uint64_t>{298, 299, 301, 302, 400}));
    EXPECT_EQ(host.lastPicture(), 400u);
}

// A key pressed and let go while the game is held (the settings menu's
// Enter) does not reach the game's first tick after the hold; one pressed
// before the hold is read as usual.
TEST(WindowHost, KeysPressedWhileHeldStayOutOfTheGame) {
    Host h;
    WindowHost host = h.make({}, false);
    const auto tapSpace = [&] {
        for (const Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.scancode = SDL_SCANCODE_SPACE;
            event.key.keysym.sym = SDLK_SPACE;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        ASSERT_TRUE(pumpEvents(*h.sdl, false));
    };
    tapSpace();
    EXPECT_EQ(host.controls().fields[control::start], 1);
    host.setHeld(true);
    tapSpace();
    host.setHeld(false);
    EXPECT_EQ(host.controls().fields[control::start], 0);
}

TEST(WindowHost, IdleWaitHoldsMotorsAndSettings) {
    Host h;
    WindowHost host = h.make({}, false);
    host.idleWait();
    EXPECT_EQ(h.clock.deadlines, (std::vector<std::int64_t>{1000 + 20'000'000}));
    // The dummy window never had the focus: it never suspends.
    EXPECT_FALSE(host.suspended());
    host.rumble(0x80FF);
    EXPECT_EQ(h.sdl->wantedMotors, 0x80FF);
    host.setHeld(true);
    EXPECT_EQ(h.sdl->wantedMotors, 0);
    host.setHeld(false);
    EXPECT_EQ(h.sdl->wantedMotors, 0);
    // A race made with the vibration off cannot switch it on; off silences at once.
    const auto on = host.setRumble(true);
    EXPECT_FALSE(on.ok);
    EXPECT_EQ(on.error, "the race's pad setup was made with the vibration off (the game's switch is set when the race "
                        "is made): it takes a restart");
    host.rumble(0x0101);
    EXPECT_TRUE(host.setRumble(false).ok);
    EXPECT_EQ(h.sdl->wantedMotors, 0);
    host.rumble(0x0101);
    EXPECT_EQ(h.sdl->wantedMotors, 0);
    EXPECT_EQ(host.applyRaceSwitch(true).error, "this run loads no races of the player's: it takes a restart");
    host.raceSwitchHook = [](bool) { return true; };
    EXPECT_TRUE(host.applyRaceSwitch(false).ok);
    EXPECT_TRUE(host.setPadLayout(PadLayout::analog).ok);
    EXPECT_EQ(h.sdl->padLayout, PadLayout::analog);
    EXPECT_TRUE(host.setWindowSize(400, 300).ok);
    EXPECT_EQ(pixelWidth(*h.sdl), 400u);
    EXPECT_EQ(host.applyFullscreenResolution(packResolution(640, 480)),
              "fullscreen_resolution 640x480: full screen switches the display to 1024x768 at 0 Hz");
    EXPECT_EQ(host.controls(), ControlState::neutral());
}

// The settings menu is what takes the menu keys; without one the pump drops
// them, so a long run does not pile up every key press.
TEST(WindowHost, WithNoSettingsMenuTheMenuKeysDoNotPileUp) {
    Host h;
    WindowHost host = h.make();
    for (std::uint64_t picture = 1; picture <= 3; ++picture) {
        for (const SDL_Keycode key : {SDLK_SPACE, SDLK_DOWN, SDLK_ESCAPE}) {
            SDL_Event event{};
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = key;
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        ASSERT_TRUE(host.pump(picture, false));
        EXPECT_TRUE(h.sdl->menuKeys.empty()) << "picture " << picture;
    }
    EXPECT_TRUE(takeMenuKeys(*h.sdl).empty());
}

void pushKeys(std::initializer_list<std::pair<SDL_Keycode, SDL_Scancode>> keys) {
    for (const auto& [key, code] : keys) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        event.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
}

// With a settings menu: F1 while its pictures are read is kept as a wish and
// the pump's keys go; the menu opens on the first pump the pictures are
// ready, takes the keys, and a button still held when it closes reaches the
// game only after it was seen released.
TEST(WindowHost, TheSettingsMenuOpensWhenItsPicturesAreReadyAndMasksTheButtonsHeldAtItsClose) {
    Host h;
    WindowHost host = h.make();
    std::uint8_t hold[2] = {0, 0};
    SettingsMenu menu{SettingsMenuInputs{.hold = hold}};
    bool ready = false;
    std::vector<bool> asked;
    host.settingsMenu = &menu;
    host.overlayReady = [&](bool start) {
        asked.push_back(start);
        return ready;
    };
    pushKeys({{SDLK_F1, SDL_SCANCODE_F1}, {SDLK_DOWN, SDL_SCANCODE_DOWN}});
    ASSERT_TRUE(host.pump(1, false));
    EXPECT_FALSE(menu.isOpen());
    EXPECT_TRUE(host.pendingOpen());
    ASSERT_TRUE(host.pump(2, false));
    EXPECT_FALSE(menu.isOpen()) << "still reading";
    ready = true;
    pushKeys({{SDLK_DOWN, SDL_SCANCODE_DOWN}});
    ASSERT_TRUE(host.pump(3, false));
    EXPECT_EQ(asked, (std::vector<bool>{true, true, true}));
    ASSERT_TRUE(menu.isOpen());
    EXPECT_EQ(hold[1], 1);
    EXPECT_EQ(menu.cursor(), 1) << "the pump's Down reached the open menu; the first pump's was dropped";

    // Closed with Return down: the game sees Return only after it is up once.
    (void)host.controls();
    pushKeys({{SDLK_RETURN, SDL_SCANCODE_RETURN}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE}});
    testing::internal::CaptureStdout();
    ASSERT_TRUE(host.pump(4, false));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(menu.isOpen());
    EXPECT_EQ(hold[1], 0);
    pushKeys({{SDLK_RETURN, SDL_SCANCODE_RETURN}});
    ASSERT_TRUE(host.pump(5, false));
    EXPECT_EQ(host.controls().fields[control::confirm], 0) << "still held from the close";
    EXPECT_EQ(host.controls().fields[control::confirm], 0) << "released";
    pushKeys({{SDLK_RETURN, SDL_SCANCODE_RETURN}});
    ASSERT_TRUE(host.pump(6, false));
    EXPECT_NE(host.controls().fields[control::confirm], 0) << "pressed again: the game has it";
}

// On a real window: a minimised window has no picture size, so every
// display-change pass answers kind 2 with no resize and no pacing check,
// until the window is shown again. With no window manager on the server,
// unmapping the window is what minimises it.
TEST(WindowHost, AMinimisedWindowAnswersKind2UntilItHasASizeAgain) {
    if (!test::haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    auto x = test::VirtualDisplay::start();
    if (x == nullptr) GTEST_SKIP() << "Xvfb does not start";
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    auto opened = openSdlHost("minimised", 320, 224, false, 0);
    ASSERT_TRUE(opened.ok) << opened.error;
    SdlHost& sdl = *opened.value;
    FakeSwapchain swapchain(320, 224);
    WaitLog clock;
    WindowHost host(sdl, swapchain, {}, clock, {}, true, nullptr, true, {});
    int checks = 0;
    host.pacingCheck = [&](std::uint64_t) -> core::Outcome<core::Done> {
        ++checks;
        return core::Done{};
    };
    showWindow(sdl);
    // Pumps until the check holds, for up to 30 seconds (a loaded machine
    // can take seconds to deliver an event).
    const auto until = [&](const std::function<bool()>& check) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            host.pump(0, false);
            if (check()) return true;
            SDL_Delay(5);
        }
        return false;
    };
    const std::uint64_t xid = test::findWindow("minimised");
    ASSERT_NE(xid, 0u);
    ASSERT_TRUE(until([&] { return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_SHOWN) != 0; }));
    const auto kindNow = [&] {
        const auto change = host.displayChange();
        EXPECT_TRUE(change.ok) << change.error;
        return change.ok ? change.value.kind : 255;
    };
    EXPECT_EQ(kindNow(), 0);
    EXPECT_EQ(checks, 1);

    ASSERT_TRUE(test::runQuietly("xdotool windowunmap --sync " + std::to_string(xid)));
    ASSERT_TRUE(until([&] { return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_MINIMIZED) != 0; }));
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(kindNow(), 2);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(swapchain.resizes, 0);

    ASSERT_TRUE(test::runQuietly("xdotool windowmap --sync " + std::to_string(xid)));
    ASSERT_TRUE(until([&] { return (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_MINIMIZED) == 0; }));
    EXPECT_EQ(kindNow(), 0);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(swapchain.resizes, 0);
}

// On a real window: losing the focus suspends the run and pauses the sound
// device; regaining it resumes both.
TEST(WindowHost, LosingTheFocusSuspendsAndPausesTheSound) {
    if (!test::haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    auto x = test::VirtualDisplay::start();
    if (x == nullptr) GTEST_SKIP() << "Xvfb does not start";
    test::TempDir dir;
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (dir / "sound.raw").c_str(), 1);
    auto opened = openSdlHost("focus", 320, 224, false, 0);
    ASSERT_TRUE(opened.ok) << opened.error;
    SdlHost& sdl = *opened.value;
    audio::SampleRing ring(8192, 0);
    auto sound = openSoundDevice(ring);
    ASSERT_TRUE(sound.ok) << sound.error;
    FakeSwapchain swapchain(320, 224);
    WaitLog clock;
    WindowHost host(sdl, swapchain, {}, clock, {}, true, sound.value.get(), true, {});
    showWindow(sdl);
    // Pumps until the check holds, for up to 30 seconds (a loaded machine
    // can take seconds to deliver an event).
    const auto until = [&](const std::function<bool()>& check) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            host.pump(0, false);
            if (check()) return true;
            SDL_Delay(5);
        }
        return false;
    };
    const std::uint64_t xid = test::findWindow("focus");
    ASSERT_NE(xid, 0u);
    EXPECT_FALSE(host.suspended()); // never had the focus
    ASSERT_TRUE(test::focusWindow(xid));
    ASSERT_TRUE(until([&] { return hasInputFocus(sdl); }));
    EXPECT_FALSE(host.suspended());
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.value->device), SDL_AUDIO_PLAYING);
    ASSERT_TRUE(test::focusWindow(0));
    ASSERT_TRUE(until([&] { return !hasInputFocus(sdl); }));
    EXPECT_TRUE(host.suspended());
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.value->device), SDL_AUDIO_PAUSED);
    ASSERT_TRUE(test::focusWindow(xid));
    ASSERT_TRUE(until([&] { return hasInputFocus(sdl); }));
    EXPECT_FALSE(host.suspended());
    EXPECT_EQ(SDL_GetAudioDeviceStatus(sound.value->device), SDL_AUDIO_PLAYING);
    sound.value.reset();
}

} // namespace
} // namespace varnel::host::live
