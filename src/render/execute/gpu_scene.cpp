/*
 * Turns a loaded scene into GPU buffers and textures and feeds them their contents through command
 * lists. buildGpuScene creates the resources, fills the mesh and material staging buffers and
 * sizes a ring for the texture data, while SceneUpload keeps the cursors and ring regions that
 * later steps share. Each uploadStep records copies and returns true once the last one is
 * recorded; the caller then submits the list and must pass its fence to stampFence, or the ring
 * space is not reclaimed. When a step stops on a full ring, waitOldestUpload makes room.
 * stageScene adds pipelines and an optional ray-traced world, and the retire functions hand
 * everything to the device under a fence.
 */
#include "render/execute/gpu_scene.hpp"

#include "core/copy_bytes.hpp"
#include "render/raytrace/course_light_bake.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::render {

namespace {

using rhi::Format;

// The text goes in as an argument to "%s", so a percent sign inside a message is not read as a
// format.
[[noreturn]] void fail(const std::string& text) { rhi::refuse(VARNEL_RHI_HERE, "%s", text.c_str()); }

std::string gpuNum(std::uint64_t v) { return std::to_string(v); }

// A picture without levels is staged as one transparent black texel.
bool levelLess(const SceneTexture& t) { return t.levels.empty(); }

std::uint32_t levelCount(const SceneTexture& t) {
    return levelLess(t) ? 1u : static_cast<std::uint32_t>(t.levels.size());
}

Format colourFormat(const SceneTexture& t) { return t.compressed && !levelLess(t) ? Format::BC7 : Format::RGBA8; }

std::uint32_t firstWidth(const SceneTexture& t) { return levelLess(t) ? 1u : t.levels[0].width; }
std::uint32_t firstHeight(const SceneTexture& t) { return levelLess(t) ? 1u : t.levels[0].height; }

// The copies in uploadStep trust these sizes, so they must match exactly. Uncompressed levels hold
// one element per texel. Compressed levels hold one alpha byte per texel and 16 bytes per 4 x 4
// block, rounded up: 8 x 8 needs 64 alpha bytes and 64 block bytes, 2 x 2 needs 4 and 16.
bool levelHoldsData(const SceneTexture& t, const SceneTextureLevel& level) {
    const std::uint64_t texels = std::uint64_t{level.width} * level.height;
    if (!t.compressed) return level.texels.size() == texels;
    const std::uint64_t blocks = std::uint64_t{(level.width + 3) / 4} * ((level.height + 3) / 4) * 16;
    return level.alphaPlane.size() == texels && level.blocks.size() == blocks;
}

// Refuses a picture whose levels do not halve from the first, each side stopping at 1: 8 x 4 must
// be followed by 4 x 2, 2 x 1 and 1 x 1. copyTarget later derives level sizes by the same shifts,
// so a chain that passes here agrees with it.
void checkTexture(rhi::Device& device, const Scene& scene, std::uint32_t i) {
    const SceneTexture& t = scene.pictures[i];
    if (levelLess(t)) return;
    const std::uint32_t w0 = t.levels[0].width, h0 = t.levels[0].height;
    for (std::uint32_t j = 0; j < t.levels.size(); ++j) {
        const SceneTextureLevel& l = t.levels[j];
        // Shifting a 32-bit value by 32 or more is undefined in C++, so from level 32 on the side
        // is taken as 0 and raised to 1.
        const std::uint32_t w = std::max(1u, j < 32 ? w0 >> j : 0u), h = std::max(1u, j < 32 ? h0 >> j : 0u);
        if (l.width != w || l.height != h || w0 == 0 || h0 == 0 || !levelHoldsData(t, l))
            fail("texture " + gpuNum(i) + " level " + gpuNum(j) + " is not the halving chain of the first level");
    }
    // The multiple-of-4 rule binds the first level alone. Smaller levels may have sides such as 2
    // or 1 and still occupy a whole block.
    if (t.compressed) {
        if (w0 % 4 != 0 || h0 % 4 != 0)
            fail("texture " + gpuNum(i) + " is compressed and its first level's sides are not multiples of 4");
        if (!device.supportsFormat(Format::BC7, rhi::FormatSampled))
            fail("texture " + gpuNum(i) + " is compressed and the device does not sample BC7");
    }
}

} // namespace

