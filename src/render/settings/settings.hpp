#pragma once
// The renderer's settings for one scene drawer: the render size, the
// temporal anti-aliasing switches and the graphics toggles the player chose.

#include <cstdint>

namespace varnel::render {

struct Settings {
    std::uint32_t width = 0;  // render width in pixels
    std::uint32_t height = 0; // render height in pixels
    bool taa = false;         // the own temporal anti-aliasing is on
    bool jitter = false;      // camera jitter wanted
    std::uint32_t jitterPhases = 0;
    bool rayShadows = false;
    bool rayReflections = false;
    bool textureFiltering = false;
    bool textureCompression = false;
    bool rtLighting = false;
    float screenFillZoom = 1.0f;   // 1 to 4
    float screenFillLine = 224.0f; // 0 to 448
};

} // namespace varnel::render
