#include "host/live/window/controls.hpp"

#include <SDL.h>

#include <algorithm>
#include <optional>

namespace varnel::host::live {
namespace {

std::optional<MenuKey> menuKeyOf(const SDL_KeyboardEvent& key, bool browsing) {
    const bool repeat = key.repeat != 0;
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    switch (key.keysym.sym) {
        case SDLK_w:
        case SDLK_UP:
            return MenuKey::up;
        case SDLK_s:
        case SDLK_DOWN:
            return MenuKey::down;
        case SDLK_a:
        case SDLK_LEFT:
            return MenuKey::left;
        case SDLK_d:
        case SDLK_RIGHT:
            return MenuKey::right;
        default:
            break;
    }
    if (repeat) return std::nullopt;
    switch (key.keysym.sym) {
        case SDLK_F1:
            if (browsing) return std::nullopt;
            return MenuKey::settings;
        case SDLK_SPACE:
            return MenuKey::confirm;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (alt) return std::nullopt;
            return MenuKey::confirm;
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
            return MenuKey::back;
        case SDLK_q:
        case SDLK_PAGEUP:
            return MenuKey::previousPage;
        case SDLK_e:
        case SDLK_PAGEDOWN:
            return MenuKey::nextPage;
        default:
            return std::nullopt;
    }
}

std::optional<MenuKey> menuKeyOf(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_BACK:
            return MenuKey::settings;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return MenuKey::up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return MenuKey::down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return MenuKey::left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return MenuKey::right;
        case SDL_CONTROLLER_BUTTON_A:
            return MenuKey::confirm;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_Y:
            return MenuKey::back;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return MenuKey::previousPage;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return MenuKey::nextPage;
        default:
            return std::nullopt;
    }
}

SDL_JoystickID instanceOf(SDL_GameController* pad) {
    return pad != nullptr ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) : -1;
}

bool slotHolds(const SdlHost& host, SDL_JoystickID id) {
    return id >= 0 && (instanceOf(host.gamepads[0]) == id || instanceOf(host.gamepads[1]) == id);
}

void openIntoEmptySlot(SdlHost& host, int deviceIndex) {
    for (auto*& slot : host.gamepads) {
        if (slot != nullptr) continue;
        slot = SDL_GameControllerOpen(deviceIndex);
        return;
    }
}

// A stick's axis moves its menu-key latch: out past 16384 pushes one key, back
// within 8191 re-arms.
void moveStickLatch(SdlHost& host, int axis, std::int16_t value) {
    std::int32_t& latch = host.stickLatch[axis];
    if (latch == 0 && (value < -16384 || value > 16384)) {
        latch = value < 0 ? -1 : 1;
        const MenuKey key =
            axis == 0 ? (value < 0 ? MenuKey::left : MenuKey::right) : (value < 0 ? MenuKey::up : MenuKey::down);
        host.menuKeys.push_back(static_cast<std::uint8_t>(key));
    } else if (latch != 0 && value >= -8191 && value <= 8191) {
        latch = 0;
    }
}

bool isEnter(SDL_Keycode key) { return key == SDLK_RETURN || key == SDLK_KP_ENTER; }

