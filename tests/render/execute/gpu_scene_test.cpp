// The GPU scene: its materials, its checks, and the upload's steps through
// the ring.
#include "render/execute/gpu_scene.hpp"

#include "render/execute/executor.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/error.hpp"
#include "support/cpu_device.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::render {
namespace {

// Checks how a scene becomes GPU buffers, textures and material rows, and how its pixels travel
// through a ring buffer in steps. buildGpuScene validates the scene and prepares the upload;
// uploadStep then records copies into a command list until the work, the budget or the ring runs
// out, returning true when all is done. After the list is submitted, stampFence ties the used ring
// regions to its fence so they can be used again. The upload reads pixels from the scene as it
// goes, so the scene must stay alive and keep its texels until the last step. Validation failures
// are compared as text, where an empty string means the scene was accepted.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const rhi::Error& e) {
        return e.what();
    }
    return {};
}

// Builds the first levels of a halving chain. A side shifted down to 0 is held at 1: for 8 x 2,
// level 2 is 2 x 1, since 2 >> 2 is 0.
SceneTexture rgbaTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels) {
    SceneTexture t;
    for (std::uint32_t l = 0; l < levels; ++l) {
        SceneTextureLevel level;
        level.width = std::max(1u, w >> l);
        level.height = std::max(1u, h >> l);
        // The level number in the low bits gives each level its own texel value. Widening to
        // size_t first keeps the product out of 32-bit arithmetic.
        level.texels.assign(std::size_t{level.width} * level.height, 0xFF000000u | l);
        t.levels.push_back(level);
    }
    return t;
}

// Makes one BC7 level with its separate alpha plane. The sides may be any size, so the helper can
// also build textures that the scene check refuses.
SceneTexture compressedTexture(std::uint32_t w, std::uint32_t h) {
    SceneTexture t;
    t.compressed = true;
    SceneTextureLevel level;
    level.width = w;
    level.height = h;
    // BC7 stores 16 bytes for each 4 x 4 block, and partial blocks round up: 6 x 4 takes 2 x 1
    // blocks, 32 bytes. The alpha plane has one byte per texel, 24 for the same size.
    level.blocks.assign(std::size_t{(w + 3) / 4} * ((h + 3) / 4) * 16, 0);
    level.alphaPlane.assign(std::size_t{w} * h, 255);
    t.levels.push_back(level);
    return t;
}

TEST(GpuScene, EmptySceneGetsSmallBuffersAndACappedRing) {
    test::RecordingDevice device;
    const Scene scene;
    StagedGpuScene staged = buildGpuScene(device, scene, kSceneRingBytes, nullptr);
    // Empty arrays still get a buffer of 16 bytes, not one of size 0.
    EXPECT_EQ(staged.scene.vertices->desc().size, 16u);
    EXPECT_EQ(staged.scene.indices->desc().size, 16u);
    EXPECT_EQ(staged.scene.materials->desc().size, 16u);
    EXPECT_NE(staged.scene.opaqueAlpha, nullptr);
    // The ring is cut down from the requested kSceneRingBytes because this scene has almost
    // nothing to upload.
    EXPECT_EQ(staged.upload->ringSize, 4096u);
    EXPECT_EQ(staged.scene.characterSlots, 0u);
    // No buffer copy for empty arrays, but their uses are declared; then the
    // opaque texel, and done.
    device.log.clear();
    rhi::CommandList* list = device.createCommandList();
    EXPECT_TRUE(staged.uploadStep(*list, kNoBudget));
    // The space at the end of the name keeps copyBufferToTexture lines out of this count.
    EXPECT_TRUE(device.calls("list.copyBuffer ").empty());
    EXPECT_EQ(device.calls("list.useBuffer scene vertices").size(), 2u);
    EXPECT_EQ(device.calls("list.copyBufferToTexture").size(), 1u);
    EXPECT_TRUE(staged.uploadStep(*list, kNoBudget)) << "a completed upload answers at once";
}

