#include "support/recording_device.hpp"

#include "rhi/formats.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace varnel::test {

namespace {

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

const char* nameOr(const char* name) { return name != nullptr ? name : "?"; }

class RecordedBuffer final : public rhi::Buffer {
public:
    explicit RecordedBuffer(const rhi::BufferDesc& desc) {
        desc_ = desc;
        name_ = nameOr(desc.name);
        desc_.name = name_.c_str();
        if (desc.memory != rhi::MemoryKind::Gpu) {
            memory_.assign(static_cast<std::size_t>(desc.size), 0);
            mapped_ = memory_.data();
        }
    }

private:
    std::string name_;
    std::vector<std::uint8_t> memory_;
};

class RecordedTexture final : public rhi::Texture {
public:
    explicit RecordedTexture(const rhi::TextureDesc& desc) { desc_ = desc; }
    std::uint64_t textureBytes() override { return rhi::textureBytesOf(desc_); }
};

class RecordedSet final : public rhi::DescriptorSet {
public:
    RecordedSet(std::vector<std::string>& log, std::uint32_t base, std::uint32_t count)
        : log_(log), base_(base), count_(count) {}
    void set(std::uint32_t index, rhi::Texture* texture, const std::int8_t& mip, bool storage) override {
        log_.push_back(text("set.set %u %s mip=%d storage=%d", index,
                            texture != nullptr ? nameOr(texture->desc().name) : "(none)", mip, storage ? 1 : 0));
    }
    void setBuffer(std::uint32_t index, rhi::Buffer* buffer, std::uint32_t elements, std::uint32_t stride,
                   bool unordered) override {
        log_.push_back(text("set.setBuffer %u %s elements=%u stride=%u unordered=%d", index,
                            buffer != nullptr ? nameOr(buffer->desc().name) : "(none)", elements, stride,
                            unordered ? 1 : 0));
    }
    void setAccel(std::uint32_t index, rhi::AccelStruct* structure) override {
        log_.push_back(text("set.setAccel %u %s", index, structure != nullptr ? "structure" : "(none)"));
    }
    std::uint32_t baseIndex() const override { return base_; }
    std::uint32_t count() const { return count_; }

private:
    std::vector<std::string>& log_;
    std::uint32_t base_, count_;
};

class RecordedAccel final : public rhi::AccelStruct {
public:
    RecordedAccel(std::uint64_t address, std::uint64_t result, std::uint64_t compacted)
        : address_(address), result_(result), compacted_(compacted) {}
    std::uint64_t gpuAddress() const override { return address_; }
    std::uint64_t resultBytes() const override { return result_; }
    std::uint64_t scratchBytes() const override { return result_; }
    std::uint64_t compactedSize() const override { return compacted_; }

private:
    std::uint64_t address_, result_, compacted_;
};

class RecordedTimestamps final : public rhi::TimestampSet {};
class RecordedPipeline final : public rhi::Pipeline {};
class RecordedSignature final : public rhi::IndirectSignature {};

} // namespace

