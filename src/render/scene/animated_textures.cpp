// Animated textures: course draws split where they start or stop reading one
// of the props' patches, a texture per variant a split draw samples, and a
// chain of draw states per (draw state, patch) that frames choose from.

#include "render/scene/animated_textures.hpp"

#include "assets/gs/mip_texture.hpp"
#include "render/scene/scene_stages.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace varnel::render {

using core::Done;
using core::Outcome;

// Gives course draws that read a props patch draw states of their own, and picks the one a frame
// shows. Animator::run walks the course twice: first it cuts each draw into runs by the patch they
// read and gathers the area read, then it replaces the draws and builds a chain for each patched
// run. The order matters, because variant textures are cropped to the gathered area, which must be
// complete by then. choose finds a chain by binary search, so chains must stay sorted by
// drawState; slot 0 and states without a chain give the base state back.
std::uint32_t SceneAnimation::choose(std::uint32_t drawState, std::uint32_t small, std::uint32_t big) const {
    const auto at = std::lower_bound(chains.begin(), chains.end(), drawState,
                                     [](const AnimationChain& c, std::uint32_t d) { return c.drawState < d; });
    if (at == chains.end() || at->drawState != drawState) return drawState;
    if (small > 8 || big > 14)
        core::contractViolated(
            "SceneAnimation::choose: the choice is outside the game's chains (buildFrame refuses such facts)");
    const std::uint32_t slot = at->big ? big : small;
    if (slot == 0) return at->drawState;
    return variants[at->first + slot - 1];
}

namespace {

// What the props change in one course texture, indexed by patch 0 or 1. Rectangles are compared
// with the area a triangle reads, while whole[g] makes any use of the texture count as reading
// patch g, wherever it samples.
struct PatchRegions {
    std::array<std::vector<assets::TexelBounds>, 2> rectangles;
    std::array<bool, 2> whole{};
    bool any = false;
};

// The limits start inverted, so the first triangle's box replaces them. The repeat flags stay set
// once a single repeating draw state has read the patch.
struct SampledRegion {
    double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
    bool uRepeat = false, vRepeat = false;
};

// A run of indices that becomes one draw. patch is -1 for none, else 0 or 1; a triangle reading
// both never gets here, because splitDraw fails on it.
struct DrawRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::int32_t patch = -1;
};

// An area in texels of level 0, not in texture coordinates.
struct Box {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

std::string num(std::uint64_t v) { return std::to_string(v); }

// Holds references, so everything passed in must outlive it. One object serves one run: its
// regions and maps speak of that scene's indices and are not cleared.
class Animator {
public:
    Animator(Scene& scene, const assets::DecodedTextures& course, const assets::PropsFile& props,
             const std::vector<bool>& translucent, TextureCropReport& report, bool filtering)
        : scene_(scene), course_(course), props_(props), translucent_(translucent), report_(report),
          filtering_(filtering) {}

