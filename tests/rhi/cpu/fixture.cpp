/*
 * Supplies small CPU kernels and a fixture that renders with them and hands the results back as
 * bytes. Constructing a Fixture registers the kernels once per process, then makes the device and
 * a layout with one four-word constant register. From there a test creates targets, builds a
 * pipeline from kernel names, draws a vertex list and reads the texels back. Drawing, clearing and
 * reading each submit their own command list and wait for it, so the results of one step are
 * complete before the next begins.
 */
#include "fixture.hpp"

#include "rhi/formats.hpp"

#include <mutex>

namespace varnel::rhi::cpu::test {

namespace {

// Attribute 0 passes through untransformed, so a test's vertices must already be in the space the
// rasteriser expects.
void vertexKernel(const KernelContext&, const VertexInput& in, VertexOutput& out) {
    out.position[0] = in.attributes[0].x;
    out.position[1] = in.attributes[0].y;
    out.position[2] = in.attributes[0].z;
    out.position[3] = in.attributes[0].w;
    out.varyings[0] = in.attributes[1].x;
    out.varyings[1] = in.attributes[1].y;
    out.varyings[2] = in.attributes[1].z;
    out.varyings[3] = in.attributes[1].w;
}

// "t-prep-vs": the position as "t-vs" takes it, the colour b0[0..3] as its
// prepare read it for the draw.
void prepareConstants(const KernelContext& k, void* state) { k.constants(0, 0, 4, static_cast<std::uint32_t*>(state)); }

void preparedVertexKernel(const KernelContext&, const VertexInput& in, VertexOutput& out) {
    for (std::uint32_t c = 0; c < 4; ++c) out.position[c] = (&in.attributes[0].x)[c];
    // These 16 bytes are the four words prepareConstants stored, so this kernel has to be
    // registered together with that prepare.
    std::memcpy(out.varyings, in.prepared, 16);
}

// "t-prep-ps": the colour b0[0..3] as its prepare read it for the draw
// (-1 where the device prepared nothing).
void preparedPixelKernel(const KernelContext&, PixelBatch& b) {
    float colour[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (b.prepared != nullptr) std::memcpy(colour, b.prepared, 16);
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][c][j] = colour[c];
}

void colourKernel(const KernelContext&, PixelBatch& b) {
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][c][j] = b.varyings[c][j];
}

void constKernel(const KernelContext& k, PixelBatch& b) {
    for (std::uint32_t c = 0; c < 4; ++c) {
        // Read once per batch, since the constant is the same for each pixel in it.
        const float v = k.constantFloat(0, c);
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][c][j] = v;
    }
}

// b0[1..4] in one read: the fourth is past the register's four words.
void constantsKernel(const KernelContext& k, PixelBatch& b) {
    std::uint32_t words[4];
    // With b0 holding 1, 2, 3, 4 as floats, red, green and blue become 2, 3 and 4, and alpha shows
    // what the device returns for a word outside the register.
    k.constants(0, 1, 4, words);
    for (std::uint32_t c = 0; c < 4; ++c) {
        float v;
        // Copies the bits unchanged, because the words already hold floats; a cast would convert
        // the integer value instead.
        std::memcpy(&v, &words[c], 4);
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][c][j] = v;
    }
}

void stencilKernel(const KernelContext&, PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        b.stencilRef[j] = 7;
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = 1.0f;
    }
}

void readKernel(const KernelContext& k, PixelBatch& b) {
    // The index comes from b0[0], so a test can switch what is sampled by changing a constant,
    // without another pipeline.
    const std::uint32_t index = k.constant(0, 0);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const Float4 c = k.sampleLevel(0, index, 0.5f, 0.5f, 0.0f);
        b.colour[0][0][j] = c.x;
        b.colour[0][1][j] = c.y;
        b.colour[0][2][j] = c.z;
        b.colour[0][3][j] = c.w;
    }
}

// "t-root-ps": word 0 of root buffer t3 as the colour's red, the rest 0.
void rootKernel(const KernelContext& k, PixelBatch& b) {
    // Converts the integer's value rather than its bits: a stored word of 5 gives a red of 5.0.
    const auto v = static_cast<float>(k.readWord(3, 0));
    for (std::uint32_t j = 0; j < b.count; ++j) {
        b.colour[0][0][j] = v;
        b.colour[0][1][j] = b.colour[0][2][j] = b.colour[0][3][j] = 0.0f;
    }
}