class RecordingDevice::List final : public rhi::CommandList {
public:
    List(std::vector<std::string>& log, RecordingDevice& device) : log_(log), device_(device) {}
    void use(rhi::Texture& t, std::uint32_t bits, std::int32_t sub) override {
        add(text("use %s 0x%X %d", nameOr(t.desc().name), bits, sub));
    }
    void useBuffer(rhi::Buffer& b, std::uint32_t bits) override {
        add(text("useBuffer %s 0x%X", nameOr(b.desc().name), bits));
    }
    void uavBarrier(rhi::Buffer* b) override {
        add(text("uavBarrier %s", b != nullptr ? nameOr(b->desc().name) : "(all)"));
    }
    void setLayout(const rhi::LayoutDesc& l) override { add("setLayout " + describe(l)); }
    void setPipeline(rhi::Pipeline&) override { add("setPipeline"); }
    void setConstants(std::uint8_t reg, const std::uint32_t* values, std::uint32_t count,
                      std::uint32_t offset) override {
        std::string line = text("setConstants b%u count=%u offset=%u", reg, count, offset);
        for (std::uint32_t i = 0; i < count; ++i) line += text(" %08x", values[i]);
        add(line);
    }
    void setBuffer(std::uint8_t reg, rhi::Buffer* b, std::uint64_t offset, std::uint8_t kind) override {
        add(text("setBuffer %u %s offset=%llu kind=%u", reg, b != nullptr ? nameOr(b->desc().name) : "(none)",
                 static_cast<unsigned long long>(offset), kind));
    }
    void setTargets(const rhi::Targets& t) override {
        std::string line = "setTargets";
        for (const auto& c : t.colour)
            if (c.texture != nullptr)
                line += text(" %s load=%u (%g %g %g %g)", nameOr(c.texture->desc().name), c.load,
                             static_cast<double>(c.clear[0]), static_cast<double>(c.clear[1]),
                             static_cast<double>(c.clear[2]), static_cast<double>(c.clear[3]));
        if (t.depth.texture != nullptr)
            line += text(" depth %s load=%u %g %u", nameOr(t.depth.texture->desc().name), t.depth.load,
                         static_cast<double>(t.depth.clearDepth), t.depth.clearStencil);
        add(line);
    }
    void endTargets() override { add("endTargets"); }
    void clearColour(rhi::Texture& t, const float c[4]) override {
        add(text("clearColour %s %g %g %g %g", nameOr(t.desc().name), static_cast<double>(c[0]),
                 static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3])));
    }
    void clearDepth(rhi::Texture& t, float depth, std::uint8_t stencil) override {
        add(text("clearDepth %s %g %u", nameOr(t.desc().name), static_cast<double>(depth), stencil));
    }
    void setViewport(float x, float y, float w, float h, float mn, float mx) override {
        add(text("setViewport %g %g %g %g %g %g", static_cast<double>(x), static_cast<double>(y),
                 static_cast<double>(w), static_cast<double>(h), static_cast<double>(mn), static_cast<double>(mx)));
    }
    void setScissor(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
        add(text("setScissor %d %d %d %d", l, t, r, b));
    }
    void setStencilRef(std::uint8_t v) override { add(text("setStencilRef %u", v)); }
    void setBlendFactor(float f) override { add(text("setBlendFactor %g", static_cast<double>(f))); }
    void setVertexBuffers(std::uint32_t first, const rhi::VertexBufferBinding* b, std::uint32_t count) override {
        std::string line = text("setVertexBuffers %u", first);
        for (std::uint32_t i = 0; i < count; ++i)
            line += text(" %s offset=%llu size=%u stride=%u",
                         b[i].buffer != nullptr ? nameOr(b[i].buffer->desc().name) : "(none)",
                         static_cast<unsigned long long>(b[i].offset), b[i].size, b[i].stride);
        add(line);
    }
    void setIndexBuffer(rhi::Buffer& b, std::uint64_t offset, std::uint32_t size) override {
        add(text("setIndexBuffer %s offset=%llu size=%u", nameOr(b.desc().name),
                 static_cast<unsigned long long>(offset), size));
    }
    void drawIndexed(std::uint32_t n, std::uint32_t first, std::int32_t base, std::uint32_t instances,
                     std::uint32_t firstInstance) override {
        add(text("drawIndexed %u %u %d %u %u", n, first, base, instances, firstInstance));
    }
    void draw(std::uint32_t n, std::uint32_t first, std::uint32_t instances, std::uint32_t firstInstance) override {
        add(text("draw %u %u %u %u", n, first, instances, firstInstance));
    }
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override {
        add(text("dispatch %u %u %u", x, y, z));
    }
    void buildAccel(rhi::AccelStruct&, bool update) override { add(text("buildAccel update=%d", update ? 1 : 0)); }
    void accelBarrier(rhi::AccelStruct&) override { add("accelBarrier"); }
    void queryCompactedSize(rhi::AccelStruct&) override { add("queryCompactedSize"); }
    void compactAccel(rhi::AccelStruct&, rhi::AccelStruct&) override { add("compactAccel"); }
    void executeIndirect(rhi::IndirectSignature&, std::uint32_t maxCount, rhi::Buffer& args,
                         std::uint64_t offset) override {
        add(text("executeIndirect %u %s offset=%llu", maxCount, nameOr(args.desc().name),
                 static_cast<unsigned long long>(offset)));
    }
    void copyBuffer(rhi::Buffer& d, std::uint64_t dOffset, rhi::Buffer& s, std::uint64_t sOffset,
                    std::uint64_t bytes) override {
        device_.countUpload(bytes);
        add(text("copyBuffer %s %llu %s %llu %llu", nameOr(d.desc().name), static_cast<unsigned long long>(dOffset),
                 nameOr(s.desc().name), static_cast<unsigned long long>(sOffset),
                 static_cast<unsigned long long>(bytes)));
    }
    void copyBufferToTexture(rhi::Texture& d, std::uint32_t mip, rhi::Buffer& s, const rhi::CopyLayout& l,
                             std::uint32_t x, std::uint32_t y) override {
        device_.countUpload(l.bytes);
        add(text("copyBufferToTexture %s mip=%u %s offset=%llu pitch=%u %ux%u at %u %u", nameOr(d.desc().name), mip,
                 nameOr(s.desc().name), static_cast<unsigned long long>(l.offset), l.rowPitch, l.width, l.height, x,
                 y));
    }
    void copyTexture(rhi::Texture& d, std::uint32_t x, std::uint32_t y, rhi::Texture& s,
                     const rhi::CopyRect* r) override {
        add(text("copyTexture %s at %u %u %s", nameOr(d.desc().name), x, y, nameOr(s.desc().name)) +
            (r != nullptr ? text(" (%u %u %u %u)", r->left, r->top, r->right, r->bottom) : std::string()));
    }
    void copyTextureToBuffer(rhi::Buffer& d, const rhi::CopyLayout& l, rhi::Texture& s, std::uint32_t mip) override {
        add(text("copyTextureToBuffer %s offset=%llu pitch=%u %s mip=%u", nameOr(d.desc().name),
                 static_cast<unsigned long long>(l.offset), l.rowPitch, nameOr(s.desc().name), mip));
    }
    void writeTimestamp(rhi::TimestampSet&, std::uint32_t index) override { add(text("writeTimestamp %u", index)); }
    void resolveTimestamps(rhi::TimestampSet&, std::uint32_t first, std::uint32_t count) override {
        add(text("resolveTimestamps %u %u", first, count));
    }
    void beginScope(const char* name) override { add(text("beginScope %s", nameOr(name))); }
    void endScope() override { add("endScope"); }

