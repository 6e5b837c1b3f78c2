// The scene's shaders on the CPU reference device, registered by name:
// "scene-vs"; the pixel shaders "scene-lean-ps", "scene-lean-nd-ps",
// "scene-world-ps", "scene-world-nd-ps", "scene-world-simple-ps",
// "scene-world-simple-nd-ps" (one body), "scene-sref-ps", "scene-halo-ps",
// "scene-glare-ps"; the ray-traced lighting's "scene-lit-vs", "scene-lit-ps",
// "scene-obj-vs", "scene-obj-ps"; the reflections' "scene-rt-vs",
// "scene-rt-ps", "scene-rt-hits-ps", "scene-obj-rt-ps"; and
// "background-fill-vs", "background-fill-ps".
//
// What they compute, within the scene layout's twelve root constants ([0]
// the "scene" set's first heap index, [1] material, [2] transform, [3] row
// kind, [4-7] tint, [8] lit constants, [9] shader test, [10-11] uv shift),
// the set's entries and the 48-byte GPU material:
// - vertex: the position through the draw's world matrix and the camera's
//   clip matrix (the sky clip in the sky row); a billboard's corner (vertex
//   bytes 12 to 23, material word 1 bit 11) is added along the camera's
//   axes; the previous position through the previous world matrix and the
//   previous steady clip gives the motion vector; the texture coordinate
//   plus the uv shift; colour = vertex colour x tint (1.0 is the console's
//   128). In the character row (kind 8) a vertex names a slot of the
//   character's table (set entry 5): the slot's world point, and the body's
//   lit colour or the reflection's coordinates.
// - pixel: the texel by the material's wraps, regions and cut (words 2 to 5,
//   10, 11), at the level the coordinates' footprint picks up to word 6 when
//   the material samples levels (bit 7), bilinear when its filter byte for
//   that level says linear (bits 5 and 6); at the level word 7 fixes when
//   it is not 0; anisotropically (bit 12: up to 16 trilinear probes along
//   the footprint's longer axis over the chain up to word 6), trilinear at
//   the fixed level when there is one; the alpha plane of a compressed
//   texture; texel x colour, alpha by word 9; the pass's shader test (1, 2,
//   flags 4 and 8) against word 8 discards; fog (word 1 bit 2) mixes toward
//   the fog colour between fogStart and fogEnd of view depth; lit rows
//   (kinds 2, 3 and 7) light the normal with the lit constants' lights and
//   ambient (when they have lights) and add the environment picture of
//   modes 1 to 5; the motion target gets the screen motion, the reactive
//   mask the alpha of blended draws (word 1 bit 10), else 0. The
//   reflections' pixel shaders trace the view ray mirrored about the normal
//   where a lit row adds its environment: a hit's colour takes the place of
//   the picture's (its alpha still weighs it); a miss shows the picture.
//   "scene-sref-ps" writes the mark as the stencil reference: 0x80 where the
//   alpha is 1.0 or more (in the console's steps of 1/128), else 0.
// - "scene-halo-ps": the colour times its alpha, fading from the quad's
//   middle to its rim; "scene-glare-ps": the texel times the colour and
//   alpha.
// - background fill: a full-screen triangle; the fog colour's bytes / 255
//   with the given alpha.

#include "render/execute/pipelines.hpp"
#include "render/frame/command_stream.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/lanes.hpp"
#include "rhi/cpu/ray_query.hpp"
#include "shaders/groups.hpp"
#include "shaders/scene/scene_lanes.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>
#endif

namespace varnel::shaders::scene {

namespace {
std::atomic<bool> sceneLanesSetting{true};
} // namespace

void setSceneLanes(bool on) { sceneLanesSetting.store(on, std::memory_order_relaxed); }
bool sceneLanesOn() { return sceneLanesSetting.load(std::memory_order_relaxed); }

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

// Varyings of "scene-vs".
enum Varying : std::uint32_t {
    kU = 0,
    kV = 1,
    kRed = 2, // to 5: red, green, blue, alpha
    kDepth = 6,
    kCurX = 7,    // current steady clip x, y, w
    kPrevX = 10,  // previous steady clip x, y, w
    kNormal = 13, // to 15
    kVaryings = 16
};

// Varyings the ray-traced lighting's and reflections' vertex kernels add:
// the light of the point (and whether it is known), then its world position.
enum RtVarying : std::uint32_t {
    kLight = kVaryings,
    kLightKnown = kVaryings + 3,
    kLitVaryings = kVaryings + 4,
    kWorld = kLitVaryings, // to kWorld + 2
    kRtVaryings = kWorld + 3
};

// Set entries.
constexpr std::uint32_t kMaterials = 0, kTransforms = 1, kCamera = 2, kLit = 3, kCharacterTable = 5, kTextures = 6;

float wordFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

struct Vec4 {
    float v[4] = {0, 0, 0, 0};
};

// p (row vector) x a matrix of sixteen floats.
Vec4 transform(const float m[16], const float p[4]) {
    Vec4 out;
    for (std::uint32_t c = 0; c < 4; ++c) {
        float sum = 0.0f;
        for (std::uint32_t r = 0; r < 4; ++r) sum = sum + p[r] * m[r * 4 + c];
        out.v[c] = sum;
    }
    return out;
}

float dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The camera axis a clip column points along, with the depth axis taken out.
void axis(const float col[3], const float depthAxis[3], float sign, float out[3]) {
    const float d = dot3(col, depthAxis);
    float a[3] = {col[0] - d * depthAxis[0], col[1] - d * depthAxis[1], col[2] - d * depthAxis[2]};
    const float length2 = dot3(a, a);
    const float inverse = length2 > 0.0f ? sign / std::sqrt(length2) : 0.0f;
    for (std::uint32_t i = 0; i < 3; ++i) out[i] = a[i] * inverse;
}

// What "scene-vs" reads the same for every vertex of a draw: the draw's
// world matrices, the camera's three clips of its row, a billboard's camera
// axes, the tint and the uv shift.
struct SceneDraw {
    float world[16], previousWorld[16], clip[16], steady[16], previous[16];
    float right[3], up[3], depthAxis[3];
    float tint[4], uvShift[2];
    bool billboard = false;
    bool character = false; // the character row: vertices name slots of the character's table
    std::uint32_t base = 0;
};
static_assert(sizeof(SceneDraw) <= rhi::cpu::kVertexStateBytes && alignof(SceneDraw) <= 16);

void matrixWords(const KernelContext& k, std::uint32_t view, std::uint64_t offset, float m[16]) {
    std::uint32_t words[16];
    k.heapWords(view, offset, 16, words);
    std::memcpy(m, words, sizeof words);
}

void prepareSceneDraw(const KernelContext& k, void* state) {
    SceneDraw& d = *new (state) SceneDraw;
    std::uint32_t root[12];
    k.constants(0, 0, 12, root);
    const std::uint32_t base = root[0], material = root[1], t = root[2];
    const std::uint32_t kind = root[3] & 0xFF;
    const std::uint32_t flags = k.heapWord(base + kMaterials, std::uint64_t{material} * 48 + 4);
    const std::uint64_t world = std::uint64_t{t} * sizeof(StreamTransform);
    const bool sky = kind == 1;
    const std::size_t clip = sky ? offsetof(StreamCamera, skyClip) : offsetof(StreamCamera, clip);
    const std::size_t steady = sky ? offsetof(StreamCamera, skyClipSteady) : offsetof(StreamCamera, clipSteady);
    const std::size_t previous =
        sky ? offsetof(StreamCamera, previousSkyClipSteady) : offsetof(StreamCamera, previousClipSteady);
    matrixWords(k, base + kTransforms, world, d.world);
    matrixWords(k, base + kTransforms, world + offsetof(StreamTransform, previousWorld), d.previousWorld);
    matrixWords(k, base + kCamera, clip, d.clip);
    matrixWords(k, base + kCamera, steady, d.steady);
    matrixWords(k, base + kCamera, previous, d.previous);
    for (std::uint32_t q = 0; q < 4; ++q) d.tint[q] = wordFloat(root[4 + q]);
    d.uvShift[0] = wordFloat(root[10]);
    d.uvShift[1] = wordFloat(root[11]);
    d.billboard = (flags & (1u << 11)) != 0;
    d.character = kind == 8;
    d.base = base;
    if (!d.billboard) return;
    // The corner goes along the camera's axes: the clip matrix's depth
    // column is the view axis; its first two columns, with that taken out,
    // are the screen's right and (negated) down.
    float c0[3], c1[3], c3[3];
    for (std::uint32_t r = 0; r < 3; ++r) {
        c0[r] = d.clip[r * 4 + 0];
        c1[r] = d.clip[r * 4 + 1];
        c3[r] = d.clip[r * 4 + 3];
    }
    const float l2 = dot3(c3, c3);
    const float inverse = l2 > 0.0f ? 1.0f / std::sqrt(l2) : 0.0f;
    for (std::uint32_t i = 0; i < 3; ++i) d.depthAxis[i] = c3[i] * inverse;
    axis(c0, d.depthAxis, 1.0f, d.right);
    axis(c1, d.depthAxis, -1.0f, d.up);
}

// "scene-vs", and the point's world position into `worldPoint`.
void sceneVertexAt(const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out, float worldPoint[3]) {
    const SceneDraw& d = *static_cast<const SceneDraw*>(in.prepared);
    const rhi::cpu::Float4& a = in.attributes[0];
    const float p[4] = {a.x, a.y, a.z, 1.0f};
    Vec4 w = transform(d.world, p);
    Vec4 pw = transform(d.previousWorld, p);
    const rhi::cpu::Float4& corner = in.attributes[1];
    if (d.billboard) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            const float offset = corner.x * d.right[i] + corner.y * d.up[i] + corner.z * d.depthAxis[i];
            w.v[i] = w.v[i] + offset;
            pw.v[i] = pw.v[i] + offset;
        }
    }
    for (std::uint32_t i = 0; i < 3; ++i) worldPoint[i] = w.v[i];
    const Vec4 position = transform(d.clip, w.v);
    const Vec4 now = transform(d.steady, w.v);
    const Vec4 before = transform(d.previous, pw.v);
    for (std::uint32_t i = 0; i < 4; ++i) out.position[i] = position.v[i];

    const rhi::cpu::Float4& colour = in.attributes[2];
    const rhi::cpu::Float4& uv = in.attributes[3];
    out.varyings[kU] = uv.x + d.uvShift[0];
    out.varyings[kV] = uv.y + d.uvShift[1];
    out.varyings[kRed + 0] = colour.x * d.tint[0];
    out.varyings[kRed + 1] = colour.y * d.tint[1];
    out.varyings[kRed + 2] = colour.z * d.tint[2];
    out.varyings[kRed + 3] = colour.w * d.tint[3];
    out.varyings[kDepth] = position.v[3];
    out.varyings[kCurX + 0] = now.v[0];
    out.varyings[kCurX + 1] = now.v[1];
    out.varyings[kCurX + 2] = now.v[3];
    out.varyings[kPrevX + 0] = before.v[0];
    out.varyings[kPrevX + 1] = before.v[1];
    out.varyings[kPrevX + 2] = before.v[3];
    // The normal turned by the world matrix (its rows 0 to 2).
    if (!d.billboard) {
        const float n[3] = {corner.x, corner.y, corner.z};
        for (std::uint32_t c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (std::uint32_t r = 0; r < 3; ++r) sum = sum + n[r] * d.world[r * 4 + c];
            out.varyings[kNormal + c] = sum;
        }
    }
}

// The character row's vertices name a slot of the character's table and a
// layer (the offset's x and y): the slot's world point takes the vertex's
// place; the body (layer 1) takes the slot's lit colour, its reflection
// (layer 2) the slot's reflection coordinates; the shadow (layer 0) keeps
// its colour.
void sceneVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    float world[3];
    const SceneDraw& d = *static_cast<const SceneDraw*>(in.prepared);
    constexpr std::uint32_t kHeldAttributes = 8;
    if (!d.character || in.attributeCount < 4 || in.attributeCount > kHeldAttributes) {
        sceneVertexAt(in, out, world);
        return;
    }
    rhi::cpu::Float4 a[kHeldAttributes];
    std::copy(in.attributes, in.attributes + in.attributeCount, a);
    const float slot = a[1].x, layer = a[1].y;
    std::uint32_t row[10] = {};
    if (slot >= 0.0f && slot < 4294967296.0f)
        k.heapWords(d.base + kCharacterTable, std::uint64_t{static_cast<std::uint32_t>(slot)} * 40, 10, row);
    a[0] = {wordFloat(row[0]), wordFloat(row[1]), wordFloat(row[2]), 1.0f};
    a[1] = {};
    if (layer == 1.0f) a[2] = {wordFloat(row[4]), wordFloat(row[5]), wordFloat(row[6]), wordFloat(row[7])};
    if (layer == 2.0f) a[3] = {wordFloat(row[8]), wordFloat(row[9]), 0.0f, 1.0f};
    rhi::cpu::VertexInput changed = in;
    changed.attributes = a;
    sceneVertexAt(changed, out, world);
}

// A level's texels as the device holds them (bytes 0: none, read through
// KernelContext::load).
struct HeldLevel {
    const std::uint8_t* data;
    std::size_t pitch;
    std::uint32_t width, height, bytes;
};

// The levels a read holds the texels of.
constexpr std::uint32_t kHeldLevels = 16;

// A level's addressing (the whole texture's size at the level, the cut's
// corner, the stored size, the wrap regions) and its texels.
struct LevelAt {
    std::int32_t wholeW, wholeH, cutX, cutY, w, h, loU, hiU, loV, hiV;
    std::int32_t maskW, maskH; // the whole size - 1 where it is a power of two, else -1
    HeldLevel colour, alpha;
    bool direct; // colour (and alpha plane) read in place, else through load
    bool rows;   // direct, and every texel of the stored size inside the held texels
    bool words;  // rows, and the held texels span at least a word, their byte offsets below 2^31
};

// Byte n as n / 255, the device's conversion.
const std::array<float, 256> kSceneByteFloats = [] {
    std::array<float, 256> table{};
    for (int n = 0; n < 256; ++n) table[static_cast<std::size_t>(n)] = static_cast<float>(n) / 255.0f;
    return table;
}();

#if defined(__SSE2__)
// One axis of a level's addressing as columnAt and rowAt take it, its
// bounds in every lane: the wrap mode; the bounds a clamping mode clamps to
// (1: [0, size - 1]; 2: the region's) or the region's mask and offset (3);
// the whole size and its mask (-1 where it is not a power of two); the
// cut's corner and the last stored texel.
struct AxisLanes {
    std::uint32_t mode;
    std::int32_t size, mask;
    __m128i lo, hi, maskLanes, cut, last;
};

// A level's addressing for reads four at a time: its axes, the whole size
// and the level's scale in every lane.
struct LevelLanes {
    AxisLanes u, v;
    __m128 width, height, scale;
};
#endif

// One texture's reading state for a run of pixels.
struct TextureRead {
    std::uint32_t colour = 0, alpha = 0;             // heap indices
    std::uint32_t width = 0, height = 0, levels = 0; // of the stored (maybe cut) texture
    std::uint32_t wholeWidth = 0, wholeHeight = 0, cutX = 0, cutY = 0;
    std::uint32_t wrapU = 0, wrapV = 0, regionU = 0, regionV = 0;
    std::uint32_t maxLevel = 0;
    float fixedLevel = 0.0f; // the level the game fixes (0: the footprint's)
    bool mips = false, magnifyLinear = false, minifyLinear = false, alphaPlane = false, anisotropic = false;
    // Each level's texels and addressing, made at its first read (bit l of
    // `held`: level l's).
    mutable std::uint32_t held = 0;
    mutable LevelAt levelAt[kHeldLevels];
#if defined(__SSE2__)
    // The addressing in lanes of the last two levels read four at a time
    // (slot l & 1: level l's, made at its first such read; -1: none).
    mutable std::int32_t lanesLevel[2] = {-1, -1};
    mutable LevelLanes lanes[2];
#endif
};

HeldLevel holdLevel(const KernelContext& k, std::uint32_t index, std::uint32_t level) {
    const rhi::cpu::LevelTexels l = k.mipTexels(index, level);
    const bool plain = l.data != nullptr && (l.format == rhi::Format::RGBA8 || l.format == rhi::Format::R8);
    return {l.data, l.pitch, l.width, l.height, plain ? l.bytes : 0u};
}

// A texel's four components worked on at once, in an SSE2 register where
// the processor has it: each lane's operation is the scalar one.
#if defined(__SSE2__)
struct Quad {
    __m128 v;
};
[[gnu::always_inline]] inline Quad quadOf(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
[[gnu::always_inline]] inline Quad quadZero() { return {_mm_setzero_ps()}; }
[[gnu::always_inline]] inline Quad operator+(Quad a, Quad b) { return {_mm_add_ps(a.v, b.v)}; }
[[gnu::always_inline]] inline Quad operator-(Quad a, Quad b) { return {_mm_sub_ps(a.v, b.v)}; }
[[gnu::always_inline]] inline Quad operator*(Quad a, float s) { return {_mm_mul_ps(a.v, _mm_set1_ps(s))}; }
[[gnu::always_inline]] inline Quad operator/(Quad a, float s) { return {_mm_div_ps(a.v, _mm_set1_ps(s))}; }
[[gnu::always_inline]] inline rhi::cpu::Float4 float4Of(Quad q) {
    alignas(16) float f[4];
    _mm_store_ps(f, q.v);
    return {f[0], f[1], f[2], f[3]};
}
#else
struct Quad {
    float v[4];
};
inline Quad quadOf(float x, float y, float z, float w) { return {{x, y, z, w}}; }
inline Quad quadZero() { return {{0.0f, 0.0f, 0.0f, 0.0f}}; }
inline Quad operator+(Quad a, Quad b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline Quad operator-(Quad a, Quad b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline Quad operator*(Quad a, float s) { return {{a.v[0] * s, a.v[1] * s, a.v[2] * s, a.v[3] * s}}; }
inline Quad operator/(Quad a, float s) { return {{a.v[0] / s, a.v[1] / s, a.v[2] / s, a.v[3] / s}}; }
inline rhi::cpu::Float4 float4Of(Quad q) { return {q.v[0], q.v[1], q.v[2], q.v[3]}; }
#endif
[[gnu::always_inline]] inline Quad quadOf(const rhi::cpu::Float4& f) { return quadOf(f.x, f.y, f.z, f.w); }

// An RGBA8 texel's bytes (R the lowest) as load converts them, n / 255.
[[gnu::always_inline]] inline Quad rgba8Quad(std::uint32_t word) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i n =
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<std::int32_t>(word)), zero), zero);
    return {rhi::cpu::lanes::byteUnits(_mm_cvtepi32_ps(n))};
#else
    return quadOf(kSceneByteFloats[word & 0xFF], kSceneByteFloats[(word >> 8) & 0xFF],
                  kSceneByteFloats[(word >> 16) & 0xFF], kSceneByteFloats[word >> 24]);
#endif
}

// Where load's texel (x, y) of a held level lies (x, y >= 0); null where
// load gives zeros.
[[gnu::always_inline]] inline const std::uint8_t* heldAt(const HeldLevel& l, std::int32_t x, std::int32_t y) {
    if (static_cast<std::uint32_t>(x) >= l.width || static_cast<std::uint32_t>(y) >= l.height) return nullptr;
    return l.data + static_cast<std::size_t>(y) * l.pitch + static_cast<std::size_t>(x) * l.bytes;
}