// Packs a draw state into twelve words. Words that do not apply stay zero from the initializer,
// and the bit positions are a layout shared with whatever reads the buffer, so moving one here
// means moving it there too.
GpuMaterial gpuMaterial(const DrawState& s, const std::vector<SceneTexture>& textures) {
    GpuMaterial m;
    auto& w = m.words;
    const bool textured = s.texture != kNone;
    // No texture and texture 0 both store 0 here; bit 0 of the flags word tells them apart.
    w[0] = textured ? s.texture : 0;
    std::uint32_t flags = 0;
    if (textured) flags |= 1u;
    if (s.fog != 0) flags |= 1u << 2;
    if (s.blockTypeFlag != 0) flags |= 1u << 3;
    if (s.tableColour != 0) flags |= 1u << 4;
    if (s.magnifyLinear == 1) flags |= 1u << 5;
    if (s.minifyLinear == 1) flags |= 1u << 6;
    if (s.mipmapped != 0) flags |= 1u << 7;
    if (s.environmentLowType != 0) flags |= 1u << 9;
    if (s.blend != 0) flags |= 1u << 10;
    if (s.billboard != 0) flags |= 1u << 11;
    if (s.anisotropic != 0) flags |= 1u << 12;
    w[1] = flags;
    w[2] = s.wrapU;
    w[3] = s.wrapV;
    // The minimum takes the low 16 bits and the maximum the high 16: 16 and 255 give 0x00FF0010.
    w[4] = s.regionMinU | (std::uint32_t{s.regionMaxU} << 16);
    w[5] = s.regionMinV | (std::uint32_t{s.regionMaxV} << 16);
    w[6] = s.maxLevel;
    // Copies the four bytes as they are, without converting the value to an integer.
    std::memcpy(&w[7], &s.fixedLevel, 4);
    // With the test off the whole word is 0, whatever the function and reference hold. With it on,
    // function 6 and reference 128 give 1 + 12 + 32768 = 32781.
    w[8] = s.alphaTest == 0 ? 0u : 1u | (std::uint32_t{s.alphaFunction} << 1) | (std::uint32_t{s.alphaReference} << 8);
    std::uint32_t alpha = 0;
    if (s.decal == 1) alpha |= 1;
    if (s.textureAlpha != 0) alpha |= 2;
    if (s.untextured == 1) alpha |= 4;
    // The fixed factor is stored from bit 8 up, and just for this one combination of blend
    // selectors; otherwise bit 3 is clear and the factor is left out.
    if (s.blend != 0 && s.blendB == 2 && s.blendC == 2) alpha |= 8u | (std::uint32_t{s.blendFix} << 8);
    w[9] = alpha;
    // A wholeWidth of 0 marks a picture that is not cut from a larger one, and both words stay 0.
    // The values are not masked here: buildGpuScene refuses those above 16 bits first, since a
    // larger cropX would run into cropY's half.
    if (textured && s.texture < textures.size() && textures[s.texture].wholeWidth != 0) {
        const SceneTexture& t = textures[s.texture];
        w[10] = t.cropX | (t.cropY << 16);
        w[11] = t.wholeWidth | (t.wholeHeight << 16);
    }
    return m;
}

// Validates each picture before asking the device for its layouts. Footprints are laid end to end
// as if the ring were endless, which gives the total and the largest single copy that
// buildGpuScene sizes the ring from.
TextureUploadPlan planTextureUploads(rhi::Device& device, const Scene& scene) {
    TextureUploadPlan plan;
    std::vector<rhi::CopyLayout> chain;
    for (std::uint32_t i = 0; i < scene.pictures.size(); ++i) {
        checkTexture(device, scene, i);
        const SceneTexture& t = scene.pictures[i];
        const std::uint32_t levels = levelCount(t);
        // totalFootprint is also the starting offset of the next chain, so colour must be laid
        // before alpha. Taking offset plus bytes, rather than adding up bytes, keeps alignment
        // gaps in the total.
        const auto lay = [&](Format format) {
            chain.resize(levels);
            device.copyLayoutChain(format, firstWidth(t), firstHeight(t), levels, plan.totalFootprint, chain.data());
            for (const rhi::CopyLayout& c : chain) {
                plan.largestFootprint = std::max(plan.largestFootprint, c.bytes);
                plan.totalFootprint = c.offset + c.bytes;
            }
        };
        lay(colourFormat(t));
        const bool plane = colourFormat(t) == Format::BC7;
        if (plane) lay(Format::R8);
        // A compressed picture with 4 levels counts 8 copies: 0 to 3 are colour, 4 to 7 alpha.
        // copyTarget decodes the copy number by this order.
        plan.copiesPerTexture.push_back(plane ? 2u * levels : levels);
    }
    return plan;
}

