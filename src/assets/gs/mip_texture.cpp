/*
 * Turns decoded level pictures into 32-bit texels, either whole or as a rectangle cut from every
 * level. checkExpandRectangle is the gate for the cutting functions: once it passes,
 * levelRectangle scales the rectangle down per level and levelTexels copies without further
 * checks. animatedPropVariants first builds small indexed copies, changes their palette and
 * indices, and then sends those copies through expandMipLevels, so the source levels are never
 * altered.
 */
#include "assets/gs/mip_texture.hpp"

#include "core/text.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace varnel::assets {
namespace {

using core::Done;
using core::Outcome;

// Counts whichever array the picture actually uses; comparing it with width * height shows whether
// rows can be addressed directly.
std::size_t storedValues(const Picture& p) { return p.indexed ? p.indices.size() : p.pixels.size(); }

// Halves position and size once per level, but never lets a side drop below one texel: a 64 x 16
// rectangle at (32, 0) becomes 2 x 1 at (1, 0) on level 5.
MipRectangle levelRectangle(const MipRectangle& r, std::uint32_t level) {
    return MipRectangle{r.x >> level, r.y >> level, std::max<std::uint32_t>(1, r.width >> level),
                        std::max<std::uint32_t>(1, r.height >> level)};
}

} // namespace

// The rectangle must lie inside the picture and the picture must store width * height values;
// neither is tested here.
std::vector<std::uint32_t> levelTexels(const Picture& p, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                       std::uint32_t height) {
    // Texels appended into reserved room: the level is written once, never
    // cleared first (a fresh level's clearing cost as much as its filling).
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(width) * height);
    if (p.indexed) {
        // The palette widened once, not once per texel.
        std::array<std::uint32_t, 256> widened;
        for (std::size_t e = 0; e < 256; ++e) widened[e] = widenAlpha(p.palette[e]);
        for (std::uint32_t r = 0; r < height; ++r) {
            const std::uint8_t* from = p.indices.data() + static_cast<std::size_t>(y + r) * p.width + x;
            // An 8-bit index cannot exceed 255, so the lookup in the 256 widened entries needs no
            // range check.
            std::transform(from, from + width, std::back_inserter(out), [&](std::uint8_t i) { return widened[i]; });
        }
        return out;
    }
    for (std::uint32_t r = 0; r < height; ++r) {
        const std::uint32_t* from = p.pixels.data() + static_cast<std::size_t>(y + r) * p.width + x;
        std::transform(from, from + width, std::back_inserter(out), widenAlpha);
    }
    return out;
}

MipTexture readMipTextures(const std::vector<Picture>& levels) {
    MipTexture out;
    // With no levels the result stays 0 x 0, and levels[0] is not touched.
    if (levels.empty()) return out;
    out.width = levels[0].width;
    out.height = levels[0].height;
    for (const Picture& p : levels) {
        if (storedValues(p) == static_cast<std::size_t>(p.width) * p.height) {
            out.levels.push_back(levelTexels(p, 0, 0, p.width, p.height));
        } else {
            // A level whose stored count differs from its size cannot be walked by rows, so its
            // texels come from p.texels() and are widened afterwards. The cutting functions refuse
            // such a level instead.
            std::vector<std::uint32_t> texels = p.texels();
            for (std::uint32_t& t : texels) t = widenAlpha(t);
            out.levels.push_back(std::move(texels));
        }
    }
    return out;
}

std::string rectangleText(const MipRectangle& r) {
    return std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height);
}

Outcome<Done> checkExpandRectangle(const std::vector<Picture>& levels, const MipRectangle& r) {
    const std::size_t n = levels.size();
    // Besides refusing an empty list, this bounds the shifts by level number used below and in
    // levelRectangle.
    if (n == 0 || n >= 17)
        return Outcome<Done>::failure("a texture of " + std::to_string(n) + " levels has no rectangle to expand");
    // Must be tested on the original size, because levelRectangle would raise a zero side to 1 and
    // let it through.
    if (r.width == 0 || r.height == 0) return Outcome<Done>::failure("the rectangle " + rectangleText(r) + " is empty");
    const std::uint32_t s = 1u << (n - 1);
    // The corner has to be a whole texel on every level. With 4 levels s is 8, so x = 12 is
    // refused: 12 >> 3 is 1, which stands for column 8 of level 0. The size need not divide
    // evenly.
    if (r.x % s != 0 || r.y % s != 0)
        return Outcome<Done>::failure("the rectangle " + rectangleText(r) +
                                      " has a corner off the last level's texels (" + std::to_string(s) + ")");
    for (std::uint32_t i = 0; i < n; ++i) {
        const Picture& p = levels[i];
        const std::string size = std::to_string(p.width) + " x " + std::to_string(p.height);
        // Has to hold exactly, since levelTexels computes row starts from the width alone.
        if (storedValues(p) != static_cast<std::size_t>(p.width) * p.height)
            return Outcome<Done>::failure("level " + std::to_string(i) + " holds fewer words than its " + size);
        const MipRectangle l = levelRectangle(r, i);
        // Summed in 64 bits so that a large corner plus a large size cannot wrap and appear to
        // fit.
        if (static_cast<std::uint64_t>(l.x) + l.width > p.width ||
            static_cast<std::uint64_t>(l.y) + l.height > p.height)
            return Outcome<Done>::failure("the rectangle " + rectangleText(r) + " leaves level " + std::to_string(i) +
                                          " (" + size + ")");
    }
    return Done{};
}

