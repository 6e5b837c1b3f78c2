#pragma once
// The picture's post values from the view's facts: the game's depth of
// field (focus distances and blur lengths over its 24-bit depth) as up to
// four planes of the renderer's reversed depth on each side, and the
// game's colour controls as a 3x3 colour matrix.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "sim/facts/frame_facts.hpp"

#include <cstdint>
#include <vector>

namespace varnel::render {

struct DepthOfFieldFacts {
    std::uint8_t on = 0;
    float zNear = 0.0f;
    float zFar = 0.0f;
    float nearFocus = 0.0f;
    float farFocus = 0.0f;
    float nearBlur = 0.0f;
    float farBlur = 0.0f;
};

struct GradeFacts {
    std::uint8_t on = 0;
    float redScale = 0.0f;
    float greenScale = 0.0f;
    float blueScale = 0.0f;
    float saturation = 0.0f;
    float levelScaleDelta = 0.0f;
    float levelOffsetDelta = 0.0f;
    std::uint32_t mode = 0;
    std::uint32_t modeArgument = 0;
};

// The view's records read by position.
DepthOfFieldFacts depthOfFieldFactsOf(const sim::ViewFacts& facts);
GradeFacts gradeFactsOf(const sim::ViewFacts& facts);

// The game's depth d = s0 + s1 / distance.
struct DepthMapping {
    float s0 = 0.0f;
    float s1 = 0.0f;
};
DepthMapping depthMapping(float zNear, float zFar);
std::uint32_t depth24(const DepthMapping& m, float distance);
float distanceOf(const DepthMapping& m, std::uint32_t depth);

struct DepthLevel {
    std::uint32_t threshold = 0;
    std::uint32_t opacity = 0;
};
struct DepthLevels {
    std::array<DepthLevel, 4> levels{};
    std::uint32_t count = 0;
};
DepthLevels nearLevels(std::uint32_t a, std::uint32_t b);
DepthLevels farLevels(std::uint32_t a, std::uint32_t b);

// `cameraNear` and `cameraFar` are the view camera's planes.
core::Outcome<DepthOfFieldPlanes> depthOfFieldPlanes(const DepthOfFieldFacts& dof, float cameraNear, float cameraFar);
ColourGrade colourGrade(const GradeFacts& grade);

} // namespace varnel::render
