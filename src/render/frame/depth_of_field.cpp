// The depth-of-field planes and the colour grade of a picture.
#include "render/frame/depth_of_field.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace varnel::render {

namespace {

// Turns a view's raw depth-of-field and grade words into post values. Focus distances go through
// depthMapping and depth24 to 24-bit depth, nearLevels or farLevels cuts the blur range into up to
// four steps, and depthOfFieldPlanes takes each step back to a distance and on to reversed depth.
// The grade runs apart from this: gradeFactsOf fills the facts and colourGrade blends grey and
// full colour by saturation. No state is kept between calls.
constexpr std::uint32_t kLevelOpacities[4] = {15, 31, 63, 127};
constexpr std::uint32_t kDepthLimit = 16777216; // 2^24
constexpr float kGrey[3][3] = {{38, 38, 38}, {75, 75, 75}, {15, 15, 15}};
constexpr float kColour[3][3] = {{128, 0, 0}, {0, 128, 0}, {0, 0, 128}};

// Truncated toward zero and held within 0 to 255; NaN reads as 0.
float byteOf(float x) {
    const float t = std::trunc(x);
    if (!(t >= 0.0f)) return 0.0f;
    return std::min(t, 255.0f);
}

std::string fixed(float x) {
    // The longest finite float takes 47 characters here (sign, 39 digits, point, six decimals), so
    // 64 hold it with its terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(x));
    return text;
}

} // namespace

DepthOfFieldFacts depthOfFieldFactsOf(const sim::ViewFacts& facts) {
    const sim::FlyoverFacts& f = facts.flyoverState;
    DepthOfFieldFacts out;
    out.on = f.first;
    // The words hold float bits, so they are reinterpreted, not converted: 0x3F800000 reads as
    // 1.0.
    out.zNear = std::bit_cast<float>(f.words[0]);
    out.zFar = std::bit_cast<float>(f.words[1]);
    out.nearFocus = std::bit_cast<float>(f.words[2]);
    out.farFocus = std::bit_cast<float>(f.words[3]);
    out.nearBlur = std::bit_cast<float>(f.words[4]);
    out.farBlur = std::bit_cast<float>(f.words[5]);
    return out;
}

GradeFacts gradeFactsOf(const sim::ViewFacts& facts) {
    const std::array<std::uint32_t, 8>& w = facts.otherWords;
    GradeFacts out;
    out.on = facts.otherByte;
    out.redScale = std::bit_cast<float>(w[0]);
    out.greenScale = std::bit_cast<float>(w[1]);
    out.blueScale = std::bit_cast<float>(w[2]);
    out.saturation = std::bit_cast<float>(w[3]);
    out.levelScaleDelta = std::bit_cast<float>(w[4]);
    out.levelOffsetDelta = std::bit_cast<float>(w[5]);
    out.mode = w[6];
    out.modeArgument = w[7];
    return out;
}

DepthMapping depthMapping(float zNear, float zFar) {
    DepthMapping m;
    // Solved so that zNear maps to 16777215 and zFar to 1; nearer points get larger depths. Equal
    // planes would divide by zero, so the caller checks them first.
    m.s0 = (zFar - zNear * 16777215.0f) / (zFar - zNear);
    m.s1 = zNear * 16777214.0f * zFar / (zFar - zNear);
    return m;
}

std::uint32_t depth24(const DepthMapping& m, float distance) {
    const float x = m.s1 / distance + m.s0;
    // Tested before the cast, because converting a float outside the int32 range is undefined
    // behaviour.
    if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0f) return kDepthLimit - 1;
    const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(x));
    return v >= kDepthLimit ? kDepthLimit - 1 : v;
}

float distanceOf(const DepthMapping& m, std::uint32_t depth) { return m.s1 / (static_cast<float>(depth) - m.s0); }

// Steps down from a to b in thirds as the opacity rises: 100 and 10 give thresholds 100, 70, 40
// and 10 with 15, 31, 63 and 127.
DepthLevels nearLevels(std::uint32_t a, std::uint32_t b) {
    DepthLevels out;
    const std::uint32_t step = (a - b) / 3u;
    std::int64_t t = a;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (t < 1) {
            t = 1;
            // Gives the clamped level the last opacity and ends the loop: a = 90, b = 0 finishes
            // with threshold 1 at 127.
            i = 3;
        }
        out.levels[out.count++] = {static_cast<std::uint32_t>(t), kLevelOpacities[i]};
        t -= step;
    }
    return out;
}