// Records no GPU commands. The result keeps a pointer to the scene, so the scene and its pixels
// must stay in place until the upload has been recorded. A ring passed in must no longer be read
// by the GPU, because writing starts at its beginning with no regions to wait for.
StagedGpuScene buildGpuScene(rhi::Device& device, const Scene& scene, std::uint64_t ringBytes,
                             std::shared_ptr<rhi::Buffer> ring) {
    StagedGpuScene staged;
    staged.upload = std::make_unique<SceneUpload>();
    SceneUpload& up = *staged.upload;
    up.device = &device;
    up.scene = &scene;
    GpuScene& g = staged.scene;

    // The meshes' vertices and indices go straight into their staging
    // buffers below; here only their places.
    std::uint64_t vertexCount = 0, indexCount = 0;
    g.meshes.reserve(scene.meshes.size());
    for (const SceneMesh& mesh : scene.meshes) {
        // Running totals give each mesh its place: meshes of 4 vertices and 6 indices, then 3 and
        // 3, become {0, 0, 6} and {4, 6, 3}. The indices are copied unchanged below, so
        // firstVertex is not added into them.
        g.meshes.push_back({static_cast<std::uint32_t>(vertexCount), static_cast<std::uint32_t>(indexCount),
                            static_cast<std::uint32_t>(mesh.indices.size())});
        vertexCount += mesh.vertices.size();
        indexCount += mesh.indices.size();
    }
    std::vector<GpuMaterial> materials;
    materials.reserve(scene.drawStates.size());
    for (std::uint32_t i = 0; i < scene.drawStates.size(); ++i) {
        const DrawState& s = scene.drawStates[i];
        // This test must come before the picture is looked up by index just below.
        if (s.texture != kNone && s.texture >= scene.pictures.size())
            fail("material " + gpuNum(i) + " names texture " + gpuNum(s.texture) + ", and the scene has " +
                 gpuNum(scene.pictures.size()));
        if (s.texture != kNone) {
            const SceneTexture& t = scene.pictures[s.texture];
            if (t.wholeWidth != 0 &&
                (t.cropX > 0xFFFF || t.cropY > 0xFFFF || t.wholeWidth > 0xFFFF || t.wholeHeight > 0xFFFF))
                fail("material " + gpuNum(i) + "'s texture is cut at " + gpuNum(t.cropX) + ", " + gpuNum(t.cropY) +
                     " of " + gpuNum(t.wholeWidth) + " x " + gpuNum(t.wholeHeight) + ": past the row's 16 bits");
        }
        materials.push_back(gpuMaterial(s, scene.pictures));
    }
    g.materialCount = static_cast<std::uint32_t>(materials.size());
    g.characterSlots = scene.characterGeometry ? scene.characterGeometry->slotCount : 0;
    up.vertexBytes = vertexCount * sizeof(SceneVertex);
    up.indexBytes = indexCount * 4;
    up.materialBytes = materials.size() * sizeof(GpuMaterial);

    const auto deviceBuffer = [&](const char* name, std::uint64_t bytes, std::uint32_t use) {
        rhi::BufferDesc d;
        // An empty scene still gets a buffer of 16 bytes, so later code has something to bind. The
        // byte count in SceneUpload stays 0, and uploadStep skips the copy.
        d.size = std::max<std::uint64_t>(bytes, 16);
        d.memory = rhi::MemoryKind::Gpu;
        d.usage = use | rhi::UseCopyDest;
        d.initialUse = rhi::UseCopyDest;
        d.name = name;
        return device.createBuffer(d, nullptr, 0);
    };
    g.vertices = deviceBuffer("scene vertices", up.vertexBytes, rhi::UseVertexBuffer);
    g.indices = deviceBuffer("scene indices", up.indexBytes, rhi::UseIndexBuffer);
    g.materials = deviceBuffer("scene materials", up.materialBytes, rhi::UseShaderRead);
    // The staging and the ring start unzeroed: the copies read only bytes
    // written here first.
    const auto staging = [&](const void* data, std::uint64_t bytes) {
        rhi::BufferDesc d;
        d.size = std::max<std::uint64_t>(bytes, 16);
        d.memory = rhi::MemoryKind::Upload;
        d.usage = rhi::UseCopySource;
        d.initialUse = rhi::UseCopySource;
        d.unzeroed = true;
        return device.createBuffer(d, bytes != 0 ? data : nullptr, bytes);
    };
    up.vertexStaging = staging(nullptr, up.vertexBytes);
    up.indexStaging = staging(nullptr, up.indexBytes);
    std::uint8_t* vertexAt = up.vertexStaging->mapped();
    std::uint8_t* indexAt = up.indexStaging->mapped();
    // Walks the meshes in the same order and with the same sizes as the loop that set their
    // ranges; the two must stay in step or the ranges point at other meshes' data.
    for (const SceneMesh& mesh : scene.meshes) {
        const std::size_t vertexBytes = mesh.vertices.size() * sizeof(SceneVertex);
        const std::size_t indexBytes = mesh.indices.size() * 4;
        if (vertexBytes != 0) core::copyBytes(vertexAt, mesh.vertices.data(), vertexBytes);
        if (indexBytes != 0) core::copyBytes(indexAt, mesh.indices.data(), indexBytes);
        vertexAt += vertexBytes;
        indexAt += indexBytes;
    }
    up.materialStaging = staging(materials.data(), up.materialBytes);

    TextureUploadPlan plan = planTextureUploads(device, scene);
    up.copiesPerTexture = std::move(plan.copiesPerTexture);
    up.totalFootprint = plan.totalFootprint;
    up.largestFootprint = plan.largestFootprint;
    std::uint64_t copies = 1; // the opaque alpha texel
    for (const std::uint64_t c : up.copiesPerTexture) copies += c;
    up.regions.reserve(copies); // never more regions than copies at once
    // The ring takes the requested size, or twice the largest copy if that is more, but no more
    // than the whole plan plus 4096 bytes. The plan's total leaves out the opaque alpha texel,
    // which also passes through the ring. A request of 128 MiB for a 1 MiB plan gives 1 MiB +
    // 4096.
    std::uint64_t size = std::min(std::max(ringBytes, 2 * up.largestFootprint), up.totalFootprint + 4096);
    // A reused ring is used at its full size, even when larger than needed. One that is too small
    // is passed over and a new one made.
    if (ring && ring->desc().size >= std::max<std::uint64_t>(size, 16)) {
        up.ring = std::move(ring);
        up.ringSize = up.ring->desc().size;
    } else {
        rhi::BufferDesc d;
        d.size = std::max<std::uint64_t>(size, 16);
        d.memory = rhi::MemoryKind::Upload;
        d.usage = rhi::UseCopySource;
        d.initialUse = rhi::UseCopySource;
        d.unzeroed = true;
        up.ring = device.createBuffer(d, nullptr, 0);
        up.ringSize = d.size;
    }

    const auto texture = [&](Format format, std::uint32_t w, std::uint32_t h, std::uint32_t levels) {
        rhi::TextureDesc d;
        d.format = format;
        d.width = w;
        d.height = h;
        d.mips = levels;
        d.usage = rhi::UseShaderRead | rhi::UseCopyDest;
        d.initialUse = rhi::UseCopyDest;
        return device.createTexture(d);
    };
    // Both lists get one entry per picture, so a picture's index finds its texture and its alpha
    // plane. The plane is null for anything but BC7.
    for (const SceneTexture& t : scene.pictures) {
        const Format f = colourFormat(t);
        g.textures.push_back(texture(f, firstWidth(t), firstHeight(t), levelCount(t)));
        g.alphaPlanes.push_back(f == Format::BC7 ? texture(Format::R8, firstWidth(t), firstHeight(t), levelCount(t))
                                                 : nullptr);
    }
    g.opaqueAlpha = texture(Format::R8, 1, 1, 1);
    up.textureCount = scene.pictures.size();
    return staged;
}

