#pragma once
// The own temporal anti-aliasing: one full-screen draw ("taa-ps") blends the
// current colour (a Gaussian of the 3 x 3 neighbours about the jittered
// centre) with the history reprojected by the motion of the nearest
// neighbour and clipped to the neighbourhood's YCoCg mean and deviation,
// weighted by the plan's history weight, less where the reactive mask is
// set, none outside the picture. The result goes into one of two history
// textures, which alternate from picture to picture.

#include "render/post/anti_aliasing.hpp"

namespace varnel::render {

// The entries of the pass's set: the scene targets, then the two histories.
enum TaaEntry : std::uint32_t { kTaaColour = 0, kTaaDepth = 1, kTaaMotion = 2, kTaaReactive = 3, kTaaHistory = 4 };

class TaaPass final : public AntiAliasingPass {
public:
    TaaPass(rhi::Device& device, const SceneTargets& targets);
    ~TaaPass() override;
    core::Outcome<core::Done> resolve(rhi::CommandList& list, const ResolveInputs& inputs) override;
    void prepare(rhi::CommandList&) override {}
    bool needsPreparation() const override { return false; }
    std::shared_ptr<rhi::Texture> output(const ResolvePlan& plan) const override;
    std::array<std::shared_ptr<rhi::Texture>, 2> outputs() const override { return histories_; }
    bool failed() const override { return false; }
    const std::string& failure() const override;

private:
    SceneTargets targets_;
    std::array<std::shared_ptr<rhi::Texture>, 2> histories_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
    bool historyWritten_ = false;
};

// e^x from a range reduction by ln 2 and a fixed polynomial, so that every
// compiler gives the same bits.
float taaExp(float x);

} // namespace varnel::render
