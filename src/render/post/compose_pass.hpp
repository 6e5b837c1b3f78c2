#pragma once
// The last pass of a race picture: the HUD target (premultiplied RGBA8) laid
// over the resolved scene (RGBA16F) into the RGBA8 output, opaque, at an
// offset in the output and with the scene mirrored when asked.
//
// Also the full-screen pipeline every pass here starts from, whose vertex
// kernel "fullscreen-vs" covers the viewport with one triangle.
//
// "compose-ps" (constants: set base, flags = picture entry | 256 mirror,
// x, y): q = pixel - (x, y); scene = the picture's texel at q (its column
// mirrored when asked), clamped to 0..1; out = clamp(scene x (1 - hud alpha)
// + hud colour), alpha 1.

#include "core/outcome.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::render {

// The description of a full-screen pass: "fullscreen-vs", the pixel kernel,
// one RGBA8 target with blending off and all channels written, no depth.
rhi::GraphicsPipelineDesc makeFullscreenShader(const rhi::LayoutDesc& layout, const rhi::ShaderCode& pixelShader);

class ComposePass {
public:
    ComposePass(rhi::Device& device, std::array<std::shared_ptr<rhi::Texture>, 2> pictures,
                std::shared_ptr<rhi::Texture> hudTarget);
    ~ComposePass();

    // The pictures' rectangle placed at (x, y) of the target: a view of a
    // split frame, mirrored as its stream asks.
    core::Outcome<core::Done> record(rhi::CommandList& list, rhi::Texture& picture, rhi::Texture& target,
                                     std::uint32_t x, std::uint32_t y, bool mirror);
    // The whole output: the target is exactly the pictures' size, never
    // mirrored.
    core::Outcome<core::Done> recordView(rhi::CommandList& list, rhi::Texture& picture, rhi::Texture& target);

private:
    std::array<std::shared_ptr<rhi::Texture>, 2> pictures_;
    std::shared_ptr<rhi::Texture> hud_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

} // namespace varnel::render
