/*
 * Compresses lists of texture levels to BC7 blocks on a graphics device and returns one byte
 * vector per level, in input order. The device and pipeline are made on the first encode and kept
 * until they are released. Levels are grouped into runs that alternate between two slots, each
 * with its own upload, block and readback buffers, so one run can be copied out while the next is
 * in progress. A mutex covers encoding and releasing, since both change the same device, pipeline
 * and slots. The first failure is stored, and later encodes throw it again without touching the
 * device.
 */
#include "render/compress/device_texture_encoder.hpp"

#include "render/compress/texture_compression.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace varnel::render {

namespace {

using namespace bc7;

// Partial blocks at the right and bottom edges count as whole ones: a 5 x 3 level gives 2 * 1 = 2
// blocks. The sizes and offsets in encodeRuns and submitRun both rest on this count, so they must
// keep using the same rounding.
std::uint64_t blocksOf(const SceneTextureLevel& level) {
    return std::uint64_t{(level.width + 3) / 4} * ((level.height + 3) / 4);
}

rhi::LayoutDesc encodeLayout() {
    rhi::LayoutDesc layout;
    layout.name = kBc7EncodeShader;
    layout.count = 1;
    layout.entries[0] = {rhi::LayoutEntryKind::Constants, 0, ConstantCount, 0};
    return layout;
}

std::unique_ptr<rhi::Device> runBackendDevice(const rhi::DeviceOptions& options) {
    return rhi::Device::create(rhi::builtInBackend(), options);
}

} // namespace

Bc7EncodePipeline::Bc7EncodePipeline(rhi::Device& device) : device(device) {
    // The back end supplies the shader of that name (the CPU device its
    // registered kernel).
    pipeline = device.computePipeline(encodeLayout(), rhi::shaderByName(kBc7EncodeShader));
}

DeviceTextureEncoder::DeviceTextureEncoder(std::string adapter)
    : DeviceTextureEncoder(std::move(adapter), runBackendDevice) {}

// Only stores the adapter name and the device maker; no device exists until encode calls the
// maker.
DeviceTextureEncoder::DeviceTextureEncoder(std::string adapter, DeviceMaker makeDevice)
    : adapter_(std::move(adapter)), makeDevice_(std::move(makeDevice)) {}

DeviceTextureEncoder::~DeviceTextureEncoder() {
    try {
        release();
    } catch (...) {
        // A device that fails while it is torn down leaves nothing to keep.
    }
}

// Hands each slot's resources and the pipeline to the device for retirement under one freshly
// signalled value, since submitted work may still use them. This must come before pipeline_ is
// reset, which would otherwise destroy them directly.
void DeviceTextureEncoder::release() {
    if (pipeline_ && device_) {
        const std::uint64_t value = device_->signal();
        for (Bc7EncodeSlot& slot : pipeline_->slots) {
            if (slot.source) device_->retire(std::move(slot.source), value);
            if (slot.blocks) device_->retire(std::move(slot.blocks), value);
            if (slot.readback) device_->retire(std::move(slot.readback), value);
            if (slot.set) device_->retire(std::move(slot.set), value);
        }
        if (pipeline_->pipeline) device_->retire(std::move(pipeline_->pipeline), value);
    }
    pipeline_.reset();
    if (device_) {
        // The device goes only once it has run everything.
        const std::unique_ptr<rhi::Device> device = std::move(device_);
        // device_ is already null here, so the object no longer refers to the device even if this
        // wait throws; the local owner destroys it on leaving the scope.
        waitDeviceIdle(*device);
    }
}

// Does not clear failure_. Without a stored failure, the next encode finds pipeline_ null and
// builds a new device.
void DeviceTextureEncoder::releaseDevice() {
    const std::lock_guard<std::mutex> lock(mutex_);
    release();
}

std::vector<std::vector<std::uint8_t>> DeviceTextureEncoder::encode(std::span<const SceneTextureLevel* const> levels) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) throw std::runtime_error(*failure_);
    if (!pipeline_) {
        try {
            rhi::DeviceOptions options;
            options.adapter = adapter_;
            device_ = makeDevice_(options);
            if (!device_) throw std::runtime_error("no device was made");
            pipeline_ = std::make_unique<Bc7EncodePipeline>(*device_);
        } catch (const std::exception& e) {
            failure_ = std::string("the encoder's device: ") + e.what();
            // The pipeline was built on the device, so it goes first.
            pipeline_.reset();
            device_.reset();
            throw std::runtime_error(*failure_);
        }
    }
    try {
        return encodeRuns(levels);
    } catch (const std::exception& e) {
        failure_ = std::string("the encoder: ") + e.what();
        throw;
    }
}

