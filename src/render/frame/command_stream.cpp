/*
 * Recycles the arrays of a finished command stream and computes a 64-bit digest of a stream's
 * contents. The digest is one running FNV-1a value passed through small helpers, so the order and
 * byte width of each value matter as much as the value itself. Lists are preceded by their
 * lengths, and several optional parts add nothing when they are off or at their default. Some
 * structures are fed as raw runs of words, which ties the digest to the field order in the header.
 */
#include "render/frame/command_stream.hpp"

#include "core/hash.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace varnel::render {

namespace {

// Swaps the arrays, then empties the stream's own. Clearing keeps the capacity, and the spent
// stream is left with the other array and its contents.
template <class T> void take(std::vector<T>& mine, std::vector<T>& spent) {
    if (&mine != &spent) mine.swap(spent);
    mine.clear();
}

// The state is chained: each call starts from the hash the last one left. A value enters with its
// own size, so changing a field from 8 to 32 bits changes the digest.
struct Feed {
    std::uint64_t h = core::kFnv1a64Basis;
    template <class T> void put(const T& value) { h = core::fnv1a64(&value, sizeof value, h); }
    // Takes raw bits without evening out NaNs; the count is in four-byte words.
    void words(const void* first, std::size_t count) { h = core::fnv1a64(first, 4 * count, h); }
    // Floats, each NaN as one quiet NaN: the sign and payload a NaN gets from
    // arithmetic on infinities are not the same from every compiler.
    void floats(const float* first, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t bits = std::isnan(first[i]) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(first[i]);
            put(bits);
        }
    }
    // Widened to 64 bits so the digest does not depend on the platform's size type. The length
    // also marks where a list ends: rows of 2 and 0 commands differ from rows of 1 and 1.
    void count(std::size_t n) { put(static_cast<std::uint64_t>(n)); }
};

// Compares as floats, so the bits 0x80000000, which are -0.0, count as zero too.
bool bothZeroAsFloats(std::uint32_t a, std::uint32_t b) {
    float fa = 0.0f;
    float fb = 0.0f;
    std::memcpy(&fa, &a, 4);
    std::memcpy(&fb, &b, 4);
    return fa == 0.0f && fb == 0.0f;
}

void camera(Feed& f, const StreamCamera& c) {
    for (const Matrix16* m :
         {&c.clip, &c.clipSteady, &c.previousClipSteady, &c.skyClip, &c.skyClipSteady, &c.previousSkyClipSteady}) {
        f.floats(m->data(), 16);
    }
    constexpr std::size_t kFirst = offsetof(StreamCamera, cameraPosition);
    constexpr std::size_t kThroughLights = offsetof(StreamCamera, lightCount) + 4;
    // One run of 17 words, from the camera position through the light count. It relies on these
    // fields lying together without padding, so a field put between them enters the digest.
    f.words(&c.cameraPosition, (kThroughLights - kFirst) / 4);
    // Just the lights in use are fed, so stale values in the others make no difference.
    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(c.lightCount, 4); ++k) {
        f.floats(c.lightDirections[k].data(), 4);
        f.floats(c.lightColours[k].data(), 4);
    }
    constexpr std::size_t kAmbient = offsetof(StreamCamera, ambient);
    // The rest of the structure, 21 words, goes in as one run; a field added at the end is
    // included too.
    f.words(&c.ambient, (sizeof(StreamCamera) - kAmbient) / 4);
}

void character(Feed& f, const StreamCharacter& c) {
    // With neither a table nor skin parts nothing is fed, even if matrices or tints hold values.
    if (c.table.empty() && c.skinParts.empty()) return;
    f.count(c.table.size());
    for (const auto& entry : c.table) f.words(entry.data(), entry.size());
    f.count(c.slotRanges.size());
    for (const auto& range : c.slotRanges) {
        f.put(range.first);
        f.put(range.count);
    }
    f.count(c.skinParts.size());
    for (const auto& w : c.skinParts) {
        // Words 1 and 4 are read as signed and widened: 0xFFFFFFFF enters as -1 in eight bytes.
        f.put(static_cast<std::int64_t>(static_cast<std::int32_t>(w[1])));
        f.put(w[2]);
        f.put(w[3]);
        f.put(static_cast<std::int64_t>(static_cast<std::int32_t>(w[4])));
        f.put(w[5]);
        f.put(w[6]);
        f.put(w[0]);
        f.put(static_cast<std::uint32_t>(w[7] & 0xFFu));
        // The four bytes of word 11 enter as separate words, lowest first: 0x04030201 gives 1, 2,
        // 3, 4. Of word 7 just the low byte counts.
        for (int b = 0; b < 4; ++b) f.put(static_cast<std::uint32_t>((w[11] >> (8 * b)) & 0xFFu));
        for (const std::size_t k : {8, 9, 10, 12, 13}) f.put(w[k]);
    }
    for (const auto& list : c.matrices) {
        f.count(list.size());
        for (const Matrix16& m : list) f.floats(m.data(), 16);
    }
    for (const Float4& tint : c.tints) f.floats(tint.data(), 4);
}

} // namespace

void reuseStorage(CommandStream& stream, CommandStream& spent) {
    take(stream.transforms, spent.transforms);
    take(stream.litConstants, spent.litConstants);
    take(stream.ownGeometry.vertices, spent.ownGeometry.vertices);
    take(stream.ownGeometry.indices, spent.ownGeometry.indices);
    for (std::size_t r = 0; r < kStreamRows; ++r) take(stream.rows[r], spent.rows[r]);
    take(stream.layer.quads, spent.layer.quads);
    take(stream.layer.triangles, spent.layer.triangles);
    take(stream.preGradeLayer.quads, spent.preGradeLayer.quads);
    take(stream.preGradeLayer.triangles, spent.preGradeLayer.triangles);
    take(stream.rayTracing.instances, spent.rayTracing.instances);
    take(stream.rayTracing.animatedMaterials, spent.rayTracing.animatedMaterials);
    take(stream.rayTracing.lights, spent.rayTracing.lights);
}