void followCursor(SdlHost& host) {
    const bool full = (SDL_GetWindowFlags(host.window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (full == host.cursorHidden) return;
    SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
    host.cursorHidden = full;
}

} // namespace

std::uint8_t triggerLevel(std::int16_t axis) {
    const int level = static_cast<int>(axis) >> 7;
    return static_cast<std::uint8_t>(std::clamp(level, 0, 255));
}

namespace {

// Past half of an axis's travel a stick or trigger is pushed on purpose.
constexpr Sint16 kPadSideAxis = 16384;

} // namespace

bool pumpEvents(SdlHost& host, bool escapeEnds) {
    bool result = true;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Slot 0 may change within one pump (a pad added or removed).
        const SDL_JoystickID first = instanceOf(host.gamepads[0]);
        switch (event.type) {
            case SDL_KEYDOWN: {
                if (event.key.repeat == 0) host.keysLast = true;
                if (const auto key = menuKeyOf(event.key, host.browsing))
                    host.menuKeys.push_back(static_cast<std::uint8_t>(*key));
                const SDL_Keycode sym = event.key.keysym.sym;
                if (escapeEnds && sym == SDLK_ESCAPE) result = false;
                const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
                // Alt+Enter is the full-screen switch, not Start.
                const SDL_Scancode code = event.key.keysym.scancode;
                if (event.key.repeat == 0 && !(isEnter(sym) && alt) && code >= 0 && code < SDL_NUM_SCANCODES)
                    host.pressedSinceRead[static_cast<std::size_t>(code)] = 1;
                if (event.key.repeat == 0 && (sym == SDLK_F11 || (isEnter(sym) && alt))) {
                    toggleFullscreen(host);
                    if (isEnter(sym)) host.enterHeld = true;
                }
                followCursor(host);
                break;
            }
            case SDL_KEYUP:
                if (isEnter(event.key.keysym.sym)) host.enterHeld = false;
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                host.keysLast = false;
                if (first >= 0 && event.cbutton.which == first)
                    if (const auto key = menuKeyOf(event.cbutton.button))
                        host.menuKeys.push_back(static_cast<std::uint8_t>(*key));
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (event.caxis.value > kPadSideAxis || event.caxis.value < -kPadSideAxis) host.keysLast = false;
                if (first >= 0 && event.caxis.which == first) {
                    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) moveStickLatch(host, 0, event.caxis.value);
                    if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) moveStickLatch(host, 1, event.caxis.value);
                }
                break;
            case SDL_QUIT:
                result = false;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) result = false;
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                    event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    host.rumbleWorker.set(hasInputFocus(host) ? host.wantedMotors : 0);
                followCursor(host);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                host.keysLast = false;
                scanGamepads(host, event.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                const SDL_JoystickID gone = event.cdevice.which;
                for (int slot = 0; slot < 2; ++slot) {
                    if (host.gamepads[slot] == nullptr || instanceOf(host.gamepads[slot]) != gone) continue;
                    if (slot == 0) {
                        host.motorsPad = nullptr;
                        host.motors.bind(nullptr);
                    }
                    SDL_GameControllerClose(host.gamepads[slot]);
                    host.gamepads[slot] = nullptr;
                }
                scanGamepads(host, -1);
                break;
            }
            default:
                break;
        }
        const std::uint8_t kinds = watchDisplayEvent(event, host.window, host.displayWatch);
        for (std::uint8_t kind = 0; kind < 8; ++kind)
            if ((kinds >> kind) & 1u) host.displayChanges.push_back(kind);
    }
    return result;
}

void scanGamepads(SdlHost& host, int deviceIndex) {
    if (deviceIndex >= 0 && !slotHolds(host, SDL_JoystickGetDeviceInstanceID(deviceIndex)))
        openIntoEmptySlot(host, deviceIndex);
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (host.gamepads[0] != nullptr && host.gamepads[1] != nullptr) break;
        if (SDL_IsGameController(index) == SDL_FALSE) continue;
        if (!slotHolds(host, SDL_JoystickGetDeviceInstanceID(index))) openIntoEmptySlot(host, index);
    }
    if (host.gamepads[0] != host.motorsPad) {
        host.motorsPad = host.gamepads[0];
        host.motors.bind(host.motorsPad);
        host.rumbleWorker.resend();
    }
}

GamepadRead readGamepad(SDL_GameController* pad) {
    const auto button = [pad](SDL_GameControllerButton b) {
        return static_cast<std::uint8_t>(SDL_GameControllerGetButton(pad, b) != 0 ? 1 : 0);
    };
    GamepadRead read;
    read.dpadLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    read.dpadRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    read.dpadUp = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    read.dpadDown = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    read.south = button(SDL_CONTROLLER_BUTTON_A);
    read.east = button(SDL_CONTROLLER_BUTTON_B);
    read.west = button(SDL_CONTROLLER_BUTTON_X);
    read.north = button(SDL_CONTROLLER_BUTTON_Y);
    read.startButton = button(SDL_CONTROLLER_BUTTON_START);
    read.leftShoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    read.rightShoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    read.backButton = button(SDL_CONTROLLER_BUTTON_BACK);
    read.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    read.leftY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    read.leftTrigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    read.rightTrigger = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return read;
}