    // Props with neither textures nor palettes leave the scene untouched. Otherwise the regions,
    // the split and the refusals only read the scene; it changes in the rewrite at the end.
    Outcome<Done> run() {
        if (props_.textures.empty() && props_.palettes.empty()) return Done{};
        // One number names both course texture i and scene picture i. The shorter of keys and
        // pictures sets the count, as both are read at each index.
        const std::size_t courseCount = std::min(course_.keys.size(), course_.pictures.size());
        if (scene_.pictures.size() < courseCount)
            return Outcome<Done>::failure("the scene has fewer textures than the course");
        regions_.resize(courseCount);
        for (std::size_t t = 0; t < courseCount; ++t) {
            PatchRegions& r = regions_[t];
            for (std::uint32_t g = 0; g < 2; ++g) {
                r.rectangles[g] = props_.entriesFor(course_.keys[t], g);
                r.whole[g] = props_.anyVariant(course_.keys[t], g);
                r.any = r.any || !r.rectangles[g].empty() || r.whole[g];
            }
        }
        // One entry per draw, in walk order. A draw without a patch gets an entry too, because the
        // rewrite finds its ranges by counting draws.
        std::vector<std::vector<DrawRange>> ranges;
        auto splitAll = [&](const CoursePass& pass) -> Outcome<Done> {
            for (const PassDraw& draw : pass.draws) {
                auto split = splitDraw(pass, draw);
                if (!split.ok) return Outcome<Done>::passOn(split);
                ranges.push_back(std::move(split.value));
            }
            return Done{};
        };
        auto done = walkCourse(splitAll);
        if (!done.ok) return done;
        auto checked = checkOthers();
        if (!checked.ok) return checked;
        std::size_t next = 0;
        // Keeps the first failure, since walkCourseMutable ignores what its callback returns.
        // After it no more chains are made, but the walk runs to its end.
        Outcome<Done> failure = Done{};
        auto rewrite = [&](CoursePass& pass) -> Outcome<Done> {
            std::vector<PassDraw> draws;
            for (const PassDraw& draw : pass.draws) {
                for (const DrawRange& range : ranges[next]) {
                    // The copy keeps the draw's other fields. A draw cut in three becomes three
                    // neighbouring draws, so its triangles keep their order.
                    PassDraw d = draw;
                    d.firstIndex = range.first;
                    d.indexCount = range.count;
                    if (range.patch >= 0 && failure.ok) {
                        auto chain = chainOf(draw.drawState, range.patch);
                        if (!chain.ok)
                            failure = Outcome<Done>::passOn(chain);
                        else
                            d.drawState = chain.value;
                    }
                    draws.push_back(d);
                }
                ++next;
            }
            pass.draws = std::move(draws);
            return Done{};
        };
        auto rewritten = walkCourseMutable(rewrite);
        if (!rewritten.ok) return rewritten;
        return failure;
    }

private:
    template <class F> Outcome<Done> walkCourse(F&& f) {
        for (const auto& block : scene_.blockPasses)
            for (const CoursePass& pass : block) {
                auto r = f(pass);
                if (!r.ok) return r;
            }
        for (const CoursePass& pass : scene_.skyPasses) {
            auto r = f(pass);
            if (!r.ok) return r;
        }
        for (const CoursePass& pass : scene_.propParts) {
            auto r = f(pass);
            if (!r.ok) return r;
        }
        return Done{};
    }
    // Must visit the passes in walkCourse's order, or a draw would receive the ranges of another.
    template <class F> Outcome<Done> walkCourseMutable(F&& f) {
        for (auto& block : scene_.blockPasses)
            for (CoursePass& pass : block) (void)f(pass);
        for (CoursePass& pass : scene_.skyPasses) (void)f(pass);
        for (CoursePass& pass : scene_.propParts) (void)f(pass);
        return Done{};
    }

    // The patched course texture a draw state samples, or none.
    std::optional<std::uint32_t> patchedTexture(std::uint32_t state) const {
        // Variant textures are appended behind the course's pictures, past the end of regions_, so
        // they are never taken for patched ones.
        if (state >= scene_.drawStates.size()) return std::nullopt;
        const std::uint32_t t = scene_.drawStates[state].texture;
        if (t == kNone || t >= regions_.size() || !regions_[t].any) return std::nullopt;
        return t;
    }

    // Texels added around a box before it is compared with a patch. The amount depends on the
    // number of levels, plus one, so a near miss counts as a read.
    double margin(std::uint32_t t) const {
        return cropMargin(static_cast<std::uint32_t>(course_.pictures[t].size())) + 1.0;
    }
    // Taken from the course's own picture and not the scene's, which may already be cropped;
    // texture coordinates are scaled by this size. A picture without levels gives 0.
    std::uint32_t width0(std::uint32_t t) const {
        return course_.pictures[t].empty() ? 0 : course_.pictures[t][0].width;
    }
    std::uint32_t height0(std::uint32_t t) const {
        return course_.pictures[t].empty() ? 0 : course_.pictures[t][0].height;
    }

