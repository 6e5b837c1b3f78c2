/*
 * Dispatches a compute shader over the ray-traced world and writes a false-colour picture into a
 * storage texture kept per frame slot. The palette comes from rtDebugMaterialClasses, goes to the
 * GPU in setPalette and reaches the shader in record as a set index and a count, so it has to be
 * set before a mode 4 frame is recorded. The legend prints the same colour constants as text.
 */
#include "render/raytrace/rt_debug.hpp"

#include "render/raytrace/rt_passes.hpp"
#include "rhi/shader.hpp"

#include <cstdio>
#include <cstring>

namespace varnel::render {

namespace {

// Swaps red and blue and sets full alpha, so that the bytes lie in memory as R, G, B, A: 0x112233
// becomes 0xFF332211.
std::uint32_t rgba(std::uint32_t rgb) {
    return ((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16) | 0xFF000000u;
}

// Constants are 32-bit words, so a float travels as its bit pattern: 1.0f becomes 0x3F800000,
// where a cast would give 1.
std::uint32_t debugBitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

} // namespace

const rhi::LayoutDesc& rtDebugLayout() {
    static const rhi::LayoutDesc layout = [] {
        rhi::LayoutDesc d;
        d.name = "rt-debug";
        d.count = 1;
        d.entries[0] = {rhi::LayoutEntryKind::Constants, 0, kRtDebugConstants, 0};
        return d;
    }();
    return layout;
}

std::shared_ptr<RtDebugPass> RtDebugPass::create(rhi::Device& device) {
    std::shared_ptr<RtDebugPass> p(new RtDebugPass(device));
    p->pipeline_ = device.computePipeline(rtDebugLayout(), rhi::shaderByName("rt-debug-cs"));
    return p;
}

RtDebugPass::~RtDebugPass() = default;

void RtDebugPass::setPalette(std::vector<std::uint32_t> words) {
    // Frames already submitted may still read the old palette, so it is retired behind a new
    // fence.
    if (palette_ || paletteSet_) {
        const std::uint64_t fence = device_->signal();
        if (palette_) device_->retire(std::move(palette_), fence);
        if (paletteSet_) device_->retire(std::move(paletteSet_), fence);
    }
    paletteCount_ = static_cast<std::uint32_t>(words.size());
    // An empty palette makes no buffer and leaves the count at zero.
    if (paletteCount_ == 0) return;
    rhi::BufferDesc d;
    d.size = 4ull * paletteCount_;
    d.memory = rhi::MemoryKind::Upload;
    d.usage = rhi::UseShaderRead;
    d.initialUse = rhi::UseShaderRead;
    d.name = "rt debug material palette";
    palette_ = device_->createBuffer(d, words.data(), d.size);
    paletteSet_ = device_->createDescriptorSet(1, "rt debug palette");
    paletteSet_->setBuffer(0, palette_.get(), paletteCount_, 4, false);
}

void RtDebugPass::record(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot, const CommandStream& s,
                         std::uint8_t mode, std::uint32_t width, std::uint32_t height) {
    if (textures_.size() < world.slotCount()) textures_.resize(world.slotCount());
    if (slot >= textures_.size()) textures_.resize(slot + 1);
    auto& texture = textures_[slot];
    // The slot's texture is reused until the size changes; the old one then goes behind a fence,
    // as above.
    if (!texture || texture->desc().width != width || texture->desc().height != height) {
        if (texture) device_->retire(std::move(texture), device_->signal());
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = width;
        d.height = height;
        d.mips = 1;
        d.usage = rhi::UseStorage | rhi::UseCopySource | rhi::UseShaderRead;
        d.initialUse = rhi::UseStorage;
        d.name = "rt debug";
        texture = device_->createTexture(d);
    }
    lastSlot_ = slot;
    rhi::DescriptorSet& set = world.slotSet(slot);
    // The set belongs to the world, so the output is put into entry 5 at each record, before the
    // dispatch that uses it.
    set.set(5, texture.get(), -1, true);
    std::uint32_t c[kRtDebugConstants]{};
    c[0] = set.baseIndex();
    c[1] = width;
    // Modes 2, 3 and 4 become 1, 2 and 3; any other mode gives 0.
    c[2] = height;
    c[3] = mode == 2 ? 1u : mode == 3 ? 2u : mode == 4 ? 3u : 0u;
    const Matrix16 inverse = invertMatrix4(s.camera.clipSteady);
    // The inverse clip matrix fills words 4 to 19.
    for (std::size_t i = 0; i < 16; ++i) c[4 + i] = debugBitsOf(inverse[i]);
    c[20] = paletteSet_ ? paletteSet_->baseIndex() : 0u;
    // Outside mode 4 the count is zero even when a palette is set.
    c[21] = mode == 4 ? paletteCount_ : 0u;
    list.beginScope("rt-debug");
    list.useBuffer(*world.vertexBuffer(), rhi::UseVertexBuffer | rhi::UseComputeRead);
    list.useBuffer(*world.indexBuffer(), rhi::UseIndexBuffer | rhi::UseComputeRead);
    list.use(*texture, rhi::UseStorage, -1);
    list.setLayout(rtDebugLayout());
    list.setConstants(0, c, kRtDebugConstants, 0);
    list.setPipeline(*pipeline_);
    // Rounded up so that a partial group covers the edge: a width of 1921 gives 241 groups.
    list.dispatch((width + 7) / 8, (height + 7) / 8, 1);
    list.endScope();
}

std::shared_ptr<rhi::Texture> RtDebugPass::output() const {
    // Before the first record there are no textures, so the result is null.
    if (lastSlot_ >= textures_.size()) return nullptr;
    return textures_[lastSlot_];
}

std::vector<std::uint32_t> rtDebugMaterialClasses(const Scene& scene, std::span<const MaterialClassWord> signals) {
    std::vector<std::uint32_t> out;
    out.reserve(scene.drawStates.size());
    for (std::uint32_t m = 0; m < scene.drawStates.size(); ++m) {
        // Each branch pushes exactly one word, which keeps the output index equal to the material
        // index.
        if (scene.drawStates[m].texture == kNone) {
            out.push_back(rgba(kRtDebugNoTexture));
            continue;
        }
        const MaterialClassWord word = materialSignalLookup(signals, scene, m);
        // The remainder keeps the index inside the 15 colours: class 17 takes colour 2.
        out.push_back(rgba(word.source == 0 ? kRtDebugUnclassified : kRtDebugClassColours[word.materialClass % 15]));
    }
    return out;
}

std::string rtDebugLegend() {
    std::string out = "rt-debug materials legend:\n";
    char line[160];
    auto add = [&](std::uint32_t colour, const char* name) {
        // Prints the colour as 0xRRGGBB, without the swap the palette words get. Text past 159
        // characters would be cut, newline included.
        std::snprintf(line, sizeof line, "  #%06X %s\n", colour, name);
        out += line;
    };
    for (std::uint8_t c = 0; c < 15; ++c) add(kRtDebugClassColours[c], materialSignalColour(c));
    add(kRtDebugUnclassified, "unclassified (a texture with no signal and no label: the fallback values)");
    add(kRtDebugNoTexture, "no texture (the vertex colour alone)");
    add(kRtDebugNoPalette, "no palette, or a material outside it (the view was not given this scene's palette)");
    add(kRtDebugNoHit, "no hit");
    return out;
}

} // namespace varnel::render