Outcome<MipTexture> expandMipLevels(const std::vector<Picture>& levels, std::uint32_t x, std::uint32_t y,
                                    std::uint32_t width, std::uint32_t height) {
    const MipRectangle r{x, y, width, height};
    auto checked = checkExpandRectangle(levels, r);
    if (!checked.ok) return Outcome<MipTexture>::passOn(checked);
    MipTexture out;
    out.width = width;
    out.height = height;
    for (std::uint32_t i = 0; i < levels.size(); ++i) {
        const MipRectangle l = levelRectangle(r, i);
        out.levels.push_back(levelTexels(levels[i], l.x, l.y, l.width, l.height));
    }
    return out;
}

Outcome<MipTexture> animatedPropVariants(const std::vector<Picture>& levels, std::uint32_t x, std::uint32_t y,
                                         std::uint32_t width, std::uint32_t height,
                                         const std::optional<std::vector<TexelPatch>>& patches,
                                         const std::optional<PaletteOverride>& paletteOverride) {
    const MipRectangle r{x, y, width, height};
    auto checked = checkExpandRectangle(levels, r);
    if (!checked.ok) return Outcome<MipTexture>::passOn(checked);
    // With neither variant given, the plain cut is enough, and levels that are not indexed are
    // still accepted.
    if (!patches && !paletteOverride) return expandMipLevels(levels, x, y, width, height);
    std::vector<Picture> cut;
    cut.reserve(levels.size());
    for (std::uint32_t i = 0; i < levels.size(); ++i) {
        const Picture& src = levels[i];
        if (!src.indexed)
            return Outcome<MipTexture>::failure(
                "level " + std::to_string(i) + " is not indexed: the animated props' variants are of indexed textures");
        const MipRectangle l = levelRectangle(r, i);
        Picture p;
        p.indexed = true;
        p.width = l.width;
        p.height = l.height;
        p.palette = src.palette;
        // Replaces only the first 16 palette entries of the copy; indices from 16 up keep the
        // source colours. Every level gets the same replacement.
        if (paletteOverride) std::copy(paletteOverride->begin(), paletteOverride->end(), p.palette.begin());
        p.indices.resize(static_cast<std::size_t>(l.width) * l.height);
        for (std::uint32_t row = 0; row < l.height; ++row)
            for (std::uint32_t col = 0; col < l.width; ++col)
                p.indices[static_cast<std::size_t>(row) * l.width + col] =
                    src.indices[static_cast<std::size_t>(l.y + row) * src.width + l.x + col];
        cut.push_back(std::move(p));
    }
    if (patches) {
        for (const TexelPatch& patch : *patches) {
            // Patches for levels this texture lacks are skipped, not treated as errors. Where
            // patches overlap, the later one wins.
            if (patch.level >= levels.size()) continue;
            // Texel numbers run through the full source level, so its width, not the cut's, splits
            // them. With W = 64, firstTexel = 130 and k = 3, t is 133: column 5, row 2. In an
            // 8-wide cut at (4, 2) that is index 1. W is not zero, as the check above found room
            // for at least one texel.
            const std::uint32_t W = levels[patch.level].width;
            const MipRectangle l = levelRectangle(r, patch.level);
            for (std::size_t k = 0; k < patch.indices.size(); ++k) {
                const std::uint64_t t = patch.firstTexel + static_cast<std::uint64_t>(k);
                const std::uint64_t column = t % W, row = t / W;
                if (column < l.x || row < l.y || column >= static_cast<std::uint64_t>(l.x) + l.width ||
                    row >= static_cast<std::uint64_t>(l.y) + l.height)
                    continue;
                cut[patch.level].indices[static_cast<std::size_t>((row - l.y) * l.width + (column - l.x))] =
                    patch.indices[k];
            }
        }
    }
    // The copies begin at (0, 0) and have the sizes levelRectangle yields for this width and
    // height, so the check inside passes again.
    return expandMipLevels(cut, 0, 0, width, height);
}

std::string textureKeyName(const TextureKey& key) {
    // The exponents are written out as sizes: 7 and 6 give 128x64. Any nonzero palette layout is
    // written as pl1, so keys differing only in that value share a name.
    return core::formatText("b%04X.w%u.f%u.%ux%u.p%04X.pf%u.pl%u.po%u", static_cast<unsigned>(key.baseBlock),
                            static_cast<unsigned>(key.bufferWidth), static_cast<unsigned>(key.format),
                            1u << key.widthExponent, 1u << key.heightExponent, static_cast<unsigned>(key.paletteBlock),
                            static_cast<unsigned>(key.paletteFormat), key.paletteLayout != 0 ? 1u : 0u,
                            static_cast<unsigned>(key.paletteOffset));
}

} // namespace varnel::assets
