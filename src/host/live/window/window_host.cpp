/*
 * Joins the SDL window to the main loop, the swap chain, the sound and the settings menu. pump()
 * takes in the events first, routes menu keys, passes on display changes and records the picture
 * count that displayChange() and applyPacing() use later. Sizes are not acted on in pump():
 * displayChange() compares the window with what is drawn and resizes then. The settings calls
 * either act on the window at once or go through a hook, and fail with a message when the run
 * cannot make the change.
 */
#include "host/live/window/window_host.hpp"

#include "render/execute/frame_recorder.hpp"
#include "rhi/device.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace varnel::host::live {
namespace {

// 20 ms, so a loop that does nothing but idle turns about 50 times a second.
constexpr std::int64_t kIdleWaitNanoseconds = 20'000'000;
const char* const kRestart = "this run loads no races of the player's: it takes a restart";

} // namespace

WindowHost::WindowHost(SdlHost& sdl, rhi::Swapchain& swapchain, std::vector<render::FrameRecorder*> recorders,
                       core::WaitingClock& clock, ResizeAt resizeAt, bool focusWatch, SoundDevice* soundDevice,
                       bool vibrationMadeOn, std::function<void(std::uint64_t)> pictureHook)
    : sdl_(sdl), swapchain_(swapchain), recorders_(std::move(recorders)), clock_(clock), resizeAt_(resizeAt),
      focusWatch_(focusWatch), soundDevice_(soundDevice), vibrationMadeOn_(vibrationMadeOn),
      pictureHook_(std::move(pictureHook)) {}

bool WindowHost::pump(std::uint64_t pictures, bool mayEnd) {
    // An ending run leaves here, before any hook runs or the picture count is recorded.
    if (!pumpEvents(sdl_, mayEnd)) return false;
    // The settings menu is what takes the menu keys; without one they are
    // dropped here rather than kept for the length of the run.
    if (settingsMenu != nullptr)
        overlayInput();
    else
        sdl_.menuKeys.clear();
    // `>=` still fires when the count steps past the chosen picture, and disarming first keeps it
    // to one resize. Only the window changes here; the swap chain follows in displayChange().
    if (resizeAt_.armed && pictures >= resizeAt_.picture) {
        resizeAt_.armed = false;
        resizeWindowPixels(sdl_, resizeAt_.width, resizeAt_.height);
    }
    if (pictureHook_) pictureHook_(pictures);
    if (!sdl_.displayChanges.empty()) {
        for (const std::uint8_t kind : sdl_.displayChanges)
            if (noteDisplayChange) noteDisplayChange(kind, pictures);
        // Cleared even when no listener is set, so old changes don't pile up or reach one that is
        // set later.
        sdl_.displayChanges.clear();
    }
    if (soundDevice_ != nullptr) {
        const std::string breakUp = breakUp_.check(soundDevice_->source->underruns());
        if (!breakUp.empty()) std::fprintf(stderr, "%s\n", breakUp.c_str());
    }
    // Until this line lastPicture_ holds the previous pump's count; afterPumpHook already sees the
    // new one.
    lastPicture_ = pictures;
    if (afterPumpHook) afterPumpHook();
    return true;
}

core::Outcome<DisplayChange> WindowHost::displayChange() {
    using Result = core::Outcome<DisplayChange>;
    const std::uint32_t width = pixelWidth(sdl_);
    const std::uint32_t height = pixelHeight(sdl_);
    DisplayChange result;
    // A window without a picture size returns before the swap chain is touched, and the pacing
    // check is skipped too.
    if (width == 0 || height == 0) {
        result.kind = 2;
        return result;
    }
    // The first recorder stands for all of them, since they are resized together below. With no
    // recorders the swap chain's own size is compared.
    const std::uint32_t drawnWidth = recorders_.empty() ? swapchain_.width() : recorders_.front()->outputWidth();
    const std::uint32_t drawnHeight = recorders_.empty() ? swapchain_.height() : recorders_.front()->outputHeight();
    if (width != drawnWidth || height != drawnHeight) {
        swapchain_.resize(width, height);
        // Checked before the recorders change: on a failure they keep their old size, so they
        // never draw at a size the swap chain did not take.
        if (swapchain_.width() != width || swapchain_.height() != height)
            return Result::failure("the swap chain is " + std::to_string(swapchain_.width()) + "x" +
                                   std::to_string(swapchain_.height()) + " after a resize to " + std::to_string(width) +
                                   "x" + std::to_string(height));
        for (render::FrameRecorder* recorder : recorders_) recorder->resize(width, height);
        result = {1, width, height};
    }
    if (pacingCheck) {
        // Runs whether or not the size changed, because a new display or refresh rate can leave
        // the size as it was.
        const auto checked = pacingCheck(lastPicture_);
        if (!checked.ok) return Result::passOn(checked);
    }
    return result;
}

void WindowHost::idleWait() { clock_.waitUntil(clock_.now() + kIdleWaitNanoseconds); }

bool WindowHost::suspended() {
    const bool focus = hasInputFocus(sdl_);
    if (focus) hadFocus_ = true;
    // A window that never had the focus (hidden, or opened behind others) never suspends.
    const bool answer = focusWatch_ && hadFocus_ && !focus;
    // The loop may ask on every turn, but the device is paused or resumed only when the answer
    // flips. Focus gained, lost and regained gives false, true, false: one pause and one resume.
    if (answer != isSuspended_) {
        isSuspended_ = answer;
        if (soundDevice_ != nullptr) pauseSoundDevice(*soundDevice_, answer);
    }
    return answer;
}