private:
    void add(std::string line) { log_.push_back("list." + std::move(line)); }
    std::vector<std::string>& log_;
    RecordingDevice& device_;
};

RecordingDevice::RecordingDevice() { featureSet.timestampFrequency = 1000000000ull; }
RecordingDevice::~RecordingDevice() = default;

std::vector<std::string> RecordingDevice::calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

std::string RecordingDevice::describe(const rhi::BufferDesc& d) {
    return text("{size=%llu memory=%u usage=0x%X initial=0x%X name=%s}", static_cast<unsigned long long>(d.size),
                static_cast<unsigned>(d.memory), d.usage, d.initialUse, nameOr(d.name));
}

std::string RecordingDevice::describe(const rhi::TextureDesc& d) {
    return text("{format=%u %ux%u mips=%u usage=0x%X initial=0x%X name=%s}", static_cast<unsigned>(d.format), d.width,
                d.height, d.mips, d.usage, d.initialUse, nameOr(d.name));
}

std::string RecordingDevice::describe(const rhi::LayoutDesc& d) {
    std::string out = text("{%s ia=%u", nameOr(d.name), d.inputAssembler);
    for (std::uint32_t i = 0; i < d.count && i < rhi::kMaxLayoutEntries; ++i)
        out += text(" %u:%u:%u:%u", static_cast<unsigned>(d.entries[i].kind), d.entries[i].reg, d.entries[i].count,
                    d.entries[i].visibility);
    return out + "}";
}

std::string RecordingDevice::describe(const rhi::GraphicsPipelineDesc& d) {
    std::string out =
        text("{vs=%s ps=%s layout=%s colour=%u,%u,%u,%u depth=%u test=%u write=%u compare=%u "
             "stencil=%u cull=%u}",
             nameOr(d.vs.name), nameOr(d.ps.name), d.layout != nullptr ? nameOr(d.layout->name) : "(none)",
             static_cast<unsigned>(d.colourFormats[0]), static_cast<unsigned>(d.colourFormats[1]),
             static_cast<unsigned>(d.colourFormats[2]), static_cast<unsigned>(d.colourFormats[3]),
             static_cast<unsigned>(d.depthFormat), d.depthTest, d.depthWrite, static_cast<unsigned>(d.depthCompare),
             d.stencilTest, static_cast<unsigned>(d.cull));
    return out;
}

