#pragma once
// What the settings menu changes in the running program: the pacing, full
// screen, the window's size, the pad layout, the full-screen resolution,
// the motors, the race switch and the graphics choices. Each answers whether
// it took effect or why it takes a restart.

#include "config/race_options.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

// The game's pad (Cross and Square the pedals, triggers look back) or analog
// pedals on the triggers (East looks back).
enum class PadLayout : std::uint32_t { game = 0, analog = 1 };

// The graphics toggles, numbered as the run options number them.
enum class GraphicsChoice : std::uint32_t {
    textureFiltering = 0,
    textureCompression = 1,
    rayShadows = 2,
    rayReflections = 3,
    rtLighting = 4,
};

class LiveSettings {
public:
    virtual ~LiveSettings() = default;
    virtual core::Outcome<core::Done> applyPacing(RateMode rate, std::uint32_t perSecond, bool variableRefresh) = 0;
    virtual core::Outcome<core::Done> setFullscreen(bool on) = 0;
    virtual core::Outcome<core::Done> setWindowSize(std::uint32_t width, std::uint32_t height) = 0;
    virtual core::Outcome<core::Done> setPadLayout(PadLayout layout) = 0;
    virtual std::string applyFullscreenResolution(std::uint64_t fullscreenResolution) = 0;
    virtual core::Outcome<core::Done> setRumble(bool on) = 0;
    virtual core::Outcome<core::Done> applyRaceSwitch(bool on) = 0;
    virtual core::Outcome<core::Done> applyGraphics(GraphicsChoice choice, bool on) = 0;
};

} // namespace varnel::host
