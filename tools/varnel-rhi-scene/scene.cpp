/*
 * Draws a fixed scene in two passes on a CPU device and returns its pixels, their hash and the
 * device's messages. Small kernels registered by name act as the shaders, and pipelines find them
 * through those names. The first pass draws floor, mark and card into a half-float target, sharing
 * one vertex buffer and one block of root constants. The second maps that target into the swap
 * chain's buffer. The order of the three draws matters, because the card depends on the depth the
 * floor wrote and the stencil the mark wrote.
 */
#include "scene.hpp"

#include "core/hash.hpp"
#include "rhi/cpu/device.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/formats.hpp"

#include <cstring>
#include <mutex>

namespace varnel::tools {

namespace {

using rhi::cpu::Float4;
using rhi::cpu::KernelContext;

// Root constants of the scene's layout: a row-major 4 x 4 matrix, a tint,
// the texture's heap index and the sampler.
constexpr std::uint32_t kWords = 22;

// Each output component is one matrix row times (x, y, z, 1). With the matrix from camera(), the
// floor corner (-2.5, -1, 1.5) becomes about (-2.81, -1.5, 1.01, 1.5), which is depth 0.67 after
// the divide by w. The texture coordinates pass through unchanged as varyings 0 and 1, the two
// texturedPixel reads.
void sceneVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const Float4& p = in.attributes[0];
    const float v[4] = {p.x, p.y, p.z, 1.0f};
    for (std::uint32_t r = 0; r < 4; ++r) {
        float sum = 0.0f;
        for (std::uint32_t c = 0; c < 4; ++c) sum = sum + k.constantFloat(0, r * 4 + c) * v[c];
        out.position[r] = sum;
    }
    out.varyings[0] = in.attributes[1].x;
    out.varyings[1] = in.attributes[1].y;
}

// Constants are read once per batch, then the loop shades count pixels held as separate arrays per
// varying and channel. The varyings' screen derivatives go to the sampler along with the
// coordinates. Alpha is the tint's alone: the texture's alpha is ignored, so the tint decides how
// strongly the card blends.
void texturedPixel(const KernelContext& k, rhi::cpu::PixelBatch& b) {
    const float tint[4] = {k.constantFloat(0, 16), k.constantFloat(0, 17), k.constantFloat(0, 18),
                           k.constantFloat(0, 19)};
    const std::uint32_t texture = k.constant(0, 20), sampler = k.constant(0, 21);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const Float4 c = k.sample(sampler, texture, b.varyings[0][j], b.varyings[1][j], b.ddx[0][j], b.ddx[1][j],
                                  b.ddy[0][j], b.ddy[1][j]);
        b.colour[0][0][j] = c.x * tint[0];
        b.colour[0][1][j] = c.y * tint[1];
        b.colour[0][2][j] = c.z * tint[2];
        b.colour[0][3][j] = tint[3];
    }
}

// The colour is a placeholder, since the mark's pipeline masks out colour writes. The draw matters
// for the stencil values it leaves behind.
void markPixel(const KernelContext&, rhi::cpu::PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j)
        for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = 0.0f;
}

// Builds one triangle from the vertex number, without a vertex buffer: (-1, -1), (3, -1) and (-1,
// 3). It covers the whole -1 to 1 square with no diagonal seam. The coordinates run from 0 to 1
// across the visible part, with v flipped so that y = 1 reads v = 0, the picture's top row.
void fullscreenVertex(const KernelContext&, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    const float x = in.vertexId == 1 ? 3.0f : -1.0f;
    const float y = in.vertexId == 2 ? 3.0f : -1.0f;
    out.position[0] = x;
    out.position[1] = y;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
    out.varyings[0] = (x + 1.0f) * 0.5f;
    out.varyings[1] = (1.0f - y) * 0.5f;
}

// The HDR picture to RGBA8: c / (1 + c / 2) per channel (a soft shoulder).
void tonePixel(const KernelContext& k, rhi::cpu::PixelBatch& b) {
    // The single root constant of the post layout: the heap index of the HDR texture.
    const std::uint32_t source = k.constant(0, 0);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const Float4 c = k.sampleLevel(0, source, b.varyings[0][j], b.varyings[1][j], 0.0f);
        const float rgb[3] = {c.x, c.y, c.z};
        // The curve takes 0 to 0, 1 to about 0.67 and 2 to 1.0. Brighter input still rises above
        // 1, towards 2.
        for (std::uint32_t q = 0; q < 3; ++q) b.colour[0][q][j] = rgb[q] / (1.0f + rgb[q] * 0.5f);
        b.colour[0][3][j] = 1.0f;
    }
}