std::string RecordingDevice::adapterName() {
    log.push_back("adapterName");
    return "recording device";
}

rhi::MemoryInfo RecordingDevice::memoryInfo() {
    log.push_back("memoryInfo");
    return {};
}

bool RecordingDevice::supportsFormat(rhi::Format format, std::uint32_t bits) {
    log.push_back(text("supportsFormat %u 0x%X", static_cast<unsigned>(format), bits));
    return (bits & ~formatBits) == 0;
}

std::shared_ptr<rhi::Buffer> RecordingDevice::createBuffer(const rhi::BufferDesc& desc, const void* data,
                                                           std::uint64_t bytes) {
    log.push_back("createBuffer " + describe(desc) + text(" data=%llu", static_cast<unsigned long long>(bytes)));
    if (data != nullptr) countUpload(bytes);
    auto b = std::make_shared<RecordedBuffer>(desc);
    if (b->mapped() != nullptr && data != nullptr)
        std::memcpy(b->mapped(), data, static_cast<std::size_t>(bytes < desc.size ? bytes : desc.size));
    return b;
}

std::shared_ptr<rhi::Texture> RecordingDevice::createTexture(const rhi::TextureDesc& desc) {
    log.push_back("createTexture " + describe(desc));
    return std::make_shared<RecordedTexture>(desc);
}

std::uint64_t RecordingDevice::textureBytes(const rhi::TextureDesc& desc) {
    log.push_back("textureBytes " + describe(desc));
    return rhi::textureBytesOf(desc);
}

std::shared_ptr<rhi::DescriptorSet> RecordingDevice::createDescriptorSet(std::uint32_t entries, const char* label) {
    log.push_back(text("createDescriptorSet %u %s", entries, nameOr(label)));
    const std::uint32_t base = heapNext_;
    heapNext_ += entries;
    return std::make_shared<RecordedSet>(log, base, entries);
}

std::shared_ptr<rhi::TimestampSet> RecordingDevice::createTimestamps(std::uint32_t queries) {
    log.push_back(text("createTimestamps %u", queries));
    return std::make_shared<RecordedTimestamps>();
}

// Structures exist only where the test gives the device ray tracing; their
// addresses count up in 64 KiB steps from 0x10000.
std::shared_ptr<rhi::AccelStruct> RecordingDevice::createBlas(const rhi::BlasDesc& desc) {
    std::string line = text("createBlas geometries=%u update=%u compaction=%u", desc.geometryCount, desc.allowUpdate,
                            desc.allowCompaction);
    for (std::uint32_t i = 0; i < desc.geometryCount; ++i) {
        const rhi::BlasGeometry& g = desc.geometries[i];
        line += text(" [%s %u x %u at %llu, %s %u at %llu, opaque=%u]",
                     g.vertices != nullptr ? nameOr(g.vertices->desc().name) : "(none)", g.vertexCount, g.vertexStride,
                     static_cast<unsigned long long>(g.vertexOffset),
                     g.indices != nullptr ? nameOr(g.indices->desc().name) : "(none)", g.indexCount,
                     static_cast<unsigned long long>(g.indexOffset), g.opaque);
    }
    log.push_back(line);
    if (!featureSet.rayTracing) return nullptr;
    return std::make_shared<RecordedAccel>(0x10000ull * ++accelNext_, blasResultBytes, blasCompactedBytes);
}

std::shared_ptr<rhi::AccelStruct> RecordingDevice::createTlas(const rhi::TlasDesc& desc) {
    log.push_back(text("createTlas instances=%u bottom=%u update=%u", desc.instanceCount, desc.bottomLevelCount,
                       desc.allowUpdate));
    if (!featureSet.rayTracing) return nullptr;
    return std::make_shared<RecordedAccel>(0x10000ull * ++accelNext_, 64ull * desc.instanceCount, 0);
}