// Pins the bit layout of a material row, one word at a time.
TEST(GpuScene, MaterialWords) {
    std::vector<SceneTexture> textures(1);
    // Paired values differ, such as 3 and 5 or 64 and 32, so swapping the two axes would show.
    textures[0].cropX = 3;
    textures[0].cropY = 5;
    textures[0].wholeWidth = 64;
    textures[0].wholeHeight = 32;
    DrawState s;
    s.texture = 0;
    s.fog = 1;
    s.magnifyLinear = 1;
    s.mipmapped = 1;
    s.maxLevel = 4;
    s.billboard = 1;
    s.blend = 1;
    s.blendB = 2;
    s.blendC = 2;
    s.blendD = 1;
    s.blendFix = 64;
    s.alphaTest = 1;
    s.alphaFunction = 6;
    s.alphaReference = 0x40;
    s.decal = 1;
    s.textureAlpha = 1;
    s.wrapU = 2;
    s.wrapV = 3;
    s.regionMinU = 1;
    s.regionMaxU = 9;
    s.fixedLevel = 1.5f;
    const GpuMaterial m = gpuMaterial(s, textures);
    EXPECT_EQ(m.words[0], 0u);
    EXPECT_EQ(m.words[1], 1u | 4u | 32u | 128u | 1024u | 2048u);
    EXPECT_EQ(m.words[2], 2u);
    EXPECT_EQ(m.words[3], 3u);
    // Two 16-bit halves, the minimum low and the maximum high: 1 | 9 << 16 = 0x00090001.
    EXPECT_EQ(m.words[4], 1u | (9u << 16));
    EXPECT_EQ(m.words[6], 4u);
    // The float is stored as its raw IEEE 754 bits, not converted to an integer: 1.5 is
    // 0x3FC00000.
    EXPECT_EQ(m.words[7], 0x3FC00000u);
    // The enable flag is bit 0, the function starts at bit 1 and the reference at bit 8: 1 | 0xC |
    // 0x4000 = 0x400D.
    EXPECT_EQ(m.words[8], 1u | (6u << 1) | (0x40u << 8));
    // The fixed blend factor starts at bit 8, above the selector bits: 64 << 8 = 0x4000.
    EXPECT_EQ(m.words[9], 1u | 2u | 8u | (64u << 8));
    // The cut's offset and the whole size each share a word as two 16-bit halves, which is why
    // building a scene refuses larger values.
    EXPECT_EQ(m.words[10], 3u | (5u << 16));
    EXPECT_EQ(m.words[11], 64u | (32u << 16));
    // No texture: word 0 and the cut words stay 0 whatever the table holds.
    s.texture = kNone;
    const GpuMaterial none = gpuMaterial(s, textures);
    EXPECT_EQ(none.words[0], 0u);
    // Word 0 is 0 both for texture 0 and for no texture; bit 0 of word 1 tells them apart.
    EXPECT_EQ(none.words[1] & 1u, 0u);
    EXPECT_EQ(none.words[10], 0u);
    EXPECT_EQ(none.words[11], 0u);
}

