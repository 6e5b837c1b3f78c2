// The cinematic character's pictures, draw states and skinned-slot geometry.

#include "render/scene/character_geometry.hpp"

#include <bit>
#include <cmath>
#include <cstdio>

namespace varnel::render {

using core::Done;
using core::Outcome;

namespace {

// Turns the cinematic character's parts into one mesh with index ranges, and adds its pictures and
// draw states to the scene. characterGeometry drives this and leaves the mesh to
// buildCharacterGeometry. A mesh vertex holds no position, only the number of a slot and a layer:
// slots are numbered through all the parts, with the shadow's last. Data that cannot be used ends
// the build, while what checkCharacterPart or the reflection size test finds is only noted in
// gpuProblem, and the build goes on.
std::string characterNum(std::uint64_t v) { return std::to_string(v); }

// Keeps 0 and 1 and folds every higher value into 2.
std::uint8_t selector(std::uint8_t v) { return v <= 1 ? v : 2; }

// Tests the float's bits: sign and mantissa must be zero, and the exponent neither 0 nor 255,
// which rules out zero, denormals, infinity and NaN. 256 is 0x43800000 and passes; 384 is
// 0x43C00000, has a mantissa bit set and fails. Powers below one, such as 0.5, pass too.
bool powerOfTwoSize(float f) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    return (bits & 0x807FFFFFu) == 0 && exponent != 0 && exponent != 255;
}

std::string sixDecimals(float f) {
    // The longest finite float needs 47 characters in this format (sign, 39 digits, point, 6
    // decimals), so 64 are enough.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(f));
    return text;
}

} // namespace

// Translates one of the character's draw states into the renderer's. Values outside the known
// ranges fall back to a fixed choice instead of failing, such as 0 for alphaFail and 1 for the
// depth function.
DrawState characterPartDrawState(const assets::CharacterDrawState& s, std::uint32_t texture, bool decal,
                                 bool textureAlpha) {
    DrawState out;
    out.texture = texture;
    out.magnifyLinear = 1;
    out.minifyLinear = 1;
    out.blend = 1;
    out.blendA = selector(s.blendA);
    out.blendB = selector(s.blendB);
    out.blendC = selector(s.blendC);
    out.blendD = selector(s.blendD);
    out.blendFix = s.blendFix;
    out.alphaTest = s.alphaTest;
    out.alphaFunction = s.alphaTestMethod;
    out.alphaReference = s.alphaRef;
    out.alphaFail = (s.alphaFail >= 1 && s.alphaFail <= 3) ? s.alphaFail : 0;
    if (s.depthTest == 0) {
        // With the depth test off the method is ignored, and the result is the same function that
        // method 1 gives.
        out.depthFunction = 1;
    } else {
        out.depthFunction = s.depthMethod == 0 ? 0 : s.depthMethod == 2 ? 5 : s.depthMethod == 3 ? 6 : 1;
    }
    out.depthWrite = s.depthWrite;
    out.colourWrite = 1;
    out.alphaWrite = 1;
    out.alphaMark = s.alphaCorrection == 1 ? 1 : 0;
    // Must follow the assignments above, because it overrides three of them. Depth writing is left
    // as it was, so such a draw can still write depth. The selectors are compared after folding,
    // so a raw blendC of 3 matches as well.
    if (out.blendA == 0 && out.blendB == 1 && out.blendC == 2 && s.blendFix == 0) {
        out.colourWrite = 0;
        out.alphaWrite = 0;
        out.alphaMark = 0;
    }
    out.alphaBelowOne = 1;
    out.alphaMarkTest = s.destinationAlphaTest == 0 ? 0 : s.destinationAlphaMode == 0 ? 2 : 1;
    out.decal = decal ? 1 : 0;
    out.textureAlpha = textureAlpha ? 1 : 0;
    return out;
}

