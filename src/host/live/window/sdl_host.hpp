#pragma once
// The one SDL window of the windowed run and everything taken from SDL for
// it: the video and gamepad systems, the window and its display's facts, two
// gamepad slots, the first pad's motors and the queues the event pump fills.
// Everything here runs on the loop thread.

#include "core/outcome.hpp"
#include "host/live/window/rumble.hpp"
#include "host/live_settings.hpp"

#include <SDL.h>

#include <array>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace varnel::host {

struct DisplayModeFacts {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float refreshHz = 0.0f;
    float pixelDensity = 0.0f;
    bool operator==(const DisplayModeFacts&) const = default;
};

// Facts of the window's display.
class DisplayReads {
public:
    virtual ~DisplayReads() = default;
    virtual float windowScale() = 0;
    virtual float contentScale() = 0;
    virtual DisplayModeFacts currentMode() = 0;
    virtual DisplayModeFacts desktopMode() = 0;
};

// The bit numbers under which the pacing records a change.
enum class DisplayChangeKind : std::uint8_t {
    movedDisplay = 0,
    modeOrRefresh = 1,
    scale = 2,
    rateOrVariableRefresh = 3
};

namespace live {

struct DisplayWatch {
    std::unique_ptr<DisplayReads> reads;
    float windowScale = 0.0f;
    float contentScale = 0.0f;
    DisplayModeFacts current;
    DisplayModeFacts desktop;
};

struct SdlHost {
    SDL_Window* window = nullptr;
    // Slot 0 is player 1's pad, whose motors rumble; slot 1 player 2's.
    _SDL_GameController* gamepads[2] = {nullptr, nullptr};
    bool sdlStarted = false;
    std::uint16_t wantedMotors = 0;
    _SDL_GameController* motorsPad = nullptr;
    FirstGamepadMotors motors;
    RumbleWorker rumbleWorker;
    PadLayout padLayout = PadLayout::game;
    // An Enter that switched full screen (Alt+Enter) is still down.
    bool enterHeld = false;
    DisplayWatch displayWatch;
    std::vector<std::uint8_t> displayChanges;
    // The size in points to restore when full screen is left; 0 when none.
    std::int32_t restoreWidth = 0;
    std::int32_t restoreHeight = 0;
    // Full screen takes the display mode set on the window (else the desktop's).
    bool hasFullscreenMode = false;
    bool cursorHidden = false;
    std::string notes;
    std::vector<std::uint8_t> menuKeys;
    bool browsing = false;
    std::int32_t stickLatch[2] = {0, 0};
    // The last press came from the keyboard: a key's press sets it, a pad's
    // button, a stick pushed past half way or a pad plugged in clears it.
    bool keysLast = true;
    // Keys pressed since the controls were last read, by scancode: a key
    // pressed and let go between two reads still counts once.
    std::array<std::uint8_t, SDL_NUM_SCANCODES> pressedSinceRead{};
};

struct SdlHostDeleter {
    void operator()(SdlHost* host) const;
};
using SdlHostPtr = std::unique_ptr<SdlHost, SdlHostDeleter>;

// Packs a full-screen resolution: width low, height high; 0 x 0 the desktop's.
inline constexpr std::uint64_t packResolution(std::uint32_t width, std::uint32_t height) {
    return static_cast<std::uint64_t>(width) | (static_cast<std::uint64_t>(height) << 32);
}

// Starts SDL's video and gamepad systems and makes the hidden window.
core::Outcome<SdlHostPtr> openSdlHost(const std::string& title, std::uint32_t width, std::uint32_t height,
                                      bool fullscreen, std::uint64_t fullscreenResolution);
// Stops the motors, closes the pads and the window, and SDL when it was started here.
void closeSdlHost(SdlHost* host);

// The display's mode of that size or the next larger, with the note for the
// player written into `note`; none when the display has none.
std::optional<SDL_DisplayMode> findFullscreenMode(int display, std::uint64_t fullscreenResolution, std::string& note);
// The live setting: the mode full screen takes from now on; returns the note.
std::string setFullscreenResolution(SdlHost& host, std::uint64_t fullscreenResolution);
// The distinct sizes of the window's display's modes, in SDL's order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> fullscreenModes(SdlHost& host);
std::string displayReport(SdlHost& host);
void* nativeWindowHandle(SdlHost& host);
bool runningUnderWine();
// The current mode's refresh period of the window's display; 0 when unknown.
std::int64_t displayModePeriod(SdlHost& host);
// Bit k set for each display-change kind k the event reports.
std::uint8_t watchDisplayEvent(const SDL_Event& event, SDL_Window* window, DisplayWatch& watch);
std::unique_ptr<DisplayReads> makeDisplayReads(SDL_Window* window);

void showWindow(SdlHost& host);
bool hasInputFocus(SdlHost& host);
std::uint32_t pixelWidth(SdlHost& host);
std::uint32_t pixelHeight(SdlHost& host);
void resizeWindowPixels(SdlHost& host, std::uint32_t width, std::uint32_t height);
void setWindowPixelSize(SdlHost& host, std::uint32_t width, std::uint32_t height);
void setFullscreen(SdlHost& host, bool on);
void toggleFullscreen(SdlHost& host);
std::vector<std::uint8_t> takeDisplayChanges(SdlHost& host);
std::vector<std::uint8_t> takeMenuKeys(SdlHost& host);
const std::string& fullscreenNote(const SdlHost& host);
void setBrowsing(SdlHost& host, bool on);
void setPadLayout(SdlHost& host, PadLayout layout);
// The word the game wants; the pad gets it while the window has the focus, else 0.
void setWantedMotors(SdlHost& host, std::uint16_t word);

} // namespace live
} // namespace varnel::host
