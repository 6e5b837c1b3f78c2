// The gamepad side of the controls and the motors over SDL's virtual
// gamepads, on SDL's window-less video driver.

#include "host/live/window/controls.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace varnel::host::live {
namespace {

struct MotorCall {
    Uint16 low;
    Uint16 high;
    bool operator==(const MotorCall&) const = default;
};

std::mutex callsMutex;
std::vector<MotorCall> calls;

int recordRumble(void*, Uint16 low, Uint16 high) {
    std::lock_guard lock(callsMutex);
    calls.push_back({low, high});
    return 0;
}

std::vector<MotorCall> takeCalls() {
    std::lock_guard lock(callsMutex);
    return std::exchange(calls, {});
}

// A virtual pad that SDL maps as a game controller by itself.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        desc.Rumble = recordRumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { detach(); }
    void detach() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }
    void axis(SDL_GameControllerAxis which, Sint16 value) { SDL_JoystickSetVirtualAxis(joystick_, which, value); }
    void button(SDL_GameControllerButton which, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, which, down ? 1 : 0);
    }
    SDL_JoystickID id() const { return id_; }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class Gamepads : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL drops pad input while no window has the focus, and the dummy
        // driver's window never gets it.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        auto opened = openSdlHost("gamepads", 320, 224, false, 0);
        ASSERT_TRUE(opened.ok) << opened.error;
        host = std::move(opened.value);
        takeCalls();
    }
    bool pump() { return pumpEvents(*host, false); }
    SDL_JoystickID slot(int which) const {
        SDL_GameController* pad = host->gamepads[which];
        return pad != nullptr ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) : -1;
    }
    SdlHostPtr host;
};

TEST_F(Gamepads, SticksPressuresAndTriggerLevels) {
    VirtualPad pad;
    ASSERT_TRUE(pump());
    ASSERT_EQ(slot(0), pad.id());
    struct Stick {
        Sint16 axis;
        std::uint8_t byte;
    };
    for (const Stick s : {Stick{-32768, 0x00}, Stick{0, 0x80}, Stick{32767, 0xFF}}) {
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, s.axis);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, s.axis);
        pump();
        const ControlState state = readControls(*host);
        EXPECT_EQ(state.fields[control::stickX], s.byte) << s.axis;
        EXPECT_EQ(state.fields[control::stickY], s.byte) << s.axis;
        EXPECT_EQ(state.fields[control::firstPad], 1);
        EXPECT_EQ(state.fields[control::secondPad], 0);
    }
    // The virtual pad's triggers map raw values onto 0 to 32767: find the raw
    // values that read back as 8191 (level 63) and 8192 (level 64).
    Sint16 raw63 = 0, raw64 = 0;
    for (int raw = -17000; raw < -15000; ++raw) {
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, static_cast<Sint16>(raw));
        SDL_GameControllerUpdate();
        const Sint16 read = SDL_GameControllerGetAxis(host->gamepads[0], SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        if (read == 8191) raw63 = static_cast<Sint16>(raw);
        if (read == 8192) {
            raw64 = static_cast<Sint16>(raw);
            break;
        }
    }
    ASSERT_NE(raw63, 0);
    ASSERT_NE(raw64, 0);
    struct Trigger {
        Sint16 raw;
        PadLayout layout;
        std::uint8_t lookBack, cross;
    };
    for (const Trigger t : {Trigger{raw63, PadLayout::game, 0, 0}, Trigger{raw64, PadLayout::game, 1, 0},
                            Trigger{raw64, PadLayout::analog, 0, 64}, Trigger{32767, PadLayout::analog, 0, 255}}) {
        setPadLayout(*host, t.layout);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, t.raw);
        pump();
        const ControlState state = readControls(*host);
        EXPECT_EQ(state.fields[control::lookBack], t.lookBack) << t.raw;
        EXPECT_EQ(state.fields[control::crossPressure], t.cross) << t.raw;
    }
    // With the analog layout the left trigger brakes.
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, raw64);
    pump();
    ControlState braking = readControls(*host);
    EXPECT_EQ(braking.fields[control::squarePressure], 64);
    EXPECT_EQ(braking.fields[control::crossPressure], 0);
    setPadLayout(*host, PadLayout::game);
    pump();
    braking = readControls(*host);
    EXPECT_EQ(braking.fields[control::squarePressure], 0);
    EXPECT_EQ(braking.fields[control::lookBack], 1);
    setPadLayout(*host, PadLayout::analog);
    pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    // South and West are full pressure in either layout; East looks back with the analog one.
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    pad.button(SDL_CONTROLLER_BUTTON_B, true);
    pump();
    const ControlState state = readControls(*host);
    EXPECT_EQ(state.fields[control::crossPressure], 255);
    EXPECT_EQ(state.fields[control::squarePressure], 255);
    EXPECT_EQ(state.fields[control::confirm], 1);
    EXPECT_EQ(state.fields[control::square], 1);
    EXPECT_EQ(state.fields[control::circle], 1);
    EXPECT_EQ(state.fields[control::lookBack], 1);
    EXPECT_EQ(state.fields[control::start], 0);
}