// Steps upward instead: 10 and 100 give 10, 40, 70 and 100. Reaching 2^24 ends the list early, so
// count may be under four.
DepthLevels farLevels(std::uint32_t a, std::uint32_t b) {
    DepthLevels out;
    if (a >= kDepthLimit) return out;
    const std::uint32_t step = (b - a) / 3u;
    std::uint32_t t = a;
    for (std::uint32_t i = 0; i < 4; ++i) {
        out.levels[out.count++] = {t, kLevelOpacities[i]};
        t += step;
        if (i + 1 < 4 && t >= kDepthLimit) break;
    }
    return out;
}

core::Outcome<DepthOfFieldPlanes> depthOfFieldPlanes(const DepthOfFieldFacts& dof, float n, float f) {
    DepthOfFieldPlanes out;
    if (dof.on == 0 || !(dof.nearBlur > 0.0f || dof.farBlur > 0.0f)) return out;
    // Negated as a whole so that a NaN plane fails too.
    if (!(dof.zNear > 0.0f && dof.zFar > dof.zNear && n > 0.0f && f > n)) {
        return core::Outcome<DepthOfFieldPlanes>::failure(
            "the depth of field has no usable planes: its projection's are " + fixed(dof.zNear) + " and " +
            fixed(dof.zFar) + ", the camera's " + fixed(n) + " and " + fixed(f));
    }
    const DepthMapping m = depthMapping(dof.zNear, dof.zFar);
    out.on = dof.on;
    const auto place = [&](const DepthLevels& levels, std::uint32_t& count, Float4& planes, Float4& alphas) {
        count = levels.count;
        for (std::uint32_t k = 0; k < levels.count; ++k) {
            // Gives 1 for a distance of n and 0 for a distance of f.
            planes[k] = n * f / (distanceOf(m, levels.levels[k].threshold) * (f - n)) - n / (f - n);
            alphas[k] = static_cast<float>(levels.levels[k].opacity) / 128.0f;
        }
    };
    if (dof.nearBlur > 0.0f) {
        place(nearLevels(depth24(m, dof.nearFocus), depth24(m, dof.nearFocus + dof.nearBlur)), out.nearCount,
              out.nearPlanes, out.nearAlphas);
    }
    if (dof.farBlur > 0.0f) {
        place(farLevels(depth24(m, dof.farFocus), depth24(m, dof.farFocus - dof.farBlur)), out.farCount, out.farPlanes,
              out.farAlphas);
    }
    return out;
}

ColourGrade colourGrade(const GradeFacts& g) {
    ColourGrade out;
    if (g.on == 0) return out;
    out.on = 1;
    out.mode = g.mode;
    out.modeArgument = g.modeArgument;
    const float c = std::max(0.0f, g.saturation);
    const float scale[3] = {g.redScale, g.greenScale, g.blueScale};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t k = 0; k < 3; ++k) {
            // At saturation 0.5 the first entry is (128 - 38) * 0.5 + 38 = 83; from 1 up the blend
            // is skipped.
            const float v = c >= 1.0f ? kColour[r][k] : byteOf((kColour[r][k] - kGrey[r][k]) * c + kGrey[r][k]);
            // The byte limit caps an entry at 255 / 128, about 1.99, however large the scale.
            out.matrixRows[r][k] = byteOf(v * scale[k]) / 128.0f;
        }
        out.matrixRows[r][3] = 0.0f;
    }
    // The bases 1 and 2 enter only when a delta is nonzero; otherwise the level fields keep their
    // defaults.
    if (g.levelScaleDelta != 0.0f || g.levelOffsetDelta != 0.0f) {
        out.levelsOn = 1;
        out.levelScale = 1.0f + g.levelScaleDelta;
        out.levelOffset = 2.0f + g.levelOffsetDelta;
    }
    return out;
}

} // namespace varnel::render
