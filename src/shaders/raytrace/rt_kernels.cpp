// The ray-traced passes' kernels on the CPU device, tracing through the
// frame slot's "ray tracing" set (entry 0 the top-level structure):
// - "rt-shadow-vs" / "rt-dynamic-vs": one full-screen triangle.
// - "rt-shadow-ps": each pixel's point, rebuilt from the scene depth and
//   the inverse clip matrix, sends one ray toward the sun (accept the first
//   hit); a blocked pixel multiplies the scene colour by 1 - darkness and
//   adds the reactive amount to the mask, a sky pixel (depth 0) is left.
// - "rt-debug-cs": the view's primary rays from the inverse steady clip
//   matrix; a hit is coloured by the shader mode (0 the instance, 1 the
//   instance's kind, 2 the barycentrics, 3 the material's palette entry), a
//   miss 050505.

#include "rhi/cpu/kernels.hpp"
#include "rhi/cpu/ray_query.hpp"
#include "shaders/groups.hpp"
#include "shaders/raytrace/sun_rays.hpp"

#include <cmath>
#include <cstring>

namespace varnel::shaders::raytrace {

namespace {

using rhi::cpu::Float4;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;
using rhi::cpu::RayDesc;
using rhi::cpu::RayHit;
using rhi::cpu::VertexInput;
using rhi::cpu::VertexOutput;

float asFloat(std::uint32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// Entries of the slot's "ray tracing" set.
constexpr std::uint32_t kSetTopLevel = 0, kSetRows = 3, kSetInstanceInfo = 4, kSetDebugTarget = 5;

void fullScreenVertex(const KernelContext&, const VertexInput& in, VertexOutput& out) {
    const std::uint32_t v = in.vertexId % 3;
    out.position[0] = v == 2 ? 3.0f : -1.0f;
    out.position[1] = v == 1 ? 3.0f : -1.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

// What the shadow pass's pixels read the same: its constants and the
// structure, once a draw.
struct ShadowSetup {
    const rhi::cpu::TopLevelData* world;
    std::uint32_t depthView;
    SunRays rays;
    float darkness, reach, reactive;
};
static_assert(sizeof(ShadowSetup) <= rhi::cpu::kPixelStateBytes);

ShadowSetup shadowSetupOf(const KernelContext& k) {
    std::uint32_t w[32];
    k.constants(0, 0, 32, w);
    ShadowSetup s;
    s.depthView = w[1];
    s.rays.width = static_cast<float>(w[2]);
    s.rays.height = static_cast<float>(w[3]);
    for (int i = 0; i < 16; ++i) s.rays.inverseClip[i] = asFloat(w[4 + i]);
    for (int c = 0; c < 3; ++c) s.rays.sun[c] = asFloat(w[20 + c]);
    s.darkness = asFloat(w[23]);
    for (int c = 0; c < 3; ++c) s.rays.camera[c] = asFloat(w[24 + c]);
    s.rays.relativeBias = asFloat(w[27]);
    s.reach = asFloat(w[28]);
    s.rays.bias = asFloat(w[29]);
    s.reactive = asFloat(w[30]);
    s.world = k.topLevel(w[0] + kSetTopLevel);
    return s;
}

void prepareShadowPixels(const KernelContext& k, void* state) {
    const ShadowSetup s = shadowSetupOf(k);
    std::memcpy(state, &s, sizeof s);
}

void shadowPixel(const KernelContext& k, PixelBatch& b) {
    ShadowSetup own;
    const ShadowSetup* setup = static_cast<const ShadowSetup*>(b.prepared);
    if (setup == nullptr) {
        own = shadowSetupOf(k);
        setup = &own;
    }
    const float lit = 1.0f, shaded = 1.0f - setup->darkness;
    const float reactive = setup->reactive;
    constexpr std::uint32_t kBatch = rhi::cpu::kPixelBatch;
    static_assert(kBatch <= 256, "a batch's pixels are counted in bytes");
    float depths[kBatch];
    float* const depthPlanes[4] = {depths, nullptr, nullptr, nullptr};
    k.loadRow(setup->depthView, b.x, b.y, b.count, depthPlanes);
    float origins[kBatch][3];
    std::uint8_t pixels[kBatch];
    const std::uint32_t rays = sunRayOrigins(setup->rays, depths, b.x, b.y, b.count, origins, pixels);
    // The rays traced eight at a time (neighbouring pixels' rays toward one
    // sun share most of their way).
    bool blocked[kBatch] = {};
    RayDesc group[8];
    for (RayDesc& ray : group) {
        for (int c = 0; c < 3; ++c) ray.direction[c] = setup->rays.sun[c];
        ray.tMin = 0.0f;
        ray.tMax = setup->reach;
    }
    for (std::uint32_t first = 0; first < rays; first += 8) {
        const std::uint32_t count = rays - first < 8 ? rays - first : 8;
        for (std::uint32_t r = 0; r < count; ++r) std::memcpy(group[r].origin, origins[first + r], 12);
        const std::uint32_t hits = rhi::cpu::traceRaysHit(
            setup->world, group, count, rhi::cpu::RayAcceptFirstHit | rhi::cpu::RaySkipClosestHit, 0xFF);
        for (std::uint32_t r = 0; r < count; ++r) blocked[pixels[first + r]] = (hits >> r & 1u) != 0;
    }
    // An unshadowed pixel would multiply its colour by 1 and add 0 to the
    // mask: it is left as it is.
    for (std::uint32_t i = 0; i < b.count; ++i) {
        if (!blocked[i]) b.discard |= 1u << i;
        const float factor = blocked[i] ? shaded : lit;
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][i] = factor;
        const float mask = factor == lit ? 0.0f : reactive;
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[1][c][i] = mask;
    }
}

std::uint32_t hashColour(std::uint32_t v) {
    v = v * 0x9E3779B1u;
    v ^= v >> 15;
    v = v * 0x85EBCA77u;
    v ^= v >> 13;
    return v | 0x404040u;
}

Float4 colourOf(std::uint32_t rgb) {
    return {static_cast<float>(rgb >> 16 & 0xFF) / 255.0f, static_cast<float>(rgb >> 8 & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

// The palette words are RGBA8, red in the lowest byte.
Float4 paletteColour(std::uint32_t word) {
    return {static_cast<float>(word & 0xFF) / 255.0f, static_cast<float>(word >> 8 & 0xFF) / 255.0f,
            static_cast<float>(word >> 16 & 0xFF) / 255.0f, 1.0f};
}

void debugGroup(const KernelContext& k, std::uint32_t gx, std::uint32_t gy, std::uint32_t) {
    std::uint32_t w[22];
    k.constants(0, 0, 22, w);
    const std::uint32_t setBase = w[0], width = w[1], height = w[2], mode = w[3];
    float inverseClip[16];
    for (int i = 0; i < 16; ++i) inverseClip[i] = asFloat(w[4 + i]);
    const std::uint32_t palette = w[20], paletteCount = w[21]; // no palette: count 0
    const rhi::cpu::TopLevelData* world = k.topLevel(setBase + kSetTopLevel);
    for (std::uint32_t ty = 0; ty < 8; ++ty)
        for (std::uint32_t tx = 0; tx < 8; ++tx) {
            const std::uint32_t x = gx * 8 + tx, y = gy * 8 + ty;
            if (x >= width || y >= height) continue;
            const float nx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            const float ny = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f;
            // Depth runs from 1 at the near plane toward 0 far away.
            float nearPoint[3], farPoint[3];
            Float4 out = colourOf(0x050505);
            if (unproject(inverseClip, nx, ny, 1.0f, nearPoint) && unproject(inverseClip, nx, ny, 0.5f, farPoint)) {
                RayDesc ray;
                for (int c = 0; c < 3; ++c) {
                    ray.origin[c] = nearPoint[c];
                    ray.direction[c] = farPoint[c] - nearPoint[c];
                }
                ray.tMin = 0.0f;
                ray.tMax = 1e30f;
                const RayHit hit = traceRay(world, ray, 0, 0xFF);
                if (hit.hit) {
                    if (mode == 0) {
                        out = colourOf(hashColour(hit.instanceIndex));
                    } else if (mode == 1) {
                        const std::uint32_t kind = k.heapWord(setBase + kSetInstanceInfo, 16ull * hit.instanceIndex);
                        static constexpr std::uint32_t kKinds[4] = {0x808080, 0xDC2828, 0x28A03C, 0x3C78FF};
                        out = colourOf(kKinds[kind & 3]);
                    } else if (mode == 2) {
                        out = {hit.barycentrics[0], hit.barycentrics[1],
                               1.0f - hit.barycentrics[0] - hit.barycentrics[1], 1.0f};
                    } else {
                        const std::uint32_t row = hit.instanceId + hit.geometryIndex;
                        const std::uint32_t material = k.heapWord(setBase + kSetRows, 16ull * row + 8);
                        out = material < paletteCount ? paletteColour(k.heapWord(palette, 4ull * material))
                                                      : colourOf(0x808000);
                    }
                }
            }
            k.store(setBase + kSetDebugTarget, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), out);
        }
}

} // namespace

} // namespace varnel::shaders::raytrace

namespace varnel::shaders {

void registerRayTraceKernels() {
    using namespace raytrace;
    using rhi::cpu::Stage;
    const rhi::cpu::KernelInfo kernels[] = {
        {"rt-shadow-vs", Stage::Vertex, fullScreenVertex, nullptr, nullptr, 0, 0},
        {"rt-shadow-ps", Stage::Pixel, nullptr, shadowPixel, nullptr, 0,
         rhi::cpu::KernelNoDerivatives | rhi::cpu::KernelDiscards, prepareShadowPixels},
        {"rt-debug-cs", Stage::Compute, nullptr, nullptr, debugGroup, 0, rhi::cpu::KernelWritesStorage},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