// x by a wrap mode (0 and 3 repeat, 3 through the region's mask and
// offset; 1 clamp; 2 clamp to the region [lo, hi]) onto [0, size). `mask`
// is size - 1 where size is a power of two (the remainder is then the low
// bits), else -1.
[[gnu::always_inline]] inline std::int32_t wrapCoordinate(std::int32_t x, std::uint32_t mode, std::int32_t lo,
                                                          std::int32_t hi, std::int32_t size, std::int32_t mask) {
    switch (mode) {
        case 1:
            return std::clamp(x, 0, size - 1);
        case 2:
            return std::clamp(x, std::min(lo, hi), std::max(lo, hi));
        case 3:
            x = (x & lo) | hi;
            break;
        default:
            break;
    }
    if (mask >= 0) return x & mask;
    const std::int32_t m = x % size;
    return m < 0 ? m + size : m;
}

LevelAt makeLevel(const KernelContext& k, const TextureRead& t, std::uint32_t level) {
    LevelAt l;
    l.wholeW = std::max<std::int32_t>(1, static_cast<std::int32_t>(t.wholeWidth >> level));
    l.wholeH = std::max<std::int32_t>(1, static_cast<std::int32_t>(t.wholeHeight >> level));
    l.cutX = static_cast<std::int32_t>(t.cutX >> level);
    l.cutY = static_cast<std::int32_t>(t.cutY >> level);
    l.w = std::max<std::int32_t>(1, static_cast<std::int32_t>(t.width >> level));
    l.h = std::max<std::int32_t>(1, static_cast<std::int32_t>(t.height >> level));
    l.loU = static_cast<std::int32_t>((t.regionU & 0xFFFF) >> level);
    l.hiU = static_cast<std::int32_t>((t.regionU >> 16) >> level);
    l.loV = static_cast<std::int32_t>((t.regionV & 0xFFFF) >> level);
    l.hiV = static_cast<std::int32_t>((t.regionV >> 16) >> level);
    l.maskW = (l.wholeW & (l.wholeW - 1)) == 0 ? l.wholeW - 1 : -1;
    l.maskH = (l.wholeH & (l.wholeH - 1)) == 0 ? l.wholeH - 1 : -1;
    l.colour = holdLevel(k, t.colour, level);
    l.alpha = t.alphaPlane ? holdLevel(k, t.alpha, level) : HeldLevel{nullptr, 0, 0, 0, 0};
    l.direct = l.colour.bytes != 0 && (!t.alphaPlane || l.alpha.bytes != 0);
    const auto covers = [&](const HeldLevel& h) {
        return h.width >= static_cast<std::uint32_t>(l.w) && h.height >= static_cast<std::uint32_t>(l.h);
    };
    l.rows = l.direct && covers(l.colour) && (!t.alphaPlane || covers(l.alpha));
    const auto spansWords = [](const HeldLevel& h) {
        const std::uint64_t span = std::uint64_t{h.pitch} * (h.height - 1) + std::uint64_t{h.width} * h.bytes;
        return span >= 4 && span < (std::uint64_t{1} << 31);
    };
    l.words = l.rows && spansWords(l.colour) && (!t.alphaPlane || spansWords(l.alpha));
    return l;
}

const LevelAt& heldLevel(const KernelContext& k, const TextureRead& t, std::uint32_t level) {
    if ((t.held & (1u << level)) == 0) {
        t.levelAt[level] = makeLevel(k, t, level);
        t.held |= 1u << level;
    }
    return t.levelAt[level];
}

// A texel column and row of level `level` by the texture's wraps and cut.
[[gnu::always_inline]] inline std::int32_t columnAt(const TextureRead& t, const LevelAt& l, std::int32_t x) {
    return std::clamp(wrapCoordinate(x, t.wrapU, l.loU, l.hiU, l.wholeW, l.maskW) - l.cutX, 0, l.w - 1);
}

[[gnu::always_inline]] inline std::int32_t rowAt(const TextureRead& t, const LevelAt& l, std::int32_t y) {
    return std::clamp(wrapCoordinate(y, t.wrapV, l.loV, l.hiV, l.wholeH, l.maskH) - l.cutY, 0, l.h - 1);
}

// The stored texel (x, y) of level `level` (a column and row of columnAt
// and rowAt), as load reads it.
[[gnu::always_inline]] inline Quad fetch(const KernelContext& k, const TextureRead& t, const LevelAt& l, std::int32_t x,
                                         std::int32_t y, std::uint32_t level) {
    if (l.direct) {
        const std::uint8_t* c = heldAt(l.colour, x, y);
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
        if (c != nullptr && l.colour.bytes == 4) {
            r = kSceneByteFloats[c[0]];
            g = kSceneByteFloats[c[1]];
            b = kSceneByteFloats[c[2]];
            a = kSceneByteFloats[c[3]];
        } else if (c != nullptr) {
            r = kSceneByteFloats[c[0]];
            a = 1.0f;
        }
        if (t.alphaPlane) {
            // The plane's first component (R8: its byte; RGBA8: its red).
            const std::uint8_t* p = heldAt(l.alpha, x, y);
            a = p != nullptr ? kSceneByteFloats[p[0]] : 0.0f;
        }
        return quadOf(r, g, b, a);
    }
    rhi::cpu::Float4 c = k.load(t.colour, x, y, level);
    if (t.alphaPlane) c.w = k.load(t.alpha, x, y, level).x;
    return quadOf(c);
}

// fetch's texel (x, y) of a level whose texels are read from its rows (a
// column and row inside the stored size) as the bytes of an RGBA8 texel: a
// one-byte level's (kWide false) is (n, 0, 0, 255); the alpha plane's first
// component (R8: its byte; RGBA8: its red) takes the place of the alpha.
template <bool kWide, bool kPlane>
[[gnu::always_inline]] inline std::uint32_t texelWordOf(const LevelAt& l, std::int32_t x, std::int32_t y) {
    const HeldLevel& c = l.colour;
    const std::size_t row = static_cast<std::size_t>(y) * c.pitch;
    std::uint32_t word;
    if constexpr (kWide)
        std::memcpy(&word, c.data + row + static_cast<std::size_t>(x) * 4, 4);
    else
        word = c.data[row + static_cast<std::size_t>(x)] | 0xFF000000u;
    if constexpr (kPlane) {
        const HeldLevel& a = l.alpha;
        const std::uint8_t p = a.data[static_cast<std::size_t>(y) * a.pitch + static_cast<std::size_t>(x) * a.bytes];
        word = (word & 0x00FFFFFFu) | std::uint32_t{p} << 24;
    }
    return word;
}

[[gnu::always_inline]] inline std::uint32_t texelWord(const LevelAt& l, bool alphaPlane, std::int32_t x,
                                                      std::int32_t y) {
    if (l.colour.bytes == 4) return alphaPlane ? texelWordOf<true, true>(l, x, y) : texelWordOf<true, false>(l, x, y);
    return alphaPlane ? texelWordOf<false, true>(l, x, y) : texelWordOf<false, false>(l, x, y);
}

// The level a footprint of squared length `length2` (level-0 texels) picks:
// round(log2(length) ) in whole levels.
std::uint32_t pickLevel(float length2, std::uint32_t last) {
    std::uint32_t level = 0;
    float bound = 2.0f; // 2^(2k+1)
    while (level < last && length2 >= bound) {
        ++level;
        bound = bound * 4.0f;
    }
    return level;
}

// One read at (u, v) of level `level` (its addressing l, its scale
// 1 / 2^level), bilinear or the nearest texel.
[[gnu::always_inline]] inline Quad levelReadAt(const KernelContext& k, const TextureRead& t, const LevelAt& l, float u,
                                               float v, std::uint32_t level, float scale, bool linear) {
    const float W = static_cast<float>(t.wholeWidth), H = static_cast<float>(t.wholeHeight);
    const float x = u * W * scale, y = v * H * scale;
    if (!(x > -1.0e9f && x < 1.0e9f && y > -1.0e9f && y < 1.0e9f)) return quadZero();
    if (!linear)
        return fetch(k, t, l, columnAt(t, l, static_cast<std::int32_t>(std::floor(x))),
                     rowAt(t, l, static_cast<std::int32_t>(std::floor(y))), level);
    const float fx = x - 0.5f, fy = y - 0.5f;
    const float x0 = std::floor(fx), y0 = std::floor(fy);
    const float wx = fx - x0, wy = fy - y0;
    const auto ix = static_cast<std::int32_t>(x0), iy = static_cast<std::int32_t>(y0);
    const std::int32_t x0c = columnAt(t, l, ix), x1c = columnAt(t, l, ix + 1);
    const std::int32_t y0r = rowAt(t, l, iy), y1r = rowAt(t, l, iy + 1);
    const auto mix = [&](Quad a, Quad b, Quad c, Quad d) {
        // top = a + (b - a) wx, bottom = c + (d - c) wx, then top + (bottom - top) wy.
        const Quad top = a + (b - a) * wx, bottom = c + (d - c) * wx;
        return top + (bottom - top) * wy;
    };
    if (l.rows) {
        // The four texels straight from the level's rows (and its alpha plane's).
        const bool p = t.alphaPlane;
        return mix(rgba8Quad(texelWord(l, p, x0c, y0r)), rgba8Quad(texelWord(l, p, x1c, y0r)),
                   rgba8Quad(texelWord(l, p, x0c, y1r)), rgba8Quad(texelWord(l, p, x1c, y1r)));
    }
    return mix(fetch(k, t, l, x0c, y0r, level), fetch(k, t, l, x1c, y0r, level), fetch(k, t, l, x0c, y1r, level),
               fetch(k, t, l, x1c, y1r, level));
}

float levelScale(std::uint32_t level) { return 1.0f / static_cast<float>(1u << level); }

// One read of level `level` at (u, v), bilinear or the nearest texel.
Quad levelRead(const KernelContext& k, const TextureRead& t, float u, float v, std::uint32_t level, bool linear) {
    LevelAt spare;
    if (level >= kHeldLevels) spare = makeLevel(k, t, level);
    const LevelAt& l = level < kHeldLevels ? heldLevel(k, t, level) : spare;
    return levelReadAt(k, t, l, u, v, level, levelScale(level), linear);
}

// log2 from a float's bits: the exponent plus the mantissa's top eight bits
// as a fraction (piecewise linear, as filtering hardware takes it).
float levelLog2(float x) {
    if (!(x > 0.0f)) return -128.0f;
    if (x > 3.0e38f) return 128.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    const auto exponent = static_cast<std::int32_t>((bits >> 23) & 0xFF) - 127;
    const auto fraction = static_cast<std::int32_t>((bits >> 15) & 0xFF);
    return static_cast<float>(exponent) + static_cast<float>(fraction) / 256.0f;
}

// Bilinear reads of the two levels around `lod` (clamped to [0, last]),
// mixed by its fraction in steps of 1/256.
// The two levels of a trilinear read at `lod` (clamped to [0, last]) and
// the fraction mixing them, in steps of 1/256.
struct TrilinearLevels {
    std::uint32_t l0;
    float f;
};

TrilinearLevels trilinearLevels(float lod, std::uint32_t last) {
    lod = std::clamp(lod, 0.0f, static_cast<float>(last));
    const auto l0 = static_cast<std::uint32_t>(lod);
    return {l0, std::floor((lod - static_cast<float>(l0)) * 256.0f) / 256.0f};
}

Quad trilinear(const KernelContext& k, const TextureRead& t, float u, float v, float lod, std::uint32_t last) {
    const auto [l0, f] = trilinearLevels(lod, last);
    const Quad a = levelRead(k, t, u, v, l0, true);
    if (f == 0.0f || l0 >= last) return a;
    const Quad b = levelRead(k, t, u, v, l0 + 1, true);
    return a + (b - a) * f;
}

// The most probes of an anisotropic read.
constexpr std::uint32_t kMaxAnisotropy = 16;

#if defined(__SSE2__)
// std::clamp(x, lo, hi) of four integers (lo <= hi in every lane).
[[gnu::always_inline]] inline __m128i clampLanes(__m128i x, __m128i l, __m128i h) {
    const __m128i below = _mm_cmpgt_epi32(l, x);
    x = _mm_or_si128(_mm_and_si128(below, l), _mm_andnot_si128(below, x));
    const __m128i above = _mm_cmpgt_epi32(x, h);
    return _mm_or_si128(_mm_and_si128(above, h), _mm_andnot_si128(above, x));
}

// An axis's lanes from its scalar addressing (stored: the stored size).
AxisLanes axisLanes(std::uint32_t mode, std::int32_t lo, std::int32_t hi, std::int32_t size, std::int32_t mask,
                    std::int32_t cut, std::int32_t stored) {
    AxisLanes a;
    a.mode = mode;
    a.size = size;
    a.mask = mask;
    if (mode == 1) {
        lo = 0;
        hi = size - 1;
    } else if (mode == 2) {
        const std::int32_t low = std::min(lo, hi), high = std::max(lo, hi);
        lo = low;
        hi = high;
    }
    a.lo = _mm_set1_epi32(lo);
    a.hi = _mm_set1_epi32(hi);
    a.maskLanes = _mm_set1_epi32(mask);
    a.cut = _mm_set1_epi32(cut);
    a.last = _mm_set1_epi32(stored - 1);
    return a;
}

// wrapCoordinate of four integers, then the cut's corner off and the
// stored size's clamp (columnAt's and rowAt's); a size not a power of two
// takes its remainder lane by lane.
[[gnu::always_inline]] inline __m128i axisPlaces(const AxisLanes& a, __m128i x) {
    switch (a.mode) {
        case 1:
        case 2:
            x = clampLanes(x, a.lo, a.hi);
            break;
        case 3:
            x = _mm_or_si128(_mm_and_si128(x, a.lo), a.hi);
            [[fallthrough]];
        default:
            if (a.mask >= 0) {
                x = _mm_and_si128(x, a.maskLanes);
            } else {
                alignas(16) std::int32_t v[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(v), x);
                for (std::int32_t& e : v) {
                    const std::int32_t m = e % a.size;
                    e = m < 0 ? m + a.size : m;
                }
                x = _mm_load_si128(reinterpret_cast<const __m128i*>(v));
            }
            break;
    }
    return clampLanes(_mm_sub_epi32(x, a.cut), _mm_setzero_si128(), a.last);
}

// Level `level`'s addressing in lanes (l its held addressing).
const LevelLanes& heldLanes(const TextureRead& t, const LevelAt& l, std::uint32_t level) {
    const std::uint32_t slot = level & 1;
    if (t.lanesLevel[slot] != static_cast<std::int32_t>(level)) {
        t.lanes[slot] = {axisLanes(t.wrapU, l.loU, l.hiU, l.wholeW, l.maskW, l.cutX, l.w),
                         axisLanes(t.wrapV, l.loV, l.hiV, l.wholeH, l.maskH, l.cutY, l.h),
                         _mm_set1_ps(static_cast<float>(t.wholeWidth)), _mm_set1_ps(static_cast<float>(t.wholeHeight)),
                         _mm_set1_ps(levelScale(level))};
        t.lanesLevel[slot] = static_cast<std::int32_t>(level);
    }
    return t.lanes[slot];
}

// Where four probes read one level bilinearly, each lane levelReadAt's
// operations: the texels' columns and rows, the weights across and down,
// and the probes inside its bounds (bit i: probe i; the others read zeros).
struct ProbePlaces {
    alignas(16) std::int32_t x0[4], x1[4], y0[4], y1[4];
    alignas(16) float wx[4], wy[4];
    int inside;
};

// levelReadAt's place in the level's texels of four reads, x and y, and
// the reads inside its bounds (inside: bit i for read i, false for NaN as
// the scalar test; the others' places are found at 0).
[[gnu::always_inline]] inline void levelPlaces(const LevelLanes& l, __m128 pu, __m128 pv, __m128& x, __m128& y,
                                               int& inside) {
    const __m128 lo = _mm_set1_ps(-1.0e9f), hi = _mm_set1_ps(1.0e9f);
    x = _mm_mul_ps(_mm_mul_ps(pu, l.width), l.scale);
    y = _mm_mul_ps(_mm_mul_ps(pv, l.height), l.scale);
    const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(x, lo), _mm_cmplt_ps(x, hi)),
                                 _mm_and_ps(_mm_cmpgt_ps(y, lo), _mm_cmplt_ps(y, hi)));
    inside = _mm_movemask_ps(in);
    x = _mm_and_ps(in, x);
    y = _mm_and_ps(in, y);
}

[[gnu::always_inline]] inline void probePlaces(const LevelLanes& l, __m128 pu, __m128 pv, ProbePlaces& out) {
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 x, y;
    levelPlaces(l, pu, pv, x, y, out.inside);
    const __m128 fx = _mm_sub_ps(x, half), fy = _mm_sub_ps(y, half);
    // Exact floors: the values are below 10^9 in size.
    const __m128 x0 = rhi::cpu::lanes::floors(fx), y0 = rhi::cpu::lanes::floors(fy);
    _mm_store_ps(out.wx, _mm_sub_ps(fx, x0));
    _mm_store_ps(out.wy, _mm_sub_ps(fy, y0));
    const __m128i ix = _mm_cvttps_epi32(x0), iy = _mm_cvttps_epi32(y0), one = _mm_set1_epi32(1);
    _mm_store_si128(reinterpret_cast<__m128i*>(out.x0), axisPlaces(l.u, ix));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.x1), axisPlaces(l.u, _mm_add_epi32(ix, one)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.y0), axisPlaces(l.v, iy));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.y1), axisPlaces(l.v, _mm_add_epi32(iy, one)));
}

// The texel columns and rows of four nearest reads (levelReadAt's unfiltered
// read) in x0 and y0.
[[gnu::always_inline]] inline void nearestPlaces(const LevelLanes& l, __m128 pu, __m128 pv, ProbePlaces& out) {
    __m128 x, y;
    levelPlaces(l, pu, pv, x, y, out.inside);
    const __m128i ix = _mm_cvttps_epi32(rhi::cpu::lanes::floors(x)), iy = _mm_cvttps_epi32(rhi::cpu::lanes::floors(y));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.x0), axisPlaces(l.u, ix));
    _mm_store_si128(reinterpret_cast<__m128i*>(out.y0), axisPlaces(l.v, iy));
}

// Probe j's bilinear read of a level read from its rows, at its places:
// levelReadAt's texels and mix.
template <bool kWide, bool kPlane>
[[gnu::always_inline]] inline Quad probeRead(const LevelAt& l, const ProbePlaces& at, std::uint32_t j) {
    if ((at.inside & (1 << j)) == 0) return quadZero();
    const auto texel = [&](const std::int32_t* x, const std::int32_t* y) {
        return rgba8Quad(texelWordOf<kWide, kPlane>(l, x[j], y[j]));
    };
    const Quad a = texel(at.x0, at.y0), b = texel(at.x1, at.y0), c = texel(at.x0, at.y1), d = texel(at.x1, at.y1);
    const float wx = at.wx[j], wy = at.wy[j];
    const Quad top = a + (b - a) * wx, bottom = c + (d - c) * wx;
    return top + (bottom - top) * wy;
}

