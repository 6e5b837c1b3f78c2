/*
 * Draws one menu picture over an RGBA8 output at a given strength. The picture and the opaque
 * choice are fixed at construction, while the output and alpha come with each record call, so one
 * pass can serve a whole cross-fade.
 */
#include "render/post/menu_over_pass.hpp"

#include "render/post/post_kernel.hpp"
#include "rhi/error.hpp"

#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asWord;

const rhi::LayoutDesc& menuOverLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("menu-over", 3);
    return layout;
}

} // namespace

MenuOverPass::MenuOverPass(rhi::Device& device, std::shared_ptr<rhi::Texture> picture, bool opaque) {
    if (!picture || picture->desc().format != rhi::Format::RGBA8)
        rhi::refuse(VARNEL_RHI_HERE, "menu over: the picture is not RGBA8");
    picture_ = std::move(picture);
    opaque_ = opaque;
    set_ = device.createDescriptorSet(1, "menu over");
    set_->set(0, picture_.get(), -1, false);
    // The source factor is One because the shader has already multiplied the colour by the alpha.
    // Made opaque, a picture value of 0.8 at alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5.
    pipeline_ = post::fullscreenPipeline(device, menuOverLayout(), "menu-over-ps", rhi::Format::RGBA8,
                                         post::blendOver(rhi::BlendFactor::One, rhi::BlendFactor::InvSrcAlpha, 0x7));
}

MenuOverPass::~MenuOverPass() = default;

Recorded MenuOverPass::record(rhi::CommandList& list, rhi::Texture& output, float alpha) {
    // NaN fails both comparisons and is refused as well.
    if (!(alpha >= 0.0f && alpha <= 1.0f)) return Recorded::failure("menu over: the alpha is outside 0 to 1");
    const rhi::TextureDesc& o = output.desc();
    if (o.format != rhi::Format::RGBA8) return Recorded::failure("menu over: the output is not RGBA8");
    const rhi::TextureDesc& p = picture_->desc();
    // The sizes must match exactly, as the draw covers the whole output and has no offset or scale
    // among its constants.
    if (o.width != p.width || o.height != p.height)
        return Recorded::failure("menu over: the output is " + std::to_string(o.width) + "x" +
                                 std::to_string(o.height) + " and the picture is " + std::to_string(p.width) + "x" +
                                 std::to_string(p.height));
    list.use(*picture_, rhi::UseShaderRead, -1);
    list.use(output, rhi::UseRenderTarget, -1);
    const std::uint32_t words[3] = {set_->baseIndex(), asWord(alpha), opaque_ ? 1u : 0u};
    post::drawFullscreen(list, output, menuOverLayout(), *pipeline_, words, 3);
    return Done{};
}

} // namespace varnel::render
