#include "support/scene_hash.hpp"

#include "core/hash.hpp"

#include <type_traits>

namespace varnel::test {

namespace {

using namespace render;

class Hasher {
public:
    template <class T> void value(const T& v) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        hash_ = core::fnv1a64(&v, sizeof(T), hash_);
    }
    template <class T, std::size_t N> void value(const std::array<T, N>& a) {
        for (const T& v : a) value(v);
    }
    void count(std::size_t n) { value(static_cast<std::uint64_t>(n)); }
    template <class T> void values(const std::vector<T>& v) {
        count(v.size());
        for (const T& x : v) value(x);
    }
    std::uint64_t hash() const { return hash_; }

    void state(const DrawState& s) {
        value(s.texture);
        for (std::uint8_t b : {s.fog,           s.blockTypeFlag, s.tableColour,
                               s.magnifyLinear, s.minifyLinear,  s.mipmapped,
                               s.maxLevel,      s.billboard,     s.environmentLowType,
                               s.blend,         s.blendA,        s.blendB,
                               s.blendC,        s.blendD,        s.blendFix,
                               s.alphaTest,     s.alphaFunction, s.alphaReference,
                               s.alphaFail,     s.depthFunction, s.depthWrite,
                               s.colourWrite,   s.alphaWrite,    s.alphaMark,
                               s.alphaBelowOne, s.alphaMarkTest, s.decal,
                               s.textureAlpha,  s.untextured})
            value(b);
        value(s.fixedLevel);
        value(s.wrapU), value(s.wrapV), value(s.regionMinU), value(s.regionMaxU), value(s.regionMinV);
        value(s.regionMaxV), value(s.anisotropic);
    }
    void vertex(const SceneVertex& v) {
        value(v.position), value(v.offset), value(v.colour), value(v.uv), value(v.extra);
    }
    void vertices(const std::vector<SceneVertex>& vs) {
        count(vs.size());
        for (const SceneVertex& v : vs) vertex(v);
    }
    void pass(const CoursePass& p) {
        value(p.mesh);
        count(p.draws.size());
        for (const PassDraw& d : p.draws) {
            value(d.firstIndex), value(d.indexCount), value(d.drawState), value(d.tableColourType);
            value(d.windowGlass), value(d.redrawPosition);
        }
    }
    void texture(const SceneTexture& t) {
        count(t.levels.size());
        for (const SceneTextureLevel& l : t.levels) {
            value(l.width), value(l.height);
            values(l.texels), values(l.blocks), values(l.alphaPlane);
        }
        value(t.cropX), value(t.cropY), value(t.wholeWidth), value(t.wholeHeight), value(t.compressed);
    }
    void partDraws(const PartDraws& p) { pass(p.pass), pass(p.environment); }
    void ranges(const CharacterPartRanges& r) {
        value(r.firstSlot), value(r.slotCount), value(r.firstIndex), value(r.indexCount);
        value(r.reflectionFirstIndex), value(r.reflectionIndexCount);
    }
    void floor(const MenusFloorRecord& f) { value(f.present), value(f.drawState), value(f.mesh), value(f.indexCount); }

private:
    std::uint64_t hash_ = core::kFnv1a64Basis;
};

} // namespace

