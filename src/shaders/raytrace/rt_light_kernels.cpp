// The ray-traced lighting's kernels on the CPU device:
// - "rt-bake-cs": each course vertex (64 a group) gathers, into "rt course
//   light, first pass" (six floats a vertex: direct light, then sky light),
//   the sun through one shadow ray, the sky through the rays of a fixed set
//   of directions over the vertex's side, the street lamps of the 27 grid
//   cells around it through one shadow ray each, and the emitters near it;
//   the tunnel weight takes the sun and the sky away.
// - "rt-bake-bounce-cs": the same directions' rays fetch the first pass's
//   light where they hit the course, times the hit material's albedo; "rt
//   course light" gets the first pass's sum and that bounce.
// - "rt-probe-cs": one group a listed object; its probe (at the object's
//   transform index) sums the 48 probe directions' radiance, sky or the
//   course's baked light where a ray lands, onto six axes, plus the street
//   lamps near it.
// - "rt-dynamic-ps": a lit pixel (scene light alpha above 0) adds the
//   frame's lights and the street lamps that reach it unshadowed, as a
//   factor on the scene colour: (scene light + added) / scene light.

#include "render/frame/command_stream.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/ray_query.hpp"
#include "shaders/groups.hpp"
#include "shaders/raytrace/sun_rays.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace varnel::shaders::rtlight {

