/*
 * Skins, lights and maps a character part's vertices in a plain loop that favours a fixed order of
 * float operations over speed. eachVertex cuts the part into spans and hands out vertex numbers;
 * position or normal loads one vertex with its weights, and skin carries it through the bone
 * matrices. skinPositions, lightVertices and reflectionCoordinates are the entry points, and each
 * sizes its own output from positionsA. Nothing is kept between calls.
 */
#pragma once
// The character's skinning one vertex at a time, each vertex through the
// whole pipeline before the next: the reference the batched skinning must
// equal bit for bit.

#include "ui/character/character_skinning.hpp"

#include <cmath>
#include <limits>

namespace varnel::test::one_vertex {

using ui::Matrix4;
using ui::PartSkinInput;
using ui::SkinSpan;

struct Loaded {
    std::array<float, 3> v{};
    std::array<float, 4> weights{};
};

// Row vector times matrix, with the translation in elements 12 to 15: h = 1 applies it to a point,
// h = 0 drops it for a normal. Keep the brackets, since float addition in another order can change
// the last bit.
inline std::array<float, 4> transform(const Matrix4& m, const std::array<float, 3>& v, float h) {
    std::array<float, 4> out{};
    for (std::size_t j = 0; j < 4; ++j) out[j] = ((v[0] * m[j] + v[1] * m[4 + j]) + v[2] * m[8 + j]) + h * m[12 + j];
    return out;
}

// An unskinned span follows its first bone and ignores the weights. Otherwise four transforms are
// blended, and a bone named twice reuses its earlier result: bones {5, 5, 7, 5} need two
// transforms.
inline std::array<float, 4> skin(const SkinSpan& span, std::span<const Matrix4> matrices, const Loaded& l, float h) {
    if (span.skinned == 0) return transform(matrices[span.bones[0]], l.v, h);
    std::array<std::array<float, 4>, 4> t{};
    for (std::size_t s = 0; s < 4; ++s) {
        std::size_t earlier = s;
        for (std::size_t e = 0; e < s; ++e)
            if (span.bones[e] == span.bones[s]) {
                earlier = e;
                break;
            }
        t[s] = earlier != s ? t[earlier] : transform(matrices[span.bones[s]], l.v, h);
    }
    std::array<float, 4> out{};
    for (std::size_t j = 0; j < 4; ++j)
        out[j] = ((l.weights[0] * t[0][j] + l.weights[1] * t[1][j]) + l.weights[2] * t[2][j]) + l.weights[3] * t[3][j];
    return out;
}

// The weights stay zero when the span has none or v lies past the weight array, so the array may
// be shorter than the positions.
inline std::array<float, 4> rawWeights(const PartSkinInput& in, const SkinSpan& span, std::size_t v) {
    std::array<float, 4> w{};
    if (span.weights != 0 && v < in.weights.size())
        for (std::size_t k = 0; k < 4; ++k) w[k] = static_cast<float>(in.weights[v][k]);
    return w;
}

// Blends two poses when positionsB is filled, then applies the scale. The weights stay unscaled
// here, so all four skinned components, the fourth included, carry their sum as a factor.
inline Loaded position(const PartSkinInput& in, const SkinSpan& span, std::size_t v) {
    Loaded l;
    for (std::size_t c = 0; c < 3; ++c) {
        const float a = static_cast<float>(in.positionsA[v][c]);
        l.v[c] = in.positionsB.empty()
                     ? a * in.scale
                     : (static_cast<float>(in.positionsB[v][c]) * in.weightB + a * in.weightA) * in.scale;
    }
    l.weights = rawWeights(in, span, v);
    return l;
}

inline Loaded normal(const PartSkinInput& in, const SkinSpan& span, std::size_t v) {
    Loaded l;
    for (std::size_t c = 0; c < 3; ++c)
        l.v[c] =
            in.positionsB.empty() ? in.normalsA[v][c] : in.normalsB[v][c] * in.weightB + in.normalsA[v][c] * in.weightA;
    l.weights = rawWeights(in, span, v);
    // About 1/255, so a weight of 255 becomes 1 and normals keep their length, unlike positions.
    for (float& w : l.weights) w = w * 0.003921569f;
    return l;
}

template <class Each> void eachVertex(const PartSkinInput& in, Each&& each) {
    std::vector<SkinSpan> spans;
    ui::appendSkinSpans(in.skinGroups, static_cast<std::uint32_t>(in.positionsA.size()),
                        static_cast<std::uint16_t>(in.defaultBone), spans);
    for (const SkinSpan& span : spans)
        for (std::uint64_t v = span.first; v < span.first + span.count; ++v) each(span, static_cast<std::size_t>(v));
}

// The negated test also catches NaN. Casting such values to an integer is undefined in C++, so
// they become the smallest or largest integer by their sign bit.
inline std::int32_t toInt(float m) {
    if (!(std::fabs(m) < 2147483648.0f))
        return std::signbit(m) ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(m);
}

inline void skinPositions(const PartSkinInput& in, std::span<const Matrix4> matrices,
                          std::vector<std::array<float, 4>>& out) {
    out.resize(in.positionsA.size());
    eachVertex(
        in, [&](const SkinSpan& span, std::size_t v) { out[v] = skin(span, matrices, position(in, span, v), 1.0f); });
}

// Squares the positive normal components, weighs matrix rows 0 to 2 with them and adds row 3 as a
// constant term. Colours are clamped to 0 to 255 (0.5 gives 127), while the fourth value has 255
// as its floor: 0.5 gives 1024, 0.1 gives 255.
inline void lightVertices(const PartSkinInput& in, std::span<const Matrix4> matrices, const Matrix4& l,
                          std::vector<std::array<std::int32_t, 4>>& out) {
    out.resize(in.positionsA.size());
    eachVertex(in, [&](const SkinSpan& span, std::size_t v) {
        const std::array<float, 4> n = skin(span, matrices, normal(in, span, v), 0.0f);
        float intensity[3];
        for (std::size_t c = 0; c < 3; ++c) intensity[c] = n[c] > 0.0f ? n[c] * n[c] : 0.0f;
        for (std::size_t c = 0; c < 4; ++c) {
            const float value =
                ((intensity[0] * l[c] + intensity[1] * l[4 + c]) + intensity[2] * l[8 + c]) + 1.0f * l[12 + c];
            float m;
            if (c < 3) {
                m = 255.0f * value;
                // Written as comparisons so that a NaN fails the test and becomes 0; in the fourth
                // component the same form yields 255.
                m = m > 0.0f ? m : 0.0f;
                m = m < 255.0f ? m : 255.0f;
            } else {
                m = 2048.0f * value;
                m = m > 255.0f ? m : 255.0f;
            }
            out[v][c] = toInt(m);
        }
    });
}

// Maps a normal's x and y from -1 to 1 onto 0 to twice the half size, so a component of 0 lands on
// the middle.
inline void reflectionCoordinates(const PartSkinInput& in, std::span<const Matrix4> matrices, float halfWidth,
                                  float halfHeight, std::vector<std::array<float, 2>>& out) {
    out.resize(in.positionsA.size());
    eachVertex(in, [&](const SkinSpan& span, std::size_t v) {
        const std::array<float, 4> n = skin(span, matrices, normal(in, span, v), 0.0f);
        out[v] = {(n[0] + 1.0f) * halfWidth, (n[1] + 1.0f) * halfHeight};
    });
}

} // namespace varnel::test::one_vertex
