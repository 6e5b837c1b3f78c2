#pragma once
// The ray-traced lighting bake of a course: once per placed scene, every
// course vertex receives its light from the sun, the sky, the street lamps
// and the emitters, then one bounce, into "rt course light" (24 bytes a
// vertex), which the course's draws read as a vertex stream.

#include "core/outcome.hpp"
#include "render/raytrace/ray_trace_scene.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::render {

struct RtBakeFigures {
    double gpuMs = 0.0;
    double wholeMs = 0.0;
    std::uint32_t vertices = 0;
    std::uint64_t courseLightBytes = 0;
    std::uint64_t gridBytes = 0; // the seven grid and list buffers
};

inline constexpr std::uint32_t kRtBakeConstants = 56;

const rhi::LayoutDesc& rtBakeLayout();

// The 56 root constants of both bake dispatches.
std::array<std::uint32_t, kRtBakeConstants> rtBakeConstants(const RtLightingBake& bake, std::uint32_t worldSet,
                                                            std::uint32_t bakeSet, std::uint32_t vertexCount);

// The bake lights the course where it stands, so the geometry rows of its
// world must hold the course's row (kind 0, object 0, part 0, level 0).
// Fails naming what is missing; the places that make a world for a bake ask
// before they make it.
core::Outcome<core::Done> checkCourseLightRows(const RtGeometryTable& rows);

// Records, submits and waits: a blocking step of placing a scene. Uses the
// world's frame slot 0, which no frame may be using.
std::shared_ptr<rhi::Buffer> bakeCourseLight(rhi::Device& device, RayTraceScene& world, const RtLightingBake& bake,
                                             std::uint32_t vertexCount, rhi::Buffer& tunnelWeights,
                                             RtBakeFigures& figures);

} // namespace varnel::render
