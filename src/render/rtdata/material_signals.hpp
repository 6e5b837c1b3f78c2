#pragma once
// What each texture of the scene shows, judged from how its draws are made:
// a material class, the deciding kind of evidence and a confidence. Also the
// fixed set of lamp directions of the ray-traced object lighting.

#include "render/scene/material_keys.hpp"
#include "render/scene/scene.hpp"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel::render {

// The confidence a kind of evidence gives (0.0 for kind 0 and above 12).
float signalKindConfidence(std::uint8_t kind);

// The class a kind of evidence points to (mixed for kind 0 and above 12).
std::uint8_t signalKindClass(std::uint8_t kind);

// Per texture: one counter per kind 0 to 12, and the draws counted.
struct SignalCounts {
    std::array<std::uint32_t, 13> kinds{};
    std::uint32_t total = 0;
};

// A texture's alpha: 0 opaque, 1 a cut-out (alpha 0 or 255 only), 2 some
// alpha between, 3 unreadable.
std::uint8_t textureAlphaClass(const SceneTexture& texture);

// The signal of one texture's counts: kinds 1 to 6 first, then 7 to 10.
MaterialSignal classifySignals(const SignalCounts& counts);

// One lamp of the object lighting: a unit direction and its weights toward
// +x, -x, +y, -y, +z and -z.
struct ObjectLamp {
    std::array<float, 3> direction;
    std::array<float, 6> weights;
};

// n directions of a jittered spherical Fibonacci set, weights normalised per axis.
std::vector<ObjectLamp> rtObjectLamps(std::uint32_t count);

// Each lamp as the GPU reads it: x, y, z, 0, the six weights, 0, 0.
std::vector<std::array<float, 12>> expandLampCells(const std::vector<ObjectLamp>& lamps);

// One signal per texture of the scene, in table order, from how the scene's
// draws use it: the course, sky, props, lamps, cars and scenery types, then
// every animation variant signalling as its base. A draw state naming a
// texture outside the table breaks the contract.
std::vector<MaterialSignal> materialSignals(const Scene& scene);

} // namespace varnel::render
