/*
 * Works out which texels of each texture a set of parts can sample. readCoursePropsTextures takes
 * the coordinate box of each triangle, axisTexels turns either side of it into a set of columns or
 * rows, and addDrawTexels marks where they cross in one bitmap per texture key. Errors do not stop
 * the walk: the accumulator keeps the first one, and it replaces the whole result at the end.
 */
#include "assets/course/props_textures.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::assets {

using core::Outcome;

// Marks the texels a coordinate range touches on one axis after wrapping. With size 64, the range
// 0.25 to 0.5 marks 16 to 31; 0.9 to 1.1 with wrap 0 covers positions 57 to 70 and marks 57 to 63
// and 0 to 6.
Outcome<AxisTexels> axisTexels(float minimum, float maximum, std::uint32_t size, std::uint8_t wrap, std::uint16_t first,
                               std::uint16_t second) {
    if (size == 0 || size > kMaxAxisTexels) return Outcome<AxisTexels>::failure("a texture side above 1024 texels");
    const float low = static_cast<float>(size) * minimum;
    const float high = static_cast<float>(size) * maximum;
    // The limit also keeps the casts to integers below defined.
    if (!std::isfinite(low) || !std::isfinite(high) || std::fabs(low) > kMaxTexelPosition ||
        std::fabs(high) > kMaxTexelPosition) {
        return Outcome<AxisTexels>::failure(
            "a texture coordinate that is not finite or lies too far outside its texture");
    }
    AxisTexels set;
    const auto f = static_cast<std::int64_t>(std::floor(low));
    // The upper end is exclusive, but a range of no width still touches a texel: 16 to 16 would
    // end at 15 and is raised to 16.
    const auto l = std::max(f, static_cast<std::int64_t>(std::ceil(high)) - 1);
    const auto s = static_cast<std::int64_t>(size);
    std::size_t marked = 0;
    for (std::int64_t i = f; i <= l; ++i) {
        // Once every texel is marked, further repeats add nothing, so a range spanning many
        // repeats ends early.
        if (marked == set.size() || marked == size) break;
        std::int64_t t = i;
        switch (wrap) {
            case 0:
                // The remainder of a negative number is negative in C++; adding the size brings -1
                // round to 63 for size 64.
                t = ((i % s) + s) % s;
                break;
            case 1:
                t = std::clamp<std::int64_t>(i, 0, s - 1);
                break;
            case 2:
                t = i < first ? first : (i > second ? second : i);
                break;
            case 3:
                // Here the two limits are bit masks: with 15 and 32, position 20 becomes 4 | 32 =
                // 36.
                t = (i & first) | second;
                break;
            default:
                break;
        }
        // The limits come from the draw state and may point past the texture; this keeps the bit
        // index within its size.
        t = std::clamp<std::int64_t>(t, 0, s - 1);
        if (!set.test(static_cast<std::size_t>(t))) {
            set.set(static_cast<std::size_t>(t));
            ++marked;
        }
    }
    return set;
}

void addDrawTexels(PropsTextureAccumulator& accumulator, const gs::DrawState& state, const TexelBox& box) {
    const TextureKey& key = state.texture;
    // A default key counts as no texture, so the draw is passed over without an error.
    if (key == TextureKey{}) return;
    if (state.maxLevel > 0 && !state.mipAddressesGiven && accumulator.failure.empty()) {
        accumulator.failure = "a draw that mipmaps with level addresses of its own";
    }
    if (key.widthExponent > 10 || key.heightExponent > 10) {
        if (accumulator.failure.empty()) accumulator.failure = "a texture side above 1024 texels";
        return;
    }
    auto columns = axisTexels(box.minU, box.maxU, 1u << key.widthExponent, state.wrapU, state.minU, state.maxU);
    auto rows = axisTexels(box.minV, box.maxV, 1u << key.heightExponent, state.wrapV, state.minV, state.maxV);
    if (!columns.ok || !rows.ok) {
        if (accumulator.failure.empty()) accumulator.failure = columns.ok ? rows.error : columns.error;
        return;
    }
    auto [at, added] = accumulator.uses.try_emplace(key);
    PropsTextureUse& use = at->second;
    if (added) {
        use.key = key;
        use.width = 1u << key.widthExponent;
        use.height = 1u << key.heightExponent;
        // One bit a texel, rounded up to whole 64-bit words. Later draws with the same key add to
        // this bitmap.
        use.texels.assign((std::uint64_t{use.width} * use.height + 63) / 64, 0);
    }
    std::vector<std::uint32_t> xs;
    for (std::uint32_t x = 0; x < use.width; ++x) {
        if (columns.value.test(x)) xs.push_back(x);
    }
    for (std::uint32_t y = 0; y < use.height; ++y) {
        if (!rows.value.test(y)) continue;
        for (std::uint32_t x : xs) {
            // Rows follow one another without padding: at width 64, column 5 of row 2 is bit 133,
            // which is bit 5 of word 2.
            const std::uint64_t bit = std::uint64_t{y} * use.width + x;
            use.texels[bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
    }
    use.mipLevels = std::max(use.mipLevels, state.maxLevel);
}

// Moves the bitmaps out and leaves the accumulator empty.
std::vector<PropsTextureUse> collectTextureUses(PropsTextureAccumulator& accumulator) {
    std::vector<PropsTextureUse> uses;
    uses.reserve(accumulator.uses.size());
    for (auto& [key, use] : accumulator.uses) uses.push_back(std::move(use));
    accumulator.uses.clear();
    return uses;
}

Outcome<std::vector<PropsTextureUse>> readCoursePropsTextures(std::span<const ModelPart> parts) {
    using Result = Outcome<std::vector<PropsTextureUse>>;
    PropsTextureAccumulator accumulator;
    for (const ModelPart& part : parts) {
        for (const PartDraw& draw : part.draws) {
            if (!draw.state.textured) continue;
            // Boxes are taken per triangle and not per draw, so texels lying between two distant
            // triangles are not marked. One or two left-over indices are ignored.
            for (std::uint64_t t = 0; t + 3 <= draw.indexCount; t += 3) {
                TexelBox box;
                for (std::uint64_t k = 0; k < 3; ++k) {
                    const PartVertex& v = part.vertices[part.indices[draw.firstIndex + t + k]];
                    box.minU = std::min(box.minU, v.uv[0]);
                    box.maxU = std::max(box.maxU, v.uv[0]);
                    box.minV = std::min(box.minV, v.uv[1]);
                    box.maxV = std::max(box.maxV, v.uv[1]);
                }
                addDrawTexels(accumulator, draw.state, box);
            }
        }
    }
    if (!accumulator.failure.empty()) return Result::failure("course props textures: " + accumulator.failure);
    return collectTextureUses(accumulator);
}

} // namespace varnel::assets