    // Returns -1 for no patch, 0 or 1 for one, and 2 for both. The comparisons are strict: with a
    // margin of 6, a box from 32 to 64 reads a rectangle that starts at 69 (64 + 6 > 69) but not
    // one that starts at 70.
    std::int32_t patchRead(std::uint32_t t, const Box& box) const {
        const double m = margin(t);
        bool read[2] = {false, false};
        for (std::uint32_t g = 0; g < 2; ++g) {
            read[g] = regions_[t].whole[g];
            for (const assets::TexelBounds& r : regions_[t].rectangles[g])
                if (!read[g] && box.x1 + m > r.x0 && r.x1 > box.x0 - m && box.y1 + m > r.y0 && r.y1 > box.y0 - m)
                    read[g] = true;
        }
        return read[0] && read[1] ? 2 : read[0] ? 0 : read[1] ? 1 : -1;
    }

    // One axis of a triangle as texels, or none.
    static std::optional<std::pair<double, double>> axisRange(std::uint8_t mode, double lo, double hi,
                                                              std::uint32_t size, std::uint16_t regionMin,
                                                              std::uint16_t regionMax) {
        lo *= size;
        hi *= size;
        // Sorts the two limits itself, so a region whose min is above its max still gives a range.
        auto clampInto = [](double v, double a, double b) {
            return std::min(std::max(v, std::min(a, b)), std::max(a, b));
        };
        switch (mode) {
            case 0:
                // Past an edge, a repeating axis can read two separate stretches, which one range
                // cannot hold. The caller then takes the whole picture.
                if (lo < 0.0 || hi > size) return std::nullopt;
                return std::make_pair(lo, hi);
            case 1:
                return std::make_pair(clampInto(lo, 0.0, size), clampInto(hi, 0.0, size));
            case 2:
                // The half moves the limits to texel centres. With size 64, limits 8 and 39 and
                // coordinates -0.25 to 0.5, the range -16 to 32 becomes 8.5 to 32.
                return std::make_pair(clampInto(lo, regionMin + 0.5, regionMax + 0.5),
                                      clampInto(hi, regionMin + 0.5, regionMax + 0.5));
            default:
                return std::nullopt;
        }
    }

    // Cuts one draw into runs that read the same patch, and widens sampled_ for each triangle that
    // reads one. A draw that samples no patched texture comes back as a single range with patch
    // -1, which the rewrite copies unchanged.
    Outcome<std::vector<DrawRange>> splitDraw(const CoursePass& pass, const PassDraw& draw) {
        using Result = Outcome<std::vector<DrawRange>>;
        const auto t = patchedTexture(draw.drawState);
        if (!t) return std::vector<DrawRange>{{draw.firstIndex, draw.indexCount, -1}};
        if (draw.windowGlass != 0)
            return Result::failure("a window glass's redraw item reads the course texture " + num(*t) +
                                   ", which a patch changes (its coordinates move at run time: it cannot be split)");
        if (draw.indexCount < 3 || pass.mesh >= scene_.meshes.size())
            return std::vector<DrawRange>{{draw.firstIndex, draw.indexCount, -1}};
        const SceneMesh& mesh = scene_.meshes[pass.mesh];
        const DrawState& d = scene_.drawStates[draw.drawState];
        std::vector<DrawRange> out;
        // Goes by whole triangles, so one or two indices left over at the end join no range. The
        // 64-bit sum cannot wrap before it is compared with the mesh's size.
        for (std::uint32_t k = 0; k + 3 <= draw.indexCount; k += 3) {
            const std::uint64_t at = std::uint64_t{draw.firstIndex} + k;
            if (at + 3 > mesh.indices.size()) break;
            double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
            for (std::uint64_t j = at; j < at + 3; ++j) {
                const std::uint32_t v = mesh.indices[j];
                if (v >= mesh.vertices.size()) continue;
                uMin = std::min(uMin, double{mesh.vertices[v].uv[0]});
                uMax = std::max(uMax, double{mesh.vertices[v].uv[0]});
                vMin = std::min(vMin, double{mesh.vertices[v].uv[1]});
                vMax = std::max(vMax, double{mesh.vertices[v].uv[1]});
            }
            const auto u = axisRange(d.wrapU, uMin, uMax, width0(*t), d.regionMinU, d.regionMaxU);
            const auto vr = axisRange(d.wrapV, vMin, vMax, height0(*t), d.regionMinV, d.regionMaxV);
            // The whole picture stands unless both axes are known; one unknown axis gives up the
            // other as well, which errs towards a read.
            Box box{0.0, static_cast<double>(width0(*t)), 0.0, static_cast<double>(height0(*t))};
            if (u && vr) box = Box{u->first, u->second, vr->first, vr->second};
            const std::int32_t patch = patchRead(*t, box);
            // A chain follows either the small or the big slot number, so no chain could show a
            // triangle that depends on both.
            if (patch == 2)
                return Result::failure("a triangle of the course texture " + num(*t) + " (block " +
                                       num(course_.keys[*t].baseBlock) + ") reads both of the props' patches");
            if (patch >= 0) {
                // Keyed by texture and patch, not by draw state: all draws that read this patch
                // share one crop, which has to hold the union of their boxes.
                SampledRegion& region = sampled_[{*t, patch}];
                region.uMin = std::min(region.uMin, box.x0);
                region.uMax = std::max(region.uMax, box.x1);
                region.vMin = std::min(region.vMin, box.y0);
                region.vMax = std::max(region.vMax, box.y1);
                if (d.wrapU == 0) region.uRepeat = true;
                if (d.wrapV == 0) region.vRepeat = true;
            }
            // Triangles come in index order without gaps, so a run just grows by 3. From
            // firstIndex 30, the patches -1, -1, 0, 0, -1 give (30, 6, -1), (36, 6, 0) and (42, 3,
            // -1).
            if (!out.empty() && out.back().patch == patch)
                out.back().count += 3;
            else
                out.push_back(DrawRange{static_cast<std::uint32_t>(at), 3, patch});
        }
        return out;
    }

