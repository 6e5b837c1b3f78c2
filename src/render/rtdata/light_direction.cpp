/*
 * Picks the strongest directional light of a record and returns its direction at unit length.
 * lightDirectionOf unpacks the record into local arrays, or fills in the default light, and
 * brightestLight scans them, carrying the leading brightness in best. That value also decides the
 * returned flag.
 */
#include "render/rtdata/light_direction.hpp"

#include <bit>
#include <cmath>

namespace varnel::render {

void brightestLight(std::uint32_t count, const std::array<float, 4>* directions, const std::array<float, 4>* colours,
                    float& best, std::array<float, 4>& direction, std::array<float, 4>* colour) {
    const std::uint32_t n = count < 4 ? count : 4;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::array<float, 4>& d = directions[i];
        const float square = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        // The squared form of a length of 0.5: (0.5, 0, 0) just passes. The negation also rejects
        // a value that is not a number.
        if (!(square >= 0.25f)) continue;
        const std::array<float, 4>& c = colours[i];
        const float brightness = c[0] + c[1] + c[2];
        // A black light sums to 0 and still beats a starting value of -1.
        if (!(brightness > best)) continue;
        best = brightness;
        const float length = std::sqrt(square);
        direction = {d[0] / length, d[1] / length, d[2] / length, 0.0f};
        if (colour != nullptr) *colour = {c[0], c[1], c[2], 0.0f};
    }
}

bool lightDirectionOf(const sim::LightFacts& record, std::array<float, 4>& direction, std::array<float, 4>* colour) {
    std::array<std::array<float, 4>, 4> directions{};
    std::array<std::array<float, 4>, 4> colours{};
    std::uint32_t count = record.kind;
    if (count == 0) {
        // 0.09 + 0.64 + 0.25 = 0.98, so this scale brings the default direction to unit length.
        const float scale = 1.0f / std::sqrt(0.98f);
        directions[0] = {0.3f * scale, -0.8f * scale, 0.5f * scale, 0.0f};
        colours[0] = {0.6f, 0.6f, 0.6f, 0.0f};
        count = 1;
    } else {
        if (count > 4) count = 4;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (i < 3) {
                directions[i] = record.lights[i].direction;
                colours[i] = {record.lights[i].colour[0], record.lights[i].colour[1], record.lights[i].colour[2], 0.0f};
            } else {
                // The fourth light comes from the raw words: direction bits in words 0 to 3,
                // colour bits in words 4 to 6.
                for (int k = 0; k < 4; ++k) directions[i][k] = std::bit_cast<float>(record.words[k]);
                for (int k = 0; k < 3; ++k) colours[i][k] = std::bit_cast<float>(record.words[4 + k]);
            }
        }
    }
    float best = -1.0f;
    brightestLight(count, directions.data(), colours.data(), best, direction, colour);
    return best >= 0.0f;
}

} // namespace varnel::render
