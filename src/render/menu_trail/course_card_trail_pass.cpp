/*
 * Keeps two fading trails on the GPU, one per triangle list, by redrawing each from its previous
 * picture every tick. record() sizes the targets, writes both lists into the slot's upload buffer,
 * then has drawList() sample one picture of each pair while drawing into the other. parity_ says
 * which half of both pairs is latest; it flips once per record(), so pictures() afterwards returns
 * what was just drawn. A change of scale or width in either call rebuilds the textures and starts
 * the trails again from black.
 */
#include "render/menu_trail/course_card_trail_pass.hpp"

#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <cmath>
#include <cstring>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;

std::shared_ptr<rhi::Pipeline> makePipeline(rhi::Device& device, bool triangles, bool depth) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &courseCardTrailLayout();
    d.vs = rhi::shaderByName(triangles ? "trail-triangle-vs" : "trail-tint-vs");
    d.ps = rhi::shaderByName(triangles ? "trail-triangle-ps" : "trail-tint-ps");
    d.colourFormats[0] = rhi::Format::RGBA8;
    if (triangles) {
        using F = rhi::BlendFactor;
        // Ordinary source-alpha blending for colour. The mask leaves out the alpha channel, so the
        // target keeps the alpha of 1 that the tint draw wrote.
        d.blend[0].enable = 1;
        d.blend[0].srcColour = F::SrcAlpha;
        d.blend[0].dstColour = F::InvSrcAlpha;
        d.blend[0].srcAlpha = F::One;
        d.blend[0].dstAlpha = F::Zero;
        d.blend[0].writeMask = 0x7;
    }
    d.cull = rhi::CullMode::None;
    // The tint draw for list B runs with the depth target bound, so its pipeline must declare the
    // format, but it neither tests nor writes depth.
    if (depth) {
        d.depthFormat = rhi::Format::D32;
        d.depthTest = triangles ? 1 : 0;
        d.depthWrite = triangles ? 1 : 0;
        // Larger depth is nearer, and on equal depth the later triangle wins.
        d.depthCompare = rhi::CompareOp::GreaterEqual;
    }
    return device.graphicsPipeline(d);
}

std::uint32_t checkedFrames(std::uint32_t framesInFlight) {
    // record() and drawList() take the slot modulo the number of buffers, which would divide by
    // zero with none.
    if (framesInFlight == 0) rhi::refuse(VARNEL_RHI_HERE, "course card trail pass: no frame in flight");
    return framesInFlight;
}

void putFloat(std::uint8_t* at, float v) { std::memcpy(at, &v, 4); }

// Writes a list's triangles as the shader's corners from `at`.
void writeCorners(std::uint8_t* at, const std::vector<TrailTriangle>& triangles) {
    // No limit is applied here: record() has to reject oversized lists before calling.
    for (const TrailTriangle& t : triangles)
        for (const TrailCorner& c : t.corners) {
            putFloat(at, c.x);
            putFloat(at + 4, c.y);
            // Scales 24-bit depth to 0..1, for example 0x800000 to 0.5. Values up to 2^24 convert
            // to float exactly.
            putFloat(at + 8, static_cast<float>(c.depth) * 0x1p-24f);
            putFloat(at + 12, 0.0f);
            putFloat(at + 16, static_cast<float>(c.r) / 255.0f);
            putFloat(at + 20, static_cast<float>(c.g) / 255.0f);
            putFloat(at + 24, static_cast<float>(c.b) / 255.0f);
            // Alpha counts 128 as full, unlike the colours' 255: 64 becomes 0.5 and 128 becomes
            // 1.0.
            putFloat(at + 28, static_cast<float>(c.a) * 0x1p-7f);
            at += kTrailCornerBytes;
        }
}

constexpr const char* kPictureNames[4] = {"course card trail A0", "course card trail A1", "course card trail B0",
                                          "course card trail B1"};

} // namespace

std::uint32_t menuLayerPictureWidth(float width) {
    if (!(width > 640.0f)) return 640; // NaN too
    if (width >= 3200.0f) return 3200;
    // Both limits are handled above, so the cast cannot overflow; 3199.6 rounds to 3200, still in
    // range.
    return static_cast<std::uint32_t>(std::round(width));
}