// "t-cut-ps": "t-ps"'s colour, dropping the pixels whose alpha is under
// 0.5; the pixels the device marks as failing already get -1, left
// unworked as a kernel may leave them.
void cutKernel(const KernelContext&, PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        // Bit j stands for pixel j of the batch: with kept at binary 101, pixel 1 gets -1 while
        // pixels 0 and 2 get their colour.
        const bool kept = (b.kept & (1u << j)) != 0;
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = kept ? b.varyings[c][j] : -1.0f;
        // An alpha of exactly 0.5 survives. The bit is OR-ed in, so discards already marked stay
        // marked.
        if (b.varyings[3][j] < 0.5f) b.discard |= 1u << j;
    }
}

void fillKernel(const KernelContext& k, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // Words are numbered x first, then y, then z, and stay distinct while x and y are below 8.
    // Thread (3, 2, 1) has index 3 + 16 + 64 = 83, so it stores 84 at byte 332. The added 1 keeps
    // word 0 distinguishable from zeroed memory.
    k.storeWord(0, std::uint64_t{x + y * 8 + z * 64} * 4, x + y * 8 + z * 64 + 1);
}

} // namespace

void registerTestKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The size must match the entries filled in below, as the array is handed over whole.
        KernelInfo k[11];
        // Each entry fills just one of the three function slots, the one for its stage: vertex,
        // pixel, compute.
        k[0] = {"t-vs", Stage::Vertex, vertexKernel, nullptr, nullptr, 4, 0};
        k[1] = {"t-ps", Stage::Pixel, nullptr, colourKernel, nullptr, 0, 0};
        k[2] = {"t-const-ps", Stage::Pixel, nullptr, constKernel, nullptr, 0, 0};
        // The flag goes with what the kernel does, here writing stencilRef; storing words and
        // discarding have flags of their own below.
        k[3] = {"t-stencil-ps", Stage::Pixel, nullptr, stencilKernel, nullptr, 0, KernelWritesStencil};
        k[4] = {"t-read-ps", Stage::Pixel, nullptr, readKernel, nullptr, 0, 0};
        k[5] = {"t-fill-cs", Stage::Compute, nullptr, nullptr, fillKernel, 0, KernelWritesStorage};
        k[6] = {"t-consts-ps", Stage::Pixel, nullptr, constantsKernel, nullptr, 0, 0};
        k[7] = {"t-prep-vs", Stage::Vertex, preparedVertexKernel, nullptr, nullptr, 4, 0, prepareConstants};
        k[8] = {"t-root-ps", Stage::Pixel, nullptr, rootKernel, nullptr, 0, 0};
        k[9] = {"t-cut-ps", Stage::Pixel, nullptr, cutKernel, nullptr, 0, KernelDiscards};
        k[10] = {"t-prep-ps", Stage::Pixel, nullptr, preparedPixelKernel, nullptr, 0, 0, prepareConstants};
        registerKernels(k);
    });
}

Fixture::Fixture(unsigned threads, DeviceOptions options) {
    // Registration comes first so that the names exist by the time pipeline() looks them up.
    registerTestKernels();
    device = makeDevice(options, threads);
    layout.name = "test";
    layout.count = 1;
    layout.inputAssembler = 1;
    layout.entries[0] = {LayoutEntryKind::Constants, 0, 4, 0};
    // The order here gives the index the vertex kernels use. The colour starts at byte 16, just
    // after the four position floats, so Vertex must keep that arrangement.
    attributes_[0] = {"POSITION", 0, AttributeFormat::Float4, 0, 0, 0};
    attributes_[1] = {"COLOR", 0, AttributeFormat::Float4, 0, 16, 0};
}

std::shared_ptr<Buffer> Fixture::upload(const void* data, std::uint64_t bytes, const char* name) {
    BufferDesc d;
    d.size = bytes;
    d.memory = MemoryKind::Upload;
    d.name = name;
    return device->createBuffer(d, data, bytes);
}

std::shared_ptr<Texture> Fixture::target(Format format, std::uint32_t w, std::uint32_t h, const char* name) {
    TextureDesc d;
    d.format = format;
    d.width = w;
    d.height = h;
    // The copy and shader uses are what let read() copy the texture out and a kernel such as
    // "t-read-ps" sample it.
    d.usage = (formatBlock(format).depth != 0 ? UseDepthWrite : UseRenderTarget) | UseCopySource | UseShaderRead;
    d.initialUse = formatBlock(format).depth != 0 ? UseDepthWrite : UseRenderTarget;
    d.name = name;
    return device->createTexture(d);
}

GraphicsPipelineDesc Fixture::pipeline(const char* ps, Format colour, Format depth) {
    GraphicsPipelineDesc d;
    // Held by pointer, so the description must not outlive the fixture, and a later change to
    // layout shows through it.
    d.layout = &layout;
    d.vs = kernelCode("t-vs");
    d.ps = kernelCode(ps);
    d.attributes = attributes_;
    d.attributeCount = 2;
    d.colourFormats[0] = colour;
    d.depthFormat = depth;
    return d;
}