DrawState characterShadowState() {
    DrawState s = plainDrawState(0);
    s.blend = 1, s.blendA = 0, s.blendB = 1, s.blendC = 2, s.blendD = 1, s.blendFix = 64;
    // The shadow leaves no depth behind that could hide later draws.
    s.depthWrite = 0;
    s.alphaWrite = 1;
    s.alphaMarkTest = 1;
    return s;
}

// Returns an empty text when the part passes, else the first reason it does not. The caller stores
// the reason and does not fail.
std::string checkCharacterPart(const assets::SkinnedPart& part, std::uint32_t number) {
    for (const auto& normal : part.normals) {
        for (float c : normal) {
            // Each component must be a whole number of 4,096ths: 0.5 gives 2,048 and passes,
            // 0.0001 gives 0.4096 and does not. NaN and infinity are caught by isfinite.
            const float scaled = c * 4096.0f;
            if (!std::isfinite(scaled) || std::nearbyint(scaled) != scaled || std::nearbyint(scaled) / 4096.0f != c)
                return "the normals of part " + characterNum(number) + " are not integers over 4,096";
        }
    }
    // A part without skin groups skips both tests. The sum is 64 bits wide, so large vertex counts
    // do not wrap it.
    if (!part.skinGroups.empty()) {
        std::uint64_t covered = 0;
        for (const assets::SkinGroup& g : part.skinGroups) covered += g.vertexCount;
        if (covered < part.positions.size())
            return "the skin groups of part " + characterNum(number) +
                   " leave vertices uncovered (weight zero: w is zero and the CPU's 0 x infinity is a NaN of the "
                   "hardware's own bits)";
        if (part.weights.size() < covered)
            return "the weights of part " + characterNum(number) + " are fewer than the vertices its skin groups cover";
    }
    return {};
}

// Expects the strips' vertices in the mesh one after another from base on, in the order of strips.
// With base 10, strips of 4 and 3 vertices give (10, 11, 12), (11, 12, 13) and (14, 15, 16). No
// triangle spans two strips, and a strip shorter than 3 adds none but still moves first along.
void appendStripTriangles(std::vector<std::uint32_t>& indices, const std::vector<assets::PartStrip>& strips,
                          std::uint32_t base) {
    std::uint32_t first = base;
    for (const assets::PartStrip& strip : strips) {
        const auto n = static_cast<std::uint32_t>(strip.vertices.size());
        for (std::uint32_t b = first; n >= 3 && b + 3 <= first + n; ++b)
            indices.insert(indices.end(), {b, b + 1, b + 2});
        first += n;
    }
}

namespace {

// Packs the slot number and the layer into offset; the callers use layer 1 for the body, 2 for the
// reflection and 0 for the shadow. A float holds whole numbers exactly up to 16,777,216.
SceneVertex slotVertex(std::uint32_t slot, float layer) {
    SceneVertex v;
    v.offset = {static_cast<float>(slot), layer, 0.0f};
    return v;
}

} // namespace

