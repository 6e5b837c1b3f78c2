// The window on a virtual X server: keys pressed into it, its focus, the
// motors that follow the focus, pictures shown and grabbed back, closing.

#include "host/live/window/controls.hpp"
#include "host/live/window/window_surface.hpp"

#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The display libraries SDL loads and unloads keep a few allocations to the
// end; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libXext.so\nleak:libXi.so\nleak:libxcb.so\n";
}

namespace varnel::host::live {
namespace {

// One rumble request as it reached the pad. The defaulted equality lets a test compare a whole
// list of calls at once.
struct WindowMotorCall {
    Uint16 low;
    Uint16 high;
    bool operator==(const WindowMotorCall&) const = default;
};
// Guards windowCalls: the callback appends, motorCalls copies and SetUp clears, all under this
// lock.
std::mutex windowCallsMutex;
std::vector<WindowMotorCall> windowCalls;

// SDL calls this as the virtual pad's rumble function, and 0 tells it the call succeeded. The user
// data stays unused, so the calls of all attached pads land in one list in order of arrival.
int recordWindowRumble(void*, Uint16 low, Uint16 high) {
    std::lock_guard lock(windowCallsMutex);
    windowCalls.push_back({low, high});
    return 0;
}

// Hands out a copy, so callers can check its size or compare it without holding the lock.
std::vector<WindowMotorCall> motorCalls() {
    std::lock_guard lock(windowCallsMutex);
    return windowCalls;
}

// Returns the new pad's device index, or a negative number with the reason in SDL_GetError. The
// axis and button counts cover SDL's whole controller layout, so tests can use the SDL_CONTROLLER
// constants as raw axis and button numbers.
int attachPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    desc.Rumble = recordWindowRumble;
    return SDL_JoystickAttachVirtualEx(&desc);
}

class OnAnXServer : public testing::Test {
protected:
    void SetUp() override {
        // A missing tool or X server skips the test instead of failing it. TearDown still runs
        // after a skip, with host and perhaps x still null.
        if (!test::haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
        x = test::VirtualDisplay::start();
        if (x == nullptr) GTEST_SKIP() << "Xvfb does not start";
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        // The driver variable has to be set before this call, because SDL reads it when its video
        // part starts.
        auto opened = openSdlHost("Varnel window test", 320, 224, false, 0);
        ASSERT_TRUE(opened.ok) << opened.error;
        host = std::move(opened.value);
        showWindow(*host);
        // The window turns up on the server some time after it is shown, so the search by title
        // repeats between pumps. An id of 0 means not found yet; the id found is what the key,
        // close and grab helpers act on.
        ASSERT_TRUE(pumpUntil([&] { return (xid = test::findWindow("Varnel window test")) != 0; }));
        {
            // The list is global and outlives a test, so it starts empty here and a test can count
            // its own calls from zero.
            std::lock_guard lock(windowCallsMutex);
            windowCalls.clear();
        }
    }
    // The host goes first, so that its window closes while the X server still runs. A test that
    // has already reset the host is fine: the second reset does nothing.
    void TearDown() override {
        host.reset();
        x.reset();
    }
    // Pumps until the check holds, for up to 30 seconds (a loaded machine
    // can take seconds to deliver an event).
    bool pumpUntil(const std::function<bool()>& check) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            // The pump's result is dropped here, so a request to close does not stop the wait. A
            // test about closing has to call pumpEvents itself.
            pumpEvents(*host, false);
            if (check()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Asking for the focus is not having it: the server answers with an event, so this pumps until
    // the host has seen it.
    bool focus() {
        SDL_SetWindowInputFocus(host->window);
        return pumpUntil([&] { return hasInputFocus(*host); });
    }
    // Presses (or lets go of) a key and pumps until the controls show it.
    ControlState key(const std::string& action, const std::string& name, std::size_t byte, std::uint8_t expect) {
        // A failed send is only an EXPECT, since ASSERT cannot be used in a function that returns
        // a value. If the byte never takes the expected value, the last state read comes back and
        // the caller's own checks show what it held.
        EXPECT_TRUE(test::sendKey(xid, action, name));
        ControlState state;
        pumpUntil([&] {
            state = readControls(*host);
            return state.fields[byte] == expect;
        });
        return state;
    }

    // Declared before host, so that even plain destruction, which runs in reverse order, ends the
    // host before the display.
    std::unique_ptr<test::VirtualDisplay> x;
    SdlHostPtr host;
    std::uint64_t xid = 0;
};

TEST_F(OnAnXServer, KeysGiveTheControlsAndMenuKeys) {
    ASSERT_TRUE(focus());
    // Empties the queue of menu keys, so the comparison below sees this test's presses alone.
    takeMenuKeys(*host);
    ControlState state = key("keydown", "space", control::start, 1);
    EXPECT_EQ(state.fields[control::start], 1);
    EXPECT_EQ(state.fields[control::confirm], 1);
    state = key("keyup", "space", control::start, 0);
    EXPECT_EQ(state, ControlState::neutral());
    state = key("keydown", "Down", control::down, 1);
    EXPECT_EQ(state.fields[control::down], 1);
    // The Down key gives full pressure on square and none on cross. The pad test below relies on
    // that to tell the two sources apart.
    EXPECT_EQ(state.fields[control::squarePressure], 255);
    EXPECT_EQ(state.fields[control::crossPressure], 0);
    key("keyup", "Down", control::down, 0);
    // The queue keeps presses in order, one entry for each; the two releases add nothing.
    EXPECT_EQ(takeMenuKeys(*host), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(MenuKey::confirm),
                                                              static_cast<std::uint8_t>(MenuKey::down)}));
    // F1 while the screen browser owns it: its browse byte only.
    setBrowsing(*host, true);
    state = key("keydown", "F1", control::browseKeys, 1);
    EXPECT_EQ(state.fields[control::browseKeys], 1);
    EXPECT_EQ(state.fields[control::select], 0);
    key("keyup", "F1", control::browseKeys, 0);
    EXPECT_TRUE(takeMenuKeys(*host).empty());
    setBrowsing(*host, false);
    // With browsing off again the same key fills both select and the browse byte, and queues the
    // settings menu key.
    state = key("keydown", "F1", control::select, 1);
    EXPECT_EQ(state.fields[control::browseKeys], 1);
    key("keyup", "F1", control::select, 0);
    EXPECT_EQ(takeMenuKeys(*host), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(MenuKey::settings)}));
}

