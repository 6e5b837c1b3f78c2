// The synthetic disc's default race drawn on the CPU reference device from a
// stream made here (the course, the sky and the props from a camera above
// the ring): the same bits for 1 and 8 threads, and for the staged upload in
// 8 MiB steps and the upload at once.
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"

#include "core/hash.hpp"
#include "core/png.hpp"
#include "render/disc_scenes.hpp"
#include "rhi/cpu/device.hpp"
#include "rhi/cpu/kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace varnel::render {
namespace {

constexpr std::uint32_t kW = 320, kH = 224;

using Vec3 = std::array<float, 3>;

Vec3 normalised(Vec3 v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / l, v[1] / l, v[2] / l};
}
Vec3 cross(Vec3 a, Vec3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(Vec3 a, Vec3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A camera at `eye` looking at `at` (+y is down): view x projection for row
// vectors, reversed depth.
Matrix16 cameraClip(Vec3 eye, Vec3 at) {
    const Vec3 r2 = normalised({at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]});
    const Vec3 r0 = normalised(cross({0, 1, 0}, r2));
    const Vec3 r1 = cross(r2, r0);
    const float n = 0.5f, f = 2000.0f, sy = 1.6f, sx = sy * static_cast<float>(kH) / static_cast<float>(kW);
    const float ds = -n / (f - n), off = n * f / (f - n);
    Matrix16 view{r0[0], r1[0], r2[0], 0, r0[1], r1[1], r2[1], 0, r0[2], r1[2], r2[2], 0,
                  -dot(eye, r0), -dot(eye, r1), -dot(eye, r2), 1};
    const Matrix16 projection{sx, 0, 0, 0, 0, -sy, 0, 0, 0, 0, ds, 1, 0, 0, off, 0};
    Matrix16 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum = sum + view[r * 4 + k] * projection[k * 4 + c];
            out[r * 4 + c] = sum;
        }
    return out;
}

void discStream(const Scene& scene, CommandStream& s) {
    Matrix16 identity{};
    for (int i = 0; i < 4; ++i) identity[static_cast<std::size_t>(i * 5)] = 1.0f;
    StreamCamera& c = s.camera;
    const Vec3 eye{0.0f, -30.0f, -150.0f};
    c.clip = c.clipSteady = c.previousClipSteady = cameraClip(eye, {0.0f, 0.0f, 40.0f});
    c.skyClip = c.skyClipSteady = c.previousSkyClipSteady = cameraClip({0.0f, eye[1] / 512.0f, 0.0f}, {0, 0, 190.0f});
    c.outputWidth = kW;
    c.outputHeight = kH;
    c.fogColour = 0x00D0A070u;
    c.fogRecord = {c.fogColour, 0, 0, 0};
    s.transforms.push_back({identity, identity});
    s.litConstants.push_back({});
    const auto draws = [&](std::size_t row, const CoursePass& pass, std::uint32_t transform) {
        for (const PassDraw& d : pass.draws) {
            DrawCommand command;
            command.mesh = static_cast<std::int32_t>(pass.mesh);
            command.firstIndex = d.firstIndex;
            command.indexCount = d.indexCount;
            command.material = static_cast<std::int32_t>(d.drawState);
            command.transform = transform;
            s.rows[row].push_back(command);
        }
    };
    for (const CoursePass& p : scene.skyPasses) draws(0, p, 0);
    for (const auto& block : scene.blockPasses) {
        draws(1, block[0], 0);
        draws(2, block[1], 0);
    }
    for (const PropPlacement& place : scene.propPlacements) {
        if (place.kind >= scene.propParts.size()) continue;
        Matrix16 m{};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) m[static_cast<std::size_t>(r * 4 + k)] = place.transform[r][k];
        draws(6, scene.propParts[place.kind], s.pushTransform({m, m}));
    }
}

struct Picture {
    std::vector<std::uint8_t> rgba;
    std::uint64_t digest = 0;
};

// The scene colour clamped to 0..1, x 255, rounded.
Picture toPicture(const std::vector<std::uint8_t>& halves) {
    Picture p;
    p.rgba.resize(halves.size() / 2);
    for (std::size_t i = 0; i < p.rgba.size(); ++i) {
        std::uint16_t h;
        std::memcpy(&h, &halves[i * 2], 2);
        const float v = std::clamp(rhi::cpu::floatFromHalf(h), 0.0f, 1.0f);
        p.rgba[i] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    p.digest = core::fnv1a64(p.rgba, core::kFnv1a64Basis);
    return p;
}

TEST(DiscPicture, OneAndEightThreadsAndTheStagedUploadDrawTheSameBits) {
    auto scenes = test::discRaceScenes(false);
    if (!scenes) GTEST_SKIP() << "run through ctest, which names the build folder";
    ASSERT_FALSE(scenes->empty());
    const Scene& scene = scenes->front().scene;
    CommandStream stream;
    discStream(scene, stream);

    std::vector<Picture> pictures;
    for (const auto& [threads, staged] : {std::pair{1u, false}, std::pair{8u, false}, std::pair{1u, true}}) {
        auto device = rhi::cpu::makeDevice({}, threads);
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
        const SceneTargets targets = makeSceneTargets(*device, kW, kH);
        rhi::CommandList* list = device->createCommandList();
        const auto recorded = executor.recordStream(*list, stream, targets, 0);
        ASSERT_TRUE(recorded.ok) << recorded.error;
        device->waitIdle(device->submit(list));
        for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
        pictures.push_back(toPicture(readBackTexture(*device, *targets.colour)));
        executor.noteGpuDone();
    }
    EXPECT_EQ(pictures[0].digest, pictures[1].digest) << "1 and 8 threads";
    EXPECT_EQ(pictures[0].digest, pictures[2].digest) << "staged and at once";
    std::printf("disc picture digest %016llx\n", static_cast<unsigned long long>(pictures[0].digest));
    if (const char* out = std::getenv("VARNEL_DISC_PICTURE")) {
        const auto written = core::writePng(out, kW, kH, pictures[0].rgba);
        EXPECT_TRUE(written.ok) << written.error;
    }
}

} // namespace
} // namespace varnel::render