// The probes of an anisotropic read whose levels are read from their rows,
// four at a time: each probe's place, levels and weights in the lanes, each
// probe's operations the scalar loop's, and the sum taken in probe order.
template <bool kWide, bool kPlane>
Quad anisotropicLanes(const LevelAt& near, const LevelAt& far, const LevelLanes& nearLanes, const LevelLanes& farLanes,
                      bool both, float f, float u, float v, float du, float dv, float ratio, std::uint32_t probes) {
    const __m128 half = _mm_set1_ps(0.5f), r = _mm_set1_ps(ratio);
    const __m128 U = _mm_set1_ps(u), V = _mm_set1_ps(v), DU = _mm_set1_ps(du), DV = _mm_set1_ps(dv);
    Quad sum = quadZero();
    ProbePlaces pn, pf;
    for (std::uint32_t first = 0; first < probes; first += 4) {
        const auto i = static_cast<std::int32_t>(first);
        const __m128 index = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        const __m128 step = _mm_sub_ps(_mm_div_ps(_mm_add_ps(index, half), r), half);
        const __m128 pu = _mm_add_ps(U, _mm_mul_ps(DU, step)), pv = _mm_add_ps(V, _mm_mul_ps(DV, step));
        probePlaces(nearLanes, pu, pv, pn);
        if (both) probePlaces(farLanes, pu, pv, pf);
        const std::uint32_t count = std::min(4u, probes - first);
        for (std::uint32_t j = 0; j < count; ++j) {
            const Quad a = probeRead<kWide, kPlane>(near, pn, j);
            sum = sum + (both ? a + (probeRead<kWide, kPlane>(far, pf, j) - a) * f : a);
        }
    }
    return sum / ratio;
}

// The same probes eight at a time in AVX2, where the processor has it: each
// lane's operations are the four-lane form's and probeRead's, the texel
// words gathered, each component in a plane of eight probes; the probes'
// reads then taken back to one texel each and summed in probe order.
#define VARNEL_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

// lanes::floors of eight floats: the processor's rounding down, which
// gives its bits for every value but a signalling NaN (quietened; the
// places it floors are finite).
VARNEL_AVX2_INLINE __m256 floors8(__m256 x) { return _mm256_floor_ps(x); }

// axisPlaces of eight integers x and of x + 1 (a bilinear read's two
// columns or rows), the axis's mode found and its bounds loaded once.
VARNEL_AVX2_INLINE void axisPlaces8(const AxisLanes& a, __m256i x, __m256i& first, __m256i& second) {
    __m256i y = _mm256_add_epi32(x, _mm256_set1_epi32(1));
    switch (a.mode) {
        case 1:
        case 2: {
            const __m256i lo = _mm256_broadcastsi128_si256(a.lo), hi = _mm256_broadcastsi128_si256(a.hi);
            x = _mm256_min_epi32(_mm256_max_epi32(x, lo), hi);
            y = _mm256_min_epi32(_mm256_max_epi32(y, lo), hi);
            break;
        }
        case 3: {
            const __m256i lo = _mm256_broadcastsi128_si256(a.lo), hi = _mm256_broadcastsi128_si256(a.hi);
            x = _mm256_or_si256(_mm256_and_si256(x, lo), hi);
            y = _mm256_or_si256(_mm256_and_si256(y, lo), hi);
        }
            [[fallthrough]];
        default:
            if (a.mask >= 0) {
                const __m256i mask = _mm256_set1_epi32(a.mask);
                x = _mm256_and_si256(x, mask);
                y = _mm256_and_si256(y, mask);
            } else {
                alignas(32) std::int32_t v[16];
                _mm256_store_si256(reinterpret_cast<__m256i*>(v), x);
                _mm256_store_si256(reinterpret_cast<__m256i*>(v + 8), y);
                for (std::int32_t& e : v) {
                    const std::int32_t m = e % a.size;
                    e = m < 0 ? m + a.size : m;
                }
                x = _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
                y = _mm256_load_si256(reinterpret_cast<const __m256i*>(v + 8));
            }
            break;
    }
    const __m256i cut = _mm256_broadcastsi128_si256(a.cut), last = _mm256_broadcastsi128_si256(a.last);
    const __m256i zero = _mm256_setzero_si256();
    first = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(x, cut), zero), last);
    second = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(y, cut), zero), last);
}

// probePlaces of eight probes; inside: all ones in the lanes of the probes
// inside the level's bounds.
struct ProbePlaces8 {
    __m256i x0, x1, y0, y1;
    __m256 wx, wy, inside;
};

// All ones in the lanes whose places (x, y) lie inside a level's bounds
// (false for NaN, as the scalar test).
VARNEL_AVX2_INLINE __m256 insideBounds8(__m256 x, __m256 y) {
    const __m256 lo = _mm256_set1_ps(-1.0e9f), hi = _mm256_set1_ps(1.0e9f);
    return _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, lo, _CMP_GT_OS), _mm256_cmp_ps(x, hi, _CMP_LT_OS)),
                         _mm256_and_ps(_mm256_cmp_ps(y, lo, _CMP_GT_OS), _mm256_cmp_ps(y, hi, _CMP_LT_OS)));
}

// levelPlaces' x and y of eight probes.
VARNEL_AVX2_INLINE void levelPlaces8(const LevelLanes& l, __m256 pu, __m256 pv, __m256& x, __m256& y) {
    const __m256 scale = _mm256_broadcast_ps(&l.scale);
    x = _mm256_mul_ps(_mm256_mul_ps(pu, _mm256_broadcast_ps(&l.width)), scale);
    y = _mm256_mul_ps(_mm256_mul_ps(pv, _mm256_broadcast_ps(&l.height)), scale);
}

VARNEL_AVX2_INLINE ProbePlaces8 probePlaces8(const LevelLanes& l, __m256 pu, __m256 pv) {
    const __m256 half = _mm256_set1_ps(0.5f);
    __m256 x, y;
    levelPlaces8(l, pu, pv, x, y);
    ProbePlaces8 out;
    out.inside = insideBounds8(x, y);
    x = _mm256_and_ps(out.inside, x);
    y = _mm256_and_ps(out.inside, y);
    const __m256 fx = _mm256_sub_ps(x, half), fy = _mm256_sub_ps(y, half);
    const __m256 x0 = floors8(fx), y0 = floors8(fy);
    out.wx = _mm256_sub_ps(fx, x0);
    out.wy = _mm256_sub_ps(fy, y0);
    axisPlaces8(l.u, _mm256_cvttps_epi32(x0), out.x0, out.x1);
    axisPlaces8(l.v, _mm256_cvttps_epi32(y0), out.y0, out.y1);
    return out;
}

// The gathers below read every lane, the probes past a read's count and
// those off the level too: they stay inside the level's bytes only because
// axisPlaces8 clamps every column and row to the stored size.
// The bytes at eight byte offsets of texels spanning at least a word: each
// read as the top or a lower byte of the word ending at it, or of the first
// word where it ends before that.
VARNEL_AVX2_INLINE __m256i bytesAt8(const std::uint8_t* data, __m256i at) {
    const __m256i start = _mm256_max_epi32(_mm256_sub_epi32(at, _mm256_set1_epi32(3)), _mm256_setzero_si256());
    const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(data), start, 1);
    const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(at, start), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFF));
}

// Where the texels of a level whose words flag is set lie: the byte
// offsets of eight probes' two rows and two columns in its colour texels
// and in its alpha plane's (each found once for the four texels of a
// bilinear read).
struct TexelOffsets8 {
    __m256i row0, row1, column0, column1, planeRow0, planeRow1, planeColumn0, planeColumn1;
};

template <bool kWide, bool kPlane>
VARNEL_AVX2_INLINE TexelOffsets8 texelOffsets8(const LevelAt& l, const ProbePlaces8& at) {
    TexelOffsets8 o;
    const __m256i pitch = _mm256_set1_epi32(static_cast<std::int32_t>(l.colour.pitch));
    o.row0 = _mm256_mullo_epi32(at.y0, pitch);
    o.row1 = _mm256_mullo_epi32(at.y1, pitch);
    o.column0 = kWide ? _mm256_slli_epi32(at.x0, 2) : at.x0;
    o.column1 = kWide ? _mm256_slli_epi32(at.x1, 2) : at.x1;
    if constexpr (kPlane) {
        const __m256i planePitch = _mm256_set1_epi32(static_cast<std::int32_t>(l.alpha.pitch));
        o.planeRow0 = _mm256_mullo_epi32(at.y0, planePitch);
        o.planeRow1 = _mm256_mullo_epi32(at.y1, planePitch);
        if (l.alpha.bytes == 1) {
            o.planeColumn0 = at.x0;
            o.planeColumn1 = at.x1;
        } else {
            const __m256i planeBytes = _mm256_set1_epi32(static_cast<std::int32_t>(l.alpha.bytes));
            o.planeColumn0 = _mm256_mullo_epi32(at.x0, planeBytes);
            o.planeColumn1 = _mm256_mullo_epi32(at.x1, planeBytes);
        }
    } else {
        o.planeRow0 = o.planeRow1 = o.planeColumn0 = o.planeColumn1 = _mm256_setzero_si256();
    }
    return o;
}

// texelWordOf of eight texels (a row and a column of texelOffsets8 each) of
// a level whose words flag is set. kEnding: every alpha plane byte lies 3
// or more bytes into the plane and planeRow is 3 less, so that each is the
// top byte of the word ending at it.
template <bool kWide, bool kPlane, bool kEnding = false>
VARNEL_AVX2_INLINE __m256i texelWords8(const LevelAt& l, __m256i row, __m256i column, __m256i planeRow,
                                       __m256i planeColumn) {
    const HeldLevel& c = l.colour;
    __m256i word;
    if constexpr (kWide)
        word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(c.data), _mm256_add_epi32(row, column), 1);
    else
        word = _mm256_or_si256(bytesAt8(c.data, _mm256_add_epi32(row, column)),
                               _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u)));
    if constexpr (kPlane && kEnding) {
        const __m256i ending = _mm256_i32gather_epi32(reinterpret_cast<const int*>(l.alpha.data),
                                                      _mm256_add_epi32(planeRow, planeColumn), 1);
        word = _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi32(0x00FFFFFF)),
                               _mm256_and_si256(ending, _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u))));
    } else if constexpr (kPlane) {
        word = _mm256_or_si256(_mm256_and_si256(word, _mm256_set1_epi32(0x00FFFFFF)),
                               _mm256_slli_epi32(bytesAt8(l.alpha.data, _mm256_add_epi32(planeRow, planeColumn)), 24));
    }
    return word;
}

// A row's pairs of neighbouring RGBA8 texels at eight byte offsets (each
// the first texel's): the first texels in lane order, and the second. Lanes
// 0, 1, 4 and 5 are read in the first read of four pairs, 2, 3, 6 and 7 in
// the second: the two's even words are then the first texels in lane
// order, their odd words the second.
VARNEL_AVX2_INLINE void texelPairs8(const std::uint8_t* data, __m256i offsets, __m256i& first, __m256i& second) {
    const __m256i order = _mm256_permutevar8x32_epi32(offsets, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    const auto* base = reinterpret_cast<const long long*>(data);
    const __m256 lo = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(order), 1));
    const __m256 hi = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(order, 1), 1));
    first = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0x88));
    second = _mm256_castps_si256(_mm256_shuffle_ps(lo, hi, 0xDD));
}

// A row's pairs of neighbouring R8 plane bytes at eight byte offsets (each
// the first byte's, 2 or more) as the top bytes of the pairs' texel words:
// the word of bytes x0 - 2 to x0 + 1 holds x0's byte third, x1's on top.
VARNEL_AVX2_INLINE void planePairs8(const std::uint8_t* plane, __m256i offsets, __m256i& first, __m256i& second) {
    const __m256i top = _mm256_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
    const __m256i word =
        _mm256_i32gather_epi32(reinterpret_cast<const int*>(plane), _mm256_sub_epi32(offsets, _mm256_set1_epi32(2)), 1);
    first = _mm256_blendv_epi8(first, _mm256_slli_epi32(word, 8), top);
    second = _mm256_blendv_epi8(second, word, top);
}

// texelWords8's four texels of eight probes' bilinear reads (RGBA8 colour,
// with an R8 alpha plane where kPlane) by pairs, where every lane's two
// columns neighbour (x1 = x0 + 1): each row's two colour texels one read of
// eight bytes and its two plane bytes one word, so that a level's read
// gathers half the words. False, nothing read, where a lane's columns do
// not neighbour or a plane byte lies in the plane's first two. texel[0] to
// [3]: (x0, y0), (x1, y0), (x0, y1), (x1, y1).
template <bool kPlane> VARNEL_AVX2_INLINE bool pairedTexelWords8(const LevelAt& l, const ProbePlaces8& at,
                                                                 const TexelOffsets8& o, __m256i (&texel)[4]) {
    const __m256i neighbours = _mm256_cmpeq_epi32(at.x1, _mm256_add_epi32(at.x0, _mm256_set1_epi32(1)));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(neighbours)) != 0xFF) return false;
    if constexpr (kPlane) {
        if (l.alpha.bytes != 1) return false;
        const __m256i least = _mm256_add_epi32(_mm256_min_epi32(o.planeRow0, o.planeRow1), o.planeColumn0);
        if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(least, _mm256_set1_epi32(1)))) != 0xFF)
            return false;
    }
    texelPairs8(l.colour.data, _mm256_add_epi32(o.row0, o.column0), texel[0], texel[1]);
    texelPairs8(l.colour.data, _mm256_add_epi32(o.row1, o.column0), texel[2], texel[3]);
    if constexpr (kPlane) {
        planePairs8(l.alpha.data, _mm256_add_epi32(o.planeRow0, o.planeColumn0), texel[0], texel[1]);
        planePairs8(l.alpha.data, _mm256_add_epi32(o.planeRow1, o.planeColumn0), texel[2], texel[3]);
    }
    return true;
}

// Byte `kShift / 8` of eight texel words as rgba8Quad converts it, n / 255.
template <int kShift> VARNEL_AVX2_INLINE __m256 byteFloats8(__m256i word) {
    __m256i n;
    if constexpr (kShift == 24)
        n = _mm256_srli_epi32(word, 24);
    else if constexpr (kShift == 0)
        n = _mm256_and_si256(word, _mm256_set1_epi32(0xFF));
    else
        n = _mm256_and_si256(_mm256_srli_epi32(word, kShift), _mm256_set1_epi32(0xFF));
    return rhi::cpu::lanes::byteUnits8(_mm256_cvtepi32_ps(n));
}

// One component of eight probes' bilinear reads: probeRead's mix.
template <int kShift>
VARNEL_AVX2_INLINE __m256 bilinear8(__m256i a, __m256i b, __m256i c, __m256i d, const ProbePlaces8& at) {
    const __m256 ta = byteFloats8<kShift>(a), tb = byteFloats8<kShift>(b);
    const __m256 tc = byteFloats8<kShift>(c), td = byteFloats8<kShift>(d);
    const __m256 top = _mm256_add_ps(ta, _mm256_mul_ps(_mm256_sub_ps(tb, ta), at.wx));
    const __m256 bottom = _mm256_add_ps(tc, _mm256_mul_ps(_mm256_sub_ps(td, tc), at.wx));
    return _mm256_and_ps(_mm256_add_ps(top, _mm256_mul_ps(_mm256_sub_ps(bottom, top), at.wy)), at.inside);
}

// probeRead of eight probes, a plane per component (the probes outside the
// level's bounds read zeros).
template <bool kWide, bool kPlane>
VARNEL_AVX2_INLINE void probeReads8(const LevelAt& l, const ProbePlaces8& at, __m256 (&out)[4]) {
    const TexelOffsets8 o = texelOffsets8<kWide, kPlane>(l, at);
    if constexpr (kWide) {
        __m256i texel[4];
        if (pairedTexelWords8<kPlane>(l, at, o, texel)) {
            out[0] = bilinear8<0>(texel[0], texel[1], texel[2], texel[3], at);
            out[1] = bilinear8<8>(texel[0], texel[1], texel[2], texel[3], at);
            out[2] = bilinear8<16>(texel[0], texel[1], texel[2], texel[3], at);
            out[3] = bilinear8<24>(texel[0], texel[1], texel[2], texel[3], at);
            return;
        }
    }
    __m256i a, b, c, d;
    // The plane's bytes each the top byte of the word ending at it where
    // none lies in the plane's first three bytes (the least offset is the
    // least row's plus the least column's).
    bool ending = false;
    if constexpr (kPlane) {
        const __m256i least = _mm256_add_epi32(_mm256_min_epi32(o.planeRow0, o.planeRow1),
                                               _mm256_min_epi32(o.planeColumn0, o.planeColumn1));
        ending = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(least, _mm256_set1_epi32(2)))) == 0xFF;
    }
    if (ending) {
        const __m256i three = _mm256_set1_epi32(3);
        const __m256i row0 = _mm256_sub_epi32(o.planeRow0, three), row1 = _mm256_sub_epi32(o.planeRow1, three);
        a = texelWords8<kWide, kPlane, true>(l, o.row0, o.column0, row0, o.planeColumn0);
        b = texelWords8<kWide, kPlane, true>(l, o.row0, o.column1, row0, o.planeColumn1);
        c = texelWords8<kWide, kPlane, true>(l, o.row1, o.column0, row1, o.planeColumn0);
        d = texelWords8<kWide, kPlane, true>(l, o.row1, o.column1, row1, o.planeColumn1);
    } else {
        a = texelWords8<kWide, kPlane>(l, o.row0, o.column0, o.planeRow0, o.planeColumn0);
        b = texelWords8<kWide, kPlane>(l, o.row0, o.column1, o.planeRow0, o.planeColumn1);
        c = texelWords8<kWide, kPlane>(l, o.row1, o.column0, o.planeRow1, o.planeColumn0);
        d = texelWords8<kWide, kPlane>(l, o.row1, o.column1, o.planeRow1, o.planeColumn1);
    }
    out[0] = bilinear8<0>(a, b, c, d, at);
    out[1] = bilinear8<8>(a, b, c, d, at);
    out[2] = bilinear8<16>(a, b, c, d, at);
    out[3] = bilinear8<24>(a, b, c, d, at);
}

// Eight bilinear reads of the near level at (pu, pv), mixed by f toward the
// far level's where both are read (a + (b - a) f, lane by lane), a channel
// a register.
template <bool kWide, bool kPlane>
VARNEL_AVX2_INLINE void mixedProbeReads8(const LevelAt& near, const LevelAt& far, const LevelLanes& nearLanes,
                                         const LevelLanes& farLanes, bool both, __m256 f, __m256 pu, __m256 pv,
                                         __m256 (&c)[4]) {
    probeReads8<kWide, kPlane>(near, probePlaces8(nearLanes, pu, pv), c);
    if (both) {
        __m256 g[4];
        probeReads8<kWide, kPlane>(far, probePlaces8(farLanes, pu, pv), g);
        for (int q = 0; q < 4; ++q) c[q] = _mm256_add_ps(c[q], _mm256_mul_ps(_mm256_sub_ps(g[q], c[q]), f));
    }
}

// Eight probes' mixed reads (mixedProbeReads8) as one texel a probe: probes
// j and j + 4 in the halves of texel[j].
template <bool kWide, bool kPlane> VARNEL_AVX2_INLINE void probeTexels8(const LevelAt& near, const LevelAt& far,
                                                                        const LevelLanes& nearLanes,
                                                                        const LevelLanes& farLanes, bool both, __m256 f,
                                                                        __m256 pu, __m256 pv, __m256 (&texel)[4]) {
    __m256 c[4];
    mixedProbeReads8<kWide, kPlane>(near, far, nearLanes, farLanes, both, f, pu, pv, c);
    const __m256 rg0 = _mm256_unpacklo_ps(c[0], c[1]), rg1 = _mm256_unpackhi_ps(c[0], c[1]);
    const __m256 ba0 = _mm256_unpacklo_ps(c[2], c[3]), ba1 = _mm256_unpackhi_ps(c[2], c[3]);
    texel[0] = _mm256_shuffle_ps(rg0, ba0, 0x44);
    texel[1] = _mm256_shuffle_ps(rg0, ba0, 0xEE);
    texel[2] = _mm256_shuffle_ps(rg1, ba1, 0x44);
    texel[3] = _mm256_shuffle_ps(rg1, ba1, 0xEE);
}