TEST_F(Gamepads, TheStickLatchGivesOneMenuKeyAPush) {
    VirtualPad pad;
    ASSERT_TRUE(pump());
    takeMenuKeys(*host);
    std::vector<std::size_t> counts;
    for (const Sint16 x : {20000, 10000, 20000, 5000, 20000, -20000, 0, -20000}) {
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, x);
        pump();
        counts.push_back(takeMenuKeys(*host).size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 0, 0, 0, 1, 0, 0, 1}));
    pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    pump();
    EXPECT_EQ(takeMenuKeys(*host), (std::vector<std::uint8_t>{static_cast<std::uint8_t>(MenuKey::up),
                                                              static_cast<std::uint8_t>(MenuKey::settings)}));
}

TEST_F(Gamepads, PadsKeepTheirSlotsAndOnlyTheFirstGivesMenuKeys) {
    auto first = std::make_unique<VirtualPad>();
    VirtualPad second;
    ASSERT_TRUE(pump());
    ASSERT_EQ(slot(0), first->id());
    ASSERT_EQ(slot(1), second.id());
    takeMenuKeys(*host);
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    second.axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    pump();
    EXPECT_TRUE(takeMenuKeys(*host).empty());
    ControlState state = readControls(*host);
    EXPECT_EQ(state.fields[control::secondPad], 1);
    EXPECT_EQ(state.fields[control::p2Cross], 1);
    EXPECT_EQ(state.fields[control::p2Confirm], 1);
    EXPECT_EQ(state.fields[control::p2Left], 1);
    EXPECT_EQ(state.fields[control::confirm], 0);
    // Player 1's pad goes: player 2's stays in slot 1, slot 0 waits.
    first->detach();
    pump();
    EXPECT_EQ(slot(0), -1);
    EXPECT_EQ(slot(1), second.id());
    state = readControls(*host);
    EXPECT_EQ(state.fields[control::firstPad], 0);
    EXPECT_EQ(state.fields[control::stickX], 0x80);
    EXPECT_EQ(state.fields[control::secondPad], 1);
    VirtualPad third;
    pump();
    EXPECT_EQ(slot(0), third.id());
    EXPECT_EQ(slot(1), second.id());
}

TEST(SecondPadThresholds, AreStrict) {
    struct Case {
        std::int16_t x, y;
        std::uint8_t left, right, up, down;
    };
    for (const Case c : {Case{-8192, 8192, 0, 0, 0, 0}, Case{-8193, 8193, 1, 0, 0, 1}, Case{8193, -8193, 0, 1, 1, 0}}) {
        GamepadRead read;
        read.leftX = c.x;
        read.leftY = c.y;
        ControlState state = ControlState::neutral();
        addSecondPad(read, PadLayout::game, state);
        EXPECT_EQ(state.fields[control::p2Left], c.left) << c.x;
        EXPECT_EQ(state.fields[control::p2Right], c.right) << c.x;
        EXPECT_EQ(state.fields[control::p2Up], c.up) << c.y;
        EXPECT_EQ(state.fields[control::p2Down], c.down) << c.y;
        // The second pad never moves player 1's stick.
        EXPECT_EQ(state.fields[control::stickX], 0x80);
    }
}

TEST(TriggerLevels, ShiftAndClamp) {
    EXPECT_EQ(triggerLevel(-32768), 0);
    EXPECT_EQ(triggerLevel(8191), 63);
    EXPECT_EQ(triggerLevel(8192), 64);
    EXPECT_EQ(triggerLevel(32767), 255);
}

TEST(NoGamepad, LeavesThePadBytesAlone) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto opened = openSdlHost("no pads", 320, 224, false, 0);
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_TRUE(pumpEvents(*opened.value, false));
    EXPECT_EQ(readControls(*opened.value), ControlState::neutral());
}

} // namespace
} // namespace varnel::host::live