TEST(GpuScene, ChecksRefuseBadScenes) {
    test::RecordingDevice device;
    const auto build = [&](const Scene& scene) {
        return refusal([&] { (void)buildGpuScene(device, scene, kSceneRingBytes, nullptr); });
    };
    Scene scene;
    scene.pictures.push_back(rgbaTexture(4, 4, 1));
    DrawState s;
    // Indices start at 0, so 1 is the first one out of range for a single picture.
    s.texture = 1;
    scene.drawStates.push_back(s);
    EXPECT_NE(build(scene).find("material 0 names texture 1, and the scene has 1"), std::string::npos);
    scene.drawStates[0].texture = 0;
    scene.pictures[0].wholeWidth = 100;
    scene.pictures[0].wholeHeight = 100;
    // 65,535 is the largest value that fits the row's 16-bit half; 65,536 would need a 17th bit.
    scene.pictures[0].cropX = 65'535;
    EXPECT_EQ(build(scene), "");
    scene.pictures[0].cropX = 65'536;
    EXPECT_NE(build(scene).find("material 0's texture is cut at 65536, 0 of 100 x 100: past the row's 16 bits"),
              std::string::npos);
    scene.pictures[0].cropX = 0;

    // The halving chain: 8 x 2 goes 8 x 2, 4 x 1, 2 x 1, 1 x 1; fewer levels pass.
    scene.pictures[0] = rgbaTexture(8, 2, 4);
    EXPECT_EQ(build(scene), "");
    scene.pictures[0] = rgbaTexture(8, 2, 2);
    EXPECT_EQ(build(scene), "");
    scene.pictures[0].levels[1].height = 2;
    // Level 1 of 8 x 2 should be 4 x 1. The texels grow to 4 x 2 = 8 to match the altered height,
    // so the break in the chain is the only thing wrong.
    scene.pictures[0].levels[1].texels.resize(8);
    EXPECT_NE(build(scene).find("texture 0 level 1 is not the halving chain of the first level"), std::string::npos);

    // Compressed 6 x 4 is refused, uncompressed 6 x 4 accepted.
    scene.pictures[0] = compressedTexture(6, 4);
    EXPECT_NE(build(scene).find("texture 0 is compressed and its first level's sides are not multiples of 4"),
              std::string::npos);
    scene.pictures[0] = rgbaTexture(6, 4, 1);
    EXPECT_EQ(build(scene), "");

    // A device that samples no BC7 (the CPU device without its decoder)
    // refuses a compressed texture; with the decoder it takes it.
    auto cpu = varnel::test::cpuDevice({}, 1);
    scene.pictures[0] = compressedTexture(8, 8);
    const rhi::cpu::BlockDecoder decoder = rhi::cpu::blockDecoder(rhi::Format::BC7);
    // Stops before the decoder is unregistered if there is none to put back; the final check needs
    // one.
    ASSERT_NE(decoder, nullptr);
    rhi::cpu::registerBlockDecoder(rhi::Format::BC7, nullptr);
    const std::string cpuRefusal = refusal([&] { (void)buildGpuScene(*cpu, scene, kSceneRingBytes, nullptr); });
    // The decoder registry is shared beyond this device, so the decoder goes back before the
    // result is examined.
    rhi::cpu::registerBlockDecoder(rhi::Format::BC7, decoder);
    EXPECT_NE(cpuRefusal.find("texture 0 is compressed and the device does not sample BC7"), std::string::npos);
    // The same device object now accepts the scene, so BC7 support is looked up when the scene is
    // built, not fixed when the device was made.
    EXPECT_EQ(refusal([&] { (void)buildGpuScene(*cpu, scene, kSceneRingBytes, nullptr); }), "");
}

TEST(GpuScene, CompressedTexturesUploadWithTheirAlphaPlanes) {
    test::RecordingDevice device;
    Scene scene;
    scene.pictures.push_back(compressedTexture(8, 8));
    StagedGpuScene staged = buildGpuScene(device, scene, kSceneRingBytes, nullptr);
    ASSERT_NE(staged.scene.alphaPlanes[0], nullptr);
    // The alpha plane is a texture of its own, so the single level costs two copies.
    EXPECT_EQ(staged.upload->copiesPerTexture[0], 2u);
    rhi::CommandList* list = device.createCommandList();
    EXPECT_TRUE(staged.uploadStep(*list, kNoBudget));
    EXPECT_EQ(device.calls("list.copyBufferToTexture").size(), 3u); // opaque texel, BC7 level, alpha level
}

