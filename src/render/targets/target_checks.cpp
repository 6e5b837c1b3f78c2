#include "render/targets/target_checks.hpp"

#include <algorithm>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Checked = core::Outcome<Done>;

std::uint16_t halfAt(std::span<const std::uint8_t> bytes, std::uint64_t index) {
    return static_cast<std::uint16_t>(bytes[index * 2] | (bytes[index * 2 + 1] << 8));
}

bool notFinite(std::uint16_t half) { return (half & 0x7C00u) == 0x7C00u; }

} // namespace

Checked checkByteCount(std::string_view name, std::uint64_t actual, std::uint64_t expected) {
    if (actual == expected) return Done{};
    std::string text(name);
    text += " has " + std::to_string(actual) + " bytes, not " + std::to_string(expected) +
            ": the target is missing or of another size";
    return Checked::failure(std::move(text));
}

Checked checkUpscalerInputs(const UpscalerCheckInputs& in) {
    const std::uint64_t n = std::uint64_t{in.width} * in.height;
    if (n == 0) return Checked::failure("the render size is zero");
    for (const Checked& sized : {checkByteCount("the colour", in.colour.size(), 8 * n),
                                 checkByteCount("the motion vectors", in.motion.size(), 4 * n),
                                 checkByteCount("the reactive mask", in.reactive.size(), n)})
        if (!sized.ok) return sized;
    if (!in.depthSound)
        return Checked::failure("the depth target is missing, or not the size and format the passes need");
    std::uint64_t lit = 0;
    bool differs = false;
    for (std::uint64_t p = 0; p < n; ++p) {
        bool light = false;
        for (std::uint64_t c = 0; c < 4; ++c) {
            const std::uint16_t h = halfAt(in.colour, p * 4 + c);
            if (notFinite(h))
                return Checked::failure("the colour has a texel that is infinite or not a number (pixel " +
                                        std::to_string(p) + ")");
            if (c < 3 && (h & 0x7FFFu) != 0) light = true;
            if (h != halfAt(in.colour, c)) differs = true;
        }
        if (light) ++lit;
    }
    if (lit * 100 < n) return Checked::failure("the colour is black: under 1 % of its pixels have any light");
    if (!differs && !in.opaqueFade) return Checked::failure("the colour is a single value over the whole picture");
    for (std::uint64_t i = 0; i < 2 * n; ++i)
        if (notFinite(halfAt(in.motion, i)))
            return Checked::failure("the motion vectors have a value that is infinite or not a number (component " +
                                    std::to_string(i) + ")");
    if (in.checkJitter) {
        if (in.jitterX == 0.0f && in.jitterY == 0.0f)
            return Checked::failure("the projection is not jittered: the offset of this frame is zero");
        const float halfX = 1.0f / static_cast<float>(in.width), halfY = 1.0f / static_cast<float>(in.height);
        const auto beyond = [](float v, float limit) { return !(v >= -limit && v <= limit); };
        if (beyond(in.jitterX, halfX) || beyond(in.jitterY, halfY))
            return Checked::failure("the jitter is beyond half a pixel");
    }
    return Done{};
}

HudCoverage hudCoverage(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    HudCoverage c;
    if (width == 0 || height == 0 || rgba.size() != std::uint64_t{width} * height * 4) return c;
    c.width = width;
    c.height = height;
    c.minX = width;
    c.minY = height;
    const std::uint32_t half = width / 2;
    const std::uint8_t* alpha = rgba.data() + 3;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x, alpha += 4) {
            const std::uint8_t a = *alpha;
            if (a == 0) continue;
            ++c.covered;
            if (a == 255) ++c.opaque;
            if (x < half)
                ++c.coveredLeft;
            else
                ++c.coveredRight;
            c.minX = std::min(c.minX, x);
            c.minY = std::min(c.minY, y);
            c.maxX = std::max(c.maxX, x);
            c.maxY = std::max(c.maxY, y);
        }
    if (c.covered == 0) c.minX = c.minY = 0;
    return c;
}

Checked checkHudTarget(const HudCoverage& c) {
    const std::uint64_t total = std::uint64_t{c.width} * c.height;
    if (total == 0) return Checked::failure("the HUD target's bytes do not match its size");
    if (c.covered == 0)
        return Checked::failure("the HUD target is empty: no pixel has any alpha (the pass did not draw, or the "
                                "target was not the one drawn into)");
    const std::string share =
        "the HUD covers " + std::to_string(c.covered) + " of " + std::to_string(total) + " pixels";
    if (c.covered * 1000 < total * 2) return Checked::failure(share + ", under 2 per mille");
    if (c.covered * 1000 > total * 400)
        return Checked::failure(share + ", over 400 per mille (a blend that went wrong)");
    if (c.coveredLeft == 0 || c.coveredRight == 0)
        return Checked::failure("the HUD covers only one half of the picture (the race HUD has panels on both sides)");
    if (c.opaque == 0) return Checked::failure("the HUD has no fully opaque pixel (the digits are opaque)");
    return Done{};
}

} // namespace varnel::render
