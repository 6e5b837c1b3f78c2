/*
 * Declares a device that owns another one and answers most calls with that device's own result.
 * createCommandList and submit do more: the first hands out a counting list, the second takes it
 * back and files its counts for takeSubmissions. Buffers, textures and pipelines come straight
 * from the inner device, so its lists can use them without unwrapping. Command lists are wrapped,
 * so one made here must also be submitted here.
 */
#pragma once
// A device over another device that counts what each submitted command list
// copies out of buffers (into buffers and textures) and which thread
// submitted it, safe against every thread that uses the device at once.
// Everything else is passed to the device beneath unchanged, so the
// pictures are the ones that device draws.

#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnel::test {

class CopyCountingDevice final : public rhi::Device {
public:
    // One submitted list's copies: their bytes together, the largest and
    // the last of them (0 when it copied nothing) and how many.
    struct Submission {
        // The thread that called submit.
        std::thread::id thread;
        std::uint64_t bytes = 0;
        std::uint64_t largestCopy = 0;
        // The last in the order of recording, which may also be the largest.
        std::uint64_t lastCopy = 0;
        std::uint32_t copies = 0;
    };

    // Takes ownership of the inner device, which must not be null: the calls below use it without
    // a check.
    explicit CopyCountingDevice(std::unique_ptr<rhi::Device> inner);
    ~CopyCountingDevice() override;

    // The lists submitted since the last call, in the order submitted.
    std::vector<Submission> takeSubmissions();

    // The forwarding calls take no lock of their own, so using them from several threads rests on
    // what the inner device allows.
    rhi::Backend backend() const override { return inner_->backend(); }
    const rhi::DeviceFeatures& features() const override { return inner_->features(); }
    std::string adapterName() override { return inner_->adapterName(); }
    rhi::MemoryInfo memoryInfo() override { return inner_->memoryInfo(); }
    bool supportsFormat(rhi::Format format, std::uint32_t bits) override {
        return inner_->supportsFormat(format, bits);
    }
    // Data given at creation goes straight to the inner device and does not enter the counts,
    // which cover only copies recorded in command lists.
    std::shared_ptr<rhi::Buffer> createBuffer(const rhi::BufferDesc& desc, const void* data,
                                              std::uint64_t bytes) override {
        return inner_->createBuffer(desc, data, bytes);
    }
    std::shared_ptr<rhi::Texture> createTexture(const rhi::TextureDesc& desc) override {
        return inner_->createTexture(desc);
    }
    std::uint64_t textureBytes(const rhi::TextureDesc& desc) override { return inner_->textureBytes(desc); }
    std::shared_ptr<rhi::DescriptorSet> createDescriptorSet(std::uint32_t entries, const char* label) override {
        return inner_->createDescriptorSet(entries, label);
    }
    std::shared_ptr<rhi::TimestampSet> createTimestamps(std::uint32_t queries) override {
        return inner_->createTimestamps(queries);
    }
    std::shared_ptr<rhi::AccelStruct> createBlas(const rhi::BlasDesc& desc) override {
        return inner_->createBlas(desc);
    }
    std::shared_ptr<rhi::AccelStruct> createTlas(const rhi::TlasDesc& desc) override {
        return inner_->createTlas(desc);
    }
    std::shared_ptr<rhi::AccelStruct> createCompactedBlas(rhi::AccelStruct& source) override {
        return inner_->createCompactedBlas(source);
    }
    rhi::TemporalUpscaler* createUpscaler(bool dlss, std::string& note) override {
        return inner_->createUpscaler(dlss, note);
    }
    void readTimestamps(rhi::TimestampSet& set, std::uint32_t first, std::uint32_t count, std::uint64_t* out) override {
        inner_->readTimestamps(set, first, count, out);
    }
    rhi::CopyLayout copyLayout(rhi::Format format, std::uint32_t width, std::uint32_t height,
                               std::uint64_t offset) override {
        return inner_->copyLayout(format, width, height, offset);
    }
    void copyLayoutChain(rhi::Format format, std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                         std::uint64_t offset, rhi::CopyLayout* out) override {
        inner_->copyLayoutChain(format, width, height, levels, offset, out);
    }
    std::shared_ptr<rhi::Pipeline> computePipeline(const rhi::LayoutDesc& layout,
                                                   const rhi::ShaderCode& code) override {
        return inner_->computePipeline(layout, code);
    }
    std::shared_ptr<rhi::Pipeline> graphicsPipeline(const rhi::GraphicsPipelineDesc& desc) override {
        return inner_->graphicsPipeline(desc);
    }
    std::shared_ptr<rhi::IndirectSignature> indirectSignature(const rhi::LayoutDesc& layout, std::uint8_t reg,
                                                              std::uint32_t constantCount) override {
        return inner_->indirectSignature(layout, reg, constantCount);
    }
    // The device keeps ownership of the returned list. The pointer is the caller's to use until
    // submit; after that the same wrapper may be handed to someone else.
    rhi::CommandList* createCommandList() override;
    // Returns the inner device's own value, so it can be compared with completedValue and given to
    // waitIdle, which go to the same device.
    std::uint64_t submit(rhi::CommandList* list) override;
    std::uint64_t signal() override { return inner_->signal(); }
    std::uint64_t completedValue() override { return inner_->completedValue(); }
    double waitIdle(std::uint64_t value) override { return inner_->waitIdle(value); }
    void collectScopeTimes(std::vector<rhi::ScopeTime>& out) override { inner_->collectScopeTimes(out); }
    // The reference is moved on, so this wrapper does not keep the object alive.
    void retire(std::shared_ptr<rhi::Object> object, std::uint64_t value) override {
        inner_->retire(std::move(object), value);
    }
    rhi::RetireStats retireStats() override { return inner_->retireStats(); }
    bool hasDebugLayer() override { return inner_->hasDebugLayer(); }
    std::vector<rhi::DebugMessage> debugMessages() override { return inner_->debugMessages(); }
    std::int32_t removedReason() override { return inner_->removedReason(); }
    bool removeDevice() override { return inner_->removeDevice(); }

private:
    // Only declared here; its definition is in the source file, which is why the destructor has to
    // be defined there too.
    class List;
    // Declared before the wrappers and so destroyed after them, as members go in reverse order.
    std::unique_ptr<rhi::Device> inner_;
    // Guards the three containers below.
    std::mutex mutex_;
    // Each wrapper made so far. Their number is the largest count of lists that were open at once,
    // not the count of submissions.
    std::vector<std::unique_ptr<List>> lists_;
    // Wrappers with no inner list, ready for reuse; the pointers are borrowed from lists_.
    std::vector<List*> free_;
    // Grows with each submit until takeSubmissions empties it.
    std::vector<Submission> submissions_;
};

} // namespace varnel::test