// Numbers all slots first, then appends vertices and triangles part by part, and the shadow at the
// end. The size checks at the top come first because the loops index the parts and records without
// further tests.
Outcome<CharacterMesh> buildCharacterGeometry(const assets::CharacterPack& pack,
                                              const assets::CharacterTextures& data) {
    using Result = Outcome<CharacterMesh>;
    if (pack.bodyParts.size() != kCharacterParts || pack.shadowParts.size() != 1 ||
        data.parts.size() != kCharacterParts)
        return Result::failure("the character does not hold the 44 parts, the shadow's and their draw records");
    CharacterMesh out;
    SceneCharacterGeometry& g = out.geometry;
    SceneMesh& mesh = out.mesh;
    std::uint32_t total = 0;
    // The extra round, where i equals kCharacterParts, is the shadow. Parts of 100 and 80
    // positions get slots 0 to 99 and 100 to 179, and the next part starts at 180.
    for (std::uint32_t i = 0; i <= kCharacterParts; ++i) {
        const assets::SkinnedPart& part = i < kCharacterParts ? pack.bodyParts[i] : pack.shadowParts[0];
        CharacterPartRanges& r = i < kCharacterParts ? g.parts[i] : g.shadow;
        r.firstSlot = total;
        r.slotCount = static_cast<std::uint32_t>(part.positions.size());
        total += r.slotCount;
        // Only the first problem is kept; later parts are not checked once there is one.
        if (g.gpuProblem.empty()) g.gpuProblem = checkCharacterPart(part, i);
    }
    g.slotCount = total;
    for (std::uint32_t i = 0; i < kCharacterParts; ++i) {
        const assets::SkinnedPart& part = pack.bodyParts[i];
        const assets::PartTexture& record = data.parts[i];
        CharacterPartRanges& r = g.parts[i];
        // A recorded size of 0 counts as 1, so the division below never has a zero divisor.
        const float w = static_cast<float>(record.width == 0 ? 1 : record.width);
        const float h = static_cast<float>(record.height == 0 ? 1 : record.height);
        const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
        for (const assets::PartStrip& strip : part.strips) {
            for (const assets::StripVertex& sv : strip.vertices) {
                // A slot stands for a position together with its normal, so a record that pairs
                // different ones has no slot to name.
                if (sv.position != sv.normal || sv.position >= r.slotCount)
                    return Result::failure("a record of part " + characterNum(i) +
                                           " names a vertex for its position and another for its normal: the "
                                           "character's table has one slot for both");
                SceneVertex v = slotVertex(r.firstSlot + sv.position, 1.0f);
                const assets::TexCoord& tc = part.texCoords[sv.texCoord];
                // Coordinates are in sixteenths of a texel: 512 in a picture 64 wide is 512 / (64
                // * 16) = 0.5.
                v.uv = {static_cast<float>(tc.u) / (w * 16.0f), static_cast<float>(tc.v) / (h * 16.0f)};
                mesh.vertices.push_back(v);
            }
        }
        r.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
        appendStripTriangles(mesh.indices, part.strips, base);
        r.indexCount = static_cast<std::uint32_t>(mesh.indices.size()) - r.firstIndex;
        const assets::PartRecord& reflection = record.records[0];
        if (reflection.present) {
            if (g.gpuProblem.empty() &&
                !(powerOfTwoSize(reflection.textureWidth) && powerOfTwoSize(reflection.textureHeight)))
                g.gpuProblem = "the reflection picture of part " + characterNum(i) + " is " +
                               sixDecimals(reflection.textureWidth) + " x " + sixDecimals(reflection.textureHeight) +
                               ", not a power of two in both sizes";
            // The reflection gets vertices of its own over the same slots, as layer and colour
            // differ. Its positions need no test here, because the loop above already checked the
            // same strips.
            const auto reflectionBase = static_cast<std::uint32_t>(mesh.vertices.size());
            const assets::CharacterDrawState& s = reflection.drawState;
            for (const assets::PartStrip& strip : part.strips) {
                for (const assets::StripVertex& sv : strip.vertices) {
                    SceneVertex v = slotVertex(r.firstSlot + sv.position, 2.0f);
                    // The factor is 1/128, so 128 becomes 1.0 and 255 becomes about 1.99; colours
                    // may exceed 1.
                    v.colour = {s.red * 0.0078125f, s.green * 0.0078125f, s.blue * 0.0078125f, s.alpha * 0.0078125f};
                    mesh.vertices.push_back(v);
                }
            }
            r.reflectionFirstIndex = static_cast<std::uint32_t>(mesh.indices.size());
            appendStripTriangles(mesh.indices, part.strips, reflectionBase);
            r.reflectionIndexCount = static_cast<std::uint32_t>(mesh.indices.size()) - r.reflectionFirstIndex;
        }
    }
    const assets::SkinnedPart& shadow = pack.shadowParts[0];
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const assets::PartStrip& strip : shadow.strips) {
        for (const assets::StripVertex& sv : strip.vertices) {
            // Only the position is compared here; unlike the body's parts, the shadow's normals
            // are not looked at.
            if (sv.position >= g.shadow.slotCount)
                return Result::failure("a record of the shadow names a vertex it does not have");
            SceneVertex v = slotVertex(g.shadow.firstSlot + sv.position, 0.0f);
            v.colour = {0.0f, 0.0f, 0.0f, 0.625f};
            mesh.vertices.push_back(v);
        }
    }
    g.shadow.firstIndex = static_cast<std::uint32_t>(mesh.indices.size());
    appendStripTriangles(mesh.indices, shadow.strips, base);
    g.shadow.indexCount = static_cast<std::uint32_t>(mesh.indices.size()) - g.shadow.firstIndex;
    return out;
}

