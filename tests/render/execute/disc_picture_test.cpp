// The synthetic disc's default race drawn on the CPU reference device from a
// stream made here (the course, the sky and the props from a camera above
// the ring): the same bits for 1 and 8 threads, and for the staged upload in
// 8 MiB steps and the upload at once.
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"

#include "core/hash.hpp"
#include "core/png.hpp"
#include "execute_fixtures.hpp"
#include "render/disc_scenes.hpp"
#include "rhi/cpu/kernels.hpp"
#include "support/cpu_device.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnel::render {
namespace {

constexpr std::uint32_t kDiscW = 320, kDiscH = 224;

TEST(DiscPicture, OneAndEightThreadsAndTheStagedUploadDrawTheSameBits) {
    auto scenes = fixtures::discRaceScenes(false);
    if (!scenes) GTEST_SKIP() << "run through ctest, which names the build folder";
    ASSERT_FALSE(scenes->empty());
    const Scene& scene = scenes->front().scene;
    CommandStream stream;
    fixtures::cameraStream(scene, stream, kDiscW, kDiscH);

    std::vector<fixtures::ScenePicture> pictures;
    for (const auto& [threads, staged] : {std::pair{1u, false}, std::pair{8u, false}, std::pair{1u, true}}) {
        auto device = varnel::test::cpuDevice({}, threads);
        const Scene empty = makeEmptyScene();
        Executor executor(*device, staged ? empty : scene, 1);
        if (staged) {
            auto stagedScene = stageScene(*device, scene, kSceneRingBytes, false, nullptr);
            while (!executor.uploadStagedStep(*stagedScene, 8u << 20)) {
                if (!stagedScene->staged.nextCopyFits()) stagedScene->staged.waitOldestUpload();
            }
            executor.placeScene(*stagedScene);
            retireStagedScene(std::move(stagedScene));
        }
        const SceneTargets targets = makeSceneTargets(*device, kDiscW, kDiscH);
        rhi::CommandList* list = device->createCommandList();
        const auto recorded = executor.recordStream(*list, stream, targets, 0);
        ASSERT_TRUE(recorded.ok) << recorded.error;
        device->waitIdle(device->submit(list));
        for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
        pictures.push_back(fixtures::sceneColourPicture(readBackTexture(*device, *targets.colour)));
        executor.noteGpuDone();
    }
    EXPECT_EQ(pictures[0].digest, pictures[1].digest) << "1 and 8 threads";
    EXPECT_EQ(pictures[0].digest, pictures[2].digest) << "staged and at once";
    std::printf("disc picture digest %016llx\n", static_cast<unsigned long long>(pictures[0].digest));
    if (const char* out = std::getenv("VARNEL_DISC_PICTURE")) {
        const auto written = core::writePng(out, kDiscW, kDiscH, pictures[0].rgba);
        EXPECT_TRUE(written.ok) << written.error;
    }
}

} // namespace
} // namespace varnel::render
