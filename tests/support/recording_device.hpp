#pragma once
// A recording device for the render libraries' tests: every call of the
// device, its command lists and its objects is logged as one line with its
// arguments and descriptions; upload and read-back buffers are mapped host
// memory; the features are the test's to set. Nothing is drawn.

#include "rhi/device.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnel::test {

class RecordingDevice : public rhi::Device {
public:
    RecordingDevice();
    ~RecordingDevice() override;

    // What the test sets.
    rhi::DeviceFeatures featureSet{};
    // The upscaler createUpscaler offers (none when null).
    rhi::TemporalUpscaler* upscaler = nullptr;
    std::uint32_t formatBits =
        rhi::FormatSampled | rhi::FormatRenderTarget | rhi::FormatStorageWrite | rhi::FormatBlend;
    // The sizes a bottom-level structure reports: its result bytes and the
    // compacted size its build query gives (0: none).
    std::uint64_t blasResultBytes = 131'072;
    std::uint64_t blasCompactedBytes = 0;
    // The calls, in order.
    std::vector<std::string> log;
    // The graphics pipelines asked for, in order (their layout and shader
    // names point into the caller's descriptions, which outlive them here).
    std::vector<rhi::GraphicsPipelineDesc> pipelines;
    // The bytes uploaded by the calls made on `uploadThread` (on every thread
    // while it is the default id): copies into buffers and textures and the
    // first contents a buffer is made with. Set the thread before any other
    // thread uses the device.
    std::atomic<std::uint64_t> uploadedBytes{0};
    std::thread::id uploadThread{};
    // Lines of the log that begin with `prefix`.
    std::vector<std::string> calls(const std::string& prefix) const;

    rhi::Backend backend() const override { return rhi::Backend::Cpu; }
    const rhi::DeviceFeatures& features() const override { return featureSet; }
    std::string adapterName() override;
    rhi::MemoryInfo memoryInfo() override;
    bool supportsFormat(rhi::Format format, std::uint32_t bits) override;
    std::shared_ptr<rhi::Buffer> createBuffer(const rhi::BufferDesc& desc, const void* data,
                                              std::uint64_t bytes) override;
    std::shared_ptr<rhi::Texture> createTexture(const rhi::TextureDesc& desc) override;
    std::uint64_t textureBytes(const rhi::TextureDesc& desc) override;
    std::shared_ptr<rhi::DescriptorSet> createDescriptorSet(std::uint32_t entries, const char* label) override;
    std::shared_ptr<rhi::TimestampSet> createTimestamps(std::uint32_t queries) override;
    std::shared_ptr<rhi::AccelStruct> createBlas(const rhi::BlasDesc& desc) override;
    std::shared_ptr<rhi::AccelStruct> createTlas(const rhi::TlasDesc& desc) override;
    std::shared_ptr<rhi::AccelStruct> createCompactedBlas(rhi::AccelStruct& source) override;
    rhi::TemporalUpscaler* createUpscaler(bool dlss, std::string& note) override;
    void readTimestamps(rhi::TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) override;
    rhi::CopyLayout copyLayout(rhi::Format format, std::uint32_t width, std::uint32_t height,
                               std::uint64_t offset) override;
    void copyLayoutChain(rhi::Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint64_t offset, rhi::CopyLayout* out) override;
    std::shared_ptr<rhi::Pipeline> computePipeline(const rhi::LayoutDesc& layout, const rhi::ShaderCode& code) override;
    std::shared_ptr<rhi::Pipeline> graphicsPipeline(const rhi::GraphicsPipelineDesc& desc) override;
    std::shared_ptr<rhi::IndirectSignature> indirectSignature(const rhi::LayoutDesc& layout, std::uint8_t reg,
                                                              std::uint32_t constantCount) override;
    rhi::CommandList* createCommandList() override;
    std::uint64_t submit(rhi::CommandList* list) override;
    std::uint64_t signal() override;
    std::uint64_t completedValue() override { return fence_; }
    double waitIdle(std::uint64_t value) override;
    void collectScopeTimes(std::vector<rhi::ScopeTime>& out) override;
    void retire(std::shared_ptr<rhi::Object> object, std::uint64_t value) override;
    rhi::RetireStats retireStats() override { return {}; }
    bool hasDebugLayer() override { return false; }
    std::vector<rhi::DebugMessage> debugMessages() override { return {}; }
    std::int32_t removedReason() override { return 0; }
    bool removeDevice() override;

    // The texts the log uses for descriptions.
    static std::string describe(const rhi::BufferDesc& desc);
    static std::string describe(const rhi::TextureDesc& desc);
    static std::string describe(const rhi::LayoutDesc& desc);
    static std::string describe(const rhi::GraphicsPipelineDesc& desc);

private:
    class List;
    void countUpload(std::uint64_t bytes);
    std::vector<std::unique_ptr<List>> lists_;
    std::vector<List*> free_;
    std::uint64_t fence_ = 0;
    std::uint32_t heapNext_ = 0;
    std::uint64_t accelNext_ = 0;
};

} // namespace varnel::test
