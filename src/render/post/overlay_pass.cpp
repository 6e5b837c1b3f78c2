/*
 * Blends a picture fixed at construction over the scene colour in one full-screen draw. Format and
 * size are settled in the constructor, so record takes no further input and returns Done each
 * time.
 */
#include "render/post/overlay_pass.hpp"

#include "render/post/post_kernel.hpp"
#include "rhi/error.hpp"

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;

const rhi::LayoutDesc& overlayLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("overlay", 1);
    return layout;
}

} // namespace

OverlayPass::OverlayPass(rhi::Device& device, const SceneTargets& targets, std::shared_ptr<rhi::Texture> picture) {
    requireSoundTargets(targets);
    // The null test stands first, since the others read the picture's description.
    if (!picture || picture->desc().format != rhi::Format::RGBA8 || picture->desc().width != targets.width ||
        picture->desc().height != targets.height)
        rhi::refuse(VARNEL_RHI_HERE, "overlay: the picture is not RGBA8 of the scene's size");
    targets_ = targets;
    picture_ = std::move(picture);
    set_ = device.createDescriptorSet(1, "overlay");
    set_->set(0, picture_.get(), -1, false);
    // The picture is premultiplied, hence the source factor One: 0.3 at alpha 0.5 over a scene
    // value of 2 gives 0.3 + 1 = 1.3, which the float target can hold.
    pipeline_ = post::fullscreenPipeline(device, overlayLayout(), "overlay-ps", rhi::Format::RGBA16F,
                                         post::blendOver(rhi::BlendFactor::One, rhi::BlendFactor::InvSrcAlpha, 0x7));
}

OverlayPass::~OverlayPass() = default;

Recorded OverlayPass::record(rhi::CommandList& list) {
    list.use(*picture_, rhi::UseShaderRead, -1);
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    const std::uint32_t words[1] = {set_->baseIndex()};
    post::drawFullscreen(list, *targets_.colour, overlayLayout(), *pipeline_, words, 1);
    return Done{};
}

} // namespace varnel::render