namespace {

// Regions stand in the order they were recorded, so this drops a prefix and stops at the first
// that is unfinished or has fence 0, meaning not yet submitted. With fences 5, 6, 0 and completed
// value 5, just the first goes. An emptied ring restarts at 0, which offers the next copy its full
// length.
void releaseCompleted(SceneUpload& up) {
    const std::uint64_t done = up.device->completedValue();
    std::size_t keep = 0;
    while (keep < up.regions.size() && up.regions[keep].fence != 0 && up.regions[keep].fence <= done) ++keep;
    up.regions.erase(up.regions.begin(), up.regions.begin() + static_cast<std::ptrdiff_t>(keep));
    if (up.regions.empty()) up.head = 0;
}

// A footprint in the ring for (format, w, h); false without room.
bool reserve(SceneUpload& up, Format format, std::uint32_t w, std::uint32_t h, rhi::CopyLayout& out) {
    // Changes nothing in the upload: the caller records the region and moves the head. That lets
    // nextCopyFits use it as a plain question.
    const std::uint64_t R = up.ringSize;
    if (up.regions.empty()) {
        out = up.device->copyLayout(format, w, h, 0);
        return out.offset + out.bytes <= R;
    }
    // With the head past the oldest start, the free space is the tail and then the front. In a
    // ring of 1000 with start 300 and head 900, a copy of 200 misses the tail, wraps to 0 and ends
    // at 200, within the limit of 300.
    const std::uint64_t S = up.regions.front().start, H = up.head;
    if (H > S) {
        out = up.device->copyLayout(format, w, h, H);
        if (out.offset + out.bytes <= R) return true;
        out = up.device->copyLayout(format, w, h, 0);
        return out.offset + out.bytes <= S;
    }
    // The ring has already wrapped, so the one free stretch runs from the head to the oldest
    // region's start.
    if (H < S) {
        out = up.device->copyLayout(format, w, h, H);
        return out.offset + out.bytes <= S;
    }
    // Head and oldest start are equal while regions are live: the ring is exactly full, not empty.
    // The empty case was settled at the top.
    return false;
}

struct CopyTarget {
    rhi::Texture* texture = nullptr;
    Format format = Format::RGBA8;
    std::uint32_t level = 0, levels = 0, width = 0, height = 0;
    bool alphaPlane = false;
};

// Turns a copy number into a texture, level and size. With 3 levels, copy 1 is colour level 1 and
// copy 4 is alpha level 1.
CopyTarget copyTarget(const StagedGpuScene& s, std::uint64_t i, std::uint64_t c) {
    const SceneTexture& t = s.upload->scene->pictures[i];
    CopyTarget out;
    out.levels = levelCount(t);
    out.alphaPlane = c >= out.levels;
    out.level = static_cast<std::uint32_t>(out.alphaPlane ? c - out.levels : c);
    out.texture = out.alphaPlane ? s.scene.alphaPlanes[i].get() : s.scene.textures[i].get();
    out.format = out.alphaPlane ? Format::R8 : colourFormat(t);
    out.width = std::max(1u, firstWidth(t) >> out.level);
    out.height = std::max(1u, firstHeight(t) >> out.level);
    return out;
}

} // namespace

