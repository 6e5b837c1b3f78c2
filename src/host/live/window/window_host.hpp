#pragma once
// What the main loop, the race's motors and the settings menu ask of the
// window: events, display changes that resize the swap chain and the frame
// recorders, the idle wait, suspension while the window lacks the focus, the
// settings overlay's hold, each tick's controls, the motor word, and the
// settings that change while the game runs. Loop thread only.

#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/live/window/controls.hpp"
#include "host/live/window/pacing_choice.hpp"
#include "host/live/window/sound_device.hpp"
#include "host/live_settings.hpp"
#include "host/race/loop_host.hpp"
#include "host/race/rumble_sink.hpp"
#include "host/settings_menu.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnel::rhi {
class Swapchain;
}
namespace varnel::render {
class FrameRecorder;
}

namespace varnel::host::live {

// --resize-at N WxH: the window resized once, at picture N.
struct ResizeAt {
    std::uint64_t picture = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool armed = false;
};

class WindowHost final : public LoopHost, public RumbleSink, public LiveSettings {
public:
    // `soundDevice` may be null (a run without sound); `pictureHook` may be empty.
    WindowHost(SdlHost& sdl, rhi::Swapchain& swapchain, std::vector<render::FrameRecorder*> recorders,
               core::WaitingClock& clock, ResizeAt resizeAt, bool focusWatch, SoundDevice* soundDevice,
               bool vibrationMadeOn, std::function<void(std::uint64_t)> pictureHook);

    // The main loop's questions.
    // False when the run is to end; `mayEnd`: Escape may end it.
    bool pump(std::uint64_t pictures, bool mayEnd) override;
    // Kind 0 nothing to do, 1 the pictures were resized, 2 the window has no
    // picture size (as when minimised).
    core::Outcome<DisplayChange> displayChange() override;
    void idleWait() override;
    bool suspended() override;
    void setHeld(bool held) override;
    ControlState controls() override;
    bool keysLast() const override { return sdl_.keysLast; }

    // The race's motor word of a tick.
    void rumble(std::uint16_t motors) override;

    // The settings that change while the game runs.
    core::Outcome<core::Done> applyPacing(RateMode rate, std::uint32_t perSecond, bool variableRefresh) override;
    core::Outcome<core::Done> setFullscreen(bool on) override;
    core::Outcome<core::Done> setWindowSize(std::uint32_t width, std::uint32_t height) override;
    core::Outcome<core::Done> setPadLayout(PadLayout layout) override;
    std::string applyFullscreenResolution(std::uint64_t fullscreenResolution) override;
    core::Outcome<core::Done> setRumble(bool on) override;
    core::Outcome<core::Done> applyRaceSwitch(bool on) override;
    core::Outcome<core::Done> applyGraphics(GraphicsChoice choice, bool on) override;

    // Set later by the play and the stages; may stay empty.
    std::function<void()> afterPumpHook;
    std::function<bool(bool)> raceSwitchHook;
    std::function<bool(GraphicsChoice, bool)> graphicsHook;
    // The pacing in force; applyPacing fails while there is none.
    LivePacing* pacing = nullptr;
    // The pacing's share: each display-change kind the pump takes, with the
    // picture count; and the re-check a display-change pass runs after the
    // resize (its failure is the pass's failure).
    std::function<void(std::uint8_t kind, std::uint64_t picture)> noteDisplayChange;
    std::function<core::Outcome<core::Done>(std::uint64_t lastPicture)> pacingCheck;

    std::uint64_t lastPicture() const { return lastPicture_; }

    // The settings menu the menu keys go to (none: they are dropped), and
    // whether its pictures are ready, told whether to start reading them.
    SettingsMenu* settingsMenu = nullptr;
    std::function<bool(bool start)> overlayReady;
    bool pendingOpen() const { return pendingOpen_; }
    // The buttons still held when the menu closed reach the game only once
    // released.
    static constexpr std::array<std::size_t, 17> kMaskedButtons = {
        control::start,     control::confirm, control::back,   control::escape,   control::l1,     control::r1,
        control::view,      control::square,  control::select, control::lookBack, control::circle, control::p2Start,
        control::p2Confirm, control::p2Back,  control::p2L1,   control::p2R1,     control::p2L2};

private:
    SdlHost& sdl_;
    rhi::Swapchain& swapchain_;
    std::vector<render::FrameRecorder*> recorders_;
    core::WaitingClock& clock_;
    ResizeAt resizeAt_;
    bool focusWatch_;
    SoundDevice* soundDevice_;
    BreakUpNotice breakUp_;
    bool isSuspended_ = false;
    bool vibrationMadeOn_;
    bool rumbleOn_ = true;
    std::function<void(std::uint64_t)> pictureHook_;
    std::uint64_t lastPicture_ = 0;
    bool hadFocus_ = false;
    bool pendingOpen_ = false;
    std::array<bool, 17> heldMask_{};

    void overlayInput();
};

} // namespace varnel::host::live