// The keyboard's columns and the first pad's add up.
TEST_F(OnAnXServer, KeysAndThePadAddUp) {
    ASSERT_TRUE(focus());
    const int index = attachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    // A second handle on the pad the host also opens, needed to set its virtual buttons and axes.
    // SDL counts the opens, so closing this one leaves the host's in place.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return host->gamepads[0] != nullptr; }));
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    const ControlState state = key("keydown", "Down", control::down, 1);
    // Square's 255 comes from the Down key and cross's 255 from the pad's A. Both in one state
    // show that neither source overwrites the other.
    EXPECT_EQ(state.fields[control::squarePressure], 255);
    EXPECT_EQ(state.fields[control::crossPressure], 255);
    EXPECT_EQ(state.fields[control::confirm], 1);
    EXPECT_EQ(state.fields[control::firstPad], 1);
    // The stick's value stands beside the keys' directions.
    EXPECT_EQ(state.fields[control::stickX], 0xFF);
    key("keyup", "Down", control::down, 0);
    SDL_JoystickClose(joystick);
}

TEST_F(OnAnXServer, AltReturnSwitchesFullScreenWithoutAStart) {
    ASSERT_TRUE(focus());
    takeMenuKeys(*host);
    ASSERT_TRUE(test::sendKey(xid, "keydown", "alt+Return"));
    // SDL's desktop full screen flag contains this bit too, so the check holds for either kind of
    // full screen.
    ASSERT_TRUE(pumpUntil([&] { return (SDL_GetWindowFlags(host->window) & SDL_WINDOW_FULLSCREEN) != 0; }));
    EXPECT_TRUE(host->enterHeld);
    // Alt goes first; the Enter that switched stays down and starts nothing.
    ASSERT_TRUE(test::sendKey(xid, "keyup", "alt"));
    // Start is not expected to become 1, so this call normally pumps for its full 30 seconds. Had
    // the held Enter given a start at any pump, the state returned would show it.
    ControlState state = key("keyup", "alt", control::start, 1);
    EXPECT_EQ(state.fields[control::start], 0);
    EXPECT_EQ(state.fields[control::confirm], 0);
    EXPECT_TRUE(takeMenuKeys(*host).empty());
    key("keyup", "Return", control::start, 0);
    EXPECT_FALSE(host->enterHeld);
    // Once let go, Return works as an ordinary key again: it gives a start and queues confirm.
    state = key("keydown", "Return", control::start, 1);
    EXPECT_EQ(state.fields[control::start], 1);
    key("keyup", "Return", control::start, 0);
    EXPECT_EQ(takeMenuKeys(*host), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(MenuKey::confirm)}));
    // F11 switches back to the window.
    ASSERT_TRUE(test::sendKey(xid, "key", "F11"));
    EXPECT_TRUE(pumpUntil([&] { return (SDL_GetWindowFlags(host->window) & SDL_WINDOW_FULLSCREEN) == 0; }));
}