// Splits the levels into consecutive runs and keeps at most two outstanding. Run 0 goes to slot 0;
// after run 1 is submitted to slot 1, run 0 is collected; run 2 then reuses slot 0. Collecting in
// submission order is what keeps the output in the order of the input.
std::vector<std::vector<std::uint8_t>>
DeviceTextureEncoder::encodeRuns(std::span<const SceneTextureLevel* const> levels) {
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(levels.size());
    for (Bc7EncodeSlot& slot : pipeline_->slots) slot.pending.clear();
    // Waits for the slot's run, then cuts the readback buffer into levels. The blocks lie back to
    // back in the order submitRun recorded them, so advancing by each level's size finds the next
    // one.
    const auto collect = [&](Bc7EncodeSlot& slot) {
        if (slot.pending.empty()) return;
        device_->waitIdle(slot.fence);
        const std::uint8_t* bytes = slot.readback->mapped();
        std::uint64_t at = 0;
        for (const SceneTextureLevel* level : slot.pending) {
            const std::uint64_t size = blocksOf(*level) * 16;
            out.emplace_back(bytes + at, bytes + at + size);
            at += size;
        }
        slot.pending.clear();
    };
    // Run i goes to slot i mod 2 while the other slot's blocks are copied out.
    std::size_t i = 0;
    std::size_t first = 0;
    while (first < levels.size()) {
        // A run takes its first level whatever its size, so the loop always advances; further
        // levels join only while the total stays within kRunBlocks.
        std::size_t end = first + 1;
        std::uint64_t total = blocksOf(*levels[first]);
        while (end < levels.size() && total + blocksOf(*levels[end]) <= kRunBlocks) total += blocksOf(*levels[end++]);
        Bc7EncodeSlot& slot = pipeline_->slots[i % 2];
        // submitRun overwrites the slot's mapped upload buffer and may replace its buffers, so the
        // slot's previous work must be finished.
        device_->waitIdle(slot.fence);
        submitRun(slot, levels.subspan(first, end - first));
        if (i > 0) collect(pipeline_->slots[(i + 1) % 2]);
        first = end;
        ++i;
    }
    // The loop collects only the run before the one just submitted, so the last run is still
    // pending here.
    if (i > 0) collect(pipeline_->slots[(i - 1) % 2]);
    return out;
}