// Probe j's texel of probeTexels8's eight.
VARNEL_AVX2_INLINE Quad probeTexel(const __m256 (&texel)[4], std::uint32_t j) {
    return {j < 4 ? _mm256_castps256_ps128(texel[j & 3]) : _mm256_extractf128_ps(texel[j & 3], 1)};
}

// anisotropicLanes eight probes at a time (both levels' words flags set).
template <bool kWide, bool kPlane>
[[gnu::target("avx2")]] Quad anisotropicLanes8(const LevelAt& near, const LevelAt& far, const LevelLanes& nearLanes,
                                               const LevelLanes& farLanes, bool both, float f, float u, float v,
                                               float du, float dv, float ratio, std::uint32_t probes) {
    const __m256 half = _mm256_set1_ps(0.5f), r = _mm256_set1_ps(ratio), F = _mm256_set1_ps(f);
    const __m256 U = _mm256_set1_ps(u), V = _mm256_set1_ps(v), DU = _mm256_set1_ps(du), DV = _mm256_set1_ps(dv);
    const __m256i order = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    Quad sum = quadZero();
    for (std::uint32_t first = 0; first < probes; first += 8) {
        const __m256 index =
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(first)), order));
        const __m256 step = _mm256_sub_ps(_mm256_div_ps(_mm256_add_ps(index, half), r), half);
        const __m256 pu = _mm256_add_ps(U, _mm256_mul_ps(DU, step)), pv = _mm256_add_ps(V, _mm256_mul_ps(DV, step));
        __m256 texel[4];
        probeTexels8<kWide, kPlane>(near, far, nearLanes, farLanes, both, F, pu, pv, texel);
        const std::uint32_t count = std::min(8u, probes - first);
        for (std::uint32_t j = 0; j < count; ++j) sum = sum + probeTexel(texel, j);
    }
    return sum / ratio;
}

// The anisotropic reads of a batch's pixels that read one pair of levels
// (the far one the near one where a read takes one level): each pixel's
// place, footprint axis, probe count and mix, in planes of the batch's
// pixels (the lanes of pixels not read hold any values).
struct BatchReads {
    const float *u, *v, *du, *dv, *ratio, *f;
    const std::int32_t* probes;
};

// The greatest and the least of eight integers.
VARNEL_AVX2_INLINE std::int32_t greatest8(__m256i x) {
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

VARNEL_AVX2_INLINE std::int32_t least8(__m256i x) {
    __m128i m = _mm_min_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    m = _mm_min_epi32(m, _mm_shuffle_epi32(m, 0x4E));
    return _mm_cvtsi128_si32(_mm_min_epi32(m, _mm_shuffle_epi32(m, 0xB1)));
}

// The sums of the probes 0 to most - 1 of eight reads in lanes (probe i
// of lane j counted where i < P[j], all counted below `fewest`): each
// probe's place, bilinear reads and mix anisotropicLanes'.
template <bool kWide, bool kPlane>
VARNEL_AVX2_INLINE void probeSums8(const LevelAt& near, const LevelAt& far, const LevelLanes& nearLanes,
                                   const LevelLanes& farLanes, bool both, __m256 U, __m256 V, __m256 DU, __m256 DV,
                                   __m256 R, __m256 F, __m256i P, std::int32_t most, std::int32_t fewest,
                                   __m256 (&sum)[4]) {
    const __m256 half = _mm256_set1_ps(0.5f);
    for (std::int32_t i = 0; i < most; ++i) {
        const __m256 step =
            _mm256_sub_ps(_mm256_div_ps(_mm256_add_ps(_mm256_set1_ps(static_cast<float>(i)), half), R), half);
        const __m256 pu = _mm256_add_ps(U, _mm256_mul_ps(DU, step)), pv = _mm256_add_ps(V, _mm256_mul_ps(DV, step));
        __m256 c[4];
        mixedProbeReads8<kWide, kPlane>(near, far, nearLanes, farLanes, both, F, pu, pv, c);
        if (i < fewest) {
            for (int q = 0; q < 4; ++q) sum[q] = _mm256_add_ps(sum[q], c[q]);
        } else {
            const __m256 active = _mm256_castsi256_ps(_mm256_cmpgt_epi32(P, _mm256_set1_epi32(i)));
            for (int q = 0; q < 4; ++q) sum[q] = _mm256_blendv_ps(sum[q], _mm256_add_ps(sum[q], c[q]), active);
        }
    }
}

// The reads of the pixels of `group` (bit p: pixel p), eight pixels at a
// time, a pixel a lane: probe i of every read in its lane at once, each
// lane's operations anisotropicLanes' and each read's sum taken in probe
// order (a lane whose read has no probe i keeps its sum); the sums over
// the reads' probe counts into texels[component][pixel] of the group's
// pixels.
template <bool kWide, bool kPlane>
[[gnu::target("avx2")]] void readLanes8(const LevelAt& near, const LevelAt& far, const LevelLanes& nearLanes,
                                        const LevelLanes& farLanes, bool both, const BatchReads& r, std::uint32_t group,
                                        float (*texels)[rhi::cpu::kPixelBatch]) {
    static_assert(rhi::cpu::kPixelBatch % 8 == 0);
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    for (std::uint32_t first = 0; first < rhi::cpu::kPixelBatch; first += 8) {
        const std::uint32_t lanes = (group >> first) & 0xFFu;
        if (lanes == 0) continue;
        const __m256i in =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<std::int32_t>(lanes)), bits), bits);
        const __m256 U = _mm256_loadu_ps(r.u + first), V = _mm256_loadu_ps(r.v + first);
        const __m256 DU = _mm256_loadu_ps(r.du + first), DV = _mm256_loadu_ps(r.dv + first);
        const __m256 R = _mm256_loadu_ps(r.ratio + first), F = _mm256_loadu_ps(r.f + first);
        // The probe counts of the group's reads, 0 in the other lanes; the
        // most, and the least of the group's.
        const __m256i P = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.probes + first)), in);
        const std::int32_t most = greatest8(P);
        const std::int32_t fewest = lanes == 0xFFu ? least8(P) : 0; // a lane outside the group has none
        __m256 sum[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        probeSums8<kWide, kPlane>(near, far, nearLanes, farLanes, both, U, V, DU, DV, R, F, P, most, fewest, sum);
        // Each read's sum over its probe count, into its pixel's texel.
        for (int q = 0; q < 4; ++q) _mm256_maskstore_ps(texels[q] + first, in, _mm256_div_ps(sum[q], R));
    }
}
#undef VARNEL_AVX2_INLINE
#endif

// An anisotropic read's probes: their count (probes, as a float ratio),
// the longer axis (du, dv) they are spaced along, and the trilinear read's
// lod, levels and mix; probes 0 where the footprint gives none (one
// trilinear read at lod).
struct AnisotropicProbes {
    std::uint32_t probes, l0;
    float ratio, lod, du, dv, f;
    bool both;
};

AnisotropicProbes anisotropicProbes(const TextureRead& t, float dudx, float dvdx, float dudy, float dvdy,
                                    std::uint32_t last) {
    const float W = static_cast<float>(t.wholeWidth), H = static_cast<float>(t.wholeHeight);
    const float ax = dudx * W, ay = dvdx * H, bx = dudy * W, by = dvdy * H;
    const float lx = std::sqrt(ax * ax + ay * ay), ly = std::sqrt(bx * bx + by * by);
    const bool alongX = lx >= ly;
    const float major = alongX ? lx : ly, minor = alongX ? ly : lx;
    AnisotropicProbes a{};
    if (!(major > 0.0f) || !(major < 1.0e30f)) {
        a.lod = levelLog2(major);
        return a;
    }
    float ratio = minor > 0.0f ? std::ceil(major / minor) : static_cast<float>(kMaxAnisotropy);
    ratio = std::min(ratio, static_cast<float>(kMaxAnisotropy));
    a.ratio = ratio;
    a.probes = static_cast<std::uint32_t>(ratio);
    a.lod = levelLog2(major / ratio);
    a.du = alongX ? dudx : dudy;
    a.dv = alongX ? dvdx : dvdy;
    const auto [l0, f] = trilinearLevels(a.lod, last);
    a.l0 = l0;
    a.f = f;
    a.both = f != 0.0f && l0 < last;
    return a;
}

// An anisotropic read: the footprint's longer axis (level-0 texels) over
// its shorter gives the probes, N = min(ceil(major / minor), 16); each is a
// trilinear read at log2(major / N), spaced evenly along the longer axis
// and averaged.
Quad anisotropicRead(const KernelContext& k, const TextureRead& t, float u, float v, float dudx, float dvdx, float dudy,
                     float dvdy, std::uint32_t last) {
    const AnisotropicProbes read = anisotropicProbes(t, dudx, dvdx, dudy, dvdy, last);
    if (read.probes == 0) return trilinear(k, t, u, v, read.lod, last);
    const std::uint32_t probes = read.probes, l0 = read.l0;
    const float ratio = read.ratio, lod = read.lod, du = read.du, dv = read.dv, f = read.f;
    Quad sum = quadZero();
    if (l0 + 1 < kHeldLevels) {
        // trilinear's reads, each level's addressing and scale found once.
        const bool both = read.both;
        const LevelAt& near = heldLevel(k, t, l0);
        const LevelAt& far = heldLevel(k, t, both ? l0 + 1 : l0);
        const float nearScale = levelScale(l0), farScale = levelScale(l0 + 1);
#if defined(__SSE2__)
        // Eight at a time where more than four probes fill the lanes (fewer
        // read faster four at a time).
        if (probes > 4 && near.words && far.words && rhi::cpu::lanes::processorAvx2On()) {
            const auto lanes8 = near.colour.bytes == 4
                                    ? (t.alphaPlane ? anisotropicLanes8<true, true> : anisotropicLanes8<true, false>)
                                    : (t.alphaPlane ? anisotropicLanes8<false, true> : anisotropicLanes8<false, false>);
            const LevelLanes& nearLanes = heldLanes(t, near, l0);
            const LevelLanes& farLanes = heldLanes(t, far, both ? l0 + 1 : l0);
            return lanes8(near, far, nearLanes, farLanes, both, f, u, v, du, dv, ratio, probes);
        }
        if (near.rows && far.rows) {
            const auto lanes = near.colour.bytes == 4
                                   ? (t.alphaPlane ? anisotropicLanes<true, true> : anisotropicLanes<true, false>)
                                   : (t.alphaPlane ? anisotropicLanes<false, true> : anisotropicLanes<false, false>);
            const LevelLanes& nearLanes = heldLanes(t, near, l0);
            const LevelLanes& farLanes = heldLanes(t, far, both ? l0 + 1 : l0);
            return lanes(near, far, nearLanes, farLanes, both, f, u, v, du, dv, ratio, probes);
        }
#endif
        for (std::uint32_t i = 0; i < probes; ++i) {
            const float step = (static_cast<float>(i) + 0.5f) / ratio - 0.5f;
            const float pu = u + du * step, pv = v + dv * step;
            const Quad a = levelReadAt(k, t, near, pu, pv, l0, nearScale, true);
            sum = sum + (both ? a + (levelReadAt(k, t, far, pu, pv, l0 + 1, farScale, true) - a) * f : a);
        }
        return sum / ratio;
    }
    for (std::uint32_t i = 0; i < probes; ++i) {
        const float step = (static_cast<float>(i) + 0.5f) / ratio - 0.5f;
        sum = sum + trilinear(k, t, u + du * step, v + dv * step, lod, last);
    }
    return sum / ratio;
}

rhi::cpu::Float4 sampleTexture(const KernelContext& k, const TextureRead& t, float u, float v, float dudx, float dvdx,
                               float dudy, float dvdy) {
    const float W = static_cast<float>(t.wholeWidth), H = static_cast<float>(t.wholeHeight);
    const std::uint32_t last = std::min(t.maxLevel, t.levels == 0 ? 0u : t.levels - 1);
    // A level the game fixes: that level (nearest), the magnifying filter
    // at or below 0; trilinear over the chain for an anisotropic read.
    if (t.fixedLevel != 0.0f) {
        if (t.anisotropic) return float4Of(trilinear(k, t, u, v, t.fixedLevel, last));
        const float nearest = std::floor(std::clamp(t.fixedLevel, 0.0f, 255.0f) + 0.5f);
        const std::uint32_t level = t.mips ? std::min(static_cast<std::uint32_t>(nearest), last) : 0u;
        return float4Of(levelRead(k, t, u, v, level, t.fixedLevel <= 0.0f ? t.magnifyLinear : t.minifyLinear));
    }
    if (t.anisotropic) return float4Of(anisotropicRead(k, t, u, v, dudx, dvdx, dudy, dvdy, last));
    std::uint32_t level = 0;
    const float ax = dudx * W, ay = dvdx * H, bx = dudy * W, by = dvdy * H;
    const float length2 = std::max(ax * ax + ay * ay, bx * bx + by * by);
    if (t.mips) level = pickLevel(length2, last);
    const bool linear = level == 0 && length2 <= 1.0f ? t.magnifyLinear : t.minifyLinear;
    return float4Of(levelRead(k, t, u, v, level, linear));
}

// The console's step of an alpha (128 = 1.0).
std::int32_t kernelAlphaStep(float a) {
    if (!(a > 0.0f)) return 0;
    if (a > 2.0f) a = 2.0f;
    return static_cast<std::int32_t>(a * 128.0f + 0.5f);
}

bool alphaTestPasses(std::uint32_t word, float alpha) {
    if ((word & 1) == 0) return true;
    const std::uint32_t method = (word >> 1) & 7;
    const std::int32_t ref = static_cast<std::int32_t>((word >> 8) & 0xFF), a = kernelAlphaStep(alpha);
    switch (method) {
        case 0:
            return false;
        case 2:
            return a < ref;
        case 3:
            return a <= ref;
        case 4:
            return a == ref;
        case 5:
            return a >= ref;
        case 6:
            return a > ref;
        case 7:
            return a != ref;
        default:
            return true;
    }
}

#if defined(__SSE2__)
// motion's lanes eight at a time in AVX2: each lane's operations the four
// lanes'.
[[gnu::target("avx2")]] void motion8(const float* cx, const float* cy, const float* cw, const float* px,
                                     const float* py, const float* pw, float* mxOut, float* myOut) {
    static_assert(rhi::cpu::kPixelBatch % 8 == 0);
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
    for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; j += 8) {
        const __m256 c = _mm256_loadu_ps(cw + j), p = _mm256_loadu_ps(pw + j);
        // cw != 0 and pw != 0 (true for NaN, as the scalar test).
        const __m256 both = _mm256_and_ps(_mm256_cmp_ps(c, zero, _CMP_NEQ_UQ), _mm256_cmp_ps(p, zero, _CMP_NEQ_UQ));
        const __m256 mx = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_div_ps(_mm256_loadu_ps(px + j), p), _mm256_div_ps(_mm256_loadu_ps(cx + j), c)), half);
        const __m256 my = _mm256_mul_ps(
            _mm256_sub_ps(_mm256_div_ps(_mm256_loadu_ps(cy + j), c), _mm256_div_ps(_mm256_loadu_ps(py + j), p)), half);
        _mm256_storeu_ps(mxOut + j, _mm256_and_ps(both, mx));
        _mm256_storeu_ps(myOut + j, _mm256_and_ps(both, my));
    }
}
#endif

// Motion, every lane of the batch (discarded pixels' values are never
// stored): where the point was last picture, in halves of the screen; 0
// where either w is 0.
void motion(PixelBatch& b) {
    const float* cx = b.varyings[kCurX];
    const float* cy = b.varyings[kCurX + 1];
    const float* cw = b.varyings[kCurX + 2];
    const float* px = b.varyings[kPrevX];
    const float* py = b.varyings[kPrevX + 1];
    const float* pw = b.varyings[kPrevX + 2];
#if defined(__SSE2__)
    if (rhi::cpu::lanes::processorAvx2On()) {
        motion8(cx, cy, cw, px, py, pw, b.colour[1][0], b.colour[1][1]);
        return;
    }
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; j += 4) {
        const __m128 c = _mm_loadu_ps(cw + j), p = _mm_loadu_ps(pw + j);
        // cw != 0 and pw != 0 (true for NaN, as the scalar test).
        const __m128 both = _mm_and_ps(_mm_cmpneq_ps(c, zero), _mm_cmpneq_ps(p, zero));
        const __m128 mx =
            _mm_mul_ps(_mm_sub_ps(_mm_div_ps(_mm_loadu_ps(px + j), p), _mm_div_ps(_mm_loadu_ps(cx + j), c)), half);
        const __m128 my =
            _mm_mul_ps(_mm_sub_ps(_mm_div_ps(_mm_loadu_ps(cy + j), c), _mm_div_ps(_mm_loadu_ps(py + j), p)), half);
        _mm_storeu_ps(b.colour[1][0] + j, _mm_and_ps(both, mx));
        _mm_storeu_ps(b.colour[1][1] + j, _mm_and_ps(both, my));
    }
#else
    for (std::uint32_t j = 0; j < rhi::cpu::kPixelBatch; ++j) {
        float mx = 0.0f, my = 0.0f;
        if (cw[j] != 0.0f && pw[j] != 0.0f) {
            mx = (px[j] / pw[j] - cx[j] / cw[j]) * 0.5f;
            my = (cy[j] / cw[j] - py[j] / pw[j]) * 0.5f;
        }
        b.colour[1][0][j] = mx;
        b.colour[1][1][j] = my;
    }
#endif
}

// Traced and TracedHits are the scene's body whose environment shows what a
// reflection ray hits (TracedHits: the course's hits in the bake's light).
enum class Body : std::uint8_t { Scene, StencilRef, Halo, Glare, Traced, TracedHits };

bool sceneBody(Body body) { return body == Body::Scene || body == Body::Traced || body == Body::TracedHits; }

#if defined(__SSE2__)
// What sceneLanes reads of the draw.
struct LaneSetup {
    const TextureRead* texture = nullptr; // null: untextured
    std::uint32_t alphaWord = 0, testWord = 0, test = 0;
    bool constantColour = false, fog = false, blended = false, stencilRef = false;
    float constantScale = 1.0f, fogStart = 0.0f, fogEnd = 0.0f;
    float fogColour[3]{};
    // A lit row's lights (none: the row is not lit), as scenePixels reads them.
    std::uint32_t lights = 0;
    const float* ambient = nullptr;
    const float (*direction)[3] = nullptr;
    const float (*lightColour)[3] = nullptr;
};

__m128 selectPs(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// std::clamp(v, 0, 1): v < 0 ? 0 : (1 < v ? 1 : v), NaN kept.
__m128 clampUnit(__m128 v) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    v = selectPs(_mm_cmplt_ps(v, zero), zero, v);
    return selectPs(_mm_cmplt_ps(one, v), one, v);
}

