#pragma once
// The render interface: GPU objects, command lists, the device and the swap
// chain. Every graphics failure is thrown as varnel::rhi::Error; every object
// but the device's command lists and upscalers is held by std::shared_ptr and
// handed to Device::retire with the fence value of its last use.

#include "rhi/error.hpp"
#include "rhi/types.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnel::rhi {

class TemporalUpscaler; // the upscalers' interface, owned by their own library

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual ObjectKind kind() const = 0;
    virtual bool isBorrowed() const { return false; }
};

class Buffer : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::Buffer; }
    const BufferDesc& desc() const { return desc_; }
    // Upload and read-back buffers stay mapped for their life; null otherwise.
    std::uint8_t* mapped() const { return mapped_; }

protected:
    BufferDesc desc_{};
    std::uint8_t* mapped_ = nullptr;
};

class Texture : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::Texture; }
    virtual std::uint64_t textureBytes() = 0;
    const TextureDesc& desc() const { return desc_; }

protected:
    TextureDesc desc_{};
};

class DescriptorSet : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::DescriptorSet; }
    // A texture view (mip >= 0 one level, negative the whole chain; storage
    // false a shader-read view); none writes the null view of that kind.
    virtual void set(std::uint32_t index, Texture* texture, const std::int8_t& mip, bool storage) = 0;
    // A buffer view: stride 0 raw 32-bit words, else structured elements.
    virtual void setBuffer(std::uint32_t index, Buffer* buffer, std::uint32_t elements, std::uint32_t stride,
                           bool unordered) = 0;
    virtual void setAccel(std::uint32_t index, class AccelStruct* structure) = 0;
    virtual std::uint32_t baseIndex() const = 0;
};

class Pipeline : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::Pipeline; }
};

class TimestampSet : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::TimestampSet; }
};

class IndirectSignature : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::Other; }
};

class AccelStruct : public Object {
public:
    ObjectKind kind() const override { return ObjectKind::AccelStruct; }
    virtual std::uint64_t gpuAddress() const = 0;
    virtual std::uint64_t resultBytes() const = 0;
    virtual std::uint64_t scratchBytes() const = 0;
    virtual std::uint64_t compactedSize() const = 0;
};

// Records GPU work. Callers declare each resource's next use (use,
// useBuffer); the list plans and batches the transitions.
class CommandList {
public:
    virtual ~CommandList() = default;
    virtual void use(Texture& texture, std::uint32_t bits, std::int32_t subresource) = 0;
    virtual void useBuffer(Buffer& buffer, std::uint32_t bits) = 0;
    virtual void uavBarrier(Buffer* buffer) = 0;
    virtual void setLayout(const LayoutDesc& layout) = 0;
    virtual void setPipeline(Pipeline& pipeline) = 0;
    virtual void setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                              std::uint32_t offset) = 0;
    virtual void setBuffer(std::uint8_t reg, Buffer* buffer, std::uint64_t offset, std::uint8_t viewKind) = 0;
    virtual void setTargets(const Targets& targets) = 0;
    virtual void endTargets() = 0;
    virtual void clearColour(Texture& texture, const float components[4]) = 0;
    virtual void clearDepth(Texture& texture, float depth, std::uint8_t stencil) = 0;
    virtual void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) = 0;
    virtual void setScissor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) = 0;
    virtual void setStencilRef(std::uint8_t value) = 0;
    virtual void setBlendFactor(float factor) = 0;
    virtual void setVertexBuffers(std::uint32_t first, const VertexBufferBinding* bindings, std::uint32_t count) = 0;
    virtual void setIndexBuffer(Buffer& buffer, std::uint64_t offset, std::uint32_t size) = 0;
    virtual void drawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                             std::uint32_t instanceCount, std::uint32_t firstInstance) = 0;
    virtual void draw(std::uint32_t vertexCount, std::uint32_t firstVertex, std::uint32_t instanceCount,
                      std::uint32_t firstInstance) = 0;
    // setPipeline, setStencilRef and setConstants (each as IndexedDrawWith
    // says), then drawIndexed of one instance: what those calls record, in
    // one call for the many small draws of a pass.
    virtual void drawIndexedWith(const IndexedDrawWith& d) {
        if (d.pipeline != nullptr) setPipeline(*d.pipeline);
        if (d.stencilRef >= 0) setStencilRef(static_cast<std::uint8_t>(d.stencilRef));
        if (d.constantCount != 0) setConstants(d.reg, d.constants, d.constantCount, 0);
        drawIndexed(d.indexCount, d.firstIndex, d.baseVertex, 1, 0);
    }
    // The draw once for each of its passes, in order: what as many
    // drawIndexedWith calls record, each with its pass's pipeline and
    // stencil reference (d's are not read) and with d's constants but word
    // `passWord` (below d.constantCount), which is the pass's word.
    virtual void drawIndexedPasses(const IndexedDrawWith& d, std::uint32_t passWord, const DrawPass* passes,
                                   std::uint32_t count);
    virtual void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) = 0;
    virtual void buildAccel(AccelStruct& structure, bool update) = 0;
    virtual void accelBarrier(AccelStruct& structure) = 0;
    virtual void queryCompactedSize(AccelStruct& structure) = 0;
    virtual void compactAccel(AccelStruct& destination, AccelStruct& source) = 0;
    virtual void executeIndirect(IndirectSignature& signature, std::uint32_t maxCount, Buffer& arguments,
                                 std::uint64_t offset) = 0;
    virtual void copyBuffer(Buffer& destination, std::uint64_t destinationOffset, Buffer& source,
                            std::uint64_t sourceOffset, std::uint64_t bytes) = 0;
    virtual void copyBufferToTexture(Texture& destination, std::uint32_t mip, Buffer& source, const CopyLayout& layout,
                                     std::uint32_t x, std::uint32_t y) = 0;
    virtual void copyTexture(Texture& destination, std::uint32_t x, std::uint32_t y, Texture& source,
                             const CopyRect* rect) = 0;
    virtual void copyTextureToBuffer(Buffer& destination, const CopyLayout& layout, Texture& source,
                                     std::uint32_t mip) = 0;
    virtual void writeTimestamp(TimestampSet& set, std::uint32_t index) = 0;
    virtual void resolveTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count) = 0;
    virtual void beginScope(const char* name) = 0;
    virtual void endScope() = 0;
};

