// The texture crop: which rectangle of each texture the scene's draws can
// sample, and the texture table cut (and the course's textures expanded) to it.

#include "render/scene/texture_crop.hpp"

#include "assets/gs/mip_texture.hpp"
#include "render/scene/scene_stages.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace varnel::render {

using core::Outcome;

namespace {

// Indexed by the reason number, so the order must match KeepWholeReason in the header. describe()
// reads the table directly for reasons 0 to 7.
constexpr const char* kLabels[8] = {"no sampler",
                                    "a sampler outside the meshes, glares and strips",
                                    "coordinates shifted at run time",
                                    "region repeat",
                                    "a repeat past an edge",
                                    "a size that is not a power of two",
                                    "the rectangle is the whole",
                                    "a repeat (texture filtering)"};

// A range starts as minimum +infinity and maximum -infinity, so the first coordinate replaces
// both. A range that met no coordinate stays backwards, which cropAxis recognises and answers with
// the whole axis.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// What the draws met so far ask of one texture: the union of their ranges in level 0 texels, per
// axis. Once keptWhole is set, the ranges no longer matter to the result.
struct TextureSampling {
    double uMin = kInfinity, uMax = -kInfinity;
    bool uRepeat = false;
    double vMin = kInfinity, vMax = -kInfinity;
    bool vRepeat = false;
    bool sampled = false;
    std::uint8_t reason = 0;
    bool keptWhole = false;
};

// Bounds taken in either order: a region stated backwards clamps to the
// span between its two bounds.
double clampInto(double v, double a, double b) {
    const double lo = std::min(a, b), hi = std::max(a, b);
    return std::min(std::max(v, lo), hi);
}

// A power of two has a single bit set, so v & (v - 1) clears it to zero: 64 & 63 is 0, but 96 & 95
// is 64. Zero is excluded explicitly, as it would pass the bit test.
bool powerOfTwo(std::uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Collects sampled ranges over all the walks into samplings_, then turns each entry into a crop.
// It keeps a reference to the scene, which must outlive it and hold its pictures unchanged while
// plan() runs.
class CropPlanner {
public:
    CropPlanner(const Scene& scene, bool filtering)
        : scene_(scene), filtering_(filtering), samplings_(scene.pictures.size()) {}

    // The crops come last because any draw can still widen a range or rule a cut out. The order of
    // the walks also settles the reported reason: the first one found for a texture stays, so one
    // from a mesh draw wins over one from outsideSamplers.
    std::vector<TextureCrop> plan() {
        for (const auto& block : scene_.blockPasses)
            for (const CoursePass& pass : block) walkPass(pass);
        for (const CoursePass& pass : scene_.skyPasses) walkPass(pass);
        for (const CoursePass& pass : scene_.propParts) walkPass(pass);
        for (const CarSet& set : scene_.carSets) {
            for (const auto& level : set.levels)
                for (const CarDraw& draw : level) walkPass(draw.pass);
            walkPass(set.shadow);
        }
        for (const SceneryType& type : scene_.sceneryTypes)
            for (const PartDraws& part : type.draws) walkPass(part.pass);
        for (const auto& model : scene_.menuModels)
            for (const PartDraws& part : model) walkPass(part.pass);
        walkLamps();
        outsideSamplers();
        std::vector<TextureCrop> crops(samplings_.size());
        for (std::size_t t = 0; t < samplings_.size(); ++t) crops[t] = cropOf(t);
        return crops;
    }

private:
    // Resolves a draw state index to a picture index. An unset state, a state past the table and a
    // texture past the picture table all come back as kNone, so callers have one case to test.
    std::uint32_t textureOfState(std::uint32_t state) const {
        if (state == kNone || state >= scene_.drawStates.size()) return kNone;
        const std::uint32_t texture = scene_.drawStates[state].texture;
        return texture < scene_.pictures.size() ? texture : kNone;
    }

    void keepWhole(std::uint32_t texture, std::uint8_t reason) {
        // The first reason is final; later calls for the same texture return here without changing
        // it.
        if (texture == kNone || texture >= samplings_.size() || samplings_[texture].keptWhole) return;
        samplings_[texture].reason = reason;
        samplings_[texture].keptWhole = true;
    }
    void keepWholeState(std::uint32_t state, std::uint8_t reason) { keepWhole(textureOfState(state), reason); }

    // Adds one draw's range on one axis to the texture's union, after applying the wrap mode. lo
    // and hi arrive as fractions of the texture and become texels: 0.25 to 1.5 on a size of 64 is
    // 16 to 96.
    void mergeAxis(std::uint32_t texture, bool uAxis, std::uint8_t mode, double lo, double hi, std::uint32_t size,
                   std::uint16_t regionMin, std::uint16_t regionMax) {
        TextureSampling& s = samplings_[texture];
        lo *= size;
        hi *= size;
        switch (mode) {
            case 0:
                // A repeating range that leaves the texture comes back in at the opposite edge,
                // which a single rectangle cannot follow. Touching the edge is allowed: hi equal
                // to size passes.
                if (lo < 0.0 || hi > size) {
                    keepWhole(texture, 4);
                    return;
                }
                // With filtering on, a repeating axis keeps the texture whole even when its range
                // lies inside.
                if (filtering_) {
                    keepWhole(texture, 7);
                    return;
                }
                (uAxis ? s.uRepeat : s.vRepeat) = true;
                break;
            case 1:
                // Clamped coordinates read the edge texels, so -32 to 96 on a size of 64 counts as
                // 0 to 64.
                lo = clampInto(lo, 0.0, size);
                hi = clampInto(hi, 0.0, size);
                break;
            case 2:
                // The region bounds are whole texel numbers, and the half moves them to texel
                // centres: a region of 16 to 47 limits the range to 16.5 to 47.5.
                lo = clampInto(lo, regionMin + 0.5, regionMax + 0.5);
                hi = clampInto(hi, regionMin + 0.5, regionMax + 0.5);
                break;
            case 3:
                keepWhole(texture, 3);
                return;
            default:
                break;
        }
        double& mn = uAxis ? s.uMin : s.vMin;
        double& mx = uAxis ? s.uMax : s.vMax;
        mn = std::min(mn, lo);
        mx = std::max(mx, hi);
    }

    // Enters a coordinate rectangle for the texture behind a draw state, scaled by that texture's
    // level 0 size. U is merged before V, so when both axes rule out a cut, the reason from U is
    // the one kept.
    void noteSampledRange(std::uint32_t state, double uMin, double uMax, double vMin, double vMax) {
        const std::uint32_t texture = textureOfState(state);
        if (texture == kNone || scene_.pictures[texture].levels.empty()) return;
        const DrawState& d = scene_.drawStates[state];
        const SceneTextureLevel& level0 = scene_.pictures[texture].levels[0];
        // Set only past the check for empty levels; cropOf relies on this when it reads levels[0]
        // of a sampled texture.
        samplings_[texture].sampled = true;
        mergeAxis(texture, true, d.wrapU, uMin, uMax, level0.width, d.regionMinU, d.regionMaxU);
        mergeAxis(texture, false, d.wrapV, vMin, vMax, level0.height, d.regionMinV, d.regionMaxV);
    }

    void walkPass(const CoursePass& pass) {
        if (pass.mesh >= scene_.meshes.size()) return;
        const SceneMesh& mesh = scene_.meshes[pass.mesh];
        for (const PassDraw& draw : pass.draws) {
            // Coordinates of these draws are moved at run time, so the ones in the mesh do not
            // bound what is sampled.
            if (draw.windowGlass != 0) {
                keepWholeState(draw.drawState, 2);
                continue;
            }
            if (textureOfState(draw.drawState) == kNone) continue;
            // Cuts the draw's index range to the buffer. With 100 indices, a draw from 90 for 30
            // reads 10; a start past the end becomes 100 and leaves a length of 0.
            const std::size_t start = std::min<std::size_t>(draw.firstIndex, mesh.indices.size());
            const std::size_t length = std::min<std::size_t>(mesh.indices.size() - start, draw.indexCount);
            if (length == 0) continue;
            double uMin = kInfinity, uMax = -kInfinity, vMin = kInfinity, vMax = -kInfinity;
            for (std::size_t k = start; k < start + length; ++k) {
                const std::uint32_t v = mesh.indices[k];
                // Indices past the vertices are left out. If that removes all of them, the range
                // stays backwards.
                if (v >= mesh.vertices.size()) continue;
                const auto& uv = mesh.vertices[v].uv;
                uMin = std::min(uMin, double{uv[0]});
                uMax = std::max(uMax, double{uv[0]});
                vMin = std::min(vMin, double{uv[1]});
                vMax = std::max(vMax, double{uv[1]});
            }
            noteSampledRange(draw.drawState, uMin, uMax, vMin, vMax);
        }
    }

    // Glares and strips carry their own coordinates instead of pointing into the scene's meshes,
    // so walkPass does not reach them.
    void walkLamps() {
        for (const BlockLamps& lamps : scene_.blockLamps) {
            for (const CourseGlare& glare : lamps.glares) {
                const auto& r = glare.textureRect;
                // The rectangle's two corners may come in either order, as with a mirrored
                // picture, so each axis is sorted first.
                noteSampledRange(glare.drawState, std::min(r[0], r[2]), std::max(r[0], r[2]), std::min(r[1], r[3]),
                                 std::max(r[1], r[3]));
            }
            for (const BlinkingStrip& strip : lamps.blinkingStrips) {
                if (strip.indices.empty()) continue;
                double uMin = kInfinity, uMax = -kInfinity, vMin = kInfinity, vMax = -kInfinity;
                for (std::uint32_t v : strip.indices) {
                    if (v >= strip.vertices.size()) continue;
                    const auto& uv = strip.vertices[v].uv;
                    uMin = std::min(uMin, double{uv[0]});
                    uMax = std::max(uMax, double{uv[0]});
                    vMin = std::min(vMin, double{uv[1]});
                    vMax = std::max(vMax, double{uv[1]});
                }
                noteSampledRange(strip.drawState, uMin, uMax, vMin, vMax);
            }
        }
    }

    // Marks textures that are read by something other than the walked passes, where no coordinates
    // are at hand to bound a rectangle. Each group is marked only when the scene contains what
    // uses it, so an unused map does not get reason 1 here.
    void outsideSamplers() {
        const Scene& s = scene_;
        if (!s.carSets.empty() || !s.sceneryTypes.empty() || !s.menuModels.empty()) {
            keepWhole(s.reflectionSky, 1);
            for (std::uint32_t strip : s.reflectionStrips) keepWhole(strip, 1);
            if (s.menusMapsPresent) {
                keepWhole(s.menusCarsMap, 1);
                keepWhole(s.menusEnginesMap, 1);
            }
            if (s.menusAwardsMapPresent) keepWhole(s.menusAwardsMap, 1);
        }
        if (!s.carSets.empty()) {
            for (std::uint32_t state : s.smokeStates) keepWholeState(state, 1);
            keepWholeState(s.lampGlowState, 1);
            keepWholeState(s.lightTrailState, 1);
            keepWholeState(s.sparkState, 1);
        }
        if (s.characterPresent) {
            for (const CharacterPartDrawStates& part : s.characterParts) {
                keepWholeState(part.drawState, 1);
                keepWholeState(part.secondDrawState, 1);
                keepWholeState(part.reflectionDrawState, 1);
            }
            keepWholeState(s.characterShadowDrawState, 1);
        }
        if (s.menusFloorTile.present) {
            keepWholeState(s.menusFloorTile.drawState, 1);
            if (s.menusPlatform.present) keepWholeState(s.menusPlatform.drawState, 1);
        }
        if (s.sweepPicturePresent) {
            keepWhole(s.sweepPicture, 1);
            keepWholeState(s.sweepState, 1);
            for (const auto& car : s.carSweeps)
                for (const SweepDraw& sweep : car)
                    for (const PassDraw& d : sweep.pass.draws) keepWholeState(d.drawState, 1);
            for (const auto& model : s.menuModelSweeps)
                for (const CoursePass& pass : model)
                    for (const PassDraw& d : pass.draws) keepWholeState(d.drawState, 1);
        }
    }

    // Decides in order: a recorded reason, no sampler at all, a size that is not a power of two,
    // then the cut itself. The size test must precede cropAxis, whose lengths stay powers of two
    // only if the size is one.
    TextureCrop cropOf(std::size_t t) const {
        const TextureSampling& s = samplings_[t];
        TextureCrop crop;
        if (s.keptWhole) {
            crop.reason = s.reason;
            return crop;
        }
        // The default crop already says this: not cut, reason 0.
        if (!s.sampled) return crop;
        const SceneTexture& texture = scene_.pictures[t];
        const std::uint32_t w = texture.levels[0].width, h = texture.levels[0].height;
        if (!powerOfTwo(w) || !powerOfTwo(h)) {
            crop.reason = 5;
            return crop;
        }
        const auto n = static_cast<std::uint32_t>(texture.levels.size());
        const AxisCut u = cropAxis(s.uMin, s.uMax, s.uRepeat, w, n);
        const AxisCut v = cropAxis(s.vMin, s.vMax, s.vRepeat, h, n);
        // Both axes must come out full to count as whole. If just one is shortened, the texture is
        // still cut and the other axis keeps offset 0 and its full length.
        if (u.length == w && v.length == h) {
            crop.reason = 6;
            return crop;
        }
        crop.x = u.offset, crop.width = u.length, crop.y = v.offset, crop.height = v.length;
        crop.cut = true;
        return crop;
    }

    const Scene& scene_;
    bool filtering_;
    // One entry per picture, under the same index.
    std::vector<TextureSampling> samplings_;
};

// RGBA8 size of the full mip chain, worked out from level 0 by halving. It needs no texels, so it
// also holds for indexed textures before they are expanded. 64 x 32 with 3 levels gives 8192 +
// 2048 + 512 = 10752 bytes. Levels from 32 on count as 1 x 1, because shifting a 32-bit value that
// far is undefined.
std::uint64_t wholeBytesOf(const SceneTexture& texture) {
    if (texture.levels.empty()) return 0;
    const std::uint32_t w = texture.levels[0].width, h = texture.levels[0].height;
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < texture.levels.size(); ++i)
        bytes += std::uint64_t{std::max<std::uint32_t>(1, i < 32 ? h >> i : 0)} *
                 std::max<std::uint32_t>(1, i < 32 ? w >> i : 0) * 4;
    return bytes;
}

// Adds up the levels' recorded sizes at 4 bytes per texel, so after a crop it gives the reduced
// size.
std::uint64_t bytesOf(const SceneTexture& texture) {
    std::uint64_t bytes = 0;
    for (const SceneTextureLevel& level : texture.levels) bytes += std::uint64_t{level.width} * level.height * 4;
    return bytes;
}

} // namespace

