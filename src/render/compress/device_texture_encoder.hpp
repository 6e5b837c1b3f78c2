#pragma once
// The GPU BC7 encoder: texture levels encoded by the compute shader
// "bc7-encode" on a device of its own (the build's run back end), apart from
// the device that draws. On the CPU reference device the shader is a C++
// kernel (src/shaders/compress) that encodes each block as the processor's
// compression does, so both give the same bytes; the process registers it
// (shaders::registerCpuKernels) before the first encode.

#include "render/compress/texture_encoder.hpp"
#include "rhi/device.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace varnel::render {

// One slot of the encoder's two: the buffers of one submission in flight.
struct Bc7EncodeSlot {
    std::uint64_t capacity = 0; // blocks the buffers hold
    std::shared_ptr<rhi::Buffer> source;
    std::shared_ptr<rhi::Buffer> blocks;
    std::shared_ptr<rhi::Buffer> readback;
    std::shared_ptr<rhi::DescriptorSet> set;
    std::uint64_t fence = 0;
    std::vector<const SceneTextureLevel*> pending; // levels whose blocks the last submission leaves in readback
};

// The GPU side of the encoder, made on the encoder's device.
struct Bc7EncodePipeline {
    explicit Bc7EncodePipeline(rhi::Device& device);
    rhi::Device& device;
    std::shared_ptr<rhi::Pipeline> pipeline;
    std::array<Bc7EncodeSlot, 2> slots;
};

// The shader's name and its pipeline layout's.
inline constexpr const char* kBc7EncodeShader = "bc7-encode";

// The records the encoder and its shader share.
namespace bc7 {
// Blocks one thread group encodes.
inline constexpr std::uint64_t kBlocksPerGroup = 64;
// Root constants at register 0, set before each level's dispatch.
enum Constant : std::uint32_t {
    SetBase = 0,
    Width = 1,
    Height = 2,
    FirstTexel = 3,
    FirstByte = 4,
    BlocksPerRow = 5,
    BlockCount = 6,
    ConstantCount = 7
};
} // namespace bc7

class DeviceTextureEncoder : public TextureEncoder {
public:
    using DeviceMaker = std::function<std::unique_ptr<rhi::Device>(const rhi::DeviceOptions&)>;

    // Makes no device until the first encode; the device is the build's
    // run back end's, on the adapter the text names.
    explicit DeviceTextureEncoder(std::string adapter);
    // The same with the device made by `makeDevice` (a test's device).
    DeviceTextureEncoder(std::string adapter, DeviceMaker makeDevice);
    ~DeviceTextureEncoder() override;
    DeviceTextureEncoder(const DeviceTextureEncoder&) = delete;
    DeviceTextureEncoder& operator=(const DeviceTextureEncoder&) = delete;

    std::vector<std::vector<std::uint8_t>> encode(std::span<const SceneTextureLevel* const> levels) override;
    void releaseDevice() override;
    std::uint64_t maxLevelBlocks() override { return kMaxLevelBlocks; }

private:
    void release();
    std::vector<std::vector<std::uint8_t>> encodeRuns(std::span<const SceneTextureLevel* const> levels);
    void submitRun(Bc7EncodeSlot& slot, std::span<const SceneTextureLevel* const> run);

    std::string adapter_;
    DeviceMaker makeDevice_;
    std::mutex mutex_;
    std::unique_ptr<rhi::Device> device_;
    std::unique_ptr<Bc7EncodePipeline> pipeline_;
    std::optional<std::string> failure_;
};

} // namespace varnel::render