bool lookBackPressed(const GamepadRead& pad, PadLayout layout) {
    if (layout == PadLayout::analog) return pad.east != 0;
    return triggerLevel(pad.leftTrigger) >= 64 || triggerLevel(pad.rightTrigger) >= 64;
}

void addFirstPad(const GamepadRead& pad, PadLayout layout, ControlState& state) {
    auto& f = state.fields;
    f[control::firstPad] = 1;
    f[control::left] |= pad.dpadLeft;
    f[control::right] |= pad.dpadRight;
    f[control::up] |= pad.dpadUp;
    f[control::down] |= pad.dpadDown;
    // The high byte plus 0x80: -32768 gives 0, 0 gives 0x80, 32767 gives 0xFF.
    const auto stick = [](std::int16_t axis) {
        return static_cast<std::uint8_t>(((static_cast<std::uint16_t>(axis) >> 8) + 0x80u) & 0xFFu);
    };
    f[control::stickX] = stick(pad.leftX);
    f[control::stickY] = stick(pad.leftY);
    const bool analog = layout == PadLayout::analog;
    f[control::crossPressure] = std::max({f[control::crossPressure], static_cast<std::uint8_t>(pad.south ? 255 : 0),
                                          analog ? triggerLevel(pad.rightTrigger) : std::uint8_t{0}});
    f[control::squarePressure] = std::max({f[control::squarePressure], static_cast<std::uint8_t>(pad.west ? 255 : 0),
                                           analog ? triggerLevel(pad.leftTrigger) : std::uint8_t{0}});
    f[control::start] |= pad.startButton;
    f[control::select] |= pad.backButton;
    f[control::confirm] |= pad.south;
    f[control::back] |= pad.north;
    f[control::l1] |= pad.leftShoulder;
    f[control::r1] |= pad.rightShoulder;
    f[control::view] |= pad.north;
    f[control::square] |= pad.west;
    f[control::circle] |= pad.east;
    f[control::lookBack] |= lookBackPressed(pad, layout) ? 1 : 0;
}

void addSecondPad(const GamepadRead& pad, PadLayout layout, ControlState& state) {
    auto& f = state.fields;
    const bool analog = layout == PadLayout::analog;
    f[control::p2Left] |= (pad.dpadLeft != 0 || pad.leftX < -8192) ? 1 : 0;
    f[control::p2Right] |= (pad.dpadRight != 0 || pad.leftX > 8192) ? 1 : 0;
    f[control::p2Up] |= (pad.dpadUp != 0 || pad.leftY < -8192) ? 1 : 0;
    f[control::p2Down] |= (pad.dpadDown != 0 || pad.leftY > 8192) ? 1 : 0;
    f[control::p2Cross] |= (pad.south != 0 || (analog && triggerLevel(pad.rightTrigger) >= 64)) ? 1 : 0;
    f[control::p2Square] |= (pad.west != 0 || (analog && triggerLevel(pad.leftTrigger) >= 64)) ? 1 : 0;
    f[control::p2Start] |= pad.startButton;
    f[control::p2Confirm] |= pad.south;
    f[control::p2Back] |= pad.north;
    f[control::p2L1] |= pad.leftShoulder;
    f[control::p2R1] |= pad.rightShoulder;
    f[control::p2L2] |= lookBackPressed(pad, layout) ? 1 : 0;
}

