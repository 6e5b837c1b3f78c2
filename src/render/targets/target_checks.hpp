#pragma once
// Checks a checking run makes of every picture it draws, on the targets read
// back after the GPU finished: the inputs of the anti-aliasing resolve (sizes,
// finite values, a scene that drew something, a jittered projection) and the
// HUD target (drawn, of a sane coverage, on both halves, with opaque digits).
// Each failure is one plain sentence; nothing here throws or reads past a
// buffer of the wrong size.

#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace varnel::render {

struct UpscalerCheckInputs {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> colour;   // RGBA16F, 8 bytes a pixel, rows packed
    std::span<const std::uint8_t> motion;   // RG16F, 4 bytes a pixel
    std::span<const std::uint8_t> reactive; // R8, 1 byte a pixel
    bool depthSound = false;                // the targets passed SceneTargets::check
    bool checkJitter = false;
    float jitterX = 0.0f; // clip units: a full pixel is 2 / width
    float jitterY = 0.0f;
    // A screen fade of alpha 1 covers the whole picture: one colour over it
    // is what it should be, so the single-value test is not made.
    bool opaqueFade = false;
};

struct HudCoverage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t covered = 0; // alpha not 0
    std::uint64_t opaque = 0;  // alpha 255
    std::uint32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::uint64_t coveredLeft = 0;  // x < width / 2
    std::uint64_t coveredRight = 0; // the rest
};

core::Outcome<core::Done> checkByteCount(std::string_view name, std::uint64_t actual, std::uint64_t expected);
core::Outcome<core::Done> checkUpscalerInputs(const UpscalerCheckInputs& inputs);
// All zero when a side is 0 or the byte count is not width x height x 4.
HudCoverage hudCoverage(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
core::Outcome<core::Done> checkHudTarget(const HudCoverage& coverage);

} // namespace varnel::render