class Device {
public:
    virtual ~Device() = default;
    virtual Backend backend() const = 0;
    virtual const DeviceFeatures& features() const = 0;
    virtual std::string adapterName() = 0;
    virtual MemoryInfo memoryInfo() = 0;
    virtual bool supportsFormat(Format format, std::uint32_t bits) = 0;
    virtual std::shared_ptr<Buffer> createBuffer(const BufferDesc& desc, const void* data, std::uint64_t bytes) = 0;
    virtual std::shared_ptr<Texture> createTexture(const TextureDesc& desc) = 0;
    virtual std::uint64_t textureBytes(const TextureDesc& desc) = 0;
    virtual std::shared_ptr<DescriptorSet> createDescriptorSet(std::uint32_t entries, const char* label) = 0;
    virtual std::shared_ptr<TimestampSet> createTimestamps(std::uint32_t queries) = 0;
    virtual std::shared_ptr<AccelStruct> createBlas(const BlasDesc& desc) = 0;
    virtual std::shared_ptr<AccelStruct> createTlas(const TlasDesc& desc) = 0;
    virtual std::shared_ptr<AccelStruct> createCompactedBlas(AccelStruct& source) = 0;
    virtual TemporalUpscaler* createUpscaler(bool dlss, std::string& note) = 0;
    virtual void readTimestamps(TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) = 0;
    virtual CopyLayout copyLayout(Format format, std::uint32_t width, std::uint32_t height, std::uint64_t offset) = 0;
    virtual void copyLayoutChain(Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                 std::uint64_t offset, CopyLayout* out) = 0;
    virtual std::shared_ptr<Pipeline> computePipeline(const LayoutDesc& layout, const ShaderCode& code) = 0;
    virtual std::shared_ptr<Pipeline> graphicsPipeline(const GraphicsPipelineDesc& desc) = 0;
    virtual std::shared_ptr<IndirectSignature> indirectSignature(const LayoutDesc& layout, std::uint8_t reg,
                                                                 std::uint32_t constantCount) = 0;
    virtual CommandList* createCommandList() = 0;
    virtual std::uint64_t submit(CommandList* list) = 0;
    virtual std::uint64_t signal() = 0;
    virtual std::uint64_t completedValue() = 0;
    virtual double waitIdle(std::uint64_t value) = 0;
    virtual void collectScopeTimes(std::vector<ScopeTime>& out) = 0;
    virtual void retire(std::shared_ptr<Object> object, std::uint64_t value) = 0;
    virtual RetireStats retireStats() = 0;
    virtual bool hasDebugLayer() = 0;
    virtual std::vector<DebugMessage> debugMessages() = 0;
    virtual std::int32_t removedReason() = 0;
    virtual bool removeDevice() = 0;

    // The build's back end (Device::create in the factory library).
    static std::unique_ptr<Device> create(Backend backend, const DeviceOptions& options);
};

class Swapchain {
public:
    virtual ~Swapchain() = default;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual bool tearingAvailable() const = 0;
    virtual bool waitFrameLatency(std::uint32_t milliseconds) = 0;
    virtual Texture* backBuffer() = 0;
    // True when nothing was shown (an occluded window).
    virtual bool present(PresentMode mode, PresentTiming timing = {}) = 0;
    virtual PictureShown frameStats(std::uint64_t picture) = 0;
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    virtual DisplayTiming displayTiming() = 0;
    // A presented picture that still waits for its drawing (a device that
    // runs its lists behind the program, DeviceOptions::queued) is shown:
    // at once if its drawing is done, else, with `wait`, once it is. Nothing
    // for the others.
    virtual void showFinished(bool wait) { (void)wait; }

    static std::unique_ptr<Swapchain> create(Device& device, const SwapchainDesc& desc);
};

// The names of the system's graphics adapters.
std::vector<std::string> listAdapters();

// The back end built into this program (Direct3D 12 on Windows, the CPU
// reference device elsewhere).
Backend builtInBackend();

// The CPU device's drawing threads as VARNEL_DEVICE_THREADS's text asks for
// them: count 0 when it is unset or empty (the processor count, at most 16),
// else its count of 1 to 16 in decimal digits; any other text is not valid.
// A run reads it before it loads anything, so that a bad value is refused
// first.
inline constexpr unsigned kMostDeviceThreads = 16;
struct DeviceThreadsAsked {
    bool valid = true;
    unsigned count = 0;
};
DeviceThreadsAsked deviceThreadsAsked(const char* text);

} // namespace varnel::rhi

namespace varnel::render {
// Waits until the device has run everything submitted so far.
double waitDeviceIdle(rhi::Device& device);
} // namespace varnel::render
