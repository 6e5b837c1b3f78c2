#include "render/rtdata/light_direction.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render {

bool lightDirectionOf(const sim::LightFacts& light, std::array<float, 4>& direction, std::array<float, 4>* colour) {
    // The record's entries: its three lights, then a fourth of zeros.
    std::array<sim::DirectionalLightFacts, 4> entries{};
    std::size_t count = std::min<std::size_t>(light.kind, 4);
    for (std::size_t i = 0; i < 3; ++i) entries[i] = light.lights[i];
    if (light.kind == 0) {
        const float scale = 1.0f / std::sqrt(0.98f);
        entries[0].direction = {0.3f * scale, -0.8f * scale, 0.5f * scale, 0.0f};
        entries[0].colour = {0.6f, 0.6f, 0.6f};
        count = 1;
    }
    float best = -1.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& d = entries[i].direction;
        const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (!(squared >= 0.25f)) continue;
        const auto& c = entries[i].colour;
        const float brightness = c[0] + c[1] + c[2];
        if (!(brightness > best)) continue;
        best = brightness;
        const float length = std::sqrt(squared);
        direction = {d[0] / length, d[1] / length, d[2] / length, 0.0f};
        if (colour != nullptr) *colour = {c[0], c[1], c[2], 0.0f};
    }
    return best >= 0.0f;
}

} // namespace varnel::render