std::uint64_t sceneHash(const Scene& s, const TextureCropReport& crop) {
    Hasher h;
    h.count(s.meshes.size());
    for (const SceneMesh& m : s.meshes) h.vertices(m.vertices), h.values(m.indices);
    h.count(s.drawStates.size());
    for (const DrawState& d : s.drawStates) h.state(d);
    h.count(s.pictures.size());
    for (const SceneTexture& t : s.pictures) h.texture(t);
    h.count(s.blockPasses.size());
    for (const auto& b : s.blockPasses) h.pass(b[0]), h.pass(b[1]);
    h.count(s.blockLamps.size());
    for (const BlockLamps& l : s.blockLamps) {
        h.count(l.glows.size());
        for (const CourseGlow& g : l.glows) h.value(g.position), h.value(g.colour), h.value(g.haloAlpha);
        h.count(l.glares.size());
        for (const CourseGlare& g : l.glares) {
            h.value(g.drawState), h.value(g.position), h.value(g.cornerA), h.value(g.cornerB);
            h.value(g.textureRect), h.value(g.blinkPhase), h.value(g.blinkCycle);
        }
        h.count(l.blinkingStrips.size());
        for (const BlinkingStrip& b : l.blinkingStrips)
            h.value(b.drawState), h.vertices(b.vertices), h.values(b.phases), h.values(b.indices);
    }
    h.count(s.skyPasses.size());
    for (const CoursePass& p : s.skyPasses) h.pass(p);
    h.count(s.carSets.size());
    for (const CarSet& c : s.carSets) {
        h.value(c.model);
        for (const HingeSlot& slot : c.hinges) {
            h.value(slot.present), h.value(slot.flag), h.value(slot.pivot), h.value(slot.hasAngle);
            h.value(slot.angle);
        }
        for (const auto& level : c.levels) {
            h.count(level.size());
            for (const CarDraw& d : level) {
                h.value(d.transformKind), h.value(d.transformIndex), h.pass(d.pass), h.value(d.drawMode);
                h.value(d.flag), h.pass(d.environment);
            }
        }
        h.pass(c.shadow);
        h.count(c.lightTrails.size());
        for (const assets::TrailRecord& t : c.lightTrails)
            h.value(t.channel), h.value(t.from), h.value(t.to), h.value(t.bytes);
        h.value(c.wheelRadius);
    }
    h.count(s.propParts.size());
    for (const CoursePass& p : s.propParts) h.pass(p);
    h.count(s.propPlacements.size());
    for (const PropPlacement& p : s.propPlacements) {
        h.value(p.kind);
        for (const auto& row : p.transform) h.value(row);
    }
    h.count(s.sceneryTypes.size());
    for (const SceneryType& t : s.sceneryTypes) {
        h.value(t.present);
        h.count(t.draws.size());
        for (const PartDraws& p : t.draws) h.partDraws(p);
    }
    h.value(s.carBaseState), h.value(s.wheelFacingPoints), h.value(s.reflectionSky), h.value(s.reflectionStrips);
    h.value(s.menusMapsPresent), h.value(s.menusCarsMap), h.value(s.menusEnginesMap);
    h.value(s.menusAwardsMapPresent), h.value(s.menusAwardsMap), h.value(s.smokeStates), h.value(s.lampGlowState);
    h.value(s.lightTrailState), h.value(s.sparkState), h.value(s.sparkConstants), h.value(s.characterPresent);
    for (const CharacterPartDrawStates& p : s.characterParts)
        h.value(p.drawState), h.value(p.secondDrawState), h.value(p.reflectionDrawState);
    h.value(s.characterShadowDrawState);
    h.value(s.characterGeometry != nullptr);
    if (s.characterGeometry != nullptr) {
        const SceneCharacterGeometry& g = *s.characterGeometry;
        h.value(g.mesh);
        for (const CharacterPartRanges& r : g.parts) h.ranges(r);
        h.ranges(g.shadow);
        h.value(g.slotCount);
        h.count(g.gpuProblem.size());
        for (char c : g.gpuProblem) h.value(c);
    }
    h.floor(s.menusFloorTile), h.floor(s.menusPlatform);
    h.count(s.menuModels.size());
    for (const auto& m : s.menuModels) {
        h.count(m.size());
        for (const PartDraws& p : m) h.partDraws(p);
    }
    h.value(s.sweepPicturePresent), h.value(s.sweepPicture), h.value(s.sweepState);
    h.count(s.carSweeps.size());
    for (const auto& car : s.carSweeps) {
        h.count(car.size());
        for (const SweepDraw& d : car) h.value(d.transformKind), h.value(d.transformIndex), h.pass(d.pass);
    }
    h.count(s.menuModelSweeps.size());
    for (const auto& m : s.menuModelSweeps) {
        h.count(m.size());
        for (const CoursePass& p : m) h.pass(p);
    }
    h.count(s.animation.chains.size());
    for (const AnimationChain& c : s.animation.chains) h.value(c.drawState), h.value(c.big), h.value(c.first);
    h.values(s.animation.variants);
    h.value(crop.texturesCut), h.value(crop.keptWhole), h.value(crop.keptWholeBytes), h.value(crop.courseWholeBytes);
    h.value(crop.courseBytes), h.value(crop.othersWholeBytes), h.value(crop.othersBytes);
    h.value(crop.animatedVariants), h.value(crop.animatedVariantBytes);
    return h.hash();
}

} // namespace varnel::test