// The once flag lets drawScene run repeatedly in one process without registering the same names
// twice. It must run before kernelCode() is asked for any of these names.
void registerSceneKernels() {
    static std::once_flag once;
    std::call_once(once, [] {
        using rhi::cpu::KernelInfo;
        using rhi::cpu::Stage;
        KernelInfo kernels[5];
        kernels[0] = {"scene-vs", Stage::Vertex, sceneVertex, nullptr, nullptr, 2, 0};
        kernels[1] = {"scene-textured-ps", Stage::Pixel, nullptr, texturedPixel, nullptr, 0, 0};
        kernels[2] = {"scene-mark-ps", Stage::Pixel, nullptr, markPixel, nullptr, 0, 0};
        kernels[3] = {"fullscreen-vs", Stage::Vertex, fullscreenVertex, nullptr, nullptr, 2, 0};
        kernels[4] = {"tone-ps", Stage::Pixel, nullptr, tonePixel, nullptr, 0, 0};
        rhi::cpu::registerKernels(kernels);
    });
}

// An 8 x 8 board of squares over 64 x 64 texels, each level the box average
// of the one above.
std::vector<std::vector<std::uint8_t>> checkerLevels() {
    std::vector<std::vector<std::uint8_t>> levels;
    std::vector<std::uint8_t> top(64 * 64 * 4);
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            // Squares are 8 texels wide, so texel (8, 0) gives 1 + 0 and is dark, while (8, 8)
            // gives 1 + 1 and is light again.
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            std::uint8_t* p = &top[(y * 64 + x) * 4];
            p[0] = light ? 235 : 40;
            p[1] = light ? 200 : 60;
            p[2] = light ? 120 : 150;
            p[3] = 255;
        }
    levels.push_back(top);
    // The halving ends by itself: 1 / 2 is 0, which fails the test.
    for (std::uint32_t size = 32; size >= 1; size /= 2) {
        // This reference points into levels, so it may be used only until the push_back below,
        // which can move the elements.
        const auto& above = levels.back();
        const std::uint32_t a = size * 2;
        std::vector<std::uint8_t> level(std::size_t{size} * size * 4);
        for (std::uint32_t y = 0; y < size; ++y)
            for (std::uint32_t x = 0; x < size; ++x)
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const std::uint32_t sum =
                        above[((2 * y) * a + 2 * x) * 4 + c] + above[((2 * y) * a + 2 * x + 1) * 4 + c] +
                        above[((2 * y + 1) * a + 2 * x) * 4 + c] + above[((2 * y + 1) * a + 2 * x + 1) * 4 + c];
                    // Adding 2 rounds to nearest. Down to 8 x 8 each texel lies within one square
                    // and keeps its colour; at 4 x 4 two light and two dark reds give (235 + 235 +
                    // 40 + 40 + 2) / 4 = 138. Four times 255 gives 255, so the cast cannot
                    // overflow.
                    level[(y * size + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
        levels.push_back(level);
    }
    return levels;
}

// A perspective camera at the origin looking along +z (y up), near 0.5, far
// 50, as a row-major matrix.
void camera(float out[16]) {
    const float f = 1.5f, aspect = static_cast<float>(kSceneWidth) / static_cast<float>(kSceneHeight);
    // These two terms send z = 0.5 to depth 0 and z = 50 to depth 1 after the divide. The matrix's
    // last row copies z into w to make that divide happen.
    const float a = 50.0f / (50.0f - 0.5f), b = -0.5f * 50.0f / (50.0f - 0.5f);
    const float m[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, a, b, 0, 0, 1, 0};
    std::memcpy(out, m, sizeof m);
}

} // namespace

