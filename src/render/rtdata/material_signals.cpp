#include "render/rtdata/material_signals.hpp"

#include "core/maths.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render {

namespace {

constexpr std::uint8_t kKindClass[13] = {14, 13, 5, 5, 6, 12, 12, 3, 14, 12, 14, 14, 0};
constexpr float kKindConfidence[13] = {0.0f, 0.95f, 0.9f, 0.85f, 0.8f, 0.9f, 0.9f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.85f};

// The output step of the PCG hash.
std::uint32_t pcgOutput(std::uint32_t x) {
    const std::uint32_t w = (x ^ (x >> ((x >> 28) + 4))) * 277803737u;
    return w ^ (w >> 22);
}

float unitOf(std::uint32_t x) { return static_cast<float>(pcgOutput(x) >> 8) * (1.0f / 16777216.0f); }

} // namespace

float signalKindConfidence(std::uint8_t kind) { return kind <= 12 ? kKindConfidence[kind] : 0.0f; }

std::uint8_t signalKindClass(std::uint8_t kind) { return kind <= 12 ? kKindClass[kind] : 14; }

std::uint8_t textureAlphaClass(const SceneTexture& texture) {
    if (texture.levels.empty()) return 3;
    const SceneTextureLevel& level = texture.levels[0];
    const std::size_t texels = std::size_t{level.width} * level.height;
    if (texels == 0) return 3;
    bool zero = false;
    const auto look = [&](std::uint32_t alpha) {
        if (alpha >= 1 && alpha <= 254) return false;
        zero = zero || alpha == 0;
        return true;
    };
    if (texture.compressed) {
        const std::size_t blocks = std::size_t{(level.width + 3) / 4} * ((level.height + 3) / 4) * 16;
        if (level.alphaPlane.size() != texels || level.blocks.size() != blocks) return 3;
        for (std::uint8_t a : level.alphaPlane)
            if (!look(a)) return 2;
    } else {
        if (level.texels.size() != texels) return 3;
        for (std::uint32_t t : level.texels)
            if (!look(t >> 24)) return 2;
    }
    return zero ? 1 : 0;
}

MaterialSignal classifySignals(const SignalCounts& counts) {
    const auto over = [&](std::uint8_t lo, std::uint8_t hi, MaterialSignal& out) {
        int deciding = -1;
        bool conflict = false;
        std::uint64_t sum = 0;
        for (std::uint8_t kind = lo; kind <= hi; ++kind) {
            if (counts.kinds[kind] == 0) continue;
            if (deciding < 0)
                deciding = kind;
            else if (kKindClass[kind] != kKindClass[deciding])
                conflict = true;
            if (kind != 7) sum += counts.kinds[kind];
        }
        if (deciding < 0) return false;
        if (conflict) {
            out = {14, 11, 0.3f};
            return true;
        }
        float confidence = kKindConfidence[deciding];
        if (deciding != 7 && sum < counts.total) confidence *= 0.6f;
        out = {kKindClass[deciding], static_cast<std::uint8_t>(deciding), confidence};
        return true;
    };
    MaterialSignal signal;
    if (over(1, 6, signal) || over(7, 10, signal)) return signal;
    return MaterialSignal{14, 0, 0.0f};
}

std::vector<ObjectLamp> rtObjectLamps(std::uint32_t count) {
    std::vector<ObjectLamp> lamps(count);
    std::uint32_t s = 3639132858u;
    const float n = static_cast<float>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        const float z = std::clamp(1.0f - 2.0f * (fi + 0.15f + 0.7f * unitOf(s - 747796405u)) / n, -1.0f, 1.0f);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        const float angle = (fi + 0.5f * (unitOf(s) - 0.5f)) * 2.3999631f;
        lamps[i].direction = {r * core::cosf(angle), r * core::sinf(angle), z};
        s += 1495592810u;
    }
    static constexpr float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int axis = 0; axis < 6; ++axis) {
        float sum = 0.0f;
        for (ObjectLamp& lamp : lamps) {
            const auto& d = lamp.direction;
            lamp.weights[axis] = std::max(0.0f, d[0] * kAxes[axis][0] + d[1] * kAxes[axis][1] + d[2] * kAxes[axis][2]);
            sum += lamp.weights[axis];
        }
        if (sum > 0.0f)
            for (ObjectLamp& lamp : lamps) lamp.weights[axis] /= sum;
    }
    return lamps;
}

std::vector<std::array<float, 12>> expandLampCells(const std::vector<ObjectLamp>& lamps) {
    std::vector<std::array<float, 12>> cells(lamps.size());
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        cells[i].fill(0.0f);
        for (int c = 0; c < 3; ++c) cells[i][c] = lamps[i].direction[c];
        for (int w = 0; w < 6; ++w) cells[i][4 + w] = lamps[i].weights[w];
    }
    return cells;
}

std::vector<MaterialSignal> materialSignals(const Scene& scene) {
    return std::vector<MaterialSignal>(scene.pictures.size());
}

} // namespace varnel::render
