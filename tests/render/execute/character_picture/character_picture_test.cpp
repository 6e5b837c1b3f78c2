// The synthetic disc's cinematic character (44 skinned tubes along its
// skeleton) posed in its first check frame and drawn on the CPU reference
// device from the processor's slots and from the GPU skin pass's: the two
// pictures are the same bits, with 1 and 8 device threads, and the
// character covers part of the picture. VARNEL_CHARACTER_PICTURES names a
// folder for the pictures.
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"
#include "render/frame/character_tick.hpp"
#include "render/scene/character_stage.hpp"
#include "render/targets/scene_targets.hpp"
#include "ui/character_poser.hpp"
#include "ui/character_skin_choice.hpp"
#include "ui/character_skin_data.hpp"

#include "core/png.hpp"
#include "execute_fixtures.hpp"
#include "support/cpu_device.hpp"
#include "support/scene_characters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace varnel::render {
namespace {

constexpr std::uint32_t kW = 320, kH = 224;

TEST(CharacterPicture, TheProcessorsSlotsAndTheSkinPassDrawTheSameCharacter) {
    const test::scene::DiscCharacter& tubes = test::scene::discCharacter();
    ASSERT_NE(tubes.pack, nullptr);
    SceneBuild build;
    ASSERT_TRUE(characterGeometry(build, *tubes.data, tubes.pack.get()).ok);
    // The geometry moves with the scene, so build must not be read after this.
    const Scene scene = std::move(build.scene);
    // The pack and the textures are passed as copies, because discCharacter returns a reference
    // the rest of the test still reads.
    auto made = ui::checkSceneCharacter(assets::CharacterPack(*tubes.pack), assets::CharacterTextures(*tubes.data),
                                        ui::sceneCharacterOf(scene));
    ASSERT_TRUE(made.ok) << made.error;
    ui::CharacterPoser& poser = *made.value;
    ui::CinematicFrame frame = ui::makeSkinCheckFrames()[1];
    frame.light.position = {0.0f, -3.5f, 0.0f};

    // The camera looks at the middle of the posed body from the side, far
    // enough to see all of it.
    CharacterTick probe;
    // This pose on the processor serves only to find the body's extent; each drawing below poses
    // its own tick.
    ASSERT_TRUE(poser.poseFrame(frame, probe, ui::kPoseCpu).ok);
    // The bounds start inside out, so the first slot sets both.
    std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const auto& slot : probe.table)
        for (std::size_t c = 0; c < 3; ++c) {
            // The first three words of a slot are the position's float bits, so they are copied
            // and not converted.
            float v;
            std::memcpy(&v, &slot[c], 4);
            low[c] = std::min(low[c], v);
            high[c] = std::max(high[c], v);
        }
    const std::array<float, 3> middle = {(low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f,
                                         (low[2] + high[2]) * 0.5f};
    float size = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) size = std::max(size, high[c] - low[c]);
    // The offsets scale with the longest side, which puts the eye about 1.2 sizes from the middle
    // (the root of 0.09 + 0.16 + 1.21) whatever units the character uses.
    const std::array<float, 3> eye = {middle[0] + 0.3f * size, middle[1] - 0.4f * size, middle[2] - 1.1f * size};

    auto skinData = ui::makeCharacterSkinData(*tubes.pack, *scene.characterGeometry);
    ASSERT_NE(skinData.data, nullptr) << skinData.refusal;
    std::vector<fixtures::ScenePicture> pictures;
    // The order matters below: picture 0 comes from the processor's slots, 1 from the skin pass on
    // one thread, 2 from the skin pass on eight. Neighbours differ in one thing only.
    for (const auto& [threads, gpu] : {std::pair{1u, false}, std::pair{1u, true}, std::pair{8u, true}}) {
        auto device = test::cpuDevice({}, threads);
        Executor executor(*device, scene, 1);
        // Declared after the executor and therefore destroyed before it, which is why the executor
        // is given nullptr at the end of the loop.
        std::unique_ptr<CharacterSkinPass> pass;
        if (gpu) {
            pass = std::make_unique<CharacterSkinPass>(*device, CharacterSkinData(*skinData.data), 1, false);
            executor.useCharacterSkin(pass.get());
        }
        CommandStream stream;
        fixtures::plainStream(stream, kW, kH);
        StreamCamera& camera = stream.camera;
        // The current and previous matrices are equal, so the camera stands still between frames.
        camera.clip = camera.clipSteady = camera.previousClipSteady = fixtures::lookAtClip(eye, middle, kW, kH);
        camera.fogColour = 0x00302018u;
        camera.fogRecord = {camera.fogColour, 0, 0, 0};
        CharacterTick tick;
        // The pose must match the way the executor draws: kPoseGpu only when the skin pass was
        // attached above.
        ASSERT_TRUE(poser.poseFrame(frame, tick, gpu ? ui::kPoseGpu : ui::kPoseCpu).ok);
        const auto drawn = characterTick(stream, scene, tick);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        const SceneTargets targets = makeSceneTargets(*device, kW, kH);
        rhi::CommandList* list = device->createCommandList();
        const auto recorded = executor.recordStream(*list, stream, targets, 0);
        ASSERT_TRUE(recorded.ok) << recorded.error;
        // The picture may be read back only once the device has finished the list.
        device->waitIdle(device->submit(list));
        for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
        pictures.push_back(fixtures::sceneColourPicture(readBackTexture(*device, *targets.colour)));
        executor.useCharacterSkin(nullptr);
        executor.noteGpuDone();
    }
    EXPECT_EQ(pictures[0].digest, pictures[1].digest) << "the processor's slots and the skin pass";
    EXPECT_EQ(pictures[1].digest, pictures[2].digest) << "1 and 8 threads";
    // The character covers part of the picture: pixels other than the corner's.
    const std::uint8_t* corner = pictures[0].rgba.data();
    std::size_t covered = 0;
    for (std::size_t i = 0; i < pictures[0].rgba.size(); i += 4)
        covered += std::memcmp(pictures[0].rgba.data() + i, corner, 3) != 0 ? 1 : 0;
    // Of 71,680 pixels more than 1,433 and fewer than 64,512 must be covered. This catches two
    // equal pictures that are both empty, or a body that fills the view.
    EXPECT_GT(covered, std::size_t{kW} * kH / 50);
    EXPECT_LT(covered, std::size_t{kW} * kH * 9 / 10);
    std::printf("character picture digest %016llx, %zu of %u pixels covered\n",
                static_cast<unsigned long long>(pictures[0].digest), covered, kW * kH);
    // Without the variable nothing is written. The eight-thread picture is left out, as it must
    // equal the second.
    if (const char* out = std::getenv("VARNEL_CHARACTER_PICTURES")) {
        const std::filesystem::path folder(out);
        EXPECT_TRUE(core::writePng(folder / "character-cpu.png", kW, kH, pictures[0].rgba).ok);
        EXPECT_TRUE(core::writePng(folder / "character-gpu.png", kW, kH, pictures[1].rgba).ok);
    }
}

} // namespace
} // namespace varnel::render