// Sets up all resources, records one command list, submits it and waits, then presents. The pixels
// arrive through the swap chain's sink and the second copy through the read-back buffer, so both
// are collected after the wait.
ScenePicture drawScene(unsigned threads) {
    registerSceneKernels();
    auto device = rhi::cpu::makeDevice({}, threads);
    ScenePicture picture;
    picture.width = kSceneWidth;
    picture.height = kSceneHeight;

    rhi::SwapchainDesc sd;
    sd.width = kSceneWidth;
    sd.height = kSceneHeight;
    sd.bufferCount = 2;
    sd.maxLatency = 1;
    // Captures picture by reference, so picture is declared before the swap chain and outlives it.
    // Rows are copied singly because the source rows lie pitch bytes apart, while the result has
    // exactly w * 4 bytes per row.
    sd.sink = [&](std::uint64_t, std::uint32_t w, std::uint32_t h, std::uint32_t pitch, const std::uint8_t* bytes) {
        picture.pixels.resize(std::size_t{w} * h * 4);
        for (std::uint32_t y = 0; y < h; ++y)
            std::memcpy(&picture.pixels[std::size_t{y} * w * 4], bytes + std::size_t{y} * pitch, std::size_t{w} * 4);
    };
    auto swapchain = rhi::cpu::makeSwapchain(*device, sd);

    // The checker, uploaded level by level.
    const auto levels = checkerLevels();
    const auto mips = static_cast<std::uint32_t>(levels.size());
    rhi::TextureDesc td;
    td.format = rhi::Format::RGBA8;
    td.width = 64;
    td.height = 64;
    td.mips = mips;
    td.usage = rhi::UseShaderRead | rhi::UseCopyDest;
    // Starting as a copy destination lets the recorded uploads come first without a change of use.
    td.initialUse = rhi::UseCopyDest;
    td.name = "checker";
    auto checker = device->createTexture(td);
    std::vector<rhi::CopyLayout> chain(mips);
    device->copyLayoutChain(rhi::Format::RGBA8, 64, 64, mips, 0, chain.data());
    rhi::BufferDesc staging;
    // The end of the last level is the size of the whole chain, including any padding between
    // levels and rows.
    staging.size = chain.back().offset + chain.back().bytes;
    staging.memory = rhi::MemoryKind::Upload;
    staging.name = "checker upload";
    auto upload = device->createBuffer(staging, nullptr, 0);
    for (std::uint32_t m = 0; m < mips; ++m) {
        // Must match the sizes checkerLevels() produced: 64 for level 0, 1 for level 6.
        const std::uint32_t side = 64u >> m;
        for (std::uint32_t y = 0; y < side; ++y)
            std::memcpy(upload->mapped() + chain[m].offset + std::uint64_t{y} * chain[m].rowPitch,
                        &levels[m][std::size_t{y} * side * 4], std::size_t{side} * 4);
    }

    // Geometry: the floor, the card and the mark (position xyz, uv).
    const float vertices[] = {
        // floor: x -2.5..2.5 at y -1, z 1.5..14, the board repeated 3 x 8 times
        -2.5f, -1.0f, 1.5f, 0.0f, 8.0f, 2.5f, -1.0f, 1.5f, 3.0f, 8.0f, 2.5f, -1.0f, 14.0f, 3.0f, 0.0f, -2.5f, -1.0f,
        1.5f, 0.0f, 8.0f, 2.5f, -1.0f, 14.0f, 3.0f, 0.0f, -2.5f, -1.0f, 14.0f, 0.0f, 0.0f,
        // card: x -1.4..0.9, y -1.5..0.9 at z 4 (its foot sinks below the floor)
        -1.4f, 0.9f, 4.0f, 0.0f, 0.0f, 0.9f, 0.9f, 4.0f, 2.0f, 0.0f, 0.9f, -1.5f, 4.0f, 2.0f, 2.0f, -1.4f, 0.9f, 4.0f,
        0.0f, 0.0f, 0.9f, -1.5f, 4.0f, 2.0f, 2.0f, -1.4f, -1.5f, 4.0f, 0.0f, 2.0f,
        // mark: a triangle on the card's plane
        -0.9f, 0.5f, 4.0f, 0.0f, 0.0f, -0.1f, 0.5f, 4.0f, 0.0f, 0.0f, -0.5f, -0.3f, 4.0f, 0.0f, 0.0f};
    rhi::BufferDesc vd;
    // 15 vertices of 5 floats make 300 bytes: 0 to 5 are the floor, 6 to 11 the card and 12 to 14
    // the mark. The draw calls rely on these positions.
    vd.size = sizeof vertices;
    vd.memory = rhi::MemoryKind::Upload;
    vd.name = "scene vertices";
    auto vertexBuffer = device->createBuffer(vd, vertices, sizeof vertices);

    rhi::TextureDesc hd;
    hd.format = rhi::Format::RGBA16F;
    hd.width = kSceneWidth;
    hd.height = kSceneHeight;
    hd.mips = 1;
    // Needs both uses: the scene pass renders into it and the tone pass samples it.
    hd.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    hd.initialUse = rhi::UseRenderTarget;
    hd.name = "scene hdr";
    auto hdr = device->createTexture(hd);
    rhi::TextureDesc dd;
    dd.format = rhi::Format::D32S8;
    dd.width = kSceneWidth;
    dd.height = kSceneHeight;
    dd.usage = rhi::UseDepthWrite;
    dd.initialUse = rhi::UseDepthWrite;
    dd.name = "scene depth";
    auto depth = device->createTexture(dd);

    auto set = device->createDescriptorSet(2, "scene");
    const std::int8_t allMips = -1, mip0 = 0;
    // Slot order is a contract with the constants below: the checker is read at the set's base
    // index, the HDR picture at base index + 1.
    set->set(0, checker.get(), allMips, false);
    set->set(1, hdr.get(), mip0, false);

    rhi::LayoutDesc layout;
    layout.name = "scene";
    layout.count = 1;
    layout.inputAssembler = 1;
    layout.entries[0] = {rhi::LayoutEntryKind::Constants, 0, kWords, 0};
    // The order is the one sceneVertex indexes by, position first. The coordinates start at byte
    // 12, after three floats, and the next vertex at byte 20.
    const rhi::VertexAttribute attributes[2] = {{"POSITION", 0, rhi::AttributeFormat::Float3, 0, 0, 0},
                                                {"TEXCOORD", 0, rhi::AttributeFormat::Float2, 0, 12, 0}};
    // Also the starting point for the mark and card pipelines, so a change here reaches all three.
    rhi::GraphicsPipelineDesc base;
    base.layout = &layout;
    base.vs = rhi::cpu::kernelCode("scene-vs");
    base.ps = rhi::cpu::kernelCode("scene-textured-ps");
    base.attributes = attributes;
    base.attributeCount = 2;
    base.colourFormats[0] = rhi::Format::RGBA16F;
    base.depthFormat = rhi::Format::D32S8;
    base.depthTest = 1;
    base.depthWrite = 1;
    base.depthCompare = rhi::CompareOp::Less;
    auto floorPipeline = device->graphicsPipeline(base);

    // Draws into the stencil alone: colour is masked, depth is neither written nor compared, and
    // each covered pixel takes the stencil reference.
    rhi::GraphicsPipelineDesc mark = base;
    mark.ps = rhi::cpu::kernelCode("scene-mark-ps");
    mark.blend[0].writeMask = 0;
    mark.depthWrite = 0;
    mark.depthCompare = rhi::CompareOp::Always;
    mark.stencilTest = 1;
    mark.stencilPassOp = rhi::StencilOp::Replace;
    mark.stencilCompare = rhi::CompareOp::Always;
    auto markPipeline = device->graphicsPipeline(mark);

    // Keeps the Less depth test, which hides the card's foot: its bottom edge at y -1.5, z 4 falls
    // on the same screen row as the floor at z 2.67, which is nearer. Depth stays unwritten
    // because the card is translucent.
    rhi::GraphicsPipelineDesc card = base;
    card.depthWrite = 0;
    // With the card's alpha of 0.6 the result is 0.6 of the card plus 0.4 of what is behind it.
    // Alpha uses One instead, so over an opaque background it stays 0.6 + 0.4 = 1.
    card.blend[0] = {1,
                     rhi::BlendFactor::SrcAlpha,
                     rhi::BlendFactor::InvSrcAlpha,
                     rhi::BlendFactor::One,
                     rhi::BlendFactor::InvSrcAlpha,
                     rhi::BlendOp::Add,
                     rhi::BlendOp::Add,
                     0xF};
    card.stencilTest = 1;
    // Compared with the reference 1 that is still set from the mark's draw, so the card is left
    // out where the mark wrote 1.
    card.stencilCompare = rhi::CompareOp::NotEqual;
    auto cardPipeline = device->graphicsPipeline(card);

    rhi::LayoutDesc postLayout;
    postLayout.name = "post";
    postLayout.count = 1;
    postLayout.inputAssembler = 1;
    postLayout.entries[0] = {rhi::LayoutEntryKind::Constants, 0, 1, 0};
    // Starts from a fresh description, not from base: this pass has no vertex attributes, no depth
    // target and a different colour format.
    rhi::GraphicsPipelineDesc tone;
    tone.layout = &postLayout;
    tone.vs = rhi::cpu::kernelCode("fullscreen-vs");
    tone.ps = rhi::cpu::kernelCode("tone-ps");
    tone.colourFormats[0] = rhi::Format::RGBA8;
    auto tonePipeline = device->graphicsPipeline(tone);

    rhi::BufferDesc rd;
    // Used twice, to place the copy in the buffer and later to find the rows in it.
    const rhi::CopyLayout footprint = device->copyLayout(rhi::Format::RGBA8, kSceneWidth, kSceneHeight, 0);
    rd.size = footprint.offset + footprint.bytes;
    rd.memory = rhi::MemoryKind::Readback;
    rd.name = "scene read-back";
    auto readBack = device->createBuffer(rd, nullptr, 0);

    rhi::CommandList* list = device->createCommandList();
    list->beginScope("upload");
    for (std::uint32_t m = 0; m < mips; ++m) list->copyBufferToTexture(*checker, m, *upload, chain[m], 0, 0);
    // All levels must become readable before the floor samples them.
    list->use(*checker, rhi::UseShaderRead, -1);
    list->endScope();

    list->beginScope("scene");
    rhi::Targets targets;
    targets.colour[0] = {hdr.get(), 1, {0.05f, 0.07f, 0.16f, 1.0f}};
    // Depth starts at 1, the far plane, so nearer geometry passes Less; stencil starts at 0, which
    // differs from the mark's 1.
    targets.depth = {depth.get(), 1, 1.0f, 0};
    list->setTargets(targets);
    list->setViewport(0, 0, static_cast<float>(kSceneWidth), static_cast<float>(kSceneHeight), 0, 1);
    list->setScissor(0, 0, static_cast<std::int32_t>(kSceneWidth), static_cast<std::int32_t>(kSceneHeight));
    const rhi::VertexBufferBinding binding{vertexBuffer.get(), 0, static_cast<std::uint32_t>(sizeof vertices), 20};
    list->setVertexBuffers(0, &binding, 1);
    std::uint32_t words[kWords] = {};
    float matrix[16];
    camera(matrix);
    // Copies the float bits unchanged into words 0 to 15, where sceneVertex reads them back as
    // floats.
    std::memcpy(words, matrix, sizeof matrix);
    // Fills words 16 to 21 and sends the whole block, matrix included. Call it before each draw
    // whose tint or sampler differs.
    auto setTint = [&](float r, float g, float b, float a, std::uint32_t sampler) {
        const float tint[4] = {r, g, b, a};
        std::memcpy(words + 16, tint, sizeof tint);
        words[20] = set->baseIndex();
        words[21] = sampler;
        list->setConstants(0, words, kWords, 0);
    };
    // The floor goes first, since its depth must exist before the card is tested against it.
    list->setPipeline(*floorPipeline);
    setTint(1.6f, 1.6f, 1.6f, 1.0f, 5);
    list->draw(6, 0, 1, 0);
    list->setPipeline(*markPipeline);
    list->setStencilRef(1);
    setTint(0, 0, 0, 0, 0);
    list->draw(3, 12, 1, 0);
    list->setPipeline(*cardPipeline);
    setTint(0.6f, 1.3f, 1.8f, 0.6f, 1);
    list->draw(6, 6, 1, 0);
    list->endTargets();
    list->endScope();

    list->beginScope("tone");
    rhi::Texture& back = *swapchain->backBuffer();
    // The HDR target can be sampled once its pass has ended, so this change of use follows
    // endTargets.
    list->use(*hdr, rhi::UseShaderRead, -1);
    list->use(back, rhi::UseRenderTarget, -1);
    rhi::Targets output;
    // No clear is asked for, because the full-screen triangle overwrites the whole buffer.
    output.colour[0] = {&back, 0, {}};
    list->setTargets(output);
    // Viewport and scissor are not set again; those of the scene pass fit, as both targets have
    // the same size.
    list->setPipeline(*tonePipeline);
    const std::uint32_t source = set->baseIndex() + 1;
    list->setConstants(0, &source, 1, 0);
    list->draw(3, 0, 1, 0);
    list->endTargets();
    list->use(back, rhi::UseCopySource, -1);
    list->copyTextureToBuffer(*readBack, footprint, back, 0);
    list->use(back, rhi::UsePresent, -1);
    list->endScope();
    const std::uint64_t fence = device->submit(list);
    // The read-back memory holds the finished picture after this wait, not before.
    device->waitIdle(fence);
    // Has to precede the hash below, which covers the pixels the sink stored.
    swapchain->present(rhi::PresentMode::VSync);

    picture.readBack.resize(std::size_t{kSceneWidth} * kSceneHeight * 4);
    for (std::uint32_t y = 0; y < kSceneHeight; ++y)
        std::memcpy(&picture.readBack[std::size_t{y} * kSceneWidth * 4],
                    readBack->mapped() + footprint.offset + std::uint64_t{y} * footprint.rowPitch,
                    std::size_t{kSceneWidth} * 4);
    picture.hash = core::fnv1a64(picture.pixels.data(), picture.pixels.size(), core::kFnv1a64Basis);
    picture.messages = device->debugMessages();
    return picture;
}

} // namespace varnel::tools