// kernelAlphaStep of four alphas.
__m128i alphaSteps(__m128 a) {
    const __m128 positive = _mm_cmpgt_ps(a, _mm_setzero_ps()); // false for NaN
    const __m128 capped = _mm_min_ps(a, _mm_set1_ps(2.0f));
    const __m128i step = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(capped, _mm_set1_ps(128.0f)), _mm_set1_ps(0.5f)));
    return _mm_and_si128(_mm_castps_si128(positive), step);
}

// alphaTestPasses of four steps: all ones where the test passes.
__m128i alphaTestLanes(std::uint32_t word, __m128i a) {
    const __m128i all = _mm_set1_epi32(-1);
    if ((word & 1) == 0) return all;
    const __m128i ref = _mm_set1_epi32(static_cast<std::int32_t>((word >> 8) & 0xFF));
    switch ((word >> 1) & 7) {
        case 0:
            return _mm_setzero_si128();
        case 2:
            return _mm_cmplt_epi32(a, ref);
        case 3:
            return _mm_xor_si128(_mm_cmpgt_epi32(a, ref), all);
        case 4:
            return _mm_cmpeq_epi32(a, ref);
        case 5:
            return _mm_xor_si128(_mm_cmplt_epi32(a, ref), all);
        case 6:
            return _mm_cmpgt_epi32(a, ref);
        case 7:
            return _mm_xor_si128(_mm_cmpeq_epi32(a, ref), all);
        default:
            return all;
    }
}

// The lanes of the batch's groups of four that hold its pixels.
std::uint32_t laneGroupsEnd(const PixelBatch& b) {
    return std::min<std::uint32_t>((b.count + 3) & ~3u, rhi::cpu::kPixelBatch);
}

// The texels of a group of four pixels (bit i of `group`: pixel j + i)
// reading one level from its rows at their places: bilinearly (kLinear)
// or the nearest texel, whose four words become the component planes at
// once (each n / 255, rgba8Quad's operation; a read outside the bounds
// reads the zero word).
template <bool kWide, bool kPlane, bool kLinear> void groupTexels(const LevelAt& l, const ProbePlaces& at,
                                                                  std::uint32_t group, std::uint32_t j,
                                                                  float (*texels)[rhi::cpu::kPixelBatch]) {
    if constexpr (kLinear) {
        for (std::uint32_t i = 0; i < 4; ++i) {
            if ((group & (1u << i)) == 0) continue;
            const rhi::cpu::Float4 v = float4Of(probeRead<kWide, kPlane>(l, at, i));
            texels[0][j + i] = v.x;
            texels[1][j + i] = v.y;
            texels[2][j + i] = v.z;
            texels[3][j + i] = v.w;
        }
    } else {
        alignas(16) std::uint32_t words[4] = {0, 0, 0, 0};
        const auto reads = group & static_cast<std::uint32_t>(at.inside);
        for (std::uint32_t i = 0; i < 4; ++i)
            if ((reads & (1u << i)) != 0) words[i] = texelWordOf<kWide, kPlane>(l, at.x0[i], at.y0[i]);
        const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(words)), byte = _mm_set1_epi32(0xFF);
        const auto plane = [&](__m128i n) { return rhi::cpu::lanes::byteUnits(_mm_cvtepi32_ps(n)); };
        _mm_storeu_ps(texels[0] + j, plane(_mm_and_si128(w, byte)));
        _mm_storeu_ps(texels[1] + j, plane(_mm_and_si128(_mm_srli_epi32(w, 8), byte)));
        _mm_storeu_ps(texels[2] + j, plane(_mm_and_si128(_mm_srli_epi32(w, 16), byte)));
        _mm_storeu_ps(texels[3] + j, plane(_mm_srli_epi32(w, 24)));
    }
}

// groupTexels for a level's texel size and alpha plane.
template <bool kLinear> void groupTexelsOf(const TextureRead& t, const LevelAt& l, const ProbePlaces& at,
                                           std::uint32_t group, std::uint32_t j,
                                           float (*texels)[rhi::cpu::kPixelBatch]) {
    if (l.colour.bytes == 4)
        (t.alphaPlane ? groupTexels<true, true, kLinear> : groupTexels<true, false, kLinear>)(l, at, group, j, texels);
    else
        (t.alphaPlane ? groupTexels<false, true, kLinear> : groupTexels<false, false, kLinear>)(l, at, group, j,
                                                                                                texels);
}

#if defined(__SSE2__)
// anisotropicProbes of a batch's pixels (the first `end`), eight at a time
// in AVX2: each lane's operations the scalar ones (the same selects, IEEE
// square roots, divisions and ceilings, levelLog2's bits).
struct BatchProbes {
    alignas(32) std::int32_t probes[rhi::cpu::kPixelBatch], l0[rhi::cpu::kPixelBatch], both[rhi::cpu::kPixelBatch];
    alignas(32) float ratio[rhi::cpu::kPixelBatch], du[rhi::cpu::kPixelBatch], dv[rhi::cpu::kPixelBatch],
        f[rhi::cpu::kPixelBatch];
};

[[gnu::target("avx2")]] void anisotropicProbes8(const TextureRead& t, const PixelBatch& b, std::uint32_t end,
                                                std::uint32_t last, BatchProbes& out) {
    const __m256 W = _mm256_set1_ps(static_cast<float>(t.wholeWidth)),
                 H = _mm256_set1_ps(static_cast<float>(t.wholeHeight));
    const __m256 zero = _mm256_setzero_ps(), most = _mm256_set1_ps(static_cast<float>(kMaxAnisotropy));
    const __m256 top = _mm256_set1_ps(static_cast<float>(last));
    for (std::uint32_t p = 0; p < end; p += 8) {
        const __m256 dudx = _mm256_loadu_ps(b.ddx[kU] + p), dvdx = _mm256_loadu_ps(b.ddx[kV] + p);
        const __m256 dudy = _mm256_loadu_ps(b.ddy[kU] + p), dvdy = _mm256_loadu_ps(b.ddy[kV] + p);
        const __m256 ax = _mm256_mul_ps(dudx, W), ay = _mm256_mul_ps(dvdx, H);
        const __m256 bx = _mm256_mul_ps(dudy, W), by = _mm256_mul_ps(dvdy, H);
        const __m256 lx = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(ax, ax), _mm256_mul_ps(ay, ay)));
        const __m256 ly = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(bx, bx), _mm256_mul_ps(by, by)));
        const __m256 alongX = _mm256_cmp_ps(lx, ly, _CMP_GE_OS);
        const __m256 major = _mm256_blendv_ps(ly, lx, alongX), minor = _mm256_blendv_ps(lx, ly, alongX);
        const __m256 read = _mm256_and_ps(_mm256_cmp_ps(major, zero, _CMP_GT_OS),
                                          _mm256_cmp_ps(major, _mm256_set1_ps(1.0e30f), _CMP_LT_OS));
        // minor > 0 ? ceil(major / minor) : 16, then std::min(ratio, 16).
        __m256 ratio =
            _mm256_blendv_ps(most, _mm256_ceil_ps(_mm256_div_ps(major, minor)), _mm256_cmp_ps(minor, zero, _CMP_GT_OS));
        ratio = _mm256_blendv_ps(ratio, most, _mm256_cmp_ps(most, ratio, _CMP_LT_OS));
        // levelLog2(major / ratio): the exponent and the mantissa's top
        // eight bits (x > 0 and below 3e38 where the pixel reads).
        const __m256 x = _mm256_div_ps(major, ratio);
        const __m256i bits = _mm256_castps_si256(x);
        const __m256i exponent = _mm256_sub_epi32(
            _mm256_and_si256(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(0xFF)), _mm256_set1_epi32(127));
        const __m256i fraction = _mm256_and_si256(_mm256_srli_epi32(bits, 15), _mm256_set1_epi32(0xFF));
        __m256 lod = _mm256_add_ps(_mm256_cvtepi32_ps(exponent),
                                   _mm256_div_ps(_mm256_cvtepi32_ps(fraction), _mm256_set1_ps(256.0f)));
        lod = _mm256_blendv_ps(lod, _mm256_set1_ps(128.0f), _mm256_cmp_ps(x, _mm256_set1_ps(3.0e38f), _CMP_GT_OS));
        lod = _mm256_blendv_ps(_mm256_set1_ps(-128.0f), lod, _mm256_cmp_ps(x, zero, _CMP_GT_OS));
        // trilinearLevels: std::clamp(lod, 0, last), its whole part and
        // its fraction in steps of 1/256.
        lod = _mm256_blendv_ps(lod, zero, _mm256_cmp_ps(lod, zero, _CMP_LT_OS));
        lod = _mm256_blendv_ps(lod, top, _mm256_cmp_ps(top, lod, _CMP_LT_OS));
        const __m256i l0 = _mm256_cvttps_epi32(lod);
        const __m256 f = _mm256_div_ps(
            _mm256_floor_ps(_mm256_mul_ps(_mm256_sub_ps(lod, _mm256_cvtepi32_ps(l0)), _mm256_set1_ps(256.0f))),
            _mm256_set1_ps(256.0f));
        const __m256i both =
            _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(f, zero, _CMP_NEQ_UQ)),
                             _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(last)), l0));
        const __m256i probes = _mm256_and_si256(_mm256_cvttps_epi32(ratio), _mm256_castps_si256(read));
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.probes + p), probes);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.l0 + p), l0);
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.both + p), both);
        _mm256_store_ps(out.ratio + p, ratio);
        _mm256_store_ps(out.du + p, _mm256_blendv_ps(dudy, dudx, alongX));
        _mm256_store_ps(out.dv + p, _mm256_blendv_ps(dvdy, dvdx, alongX));
        _mm256_store_ps(out.f + p, f);
    }
}

// The pixels p < end (bit p) whose reads have probes and take the levels
// `l0` and the `both` word of BatchProbes.
[[gnu::target("avx2")]] std::uint32_t readsOfLevels8(const BatchProbes& probes, std::uint32_t end, std::int32_t l0,
                                                     std::int32_t both) {
    std::uint32_t same = 0;
    for (std::uint32_t p = 0; p < end; p += 8) {
        const __m256i levels =
            _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(probes.l0 + p)),
                                                _mm256_set1_epi32(l0)),
                             _mm256_cmpeq_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(probes.both + p)),
                                                _mm256_set1_epi32(both)));
        const __m256i none = _mm256_cmpeq_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(probes.probes + p)),
                                                _mm256_setzero_si256());
        same |= static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(none, levels))))
                << p;
    }
    return same & ((1u << end) - 1u);
}

// batchTexels' anisotropic reads with their probes packed eight at a time
// across the pixels that read one pair of levels (anisotropicRead's bits;
// the other pixels read one by one).
void anisotropicBatchTexels(const KernelContext& k, const TextureRead& t, const PixelBatch& b,
                            float (*texels)[rhi::cpu::kPixelBatch], std::uint32_t end, std::uint32_t last) {
    std::uint32_t pending = 0; // bit p: pixel p's read in lanes, not yet read
    std::uint32_t key[rhi::cpu::kPixelBatch];
    BatchProbes probes;
    anisotropicProbes8(t, b, end, last, probes);
    for (std::uint32_t q = 0; q < 4; ++q) std::fill_n(texels[q], end, 0.0f);
    const std::uint32_t counted = b.count >= 32 ? 0xFFFFFFFFu : (1u << b.count) - 1u;
    const std::uint32_t reading = b.kept & counted & ((1u << end) - 1u);
    const BatchReads reads{b.varyings[kU], b.varyings[kV], probes.du, probes.dv, probes.ratio, probes.f, probes.probes};
    const auto readPair = [&](std::uint32_t l0, bool both, std::uint32_t group) {
        const LevelAt& near = heldLevel(k, t, l0);
        const LevelAt& far = heldLevel(k, t, both ? l0 + 1 : l0);
        const auto read = near.colour.bytes == 4 ? (t.alphaPlane ? readLanes8<true, true> : readLanes8<true, false>)
                                                 : (t.alphaPlane ? readLanes8<false, true> : readLanes8<false, false>);
        read(near, far, heldLanes(t, near, l0), heldLanes(t, far, both ? l0 + 1 : l0), both, reads, group, texels);
    };
    // The common batch: every pixel read reads the first one's pair of
    // levels in lanes.
    if (reading != 0) {
        const auto p = static_cast<std::uint32_t>(std::countr_zero(reading));
        const auto l0 = static_cast<std::uint32_t>(probes.l0[p]);
        const bool both = probes.both[p] != 0;
        if (probes.probes[p] != 0 && l0 + 1 < kHeldLevels && heldLevel(k, t, l0).words &&
            heldLevel(k, t, both ? l0 + 1 : l0).words &&
            (reading & ~readsOfLevels8(probes, end, probes.l0[p], probes.both[p])) == 0) {
            readPair(l0, both, reading);
            return;
        }
    }
    for (std::uint32_t left = reading; left != 0; left &= left - 1) {
        const auto p = static_cast<std::uint32_t>(std::countr_zero(left));
        const auto l0 = static_cast<std::uint32_t>(probes.l0[p]);
        const bool both = probes.both[p] != 0;
        if (probes.probes[p] != 0 && l0 + 1 < kHeldLevels && heldLevel(k, t, l0).words &&
            heldLevel(k, t, both ? l0 + 1 : l0).words) {
            key[p] = l0 * 2 + (both ? 1u : 0u);
            pending |= 1u << p;
            continue;
        }
        const rhi::cpu::Float4 v = sampleTexture(k, t, b.varyings[kU][p], b.varyings[kV][p], b.ddx[kU][p], b.ddx[kV][p],
                                                 b.ddy[kU][p], b.ddy[kV][p]);
        texels[0][p] = v.x;
        texels[1][p] = v.y;
        texels[2][p] = v.z;
        texels[3][p] = v.w;
    }
    while (pending != 0) {
        // The pending pixels of the first one's pair of levels.
        const std::uint32_t pair = key[std::countr_zero(pending)];
        std::uint32_t group = 0;
        for (std::uint32_t left = pending; left != 0; left &= left - 1) {
            const auto p = static_cast<std::uint32_t>(std::countr_zero(left));
            if (key[p] == pair) group |= 1u << p;
        }
        pending &= ~group;
        readPair(pair / 2, (pair & 1u) != 0, group);
    }
}
#endif

// How a batch's pixels read without anisotropy: the level the game fixes
// (fixed) and its filter, else each pixel's by its footprint.
struct PlainReads {
    std::uint32_t last = 0, fixedLevel = 0;
    bool fixed = false, fixedLinear = false;
};

PlainReads plainReads(const TextureRead& t) {
    PlainReads r;
    r.last = std::min(t.maxLevel, t.levels == 0 ? 0u : t.levels - 1);
    r.fixed = t.fixedLevel != 0.0f;
    if (r.fixed) {
        const float nearest = std::floor(std::clamp(t.fixedLevel, 0.0f, 255.0f) + 0.5f);
        r.fixedLevel = t.mips ? std::min(static_cast<std::uint32_t>(nearest), r.last) : 0u;
    }
    r.fixedLinear = t.fixedLevel <= 0.0f ? t.magnifyLinear : t.minifyLinear;
    return r;
}

// sampleTexture's texels of the group of four pixels from j (bit i of
// `group`: pixel j + i, the others' zeros). Where they all read one level
// from its rows with one filter (no anisotropy, and the same level by
// their footprints or the fixed one) the group finds its places (and
// weights) four at a time, each texel and mix levelReadAt's; else pixel by
// pixel.
void groupOfFourTexels(const KernelContext& k, const TextureRead& t, const PixelBatch& b, const PlainReads& r,
                       std::uint32_t group, std::uint32_t j, float (*texels)[rhi::cpu::kPixelBatch]) {
    for (std::uint32_t q = 0; q < 4; ++q)
        for (std::uint32_t i = 0; i < 4; ++i) texels[q][j + i] = 0.0f;
    if (group == 0) return;
#if defined(__SSE2__)
    if (!t.anisotropic) {
        const float W = static_cast<float>(t.wholeWidth), H = static_cast<float>(t.wholeHeight);
        std::uint32_t level = r.fixedLevel;
        bool linear = r.fixedLinear, same = true, first = true;
        for (std::uint32_t i = 0; !r.fixed && i < 4; ++i) {
            if ((group & (1u << i)) == 0) continue;
            const std::uint32_t p = j + i;
            const float ax = b.ddx[kU][p] * W, ay = b.ddx[kV][p] * H, bx = b.ddy[kU][p] * W, by = b.ddy[kV][p] * H;
            const float length2 = std::max(ax * ax + ay * ay, bx * bx + by * by);
            const std::uint32_t at = t.mips ? pickLevel(length2, r.last) : 0u;
            const bool atLinear = at == 0 && length2 <= 1.0f ? t.magnifyLinear : t.minifyLinear;
            same = same && (first || (at == level && atLinear == linear));
            level = at;
            linear = atLinear;
            first = false;
        }
        if (same && level < kHeldLevels) {
            const LevelAt& l = heldLevel(k, t, level);
            if (l.rows) {
                ProbePlaces at;
                const __m128 u = _mm_loadu_ps(b.varyings[kU] + j), v = _mm_loadu_ps(b.varyings[kV] + j);
                if (linear) {
                    probePlaces(heldLanes(t, l, level), u, v, at);
                    groupTexelsOf<true>(t, l, at, group, j, texels);
                } else {
                    nearestPlaces(heldLanes(t, l, level), u, v, at);
                    groupTexelsOf<false>(t, l, at, group, j, texels);
                }
                return;
            }
        }
    }
#endif
    for (std::uint32_t i = 0; i < 4; ++i) {
        if ((group & (1u << i)) == 0) continue;
        const std::uint32_t p = j + i;
        const rhi::cpu::Float4 v = sampleTexture(k, t, b.varyings[kU][p], b.varyings[kV][p], b.ddx[kU][p], b.ddx[kV][p],
                                                 b.ddy[kU][p], b.ddy[kV][p]);
        texels[0][p] = v.x;
        texels[1][p] = v.y;
        texels[2][p] = v.z;
        texels[3][p] = v.w;
    }
}

// The pixels p < end of the batch's kept ones (bit p).
std::uint32_t readPixels(const PixelBatch& b, std::uint32_t end) {
    const std::uint32_t counted = b.count >= 32 ? 0xFFFFFFFFu : (1u << b.count) - 1u;
    return b.kept & counted & (end >= 32 ? 0xFFFFFFFFu : (1u << end) - 1u);
}