// Complete means every copy is recorded in some list, not that the GPU has run it; the fence tells
// that. The cursor may still rest on a finished texture, so its copies are compared by count.
bool StagedGpuScene::uploadComplete() const {
    const SceneUpload& up = *upload;
    if (up.stage < 4) return false;
    for (std::uint64_t i = up.textureCursor; i < up.textureCount; ++i) {
        const std::uint64_t done = i == up.textureCursor ? up.copyCursor : 0;
        if (done < up.copiesPerTexture[i]) return false;
    }
    return true;
}

// Stages 0 to 2 copy vertices, indices and materials from their own staging buffers, stage 3 fills
// the opaque alpha texel, and stage 4 walks the textures through the ring. False means the budget
// is spent or the ring is full; the cursors stay put, so the next call resumes there.
bool StagedGpuScene::uploadStep(rhi::CommandList& list, std::uint64_t budget) {
    SceneUpload& up = *upload;
    releaseCompleted(up);
    std::uint64_t bytes = 0;
    // The budget is tested between copies, so a step can overshoot by one copy, and a budget of 0
    // still lets one through. With a budget of 100 and copies of 80, two are recorded. A whole
    // mesh or material buffer counts as one copy.
    const auto stop = [&] { return bytes >= budget && bytes > 0; };
    while (up.stage < 3) {
        if (stop()) return uploadComplete();
        rhi::Buffer& target = up.stage == 0 ? *scene.vertices : up.stage == 1 ? *scene.indices : *scene.materials;
        rhi::Buffer& source = up.stage == 0   ? *up.vertexStaging
                              : up.stage == 1 ? *up.indexStaging
                                              : *up.materialStaging;
        const std::uint64_t size = up.stage == 0 ? up.vertexBytes : up.stage == 1 ? up.indexBytes : up.materialBytes;
        // The change of use is recorded even for an empty buffer, so that it also ends up in the
        // state its readers expect.
        list.useBuffer(target, rhi::UseCopyDest);
        if (size != 0) list.copyBuffer(target, 0, source, 0, size);
        list.useBuffer(target, up.stage == 0   ? rhi::UseVertexBuffer
                               : up.stage == 1 ? rhi::UseIndexBuffer
                                               : rhi::UseShaderRead);
        bytes += size;
        ++up.stage;
    }
    if (up.stage == 3) {
        if (stop()) return uploadComplete();
        list.use(*scene.opaqueAlpha, rhi::UseCopyDest, -1);
        rhi::CopyLayout layout;
        // With regions still live, the caller can wait and try again. With none, the ring is as
        // empty as it will get, so waiting would never end and the upload is refused. The texture
        // copies below follow the same rule.
        if (!reserve(up, Format::R8, 1, 1, layout)) {
            if (!up.regions.empty()) return false;
            fail("the opaque alpha texel does not fit the upload ring of " + gpuNum(up.ringSize) + " bytes");
        }
        up.ring->mapped()[layout.offset] = 255;
        // Fence 0 marks the region as not yet submitted, which keeps releaseCompleted from giving
        // the space away before stampFence has run.
        up.regions.push_back({layout.offset, layout.offset + layout.bytes, 0});
        up.head = layout.offset + layout.bytes;
        list.copyBufferToTexture(*scene.opaqueAlpha, 0, *up.ring, layout, 0, 0);
        bytes += layout.bytes;
        list.use(*scene.opaqueAlpha, rhi::UseShaderRead, -1);
        up.stage = 4;
    }
    for (;;) {
        while (up.textureCursor < up.textureCount && up.copyCursor >= up.copiesPerTexture[up.textureCursor]) {
            ++up.textureCursor;
            up.copyCursor = 0;
        }
        if (up.textureCursor >= up.textureCount) return true;
        if (stop()) return uploadComplete();
        const std::uint64_t i = up.textureCursor;
        const CopyTarget target = copyTarget(*this, i, up.copyCursor);
        const SceneTexture& t = up.scene->pictures[i];
        const SceneTextureLevel* level = nullptr;
        // The pixels were checked at build time, but this can run many steps later.
        // releasePictures leaves widths and heights alone, so it is the data sizes that reveal
        // emptied levels before the copies read from them.
        if (!levelLess(t)) {
            level = target.level < t.levels.size() ? &t.levels[target.level] : nullptr;
            if (level == nullptr || level->width != target.width || level->height != target.height ||
                !levelHoldsData(t, *level))
                fail("texture " + gpuNum(i) + " level " + gpuNum(target.level) +
                     " has no texels to copy (released before its upload)");
        }
        // The use is changed at level 0 and changed back after the last level, since a texture's
        // levels may be spread over several lists. Colour and alpha each pass through level 0 of
        // their own texture.
        if (target.level == 0) list.use(*target.texture, rhi::UseCopyDest, -1);
        rhi::CopyLayout layout;
        if (!reserve(up, target.format, target.width, target.height, layout)) {
            if (!up.regions.empty()) return false;
            const rhi::CopyLayout alone = up.device->copyLayout(target.format, target.width, target.height, 0);
            fail("texture " + gpuNum(i) + " level " + gpuNum(target.level) +
                 (target.alphaPlane ? " (its alpha plane)" : "") + ", " + gpuNum(target.width) + " x " +
                 gpuNum(target.height) + ": its copy layout of " + gpuNum(alone.bytes) +
                 " bytes does not fit the upload ring of " + gpuNum(up.ringSize) + " bytes");
        }
        std::uint8_t* out = up.ring->mapped() + layout.offset;
        if (level == nullptr) {
            std::memset(out, 0, 4); // the level-less picture's one transparent texel
        } else if (target.alphaPlane) {
            // The source rows are packed tight, while rows in the ring stand rowPitch apart, so
            // they are copied one by one.
            for (std::uint32_t r = 0; r < target.height; ++r)
                core::copyBytes(out + std::uint64_t{r} * layout.rowPitch,
                                level->alphaPlane.data() + std::size_t{r} * target.width, target.width);
        } else if (target.format == Format::BC7) {
            // A BC7 row is a row of blocks: width 6 takes 2 blocks, 32 bytes, and height 6 takes 2
            // such rows.
            const std::uint32_t rowBytes = (target.width + 3) / 4 * 16;
            for (std::uint32_t r = 0; r < (target.height + 3) / 4; ++r)
                core::copyBytes(out + std::uint64_t{r} * layout.rowPitch,
                                level->blocks.data() + std::size_t{r} * rowBytes, rowBytes);
        } else if (layout.rowPitch == std::uint64_t{target.width} * 4) {
            // When the ring's pitch equals the packed row length, source and destination line up
            // and one copy does the whole level.
            core::copyBytes(out, level->texels.data(), std::size_t{target.width} * 4 * target.height);
        } else {
            // The destination advances in bytes and the source in texels, hence the factor of 4 in
            // the length alone.
            for (std::uint32_t r = 0; r < target.height; ++r)
                core::copyBytes(out + std::uint64_t{r} * layout.rowPitch,
                                level->texels.data() + std::size_t{r} * target.width, std::size_t{target.width} * 4);
        }
        up.regions.push_back({layout.offset, layout.offset + layout.bytes, 0});
        up.head = layout.offset + layout.bytes;
        list.copyBufferToTexture(*target.texture, target.level, *up.ring, layout, 0, 0);
        bytes += layout.bytes;
        if (target.level + 1 == target.levels) list.use(*target.texture, rhi::UseShaderRead, -1);
        ++up.copyCursor;
    }
}

