#pragma once
// The course card's trail: each of two triangle lists (A and B) owns a pair
// of pictures. Every tick the latest picture of a pair is blended towards
// the list's tint with the console's 8-bit alpha arithmetic into the other
// picture, and the list's new triangles are drawn over it (list B with a
// depth test), so everything drawn in earlier ticks fades away behind.
//
// Both the trail and the figure's silhouette (menu_figure_pass.hpp) work in
// the menus' layer space: 448 lines high and 640 to 3200 units wide, drawn
// at an integer scale of the output.
//
// Kernels ("course card trail" layout: eight constants - set base, source
// entry, tint word, first triangle, scale, width, height, 0 - and the
// triangles at t0, 32 bytes a corner):
// - "trail-tint-vs" a full-screen triangle; "trail-tint-ps" each channel c
//   of the source texel (as 0..255) becomes clamp(c + ((tint - c) x a >> 7),
//   0, 255), alpha 1;
// - "trail-triangle-vs" corner (first + instance) x 3 + vertex;
//   "trail-triangle-ps" its colour.

#include "core/outcome.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render {

struct TrailCorner {
    float x = 0.0f;          // layer units
    float y = 0.0f;          // lines
    std::uint32_t depth = 0; // the console's 24-bit depth: larger is nearer
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint8_t a = 128; // 128 opaque
};

struct TrailTriangle {
    std::array<TrailCorner, 3> corners{};
};

struct TrailList {
    std::uint32_t tint = 0; // bytes R, G, B, A (A on the console's scale, 128 full)
    std::vector<TrailTriangle> triangles;
};

// What the menus hand the trail each tick.
struct CourseCardTrail {
    bool active = false;  // the trail draws this tick
    bool restart = false; // forget the earlier ticks
    TrailList a;
    TrailList b;
    float width = 640.0f; // the layer's width
};

inline constexpr std::uint32_t kTrailListTriangles = 32768;
inline constexpr std::uint64_t kTrailCornerBytes = 32;
inline constexpr std::uint64_t kTrailBufferBytes = 6291456;

// The layer width taken to the nearest whole unit (halves away from zero)
// and kept within 640 .. 3200.
std::uint32_t menuLayerPictureWidth(float width);

class CourseCardTrailPass {
public:
    // Raises rhi::Error "course card trail pass: no frame in flight" for 0.
    CourseCardTrailPass(rhi::Device& device, std::uint32_t framesInFlight);
    ~CourseCardTrailPass();
    CourseCardTrailPass(const CourseCardTrailPass&) = delete;
    CourseCardTrailPass& operator=(const CourseCardTrailPass&) = delete;

    // Draws one tick of both lists. Failures (nothing recorded, the parity
    // kept): "course card trail pass: A and B triangles are more than the
    // 32768 a buffer takes", "course card trail pass: a zero scale".
    core::Outcome<core::Done> record(rhi::CommandList& list, const CourseCardTrail& trail, std::uint32_t scale,
                                     std::uint32_t slot);
    // The bindless slots of list A's and list B's latest pictures, left
    // sampled (a zero scale is taken as 1).
    std::array<std::uint32_t, 2> pictures(rhi::CommandList& list, std::uint32_t scale, float width);
    // The next record or pictures starts from opaque black.
    void forget() { cleared_ = false; }

    std::uint32_t parity() const { return parity_; }
    // Picture 2k + p of list k (null before the first use).
    rhi::Texture* picture(std::uint32_t index) const { return pictures_[index].get(); }

private:
    void resize(std::uint32_t scale, std::uint32_t width);
    void clearPictures(rhi::CommandList& list);
    void drawList(rhi::CommandList& list, std::uint32_t k, const TrailList& source, std::uint32_t first,
                  std::uint32_t count, std::uint32_t slot);

    rhi::Device& device_;
    std::array<std::shared_ptr<rhi::Pipeline>, 4> pipelines_; // tint, tint with depth, triangles, with depth
    std::vector<std::shared_ptr<rhi::Buffer>> buffers_;
    std::array<std::shared_ptr<rhi::Texture>, 4> pictures_;
    std::shared_ptr<rhi::Texture> depth_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::uint32_t scale_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t parity_ = 0;
    bool cleared_ = false;
};

const rhi::LayoutDesc& courseCardTrailLayout();

} // namespace varnel::render