TEST(GpuScene, BudgetsRingAndWaits) {
    test::RecordingDevice device;
    Scene scene;
    for (int i = 0; i < 3; ++i) scene.pictures.push_back(rgbaTexture(64, 64, 1)); // 16 KiB footprints
    // A ring of twice the largest footprint: two levels in flight at most.
    StagedGpuScene staged = buildGpuScene(device, scene, 0, nullptr);
    EXPECT_EQ(staged.upload->ringSize, 2 * staged.upload->largestFootprint);
    rhi::CommandList* list = device.createCommandList();
    // Budget 0 still makes one copy of nonzero size: the (empty) buffers, the
    // opaque texel, then it stops.
    EXPECT_FALSE(staged.uploadStep(*list, 0));
    // Stage 4 is where the pictures are copied; the buffers and the opaque texel are already
    // behind it.
    EXPECT_EQ(staged.upload->stage, 4u);
    EXPECT_EQ(device.calls("list.copyBufferToTexture").size(), 1u);
    // Unstamped regions block the ring: texture 0 fits, texture 1 does not.
    EXPECT_FALSE(staged.uploadStep(*list, kNoBudget));
    EXPECT_EQ(device.calls("list.copyBufferToTexture").size(), 2u);
    EXPECT_FALSE(staged.nextCopyFits());
    EXPECT_FALSE(staged.uploadStep(*list, kNoBudget)) << "a full ring returns false";
    EXPECT_EQ(device.calls("list.copyBufferToTexture").size(), 2u);
    // Stamped and passed: the regions go and the next copy starts at 0.
    const std::uint64_t fence = device.submit(list);
    // Until they are stamped, regions cannot be given back, even if the list that reads them has
    // been submitted.
    staged.stampFence(fence);
    EXPECT_TRUE(staged.nextCopyFits());
    // The previous list was submitted, so the remaining copies go into a new one.
    list = device.createCommandList();
    device.log.clear();
    EXPECT_TRUE(staged.uploadStep(*list, kNoBudget));
    const auto copies = device.calls("list.copyBufferToTexture");
    // Textures 1 and 2. With the opaque texel and texture 0 recorded earlier, that makes all four
    // copies.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0].find("offset=0 "), std::string::npos) << copies[0];
    EXPECT_EQ(staged.uploadBytes(), staged.upload->totalFootprint);
}

// Sets up the upload state by hand, which reaches a wrapped ring directly instead of through a
// series of steps and fences.
TEST(GpuScene, AWrappedHeadWaitsAtTheOldestRegion) {
    test::RecordingDevice device;
    SceneUpload up;
    up.device = &device;
    up.ringSize = 1 << 20;
    up.head = 4096;
    up.regions = {{65'536, 131'072, 0}}; // head wrapped below the oldest region at S
    StagedGpuScene staged;
    staged.upload = std::make_unique<SceneUpload>(std::move(up));
    Scene scene;
    scene.pictures.push_back(rgbaTexture(256, 64, 1)); // 64 KiB: ends past S although the ring has room
    staged.upload->scene = &scene;
    staged.upload->stage = 4;
    staged.upload->textureCount = 1;
    staged.upload->copiesPerTexture = {1};
    // The texture entries run parallel to the pictures. Null is enough here because the test only
    // asks whether the copy fits and records nothing.
    staged.scene.textures.push_back(nullptr);
    staged.scene.alphaPlanes.push_back(nullptr);
    // The level needs 256 x 64 x 4 = 65,536 bytes. From head 4096 it would end at 69,632, past the
    // oldest region's start at 65,536, so the free space beyond that region does not help.
    EXPECT_FALSE(staged.nextCopyFits());
}

TEST(GpuScene, LevelLessPicturesStageAsOneClearTexel) {
    // F1: a picture appended without levels keeps its index and uploads one
    // 1 x 1 RGBA8 texel of 0.
    test::RecordingDevice device;
    Scene scene;
    scene.pictures.push_back(rgbaTexture(4, 4, 1));
    // Placed between pictures of other sizes, so a skipped entry would shift the last picture into
    // index 1 and show up as a width of 2.
    scene.pictures.emplace_back();
    scene.pictures.push_back(rgbaTexture(2, 2, 1));
    StagedGpuScene staged = buildGpuScene(device, scene, kSceneRingBytes, nullptr);
    ASSERT_EQ(staged.scene.textures.size(), 3u);
    EXPECT_EQ(staged.scene.textures[1]->desc().width, 1u);
    EXPECT_EQ(staged.scene.textures[1]->desc().format, rhi::Format::RGBA8);
    rhi::CommandList* list = device.createCommandList();
    EXPECT_TRUE(staged.uploadStep(*list, kNoBudget));
    // The opaque texel and one copy for each of the three pictures.
    EXPECT_EQ(device.calls("list.copyBufferToTexture").size(), 4u);
}