    // Coarser than splitDraw: sampling a patched texture is enough, even if the triangles stay
    // clear of the patch.
    bool passReadsPatch(const CoursePass& pass) const {
        for (const PassDraw& d : pass.draws)
            if (patchedTexture(d.drawState)) return true;
        return false;
    }

    // Refuses scenes where something outside the walked passes would show a patch. Such parts get
    // no split and no chain, so they would keep the base picture while the course changes. Cars,
    // scenery and menu models are judged by texture, glares and strips by the area they read.
    Outcome<Done> checkOthers() const {
        for (const CarSet& set : scene_.carSets) {
            for (const auto& level : set.levels)
                for (const CarDraw& draw : level)
                    if (passReadsPatch(draw.pass) || passReadsPatch(draw.environment))
                        return Outcome<Done>::failure("a car's part reads an animated course texture");
            if (passReadsPatch(set.shadow))
                return Outcome<Done>::failure("a car's shadow reads an animated course texture");
        }
        for (const SceneryType& type : scene_.sceneryTypes)
            for (const PartDraws& part : type.draws)
                if (passReadsPatch(part.pass) || passReadsPatch(part.environment))
                    return Outcome<Done>::failure("a scenery object reads an animated course texture");
        for (const auto& model : scene_.menuModels)
            for (const PartDraws& part : model)
                if (passReadsPatch(part.pass) || passReadsPatch(part.environment))
                    return Outcome<Done>::failure("a menus' model reads an animated course texture");
        for (const BlockLamps& lamps : scene_.blockLamps) {
            for (const CourseGlare& glare : lamps.glares) {
                const auto t = patchedTexture(glare.drawState);
                if (!t) continue;
                const auto& r = glare.textureRect;
                const double w = width0(*t), h = height0(*t);
                // The rectangle's corners may come in either order, so each axis is sorted first.
                const Box box{std::min(r[0], r[2]) * w, std::max(r[0], r[2]) * w, std::min(r[1], r[3]) * h,
                              std::max(r[1], r[3]) * h};
                if (patchRead(*t, box) >= 0)
                    return Outcome<Done>::failure("a glare of the course reads one of the props' patches");
            }
            for (const BlinkingStrip& strip : lamps.blinkingStrips) {
                const auto t = patchedTexture(strip.drawState);
                if (!t || strip.indices.empty()) continue;
                // One box surrounds the whole strip, so a patch between two of its triangles
                // counts as read too.
                double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
                for (std::uint32_t v : strip.indices) {
                    if (v >= strip.vertices.size()) continue;
                    uMin = std::min(uMin, double{strip.vertices[v].uv[0]});
                    uMax = std::max(uMax, double{strip.vertices[v].uv[0]});
                    vMin = std::min(vMin, double{strip.vertices[v].uv[1]});
                    vMax = std::max(vMax, double{strip.vertices[v].uv[1]});
                }
                const double w = width0(*t), h = height0(*t);
                if (patchRead(*t, Box{uMin * w, uMax * w, vMin * h, vMax * h}) >= 0)
                    return Outcome<Done>::failure("a blinking strip of the course reads one of the props' patches");
            }
        }
        return Done{};
    }