void Fixture::draw(Texture* colour, Texture* depth, const GraphicsPipelineDesc& desc,
                   const std::vector<Vertex>& vertices, const std::function<void(CommandList&)>& before) {
    auto pso = device->graphicsPipeline(desc);
    auto vb = upload(vertices.data(), vertices.size() * sizeof(Vertex));
    CommandList* list = device->createCommandList();
    Targets t;
    if (colour != nullptr) t.colour[0].texture = colour;
    t.depth.texture = depth;
    list->setTargets(t);
    // The viewport and scissor cover the whole target. A depth-only draw takes its size from the
    // depth texture, so at least one of the two must be given.
    Texture* sized = colour != nullptr ? colour : depth;
    list->setViewport(0, 0, static_cast<float>(sized->desc().width), static_cast<float>(sized->desc().height), 0, 1);
    list->setScissor(0, 0, static_cast<std::int32_t>(sized->desc().width),
                     static_cast<std::int32_t>(sized->desc().height));
    list->setPipeline(*pso);
    const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)),
                                      sizeof(Vertex)};
    list->setVertexBuffers(0, &binding, 1);
    // Runs after the pipeline and vertex buffer are set and just before the draw, so the hook can
    // bind constants or override state set above.
    if (before) before(*list);
    list->draw(static_cast<std::uint32_t>(vertices.size()), 0, 1, 0);
    // The vertex buffer and pipeline are held by locals, so the wait keeps them alive until the
    // device has finished with them.
    device->waitIdle(device->submit(list));
}

void Fixture::draw(const std::vector<Texture*>& colours, Texture* depth, const GraphicsPipelineDesc& desc,
                   const std::vector<Vertex>& vertices) {
    auto pso = device->graphicsPipeline(desc);
    auto vb = upload(vertices.data(), vertices.size() * sizeof(Vertex));
    CommandList* list = device->createCommandList();
    Targets t;
    // Colours beyond the fourth are ignored.
    for (std::size_t k = 0; k < colours.size() && k < 4; ++k) t.colour[k].texture = colours[k];
    t.depth.texture = depth;
    list->setTargets(t);
    // The first colour sets the size for the whole draw, so the list must not be empty and its
    // first entry must not be null.
    const TextureDesc& sized = colours.front()->desc();
    list->setViewport(0, 0, static_cast<float>(sized.width), static_cast<float>(sized.height), 0, 1);
    list->setScissor(0, 0, static_cast<std::int32_t>(sized.width), static_cast<std::int32_t>(sized.height));
    list->setPipeline(*pso);
    const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)),
                                      sizeof(Vertex)};
    list->setVertexBuffers(0, &binding, 1);
    list->draw(static_cast<std::uint32_t>(vertices.size()), 0, 1, 0);
    device->waitIdle(device->submit(list));
}

std::vector<std::uint8_t> Fixture::read(Texture& texture) {
    const TextureDesc& d = texture.desc();
    const CopyLayout layout = device->copyLayout(d.format, d.width, d.height, 0);
    BufferDesc bd;
    // The copied texels begin at layout.offset, so the buffer needs room for that as well as the
    // data.
    bd.size = layout.offset + layout.bytes;
    bd.memory = MemoryKind::Readback;
    auto readBack = device->createBuffer(bd, nullptr, 0);
    CommandList* list = device->createCommandList();
    list->use(texture, UseCopySource, -1);
    list->copyTextureToBuffer(*readBack, layout, texture, 0);
    // Returns the texture to its starting use, so that later draws and reads find it as they
    // expect.
    list->use(texture, d.initialUse, -1);
    device->waitIdle(device->submit(list));
    const std::size_t row = std::size_t{d.width} * formatBlock(d.format).bytes;
    std::vector<std::uint8_t> out(row * d.height);
    // Buffer rows lie rowPitch apart, which can exceed the texel bytes, while the result is packed
    // tightly. With 3 texels of 4 bytes, row 2 goes to byte 24 of the result but comes from two
    // pitches past the offset.
    for (std::uint32_t y = 0; y < d.height; ++y)
        std::memcpy(&out[y * row], readBack->mapped() + layout.offset + std::uint64_t{y} * layout.rowPitch, row);
    return out;
}

// Reinterprets the packed bytes, so it suits formats made of 32-bit float channels: a 2 by 1
// texture with four such channels gives 8 floats.
std::vector<float> Fixture::readFloats(Texture& texture) {
    const auto bytes = read(texture);
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

void Fixture::clear(Texture& texture, float r, float g, float b, float a) {
    CommandList* list = device->createCommandList();
    const float c[4] = {r, g, b, a};
    list->clearColour(texture, c);
    device->waitIdle(device->submit(list));
}

} // namespace varnel::rhi::cpu::test