const rhi::LayoutDesc& courseCardTrailLayout() {
    // Built once and kept for the program's life, because pipeline descriptions hold its address.
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "course card trail";
        d.count = 2;
        d.inputAssembler = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 8, 0};
        d.entries[1] = {rhi::LayoutEntryKind::ReadBuffer, 0, 0, 0};
        return d;
    }();
    return layout;
}

CourseCardTrailPass::CourseCardTrailPass(rhi::Device& device, std::uint32_t framesInFlight) : device_(device) {
    checkedFrames(framesInFlight);
    // Order matters: drawList() picks k for the tint and 2 + k for the triangles, so list B (k =
    // 1) gets the depth variants.
    pipelines_[0] = makePipeline(device, false, false);
    pipelines_[1] = makePipeline(device, false, true);
    pipelines_[2] = makePipeline(device, true, false);
    pipelines_[3] = makePipeline(device, true, true);
    for (std::uint32_t i = 0; i < framesInFlight; ++i) {
        rhi::BufferDesc d;
        // Room for both lists at their limit: 2 x 32768 triangles x 3 corners x 32 bytes =
        // 6291456.
        d.size = kTrailBufferBytes;
        d.memory = rhi::MemoryKind::Upload;
        d.usage = rhi::UseShaderRead;
        d.initialUse = rhi::UseShaderRead;
        d.name = "course card trail triangles";
        buffers_.push_back(device.createBuffer(d, nullptr, 0));
    }
}

CourseCardTrailPass::~CourseCardTrailPass() = default;

void CourseCardTrailPass::resize(std::uint32_t scale, std::uint32_t width) {
    if (set_ && scale == scale_ && width == width_) return;
    if (set_) {
        // Frames already submitted may still use the old textures and descriptors, so they are
        // retired against a fence instead of being dropped at once.
        const std::uint64_t fence = device_.signal();
        for (auto& p : pictures_)
            if (p) device_.retire(std::move(p), fence);
        if (depth_) device_.retire(std::move(depth_), fence);
        device_.retire(std::move(set_), fence);
    }
    set_ = device_.createDescriptorSet(4, "course card trail");
    for (std::uint32_t i = 0; i < 4; ++i) {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = scale * width;
        d.height = scale * 448;
        d.mips = 1;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.initialUse = rhi::UseShaderRead;
        d.clearColour[3] = 1.0f;
        d.name = kPictureNames[i];
        pictures_[i] = device_.createTexture(d);
        // Entry i holds picture i, so a picture's index can be added directly to the set's base
        // index.
        set_->set(i, pictures_[i].get(), -1, false);
    }
    rhi::TextureDesc d;
    d.format = rhi::Format::D32;
    d.width = scale * width;
    d.height = scale * 448;
    d.mips = 1;
    d.usage = rhi::UseDepthWrite;
    d.initialUse = rhi::UseDepthWrite;
    d.clearDepth = 0x1p-24f;
    d.name = "course card trail depth";
    depth_ = device_.createTexture(d);
    scale_ = scale;
    width_ = width;
    parity_ = 0;
    // New textures hold no usable image, so the next use must clear before sampling.
    cleared_ = false;
}

void CourseCardTrailPass::clearPictures(rhi::CommandList& list) {
    for (std::uint32_t k = 0; k < 2; ++k) {
        // Only the latest half needs clearing; the tint draw covers the other half completely
        // before it is ever sampled.
        rhi::Texture& picture = *pictures_[2 * k + parity_];
        list.use(picture, rhi::UseRenderTarget, -1);
        rhi::Targets targets;
        targets.colour[0].texture = &picture;
        targets.colour[0].load = 1;
        targets.colour[0].clear[3] = 1.0f;
        list.setTargets(targets);
        list.endTargets();
    }
    cleared_ = true;
}