    // Tells whether a transfer writes a texel of the crop. The crop shrinks with the level but
    // keeps at least one texel: x 16 and width 8 become 4 and 2 at level 2, and 1 and 1 at level
    // 4.
    static bool writesInside(const std::vector<assets::TexelPatch>& transfers, const TextureCrop& rect,
                             const std::vector<assets::Picture>& levels) {
        for (const assets::TexelPatch& patch : transfers) {
            if (patch.level >= levels.size()) continue;
            const std::uint32_t width = levels[patch.level].width;
            if (width == 0) continue;
            // Shifting a 32-bit value by 32 or more is undefined, hence the cap.
            const std::uint32_t l = std::min<std::uint32_t>(patch.level, 31);
            const std::uint64_t x0 = rect.x >> l, y0 = rect.y >> l;
            const std::uint64_t w = std::max<std::uint32_t>(1, rect.width >> l);
            const std::uint64_t h = std::max<std::uint32_t>(1, rect.height >> l);
            for (std::size_t j = 0; j < patch.indices.size(); ++j) {
                // A transfer is a run in row order that may cross row ends, so each texel is
                // placed by itself: in a level 64 wide, texel 130 is column 2 of row 2.
                const std::uint64_t p = std::uint64_t{patch.firstTexel} + j;
                const std::uint64_t column = p % width, row = p / width;
                if (column >= x0 && column < x0 + w && row >= y0 && row < y0 + h) return true;
            }
        }
        return false;
    }

    // Returns the scene picture for one slot of patch b, made on the first request. The answer is
    // t itself when the slot changes nothing in the crop, and chainOf relies on that. The result
    // is kept, so a region that grew later would not be noticed.
    Outcome<std::uint32_t> variantTexture(std::uint32_t t, std::int32_t b, std::uint32_t slot) {
        using Result = Outcome<std::uint32_t>;
        const auto key = std::make_tuple(t, b, slot);
        if (const auto found = variants_.find(key); found != variants_.end()) return found->second;
        const SampledRegion& region = sampled_[{t, b}];
        const auto n = static_cast<std::uint32_t>(course_.pictures[t].size());
        const AxisCut u = cropAxis(region.uMin, region.uMax, region.uRepeat, width0(t), n);
        const AxisCut v = cropAxis(region.vMin, region.vMax, region.vRepeat, height0(t), n);
        TextureCrop rect{u.offset, v.offset, u.length, v.length};
        // Filtering on a repeating axis blends in texels from the opposite edge, which a crop may
        // lack, so the whole picture is kept.
        if (filtering_ && (region.uRepeat || region.vRepeat)) {
            rect = {0, 0, width0(t), height0(t)};
            ++report_.keptWhole[7];
        }
        const auto group = static_cast<std::uint32_t>(b);
        const assets::PaletteVariant* entry = props_.findEntry(course_.keys[t], group, slot);
        const std::vector<assets::TexelPatch>* transfers = props_.lookup(course_.keys[t], group, slot);
        // A palette entry makes a new picture whatever the crop is; transfers do so only if one of
        // them lands inside it.
        if (entry == nullptr && (transfers == nullptr || !writesInside(*transfers, rect, course_.pictures[t]))) {
            variants_.emplace(key, t);
            return t;
        }
        std::optional<std::vector<assets::TexelPatch>> patches;
        if (transfers != nullptr) patches = *transfers;
        std::optional<assets::PaletteOverride> palette;
        if (entry != nullptr) palette = entry->entries;
        auto expanded = assets::animatedPropVariants(course_.pictures[t], rect.x, rect.y, rect.width, rect.height,
                                                     patches, palette);
        if (!expanded.ok) return Result::wrap("the animated texture " + num(t), expanded);
        SceneTexture texture = textureFromLevels(std::move(expanded.value));
        // Only a real crop gets these fields. The meshes' coordinates still refer to the whole
        // picture, so its size and the crop's offset must be recorded.
        if (rect.width != width0(t) || rect.height != height0(t) || rect.x != 0 || rect.y != 0) {
            texture.cropX = rect.x;
            texture.cropY = rect.y;
            texture.wholeWidth = width0(t);
            texture.wholeHeight = height0(t);
        }
        // A texture past the end of translucent_ counts as having no translucent texel, so a
        // variant with one is refused.
        if (hasTranslucentTexel(texture) && !(t < translucent_.size() && translucent_[t]))
            return Result::failure("the animated texture " + num(t) +
                                   " has a translucent texel its base picture has none of");
        std::uint64_t bytes = 0;
        for (const SceneTextureLevel& level : texture.levels) bytes += std::uint64_t{level.width} * level.height * 4;
        // Appending leaves earlier indices valid, and the new one lies above every course
        // texture's, so it cannot equal t.
        const auto index = static_cast<std::uint32_t>(scene_.pictures.size());
        scene_.pictures.push_back(std::move(texture));
        ++report_.animatedVariants;
        report_.animatedVariantBytes += bytes;
        variants_.emplace(key, index);
        return index;
    }