TEST_F(OnAnXServer, TheMotorsFollowTheFocusAndTheFirstPad) {
    ASSERT_TRUE(focus());
    const int index = attachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(pumpUntil([&] { return host->gamepads[0] != nullptr; }));
    // Large motor 255 is 255 x 257; the small motor is on or off.
    setWantedMotors(*host, 0xFF01);
    // Repeating the same word must send nothing more; an extra call would show up in the exact
    // list at the end.
    for (int tick = 0; tick < 10; ++tick) setWantedMotors(*host, 0xFF01);
    // The waits ask for at least so many calls, so an extra one does not stall them. The
    // comparison at the end is exact.
    ASSERT_TRUE(pumpUntil([&] { return motorCalls().size() >= 1; }));
    // Losing the focus stops the pad; regaining it sends the word again.
    ASSERT_TRUE(test::focusWindow(0));
    ASSERT_TRUE(pumpUntil([&] { return !hasInputFocus(*host); }));
    ASSERT_TRUE(pumpUntil([&] { return motorCalls().size() >= 2; }));
    ASSERT_TRUE(focus());
    ASSERT_TRUE(pumpUntil([&] { return motorCalls().size() >= 3; }));
    // A new first pad rumbles at once with the word still wanted.
    SDL_GameController* old = host->gamepads[0];
    const int second = attachPad();
    ASSERT_GE(second, 0) << SDL_GetError();
    ASSERT_TRUE(pumpUntil([&] { return host->gamepads[1] != nullptr; }));
    SDL_JoystickDetachVirtual(index);
    // The old pointer serves only as an address to compare and is not followed. The slot may be
    // empty or already hold another pad.
    ASSERT_TRUE(pumpUntil([&] { return host->gamepads[0] == nullptr || host->gamepads[0] != old; }));
    const int third = attachPad();
    ASSERT_GE(third, 0) << SDL_GetError();
    ASSERT_TRUE(pumpUntil([&] { return host->gamepads[0] != nullptr; }));
    ASSERT_TRUE(pumpUntil([&] { return motorCalls().size() >= 4; }));
    // The word changes to the small motor alone, then the host closes: 0 goes out first.
    setWantedMotors(*host, 0x0001);
    ASSERT_TRUE(pumpUntil([&] { return motorCalls().size() >= 5; }));
    host.reset();
    // In order: the first word, focus lost, focus back, new first pad, small motor alone, host
    // closed. The large motor is the low value and the small one the high, so 0x0001 gives 0 and
    // 65535.
    const std::vector<WindowMotorCall> expected{{65535, 65535}, {0, 0},     {65535, 65535},
                                                {65535, 65535}, {0, 65535}, {0, 0}};
    EXPECT_EQ(motorCalls(), expected);
}