#if defined(__SSE2__)
// The levels and filters of eight pixels' reads without anisotropy, each
// lane sampleTexture's: the footprint's squared length (std::max's pick
// for a NaN), pickLevel's level (the count of its bounds the length
// reaches, below `last`) and the filter. True, with the one level and
// filter, where every pixel of `group` (bit i: lane i) reads the same.
[[gnu::target("avx2")]] bool sameLevels8(const TextureRead& t, const PixelBatch& b, std::uint32_t j, std::uint32_t last,
                                         std::uint32_t group, std::uint32_t& level, bool& linear) {
    const __m256 W = _mm256_set1_ps(static_cast<float>(t.wholeWidth)),
                 H = _mm256_set1_ps(static_cast<float>(t.wholeHeight));
    const __m256 ax = _mm256_mul_ps(_mm256_loadu_ps(b.ddx[kU] + j), W),
                 ay = _mm256_mul_ps(_mm256_loadu_ps(b.ddx[kV] + j), H);
    const __m256 bx = _mm256_mul_ps(_mm256_loadu_ps(b.ddy[kU] + j), W),
                 by = _mm256_mul_ps(_mm256_loadu_ps(b.ddy[kV] + j), H);
    const __m256 across = _mm256_add_ps(_mm256_mul_ps(ax, ax), _mm256_mul_ps(ay, ay));
    const __m256 down = _mm256_add_ps(_mm256_mul_ps(bx, bx), _mm256_mul_ps(by, by));
    // std::max(a, b): b where a < b, else a.
    const __m256 length2 = _mm256_blendv_ps(across, down, _mm256_cmp_ps(across, down, _CMP_LT_OQ));
    __m256i levels = _mm256_setzero_si256();
    if (t.mips) {
        float bound = 2.0f; // 2^(2k+1)
        for (std::uint32_t k = 0; k < last; ++k) {
            const __m256 reaches = _mm256_cmp_ps(length2, _mm256_set1_ps(bound), _CMP_GE_OQ);
            if ((_mm256_movemask_ps(reaches) & static_cast<int>(group)) == 0) break;
            levels = _mm256_sub_epi32(levels, _mm256_castps_si256(reaches));
            bound = bound * 4.0f;
        }
    }
    const __m256i atZero = _mm256_cmpeq_epi32(levels, _mm256_setzero_si256());
    const __m256 magnifies =
        _mm256_and_ps(_mm256_castsi256_ps(atZero), _mm256_cmp_ps(length2, _mm256_set1_ps(1.0f), _CMP_LE_OQ));
    const auto first = static_cast<std::uint32_t>(std::countr_zero(group));
    alignas(32) std::int32_t lane[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), levels);
    const auto magnifying = static_cast<std::uint32_t>(_mm256_movemask_ps(magnifies));
    const int sameLevel =
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(levels, _mm256_set1_epi32(lane[first]))));
    if ((~static_cast<std::uint32_t>(sameLevel) & group) != 0) return false;
    // The filter: the magnifying one where a pixel magnifies, else the
    // minifying one; the same where both are.
    const bool firstLinear = (magnifying >> first & 1u) != 0 ? t.magnifyLinear : t.minifyLinear;
    const std::uint32_t other =
        (firstLinear == t.magnifyLinear ? 0u : magnifying) | (firstLinear == t.minifyLinear ? 0u : ~magnifying);
    if ((other & group) != 0) return false;
    level = static_cast<std::uint32_t>(lane[first]);
    linear = firstLinear;
    return true;
}

#define VARNEL_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

// The column or row of eight nearest reads: axisPlaces8's first.
VARNEL_AVX2_INLINE __m256i nearestAxis8(const AxisLanes& a, __m256 x) {
    __m256i first, second;
    axisPlaces8(a, _mm256_cvttps_epi32(floors8(x)), first, second);
    return first;
}

// Eight pixels' reads of one level read from its rows (its words flag
// set), bilinear or the nearest texel, into texels[component][j...]: each
// lane levelReadAt's (probeReads8's mix; the nearest texel's word as
// groupTexels turns it to n / 255), zeros outside the level's bounds and
// for the pixels not in `group`.
template <bool kWide, bool kPlane>
[[gnu::target("avx2")]] void plainReads8(const LevelAt& l, const LevelLanes& lanes, bool linear, const PixelBatch& b,
                                         std::uint32_t j, std::uint32_t group, float (*texels)[rhi::cpu::kPixelBatch]) {
    const __m256 pu = _mm256_loadu_ps(b.varyings[kU] + j), pv = _mm256_loadu_ps(b.varyings[kV] + j);
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256 kept = _mm256_castsi256_ps(
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<std::int32_t>(group)), bits), bits));
    __m256 out[4];
    if (linear) {
        probeReads8<kWide, kPlane>(l, probePlaces8(lanes, pu, pv), out);
    } else {
        __m256 x, y;
        levelPlaces8(lanes, pu, pv, x, y);
        const __m256 inside = insideBounds8(x, y);
        const __m256i column = nearestAxis8(lanes.u, _mm256_and_ps(inside, x));
        const __m256i row = nearestAxis8(lanes.v, _mm256_and_ps(inside, y));
        const __m256i rowBytes = _mm256_mullo_epi32(row, _mm256_set1_epi32(static_cast<std::int32_t>(l.colour.pitch)));
        const __m256i columnBytes = kWide ? _mm256_slli_epi32(column, 2) : column;
        __m256i planeRow = _mm256_setzero_si256(), planeColumn = _mm256_setzero_si256();
        if constexpr (kPlane) {
            planeRow = _mm256_mullo_epi32(row, _mm256_set1_epi32(static_cast<std::int32_t>(l.alpha.pitch)));
            planeColumn = l.alpha.bytes == 1
                              ? column
                              : _mm256_mullo_epi32(column, _mm256_set1_epi32(static_cast<std::int32_t>(l.alpha.bytes)));
        }
        const __m256i word = _mm256_and_si256(
            texelWords8<kWide, kPlane>(l, rowBytes, columnBytes, planeRow, planeColumn), _mm256_castps_si256(inside));
        out[0] = byteFloats8<0>(word);
        out[1] = byteFloats8<8>(word);
        out[2] = byteFloats8<16>(word);
        out[3] = byteFloats8<24>(word);
    }
    for (std::uint32_t q = 0; q < 4; ++q) _mm256_storeu_ps(texels[q] + j, _mm256_and_ps(out[q], kept));
}

#undef VARNEL_AVX2_INLINE

// batchTexels without anisotropy in AVX2: each group of eight pixels that
// read one level from its rows (its words flag set) with one filter reads
// eight at a time (plainReads8), the others as two groups of four.
void plainBatchTexels8(const KernelContext& k, const TextureRead& t, const PixelBatch& b,
                       float (*texels)[rhi::cpu::kPixelBatch], std::uint32_t end) {
    const PlainReads r = plainReads(t);
    const std::uint32_t reading = readPixels(b, end);
    std::uint32_t j = 0;
    for (; j + 8 <= end; j += 8) {
        const std::uint32_t group = (reading >> j) & 0xFFu;
        std::uint32_t level = r.fixedLevel;
        bool linear = r.fixedLinear;
        if (group != 0 && (r.fixed || sameLevels8(t, b, j, r.last, group, level, linear)) && level < kHeldLevels) {
            const LevelAt& l = heldLevel(k, t, level);
            if (l.words) {
                const LevelLanes& lanes = heldLanes(t, l, level);
                const auto read = l.colour.bytes == 4
                                      ? (t.alphaPlane ? plainReads8<true, true> : plainReads8<true, false>)
                                      : (t.alphaPlane ? plainReads8<false, true> : plainReads8<false, false>);
                read(l, lanes, linear, b, j, group, texels);
                continue;
            }
        }
        groupOfFourTexels(k, t, b, r, group & 0xFu, j, texels);
        groupOfFourTexels(k, t, b, r, group >> 4, j + 4, texels);
    }
    for (; j < end; j += 4) groupOfFourTexels(k, t, b, r, (reading >> j) & 0xFu, j, texels);
}
#endif

// sampleTexture's texels for the pixels the batch keeps, into
// texels[component][pixel], zeros for the others in its groups of four:
// group by group (groupOfFourTexels). With AVX2, the anisotropic reads are
// anisotropicBatchTexels', the others plainBatchTexels8's.
void batchTexels(const KernelContext& k, const TextureRead& t, const PixelBatch& b,
                 float (*texels)[rhi::cpu::kPixelBatch]) {
    const std::uint32_t end = laneGroupsEnd(b);
#if defined(__SSE2__)
    if (rhi::cpu::lanes::processorAvx2On()) {
        if (t.anisotropic && t.fixedLevel == 0.0f) {
            anisotropicBatchTexels(k, t, b, texels, end, std::min(t.maxLevel, t.levels == 0 ? 0u : t.levels - 1));
            return;
        }
        if (!t.anisotropic) {
            plainBatchTexels8(k, t, b, texels, end);
            return;
        }
    }
#endif
    const PlainReads r = plainReads(t);
    const std::uint32_t reading = readPixels(b, end);
    for (std::uint32_t j = 0; j < end; j += 4) groupOfFourTexels(k, t, b, r, (reading >> j) & 0xFu, j, texels);
}

// The scene body's two halves eight lanes at a time in AVX2, where the
// processor has it: each lane's operations the four lanes' below (the same
// selects, comparisons, IEEE square roots and divisions, maxps' and minps'
// second operand for a NaN). Each works the batch's first groups of eight
// within `end` and gives the lane it stopped at for the groups of four.
#define VARNEL_AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

// alphaSteps of eight alphas.
VARNEL_AVX2_INLINE __m256i alphaSteps8(__m256 a) {
    const __m256 positive = _mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_GT_OS); // false for NaN
    const __m256 capped = _mm256_min_ps(a, _mm256_set1_ps(2.0f));
    const __m256i step =
        _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(capped, _mm256_set1_ps(128.0f)), _mm256_set1_ps(0.5f)));
    return _mm256_and_si256(_mm256_castps_si256(positive), step);
}

// alphaTestLanes of eight steps.
VARNEL_AVX2_INLINE __m256i alphaTestLanes8(std::uint32_t word, __m256i a) {
    const __m256i all = _mm256_set1_epi32(-1);
    if ((word & 1) == 0) return all;
    const __m256i ref = _mm256_set1_epi32(static_cast<std::int32_t>((word >> 8) & 0xFF));
    switch ((word >> 1) & 7) {
        case 0:
            return _mm256_setzero_si256();
        case 2:
            return _mm256_cmpgt_epi32(ref, a);
        case 3:
            return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), all);
        case 4:
            return _mm256_cmpeq_epi32(a, ref);
        case 5:
            return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), all);
        case 6:
            return _mm256_cmpgt_epi32(a, ref);
        case 7:
            return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), all);
        default:
            return all;
    }
}

// clampUnit of eight.
VARNEL_AVX2_INLINE __m256 clampUnit8(__m256 v) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    v = _mm256_blendv_ps(v, zero, _mm256_cmp_ps(v, zero, _CMP_LT_OS));
    return _mm256_blendv_ps(v, one, _mm256_cmp_ps(one, v, _CMP_LT_OS));
}

// sceneLanes' groups eight at a time; `discard` gains their dropped lanes.
[[gnu::target("avx2")]] std::uint32_t sceneGroups8(PixelBatch& b, const LaneSetup& s,
                                                   const float (*texels)[rhi::cpu::kPixelBatch],
                                                   float (*normal)[rhi::cpu::kPixelBatch], std::uint32_t end,
                                                   std::uint32_t& discard) {
    const __m256i all = _mm256_set1_epi32(-1), mark = _mm256_set1_epi32(127);
    const __m256 scale = _mm256_set1_ps(s.constantScale), zero = _mm256_setzero_ps();
    __m256 ambient[3], direction[4][3], colour[4][3];
    for (std::uint32_t l = 0; l < s.lights; ++l)
        for (std::uint32_t q = 0; q < 3; ++q) {
            direction[l][q] = _mm256_set1_ps(s.direction[l][q]);
            colour[l][q] = _mm256_set1_ps(s.lightColour[l][q]);
        }
    for (std::uint32_t q = 0; q < 3; ++q) ambient[q] = _mm256_set1_ps(s.lights != 0 ? s.ambient[q] : 0.0f);
    std::uint32_t j = 0;
    for (; j + 8 <= end; j += 8) {
        __m256 c[4];
        for (std::uint32_t q = 0; q < 4; ++q) c[q] = _mm256_loadu_ps(b.varyings[kRed + q] + j);
        if (s.texture != nullptr) {
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = _mm256_mul_ps(c[q], _mm256_loadu_ps(texels[q] + j));
            if ((s.alphaWord & 1) != 0)
                c[3] = _mm256_loadu_ps(texels[3] + j);
            else if ((s.alphaWord & 2) != 0)
                c[3] = _mm256_mul_ps(c[3], _mm256_loadu_ps(texels[3] + j));
        }
        const __m256i step = alphaSteps8(c[3]);
        const __m256i passes = alphaTestLanes8(s.testWord, step);
        const __m256i opaque = _mm256_cmpgt_epi32(step, mark);
        __m256i drop = _mm256_setzero_si256();
        if ((s.test & 3) == 1) drop = _mm256_or_si256(drop, _mm256_xor_si256(passes, all));
        if ((s.test & 3) == 2) drop = _mm256_or_si256(drop, passes);
        if ((s.test & kDiscardBelowOne) != 0) drop = _mm256_or_si256(drop, _mm256_xor_si256(opaque, all));
        if ((s.test & kDiscardFromOne) != 0) drop = _mm256_or_si256(drop, opaque);
        const auto dropped = static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(drop)));
        discard |= dropped << j;
        if (s.constantColour)
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = _mm256_mul_ps(c[q], scale);
        const std::uint32_t inGroup = (b.count - j >= 8 ? 0xFFu : (1u << (b.count - j)) - 1u) & (b.kept >> j);
        if (s.lights != 0 && (inGroup & ~dropped) != 0) {
            __m256 n[3];
            for (std::uint32_t q = 0; q < 3; ++q) n[q] = _mm256_loadu_ps(b.varyings[kNormal + q] + j);
            const __m256 l2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(n[0], n[0]), _mm256_mul_ps(n[1], n[1])),
                                            _mm256_mul_ps(n[2], n[2]));
            const __m256 inverse = _mm256_and_ps(_mm256_cmp_ps(l2, zero, _CMP_GT_OS),
                                                 _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(l2)));
            for (std::uint32_t q = 0; q < 3; ++q) {
                n[q] = _mm256_mul_ps(n[q], inverse);
                _mm256_storeu_ps(normal[q] + j, n[q]);
            }
            __m256 light[3] = {ambient[0], ambient[1], ambient[2]};
            for (std::uint32_t l = 0; l < s.lights; ++l) {
                const __m256* d = direction[l];
                const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(n[0], d[0]), _mm256_mul_ps(n[1], d[1])),
                                                 _mm256_mul_ps(n[2], d[2]));
                const __m256 facing = _mm256_max_ps(dot, zero);
                for (std::uint32_t q = 0; q < 3; ++q)
                    light[q] = _mm256_add_ps(light[q], _mm256_mul_ps(facing, colour[l][q]));
            }
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = _mm256_mul_ps(c[q], light[q]);
        }
        for (std::uint32_t q = 0; q < 4; ++q) _mm256_storeu_ps(b.colour[0][q] + j, c[q]);
    }
    return j;
}

// sceneLanesFinish's groups eight at a time.
[[gnu::target("avx2")]] std::uint32_t sceneFinish8(PixelBatch& b, const LaneSetup& s, std::uint32_t end) {
    const __m256i mark = _mm256_set1_epi32(127);
    const __m256 fogStart = _mm256_set1_ps(s.fogStart), fogSpan = _mm256_set1_ps(s.fogEnd - s.fogStart);
    std::uint32_t j = 0;
    for (; j + 8 <= end; j += 8) {
        const __m256 alpha = _mm256_loadu_ps(b.colour[0][3] + j);
        if (s.fog) {
            const __m256 f =
                clampUnit8(_mm256_div_ps(_mm256_sub_ps(_mm256_loadu_ps(b.varyings[kDepth] + j), fogStart), fogSpan));
            for (std::uint32_t q = 0; q < 3; ++q) {
                const __m256 c = _mm256_loadu_ps(b.colour[0][q] + j);
                _mm256_storeu_ps(b.colour[0][q] + j,
                                 _mm256_add_ps(c, _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(s.fogColour[q]), c), f)));
            }
        }
        _mm256_storeu_ps(b.colour[1][2] + j, _mm256_setzero_ps());
        _mm256_storeu_ps(b.colour[1][3] + j, _mm256_setzero_ps());
        _mm256_storeu_ps(b.colour[2][0] + j, s.blended ? clampUnit8(alpha) : _mm256_setzero_ps());
        if (s.stencilRef) {
            const __m256i opaque = _mm256_cmpgt_epi32(alphaSteps8(alpha), mark);
            alignas(32) std::int32_t marks[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(marks), _mm256_and_si256(opaque, _mm256_set1_epi32(0x80)));
            for (std::uint32_t i = 0; i < 8; ++i) b.stencilRef[j + i] = static_cast<std::uint8_t>(marks[i]);
        }
    }
    return j;
}
#undef VARNEL_AVX2_INLINE

// The scene body's first half for the lanes of the batch's groups of four
// that hold its pixels: texel x colour, alpha by word 9, the pass's
// discards, the constant colour and a lit row's lights, the colour left in
// colour 0 and, for a lit row, each pixel's turned normal in `normal`.
// Lanes past the batch's count are computed and never stored (their texels
// are zeros); the groups past it are left as they are.
void sceneLanes(const KernelContext& k, PixelBatch& b, const LaneSetup& s, float (*normal)[rhi::cpu::kPixelBatch]) {
    constexpr std::uint32_t kLanes = rhi::cpu::kPixelBatch;
    const std::uint32_t end = laneGroupsEnd(b);
    alignas(16) float texels[4][kLanes];
    // The pixels not kept are never stored: read as pixels past the count.
    if (s.texture != nullptr) batchTexels(k, *s.texture, b, texels);
    const __m128i all = _mm_set1_epi32(-1), mark = _mm_set1_epi32(127);
    const __m128 scale = _mm_set1_ps(s.constantScale), zero = _mm_setzero_ps();
    // The lights' directions and colours, each component in every lane.
    __m128 ambient[3], direction[4][3], colour[4][3];
    for (std::uint32_t l = 0; l < s.lights; ++l)
        for (std::uint32_t q = 0; q < 3; ++q) {
            direction[l][q] = _mm_set1_ps(s.direction[l][q]);
            colour[l][q] = _mm_set1_ps(s.lightColour[l][q]);
        }
    for (std::uint32_t q = 0; q < 3; ++q) ambient[q] = _mm_set1_ps(s.lights != 0 ? s.ambient[q] : 0.0f);
    std::uint32_t discard = 0;
    const std::uint32_t eights =
        rhi::cpu::lanes::processorAvx2On() ? sceneGroups8(b, s, texels, normal, end, discard) : 0;
    for (std::uint32_t j = eights; j < end; j += 4) {
        __m128 c[4];
        for (std::uint32_t q = 0; q < 4; ++q) c[q] = _mm_loadu_ps(b.varyings[kRed + q] + j);
        if (s.texture != nullptr) {
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = _mm_mul_ps(c[q], _mm_load_ps(texels[q] + j));
            if ((s.alphaWord & 1) != 0)
                c[3] = _mm_load_ps(texels[3] + j);
            else if ((s.alphaWord & 2) != 0)
                c[3] = _mm_mul_ps(c[3], _mm_load_ps(texels[3] + j));
        }
        const __m128i step = alphaSteps(c[3]);
        const __m128i passes = alphaTestLanes(s.testWord, step);
        const __m128i opaque = _mm_cmpgt_epi32(step, mark);
        __m128i drop = _mm_setzero_si128();
        if ((s.test & 3) == 1) drop = _mm_or_si128(drop, _mm_xor_si128(passes, all));
        if ((s.test & 3) == 2) drop = _mm_or_si128(drop, passes);
        if ((s.test & kDiscardBelowOne) != 0) drop = _mm_or_si128(drop, _mm_xor_si128(opaque, all));
        if ((s.test & kDiscardFromOne) != 0) drop = _mm_or_si128(drop, opaque);
        const auto dropped = static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(drop)));
        discard |= dropped << j;
        if (s.constantColour)
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = _mm_mul_ps(c[q], scale);
        // A group whose pixels are all dropped or past the count keeps no
        // colour: its lights are not worked out.
        const std::uint32_t inGroup = (b.count - j >= 4 ? 0xFu : (1u << (b.count - j)) - 1u) & (b.kept >> j);
        if (s.lights != 0 && (inGroup & ~dropped) != 0) {
            // The normal turned to unit length (a zero or NaN length gives
            // a zero normal), the ambient plus each light by its facing.
            __m128 n[3];
            for (std::uint32_t q = 0; q < 3; ++q) n[q] = _mm_loadu_ps(b.varyings[kNormal + q] + j);
            const __m128 l2 =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], n[0]), _mm_mul_ps(n[1], n[1])), _mm_mul_ps(n[2], n[2]));
            const __m128 inverse = _mm_and_ps(_mm_cmpgt_ps(l2, zero), _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(l2)));
            for (std::uint32_t q = 0; q < 3; ++q) {
                n[q] = _mm_mul_ps(n[q], inverse);
                _mm_store_ps(normal[q] + j, n[q]);
            }
            __m128 light[3] = {ambient[0], ambient[1], ambient[2]};
            for (std::uint32_t l = 0; l < s.lights; ++l) {
                const __m128* d = direction[l];
                const __m128 dot =
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], d[0]), _mm_mul_ps(n[1], d[1])), _mm_mul_ps(n[2], d[2]));
                // std::max(0, dot): maxps gives its second operand, +0, for
                // a NaN, and for -0 as for +0.
                const __m128 facing = _mm_max_ps(dot, zero);
                for (std::uint32_t q = 0; q < 3; ++q) light[q] = _mm_add_ps(light[q], _mm_mul_ps(facing, colour[l][q]));
            }
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = _mm_mul_ps(c[q], light[q]);
        }
        for (std::uint32_t q = 0; q < 4; ++q) _mm_storeu_ps(b.colour[0][q] + j, c[q]);
    }
    const std::uint32_t counted = b.count >= 32 ? 0xFFFFFFFFu : (1u << b.count) - 1u;
    b.discard |= discard & counted;
}

