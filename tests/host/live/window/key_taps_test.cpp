// Keys pressed and let go between two reads of the controls, pushed as SDL
// events on SDL's window-less video driver (a pushed event leaves SDL's own
// keyboard state as it was: only the pump sees the press).

#include "host/live/window/controls.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace varnel::host::live {
namespace {

SDL_Event keyEvent(Uint32 type, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, Uint8 repeat) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

struct Key {
    SDL_Scancode code;
    SDL_Keycode sym;
    Uint16 mod = KMOD_NONE;
    Uint8 repeat = 0;
};

class KeyTaps : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto opened = openSdlHost("key taps", 320, 224, false, 0);
        ASSERT_TRUE(opened.ok) << opened.error;
        host = std::move(opened.value);
        ASSERT_TRUE(pumpEvents(*host, false));
        readControls(*host);
    }
    // Each key down then up, all before one pump.
    void tap(const std::vector<Key>& keys) {
        for (const Key& k : keys) {
            SDL_Event down = keyEvent(SDL_KEYDOWN, k.code, k.sym, k.mod, k.repeat);
            ASSERT_EQ(SDL_PushEvent(&down), 1) << SDL_GetError();
            SDL_Event up = keyEvent(SDL_KEYUP, k.code, k.sym, k.mod, 0);
            ASSERT_EQ(SDL_PushEvent(&up), 1) << SDL_GetError();
        }
        ASSERT_TRUE(pumpEvents(*host, false));
    }
    SdlHostPtr host;
};

// The fields a tap sets in the next read; every other field stays neutral,
// and the read after it is neutral again.
TEST_F(KeyTaps, ATapBetweenTwoReadsCountsOnce) {
    const struct {
        const char* what;
        std::vector<Key> keys;
        std::vector<std::size_t> fields;
    } cases[] = {
        {"Space", {{SDL_SCANCODE_SPACE, SDLK_SPACE}}, {control::start, control::confirm}},
        {"Return", {{SDL_SCANCODE_RETURN, SDLK_RETURN}}, {control::start, control::confirm}},
        {"keypad Enter", {{SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER}}, {control::start, control::confirm}},
        // The keyboard's decide alone, a pad's Cross without Start.
        {"Z", {{SDL_SCANCODE_Z, SDLK_z}}, {control::confirm}},
        {"Escape", {{SDL_SCANCODE_ESCAPE, SDLK_ESCAPE}}, {control::back, control::escape, control::circle}},
        {"V", {{SDL_SCANCODE_V, SDLK_v}}, {control::view}},
        {"C", {{SDL_SCANCODE_C, SDLK_c}}, {control::lookBack}},
        {"Q and E", {{SDL_SCANCODE_Q, SDLK_q}, {SDL_SCANCODE_E, SDLK_e}}, {control::l1, control::r1}},
        {"P", {{SDL_SCANCODE_P, SDLK_p}}, {control::p2Start, control::p2Confirm}},
        {"V twice", {{SDL_SCANCODE_V, SDLK_v}, {SDL_SCANCODE_V, SDLK_v}}, {control::view}},
        // Alt+Enter switches full screen and is no Start.
        {"Alt+Return", {{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}}, {}},
        // A key repeat is no new press.
        {"a repeat of V", {{SDL_SCANCODE_V, SDLK_v, KMOD_NONE, 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tap(c.keys);
        ControlState want = ControlState::neutral();
        for (const std::size_t field : c.fields) want.fields[field] = 1;
        EXPECT_EQ(readControls(*host), want);
        EXPECT_EQ(readControls(*host), ControlState::neutral());
    }
}

// A tap waits for the read however many pumps come first (pictures drawn
// with no tick due), and a full-screen switch's own Enter does not hold Start
// back from a later tap of Enter.
TEST_F(KeyTaps, ATapWaitsForTheNextRead) {
    tap({{SDL_SCANCODE_SPACE, SDLK_SPACE}});
    for (int pump = 0; pump < 3; ++pump) ASSERT_TRUE(pumpEvents(*host, false));
    EXPECT_EQ(readControls(*host).fields[control::start], 1);
    EXPECT_EQ(readControls(*host).fields[control::start], 0);

    tap({{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT}, {SDL_SCANCODE_RETURN, SDLK_RETURN}});
    EXPECT_EQ(readControls(*host).fields[control::start], 1);
}

// Whether the last press came from the keyboard: a key's press says so, a
// pad's button or a stick pushed past half way says not; a key's repeat and
// a stick barely moved change nothing.
TEST_F(KeyTaps, TheLastPressSaysWhetherItWasTheKeyboards) {
    const auto push = [this](SDL_Event event) {
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        ASSERT_TRUE(pumpEvents(*host, false));
    };
    const auto button = [] {
        SDL_Event event{};
        event.type = SDL_CONTROLLERBUTTONDOWN;
        event.cbutton.which = 7;
        event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
        event.cbutton.state = SDL_PRESSED;
        return event;
    };
    const auto stick = [](Sint16 value) {
        SDL_Event event{};
        event.type = SDL_CONTROLLERAXISMOTION;
        event.caxis.which = 7;
        event.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        event.caxis.value = value;
        return event;
    };
    EXPECT_TRUE(host->keysLast) << "no pad has been used";
    push(button());
    EXPECT_FALSE(host->keysLast);
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, 0));
    EXPECT_TRUE(host->keysLast);
    push(stick(8000));
    EXPECT_TRUE(host->keysLast) << "a stick at rest drifts";
    push(stick(-30000));
    EXPECT_FALSE(host->keysLast);
    push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Z, SDLK_z, KMOD_NONE, 1));
    EXPECT_FALSE(host->keysLast) << "a key held since before";
    readControls(*host);
}

} // namespace
} // namespace varnel::host::live
