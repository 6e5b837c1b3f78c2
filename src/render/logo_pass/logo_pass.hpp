#pragma once
// The opening logo's pass: each tick's draw is drawn as one field into one
// of two pictures of 640 x 448 times an integer scale, reading the other
// (the previous field) for the feedback glow, then resolved onto the output.
// A further picture of the same tick shows the last field again.
//
// Kernels "logo-vs" (a primitive of the structured buffer at t0 per
// instance: a sprite rectangle or a triangle) and "logo-ps" (the colour, or
// the nearest texel times the colour), beside the model's and the glow's.

#include "core/outcome.hpp"
#include "render/logo_pass/detail/logo_model_draw.hpp"
#include "render/logo_pass/logo_art.hpp"
#include "render/screen_pass/frame_ring.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace varnel::render {

inline constexpr std::size_t kLogoPrimBytes = 64;
inline constexpr std::size_t kLogoPrimCapacity = kLogoTriangles + kLogoPoints + kLogoSprites + 1;

struct LogoRun {
    std::uint32_t blend = 0; // 0 over, 1 add
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

struct LogoPrims {
    std::vector<std::uint8_t> records; // 64 bytes a primitive
    std::vector<LogoRun> runs;
};

// Sprites, points, the fade and the triangles as GPU records (into `out`,
// its storage reused). Failure texts name the counts over the limits or the
// first sprite whose image is not one of the images.
core::Outcome<core::Done> convertLogoDraw(const LogoDraw& draw, std::uint32_t imageCount, LogoPrims& out);

class LogoPass {
public:
    // `art` is not owned and outlives the pass.
    LogoPass(rhi::Device& device, const LogoArt& art, std::uint32_t framesInFlight);
    ~LogoPass();
    LogoPass(const LogoPass&) = delete;
    LogoPass& operator=(const LogoPass&) = delete;

    // A new field from the tick's frame, shown on the output.
    core::Outcome<std::uint64_t> draw(const view::LogoFrame& frame, rhi::Texture& output, std::uint32_t finalUsage);
    // The last field again; draws when there is none.
    core::Outcome<std::uint64_t> show(const view::LogoFrame& frame, rhi::Texture& output, std::uint32_t finalUsage);
    void dropPictures();

    const FrameRing& ring() const { return ring_; }
    std::uint32_t current() const { return current_; }
    bool drawn() const { return drawn_; }
    std::uint32_t scale() const { return scale_; }

private:
    core::Outcome<core::Done> recordField(rhi::CommandList& list, std::uint32_t slot, rhi::Texture& output);

    const LogoArt& art_;
    rhi::Device& device_;
    std::vector<std::shared_ptr<rhi::Texture>> images_;
    std::unique_ptr<detail::LogoModelDraw> model_;
    std::unique_ptr<detail::LogoGlow> glow_;
    std::array<std::shared_ptr<rhi::Pipeline>, 2> pipelines_;
    std::shared_ptr<rhi::Pipeline> resolve_;
    std::vector<std::shared_ptr<rhi::Buffer>> primBuffers_;
    std::uint32_t scale_ = 0;
    std::array<std::shared_ptr<rhi::Texture>, 2> pictures_;
    std::shared_ptr<rhi::Texture> depth_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::uint32_t current_ = 0;
    bool drawn_ = false;
    LogoDraw draw_;
    LogoPrims prims_;
    FrameRing ring_;
};

const rhi::LayoutDesc& logoLayout();

} // namespace varnel::render