// The scene body's second half for the lanes sceneLanes shaded, over the
// colour it left (and a lit row's environment added): fog, the reactive
// mask and the stencil mark.
void sceneLanesFinish(PixelBatch& b, const LaneSetup& s) {
    const std::uint32_t end = laneGroupsEnd(b);
    const __m128i mark = _mm_set1_epi32(127);
    const __m128 fogStart = _mm_set1_ps(s.fogStart), fogSpan = _mm_set1_ps(s.fogEnd - s.fogStart);
    const std::uint32_t eights = rhi::cpu::lanes::processorAvx2On() ? sceneFinish8(b, s, end) : 0;
    for (std::uint32_t j = eights; j < end; j += 4) {
        const __m128 alpha = _mm_loadu_ps(b.colour[0][3] + j);
        if (s.fog) {
            const __m128 f = clampUnit(_mm_div_ps(_mm_sub_ps(_mm_loadu_ps(b.varyings[kDepth] + j), fogStart), fogSpan));
            for (std::uint32_t q = 0; q < 3; ++q) {
                const __m128 c = _mm_loadu_ps(b.colour[0][q] + j);
                _mm_storeu_ps(b.colour[0][q] + j,
                              _mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(s.fogColour[q]), c), f)));
            }
        }
        _mm_storeu_ps(b.colour[1][2] + j, _mm_setzero_ps());
        _mm_storeu_ps(b.colour[1][3] + j, _mm_setzero_ps());
        _mm_storeu_ps(b.colour[2][0] + j, s.blended ? clampUnit(alpha) : _mm_setzero_ps());
        if (s.stencilRef) {
            const __m128i opaque = _mm_cmpgt_epi32(alphaSteps(alpha), mark);
            alignas(16) std::int32_t marks[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(marks), _mm_and_si128(opaque, _mm_set1_epi32(0x80)));
            for (std::uint32_t i = 0; i < 4; ++i) b.stencilRef[j + i] = static_cast<std::uint8_t>(marks[i]);
        }
    }
}
#endif

// The texture of a GPU material (its twelve words), read as the scene's
// pixels read it; false for an untextured material.
bool textureOf(const KernelContext& k, std::uint32_t base, const std::uint32_t words[12], TextureRead& t) {
    const std::uint32_t flags = words[1];
    const bool textured = (flags & 1) != 0 && (words[9] & 4) == 0;
    if (textured) {
        t.colour = base + kTextures + 2 * words[0];
        t.alpha = t.colour + 1;
        k.textureSize(t.colour, 0, t.width, t.height, t.levels);
        std::uint32_t aw = 0, ah = 0, al = 0;
        k.textureSize(t.alpha, 0, aw, ah, al);
        t.alphaPlane = aw == t.width && ah == t.height && (aw > 1 || ah > 1);
        t.wholeWidth = words[11] != 0 ? words[11] & 0xFFFF : t.width;
        t.wholeHeight = words[11] != 0 ? words[11] >> 16 : t.height;
        t.cutX = words[11] != 0 ? words[10] & 0xFFFF : 0;
        t.cutY = words[11] != 0 ? words[10] >> 16 : 0;
        t.wrapU = words[2];
        t.wrapV = words[3];
        t.regionU = words[4];
        t.regionV = words[5];
        t.maxLevel = words[6];
        t.mips = (flags & (1u << 7)) != 0;
        t.magnifyLinear = (flags & (1u << 5)) != 0;
        t.minifyLinear = (flags & (1u << 6)) != 0;
        t.anisotropic = (flags & (1u << 12)) != 0;
        t.fixedLevel = wordFloat(words[7]);
        if (!(t.fixedLevel == t.fixedLevel)) t.fixedLevel = 0.0f;
    }
    return textured;
}

// Entries of the frame's "ray tracing" set.
constexpr std::uint32_t kWorldTop = 0, kWorldVertices = 1, kWorldIndices = 2, kWorldRows = 3, kWorldInfo = 4,
                        kWorldShading = 7, kWorldMaterials = 8, kWorldCourseLight = 9;
// How far a reflection ray reaches, and its lift off the surface: 1.5 units
// and 1/2000 of the distance from the camera.
constexpr float kReflectionReach = 60000.0f, kReflectionLift = 1.5f, kReflectionRelativeLift = 0.0005f;

// What a draw's reflection rays trace: the world through the lit
// constants' set (none when they name none).
struct Tracing {
    const rhi::cpu::TopLevelData* world = nullptr;
    std::uint32_t worldBase = 0, sceneBase = 0;
    float camera[3] = {0, 0, 0};
    bool bakedCourse = false; // course hits take the bake's light
};

// The colour at a reflection ray's closest hit: the hit material's texel
// (level 0) x the vertex colour by the barycentrics; a course hit in the
// bake's light takes that light for the vertex colour, an object hit with
// a shading block is lit by its lights and ambient along the turned normal.
// False for a miss.
bool tracedColour(const KernelContext& k, const Tracing& tr, const float origin[3], const float direction[3],
                  float out[3]) {
    rhi::cpu::RayDesc ray;
    for (std::uint32_t q = 0; q < 3; ++q) {
        ray.origin[q] = origin[q];
        ray.direction[q] = direction[q];
    }
    ray.tMin = 0.0f;
    ray.tMax = kReflectionReach;
    const rhi::cpu::RayHit hit = rhi::cpu::traceRay(tr.world, ray, 0, 0xFF);
    if (!hit.hit) return false;
    const std::uint32_t wb = tr.worldBase;
    std::uint32_t row[3];
    k.heapWords(wb + kWorldRows, 16 * (std::uint64_t{hit.instanceId} + hit.geometryIndex), 3, row);
    const auto firstVertex = static_cast<std::int64_t>(static_cast<std::int32_t>(row[0]));
    const float weight[3] = {1.0f - hit.barycentrics[0] - hit.barycentrics[1], hit.barycentrics[0],
                             hit.barycentrics[1]};
    float colour[3] = {0, 0, 0}, uv[2] = {0, 0}, normal[3] = {0, 0, 0}, baked[3] = {0, 0, 0};
    for (std::uint32_t c = 0; c < 3; ++c) {
        const std::uint64_t slot = std::uint64_t{row[1]} + 3ull * hit.primitiveIndex + c;
        const std::int64_t v = firstVertex + k.heapWord(wb + kWorldIndices, 4 * slot);
        // A vertex outside the buffer reads as zeros.
        const std::uint64_t vertex = v < 0 || v > 0xFFFFFFFFll ? 0xFFFFFFFFull : static_cast<std::uint64_t>(v);
        std::uint32_t w[12];
        k.heapWords(wb + kWorldVertices, 60 * vertex, 12, w);
        for (std::uint32_t q = 0; q < 3; ++q) {
            normal[q] = normal[q] + weight[c] * wordFloat(w[3 + q]);
            colour[q] = colour[q] + weight[c] * wordFloat(w[6 + q]);
        }
        uv[0] = uv[0] + weight[c] * wordFloat(w[10]);
        uv[1] = uv[1] + weight[c] * wordFloat(w[11]);
        if (tr.bakedCourse) {
            std::uint32_t l[6];
            k.heapWords(wb + kWorldCourseLight, 24 * vertex, 6, l);
            for (std::uint32_t q = 0; q < 3; ++q)
                baked[q] = baked[q] + weight[c] * (wordFloat(l[q]) + wordFloat(l[3 + q]));
        }
    }
    const std::uint32_t kind = k.heapWord(wb + kWorldInfo, 16ull * hit.instanceIndex) & 0xFF;
    if (tr.bakedCourse && kind == 0)
        for (std::uint32_t q = 0; q < 3; ++q) colour[q] = baked[q];
    // The material this frame draws the row's as (its animated replacement).
    const std::uint32_t material = k.heapWord(wb + kWorldMaterials, 4ull * row[2]);
    std::uint32_t words[12];
    k.heapWords(tr.sceneBase + kMaterials, std::uint64_t{material} * 48, 12, words);
    TextureRead t;
    if (textureOf(k, tr.sceneBase, words, t)) {
        const rhi::cpu::Float4 s = float4Of(levelRead(k, t, uv[0], uv[1], 0, t.magnifyLinear));
        colour[0] = colour[0] * s.x;
        colour[1] = colour[1] * s.y;
        colour[2] = colour[2] * s.z;
    }
    const std::uint32_t shading = k.heapWord(wb + kWorldShading, 128ull * hit.instanceIndex);
    if ((kind == 1 || kind == 3) && shading != 0xFFFFFFFFu) {
        // The normal turned by the instance's basis (columns 0 to 2 of its
        // rows).
        float n[3];
        for (std::uint32_t r = 0; r < 3; ++r)
            n[r] = hit.objectToWorld[r * 4] * normal[0] + hit.objectToWorld[r * 4 + 1] * normal[1] +
                   hit.objectToWorld[r * 4 + 2] * normal[2];
        const float l2 = dot3(n, n);
        const float inverse = l2 > 0.0f ? 1.0f / std::sqrt(l2) : 0.0f;
        for (float& x : n) x = x * inverse;
        const std::uint64_t block = std::uint64_t{shading} * sizeof(LitConstants);
        std::uint32_t lit[sizeof(LitConstants) / 4];
        k.heapWords(tr.sceneBase + kLit, block, sizeof(LitConstants) / 4, lit);
        const auto at = [&](std::size_t offset, std::uint32_t i) { return wordFloat(lit[offset / 4 + i]); };
        const std::uint32_t lights = std::min<std::uint32_t>(4, lit[offsetof(LitConstants, litLightCount) / 4]);
        float light[3];
        for (std::uint32_t q = 0; q < 3; ++q) light[q] = at(offsetof(LitConstants, rtAmbient), q);
        for (std::uint32_t l = 0; l < lights; ++l) {
            const float d[3] = {at(offsetof(LitConstants, rtLightDirections), l * 4),
                                at(offsetof(LitConstants, rtLightDirections), l * 4 + 1),
                                at(offsetof(LitConstants, rtLightDirections), l * 4 + 2)};
            const float facing = std::max(0.0f, dot3(n, d));
            for (std::uint32_t q = 0; q < 3; ++q)
                light[q] = light[q] + facing * at(offsetof(LitConstants, rtLightColours), l * 4 + q);
        }
        for (std::uint32_t q = 0; q < 3; ++q) colour[q] = colour[q] * light[q];
    }
    for (std::uint32_t q = 0; q < 3; ++q) out[q] = colour[q];
    return true;
}

// The reflection at a pixel of world point p with unit normal n: the ray
// from the camera to p mirrored about n (turned toward the camera), from p
// lifted along it. The colour it hits replaces `seen`'s; a miss, a zero
// normal or a point at the camera leaves it (the environment the game
// shows).
void reflect(const KernelContext& k, const Tracing& tr, const float p[3], const float n[3], rhi::cpu::Float4& seen) {
    float view[3] = {p[0] - tr.camera[0], p[1] - tr.camera[1], p[2] - tr.camera[2]};
    const float distance2 = dot3(view, view);
    if (!(distance2 > 0.0f) || !(dot3(n, n) > 0.0f) || !std::isfinite(distance2)) return;
    const float distance = std::sqrt(distance2);
    for (float& x : view) x = x / distance;
    float m[3] = {n[0], n[1], n[2]};
    if (dot3(view, m) > 0.0f)
        for (float& x : m) x = -x;
    const float along = dot3(view, m);
    const float lift = kReflectionLift + distance * kReflectionRelativeLift;
    float origin[3], direction[3];
    for (std::uint32_t q = 0; q < 3; ++q) {
        direction[q] = view[q] - 2.0f * along * m[q];
        origin[q] = p[q] + m[q] * lift;
    }
    float colour[3];
    if (!tracedColour(k, tr, origin, direction, colour)) return;
    seen.x = colour[0];
    seen.y = colour[1];
    seen.z = colour[2];
}

// What scenePixels reads the same for every pixel of a draw: its root
// constants, the material's words, the texture's reading state (with the
// levels the draw has read so far), the fog, a lit row's lights and what
// its reflections trace. Made once a draw on a thread (prepareScenePixels)
// or, where the device prepares nothing, once a batch.
struct SceneSetup {
    Body body = Body::Scene;
    std::uint32_t base = 0, kind = 0, test = 0;
    std::uint32_t words[12]{};
    bool textured = false, fog = false, blended = false, constantColour = false, litRow = false, traced = false;
    float constantScale = 1.0f, fogStart = 0.0f, fogEnd = 0.0f;
    float fogColour[3]{};
    std::uint32_t lights = 0, environmentMode = 0, environmentPicture = 0;
    float ambient[3]{};
    float direction[4][3]{}, lightColour[4][3]{};
    Tracing tracing;
    TextureRead t;
};
static_assert(sizeof(SceneSetup) <= rhi::cpu::kPixelStateBytes && alignof(SceneSetup) <= 16);
static_assert(std::is_trivially_destructible_v<SceneSetup>); // left in its room without a destructor

void sceneSetup(const KernelContext& k, Body body, SceneSetup& s) {
    s.body = body;
    std::uint32_t root[10];
    k.constants(0, 0, 10, root);
    s.base = root[0];
    const std::uint32_t base = s.base, material = root[1];
    s.kind = root[3] & 0xFF;
    const std::uint32_t lit = root[8];
    s.test = root[9];
    std::uint32_t* words = s.words;
    k.heapWords(base + kMaterials, std::uint64_t{material} * 48, 12, words);
    const std::uint32_t flags = words[1];
    s.textured = textureOf(k, base, words, s.t);
    // fogStart, fogEnd, fogOn, fogZero, fogColour: five words in a row.
    static_assert(offsetof(StreamCamera, fogColour) == offsetof(StreamCamera, fogStart) + 16);
    std::uint32_t fogWords[5];
    k.heapWords(base + kCamera, offsetof(StreamCamera, fogStart), 5, fogWords);
    s.fog = (flags & 4) != 0 && wordFloat(fogWords[2]) != 0.0f;
    s.fogStart = wordFloat(fogWords[0]);
    s.fogEnd = wordFloat(fogWords[1]);
    const std::uint32_t fogWord = fogWords[4];
    s.fogColour[0] = static_cast<float>(fogWord & 0xFF) / 255.0f;
    s.fogColour[1] = static_cast<float>((fogWord >> 8) & 0xFF) / 255.0f;
    s.fogColour[2] = static_cast<float>((fogWord >> 16) & 0xFF) / 255.0f;
    s.blended = (flags & (1u << 10)) != 0;
    s.constantColour = (words[9] & 8) != 0;
    s.constantScale = static_cast<float>((words[9] >> 8) & 0xFF) / 128.0f;

    // Lighting of lit rows.
    s.litRow = s.kind == 2 || s.kind == 3 || s.kind == 7;
    const std::uint64_t litBase = std::uint64_t{lit} * sizeof(LitConstants);
    if (s.litRow && sceneBody(body)) {
        // The block's words from the environment mode to its end, in one read.
        constexpr std::size_t first = offsetof(LitConstants, environmentMode);
        constexpr std::uint32_t count = (sizeof(LitConstants) - first) / 4;
        const auto at = [](std::size_t offset) { return (offset - first) / 4; };
        std::uint32_t block[count];
        k.heapWords(base + kLit, litBase + first, count, block);
        s.lights = std::min<std::uint32_t>(4, block[at(offsetof(LitConstants, litLightCount))]);
        s.environmentMode = block[at(offsetof(LitConstants, environmentMode))];
        s.environmentPicture = block[at(offsetof(LitConstants, environmentPictures))];
        for (std::uint32_t c = 0; c < 3; ++c)
            s.ambient[c] = wordFloat(block[at(offsetof(LitConstants, rtAmbient)) + c]);
        for (std::uint32_t l = 0; l < s.lights; ++l)
            for (std::uint32_t c = 0; c < 3; ++c) {
                s.direction[l][c] = wordFloat(block[at(offsetof(LitConstants, rtLightDirections)) + l * 4 + c]);
                s.lightColour[l][c] = wordFloat(block[at(offsetof(LitConstants, rtLightColours)) + l * 4 + c]);
            }
    }

    // Reflection rays where the row shows an environment.
    s.traced = (body == Body::Traced || body == Body::TracedHits) && s.lights != 0 && s.environmentMode >= 1 &&
               s.environmentMode <= 5;
    if (s.traced) {
        Tracing& tracing = s.tracing;
        const std::uint32_t worldSet = k.heapWord(base + kLit, litBase + offsetof(LitConstants, rtSetBase));
        if (worldSet != 0) {
            tracing.worldBase = worldSet - 1;
            tracing.world = k.topLevel(tracing.worldBase + kWorldTop);
        }
        tracing.sceneBase = base;
        std::uint32_t camera[3];
        k.heapWords(base + kCamera, offsetof(StreamCamera, cameraPosition), 3, camera);
        for (std::uint32_t q = 0; q < 3; ++q) tracing.camera[q] = wordFloat(camera[q]);
        tracing.bakedCourse = body == Body::TracedHits;
    }
}

// The device's prepare of a scene pixel kernel of body B: its set-up for
// the draw, which its batches then read at PixelBatch::prepared.
template <Body B> void prepareScenePixels(const KernelContext& k, void* state) {
    sceneSetup(k, B, *::new (state) SceneSetup);
}

