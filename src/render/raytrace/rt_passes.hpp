#pragma once
// The ray-traced passes recorded inside the scene pass: the sun's shadows,
// the dynamic light of the frame's lights and the street lamps, and the
// per-frame lighting probes of the objects ray-traced lighting lights, with
// the object light whose tables feed them.

#include "render/frame/command_stream.hpp"
#include "render/raytrace/ray_trace_scene.hpp"
#include "render/rtdata/lighting_bake.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

// The inverse of a 4 x 4 matrix by Gauss-Jordan elimination in double
// (largest pivot, earlier row on ties); all zeros for a singular matrix.
Matrix16 invertMatrix4(const Matrix16& m);

// The full-screen layouts and the probe layout, by name.
const rhi::LayoutDesc& rtShadowLayout();
const rhi::LayoutDesc& rtDynamicLayout();
const rhi::LayoutDesc& rtProbeLayout();

// A pass whose pipeline goes to the device's retire list at a fresh fence
// when the pass is dropped.
class RtPipelinePass {
public:
    rhi::Device& device() const { return *device_; }
    std::shared_ptr<rhi::Pipeline> takePipeline() { return std::move(pipeline_); }

protected:
    explicit RtPipelinePass(rhi::Device& device) : device_(&device) {}
    rhi::Device* device_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

struct RetirePassLater {
    template <class Pass> void operator()(Pass* pass) const {
        if (pass == nullptr) return;
        auto pipeline = pass->takePipeline();
        if (pipeline) {
            rhi::Device& device = pass->device();
            device.retire(std::move(pipeline), device.signal());
        }
        delete pass;
    }
};
template <class Pass> using RtPassPtr = std::unique_ptr<Pass, RetirePassLater>;

class RtShadowPass : public RtPipelinePass {
public:
    RtShadowPass(rhi::Device& device, rhi::Format colour0, rhi::Format colour1);
    void record(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot, const CommandStream& stream,
                const Float4& sunDirection, rhi::Texture& colour, rhi::Texture& reactive, rhi::Texture& depth,
                std::uint32_t sceneSetIndex, std::uint32_t width, std::uint32_t height);
};

class RtDynamicLightPass : public RtPipelinePass {
public:
    RtDynamicLightPass(rhi::Device& device, rhi::Format colour0, rhi::Format colour1);
    // Nothing when the frame has no light and there is no street lamp.
    void record(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot, const CommandStream& stream,
                std::uint32_t lightCount, const LampGrid* lamps, rhi::Texture& colour, rhi::Texture& reactive,
                rhi::Texture& sceneLight, rhi::Texture& depth, std::uint32_t sceneSetIndex, std::uint32_t width,
                std::uint32_t height);
};

class RtProbePass : public RtPipelinePass {
public:
    explicit RtProbePass(rhi::Device& device);
    rhi::Pipeline& pipeline() const { return *pipeline_; }
};

inline constexpr std::uint32_t kRtProbeDirections = 48;

class RtObjectLight {
public:
    static std::unique_ptr<RtObjectLight> create(rhi::Device& device, RayTraceScene& world, const RtLightingBake& bake,
                                                 std::uint32_t probeCapacity);
    ~RtObjectLight();
    void updateProbes(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot, std::uint32_t sceneSetEntry1,
                      rhi::Buffer& courseLight, std::span<const std::uint32_t> probes);
    void retireBuffers(rhi::Device& device, std::uint64_t fence);

    const std::array<std::uint32_t, 18>& probeConstants() const { return constants_; }
    rhi::Buffer* lampCells() const { return lampCells_.get(); }
    rhi::Buffer* lamps() const { return lamps_.get(); }

private:
    RtObjectLight() = default;
    rhi::Device* device_ = nullptr;
    std::shared_ptr<rhi::Buffer> lampCells_, lampIndices_, lamps_, bounceAlbedo_;
    RtPassPtr<RtProbePass> probePass_;
    std::array<std::uint32_t, 18> constants_{};
};

} // namespace varnel::render
