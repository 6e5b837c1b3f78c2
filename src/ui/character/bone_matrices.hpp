#pragma once
// The skeletal maths of the character and of the figures: a bone's rotation
// from three 16-bit angles, the matrices of every bone of one frame, the
// matrices derived from them for lighting, reflections and the flat shadow,
// and the two cursors that pick key frames of a vertex animation and of a
// shot's morph table. Every product is computed in full, products with the
// constant 0 and 1 entries included: they decide the signs of zero results.

#include "core/maths.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::ui {

using Matrix4 = core::Matrix4; // row-major, row vectors

using RotationEntry = std::array<std::uint16_t, 3>; // x, y, z; 65,536 units to the turn
using TranslationEntry = std::array<float, 4>;      // the first three used

struct CharacterSkeleton {
    std::vector<std::int16_t> parents; // -1 for none; a parent is an earlier bone
    std::vector<std::uint8_t> translationFlags;
    std::vector<std::array<float, 4>> restOffsets;
    std::vector<std::array<float, 4>> pivots;
};

// What a track gives for one frame.
struct TrackFrame {
    std::span<const RotationEntry> rotations;
    std::span<const TranslationEntry> translations;
};

struct KeyCursor {
    std::uint32_t keyIndex = 0;
    std::uint32_t counter = 0;
};

struct KeyStepResult {
    std::uint32_t firstKey = 0;
    std::uint32_t secondKey = 0;
    float firstWeight = 0.0f;
};

struct MorphCursor {
    std::uint32_t keysConsumed = 0;
    std::uint32_t state = 2; // 2 running, 1 finished
    float fraction = 0.0f;
    std::int32_t setA = 0;
    std::int32_t setB = 0;
};

struct MorphTable {
    std::array<std::int32_t, 8> keys{};
    std::array<std::int32_t, 8> sets{};
};

struct LightingAndReflection {
    Matrix4 viewed{};     // (B x V) x I
    Matrix4 reflection{}; // B x V
    Matrix4 lighting{};   // B x P
};

// A x B with all sixteen products of every entry.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);
Matrix4 identityMatrix();

// The angle word as radians in (-pi, pi].
float angleRadians(std::uint16_t word);
Matrix4 rotationFromAngles(const RotationEntry& angles);
Matrix4 translationMatrix(const std::array<float, 3>& position);

// One matrix per bone, or nothing when the skeleton's arrays and the frame do
// not agree in their counts. The second form keeps out's capacity.
std::vector<Matrix4> boneMatrices(const CharacterSkeleton& skeleton, const TrackFrame& frame, const Matrix4& root);
void boneMatricesInto(const CharacterSkeleton& skeleton, const TrackFrame& frame, const Matrix4& root,
                      std::vector<Matrix4>& out);

LightingAndReflection lightingAndReflectionMatrices(const Matrix4& bone, const Matrix4& view, const Matrix4& inner,
                                                    const Matrix4& light);

// The flat shadow: every matrix projected along direction onto the plane
// y = height, then times a and c.
std::vector<Matrix4> flattenMatrices(std::span<const Matrix4> matrices, float height,
                                     const std::array<float, 3>& direction, const Matrix4& a, const Matrix4& c);
// The same into out, keeping its capacity.
void flattenMatricesInto(std::span<const Matrix4> matrices, float height, const std::array<float, 3>& direction,
                         const Matrix4& a, const Matrix4& c, std::vector<Matrix4>& out);

// A cursor starts at {0, loop start} and is stepped once a frame from frame 0.
KeyStepResult keyStep(KeyCursor& cursor, std::span<const std::uint16_t> keys, std::uint16_t loopEnd,
                      std::uint16_t loopStart);
// False when the table cannot serve the frame.
bool morphTableStep(MorphCursor& cursor, const MorphTable& table, std::uint32_t frame);

} // namespace varnel::ui
