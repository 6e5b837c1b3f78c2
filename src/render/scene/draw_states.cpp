// Draw states: interning, the blend rule, the states of draw-list blocks by
// pass kind, the course's fixed states, and the passes over a draw list.

#include "core/hash.hpp"
#include "render/scene/scene_stages.hpp"

#include <cstring>

namespace varnel::render {

using core::Outcome;
using GsState = assets::gs::DrawState;

namespace {

// Hashes the value's raw bytes and continues from the hash so far, so the order of calls matters.
// It suits only types without padding and whose equal values have equal bytes, which is why
// fixedLevel is adjusted before it comes here.
template <class T> void hashField(std::uint64_t& hash, const T& value) {
    hash = core::fnv1a64(&value, sizeof(T), hash);
}

} // namespace

// States that compare equal must hash alike, or internDrawState would look in the wrong bucket and
// store a duplicate. The reverse is not needed: a field left out here costs only extra
// comparisons.
std::uint64_t drawStateHash(const DrawState& s) {
    std::uint64_t h = core::kFnv1a64Basis;
    hashField(h, s.texture);
    // The fields are gathered into an array one by one, so padding bytes inside DrawState cannot
    // reach the hash.
    const std::uint8_t bytes[] = {s.fog,           s.blockTypeFlag, s.tableColour,
                                  s.magnifyLinear, s.minifyLinear,  s.mipmapped,
                                  s.maxLevel,      s.billboard,     s.environmentLowType,
                                  s.blend,         s.blendA,        s.blendB,
                                  s.blendC,        s.blendD,        s.blendFix,
                                  s.alphaTest,     s.alphaFunction, s.alphaReference,
                                  s.alphaFail,     s.depthFunction, s.depthWrite,
                                  s.colourWrite,   s.alphaWrite,    s.alphaMark,
                                  s.alphaBelowOne, s.alphaMarkTest, s.decal,
                                  s.textureAlpha,  s.untextured};
    h = core::fnv1a64(bytes, sizeof(bytes), h);
    // Equal numbers hash alike: -0.0 takes the bytes of +0.0.
    const float level = s.fixedLevel == 0.0f ? 0.0f : s.fixedLevel;
    hashField(h, level);
    hashField(h, s.wrapU);
    hashField(h, s.wrapV);
    hashField(h, s.regionMinU);
    hashField(h, s.regionMaxU);
    hashField(h, s.regionMinV);
    hashField(h, s.regionMaxV);
    // The field joins the hash only when it is 1, so a state with any other value gets the hash it
    // would have without the field.
    if (s.anisotropic == 1) hashField(h, s.anisotropic);
    return h;
}

// Returns the position of an equal state in scene.drawStates, adding the state if there is none.
// Equal states therefore share an id, which addMergedDraw relies on when it compares draws by id
// alone.
std::uint32_t SceneBuild::internDrawState(const DrawState& state) {
    std::vector<std::uint32_t>& ids = ids_[drawStateHash(state)];
    // The hash only narrows the search. Two different states may share a bucket, so full equality
    // decides.
    for (std::uint32_t id : ids)
        if (scene.drawStates[id] == state) return id;
    const auto id = static_cast<std::uint32_t>(scene.drawStates.size());
    scene.drawStates.push_back(state);
    ids.push_back(id);
    return id;
}

std::uint32_t SceneBuild::addMesh(SceneMesh&& mesh) {
    scene.meshes.push_back(std::move(mesh));
    return static_cast<std::uint32_t>(scene.meshes.size() - 1);
}

// The common base of the course states: opaque, with depth and colour writes on. It does not set
// alphaWrite, which redrawnDrawState turns on for strips that are drawn over again.
DrawState plainDrawState(std::uint8_t fog) {
    DrawState s;
    s.texture = kNone;
    s.fog = fog;
    s.magnifyLinear = 1;
    s.blendB = 1;
    s.blendD = 1;
    s.alphaFunction = 1;
    s.depthFunction = 5;
    s.depthWrite = 1;
    s.colourWrite = 1;
    return s;
}

// Writes the selectors as a formula for error messages: 0, 1, 0, 1 gives "(Cs - Cd) * As + Cd".
// Colour selectors above 1 read as "0" and factor selectors above 1 as "fixed".
std::string blendEquationText(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    auto colour = [](std::uint8_t v) -> const char* { return v == 0 ? "Cs" : v == 1 ? "Cd" : "0"; };
    auto factor = [](std::uint8_t v) -> const char* { return v == 0 ? "As" : v == 1 ? "Ad" : "fixed"; };
    return std::string("(") + colour(a) + " - " + colour(b) + ") * " + factor(c) + " + " + colour(d);
}

// The equation is (a - b) * c + d, with 0 for the source, 1 for the destination and 2 for zero as
// colours. A state that is not blended is a replace whatever its selectors say.
Outcome<BlendKind> blendKindOf(const GsState& s) {
    if (!s.blended) return BlendKind::replace;
    const std::uint8_t a = s.blendA, b = s.blendB, c = s.blendC, d = s.blendD;
    // The difference is 0 - 0, so the factor c cannot matter and is not tested; only the source
    // colour is left.
    if (a == 2 && b == 2 && d == 0) return BlendKind::replace;
    // With b zero, this is source times source alpha, plus the destination.
    if (a == 0 && b == 2 && c == 0 && d == 1) return BlendKind::add;
    if (a == 0 && b == 1 && c == 0 && d == 1) return BlendKind::sourceOver;
    if (a == 0 && b == 0 && c == 0 && d == 0) return BlendKind::sourceOver;
    return Outcome<BlendKind>::failure("a block states the blend " + blendEquationText(a, b, c, d) +
                                       ", which is neither source over, add nor replace (the renderer has no state "
                                       "for it)");
}

// Overwrites all the texture fields at once, so callers that want other mip levels, wrapping or
// regions must set them after this call.
void setDrawStateTexture(DrawState& out, const GsState& s, std::uint32_t texture) {
    out.texture = texture;
    out.magnifyLinear = s.magFilter == 1 ? 1 : 0;
    // The minifying filter number splits into two flags: 1 is linear without mipmaps, 3 is
    // mipmapped but not linear, and 4 is both.
    out.minifyLinear = (s.minFilter == 1 || s.minFilter == 4 || s.minFilter == 5) ? 1 : 0;
    out.mipmapped = (s.minFilter >= 2 && s.minFilter <= 5) ? 1 : 0;
    out.maxLevel = s.maxLevel;
    out.fixedLevel = s.lodMethod == 1 ? s.lodBias : 0.0f;
    // Wrap modes above 3 fall back to 0.
    out.wrapU = s.wrapU > 3 ? 0 : s.wrapU;
    out.wrapV = s.wrapV > 3 ? 0 : s.wrapV;
    out.regionMinU = s.minU;
    out.regionMaxU = s.maxU;
    out.regionMinV = s.minV;
    out.regionMaxV = s.maxV;
}

namespace {

// The values are in the order blend, a, b, c, d, fix, with the same selector numbers as in
// blendKindOf. Replace turns blending off, so its other numbers are only a fixed filling that
// keeps equal states equal.
BlendFields fieldsOf(BlendKind kind) {
    switch (kind) {
        case BlendKind::replace:
            return {0, 0, 1, 0, 1, 0};
        case BlendKind::sourceOver:
            return {1, 0, 1, 0, 1, 0};
        case BlendKind::add:
            return {1, 0, 2, 0, 1, 0};
    }
    return {};
}

void setBlend(DrawState& s, const BlendFields& b) {
    s.blend = b.blend;
    s.blendA = b.a;
    s.blendB = b.b;
    s.blendC = b.c;
    s.blendD = b.d;
    s.blendFix = b.fix;
}

// Steps 1 and 2 of the course states: plain, fog, and the texture fields.
DrawState courseBase(const GsState& s, const DrawTexture& t) {
    DrawState out = plainDrawState(s.fogged ? 1 : 0);
    // Both tests are needed: drawTexture reports an untextured draw as -1, which must not be cast
    // to an unsigned texture number.
    if (s.textured && t.texture >= 0) {
        setDrawStateTexture(out, s, static_cast<std::uint32_t>(t.texture));
        // This must follow setDrawStateTexture, which has just copied the block's own maximum
        // level.
        if (t.cinematic == 1) out.maxLevel = 0;
        out.textureAlpha = 1;
    } else {
        out.untextured = 1;
    }
    return out;
}

} // namespace

// Kinds 3 to 7 have a fixed blend and ignore the block's own. For any other kind the block's
// equation decides, so only there can an unsupported blend fail.
Outcome<BlendFields> passBlend(const GsState& s, std::uint8_t passKind) {
    switch (passKind) {
        case 3:
        case 6:
            // The factor selector 2 takes the fixed value, here 128, which environmentPass may
            // replace with its own constant.
            return BlendFields{1, 0, 2, 2, 1, 128};
        case 4:
            // Here the factor is the destination's alpha, so the result depends on the alpha
            // already in the target.
            return BlendFields{1, 0, 2, 1, 1, 0};
        case 5:
            return BlendFields{0, 0, 1, 0, 1, 0};
        case 7:
            return BlendFields{1, 0, 1, 0, 1, 0};
        default:
            break;
    }
    auto kind = blendKindOf(s);
    if (!kind.ok) return Outcome<BlendFields>::passOn(kind);
    return fieldsOf(kind.value);
}

// The pass kind chooses the alpha test, fog and write flags; the block supplies its texture
// settings and, for kinds without a fixed blend, its blend.
Outcome<DrawState> blockDrawState(const GsState& s, const BlockMaterial& m, std::uint8_t passKind) {
    DrawState out;
    out.texture = kNone;
    out.fog = (passKind == 3 || passKind == 4 || passKind == 6) ? 0 : (s.fogged ? 1 : 0);
    out.blockTypeFlag = m.blockTypeFlag;
    out.tableColour = m.tableColour;
    out.magnifyLinear = 1;
    out.depthFunction = 5;
    out.depthWrite = 1;
    out.colourWrite = 1;
    out.alphaWrite = 1;
    switch (passKind) {
        case 0:
        case 3:
        case 7:
            out.alphaTest = 1, out.alphaFunction = 6, out.alphaReference = 64, out.alphaFail = 1;
            break;
        case 1:
            out.alphaTest = 1, out.alphaFunction = 6, out.alphaReference = 96, out.alphaFail = 1, out.alphaMark = 1;
            break;
        case 2:
            // Colour writes go off for this kind while depth writes, set above, stay on.
            out.alphaTest = 1, out.alphaFunction = 6, out.alphaReference = 0, out.alphaFail = 0, out.colourWrite = 0;
            break;
        case 4:
            out.alphaTest = 1, out.alphaFunction = 0, out.alphaReference = 0, out.alphaFail = 1, out.alphaMark = 1;
            out.alphaMarkTest = 2;
            break;
        case 6:
            out.alphaTest = 1, out.alphaFunction = 0, out.alphaReference = 0, out.alphaFail = 1;
            break;
        default:
            out.alphaTest = 0, out.alphaFunction = 1, out.alphaReference = 0, out.alphaFail = 0;
            break;
    }
    if (m.texture != kNone) {
        setDrawStateTexture(out, s, m.texture);
        // Mipmapping is dropped for these blocks. The three lines must come after
        // setDrawStateTexture, which fills the same fields from the block.
        out.mipmapped = 0;
        out.maxLevel = 0;
        out.fixedLevel = 0.0f;
    }
    out.decal = s.textureFunction == 1 ? 1 : 0;
    out.textureAlpha = (m.texture != kNone && s.textureAlpha) ? 1 : 0;
    // Kinds 3, 4 and 6 are not marked untextured even when they have no texture: without one, kind
    // 0 gives 1 here and kind 3 gives 0.
    out.untextured = (m.texture == kNone && passKind != 3 && passKind != 4 && passKind != 6) ? 1 : 0;
    auto blend = passBlend(s, passKind);
    if (!blend.ok) return Outcome<DrawState>::passOn(blend);
    setBlend(out, blend.value);
    return out;
}

Outcome<DrawState> courseDrawState(const GsState& s, const DrawTexture& t) {
    DrawState out = courseBase(s, t);
    auto kind = blendKindOf(s);
    if (!kind.ok) return Outcome<DrawState>::passOn(kind);
    // Source over with nothing translucent stays opaque. A strip whose vertices all have alpha 1
    // and whose texture is not marked translucent gets neither blending nor this alpha test, while
    // add always gets both.
    const bool blends = kind.value == BlendKind::add || (kind.value == BlendKind::sourceOver && t.translucent);
    if (blends) {
        setBlend(out, fieldsOf(kind.value));
        out.alphaTest = 1, out.alphaFunction = 6, out.alphaReference = 64, out.alphaFail = 1;
    }
    return out;
}

// The state for strips that redrawnEntries marked; it differs from courseDrawState only in writing
// alpha.
Outcome<DrawState> redrawnDrawState(const GsState& s, const DrawTexture& t) {
    auto state = courseDrawState(s, t);
    if (state.ok) state.value.alphaWrite = 1;
    return state;
}

// The blend is always add and the strip's own equation is not looked at, so unlike courseDrawState
// this cannot fail.
DrawState blinkingStripDrawState(const GsState& s, const DrawTexture& t) {
    DrawState out = courseBase(s, t);
    setBlend(out, fieldsOf(BlendKind::add));
    out.alphaTest = 1, out.alphaFunction = 6, out.alphaReference = 100, out.alphaFail = 1;
    return out;
}

DrawState windowGlassDrawState(const GsState& s, const DrawTexture& t) {
    DrawState out = courseBase(s, t);
    setBlend(out, fieldsOf(BlendKind::sourceOver));
    out.alphaTest = 1, out.alphaFunction = 6, out.alphaReference = 0, out.alphaFail = 0;
    // The glass lies on the strip it redraws and leaves the depth values as they are.
    out.depthWrite = 0;
    out.alphaMarkTest = 2;
    // The wrapping and region copied from the strip are replaced here, after courseBase, since the
    // glass has its own texture and coordinates.
    out.wrapU = 0;
    out.wrapV = 1;
    out.regionMinU = out.regionMaxU = out.regionMinV = out.regionMaxV = 0;
    return out;
}

DrawState batchDrawState(const GsState& s, const DrawTexture& t, std::uint32_t index) {
    static constexpr BlendKind kBlends[3] = {BlendKind::sourceOver, BlendKind::sourceOver, BlendKind::add};
    // This guards the table lookup below, which has three entries: records 0 and 1 blend source
    // over, and record 2 adds.
    if (index > 2) core::contractViolated("batchDrawState: a sky record's index is 0, 1 or 2");
    DrawState out = courseBase(s, t);
    setBlend(out, fieldsOf(kBlends[index]));
    out.depthWrite = 0;
    return out;
}

// Indices are copied unchanged, so the list's draw ranges hold in the mesh. The returned number is
// what blockPass, environmentPass and fixedDrawStatePass take, and several passes can share the
// one mesh.
std::uint32_t addDrawListMesh(SceneBuild& build, const assets::ModelPart& list) {
    SceneMesh mesh;
    mesh.vertices.resize(list.vertices.size());
    for (std::size_t i = 0; i < list.vertices.size(); ++i) {
        const assets::PartVertex& v = list.vertices[i];
        SceneVertex& o = mesh.vertices[i];
        o.position = v.position;
        // The normal travels in the offset field, the one that billboard quads use for their
        // corners.
        o.offset = v.normal;
        o.colour = v.colour;
        o.uv = v.uv;
    }
    mesh.indices = list.indices;
    return build.addMesh(std::move(mesh));
}

// Only the last draw can be extended, so the drawing order never changes. With equal state and
// table colour type, a draw of 30 indices from 0 and one of 12 from 30 become one of 42; a gap in
// the indices keeps them apart.
void addMergedDraw(std::vector<PassDraw>& draws, const PassDraw& draw) {
    if (!draws.empty()) {
        PassDraw& last = draws.back();
        if (last.windowGlass == 0 && last.drawState == draw.drawState && last.tableColourType == draw.tableColourType &&
            last.firstIndex + last.indexCount == draw.firstIndex) {
            last.indexCount += draw.indexCount;
            return;
        }
    }
    draws.push_back(draw);
}

namespace {

PassDraw listDraw(const assets::PartDraw& range, std::uint32_t state, std::uint8_t tableColourType) {
    PassDraw d;
    d.firstIndex = range.firstIndex;
    d.indexCount = range.indexCount;
    d.drawState = state;
    d.tableColourType = tableColourType;
    return d;
}

} // namespace

Outcome<CoursePass> blockPass(SceneBuild& build, std::uint32_t mesh, const assets::ModelPart& list,
                              std::span<const std::uint32_t> textures, std::uint8_t passKind) {
    CoursePass pass;
    pass.mesh = mesh;
    for (std::size_t i = 0; i < list.draws.size(); ++i) {
        const assets::PartDraw& range = list.draws[i];
        const std::uint8_t type = range.blockType;
        BlockMaterial material;
        // Textures are matched to ranges by position, and a list shorter than the draws leaves the
        // remaining ranges without a texture.
        material.texture = i < textures.size() ? textures[i] : kNone;
        material.blockTypeFlag = (type == 2 || (type >= 4 && type <= 9)) ? 1 : 0;
        material.tableColour = type >= 10 ? 1 : 0;
        auto state = blockDrawState(range.state, material, passKind);
        if (!state.ok)
            return Outcome<CoursePass>::wrap(
                "range " + std::to_string(i) + " (block type " + std::to_string(type) + ")", state);
        // Types from 10 up are kept in the draw, so ranges of types 10 and 11 stay separate even
        // with the same state. Lower types are all stored as 0 and may merge.
        addMergedDraw(pass.draws, listDraw(range, build.internDrawState(state.value), type >= 10 ? type : 0));
    }
    return pass;
}

Outcome<CoursePass> environmentPass(SceneBuild& build, std::uint32_t mesh, const assets::ModelPart& list,
                                    std::uint8_t passKind, std::uint8_t constant) {
    CoursePass pass;
    pass.mesh = mesh;
    // A constant of 0 gives a pass with its mesh but no draws, which is a success and not an
    // error.
    if (constant == 0) return pass;
    for (const assets::PartDraw& range : list.draws) {
        const std::uint8_t type = range.blockType;
        if (type < 6 || type > 9) continue;
        auto state = blockDrawState(range.state, BlockMaterial{kNone, 1, 0}, passKind);
        if (!state.ok) return Outcome<CoursePass>::wrap("environment pass, block type " + std::to_string(type), state);
        state.value.environmentLowType = (type == 6 || type == 7) ? 1 : 0;
        // Only a blend with the fixed factor takes the constant, which means kinds 3 and 6. It
        // must be set before interning, so each constant gets its own draw state.
        if (state.value.blendC == 2) state.value.blendFix = constant;
        addMergedDraw(pass.draws, listDraw(range, build.internDrawState(state.value), 0));
    }
    return pass;
}

Outcome<CoursePass> environmentPassFull(SceneBuild& build, std::uint32_t mesh, const assets::ModelPart& list,
                                        std::uint8_t passKind) {
    return environmentPass(build, mesh, list, passKind, 128);
}

// The caller supplies an interned state, so nothing here can fail. Ranges of types 3 to 9 that
// follow each other directly merge; for types 4, 2, 5 the skipped middle range leaves a gap in the
// indices and two draws remain.
CoursePass fixedDrawStatePass(std::uint32_t mesh, const assets::ModelPart& list, std::uint32_t drawState) {
    CoursePass pass;
    pass.mesh = mesh;
    for (const assets::PartDraw& range : list.draws) {
        if (range.blockType < 3 || range.blockType > 9) continue;
        addMergedDraw(pass.draws, listDraw(range, drawState, 0));
    }
    return pass;
}

} // namespace varnel::render