ControlState readControls(SdlHost& host) {
    ControlState state = ControlState::neutral();
    auto& f = state.fields;
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    // Held now, or pressed since the last read.
    const auto down = [keys, &host](SDL_Scancode code) {
        return static_cast<std::uint8_t>(keys[code] != 0 || host.pressedSinceRead[code] != 0 ? 1 : 0);
    };
    f[control::left] = down(SDL_SCANCODE_LEFT) | down(SDL_SCANCODE_A);
    f[control::right] = down(SDL_SCANCODE_RIGHT) | down(SDL_SCANCODE_D);
    f[control::up] = down(SDL_SCANCODE_UP) | down(SDL_SCANCODE_W);
    f[control::down] = down(SDL_SCANCODE_DOWN) | down(SDL_SCANCODE_S);
    f[control::crossPressure] = f[control::up] != 0 ? 255 : 0;
    f[control::squarePressure] = f[control::down] != 0 ? 255 : 0;
    // An Enter held now counts without Alt and unless it switched full
    // screen; one pressed since the last read was not Alt+Enter (the pump
    // keeps none of those).
    const bool alt = keys[SDL_SCANCODE_LALT] != 0 || keys[SDL_SCANCODE_RALT] != 0;
    const bool enter =
        ((keys[SDL_SCANCODE_RETURN] != 0 || keys[SDL_SCANCODE_KP_ENTER] != 0) && !alt && !host.enterHeld) ||
        host.pressedSinceRead[SDL_SCANCODE_RETURN] != 0 || host.pressedSinceRead[SDL_SCANCODE_KP_ENTER] != 0;
    const std::uint8_t start = (down(SDL_SCANCODE_SPACE) != 0 || enter) ? 1 : 0;
    f[control::start] = start;
    // Z is a decide that is no Start, a pad's Cross alone: the name grid
    // types its letter where Start would go to the end command.
    f[control::confirm] = start | down(SDL_SCANCODE_Z);
    f[control::back] = down(SDL_SCANCODE_ESCAPE);
    f[control::escape] = down(SDL_SCANCODE_ESCAPE);
    f[control::l1] = down(SDL_SCANCODE_Q);
    f[control::r1] = down(SDL_SCANCODE_E);
    f[control::view] = down(SDL_SCANCODE_V);
    f[control::square] = down(SDL_SCANCODE_X);
    f[control::circle] = down(SDL_SCANCODE_ESCAPE);
    f[control::lookBack] = down(SDL_SCANCODE_C);
    f[control::select] = host.browsing ? 0 : down(SDL_SCANCODE_F1);
    f[control::developerF9] = down(SDL_SCANCODE_F9);
    f[control::browseKeys + 0] = down(SDL_SCANCODE_F1);
    f[control::browseKeys + 1] = down(SDL_SCANCODE_F2);
    f[control::browseKeys + 2] = down(SDL_SCANCODE_F3);
    f[control::browseKeys + 3] = down(SDL_SCANCODE_F4);
    f[control::browseKeys + 4] = down(SDL_SCANCODE_F5);
    f[control::p2Left] = down(SDL_SCANCODE_J);
    f[control::p2Right] = down(SDL_SCANCODE_L);
    f[control::p2Up] = down(SDL_SCANCODE_I);
    f[control::p2Down] = down(SDL_SCANCODE_K);
    f[control::p2Cross] = down(SDL_SCANCODE_I);
    f[control::p2Square] = down(SDL_SCANCODE_K);
    f[control::p2Start] = down(SDL_SCANCODE_P);
    f[control::p2Confirm] = down(SDL_SCANCODE_P);
    f[control::p2L1] = down(SDL_SCANCODE_U);
    f[control::p2R1] = down(SDL_SCANCODE_O);
    f[control::p2L2] = down(SDL_SCANCODE_N);
    host.pressedSinceRead.fill(0);
    if (host.gamepads[1] != nullptr) {
        f[control::secondPad] = 1;
        addSecondPad(readGamepad(host.gamepads[1]), host.padLayout, state);
    }
    if (host.gamepads[0] != nullptr) addFirstPad(readGamepad(host.gamepads[0]), host.padLayout, state);
    return state;
}

} // namespace varnel::host::live
