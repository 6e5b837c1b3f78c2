/*
 * Hands out wrapper lists that record into the inner device's lists while adding up the bytes
 * copied out of buffers. createCommandList pairs a pooled wrapper with a new inner list and clears
 * its counts; submit files the counts, returns the wrapper to the pool and passes the inner list
 * on. takeSubmissions empties what has been filed. The mutex covers the pool and the filed counts,
 * and is never held during a call on the inner device.
 */
#include "support/copy_counting_device.hpp"

#include <algorithm>
#include <utility>

namespace varnel::test {

// A list over one of the device beneath: every call passed on, the copies
// out of buffers counted as they are recorded.
class CopyCountingDevice::List final : public rhi::CommandList {
public:
    // Set by createCommandList and null while the wrapper is in the pool, so calls may be recorded
    // only between creation and submit.
    rhi::CommandList* inner = nullptr;
    // Changed without a lock while recording, so one list must not be recorded from two threads at
    // once.
    Submission counts;

    void use(rhi::Texture& texture, std::uint32_t bits, std::int32_t subresource) override {
        inner->use(texture, bits, subresource);
    }
    void useBuffer(rhi::Buffer& buffer, std::uint32_t bits) override { inner->useBuffer(buffer, bits); }
    void uavBarrier(rhi::Buffer* buffer) override { inner->uavBarrier(buffer); }
    void setLayout(const rhi::LayoutDesc& layout) override { inner->setLayout(layout); }
    void setPipeline(rhi::Pipeline& pipeline) override { inner->setPipeline(pipeline); }
    void setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                      std::uint32_t offset) override {
        inner->setConstants(reg, values, count, offset);
    }
    void setBuffer(std::uint8_t reg, rhi::Buffer* buffer, std::uint64_t offset, std::uint8_t viewKind) override {
        inner->setBuffer(reg, buffer, offset, viewKind);
    }
    void setTargets(const rhi::Targets& targets) override { inner->setTargets(targets); }
    void endTargets() override { inner->endTargets(); }
    void clearColour(rhi::Texture& texture, const float components[4]) override {
        inner->clearColour(texture, components);
    }
    void clearDepth(rhi::Texture& texture, float depth, std::uint8_t stencil) override {
        inner->clearDepth(texture, depth, stencil);
    }
    void setViewport(float x, float y, float width, float height, float minDepth, float maxDepth) override {
        inner->setViewport(x, y, width, height, minDepth, maxDepth);
    }
    void setScissor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) override {
        inner->setScissor(left, top, right, bottom);
    }
    void setStencilRef(std::uint8_t value) override { inner->setStencilRef(value); }
    void setBlendFactor(float factor) override { inner->setBlendFactor(factor); }
    void setVertexBuffers(std::uint32_t first, const rhi::VertexBufferBinding* bindings, std::uint32_t count) override {
        inner->setVertexBuffers(first, bindings, count);
    }
    void setIndexBuffer(rhi::Buffer& buffer, std::uint64_t offset, std::uint32_t size) override {
        inner->setIndexBuffer(buffer, offset, size);
    }
    void drawIndexed(std::uint32_t indexCount, std::uint32_t firstIndex, std::int32_t baseVertex,
                     std::uint32_t instanceCount, std::uint32_t firstInstance) override {
        inner->drawIndexed(indexCount, firstIndex, baseVertex, instanceCount, firstInstance);
    }
    void drawIndexedWith(const rhi::IndexedDrawWith& d) override { inner->drawIndexedWith(d); }
    void drawIndexedPasses(const rhi::IndexedDrawWith& d, std::uint32_t passWord, const rhi::DrawPass* passes,
                           std::uint32_t count) override {
        inner->drawIndexedPasses(d, passWord, passes, count);
    }
    void draw(std::uint32_t vertexCount, std::uint32_t firstVertex, std::uint32_t instanceCount,
              std::uint32_t firstInstance) override {
        inner->draw(vertexCount, firstVertex, instanceCount, firstInstance);
    }
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override { inner->dispatch(x, y, z); }
    void buildAccel(rhi::AccelStruct& structure, bool update) override { inner->buildAccel(structure, update); }
    void accelBarrier(rhi::AccelStruct& structure) override { inner->accelBarrier(structure); }
    void queryCompactedSize(rhi::AccelStruct& structure) override { inner->queryCompactedSize(structure); }
    void compactAccel(rhi::AccelStruct& destination, rhi::AccelStruct& source) override {
        inner->compactAccel(destination, source);
    }
    void executeIndirect(rhi::IndirectSignature& signature, std::uint32_t maxCount, rhi::Buffer& arguments,
                         std::uint64_t offset) override {
        inner->executeIndirect(signature, maxCount, arguments, offset);
    }
    void copyBuffer(rhi::Buffer& destination, std::uint64_t destinationOffset, rhi::Buffer& source,
                    std::uint64_t sourceOffset, std::uint64_t bytes) override {
        // Counted before the call is passed on, so a copy that throws beneath is still in the
        // counts.
        count(bytes);
        inner->copyBuffer(destination, destinationOffset, source, sourceOffset, bytes);
    }
    void copyBufferToTexture(rhi::Texture& destination, std::uint32_t mip, rhi::Buffer& source,
                             const rhi::CopyLayout& layout, std::uint32_t x, std::uint32_t y) override {
        // The size comes from the layout the caller gives, whatever the texture's own size.
        count(layout.bytes);
        inner->copyBufferToTexture(destination, mip, source, layout, x, y);
    }
    void copyTexture(rhi::Texture& destination, std::uint32_t x, std::uint32_t y, rhi::Texture& source,
                     const rhi::CopyRect* rect) override {
        // Not counted, like the copy into a buffer below: the source is a texture, and only bytes
        // read from buffers are added up.
        inner->copyTexture(destination, x, y, source, rect);
    }
    void copyTextureToBuffer(rhi::Buffer& destination, const rhi::CopyLayout& layout, rhi::Texture& source,
                             std::uint32_t mip) override {
        inner->copyTextureToBuffer(destination, layout, source, mip);
    }
    void writeTimestamp(rhi::TimestampSet& set, std::uint32_t index) override { inner->writeTimestamp(set, index); }
    void resolveTimestamps(rhi::TimestampSet& set, std::uint32_t first, std::uint32_t count) override {
        inner->resolveTimestamps(set, first, count);
    }
    void beginScope(const char* name) override { inner->beginScope(name); }
    void endScope() override { inner->endScope(); }