std::shared_ptr<rhi::AccelStruct> RecordingDevice::createCompactedBlas(rhi::AccelStruct& source) {
    log.push_back(text("createCompactedBlas %llu", static_cast<unsigned long long>(source.compactedSize())));
    if (!featureSet.rayTracing) return nullptr;
    return std::make_shared<RecordedAccel>(0x10000ull * ++accelNext_, source.compactedSize(), 0);
}

rhi::TemporalUpscaler* RecordingDevice::createUpscaler(bool dlss, std::string& note) {
    log.push_back(text("createUpscaler dlss=%d", dlss ? 1 : 0));
    if (upscaler == nullptr) note = "none on the recording device";
    return upscaler;
}

void RecordingDevice::readTimestamps(rhi::TimestampSet&, std::uint32_t first, std::uint32_t count, std::uint64_t* out) {
    log.push_back(text("readTimestamps %u %u", first, count));
    for (std::uint32_t i = 0; i < count; ++i) out[i] = 0;
}

void RecordingDevice::countUpload(std::uint64_t bytes) {
    if (uploadThread == std::thread::id{} || uploadThread == std::this_thread::get_id()) uploadedBytes += bytes;
}

rhi::CopyLayout RecordingDevice::copyLayout(rhi::Format format, std::uint32_t width, std::uint32_t height,
                                            std::uint64_t offset) {
    log.push_back(text("copyLayout %u %ux%u %llu", static_cast<unsigned>(format), width, height,
                       static_cast<unsigned long long>(offset)));
    return rhi::copyLayoutOf(format, width, height, offset);
}

void RecordingDevice::copyLayoutChain(rhi::Format format, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t levels, std::uint64_t offset, rhi::CopyLayout* out) {
    log.push_back(text("copyLayoutChain %u %ux%u levels=%u %llu", static_cast<unsigned>(format), width, height, levels,
                       static_cast<unsigned long long>(offset)));
    rhi::copyLayoutChainOf(format, width, height, levels, offset, out);
}

std::shared_ptr<rhi::Pipeline> RecordingDevice::computePipeline(const rhi::LayoutDesc& layout,
                                                                const rhi::ShaderCode& code) {
    log.push_back("computePipeline " + describe(layout) + " " + nameOr(code.name));
    return std::make_shared<RecordedPipeline>();
}

std::shared_ptr<rhi::Pipeline> RecordingDevice::graphicsPipeline(const rhi::GraphicsPipelineDesc& desc) {
    log.push_back("graphicsPipeline " + describe(desc));
    pipelines.push_back(desc);
    return std::make_shared<RecordedPipeline>();
}

std::shared_ptr<rhi::IndirectSignature>
RecordingDevice::indirectSignature(const rhi::LayoutDesc& layout, std::uint8_t reg, std::uint32_t constantCount) {
    log.push_back("indirectSignature " + describe(layout) + text(" b%u %u", reg, constantCount));
    return std::make_shared<RecordedSignature>();
}

rhi::CommandList* RecordingDevice::createCommandList() {
    log.push_back("createCommandList");
    if (free_.empty()) {
        lists_.push_back(std::make_unique<List>(log, *this));
        free_.push_back(lists_.back().get());
    }
    List* list = free_.back();
    free_.pop_back();
    return list;
}

std::uint64_t RecordingDevice::submit(rhi::CommandList* list) {
    free_.push_back(static_cast<List*>(list));
    log.push_back(text("submit %llu", static_cast<unsigned long long>(fence_ + 1)));
    return ++fence_;
}

std::uint64_t RecordingDevice::signal() {
    log.push_back(text("signal %llu", static_cast<unsigned long long>(fence_ + 1)));
    return ++fence_;
}

double RecordingDevice::waitIdle(std::uint64_t value) {
    log.push_back(text("waitIdle %llu", static_cast<unsigned long long>(value)));
    return 0.0;
}

void RecordingDevice::collectScopeTimes(std::vector<rhi::ScopeTime>&) { log.push_back("collectScopeTimes"); }

void RecordingDevice::retire(std::shared_ptr<rhi::Object> object, std::uint64_t value) {
    log.push_back(text("retire kind=%u %llu", object ? static_cast<unsigned>(object->kind()) : 255u,
                       static_cast<unsigned long long>(value)));
}

bool RecordingDevice::removeDevice() {
    log.push_back("removeDevice");
    return false;
}

} // namespace varnel::test