// Unlike suspended(), which pauses the sound device, this leaves it running and changes what it
// plays.
void WindowHost::setHeld(bool held) {
    if (soundDevice_ != nullptr) holdSoundDevice(*soundDevice_, held);
    // A release leaves the motors to the next tick's word.
    if (held) setWantedMotors(sdl_, 0);
    // The keys pressed while the game was held were the settings menu's.
    if (!held) sdl_.pressedSinceRead.fill(0);
}

// Gives the pump's menu keys to the settings menu, but keeps it closed until its pictures are
// ready. Key 0 is the wish to open: if it arrives too early, pendingOpen_ remembers it over later
// pumps, and the first pump that finds the overlay ready opens the menu without a second press.
void WindowHost::overlayInput() {
    std::vector<std::uint8_t> keys = takeMenuKeys(sdl_);
    if (!settingsMenu->isOpen() && overlayReady) {
        // An earlier wish counts as much as a new key 0, so overlayReady keeps being told to start
        // until it answers true.
        const bool wish = pendingOpen_ || std::find(keys.begin(), keys.end(), std::uint8_t{0}) != keys.end();
        if (!overlayReady(wish)) {
            // Not ready: the wish waits for the pictures, this pump's keys go.
            pendingOpen_ = wish;
            return;
        }
        if (pendingOpen_) {
            pendingOpen_ = false;
            settingsMenu->open();
        }
    }
    settingsMenu->setKeys(sdl_.keysLast);
    for (const std::uint8_t key : keys) settingsMenu->press(key);
    if (settingsMenu->takeJustClosed()) {
        const ControlState now = readControls(sdl_);
        // Buttons down at the moment of closing, such as the one that closed the menu, are masked
        // so that the game doesn't take them as its own presses.
        for (std::size_t i = 0; i < kMaskedButtons.size(); ++i) heldMask_[i] = now.fields[kMaskedButtons[i]] != 0;
    }
}

// Reads the tick's controls and blanks the masked buttons. For a button held as the menu closes,
// the ticks go: down, reported 0, mask kept; up, reported 0, mask dropped; down again, reported as
// pressed.
ControlState WindowHost::controls() {
    ControlState state = readControls(sdl_);
    for (std::size_t i = 0; i < kMaskedButtons.size(); ++i) {
        std::uint8_t& field = state.fields[kMaskedButtons[i]];
        // Taken before the field is blanked; read afterwards, it would always be false for a
        // masked button and the mask would end after one tick.
        const bool pressed = field != 0;
        if (heldMask_[i]) field = 0;
        // A mask can only be cleared here; overlayInput() sets it again at the next closing.
        heldMask_[i] = heldMask_[i] && pressed;
    }
    return state;
}

// With the vibration switched off the word becomes 0, so a race that still sends motor words
// cannot start the pad.
void WindowHost::rumble(std::uint16_t motors) { setWantedMotors(sdl_, rumbleOn_ ? motors : 0); }

core::Outcome<core::Done> WindowHost::applyPacing(RateMode rate, std::uint32_t perSecond, bool variableRefresh) {
    if (pacing == nullptr) return core::Outcome<core::Done>::failure("this run has no pacing to change");
    return pacing->apply(rate, perSecond, variableRefresh, lastPicture_);
}

core::Outcome<core::Done> WindowHost::applyGraphics(GraphicsChoice choice, bool on) {
    // A missing hook and a hook that answers false end alike, in the restart message.
    if (graphicsHook && graphicsHook(choice, on)) return core::Done{};
    return core::Outcome<core::Done>::failure(kRestart);
}

core::Outcome<core::Done> WindowHost::setFullscreen(bool on) {
    // The `live::` is needed: inside the class the plain name finds this method, not the free
    // function.
    live::setFullscreen(sdl_, on);
    return core::Done{};
}

core::Outcome<core::Done> WindowHost::setWindowSize(std::uint32_t width, std::uint32_t height) {
    setWindowPixelSize(sdl_, width, height);
    return core::Done{};
}

core::Outcome<core::Done> WindowHost::setPadLayout(PadLayout layout) {
    live::setPadLayout(sdl_, layout);
    return core::Done{};
}

std::string WindowHost::applyFullscreenResolution(std::uint64_t fullscreenResolution) {
    return setFullscreenResolution(sdl_, fullscreenResolution);
}

core::Outcome<core::Done> WindowHost::setRumble(bool on) {
    // Only switching on can be refused; switching off works in every run.
    if (on && !vibrationMadeOn_)
        return core::Outcome<core::Done>::failure(
            "the race's pad setup was made with the vibration off (the game's switch is set when the race is made): "
            "it takes a restart");
    rumbleOn_ = on;
    // Stops the motors now instead of at the next tick's word, which may not come while the game
    // is held.
    if (!on) setWantedMotors(sdl_, 0);
    return core::Done{};
}

core::Outcome<core::Done> WindowHost::applyRaceSwitch(bool on) {
    if (raceSwitchHook && raceSwitchHook(on)) return core::Done{};
    return core::Outcome<core::Done>::failure(kRestart);
}

} // namespace varnel::host::live