TEST_F(OnAnXServer, PicturesShownGrabBackEqualAlsoAfterAResize) {
    // The last picture is larger than the window: its top left is shown.
    struct Size {
        std::uint32_t width, height, windowWidth, windowHeight;
    };
    // The first size is the window SetUp opened, the second needs a resize, and the third keeps
    // the 400x300 window under a larger picture.
    for (const Size& size : {Size{320, 224, 320, 224}, Size{400, 300, 400, 300}, Size{500, 340, 400, 300}}) {
        const std::uint32_t width = size.width, height = size.height;
        if (pixelWidth(*host) != size.windowWidth) {
            resizeWindowPixels(*host, size.windowWidth, size.windowHeight);
            ASSERT_TRUE(pumpUntil(
                [&] { return pixelWidth(*host) == size.windowWidth && pixelHeight(*host) == size.windowHeight; }));
        }
        // A picture of colour bars over a gradient, rows padded past their end.
        const std::uint32_t pitch = width * 4 + 64;
        // The padding keeps the value 0xEE, so rows read as if they were tightly packed would
        // drift and mismatch. At 320 pixels a row is 1280 bytes of picture in a pitch of 1344.
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(pitch) * height, 0xEE);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                std::uint8_t* p = &picture[static_cast<std::size_t>(y) * pitch + x * 4];
                // Eight bars, 0 to 7, whose bits pick the channels set to 255. At width 320, x =
                // 200 is in bar 5: red and blue are 255 and green is 200 * 255 / 320 = 159.
                const std::uint32_t bar = x * 8 / width;
                p[0] = static_cast<std::uint8_t>((bar & 1) ? 255 : y * 255 / height);
                p[1] = static_cast<std::uint8_t>((bar & 2) ? 255 : x * 255 / width);
                p[2] = static_cast<std::uint8_t>((bar & 4) ? 255 : 64);
                p[3] = 255;
            }
        const auto shown = presentToWindow(host->window, width, height, pitch, picture.data());
        ASSERT_TRUE(shown.ok) << shown.error;
        pumpEvents(*host, false);
        test::Grab grab;
        ASSERT_TRUE(pumpUntil([&] {
            grab = test::grabWindow(xid);
            return grab.width == size.windowWidth && grab.height == size.windowHeight;
        }));
        // Mismatched colour bytes are counted, so a bad picture gives one failure rather than
        // thousands. Alpha is left out, and each side is indexed with its own row length.
        std::size_t wrong = 0;
        for (std::uint32_t y = 0; y < size.windowHeight; ++y)
            for (std::uint32_t x = 0; x < size.windowWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    wrong += grab.rgba[(static_cast<std::size_t>(y) * size.windowWidth + x) * 4 + c] !=
                             picture[static_cast<std::size_t>(y) * pitch + x * 4 + c];
        EXPECT_EQ(wrong, 0u) << width << "x" << height;
        // With this variable set the grabs are also kept as PNG files in that folder, named by the
        // picture's width, not the window's.
        const char* out = std::getenv("VARNEL_WINDOW_GRABS");
        if (out != nullptr)
            test::writeGrab(grab, std::filesystem::path(out) / ("grab-" + std::to_string(width) + ".png"));
    }
}

TEST_F(OnAnXServer, ClosingTheWindowEndsThePump) {
    EXPECT_TRUE(pumpEvents(*host, false));
    ASSERT_TRUE(test::closeWindow(xid));
    // This check never holds, so the pump runs its full 30 seconds and the first close request
    // passes without ending anything.
    EXPECT_TRUE(pumpUntil([&] { return false; }) == false);
    // The close request was seen by one of the pumps above; a fresh request is seen again.
    ASSERT_TRUE(test::closeWindow(xid));
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ended && std::chrono::steady_clock::now() < until) {
        // Here the pump's own result is read; false means the window was asked to close.
        ended = !pumpEvents(*host, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
}

TEST_F(OnAnXServer, EscapeEndsOnlyWhenAsked) {
    ASSERT_TRUE(focus());
    ASSERT_TRUE(test::sendKey(xid, "key", "Escape"));
    // Gives the key time to arrive, so that the next pump, which does not ask for Escape, takes it
    // and still returns true.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(pumpEvents(*host, false));
    ASSERT_TRUE(test::sendKey(xid, "key", "Escape"));
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ended && std::chrono::steady_clock::now() < until) {
        // The same key ends the pump once the second argument is true.
        ended = !pumpEvents(*host, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace varnel::host::live
