/*
 * Lays the HUD over one of two resolved scene pictures and writes the result into an RGBA8 target.
 * The constructor checks formats and sizes once, then binds both pictures and the HUD into one
 * descriptor set, so a draw just names the picture by its entry. recordView adds an exact size
 * check and hands over to record, which does the drawing. Both return a failure before any command
 * is recorded.
 */
#include "render/post/compose_pass.hpp"

#include "render/post/post_kernel.hpp"
#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;

// A function static, because the pipeline description stores the layout's address and record sets
// the same layout again.
const rhi::LayoutDesc& composeLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("compose", 4);
    return layout;
}

std::string size(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

} // namespace

// The description keeps a pointer to the layout, so the layout must outlive it. Callers may change
// the result before building a pipeline, as the depth of field pass does with the format and
// blend.
rhi::GraphicsPipelineDesc makeFullscreenShader(const rhi::LayoutDesc& layout, const rhi::ShaderCode& pixelShader) {
    rhi::GraphicsPipelineDesc d;
    d.layout = &layout;
    d.vs = rhi::shaderByName("fullscreen-vs");
    d.ps = pixelShader;
    d.colourFormats[0] = rhi::Format::RGBA8;
    for (rhi::TargetBlend& blend : d.blend) blend = rhi::TargetBlend{};
    d.depthTest = 0;
    d.depthWrite = 0;
    d.depthFormat = rhi::Format::None;
    d.cull = rhi::CullMode::None;
    return d;
}

ComposePass::ComposePass(rhi::Device& device, std::array<std::shared_ptr<rhi::Texture>, 2> pictures,
                         std::shared_ptr<rhi::Texture> hudTarget) {
    // Null is ruled out first because the checks below read each texture's description.
    if (!hudTarget || !pictures[0] || !pictures[1])
        rhi::refuse(VARNEL_RHI_HERE, "compose: a picture or the HUD target is missing");
    const rhi::TextureDesc& hud = hudTarget->desc();
    if (hud.format != rhi::Format::RGBA8) rhi::refuse(VARNEL_RHI_HERE, "compose: the HUD target is not RGBA8");
    for (const auto& p : pictures) {
        if (p->desc().format != rhi::Format::RGBA16F) rhi::refuse(VARNEL_RHI_HERE, "compose: a picture is not RGBA16F");
        if (p->desc().width != hud.width || p->desc().height != hud.height)
            rhi::refuse(VARNEL_RHI_HERE, "compose: a picture and the HUD target differ in size");
    }
    pictures_ = std::move(pictures);
    hud_ = std::move(hudTarget);
    set_ = device.createDescriptorSet(3, "compose");
    // Entries 0 and 1 follow the order of pictures_, which record relies on when it turns a
    // picture into an entry number. The set gets raw pointers; the members hold the shared
    // ownership.
    set_->set(0, pictures_[0].get(), -1, false);
    set_->set(1, pictures_[1].get(), -1, false);
    set_->set(2, hud_.get(), -1, false);
    pipeline_ = device.graphicsPipeline(makeFullscreenShader(composeLayout(), rhi::shaderByName("compose-ps")));
}

ComposePass::~ComposePass() = default;

Recorded ComposePass::record(rhi::CommandList& list, rhi::Texture& picture, rhi::Texture& target, std::uint32_t x,
                             std::uint32_t y, bool mirror) {
    // The picture is matched by address, not by content or size: the shader reads through the set
    // filled in the constructor, so another texture has no entry there.
    std::uint32_t entry = 0;
    if (&picture == pictures_[0].get())
        entry = 0;
    else if (&picture == pictures_[1].get())
        entry = 1;
    else
        return Recorded::failure("compose: the picture is not one this pass was made with");
    const rhi::TextureDesc& t = target.desc();
    if (t.format != rhi::Format::RGBA8) return Recorded::failure("compose: the target is not RGBA8");
    const std::uint32_t w = hud_->desc().width, h = hud_->desc().height;
    // The sums are made in 64 bits so that a huge offset cannot wrap. With w = 1920 and x =
    // 4294967295, a 32-bit sum would be 1919 and pass for a 1920 wide target.
    if (std::uint64_t{t.width} < std::uint64_t{w} + x || std::uint64_t{t.height} < std::uint64_t{h} + y)
        return Recorded::failure("compose: the pictures are " + size(w, h) + " at " + std::to_string(x) + "," +
                                 std::to_string(y) + " and the target is " + size(t.width, t.height));
    list.beginScope("compose");
    list.use(picture, rhi::UseShaderRead, -1);
    list.use(*hud_, rhi::UseShaderRead, -1);
    list.use(target, rhi::UseRenderTarget, -1);
    rhi::Targets targets;
    targets.colour[0].texture = &target;
    list.setTargets(targets);
    list.setLayout(composeLayout());
    list.setPipeline(*pipeline_);
    list.setViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h), 0.0f,
                     1.0f);
    // The scissor takes right and bottom edges, not a size: a 960 wide view at x = 960 spans 960
    // to 1920.
    list.setScissor(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(x + w),
                    static_cast<std::int32_t>(y + h));
    // The entry is 0 or 1, so adding 256 sets the mirror flag without touching it: picture 1
    // mirrored gives 257.
    const std::uint32_t words[4] = {set_->baseIndex(), entry + (mirror ? 256u : 0u), x, y};
    list.setConstants(0, words, 4, 0);
    list.draw(3, 0, 1, 0);
    list.endTargets();
    list.endScope();
    return Done{};
}

Recorded ComposePass::recordView(rhi::CommandList& list, rhi::Texture& picture, rhi::Texture& target) {
    const std::uint32_t w = hud_->desc().width, h = hud_->desc().height;
    if (target.desc().width != w || target.desc().height != h)
        return Recorded::failure("compose: the target is " + size(target.desc().width, target.desc().height) +
                                 " and the pictures are " + size(w, h));
    return record(list, picture, target, 0, 0, false);
}

} // namespace varnel::render
