/*
 * Hands anti-aliasing to a temporal upscaler whose output has the size of its input. The
 * constructor prepares a view under its own id, and the destructor releases it. prepare records a
 * warm-up and resolve the real picture; both go through dispatch, which wraps the command list in
 * a ListSeam and turns an upscaler error into a lasting failed state. From then on neither records
 * more work, and the output keeps what it last held.
 */
#include "render/post/upscaler_pass.hpp"

#include "rhi/error.hpp"

#include <atomic>
#include <functional>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;

// Shared by the whole process, so that passes using one upscaler at the same time get different
// view ids.
std::atomic<std::uint32_t> viewIds{1};

// The command list as an upscaler sees it: its uses go to the list; the
// images carry their textures as their native objects.
class ListSeam final : public rhi::upscale::UpscaleList {
public:
    explicit ListSeam(rhi::CommandList& list) : list_(list) {}
    void use(const rhi::upscale::UpscaleImage& image, rhi::upscale::UpscaleUse use) override {
        // The cast holds only for images made by imageOf, which stores a rhi::Texture pointer in
        // native. An image without one is skipped.
        auto* texture = static_cast<rhi::Texture*>(image.native);
        if (texture != nullptr)
            list_.use(*texture, use == rhi::upscale::UpscaleUse::Storage ? rhi::UseStorage : rhi::UseComputeRead, -1);
    }
    void* native() override { return &list_; }
    void restoreBindings() override {}
    void addAbandonCallback(std::function<void()>) override {}

private:
    rhi::CommandList& list_;
};

// Keeps a plain pointer; targets_ and output_ keep the textures alive for the images stored in the
// pass.
rhi::upscale::UpscaleImage imageOf(rhi::Texture& t) { return {t.desc().width, t.desc().height, &t}; }

} // namespace

UpscalerPass::UpscalerPass(rhi::Device& device, const SceneTargets& targets, rhi::TemporalUpscaler& upscaler)
    : upscaler_(upscaler) {
    requireSoundTargets(targets);
    targets_ = targets;
    viewId_ = viewIds.fetch_add(1);
    std::string note;
    if (!upscaler_.prepare(targets.width, targets.height, viewId_, note))
        rhi::refuse(VARNEL_RHI_HERE, "%s", note.c_str());
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA16F;
    d.width = targets.width;
    d.height = targets.height;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseStorage | rhi::UseShaderRead;
    d.name = "upscaler output";
    output_ = device.createTexture(d);
    colour_ = imageOf(*targets_.colour);
    depth_ = imageOf(*targets_.depth);
    motion_ = imageOf(*targets_.motion);
    reactive_ = imageOf(*targets_.reactive);
    out_ = imageOf(*output_);
}

UpscalerPass::~UpscalerPass() { upscaler_.releaseView(viewId_); }

bool UpscalerPass::needsPreparation() const { return !failed_ && !upscaler_.isPrepared(viewId_); }

// scoped marks the real resolve; the warm-up passes false and does not count as having produced a
// picture.
void UpscalerPass::dispatch(rhi::CommandList& list, const rhi::upscale::UpscaleInputs& inputs, bool scoped) {
    if (scoped) list.beginScope("anti_aliasing");
    ListSeam seam(list);
    try {
        upscaler_.record(seam, viewId_, inputs);
    } catch (const rhi::Error& e) {
        // The scope is closed before the rethrow too, so that begin and end stay paired.
        if (scoped) list.endScope();
        // A lost device is the caller's to handle; other rhi errors only end this pass's work.
        if (e.deviceLost) throw;
        failed_ = true;
        // Without an earlier resolve the output has no contents to show, so it is cleared to
        // opaque black. After one, the last picture stays.
        if (!dispatched_) {
            list.use(*output_, rhi::UseRenderTarget, -1);
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            list.clearColour(*output_, black);
        }
        failure_ = e.what();
        return;
    }
    if (scoped) {
        list.endScope();
        dispatched_ = true;
    }
}

void UpscalerPass::prepare(rhi::CommandList& list) {
    if (!needsPreparation()) return;
    rhi::upscale::UpscaleInputs in;
    in.colour = &colour_;
    in.depth = &depth_;
    in.motion = &motion_;
    in.reactive = &reactive_;
    in.output = &out_;
    // The warm-up has no past picture to build on, so it asks for a reset; jitter and camera keep
    // their defaults.
    in.reset = 1;
    in.warmUp = 1;
    in.motionScaleX = static_cast<float>(targets_.width);
    in.motionScaleY = static_cast<float>(targets_.height);
    dispatch(list, in, false);
}

Recorded UpscalerPass::resolve(rhi::CommandList& list, const ResolveInputs& inputs) {
    // Still reports Done after a failure; callers learn of it from the failed state and read the
    // output as it is.
    if (failed_) return Done{};
    const ResolvePlan& p = inputs.plan;
    if (p.width != targets_.width || p.height != targets_.height)
        return Recorded::failure("the plan was made for " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                                 " and the resolve is for " + std::to_string(targets_.width) + "x" +
                                 std::to_string(targets_.height));
    rhi::upscale::UpscaleInputs in;
    in.colour = &colour_;
    in.depth = &depth_;
    in.motion = &motion_;
    in.reactive = &reactive_;
    in.output = &out_;
    in.jitterX = p.jitterX;
    in.jitterY = p.jitterY;
    // The upscaler keeps its own history, so a plan that must not blend becomes a reset.
    in.reset = p.useHistory == 0 ? 1 : 0;
    in.warmUp = 0;
    // Scales motion by the picture's size: at a width of 1920 a motion of 0.01 becomes 19.2.
    in.motionScaleX = static_cast<float>(targets_.width);
    in.motionScaleY = static_cast<float>(targets_.height);
    const CameraRange camera = cameraFromProjection(inputs.projection);
    if (camera.valid) {
        in.cameraNear = camera.near;
        // An infinite far plane is passed as a large finite distance, which keeps INFINITY out of
        // the upscaler's inputs.
        in.cameraFar = camera.infiniteFar ? 10000000.0f : camera.far;
        in.cameraFov = camera.verticalFov;
    } else {
        // Fixed finite values let the resolve go on when the projection yields no usable camera.
        in.cameraNear = 1.0f;
        in.cameraFar = 100000.0f;
        in.cameraFov = 1.0f;
    }
    in.frameSeconds = inputs.frameSeconds;
    in.preExposure = inputs.exposureGiven ? inputs.exposure : 1.0f;
    dispatch(list, in, true);
    return Done{};
}

} // namespace varnel::render
