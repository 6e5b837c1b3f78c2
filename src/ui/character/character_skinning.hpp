#pragma once
// The character's skinning on the processor: per vertex the skinned
// position, the lit colour or the reflection coordinates of a part, in the
// order of operations the GPU skin pass computes too, so that both give the
// same bits. The work goes span by span, and within a span in batches of up
// to 128 vertices held as separate arrays of x, y, z, w and weights, four
// vertices a step; a batch gives the bits one vertex at a time would.

#include "ui/character/bone_matrices.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::ui {

struct SkinGroupRecord {
    std::array<std::int16_t, 4> bones{}; // -1 for an empty slot
    std::uint32_t count = 0;
};

// One part's inputs. Blending is on when positionsB is not empty; it then
// applies to the normals too. The vertex count is positionsA's.
struct PartSkinInput {
    std::span<const std::array<std::int16_t, 3>> positionsA;
    std::span<const std::array<std::int16_t, 3>> positionsB;
    std::span<const std::array<float, 3>> normalsA;
    std::span<const std::array<float, 3>> normalsB;
    float weightA = 1.0f;
    float weightB = 0.0f;
    float scale = 1.0f;
    std::span<const SkinGroupRecord> skinGroups;
    std::span<const std::array<std::uint8_t, 4>> weights;
    std::int16_t defaultBone = 0;
};

struct SkinSpan {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::array<std::uint16_t, 4> bones{};
    std::uint8_t skinned = 0;
    std::uint8_t weights = 0;
};

inline constexpr std::size_t kSkinBatch = 128;

// The spans of a part: one per skin group, one more for vertices after the
// last group (no weights), or one rigid span by the default bone.
void appendSkinSpans(std::span<const SkinGroupRecord> groups, std::uint32_t vertexCount, std::uint16_t defaultBone,
                     std::vector<SkinSpan>& spans);

// Each resizes out to the vertex count (keeping its capacity) and fills it.
void skinPositions(const PartSkinInput& input, std::span<const Matrix4> matrices,
                   std::vector<std::array<float, 4>>& out);
void lightVertices(const PartSkinInput& input, std::span<const Matrix4> matrices, const Matrix4& lightColours,
                   std::vector<std::array<std::int32_t, 4>>& out);
void reflectionCoordinates(const PartSkinInput& input, std::span<const Matrix4> matrices, float halfWidth,
                           float halfHeight, std::vector<std::array<float, 2>>& out);

} // namespace varnel::ui