// Tells whether uploadStep would find ring room for its next texture copy, without recording
// anything. It walks local copies of the cursors. An empty ring answers true even for a copy that
// is too large, so that uploadStep is called and reports the refusal.
bool StagedGpuScene::nextCopyFits() {
    SceneUpload& up = *upload;
    if (up.stage <= 3 || uploadComplete()) return true;
    releaseCompleted(up);
    if (up.regions.empty()) return true;
    std::uint64_t i = up.textureCursor, c = up.copyCursor;
    while (i < up.textureCount && c >= up.copiesPerTexture[i]) {
        ++i;
        c = 0;
    }
    if (i >= up.textureCount) return true;
    const CopyTarget target = copyTarget(*this, i, c);
    rhi::CopyLayout layout;
    return reserve(up, target.format, target.width, target.height, layout);
}

// Call this after each submission. It marks every region recorded since the last stamp; a region
// left at 0 blocks all those behind it from being released.
void StagedGpuScene::stampFence(std::uint64_t fence) {
    for (UploadRegion& r : upload->regions)
        if (r.fence == 0) r.fence = fence;
}

// The first stamped region is the oldest submitted one, so this is the shortest wait that can free
// space. With nothing stamped there is no wait.
void StagedGpuScene::waitOldestUpload() {
    SceneUpload& up = *upload;
    for (const UploadRegion& r : up.regions)
        if (r.fence != 0) {
            up.device->waitIdle(r.fence);
            break;
        }
    releaseCompleted(up);
}