Recorded CourseCardTrailPass::record(rhi::CommandList& list, const CourseCardTrail& trail, std::uint32_t scale,
                                     std::uint32_t slot) {
    const std::size_t countA = trail.a.triangles.size(), countB = trail.b.triangles.size();
    if (countA > kTrailListTriangles || countB > kTrailListTriangles)
        return Recorded::failure("course card trail pass: " + std::to_string(countA) + " and " +
                                 std::to_string(countB) + " triangles are more than the " +
                                 std::to_string(kTrailListTriangles) + " a buffer takes");
    if (scale == 0) return Recorded::failure("course card trail pass: a zero scale");
    // Must precede the cleared_ test below, since a rebuild resets that flag.
    resize(scale, menuLayerPictureWidth(trail.width));
    rhi::Buffer& buffer = *buffers_[slot % buffers_.size()];
    writeCorners(buffer.mapped(), trail.a.triangles);
    // List B follows A without a gap: with 10 triangles in A, B starts at byte 960 and its first
    // triangle index is 10.
    writeCorners(buffer.mapped() + countA * 3 * kTrailCornerBytes, trail.b.triangles);
    if (!cleared_) clearPictures(list);
    list.useBuffer(buffer, rhi::UseShaderRead);
    drawList(list, 0, trail.a, 0, static_cast<std::uint32_t>(countA), slot);
    drawList(list, 1, trail.b, static_cast<std::uint32_t>(countA), static_cast<std::uint32_t>(countB), slot);
    // Flipped only after both lists are drawn, as both drawList() calls read it.
    parity_ = 1 - parity_;
    return Done{};
}

void CourseCardTrailPass::drawList(rhi::CommandList& list, std::uint32_t k, const TrailList& source,
                                   std::uint32_t first, std::uint32_t count, std::uint32_t slot) {
    // For list B with parity 0 this reads picture 2 and draws into 3; the next tick swaps them.
    rhi::Texture& from = *pictures_[2 * k + parity_];
    rhi::Texture& to = *pictures_[2 * k + 1 - parity_];
    list.use(from, rhi::UseShaderRead, -1);
    list.use(to, rhi::UseRenderTarget, -1);
    rhi::Targets targets;
    targets.colour[0].texture = &to;
    if (k == 1) {
        list.use(*depth_, rhi::UseDepthWrite, -1);
        targets.depth.texture = depth_.get();
        // Depth is cleared each tick, so new triangles are tested only against one another, never
        // against earlier ticks.
        targets.depth.load = 1;
        targets.depth.clearDepth = 0x1p-24f;
    }
    list.setTargets(targets);
    list.setLayout(courseCardTrailLayout());
    const float w = static_cast<float>(to.desc().width), h = static_cast<float>(to.desc().height);
    list.setViewport(0.0f, 0.0f, w, h, 0.0f, 1.0f);
    list.setScissor(0, 0, static_cast<std::int32_t>(to.desc().width), static_cast<std::int32_t>(to.desc().height));
    list.setBuffer(0, buffers_[slot % buffers_.size()].get(), 0, 0);
    const float fs = static_cast<float>(scale_);
    std::uint32_t words[8] = {set_->baseIndex(), 2 * k + parity_, source.tint, first, 0, 0, 0, 0};
    // The shader constants are raw 32-bit words, so floats are copied bit for bit rather than
    // converted to integers.
    std::memcpy(&words[4], &fs, 4);
    std::memcpy(&words[5], &w, 4);
    std::memcpy(&words[6], &h, 4);
    list.setPipeline(*pipelines_[k]);
    list.setConstants(0, words, 8, 0);
    // The faded copy must come first: it fills the whole target and would erase triangles drawn
    // before it.
    list.draw(3, 0, 1, 0);
    if (count > 0) {
        list.setPipeline(*pipelines_[2 + k]);
        list.setConstants(0, words, 8, 0);
        // One instance per triangle; an empty list skips this and simply fades.
        list.draw(3, 0, count, 0);
    }
    list.endTargets();
}

std::array<std::uint32_t, 2> CourseCardTrailPass::pictures(rhi::CommandList& list, std::uint32_t scale, float width) {
    // Pass the same scale and width as record(), otherwise the rebuild discards the trail and
    // black pictures are returned.
    resize(scale == 0 ? 1 : scale, menuLayerPictureWidth(width));
    if (!cleared_) clearPictures(list);
    std::array<std::uint32_t, 2> slots{};
    for (std::uint32_t k = 0; k < 2; ++k) {
        list.use(*pictures_[2 * k + parity_], rhi::UseShaderRead, -1);
        slots[k] = set_->baseIndex() + 2 * k + parity_;
    }
    return slots;
}

} // namespace varnel::render
