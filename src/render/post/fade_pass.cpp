/*
 * Blends up to two full-screen colours over the scene, in order, so the second fade covers the
 * result of the first. All values are checked before anything is recorded, and fades with zero
 * alpha cost no draw.
 */
#include "render/post/fade_pass.hpp"

#include "render/post/post_kernel.hpp"

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asWord;

const rhi::LayoutDesc& fadeLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("fade", 4);
    return layout;
}

} // namespace

FadePass::FadePass(rhi::Device& device, const SceneTargets& targets) {
    requireSoundTargets(targets);
    targets_ = targets;
    pipeline_ =
        post::fullscreenPipeline(device, fadeLayout(), "fade-ps", rhi::Format::RGBA16F,
                                 post::blendOver(rhi::BlendFactor::SrcAlpha, rhi::BlendFactor::InvSrcAlpha, 0x7));
}

FadePass::~FadePass() = default;

Recorded FadePass::record(rhi::CommandList& list, const FadeSettings& fades) {
    for (const Float4& fade : fades)
        for (const float v : fade)
            if (!(v >= 0.0f && v <= 1.0f))
                return Recorded::failure("a screen fade has a colour or an alpha outside 0 to 1");
    // Without a visible fade the pass succeeds with no scope and no state change.
    if (!(fades[0][3] > 0.0f) && !(fades[1][3] > 0.0f)) return Done{};
    list.beginScope("fade");
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    // A scene value of 1 under black at 0.5 and then white at 0.5 becomes 0.5, then 0.75.
    for (const Float4& fade : fades) {
        if (!(fade[3] > 0.0f)) continue;
        const std::uint32_t words[4] = {asWord(fade[0]), asWord(fade[1]), asWord(fade[2]), asWord(fade[3])};
        post::drawFullscreen(list, *targets_.colour, fadeLayout(), *pipeline_, words, 4);
    }
    list.endScope();
    return Done{};
}

} // namespace varnel::render