// Leaves the upload without a ring, so call it after the last uploadStep that has texels to copy.
std::shared_ptr<rhi::Buffer> StagedGpuScene::takeRing() { return std::move(upload->ring); }

std::array<std::shared_ptr<rhi::Buffer>, 4> StagedGpuScene::takeUploadBuffers() {
    return {std::move(upload->vertexStaging), std::move(upload->indexStaging), std::move(upload->materialStaging),
            std::move(upload->ring)};
}

// Shares the buffers, where takeUploadBuffers moves them out and leaves the upload's own pointers
// null.
std::array<std::shared_ptr<rhi::Buffer>, 4> StagedGpuScene::uploadBuffers() const {
    return {upload->vertexStaging, upload->indexStaging, upload->materialStaging, upload->ring};
}

std::uint64_t StagedGpuScene::uploadBytes() const {
    return upload->totalFootprint + upload->materialBytes + upload->indexBytes + upload->vertexBytes;
}

GpuScene makeGpuScene(rhi::Device& device, const Scene& scene) {
    StagedGpuScene staged = buildGpuScene(device, scene, kSceneRingBytes, nullptr);
    std::uint64_t last = 0;
    for (;;) {
        rhi::CommandList* list = device.createCommandList();
        // Without a budget, a full ring is what ends a step early. Each round is submitted and
        // stamped before the wait, so the wait has a fence to work on and the next round has room.
        const bool complete = staged.uploadStep(*list, kNoBudget);
        last = device.submit(list);
        staged.stampFence(last);
        if (complete) break;
        staged.waitOldestUpload();
    }
    device.waitIdle(last);
    // The GPU is done with the upload buffers: they go at once, not by the
    // retire list's pace, so that a scene made next can take their warm
    // storage again.
    for (auto& buffer : staged.takeUploadBuffers()) buffer.reset();
    return std::move(staged.scene);
}

// Null entries are skipped, and the scene is reset at the end, so a partly filled or already
// retired scene can be passed. The fence must cover the last GPU work that uses these resources.
void retireGpuScene(GpuScene& g, rhi::Device& device, std::uint64_t fence) {
    if (g.vertices) device.retire(std::move(g.vertices), fence);
    if (g.indices) device.retire(std::move(g.indices), fence);
    if (g.materials) device.retire(std::move(g.materials), fence);
    for (auto& t : g.textures)
        if (t) device.retire(std::move(t), fence);
    for (auto& t : g.alphaPlanes)
        if (t) device.retire(std::move(t), fence);
    if (g.opaqueAlpha) device.retire(std::move(g.opaqueAlpha), fence);
    g = GpuScene{};
}