const char* keepWholeLabel(std::uint8_t reason) { return reason < 8 ? kLabels[reason] : "?"; }

// One and a half texels of the smallest level, measured in level 0 texels: with 3 levels, 1.5 * 4
// = 6.
double cropMargin(std::uint32_t levels) { return 1.5 * std::ldexp(1.0, static_cast<int>(levels) - 1); }

// Widens a texel range by the margin, rounds it out to blocks of the smallest level's texel, and
// grows it to a power of two. Size 256, 3 levels and a range of 100 to 120: the block is 4, the
// widened range 92 to 128, the length 64, so the cut is {92, 64}.
AxisCut cropAxis(double lo, double hi, bool repeat, std::uint32_t size, std::uint32_t levels) {
    const std::uint32_t shift = levels == 0 ? 0 : std::min<std::uint32_t>(levels - 1, 31);
    const std::uint64_t block = std::uint64_t{1} << shift;
    // Falls back to the whole axis when the last level is finer than one texel of this axis, or
    // when the range is backwards or not finite.
    if (size < block || lo > hi || !std::isfinite(lo) || !std::isfinite(hi)) return {0, size};
    const double fb = static_cast<double>(block);
    const double a = std::floor((lo - 1.5 * fb) / fb) * fb;
    const double b = std::ceil((hi + 1.5 * fb) / fb) * fb;
    // The margin of a repeating axis would take texels from the opposite edge, which the cut does
    // not hold.
    if (repeat && (a < 0.0 || b > size)) return {0, size};
    const auto start = static_cast<std::uint64_t>(std::max(a, 0.0));
    const auto end = static_cast<std::uint64_t>(std::min(b, static_cast<double>(size)));
    // Doubling from one block keeps the length a multiple of the block, so it halves exactly down
    // to the last level. The min in the loop's condition stops the unsigned subtraction from
    // wrapping when start lies past end.
    std::uint64_t length = block;
    while (length < end - std::min(start, end)) length *= 2;
    length = std::min<std::uint64_t>(length, size);
    // Moves the cut back when the grown length would run over the edge. For 240 to 250 of 256 with
    // 3 levels, start is 232 and the length 32, so the offset becomes 224. With a power of two
    // size it is still a multiple of the block.
    const std::uint64_t offset = std::min<std::uint64_t>(start, size - length);
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

std::vector<TextureCrop> planTextureCrop(const Scene& scene, bool textureFiltering) {
    return CropPlanner(scene, textureFiltering).plan();
}

// Copies the crop rectangle out of each level, with offset and size shifted down by the level
// number. That is exact because cropAxis aligns both to the last level: x 92 and width 64 become
// 23 and 16 at level 2. Levels that hold texels must hold exactly width x height of them, which
// sceneTextures checks first.
SceneTexture cropTextureLevels(const SceneTexture& texture, const TextureCrop& crop) {
    SceneTexture out;
    for (std::size_t i = 0; i < texture.levels.size(); ++i) {
        const SceneTextureLevel& old = texture.levels[i];
        const std::uint32_t s = i < 32 ? static_cast<std::uint32_t>(i) : 31;
        SceneTextureLevel level;
        level.width = std::max<std::uint32_t>(1, crop.width >> s);
        level.height = std::max<std::uint32_t>(1, crop.height >> s);
        // A level without texels gets its new size and stays empty.
        if (!old.texels.empty()) {
            level.texels.reserve(std::size_t{level.width} * level.height);
            for (std::uint32_t j = 0; j < level.height; ++j) {
                const std::size_t row = std::size_t{(crop.y >> s) + j} * old.width + (crop.x >> s);
                level.texels.insert(level.texels.end(), old.texels.begin() + static_cast<std::ptrdiff_t>(row),
                                    old.texels.begin() + static_cast<std::ptrdiff_t>(row + level.width));
            }
        }
        out.levels.push_back(std::move(level));
    }
    // Origin and whole size are kept in level 0 texels, so that coordinates made for the whole
    // texture can still be related to the cut one.
    out.cropX = crop.x;
    out.cropY = crop.y;
    out.wholeWidth = texture.levels.empty() ? 0 : texture.levels[0].width;
    out.wholeHeight = texture.levels.empty() ? 0 : texture.levels[0].height;
    return out;
}

std::string TextureCropReport::describe() const {
    constexpr double kMegabyte = 1.0 / 1048576.0;
    char buffer[600];
    int used =
        std::snprintf(buffer, sizeof(buffer),
                      "textures cut to what their draws sample: %zu; course %.1f MB of %.1f whole, others %.1f "
                      "MB of %.1f; kept whole:",
                      static_cast<std::size_t>(texturesCut), static_cast<double>(courseBytes) * kMegabyte,
                      static_cast<double>(courseWholeBytes) * kMegabyte, static_cast<double>(othersBytes) * kMegabyte,
                      static_cast<double>(othersWholeBytes) * kMegabyte);
    // snprintf returns the length it wanted, which can exceed the buffer. This brings it back to
    // what was written: 700 becomes 599, and a failure becomes 0.
    auto length = [&] { return used < 0 ? 0 : std::min<int>(used, static_cast<int>(sizeof(buffer)) - 1); };
    for (std::size_t r = 0; r < 8; ++r) {
        if (keptWhole[r] == 0) continue;
        // Stops once the buffer is full, so a long report ends early instead of writing past it.
        if (!(length() > 0 && length() < 600 - 1)) break;
        const int at = length();
        const int more = std::snprintf(buffer + at, sizeof(buffer) - static_cast<std::size_t>(at), " %zu (%.1f MB) %s;",
                                       static_cast<std::size_t>(keptWhole[r]),
                                       static_cast<double>(keptWholeBytes[r]) * kMegabyte, kLabels[r]);
        used = at + (more < 0 ? 0 : more);
    }
    // sceneTextures leaves these two counters at zero, so this part appears only if they are
    // filled in elsewhere.
    if (animatedVariants != 0 && length() < 600 - 1) {
        const int at = length();
        const int more = std::snprintf(
            buffer + at, sizeof(buffer) - static_cast<std::size_t>(at), " animated variants: %zu textures, %.1f MB;",
            static_cast<std::size_t>(animatedVariants), static_cast<double>(animatedVariantBytes) * kMegabyte);
        used = at + (more < 0 ? 0 : more);
    }
    return std::string(buffer, static_cast<std::size_t>(length()));
}

// Checks the whole list of indexed textures, plans the crops, then rewrites the table in place. A
// failure in the list leaves the scene untouched; one in the later loop leaves the textures before
// it already replaced.
Outcome<TextureCropReport> sceneTextures(Scene& scene, std::span<const IndexedTexture> list, bool textureFiltering) {
    using Result = Outcome<TextureCropReport>;
    const std::size_t count = scene.pictures.size();
    // Maps a picture index to its indexed levels, null for the rest. The pointers are borrowed
    // from the list's owner, who must keep the levels alive during the call.
    std::vector<const std::vector<assets::Picture>*> pictures(count, nullptr);
    for (const IndexedTexture& entry : list) {
        const std::string index = std::to_string(entry.textureIndex);
        if (entry.textureIndex >= count || entry.levelPictures == nullptr)
            return Result::failure("indexed texture " + index + ": the scene has " + std::to_string(count) +
                                   " textures");
        const SceneTexture& texture = scene.pictures[entry.textureIndex];
        const std::vector<assets::Picture>& levels = *entry.levelPictures;
        // A non-null slot means the index was already named. The level counts are compared before
        // the loop, which then indexes both lists by the same i.
        bool fits = texture.levels.size() == levels.size() && pictures[entry.textureIndex] == nullptr;
        for (std::size_t i = 0; fits && i < levels.size(); ++i)
            fits = texture.levels[i].texels.empty() && texture.levels[i].width == levels[i].width &&
                   texture.levels[i].height == levels[i].height;
        if (!fits)
            return Result::failure("indexed texture " + index +
                                   ": the scene's texture there is not its levels' sizes without texels (or it is "
                                   "named twice)");
        pictures[entry.textureIndex] = &levels;
    }
    // Must precede the loop below: the coordinates are scaled by the uncut level 0 sizes.
    const std::vector<TextureCrop> plan = planTextureCrop(scene, textureFiltering);
    TextureCropReport report;
    for (std::size_t p = 0; p < count; ++p) {
        SceneTexture& texture = scene.pictures[p];
        const std::uint64_t wholeBytes = wholeBytesOf(texture);
        const TextureCrop& crop = plan[p];
        // Copied now because the texture, and its level sizes with it, is replaced further down.
        const std::uint32_t w0 = texture.levels.empty() ? 0 : texture.levels[0].width;
        const std::uint32_t h0 = texture.levels.empty() ? 0 : texture.levels[0].height;
        if (pictures[p] != nullptr && !texture.levels.empty()) {
            // An uncut texture is expanded through the same call, with a rectangle covering all of
            // level 0. Its crop has width and height 0 and cannot be used directly.
            const TextureCrop rect = crop.cut ? crop : TextureCrop{0, 0, w0, h0, false, 0};
            auto expanded = assets::expandMipLevels(*pictures[p], rect.x, rect.y, rect.width, rect.height);
            if (!expanded.ok) return Result::wrap("texture " + std::to_string(p), expanded);
            texture = textureFromLevels(std::move(expanded.value));
            // The texture was built anew from the expanded levels, so the crop's origin and the
            // whole size have to be written again.
            if (crop.cut) {
                texture.cropX = crop.x;
                texture.cropY = crop.y;
                texture.wholeWidth = w0;
                texture.wholeHeight = h0;
            }
        } else if (crop.cut) {
            // Rows are read by the level's size: every level must hold exactly that many texels.
            for (std::size_t i = 0; i < texture.levels.size(); ++i) {
                const SceneTextureLevel& level = texture.levels[i];
                if (level.texels.empty()) continue;
                if (level.texels.size() != std::uint64_t{level.width} * level.height)
                    return Result::failure("texture " + std::to_string(p) + ": level " + std::to_string(i) + " holds " +
                                           std::to_string(level.texels.size()) + " texels, not its " +
                                           std::to_string(level.width) + " x " + std::to_string(level.height));
            }
            texture = cropTextureLevels(texture, crop);
        }
        const std::uint64_t bytes = bytesOf(texture);
        if (pictures[p] != nullptr) {
            report.courseWholeBytes += wholeBytes;
            report.courseBytes += bytes;
        } else {
            report.othersWholeBytes += wholeBytes;
            report.othersBytes += bytes;
        }
        if (crop.cut) {
            ++report.texturesCut;
        } else {
            // Also counts textures that no draw samples, under reason 0. The reasons cropOf hands
            // out run from 0 to 7, within the report's arrays.
            ++report.keptWhole[crop.reason];
            report.keptWholeBytes[crop.reason] += wholeBytes;
        }
    }
    return report;
}

} // namespace varnel::render