    // Makes a base state for one draw state and patch, then one entry per slot. The base is a copy
    // because runs that read no patch may go on using the original, which must stay without a
    // chain.
    Outcome<std::uint32_t> chainOf(std::uint32_t state, std::int32_t b) {
        using Result = Outcome<std::uint32_t>;
        if (const auto found = chains_.find({state, b}); found != chains_.end()) return found->second;
        // Copied by value, since the push_back calls below may move the list's storage.
        const DrawState copy = scene_.drawStates[state];
        const std::uint32_t t = copy.texture;
        const auto base = static_cast<std::uint32_t>(scene_.drawStates.size());
        scene_.drawStates.push_back(copy);
        // A chain's entries must lie side by side, as choose reads variants[first + slot - 1]:
        // with first 8, slot 3 is entry 10.
        const auto first = static_cast<std::uint32_t>(scene_.animation.variants.size());
        // These counts match the limits that choose checks; change them together.
        const std::uint32_t slots = b == 1 ? 14 : 8;
        for (std::uint32_t i = 1; i <= slots; ++i) {
            auto variant = variantTexture(t, b, i);
            if (!variant.ok) return Result::passOn(variant);
            if (variant.value == t) {
                scene_.animation.variants.push_back(base);
            } else {
                DrawState v = scene_.drawStates[base];
                v.texture = variant.value;
                scene_.animation.variants.push_back(static_cast<std::uint32_t>(scene_.drawStates.size()));
                scene_.drawStates.push_back(v);
            }
        }
        // base was the list's size when it was made, so it exceeds that of each chain made before.
        // This keeps chains sorted for choose without a sort.
        scene_.animation.chains.push_back(AnimationChain{base, b == 1, first});
        chains_.emplace(std::make_pair(state, b), base);
        return base;
    }

    Scene& scene_;
    const assets::DecodedTextures& course_;
    const assets::PropsFile& props_;
    const std::vector<bool>& translucent_;
    TextureCropReport& report_;
    bool filtering_;
    std::vector<PatchRegions> regions_;
    std::map<std::pair<std::uint32_t, std::int32_t>, SampledRegion> sampled_;
    std::map<std::tuple<std::uint32_t, std::int32_t, std::uint32_t>, std::uint32_t> variants_;
    // From the original draw state and patch to the chain's base state, so draws that share a
    // state share its chain.
    std::map<std::pair<std::uint32_t, std::int32_t>, std::uint32_t> chains_;
};

} // namespace

// After a failure the scene may already hold new pictures and draw states, so the caller must drop
// it.
Outcome<Done> sceneAnimations(Scene& scene, const assets::DecodedTextures& courseTextures,
                              const assets::PropsFile& props, const std::vector<bool>& translucent,
                              TextureCropReport& report, bool textureFiltering) {
    return Animator(scene, courseTextures, props, translucent, report, textureFiltering).run();
}

} // namespace varnel::render