// Clears all three fields whether or not there was a buffer, so a second call does nothing.
void HeldStagingBuffer::release() {
    if (device != nullptr && buffer != nullptr) device->retire(std::move(buffer), fence);
    device = nullptr;
    buffer.reset();
    fence = 0;
}

// The buffer is moved out, so a second call returns an empty holder. The upload fence travels with
// it and tells the next user when the GPU has finished reading.
HeldStagingBuffer StagedScene::takeStagingBuffer() {
    if (!keepRing || !uploadedFlag || keptRing == nullptr) return {};
    return HeldStagingBuffer{device, std::move(keptRing), uploadFence};
}

std::unique_ptr<StagedScene> stageScene(rhi::Device& device, const Scene& scene, std::uint64_t ringBytes, bool keepRing,
                                        std::shared_ptr<rhi::Buffer> ring, const RtOptions& options,
                                        std::shared_ptr<const RtGeometryTable> table) {
    auto staged = std::make_unique<StagedScene>();
    staged->device = &device;
    staged->staged = buildGpuScene(device, scene, ringBytes, std::move(ring));
    staged->pipelines = makeScenePipelines(device, scene);
    staged->keepRing = keepRing;
    if (!options.enabled) return staged;
    // A refusal below drops whatever was made with the unfinished result:
    // nothing of it was submitted.
    RtGeometryTable rows = table && options.carLevels == 1 ? *table : rtGeometryTable(scene, options.carLevels);
    // The rows are checked before the world is created, because creating it moves them away.
    if (!rows.materials.empty() && options.lighting && options.bake) {
        const auto lit = checkCourseLightRows(rows);
        if (!lit.ok) rhi::refuse(VARNEL_RHI_HERE, "%s", lit.error.c_str());
    }
    // A scene without geometry rows gets no world, though the pipeline sets below are still added
    // as the options ask. The world shares the scene's vertex and index buffers instead of holding
    // copies of them.
    if (!rows.materials.empty()) {
        const GpuScene& g = staged->staged.scene;
        RtSceneBuffers buffers;
        buffers.vertices = g.vertices;
        buffers.indices = g.indices;
        for (const MeshRange& m : g.meshes)
            buffers.meshes.push_back({static_cast<std::int32_t>(m.firstVertex), m.firstIndex});
        staged->world = RayTraceScene::create(device, std::move(rows), std::move(buffers));
    }
    const bool litWithBake = options.lighting && options.bake != nullptr;
    if (options.reflections) staged->pipelines.addRayTracedSet(device, scene.drawStates, litWithBake);
    if (litWithBake) {
        staged->bake = options.bake;
        staged->pipelines.addBakedLightSet(device, scene.drawStates, options.bake->albedoFactors);
        staged->pipelines.addObjectSets(device, scene.drawStates, options.reflections);
    }
    return staged;
}

// Takes ownership and destroys the staged scene at the end, once its resources have been handed to
// the device. The upload fence must therefore cover the last submission that used them; the world
// is given a later fence if its own last submission needs one.
void retireStagedScene(std::unique_ptr<StagedScene> staged) {
    if (!staged) return;
    rhi::Device& device = *staged->device;
    const std::uint64_t fence = staged->uploadFence;
    if (staged->staged.upload && !staged->staged.uploadComplete())
        for (auto& buffer : staged->staged.takeUploadBuffers())
            if (buffer) device.retire(std::move(buffer), fence);
    if (staged->keptRing) device.retire(std::move(staged->keptRing), fence);
    retireGpuScene(staged->staged.scene, device, fence);
    for (auto& p : staged->pipelines.pipelines)
        if (p) device.retire(std::move(p), fence);
    // A world never placed may still be building: no earlier than its own
    // last submission.
    if (staged->world) staged->world->retireAll(device, std::max(fence, staged->world->lastFence()));
    staged.reset();
}

// Afterwards the emptied levels no longer match their sizes, so checkTexture refuses to stage the
// same scene again until its pixels are restored.
bool releasePictures(Scene& scene, const StagedScene& staged) {
    if (!staged.uploaded()) return false;
    for (SceneTexture& t : scene.pictures)
        for (SceneTextureLevel& l : t.levels) {
            l.texels = {};
            l.blocks = {};
            l.alphaPlane = {};
        }
    return true;
}

} // namespace varnel::render
