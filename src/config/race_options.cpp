/*
 * Derives from the filled run options whether a run is played by hand, whether it has a window and
 * which anti-aliasing it draws with, and copies the graphics toggles to the renderer's settings.
 * The answers are worked out at each call, so they follow later changes to the options.
 */
#include "config/race_options.hpp"

#include "render/settings/settings.hpp"

namespace varnel::host {

bool playedByHand(const RaceOptions& options) {
    return !options.headless && !options.deterministic && !options.hidden && options.expect.empty();
}

bool windowed(const RaceOptions& options) { return !options.headless && !options.deterministic; }

std::uint8_t RaceOptions::playedAntiAliasing() const {
    // Fast forward comes first and gives kind 0 even in a run played by hand.
    if (fastForward) return 0;
    if (playedByHand(*this)) return antiAliasingKind;
    // Reached only by runs not played by hand: a hidden or deterministic one keeps the chosen kind
    // only with devAntiAliasing set.
    if (devAntiAliasing && !headless) return antiAliasingKind;
    return 0;
}

void RaceOptions::graphicsToggles(render::Settings& settings) const {
    settings.rayShadows = rayShadows;
    settings.rayReflections = rayReflections;
    settings.textureFiltering = textureFiltering;
    settings.textureCompression = textureCompression;
    settings.rtLighting = rtLighting;
}

void RaceOptions::setGraphicsToggle(std::uint32_t index, bool on) {
    switch (index) {
        case 0:
            textureFiltering = on;
            break;
        case 1:
            textureCompression = on;
            break;
        case 2:
            rayShadows = on;
            break;
        case 3:
            rayReflections = on;
            break;
        case 4:
            rtLighting = on;
            break;
        default:
            break;
    }
}

} // namespace varnel::host