// Without pictures the scene stays as it is, and characterPresent is not set. Without a pack, the
// pictures and draw states are still made, but no geometry.
Outcome<Done> characterGeometry(SceneBuild& build, const assets::CharacterTextures& data,
                                const assets::CharacterPack* pack) {
    if (data.pictures.empty()) return Done{};
    Scene& scene = build.scene;
    if (pack != nullptr) {
        auto built = buildCharacterGeometry(*pack, data);
        if (!built.ok) return Outcome<Done>::wrap("the character's geometry", built);
        auto geometry = std::make_shared<SceneCharacterGeometry>(std::move(built.value.geometry));
        geometry->mesh = build.addMesh(std::move(built.value.mesh));
        scene.characterGeometry = std::move(geometry);
    } else if (data.parts.size() != kCharacterParts) {
        return Outcome<Done>::failure(
            "the character's geometry: the character does not hold the 44 parts, the shadow's and their draw records");
    }
    // The data numbers its pictures from 0; adding first turns such a number into the scene's.
    const auto first = static_cast<std::uint32_t>(scene.pictures.size());
    for (const assets::AtlasPicture& picture : data.pictures) {
        SceneTextureLevel level;
        level.width = picture.width;
        level.height = picture.height;
        const std::size_t count = std::size_t{picture.width} * picture.height;
        level.texels.resize(count);
        // Stops where the bytes end, and the remaining texels stay 0 from the resize. Red goes
        // into the lowest byte: the bytes 1, 2, 3, 4 become 0x04030201.
        for (std::size_t t = 0; t < count && 4 * t + 3 < picture.rgba.size(); ++t)
            level.texels[t] = static_cast<std::uint32_t>(picture.rgba[4 * t]) |
                              static_cast<std::uint32_t>(picture.rgba[4 * t + 1]) << 8 |
                              static_cast<std::uint32_t>(picture.rgba[4 * t + 2]) << 16 |
                              static_cast<std::uint32_t>(picture.rgba[4 * t + 3]) << 24;
        SceneTexture texture;
        texture.levels.push_back(std::move(level));
        scene.pictures.push_back(std::move(texture));
    }
    scene.characterPresent = true;
    // A negative number means no picture and must not be added to first.
    auto pictureOf = [first](std::int32_t picture) {
        return picture < 0 ? kNone : first + static_cast<std::uint32_t>(picture);
    };
    // Each part gets up to three states: its own, one from records[1] and one from records[0] for
    // the reflection. An absent record gives kNone, not a default state.
    for (std::uint32_t i = 0; i < kCharacterParts; ++i) {
        const assets::PartTexture& part = data.parts[i];
        CharacterPartDrawStates& states = scene.characterParts[i];
        states.drawState = build.internDrawState(
            characterPartDrawState(assets::characterModeDrawState(part.mode), pictureOf(part.picture),
                                   part.textureFunction == 1, part.textureAlpha != 0));
        const assets::PartRecord& second = part.records[1];
        states.secondDrawState = second.present ? build.internDrawState(characterPartDrawState(
                                                      second.drawState, pictureOf(second.picture), false, true))
                                                : kNone;
        const assets::PartRecord& reflection = part.records[0];
        states.reflectionDrawState = reflection.present
                                         ? build.internDrawState(characterPartDrawState(
                                               reflection.drawState, pictureOf(reflection.picture), false, true))
                                         : kNone;
    }
    scene.characterShadowDrawState = build.internDrawState(characterShadowState());
    return Done{};
}

} // namespace varnel::render