namespace {

using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;
using rhi::cpu::RayDesc;
using rhi::cpu::RayHit;

float wordBits(std::uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

std::uint32_t floatBits(float f) {
    std::uint32_t word;
    std::memcpy(&word, &f, 4);
    return word;
}

// Entries of the world's "ray tracing" set.
constexpr std::uint32_t kWorldTop = 0, kWorldVertices = 1, kWorldIndices = 2, kWorldRows = 3, kWorldInfo = 4,
                        kWorldLights = 6, kWorldCourseLight = 9, kWorldLampCells = 11, kWorldLampIndices = 12,
                        kWorldLamps = 13, kWorldBounceAlbedo = 14, kWorldProbeTable = 15, kWorldProbes = 17,
                        kWorldProbeList = 18;
// Entries of the bake's set.
constexpr std::uint32_t kBakeLampCells = 0, kBakeLampIndices = 1, kBakeLamps = 2, kBakeLight = 3, kBakeFirst = 4,
                        kBakeAlbedo = 5, kBakeEmitterCells = 6, kBakeEmitterIndices = 7, kBakeEmitters = 8,
                        kBakeTunnel = 9;

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Unit length, or false for a zero or non-finite vector.
bool normalise(float v[3]) {
    const float l2 = dot(v, v);
    if (!(l2 > 0.0f) || !std::isfinite(l2)) return false;
    const float inverse = 1.0f / std::sqrt(l2);
    for (int c = 0; c < 3; ++c) v[c] = v[c] * inverse;
    return true;
}

// Directions spread evenly over the sphere (a golden-angle spiral).
constexpr std::uint32_t kGatherDirections = 32;
using DirectionSet = std::array<std::array<float, 3>, kGatherDirections>;

const DirectionSet& gatherDirections() {
    static const DirectionSet set = [] {
        DirectionSet s{};
        for (std::uint32_t i = 0; i < kGatherDirections; ++i) {
            const double y = 1.0 - (2.0 * i + 1.0) / kGatherDirections;
            const double r = std::sqrt(1.0 - y * y);
            const double angle = 2.399963229728653 * i;
            s[i] = {static_cast<float>(r * std::cos(angle)), static_cast<float>(y),
                    static_cast<float>(r * std::sin(angle))};
        }
        return s;
    }();
    return set;
}

// Whether the segment from `from` (lifted by `lift` along `toward`'s way)
// over `reach` is blocked.
bool blocked(const rhi::cpu::TopLevelData* world, const float from[3], const float direction[3], float reach) {
    if (!(reach > 0.0f)) return false;
    RayDesc ray;
    for (int c = 0; c < 3; ++c) {
        ray.origin[c] = from[c];
        ray.direction[c] = direction[c];
    }
    ray.tMin = 0.0f;
    ray.tMax = reach;
    return traceRay(world, ray, rhi::cpu::RayAcceptFirstHit | rhi::cpu::RaySkipClosestHit, 0xFF).hit;
}

// A uniform grid as the constants give it.
struct Grid {
    float origin[3] = {0, 0, 0};
    float cell = 1.0f;
    std::uint32_t counts[3] = {1, 1, 1};
    std::uint32_t items = 0;
};

Grid gridFrom(const std::uint32_t* w) {
    Grid g;
    for (int c = 0; c < 3; ++c) g.origin[c] = wordBits(w[c]);
    g.cell = wordBits(w[3]);
    for (int c = 0; c < 3; ++c) g.counts[c] = std::max<std::uint32_t>(w[4 + c], 1);
    g.items = w[7];
    return g;
}

// Calls visit(item index) for the items of the 27 cells around p, at most
// `limit` of them.
template <typename Visit> void nearItems(const KernelContext& k, const Grid& g, std::uint32_t cells,
                                         std::uint32_t indices, const float p[3], std::uint32_t limit, Visit&& visit) {
    if (g.items == 0 || !(g.cell > 0.0f)) return;
    std::int32_t at[3];
    for (int c = 0; c < 3; ++c) {
        const float f = std::floor((p[c] - g.origin[c]) / g.cell);
        if (!(f > -1.0e6f && f < 1.0e6f)) return;
        at[c] = static_cast<std::int32_t>(f);
    }
    std::uint32_t seen = 0;
    for (std::int32_t dz = -1; dz <= 1; ++dz)
        for (std::int32_t dy = -1; dy <= 1; ++dy)
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                const std::int32_t x = at[0] + dx, y = at[1] + dy, z = at[2] + dz;
                if (x < 0 || y < 0 || z < 0 || x >= static_cast<std::int32_t>(g.counts[0]) ||
                    y >= static_cast<std::int32_t>(g.counts[1]) || z >= static_cast<std::int32_t>(g.counts[2]))
                    continue;
                const std::uint64_t cell =
                    static_cast<std::uint64_t>(x) +
                    g.counts[0] * (static_cast<std::uint64_t>(y) + g.counts[1] * static_cast<std::uint64_t>(z));
                const std::uint32_t first = k.heapWord(cells, 4 * cell), end = k.heapWord(cells, 4 * cell + 4);
                for (std::uint32_t i = first; i < end && i < g.items; ++i) {
                    if (seen++ >= limit) return;
                    visit(k.heapWord(indices, 4ull * i));
                }
            }
}

// (1 - d / radius)^2 inside the radius, else 0.
float falloff(float distance, float radius) {
    if (!(distance < radius) || !(radius > 0.0f)) return 0.0f;
    const float s = 1.0f - distance / radius;
    return s * s;
}

// A course vertex's position and normal from the shared vertex buffer.
void vertexOf(const KernelContext& k, std::uint32_t vertices, std::uint32_t v, float p[3], float n[3]) {
    std::uint32_t w[6];
    k.heapWords(vertices, 60ull * v, 6, w);
    for (int c = 0; c < 3; ++c) {
        p[c] = wordBits(w[c]);
        n[c] = wordBits(w[3 + c]);
    }
}

// The vertex indices (in the shared buffer) of a hit's triangle, and its
// row's material.
struct HitTriangle {
    std::uint32_t vertex[3] = {0, 0, 0};
    std::uint32_t material = 0;
};

HitTriangle triangleOf(const KernelContext& k, std::uint32_t worldBase, const RayHit& hit) {
    HitTriangle t;
    const std::uint64_t row = std::uint64_t{hit.instanceId} + hit.geometryIndex;
    std::uint32_t r[3];
    k.heapWords(worldBase + kWorldRows, 16 * row, 3, r);
    const auto firstVertex = static_cast<std::int64_t>(static_cast<std::int32_t>(r[0]));
    for (std::uint32_t c = 0; c < 3; ++c) {
        const std::uint64_t slot = std::uint64_t{r[1]} + 3ull * hit.primitiveIndex + c;
        const std::int64_t v = firstVertex + k.heapWord(worldBase + kWorldIndices, 4 * slot);
        t.vertex[c] = v < 0 || v > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    }
    t.material = r[2];
    return t;
}

// A hit's light from a per-vertex light buffer of six floats a vertex
// (summed in pairs of three), by the hit's barycentrics; `storage` reads it
// through a storage view.
void lightAtHit(const KernelContext& k, std::uint32_t view, bool storage, const HitTriangle& t, const RayHit& hit,
                float out[3]) {
    const float weight[3] = {1.0f - hit.barycentrics[0] - hit.barycentrics[1], hit.barycentrics[0],
                             hit.barycentrics[1]};
    for (int c = 0; c < 3; ++c) out[c] = 0.0f;
    for (int v = 0; v < 3; ++v) {
        std::uint32_t w[6];
        if (storage)
            k.heapStorageWords(view, 24ull * t.vertex[v], 6, w);
        else
            k.heapWords(view, 24ull * t.vertex[v], 6, w);
        for (int c = 0; c < 3; ++c) out[c] = out[c] + weight[v] * (wordBits(w[c]) + wordBits(w[3 + c]));
    }
}

// The instance info's kind: 0 the course.
bool courseHit(const KernelContext& k, std::uint32_t worldBase, const RayHit& hit) {
    return (k.heapWord(worldBase + kWorldInfo, 16ull * hit.instanceIndex) & 3) == 0;
}

struct BakeConstants {
    std::uint32_t w[56];
    float f(std::uint32_t i) const { return wordBits(w[i]); }
};

void bakeGroup(const KernelContext& k, std::uint32_t gx, std::uint32_t, std::uint32_t) {
    BakeConstants c;
    k.constants(0, 0, 56, c.w);
    const std::uint32_t worldBase = c.w[0], bake = c.w[1], n = c.w[2];
    const bool sun = c.w[3] != 0;
    float sunDirection[3] = {c.f(4), c.f(5), c.f(6)};
    const bool sunUsable = sun && normalise(sunDirection);
    const float sunScale = c.f(7), skyScale = c.f(11), reach = c.f(15), lift = c.f(23);
    const float lampRadius = c.f(19), lampLift = c.f(20), lampScale = c.f(36);
    const float emitterRadius = c.f(52), emitterScale = c.f(53);
    const Grid lamps = gridFrom(c.w + 24), emitters = gridFrom(c.w + 44);
    const std::uint32_t lampLimit = c.w[32];
    const rhi::cpu::TopLevelData* world = k.topLevel(worldBase + kWorldTop);
    const DirectionSet& directions = gatherDirections();
    for (std::uint32_t t = 0; t < 64; ++t) {
        const std::uint32_t v = gx * 64 + t;
        if (v >= n) break;
        float p[3], normal[3];
        vertexOf(k, worldBase + kWorldVertices, v, p, normal);
        float direct[3] = {0, 0, 0}, sky[3] = {0, 0, 0};
        const bool faced = normalise(normal);
        const float tunnel = std::clamp(wordBits(k.heapWord(bake + kBakeTunnel, 4ull * v)), 0.0f, 1.0f);
        const float open = 1.0f - tunnel;
        float origin[3];
        for (int q = 0; q < 3; ++q) origin[q] = p[q] + (faced ? normal[q] * lift : 0.0f);
        if (faced && std::isfinite(origin[0] + origin[1] + origin[2])) {
            if (sunUsable) {
                const float facing = dot(normal, sunDirection);
                if (facing > 0.0f && !blocked(world, origin, sunDirection, reach))
                    for (int q = 0; q < 3; ++q) direct[q] = direct[q] + c.f(8 + q) * sunScale * facing * open;
            }
            float seen = 0.0f, total = 0.0f;
            for (const auto& d : directions) {
                const float facing = dot(normal, d.data());
                if (!(facing > 0.0f)) continue;
                total = total + facing;
                if (!blocked(world, origin, d.data(), lampRadius)) seen = seen + facing;
            }
            const float skyShare = total > 0.0f ? seen / total : 0.0f;
            for (int q = 0; q < 3; ++q) sky[q] = c.f(12 + q) * skyScale * skyShare * open;
            nearItems(k, lamps, bake + kBakeLampCells, bake + kBakeLampIndices, p, lampLimit, [&](std::uint32_t i) {
                std::uint32_t w[8];
                k.heapWords(bake + kBakeLamps, 32ull * i, 8, w);
                float toward[3] = {wordBits(w[0]) - origin[0], wordBits(w[1]) - origin[1], wordBits(w[2]) - origin[2]};
                const float distance = std::sqrt(dot(toward, toward));
                const float reachOf = falloff(distance, lampRadius);
                if (!(reachOf > 0.0f) || !normalise(toward)) return;
                const float facing = dot(normal, toward);
                // The lamp's own fixture is not in the way: the ray stops short
                // of it by the lift, or half way for a lamp that near.
                const float reachTo = std::max(distance - lampLift, distance * 0.5f);
                if (!(facing > 0.0f) || blocked(world, origin, toward, reachTo)) return;
                for (int q = 0; q < 3; ++q) direct[q] = direct[q] + wordBits(w[4 + q]) * lampScale * reachOf * facing;
            });
            nearItems(k, emitters, bake + kBakeEmitterCells, bake + kBakeEmitterIndices, p, lampLimit,
                      [&](std::uint32_t i) {
                          std::uint32_t w[16];
                          k.heapWords(bake + kBakeEmitters, 64ull * i, 16, w);
                          float toward[3];
                          for (int q = 0; q < 3; ++q)
                              toward[q] = (wordBits(w[q]) + wordBits(w[4 + q]) + wordBits(w[8 + q])) / 3.0f - p[q];
                          const float distance = std::sqrt(dot(toward, toward));
                          const float reachOf = falloff(distance, emitterRadius);
                          if (!(reachOf > 0.0f) || !normalise(toward)) return;
                          const float facing = std::max(0.0f, dot(normal, toward));
                          for (int q = 0; q < 3; ++q)
                              direct[q] = direct[q] + wordBits(w[12 + q]) * emitterScale * reachOf * facing;
                      });
        }
        std::uint32_t out[6];
        for (int q = 0; q < 3; ++q) {
            out[q] = floatBits(direct[q]);
            out[3 + q] = floatBits(sky[q]);
        }
        k.heapStoreWords(bake + kBakeFirst, 24ull * v, out, 6);
    }
}

void bounceGroup(const KernelContext& k, std::uint32_t gx, std::uint32_t, std::uint32_t) {
    BakeConstants c;
    k.constants(0, 0, 56, c.w);
    const std::uint32_t worldBase = c.w[0], bake = c.w[1], n = c.w[2];
    const float reach = c.f(15), lift = c.f(23);
    const float tint[3] = {c.f(40), c.f(41), c.f(42)};
    const rhi::cpu::TopLevelData* world = k.topLevel(worldBase + kWorldTop);
    const DirectionSet& directions = gatherDirections();
    for (std::uint32_t t = 0; t < 64; ++t) {
        const std::uint32_t v = gx * 64 + t;
        if (v >= n) break;
        float p[3], normal[3];
        vertexOf(k, worldBase + kWorldVertices, v, p, normal);
        std::uint32_t first[6];
        k.heapStorageWords(bake + kBakeFirst, 24ull * v, 6, first);
        float gathered[3] = {0, 0, 0};
        if (normalise(normal)) {
            float origin[3];
            for (int q = 0; q < 3; ++q) origin[q] = p[q] + normal[q] * lift;
            float total = 0.0f;
            for (const auto& d : directions) {
                const float facing = dot(normal, d.data());
                if (!(facing > 0.0f)) continue;
                total = total + facing;
                RayDesc ray;
                for (int q = 0; q < 3; ++q) {
                    ray.origin[q] = origin[q];
                    ray.direction[q] = d[static_cast<std::size_t>(q)];
                }
                ray.tMin = 0.0f;
                ray.tMax = reach;
                const RayHit hit = traceRay(world, ray, 0, 0xFF);
                if (!hit.hit || !hit.frontFace) continue;
                const HitTriangle tri = triangleOf(k, worldBase, hit);
                if (tri.vertex[0] >= n || tri.vertex[1] >= n || tri.vertex[2] >= n) continue;
                float light[3];
                lightAtHit(k, bake + kBakeFirst, true, tri, hit, light);
                std::uint32_t albedo[3];
                k.heapWords(bake + kBakeAlbedo, 16ull * tri.material, 3, albedo);
                for (int q = 0; q < 3; ++q) gathered[q] = gathered[q] + facing * light[q] * wordBits(albedo[q]);
            }
            const float inverse = total > 0.0f ? 1.0f / total : 0.0f;
            for (int q = 0; q < 3; ++q) gathered[q] = gathered[q] * inverse * tint[q];
        }
        std::uint32_t out[6];
        for (int q = 0; q < 3; ++q) {
            out[q] = floatBits(wordBits(first[q]) + wordBits(first[3 + q]));
            out[3 + q] = floatBits(gathered[q]);
        }
        k.heapStoreWords(bake + kBakeLight, 24ull * v, out, 6);
    }
}

// A probe: six axes' light (+x, -x, +y, -y, +z, -z; three floats each),
// then the probe's position and 1 (a written probe), 28 words in all.
constexpr std::uint32_t kProbeWords = 28;

void probeGroup(const KernelContext& k, std::uint32_t gx, std::uint32_t, std::uint32_t) {
    std::uint32_t w[32];
    k.constants(0, 0, 32, w);
    const std::uint32_t worldBase = w[0], transforms = w[1], count = w[2], directionCount = w[3];
    if (gx >= count) return;
    const float sky[3] = {wordBits(w[4]), wordBits(w[5]), wordBits(w[6])};
    const float ground[3] = {wordBits(w[8]), wordBits(w[9]), wordBits(w[10])};
    const float groundShare = wordBits(w[11]);
    const Grid lamps = gridFrom(w + 12);
    const float reach = wordBits(w[20]), lift = wordBits(w[21]), lampRadius = wordBits(w[22]);
    const float lampScale = wordBits(w[25]);
    const float sunTint[3] = {wordBits(w[28]), wordBits(w[29]), wordBits(w[30])};
    const std::uint32_t transform = k.heapWord(worldBase + kWorldProbeList, 4ull * gx);
    if (transform >= 490) return;
    // The transform's world matrix, row vectors: the translation is row 3.
    std::uint32_t m[16];
    k.heapWords(transforms, std::uint64_t{transform} * sizeof(render::StreamTransform), 16, m);
    const float p[3] = {wordBits(m[12]), wordBits(m[13]), wordBits(m[14])};
    float axes[6][3] = {}, weights[6] = {};
    const rhi::cpu::TopLevelData* world = k.topLevel(worldBase + kWorldTop);
    if (std::isfinite(p[0] + p[1] + p[2])) {
        for (std::uint32_t i = 0; i < directionCount; ++i) {
            std::uint32_t d[12];
            k.heapWords(worldBase + kWorldProbeTable, 48ull * i, 12, d);
            float direction[3] = {wordBits(d[0]), wordBits(d[1]), wordBits(d[2])};
            if (!normalise(direction)) continue;
            float radiance[3];
            RayDesc ray;
            for (int q = 0; q < 3; ++q) {
                ray.origin[q] = p[q] + direction[q] * lift;
                ray.direction[q] = direction[q];
            }
            ray.tMin = 0.0f;
            ray.tMax = reach;
            const RayHit hit = traceRay(world, ray, 0, 0xFF);
            if (!hit.hit) {
                const float up = direction[1] > 0.0f ? 1.0f : groundShare;
                for (int q = 0; q < 3; ++q) radiance[q] = sky[q] * up + sunTint[q] * up;
            } else if (courseHit(k, worldBase, hit)) {
                const HitTriangle tri = triangleOf(k, worldBase, hit);
                float light[3];
                lightAtHit(k, worldBase + kWorldCourseLight, false, tri, hit, light);
                std::uint32_t albedo[3];
                k.heapWords(worldBase + kWorldBounceAlbedo, 16ull * tri.material, 3, albedo);
                for (int q = 0; q < 3; ++q) radiance[q] = light[q] * wordBits(albedo[q]);
            } else {
                for (int q = 0; q < 3; ++q) radiance[q] = ground[q];
            }
            for (int a = 0; a < 6; ++a) {
                const float weight = wordBits(d[4 + a]);
                if (!(weight > 0.0f)) continue;
                weights[a] = weights[a] + weight;
                for (int q = 0; q < 3; ++q) axes[a][q] = axes[a][q] + weight * radiance[q];
            }
        }
        for (int a = 0; a < 6; ++a)
            if (weights[a] > 0.0f)
                for (int q = 0; q < 3; ++q) axes[a][q] = axes[a][q] / weights[a];
        nearItems(k, lamps, worldBase + kWorldLampCells, worldBase + kWorldLampIndices, p, 128, [&](std::uint32_t i) {
            std::uint32_t l[8];
            k.heapWords(worldBase + kWorldLamps, 32ull * i, 8, l);
            float toward[3] = {wordBits(l[0]) - p[0], wordBits(l[1]) - p[1], wordBits(l[2]) - p[2]};
            const float distance = std::sqrt(dot(toward, toward));
            const float reachOf = falloff(distance, std::min(lampRadius, wordBits(l[3])));
            if (!(reachOf > 0.0f) || !normalise(toward)) return;
            for (int a = 0; a < 6; ++a) {
                const float along = (a & 1) == 0 ? toward[a / 2] : -toward[a / 2];
                if (along > 0.0f)
                    for (int q = 0; q < 3; ++q)
                        axes[a][q] = axes[a][q] + wordBits(l[4 + q]) * lampScale * reachOf * along;
            }
        });
    }
    std::uint32_t out[kProbeWords] = {};
    for (int a = 0; a < 6; ++a)
        for (int q = 0; q < 3; ++q) out[a * 3 + q] = floatBits(axes[a][q]);
    for (int q = 0; q < 3; ++q) out[18 + q] = floatBits(p[q]);
    out[21] = floatBits(1.0f);
    k.heapStoreWords(worldBase + kWorldProbes, 112ull * transform, out, kProbeWords);
}

// What the dynamic light's pixels read the same: its constants and the
// structure, once a draw.
struct DynamicSetup {
    const rhi::cpu::TopLevelData* world;
    std::uint32_t worldBase, depthView, lightView, lightCount;
    float width, height, strength, most;
    float inverseClip[16], camera[3];
    Grid lamps;
};
static_assert(sizeof(DynamicSetup) <= rhi::cpu::kPixelStateBytes);

DynamicSetup dynamicSetupOf(const KernelContext& k) {
    std::uint32_t w[40];
    k.constants(0, 0, 40, w);
    DynamicSetup s;
    s.worldBase = w[0];
    s.depthView = w[1];
    s.width = static_cast<float>(w[2]);
    s.height = static_cast<float>(w[3]);
    for (int i = 0; i < 16; ++i) s.inverseClip[i] = wordBits(w[4 + i]);
    for (int c = 0; c < 3; ++c) s.camera[c] = wordBits(w[20 + c]);
    s.strength = wordBits(w[24]);
    s.most = wordBits(w[25]);
    s.lightCount = std::min<std::uint32_t>(w[28], 96);
    s.lightView = w[30];
    s.lamps = gridFrom(w + 32);
    s.lamps.items = w[29];
    s.world = k.topLevel(s.worldBase + kWorldTop);
    return s;
}

void prepareDynamicPixels(const KernelContext& k, void* state) {
    const DynamicSetup s = dynamicSetupOf(k);
    std::memcpy(state, &s, sizeof s);
}

// A light that may reach a pixel unless something is in the way: its share
// (colour x scale x reach), added when its ray is clear.
struct LightRay {
    // The ray's origin, direction and interval, as a RayDesc holds them
    // (kept as plain floats: a batch's room of them is not filled first).
    float origin[3], direction[3], tMin, tMax;
    std::uint32_t pixel;
    bool traced; // false: nothing can block it (no length to trace)
    float colour[3], scale, reachOf;
};

// The batch's light rays in the order each pixel adds them, traced eight
// at a time as they come: a full list is traced and added before more come.
class LightRays {
public:
    LightRays(const rhi::cpu::TopLevelData* world, float (*added)[3]) : world_(world), added_(added) {}
    void add(const LightRay& r) {
        rays_[count_++] = r;
        if (count_ == kRoom) flush();
    }
    void flush() {
        std::uint32_t blocked[kRoom] = {};
        RayDesc group[8];
        std::uint32_t at[8];
        std::uint32_t n = 0;
        const auto trace = [&] {
            const std::uint32_t hits = rhi::cpu::traceRaysHit(
                world_, group, n, rhi::cpu::RayAcceptFirstHit | rhi::cpu::RaySkipClosestHit, 0xFF);
            for (std::uint32_t r = 0; r < n; ++r) blocked[at[r]] = hits >> r & 1u;
            n = 0;
        };
        for (std::uint32_t i = 0; i < count_; ++i) {
            const LightRay& r = rays_[i];
            if (!r.traced) continue;
            RayDesc& ray = group[n];
            for (int q = 0; q < 3; ++q) {
                ray.origin[q] = r.origin[q];
                ray.direction[q] = r.direction[q];
            }
            ray.tMin = r.tMin;
            ray.tMax = r.tMax;
            at[n++] = i;
            if (n == 8) trace();
        }
        if (n != 0) trace();
        for (std::uint32_t i = 0; i < count_; ++i) {
            if (blocked[i] != 0) continue;
            const LightRay& r = rays_[i];
            float* sum = added_[r.pixel];
            for (int q = 0; q < 3; ++q) sum[q] = sum[q] + r.colour[q] * r.scale * r.reachOf;
        }
        count_ = 0;
    }

private:
    static constexpr std::uint32_t kRoom = 64;
    const rhi::cpu::TopLevelData* world_;
    float (*added_)[3];
    LightRay rays_[kRoom];
    std::uint32_t count_ = 0;
};

void dynamicPixel(const KernelContext& k, PixelBatch& b) {
    DynamicSetup own;
    const DynamicSetup* setup = static_cast<const DynamicSetup*>(b.prepared);
    if (setup == nullptr) {
        own = dynamicSetupOf(k);
        setup = &own;
    }
    const std::uint32_t worldBase = setup->worldBase;
    const float width = setup->width, height = setup->height;
    const float* camera = setup->camera;
    const std::uint32_t lightCount = setup->lightCount;
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    float depths[kBatch], received[4][kBatch];
    float* const depthPlanes[4] = {depths, nullptr, nullptr, nullptr};
    float* const receivedPlanes[4] = {received[0], received[1], received[2], received[3]};
    k.loadRow(setup->depthView, b.x, b.y, b.count, depthPlanes);
    k.loadRow(setup->lightView, b.x, b.y, b.count, receivedPlanes);
    // The lit pixels' points, lifted toward the camera off the surface
    // they show.
    float points[kBatch][3];
    bool lit[kBatch] = {};
    float added[kBatch][3] = {};
    for (std::uint32_t i = 0; i < b.count; ++i) {
        const std::int32_t px = b.x + static_cast<std::int32_t>(i);
        float* p = points[i];
        const float nx = (static_cast<float>(px) + 0.5f) / width * 2.0f - 1.0f;
        const float ny = 1.0f - (static_cast<float>(b.y) + 0.5f) / height * 2.0f;
        if (!(depths[i] > 0.0f && received[3][i] > 0.0f && width > 0.0f && height > 0.0f &&
              raytrace::unproject(setup->inverseClip, nx, ny, depths[i], p)))
            continue;
        lit[i] = true;
        float back[3] = {camera[0] - p[0], camera[1] - p[1], camera[2] - p[2]};
        const float distance = std::sqrt(dot(back, back));
        if (normalise(back))
            for (int q = 0; q < 3; ++q) p[q] = p[q] + back[q] * std::min(1.5f + distance * 0.0005f, distance);
    }
    // Each pixel adds the frame's lights in their order, then the street
    // lamps near it in the grid's order: the lights one by one over the
    // batch, then each pixel's lamps.
    LightRays rays(setup->world, added);
    // A light's way to pixel i: its distance and its reach there (none past
    // its radius).
    struct Way {
        float toward[3], d, reachOf;
    };
    const auto wayFrom = [&](std::uint32_t i, const float at[3], float radius) {
        const float* p = points[i];
        Way w{{at[0] - p[0], at[1] - p[1], at[2] - p[2]}, 0.0f, 0.0f};
        w.d = std::sqrt(dot(w.toward, w.toward));
        w.reachOf = falloff(w.d, radius);
        return w;
    };
    const auto reachFrom = [&](std::uint32_t i, Way way, const float colour[3], float scale) {
        const float* p = points[i];
        float* toward = way.toward;
        const float d = way.d, reachOf = way.reachOf;
        if (!(reachOf > 0.0f) || !normalise(toward)) return;
        LightRay r;
        for (int q = 0; q < 3; ++q) {
            r.origin[q] = p[q];
            r.direction[q] = toward[q];
            r.colour[q] = colour[q];
        }
        r.tMin = 0.0f;
        r.tMax = d * 0.98f;
        r.traced = r.tMax > 0.0f;
        r.pixel = i;
        r.scale = scale;
        r.reachOf = reachOf;
        rays.add(r);
    };
    for (std::uint32_t l = 0; l < lightCount; ++l) {
        std::uint32_t lw[12];
        k.heapWords(worldBase + kWorldLights, 48ull * l, 12, lw);
        const float at[3] = {wordBits(lw[0]), wordBits(lw[1]), wordBits(lw[2])};
        const float spot[3] = {wordBits(lw[4]), wordBits(lw[5]), wordBits(lw[6])};
        const float colour[3] = {wordBits(lw[8]), wordBits(lw[9]), wordBits(lw[10])};
        const float cosOuter = wordBits(lw[7]), cosInner = wordBits(lw[11]);
        for (std::uint32_t i = 0; i < b.count; ++i) {
            if (!lit[i]) continue;
            // Out of the light's reach, its cone does not matter.
            const Way way = wayFrom(i, at, wordBits(lw[3]));
            if (!(way.reachOf > 0.0f)) continue;
            const float* p = points[i];
            float from[3] = {p[0] - at[0], p[1] - at[1], p[2] - at[2]};
            float cone = 1.0f;
            if (cosOuter > -1.0f && normalise(from)) {
                const float along = dot(from, spot);
                const float span = cosInner - cosOuter;
                cone =
                    span > 0.0f ? std::clamp((along - cosOuter) / span, 0.0f, 1.0f) : (along >= cosOuter ? 1.0f : 0.0f);
            }
            if (cone > 0.0f) reachFrom(i, way, colour, cone);
        }
    }
    for (std::uint32_t i = 0; i < b.count; ++i) {
        if (!lit[i]) continue;
        nearItems(k, setup->lamps, worldBase + kWorldLampCells, worldBase + kWorldLampIndices, points[i], 128,
                  [&](std::uint32_t l) {
                      std::uint32_t lw[8];
                      k.heapWords(worldBase + kWorldLamps, 32ull * l, 8, lw);
                      const float at[3] = {wordBits(lw[0]), wordBits(lw[1]), wordBits(lw[2])};
                      const float colour[3] = {wordBits(lw[4]), wordBits(lw[5]), wordBits(lw[6])};
                      reachFrom(i, wayFrom(i, at, wordBits(lw[3])), colour, 1.0f);
                  });
    }
    rays.flush();
    for (std::uint32_t i = 0; i < b.count; ++i) {
        float factor[3] = {1.0f, 1.0f, 1.0f};
        if (lit[i]) {
            const float have[3] = {received[0][i], received[1][i], received[2][i]};
            for (int q = 0; q < 3; ++q) {
                const float base = std::max(have[q], 0.05f);
                factor[q] = std::min((base + added[i][q] * setup->strength) / base, setup->most);
            }
        }
        // A factor of 1 would multiply the colour by 1 and add 0 to the
        // mask: the pixel is left as it is.
        if (factor[0] == 1.0f && factor[1] == 1.0f && factor[2] == 1.0f) b.discard |= 1u << i;
        for (int q = 0; q < 3; ++q) b.colour[0][q][i] = factor[q];
        b.colour[0][3][i] = 1.0f;
        for (std::uint32_t q = 0; q < 4; ++q) b.colour[1][q][i] = 0.0f;
    }
}

void screenTriangle(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const std::uint32_t v = in.vertexId % 3;
    out.position[0] = v == 2 ? 3.0f : -1.0f;
    out.position[1] = v == 1 ? 3.0f : -1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

} // namespace

} // namespace varnel::shaders::rtlight

namespace varnel::shaders {

void registerRayLightKernels() {
    using namespace rtlight;
    using rhi::cpu::Stage;
    const rhi::cpu::KernelInfo kernels[] = {
        {"rt-bake-cs", Stage::Compute, nullptr, nullptr, bakeGroup, 0, rhi::cpu::KernelWritesStorage},
        {"rt-bake-bounce-cs", Stage::Compute, nullptr, nullptr, bounceGroup, 0, rhi::cpu::KernelWritesStorage},
        {"rt-probe-cs", Stage::Compute, nullptr, nullptr, probeGroup, 0, rhi::cpu::KernelWritesStorage},
        {"rt-dynamic-vs", Stage::Vertex, screenTriangle, nullptr, nullptr, 0, 0},
        {"rt-dynamic-ps", Stage::Pixel, nullptr, dynamicPixel, nullptr, 0,
         rhi::cpu::KernelNoDerivatives | rhi::cpu::KernelDiscards, prepareDynamicPixels},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