TEST(GpuScene, AKeptStagingBufferIsTakenOnceAfterItsUploadAndServesTheNextStaging) {
    test::RecordingDevice device;
    Scene scene;
    scene.pictures.push_back(rgbaTexture(4, 4, 1));
    // The executor is here to run whole uploads; it starts with an empty scene of its own.
    Executor executor(device, makeEmptyScene(), 1);

    auto kept = stageScene(device, scene, kSceneRingBytes, true, nullptr);
    EXPECT_EQ(kept->takeStagingBuffer().buffer, nullptr) << "before the upload";
    executor.uploadStagedScene(*kept, -1);
    HeldStagingBuffer held = kept->takeStagingBuffer();
    ASSERT_NE(held.buffer, nullptr);
    EXPECT_EQ(held.device, &device);
    // The buffer travels with the fence of its upload, so whoever holds it knows when the GPU has
    // finished reading it.
    EXPECT_EQ(held.fence, kept->uploadFence);
    EXPECT_EQ(kept->takeStagingBuffer().buffer, nullptr) << "taken once";

    // The next staging is offered the buffer and keeps it again.
    rhi::Buffer* offered = held.buffer.get();
    auto next = stageScene(device, scene, kSceneRingBytes, true, std::move(held.buffer));
    executor.uploadStagedScene(*next, -1);
    HeldStagingBuffer again = next->takeStagingBuffer();
    EXPECT_EQ(again.buffer.get(), offered);

    // Released, it goes to the retire list at its fence, once.
    const std::size_t retired = device.calls("retire").size();
    // Copied first, so the comparison below does not depend on what release leaves in the struct.
    const std::uint64_t fence = again.fence;
    again.release();
    ASSERT_EQ(device.calls("retire").size(), retired + 1);
    EXPECT_EQ(device.calls("retire").back(),
              "retire kind=" + std::to_string(static_cast<unsigned>(rhi::ObjectKind::Buffer)) + " " +
                  std::to_string(fence));
    EXPECT_EQ(again.buffer, nullptr);
    // The first release left the buffer null, so a second one retires nothing.
    again.release();
    EXPECT_EQ(device.calls("retire").size(), retired + 1);

    auto unkept = stageScene(device, scene, kSceneRingBytes, false, nullptr);
    executor.uploadStagedScene(*unkept, -1);
    EXPECT_EQ(unkept->takeStagingBuffer().buffer, nullptr) << "staged without keeping it";
    retireStagedScene(std::move(kept));
    retireStagedScene(std::move(next));
    retireStagedScene(std::move(unkept));
}

TEST(GpuScene, PicturesAreFreedOnlyAfterTheUpload) {
    // F2: releasing the pictures waits for the upload; pixels freed before
    // it are caught by the upload's guard.
    test::RecordingDevice device;
    Scene scene;
    scene.pictures.push_back(rgbaTexture(4, 4, 1));
    auto staged = stageScene(device, scene, kSceneRingBytes, false, nullptr);
    // A refused release returns false and leaves the texels in place, so it can be tried again
    // later.
    EXPECT_FALSE(releasePictures(scene, *staged));
    EXPECT_FALSE(scene.pictures[0].levels[0].texels.empty());
    staged->staged.uploadStep(*device.createCommandList(), kNoBudget);
    // The step was run directly and not through an executor, so the test itself sets the flag that
    // marks the scene as uploaded.
    staged->uploadedFlag = true;
    EXPECT_TRUE(releasePictures(scene, *staged));
    EXPECT_TRUE(scene.pictures[0].levels[0].texels.empty());
    retireStagedScene(std::move(staged));

    Scene early;
    early.pictures.push_back(rgbaTexture(4, 4, 1));
    StagedGpuScene second = buildGpuScene(device, early, kSceneRingBytes, nullptr);
    // Clears the texels without going through releasePictures, after the build has already
    // accepted the scene. The level still says 4 x 4, so it is left to the upload step to notice
    // that the pixels are gone.
    early.pictures[0].levels[0].texels.clear();
    EXPECT_NE(refusal([&] {
                  second.uploadStep(*device.createCommandList(), kNoBudget);
              }).find("texture 0 level 0 has no texels to copy (released before its upload)"),
              std::string::npos);
}

} // namespace
} // namespace varnel::render