// Uploads the run's levels, records one dispatch for each level that has blocks, then copies the
// results to the readback buffer. The caller must have waited on the slot's fence and collected
// its earlier results.
void DeviceTextureEncoder::submitRun(Bc7EncodeSlot& slot, std::span<const SceneTextureLevel* const> run) {
    rhi::Device& device = *device_;
    std::uint64_t sum = 0;
    for (const SceneTextureLevel* level : run) {
        if (blocksOf(*level) > kMaxLevelBlocks)
            throw std::invalid_argument(
                "a texture level too large for one dispatch of the BC7 encoder (kMaxLevelBlocks)");
        sum += blocksOf(*level);
    }
    // Buffers only grow, and are reused while the run fits. The old ones are retired together with
    // the descriptor set that refers to them.
    if (sum > slot.capacity) {
        if (slot.source) {
            const std::uint64_t value = device.signal();
            device.retire(std::move(slot.source), value);
            device.retire(std::move(slot.blocks), value);
            device.retire(std::move(slot.readback), value);
            device.retire(std::move(slot.set), value);
        }
        slot.capacity = std::max(sum, kRunBlocks);
        rhi::BufferDesc source;
        // A block covers 16 texels of 4 bytes, hence 64 bytes in and 16 bytes out. Levels with
        // partial blocks need less: 5 x 3 has 15 texels, while its 2 blocks reserve room for 32.
        source.size = slot.capacity * 64;
        source.memory = rhi::MemoryKind::Upload;
        source.usage = rhi::UseShaderRead;
        source.name = "bc7 encode source";
        slot.source = device.createBuffer(source, nullptr, 0);
        rhi::BufferDesc blocks;
        blocks.size = slot.capacity * 16;
        blocks.memory = rhi::MemoryKind::Gpu;
        blocks.usage = rhi::UseStorage | rhi::UseCopySource;
        blocks.initialUse = rhi::UseStorage;
        blocks.name = "bc7 encode blocks";
        slot.blocks = device.createBuffer(blocks, nullptr, 0);
        rhi::BufferDesc readback;
        readback.size = slot.capacity * 16;
        readback.memory = rhi::MemoryKind::Readback;
        readback.usage = rhi::UseCopyDest;
        readback.initialUse = rhi::UseCopyDest;
        readback.name = "bc7 encode readback";
        slot.readback = device.createBuffer(readback, nullptr, 0);
        slot.set = device.createDescriptorSet(2, "bc7 encode");
        // The counts are in 4-byte units: 16 texels per source block and 4 words per encoded
        // block.
        slot.set->setBuffer(0, slot.source.get(), static_cast<std::uint32_t>(slot.capacity * 16), 0, false);
        slot.set->setBuffer(1, slot.blocks.get(), static_cast<std::uint32_t>(slot.capacity * 4), 0, true);
    }

    rhi::CommandList* list = device.createCommandList();
    list->beginScope(kBc7EncodeShader);
    list->useBuffer(*slot.source, rhi::UseShaderRead);
    list->useBuffer(*slot.blocks, rhi::UseStorage);
    const rhi::LayoutDesc layout = encodeLayout();
    list->setLayout(layout);
    list->setPipeline(*pipeline_->pipeline);
    std::uint8_t* source = slot.source->mapped();
    std::uint64_t texelOffset = 0;
    std::uint64_t byteOffset = 0;
    for (const SceneTextureLevel* level : run) {
        const std::uint64_t texels = std::uint64_t{level->width} * level->height;
        // Exactly the level's texels: a short list is padded with zeros.
        const std::uint64_t held = std::min<std::uint64_t>(texels, level->texels.size());
        // For a 4 x 4 level holding 10 texels, this copies 40 bytes and clears 24, so nothing from
        // an earlier run remains in the gap. Texels beyond width * height are ignored.
        if (source != nullptr) {
            std::memcpy(source + texelOffset * 4, level->texels.data(), held * 4);
            std::memset(source + (texelOffset + held) * 4, 0, (texels - held) * 4);
        }
        const std::uint64_t blocks = blocksOf(*level);
        // The source offset is in texels and the output offset in bytes. After a 5 x 3 level at
        // the start of the run, the next has offsets 15 and 32.
        const std::uint32_t constants[ConstantCount] = {slot.set->baseIndex(),
                                                        level->width,
                                                        level->height,
                                                        static_cast<std::uint32_t>(texelOffset),
                                                        static_cast<std::uint32_t>(byteOffset),
                                                        (level->width + 3) / 4,
                                                        static_cast<std::uint32_t>(blocks)};
        list->setConstants(0, constants, ConstantCount, 0);
        // Rounds up so that a last, partly filled group is still dispatched; a level without
        // blocks needs no dispatch.
        if (blocks != 0)
            list->dispatch(static_cast<std::uint32_t>((blocks + kBlocksPerGroup - 1) / kBlocksPerGroup), 1, 1);
        texelOffset += texels;
        byteOffset += blocks * 16;
    }
    // The copy may read the blocks only after the dispatches have written them; afterwards the
    // buffer returns to storage use, the state it was created in.
    list->useBuffer(*slot.blocks, rhi::UseCopySource);
    if (byteOffset != 0) list->copyBuffer(*slot.readback, 0, *slot.blocks, 0, byteOffset);
    list->useBuffer(*slot.blocks, rhi::UseStorage);
    list->endScope();
    try {
        slot.fence = device.submit(list);
    } catch (const rhi::Error&) {
        waitDeviceIdle(device);
        throw;
    }
    // Set only after a successful submit, so collect never reads results for a run that was not
    // submitted. These are plain pointers, so the levels must outlive the collection.
    slot.pending.assign(run.begin(), run.end());
}

} // namespace varnel::render
