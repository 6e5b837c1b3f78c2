#pragma once
// The device's temporal upscaler at the picture's own size (DLAA or FSR 2's
// native mode), one upscaler view per pass. A record that fails without a
// device loss turns the pass failed for good: it records nothing more, and
// the frame recorder falls back to the own TAA with the failure's text.

#include "render/post/anti_aliasing.hpp"
#include "rhi/upscale/upscale_seams.hpp"

namespace varnel::render {

class UpscalerPass final : public AntiAliasingPass {
public:
    UpscalerPass(rhi::Device& device, const SceneTargets& targets, rhi::TemporalUpscaler& upscaler);
    ~UpscalerPass() override;
    core::Outcome<core::Done> resolve(rhi::CommandList& list, const ResolveInputs& inputs) override;
    void prepare(rhi::CommandList& list) override;
    bool needsPreparation() const override;
    std::shared_ptr<rhi::Texture> output(const ResolvePlan&) const override { return output_; }
    std::array<std::shared_ptr<rhi::Texture>, 2> outputs() const override { return {output_, output_}; }
    bool failed() const override { return failed_; }
    const std::string& failure() const override { return failure_; }

    // The upscaler's record; a failure that is not a device loss marks the
    // pass failed (and, before any dispatch, clears the output to black).
    void dispatch(rhi::CommandList& list, const rhi::upscale::UpscaleInputs& inputs, bool scoped);
    std::uint32_t viewId() const { return viewId_; }

private:
    SceneTargets targets_;
    rhi::TemporalUpscaler& upscaler_;
    std::uint32_t viewId_ = 0;
    std::shared_ptr<rhi::Texture> output_;
    bool failed_ = false;
    bool dispatched_ = false;
    std::string failure_;
    rhi::upscale::UpscaleImage colour_, depth_, motion_, reactive_, out_;
};

} // namespace varnel::render