std::uint64_t hashCommandStream(const CommandStream& s) {
    Feed f;
    f.put(std::uint32_t{22});
    camera(f, s.camera);
    f.count(s.transforms.size());
    for (const StreamTransform& t : s.transforms) {
        f.floats(t.world.data(), 16);
        f.floats(t.previousWorld.data(), 16);
    }
    f.count(s.litConstants.size());
    // rtSetBase and coursePiece are not fed, and lightKind is fed at the end, just when ray-traced
    // reflections are on.
    for (const LitConstants& c : s.litConstants) {
        for (const Float4& row : c.environmentBasis) f.floats(row.data(), 4);
        f.put(c.environmentParam);
        f.floats(c.environmentScale.data(), 3);
        f.put(c.environmentMode);
        f.put(c.environmentFlag);
        f.words(c.environmentPictures.data(), 2);
        f.put(c.litLightCount);
        for (std::size_t k = 0; k < 4; ++k) {
            f.floats(c.rtLightDirections[k].data(), 4);
            f.floats(c.rtLightColours[k].data(), 4);
        }
        f.floats(c.rtAmbient.data(), 4);
    }
    f.count(s.ownGeometry.vertices.size());
    for (const OwnVertex& v : s.ownGeometry.vertices) f.floats(v.words.data(), 15);
    f.count(s.ownGeometry.indices.size());
    for (const std::uint32_t i : s.ownGeometry.indices) f.put(i);
    character(f, s.character);
    for (std::size_t r = 0; r < kStreamRows; ++r) {
        const std::vector<DrawCommand>& row = s.rows[r];
        // Rows 17 to 19 add nothing when empty, while rows 0 to 16 feed their length even then.
        if (r >= 17 && row.empty()) continue;
        f.count(row.size());
        for (const DrawCommand& c : row) {
            // The first five fields, mesh to transform, lie together as five words.
            f.words(&c, 5);
            f.floats(c.tint.data(), 4);
            f.floats(c.uvShift.data(), 2);
            f.put(c.lit);
        }
    }
    const ColourGrade& g = s.grade;
    // With the grade off, its other fields do not affect the digest. The mode pair is also left
    // out when both are zero.
    if (g.on != 0) {
        f.put(g.on);
        f.put(g.levelsOn);
        f.put(g.levelScale);
        f.put(g.levelOffset);
        for (const Float4& row : g.matrixRows) f.words(row.data(), 4);
        if (!bothZeroAsFloats(g.mode, g.modeArgument)) {
            f.put(g.mode);
            f.put(g.modeArgument);
        }
    }
    const DepthOfFieldPlanes& d = s.depthOfField;
    f.put(static_cast<std::uint32_t>(d.on));
    f.put(d.nearCount);
    f.put(d.farCount);
    for (std::size_t k = 0; k < 4; ++k) {
        f.put(d.nearPlanes[k]);
        f.put(d.farPlanes[k]);
        f.put(d.nearAlphas[k]);
        f.put(d.farAlphas[k]);
    }
    // Fed just when it differs from the default of 1, as the pre-grade layer and the mirror flag
    // are just when in use.
    if (s.screenFillZoom != 1.0f) f.put(s.screenFillZoom);
    for (const Float4& c : s.fadeColours) f.words(c.data(), 4);
    f.put(hashHudLayer(s.layer));
    if (!s.preGradeLayer.quads.empty() || !s.preGradeLayer.triangles.empty()) f.put(hashHudLayer(s.preGradeLayer));
    if (s.mirrored != 0) f.put(std::uint8_t{1});
    const RayTracingRecord& rt = s.rayTracing;
    // With ray tracing off, leftover instances and lights do not count. With it on, shading,
    // animated materials and light kinds count just if reflections are on.
    if (rt.on != 0) {
        f.put(rt.on);
        f.count(rt.instances.size());
        f.put(rt.shadows);
        f.put(rt.reflections);
        f.put(rt.hasSunDirection);
        if (rt.hasSunDirection != 0) f.words(rt.sunDirection.data(), 4);
        if (rt.litConstantsLit != 0) f.put(rt.litConstantsLit);
        f.count(rt.lights.size());
        for (const RtLight& light : rt.lights) f.words(&light, 12);
        for (const RtInstance& i : rt.instances) {
            f.put(i.kind);
            f.put(i.object);
            f.put(i.part);
            f.put(i.level);
            f.words(i.world.data(), 16);
            if (rt.reflections != 0) {
                f.put(i.shadingWord);
                f.put(i.shadingIndex);
                for (const Float4& row : i.shading) f.words(row.data(), 4);
            }
        }
        if (rt.reflections != 0) {
            f.count(rt.animatedMaterials.size());
            for (const AnimatedMaterial& m : rt.animatedMaterials) {
                f.put(m.material);
                f.put(m.replacement);
            }
            for (const LitConstants& c : s.litConstants) f.put(c.lightKind);
        }
    }
    return f.h;
}

// The digest reads each light as 12 words, so the structure must stay at 48 bytes.
static_assert(sizeof(RtLight) == 48);
// Pins the 21 words before this field; one added or removed there stops the build.
static_assert(offsetof(LitConstants, rtSetBase) == 21 * 4);

} // namespace varnel::render