// The scene's pixels of a batch by the draw's set-up.
void shadeScene(const KernelContext& k, PixelBatch& b, Body body, const SceneSetup& setup) {
    const std::uint32_t base = setup.base, test = setup.test;
    const std::uint32_t* words = setup.words;
    const TextureRead& t = setup.t;
    const bool textured = setup.textured, fog = setup.fog, blended = setup.blended,
               constantColour = setup.constantColour;
    const float constantScale = setup.constantScale, fogStart = setup.fogStart, fogEnd = setup.fogEnd;
    const float* fogColour = setup.fogColour;
    const bool litRow = setup.litRow, traced = setup.traced;
    const std::uint32_t lights = setup.lights, environmentMode = setup.environmentMode,
                        environmentPicture = setup.environmentPicture;
    const float* ambient = setup.ambient;
    const float(*direction)[3] = setup.direction;
    const float(*lightColour)[3] = setup.lightColour;
    const Tracing& tracing = setup.tracing;

#if defined(__SSE2__)
    // The scene's bodies: the batch in lanes (sceneLanes), the same
    // operations per pixel as the loop below, a lit row's environment pixel
    // by pixel between its two halves. A lit batch of one or two pixels
    // costs less pixel by pixel.
    if ((sceneBody(body) || body == Body::StencilRef) && sceneLanesOn() && (lights == 0 || b.count > 2)) {
        LaneSetup lane;
        lane.texture = textured ? &t : nullptr;
        lane.alphaWord = words[9];
        lane.testWord = words[8];
        lane.test = test;
        lane.constantColour = constantColour;
        lane.constantScale = constantScale;
        lane.fog = fog && fogEnd > fogStart;
        lane.fogStart = fogStart;
        lane.fogEnd = fogEnd;
        for (std::uint32_t q = 0; q < 3; ++q) lane.fogColour[q] = fogColour[q];
        lane.blended = blended;
        lane.stencilRef = body == Body::StencilRef;
        lane.lights = lights;
        lane.ambient = ambient;
        lane.direction = direction;
        lane.lightColour = lightColour;
        alignas(16) float normal[3][rhi::cpu::kPixelBatch];
        sceneLanes(k, b, lane, normal);
        const std::uint32_t counted = b.count >= 32 ? 0xFFFFFFFFu : (1u << b.count) - 1u;
        const std::uint32_t shown = b.kept & ~b.discard & counted;
        if (lights != 0 && environmentMode >= 1 && environmentMode <= 5 && shown != 0) {
            // The picture's reads for the batch at once, each sampleLevel's
            // bits; the pixels not shown (their normals not worked out) read
            // where the first shown one does.
            alignas(16) float eu[rhi::cpu::kPixelBatch], ev[rhi::cpu::kPixelBatch];
            alignas(16) float seen[4][rhi::cpu::kPixelBatch];
            const auto firstShown = static_cast<std::uint32_t>(std::countr_zero(shown));
            for (std::uint32_t j = 0; j < b.count; ++j) {
                const std::uint32_t from = (shown & (1u << j)) != 0 ? j : firstShown;
                eu[j] = normal[0][from] * 0.5f + 0.5f;
                ev[j] = normal[1][from] * 0.5f + 0.5f;
            }
            k.sampleLevels(2, base + kTextures + 2 * environmentPicture, eu, ev, 0.0f, b.count, seen);
            for (std::uint32_t left = shown; left != 0; left &= left - 1) {
                const auto j = static_cast<std::uint32_t>(std::countr_zero(left));
                const float n[3] = {normal[0][j], normal[1][j], normal[2][j]};
                rhi::cpu::Float4 e = {seen[0][j], seen[1][j], seen[2][j], seen[3][j]};
                if (traced) {
                    const float p[3] = {b.varyings[kWorld][j], b.varyings[kWorld + 1][j], b.varyings[kWorld + 2][j]};
                    reflect(k, tracing, p, n, e);
                }
                b.colour[0][0][j] = b.colour[0][0][j] + e.x * e.w;
                b.colour[0][1][j] = b.colour[0][1][j] + e.y * e.w;
                b.colour[0][2][j] = b.colour[0][2][j] + e.z * e.w;
            }
        }
        sceneLanesFinish(b, lane);
        motion(b);
        return;
    }
#endif

    for (std::uint32_t j = 0; j < b.count; ++j) {
        float c[4] = {b.varyings[kRed][j], b.varyings[kRed + 1][j], b.varyings[kRed + 2][j], b.varyings[kRed + 3][j]};
        if (body == Body::Halo) {
            const float du = b.varyings[kU][j] * 2.0f - 1.0f, dv = b.varyings[kV][j] * 2.0f - 1.0f;
            const float fade = std::max(0.0f, 1.0f - (du * du + dv * dv));
            for (std::uint32_t q = 0; q < 3; ++q) b.colour[0][q][j] = c[q] * c[3] * fade;
            b.colour[0][3][j] = 0.0f;
            continue;
        }
        if (textured) {
            const rhi::cpu::Float4 s = sampleTexture(k, t, b.varyings[kU][j], b.varyings[kV][j], b.ddx[kU][j],
                                                     b.ddx[kV][j], b.ddy[kU][j], b.ddy[kV][j]);
            c[0] = c[0] * s.x;
            c[1] = c[1] * s.y;
            c[2] = c[2] * s.z;
            if ((words[9] & 1) != 0)
                c[3] = s.w;
            else if ((words[9] & 2) != 0)
                c[3] = c[3] * s.w;
        }
        if (body == Body::Glare) {
            for (std::uint32_t q = 0; q < 3; ++q) b.colour[0][q][j] = c[q] * c[3];
            b.colour[0][3][j] = 0.0f;
            continue;
        }
        const float alpha = c[3];
        const bool passes = alphaTestPasses(words[8], alpha);
        const bool opaque = kernelAlphaStep(alpha) >= 128;
        bool drop = false;
        if ((test & 3) == 1 && !passes) drop = true;
        if ((test & 3) == 2 && passes) drop = true;
        if ((test & kDiscardBelowOne) != 0 && !opaque) drop = true;
        if ((test & kDiscardFromOne) != 0 && opaque) drop = true;
        if (drop) {
            b.discard |= 1u << j;
            continue;
        }
        if (constantColour)
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = c[q] * constantScale;
        if (litRow && sceneBody(body) && lights != 0) {
            float n[3] = {b.varyings[kNormal][j], b.varyings[kNormal + 1][j], b.varyings[kNormal + 2][j]};
            const float l2 = dot3(n, n);
            const float inverse = l2 > 0.0f ? 1.0f / std::sqrt(l2) : 0.0f;
            for (float& x : n) x = x * inverse;
            float light[3] = {ambient[0], ambient[1], ambient[2]};
            for (std::uint32_t l = 0; l < lights; ++l) {
                const float d = std::max(0.0f, dot3(n, direction[l]));
                for (std::uint32_t q = 0; q < 3; ++q) light[q] = light[q] + d * lightColour[l][q];
            }
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = c[q] * light[q];
            if (environmentMode >= 1 && environmentMode <= 5) {
                const float eu = n[0] * 0.5f + 0.5f, ev = n[1] * 0.5f + 0.5f;
                rhi::cpu::Float4 e = k.sampleLevel(2, base + kTextures + 2 * environmentPicture, eu, ev, 0.0f);
                if (traced) {
                    const float p[3] = {b.varyings[kWorld][j], b.varyings[kWorld + 1][j], b.varyings[kWorld + 2][j]};
                    reflect(k, tracing, p, n, e);
                }
                c[0] = c[0] + e.x * e.w;
                c[1] = c[1] + e.y * e.w;
                c[2] = c[2] + e.z * e.w;
            }
        }
        if (fog && fogEnd > fogStart) {
            const float f = std::clamp((b.varyings[kDepth][j] - fogStart) / (fogEnd - fogStart), 0.0f, 1.0f);
            for (std::uint32_t q = 0; q < 3; ++q) c[q] = c[q] + (fogColour[q] - c[q]) * f;
        }
        for (std::uint32_t q = 0; q < 4; ++q) b.colour[0][q][j] = c[q];
        b.colour[1][2][j] = 0.0f;
        b.colour[1][3][j] = 0.0f;
        b.colour[2][0][j] = blended ? std::clamp(alpha, 0.0f, 1.0f) : 0.0f;
        if (body == Body::StencilRef) b.stencilRef[j] = opaque ? 0x80 : 0;
    }
    if (sceneBody(body) || body == Body::StencilRef) motion(b);
}

// shadeScene with a set-up of the batch's own, where the device prepared none.
[[gnu::noinline]] void shadeUnprepared(const KernelContext& k, PixelBatch& b, Body body) {
    SceneSetup own;
    sceneSetup(k, body, own);
    shadeScene(k, b, body, own);
}

void scenePixels(const KernelContext& k, PixelBatch& b, Body body) {
    const auto* prepared = static_cast<const SceneSetup*>(b.prepared);
    if (prepared != nullptr && prepared->body == body)
        shadeScene(k, b, body, *prepared);
    else
        shadeUnprepared(k, b, body);
}

void scenePixel(const KernelContext& k, PixelBatch& b) { scenePixels(k, b, Body::Scene); }
void stencilRefPixel(const KernelContext& k, PixelBatch& b) { scenePixels(k, b, Body::StencilRef); }
void haloPixel(const KernelContext& k, PixelBatch& b) { scenePixels(k, b, Body::Halo); }
void glarePixel(const KernelContext& k, PixelBatch& b) { scenePixels(k, b, Body::Glare); }

// The ray-traced lighting's scene variants. "scene-lit-vs": the course lit
// by the bake, its colour the tint times the vertex's baked light (direct and
// sky, then bounce: the second stream), the vertex colour's alpha kept; the
// light also goes on to the pixel. "scene-obj-vs": an object's light from
// its probe (written at its transform index by the probe pass) along the
// turned normal, for the pixel; its colour as "scene-vs" gives it. Their
// pixel shaders, "scene-lit-ps" and "scene-obj-ps", are the scene's, and
// write that light (alpha 1 where the light is known) to the fourth target,
// the scene light the dynamic light pass reads.

void litVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    sceneVertex(k, in, out);
    const rhi::cpu::Float4& direct = in.attributes[5];
    const rhi::cpu::Float4& bounce = in.attributes[6];
    const float light[3] = {direct.x + bounce.x, direct.y + bounce.y, direct.z + bounce.z};
    for (std::uint32_t q = 0; q < 3; ++q) {
        out.varyings[kRed + q] = light[q] * k.constantFloat(0, 4 + q);
        out.varyings[kLight + q] = light[q];
    }
    out.varyings[kLightKnown] = 1.0f;
}

void objectVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    sceneVertexAt(in, out, out.varyings + kWorld);
    const std::uint32_t base = k.constant(0, 0), t = k.constant(0, 2), lit = k.constant(0, 8);
    const std::uint64_t litBase = std::uint64_t{lit} * sizeof(LitConstants);
    const std::uint32_t worldSet = k.heapWord(base + kLit, litBase + offsetof(LitConstants, rtSetBase));
    for (std::uint32_t q = 0; q < 4; ++q) out.varyings[kLight + q] = 0.0f;
    if (worldSet == 0) return;
    std::uint32_t probe[22];
    k.heapWords(worldSet - 1 + 16, 112ull * t, 22, probe);
    if (wordFloat(probe[21]) == 0.0f) return;
    float n[3] = {out.varyings[kNormal], out.varyings[kNormal + 1], out.varyings[kNormal + 2]};
    const float l2 = dot3(n, n);
    if (!(l2 > 0.0f)) return;
    float light[3] = {0, 0, 0};
    for (std::uint32_t a = 0; a < 3; ++a) {
        const float share = n[a] * n[a] / l2;
        const std::uint32_t side = n[a] >= 0.0f ? 2 * a : 2 * a + 1;
        for (std::uint32_t q = 0; q < 3; ++q) light[q] = light[q] + share * wordFloat(probe[side * 3 + q]);
    }
    for (std::uint32_t q = 0; q < 3; ++q) out.varyings[kLight + q] = light[q];
    out.varyings[kLightKnown] = 1.0f;
}

void lightTarget(PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        for (std::uint32_t q = 0; q < 3; ++q) b.colour[3][q][j] = b.varyings[kLight + q][j];
        b.colour[3][3][j] = b.varyings[kLightKnown][j];
    }
}

void litPixel(const KernelContext& k, PixelBatch& b) {
    scenePixels(k, b, Body::Scene);
    lightTarget(b);
}

// The reflections' variants. "scene-rt-vs": "scene-vs" with the point's
// world position (the light unknown); "scene-obj-vs" gives it too. Their
// pixel shaders are the scene's, the environment of a lit row showing what
// its reflection ray hits where it hits: "scene-rt-ps", "scene-rt-hits-ps"
// (course hits in the bake's light) and "scene-obj-rt-ps" (that with the
// object's light on to the fourth target, as "scene-obj-ps").
void tracedVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    sceneVertexAt(in, out, out.varyings + kWorld);
    for (std::uint32_t q = 0; q < 4; ++q) out.varyings[kLight + q] = 0.0f;
}

void tracedPixel(const KernelContext& k, PixelBatch& b) { scenePixels(k, b, Body::Traced); }
void tracedHitsPixel(const KernelContext& k, PixelBatch& b) { scenePixels(k, b, Body::TracedHits); }
void tracedObjectPixel(const KernelContext& k, PixelBatch& b) {
    scenePixels(k, b, Body::TracedHits);
    lightTarget(b);
}

// The varyings a scene pixel kernel's batches read by its draw's set-up:
// the colour; the texture's coordinates where it samples one (the halo's
// always); for the scene's bodies and the stencil mark's, the view depth
// under fog and the motion's positions; a lit row's normal where it has
// lights, and the world position where it traces reflections; the light
// of the kernels that pass it on (kLightTarget).
template <bool kLightTarget> std::uint32_t sceneReads(const KernelContext&, const void* state) {
    if (state == nullptr) return 0xFFFFFFFFu;
    const SceneSetup& s = *static_cast<const SceneSetup*>(state);
    const auto range = [](std::uint32_t first, std::uint32_t count) { return ((1u << count) - 1u) << first; };
    std::uint32_t read = range(kRed, 4);
    if (s.textured || s.body == Body::Halo) read |= range(kU, 2);
    if (s.body == Body::Halo || s.body == Body::Glare) return read;
    if (s.fog && s.fogEnd > s.fogStart) read |= range(kDepth, 1);
    read |= range(kCurX, 6);
    if (s.litRow && sceneBody(s.body) && s.lights != 0) read |= range(kNormal, 3);
    if (s.traced) read |= range(kWorld, 3);
    if (kLightTarget) read |= range(kLight, 4);
    return read;
}

void fillVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    out.position[0] = in.vertexId == 1 ? 3.0f : -1.0f;
    out.position[1] = in.vertexId == 2 ? 3.0f : -1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

// The fill's colour, the same for every pixel of a draw: made once a draw
// on a thread (prepareFill) or, where the device prepares nothing, once a
// batch.
struct FillColour {
    float rgba[4];
};
static_assert(sizeof(FillColour) <= rhi::cpu::kPixelStateBytes);

void prepareFill(const KernelContext& k, void* state) {
    FillColour& f = *::new (state) FillColour;
    const std::uint32_t colour = k.constant(0, 0);
    f.rgba[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    f.rgba[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    f.rgba[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    f.rgba[3] = k.constantFloat(0, 3);
}

// Every lane of the batch's groups of four that hold its pixels (the lanes
// past the count are never stored).
void fillPixel(const KernelContext& k, PixelBatch& b) {
    FillColour own;
    const auto* fill = static_cast<const FillColour*>(b.prepared);
    if (fill == nullptr) {
        prepareFill(k, &own);
        fill = &own;
    }
    const std::uint32_t end = std::min<std::uint32_t>((b.count + 3) & ~3u, rhi::cpu::kPixelBatch);
    for (std::uint32_t q = 0; q < 4; ++q) {
#if defined(__SSE2__)
        const __m128 value = _mm_set1_ps(fill->rgba[q]);
        for (std::uint32_t j = 0; j < end; j += 4) _mm_storeu_ps(b.colour[0][q] + j, value);
#else
        for (std::uint32_t j = 0; j < end; ++j) b.colour[0][q][j] = fill->rgba[q];
#endif
    }
}

} // namespace

} // namespace varnel::shaders::scene

namespace varnel::shaders {

void registerSceneKernels() {
    using namespace scene;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    // The pixel kernels read the derivatives of the texture coordinates only
    // (the halo none).
    constexpr std::uint32_t uv = rhi::cpu::KernelDerivativesOfTwo;
    constexpr std::uint32_t discards = rhi::cpu::KernelDiscards | uv;
    // The pixel kernels' set-up, once a draw.
    constexpr rhi::cpu::PixelPrepare scene = prepareScenePixels<Body::Scene>,
                                     hits = prepareScenePixels<Body::TracedHits>;
    // The varyings they read, by the draw's set-up.
    constexpr rhi::cpu::PixelReads reads = sceneReads<false>, light = sceneReads<true>;
    const KernelInfo kernels[] = {
        {"scene-vs", Stage::Vertex, sceneVertex, nullptr, nullptr, kVaryings, 0, prepareSceneDraw},
        {"scene-lean-ps", Stage::Pixel, nullptr, scenePixel, nullptr, 0, discards, scene, reads},
        {"scene-lean-nd-ps", Stage::Pixel, nullptr, scenePixel, nullptr, 0, uv, scene, reads},
        {"scene-world-ps", Stage::Pixel, nullptr, scenePixel, nullptr, 0, discards, scene, reads},
        {"scene-world-nd-ps", Stage::Pixel, nullptr, scenePixel, nullptr, 0, uv, scene, reads},
        {"scene-world-simple-ps", Stage::Pixel, nullptr, scenePixel, nullptr, 0, discards, scene, reads},
        {"scene-world-simple-nd-ps", Stage::Pixel, nullptr, scenePixel, nullptr, 0, uv, scene, reads},
        {"scene-sref-ps", Stage::Pixel, nullptr, stencilRefPixel, nullptr, 0, discards | rhi::cpu::KernelWritesStencil,
         prepareScenePixels<Body::StencilRef>, reads},
        {"scene-halo-ps", Stage::Pixel, nullptr, haloPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives,
         prepareScenePixels<Body::Halo>, reads},
        {"scene-glare-ps", Stage::Pixel, nullptr, glarePixel, nullptr, 0, uv, prepareScenePixels<Body::Glare>, reads},
        {"scene-lit-vs", Stage::Vertex, litVertex, nullptr, nullptr, kLitVaryings, 0, prepareSceneDraw},
        {"scene-lit-ps", Stage::Pixel, nullptr, litPixel, nullptr, 0, discards, scene, light},
        {"scene-obj-vs", Stage::Vertex, objectVertex, nullptr, nullptr, kRtVaryings, 0, prepareSceneDraw},
        {"scene-obj-ps", Stage::Pixel, nullptr, litPixel, nullptr, 0, discards, scene, light},
        {"scene-rt-vs", Stage::Vertex, tracedVertex, nullptr, nullptr, kRtVaryings, 0, prepareSceneDraw},
        {"scene-rt-ps", Stage::Pixel, nullptr, tracedPixel, nullptr, 0, discards, prepareScenePixels<Body::Traced>,
         reads},
        {"scene-rt-hits-ps", Stage::Pixel, nullptr, tracedHitsPixel, nullptr, 0, discards, hits, reads},
        {"scene-obj-rt-ps", Stage::Pixel, nullptr, tracedObjectPixel, nullptr, 0, discards, hits, light},
        {"background-fill-vs", Stage::Vertex, fillVertex, nullptr, nullptr, 0, 0},
        {"background-fill-ps", Stage::Pixel, nullptr, fillPixel, nullptr, 0, rhi::cpu::KernelNoDerivatives,
         prepareFill},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