private:
    // Copies of 256, 1024 and 64 bytes leave bytes at 1344, largestCopy at 1024, lastCopy at 64
    // and copies at 3.
    void count(std::uint64_t bytes) {
        counts.bytes += bytes;
        counts.largestCopy = std::max(counts.largestCopy, bytes);
        counts.lastCopy = bytes;
        ++counts.copies;
    }
};

CopyCountingDevice::CopyCountingDevice(std::unique_ptr<rhi::Device> inner) : inner_(std::move(inner)) {}

// Defined here, where List is complete, because destroying lists_ deletes the wrappers.
CopyCountingDevice::~CopyCountingDevice() = default;

std::vector<CopyCountingDevice::Submission> CopyCountingDevice::takeSubmissions() {
    std::lock_guard lock(mutex_);
    // The swap is made under the lock, so a list filed by another thread at the same time lands
    // either in this result or in the next one, never in both.
    return std::exchange(submissions_, {});
}

rhi::CommandList* CopyCountingDevice::createCommandList() {
    // Made before the lock is taken and before a wrapper leaves the pool: if this throws, the pool
    // is unchanged.
    rhi::CommandList* inner = inner_->createCommandList();
    std::lock_guard lock(mutex_);
    // A new wrapper is made only when none is free. lists_ owns it for the device's whole life and
    // free_ merely points to it; the pointer stays good when lists_ grows, as the wrapper itself
    // does not move.
    if (free_.empty()) {
        lists_.push_back(std::make_unique<List>());
        free_.push_back(lists_.back().get());
    }
    List* list = free_.back();
    free_.pop_back();
    list->inner = inner;
    // A reused wrapper still holds the counts of its last submission, which would otherwise be
    // added to the new ones.
    list->counts = Submission{};
    return list;
}

std::uint64_t CopyCountingDevice::submit(rhi::CommandList* handed) {
    // The cast is unchecked: the list must come from this device's createCommandList and must not
    // have been submitted already, since a second submit would put it into the pool twice.
    auto* list = static_cast<List*>(handed);
    // The counts and the inner list are copied out first, because another thread may take the
    // wrapper and reset it as soon as the lock below is released.
    Submission counts = list->counts;
    // The thread that submits, which need not be the one that recorded.
    counts.thread = std::this_thread::get_id();
    rhi::CommandList* inner = list->inner;
    {
        // The list is free again before the submit below can throw: the
        // device beneath takes its own list back either way.
        std::lock_guard lock(mutex_);
        list->inner = nullptr;
        free_.push_back(list);
        // Filed before the inner submit, so a submission that throws beneath is still reported.
        submissions_.push_back(counts);
    }
    // Called outside the lock, so a slow submit does not hold up threads that create or submit
    // other lists.
    return inner_->submit(inner);
}

} // namespace varnel::test
