#pragma once
// The benchmarks' pictures: a gradient, a hard edge, noise, alpha-tested
// leaves and the synthetic disc's one-colour course texture, RGBA8 words.

#include "render/scene/scene_texture.hpp"

#include <cstdint>

namespace varnel::bench {

enum class Picture { gradient, hardEdge, noise, alphaTested, discCourse };

inline std::uint32_t texelOf(Picture kind, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    std::uint32_t v = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    switch (kind) {
        case Picture::gradient:
            return (x * 255 / (w - 1)) | (y * 255 / (h - 1)) << 8 | ((x + y) * 255 / (w + h - 2)) << 16 | 0xFF000000u;
        case Picture::hardEdge:
            return (x + y / 2) % 97 < 40 ? 0xFF10F0FAu : 0xFFC81E0Cu;
        case Picture::noise:
            return v | 0xFF000000u;
        case Picture::discCourse: // the synthetic disc's course texture: one palette colour
            return 0xFF102030u;
        case Picture::alphaTested: // leaves with holes: alpha 0 or 255 in blobs
            return (v & 0xFFFFFFu) | (((x / 3 + y / 5) * 7 + (v & 3)) % 5 < 3 ? 0xFF000000u : 0u);
    }
    return 0;
}

inline render::SceneTexture pictureOf(Picture kind, std::uint32_t w, std::uint32_t h) {
    render::SceneTexture t;
    render::SceneTextureLevel level{w, h, {}, {}, {}};
    level.texels.reserve(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) level.texels.push_back(texelOf(kind, x, y, w, h));
    t.levels.push_back(std::move(level));
    return t;
}

} // namespace varnel::bench
