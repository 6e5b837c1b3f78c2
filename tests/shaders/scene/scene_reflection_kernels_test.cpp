// The reflections' scene kernels on the CPU device, the executor's whole
// frame with ray-traced reflections on: a lit quad on the car-environment
// row faces a camera behind it, and its view rays, mirrored, go back past
// the camera, where a flat object stands on one side. Where a ray hits the
// object the quad shows the object's colour in place of its environment
// picture; where it misses it shows the picture, as the game draws it
// without ray tracing. Of two objects at one distance the lower instance
// index shows, whichever geometry it is. With the ray-traced lighting's bake
// a course hit shows the bake's light in place of its vertex colour, drawn
// in the objects' light or not. The same bits at 1 and 4 threads.
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"

#include "render/execute/execute_fixtures.hpp"
#include "rhi/cpu/kernels.hpp"
#include "support/cpu_device.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace varnel::render::reflection_test {
namespace {

constexpr std::uint32_t kWide = 16, kHigh = 8;
constexpr std::size_t kCarEnvironmentRow = 11;

using Rgb = std::array<float, 3>;

Rgb rgbAt(const std::vector<std::uint8_t>& bytes, std::uint32_t x, std::uint32_t y) {
    Rgb out{};
    for (std::uint32_t c = 0; c < 3; ++c) {
        std::uint16_t h;
        std::memcpy(&h, bytes.data() + ((y * kWide + x) * 4 + c) * 2, 2);
        out[c] = rhi::cpu::floatFromHalf(h);
    }
    return out;
}

// A flat square at z = -5 over x in [-3, 0] and y in [-3, 3] (the side of
// the camera the quad's left half mirrors toward), of one vertex colour.
SceneMesh mirrorSide(const std::array<float, 4>& colour) {
    SceneMesh mesh;
    const float corners[4][2] = {{-3.0f, -3.0f}, {0.0f, -3.0f}, {0.0f, 3.0f}, {-3.0f, 3.0f}};
    for (const auto& c : corners) {
        SceneVertex v;
        v.position = {c[0], c[1], -5.0f};
        v.offset = {0.0f, 0.0f, 1.0f};
        v.colour = colour;
        v.uv = {0.25f, 0.25f}; // the picture's first texel, red
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

struct Placed {
    std::uint16_t object = 1;
    float shiftX = 0.0f;   // the instance's translation along x
    std::uint8_t kind = 2; // a course piece; 3 a scenery object's part, 0 the course
    bool shaded = false;   // lit by the stream's second block
};

// The frame's colour target: the quad (mesh 1, material 0, lit by one light
// it faces, its environment the scene's picture 0) on the car-environment
// row, with the world's instances `placed` (objects 1 and 2: the side
// square in colour (0.25, 0.5, 0.75) untextured (mesh 0), and in (0.75,
// 0.25, 0.5) textured (mesh 2); a scenery part of type 1 and the course are
// the first). With the ray-traced lighting its bake of the course (mesh 0)
// under a sky of (0.25, 0.5, 1) gives the course twice that; with the
// objects lit by it too the quad is drawn with the objects' light.
enum class Lighting { game, baked, objectsLit };

std::vector<std::uint8_t> drawReflections(const std::vector<Placed>& placed, unsigned threads, bool rayTraced,
                                          Lighting lighting = Lighting::game) {
    Scene scene = fixtures::quadScene();
    SceneMesh quad = scene.meshes[0];
    for (SceneVertex& v : quad.vertices) v.offset = {0.0f, 0.0f, -1.0f};
    scene.meshes = {mirrorSide({0.25f, 0.5f, 0.75f, 1.0f}), quad, mirrorSide({0.75f, 0.25f, 0.5f, 1.0f})};
    auto device = varnel::test::cpuDevice({}, threads);
    Executor executor(*device, scene, 1);
    if (rayTraced) {
        auto table = std::make_shared<RtGeometryTable>();
        table->geometries = {{{0, 0, 6, 4, 1, {}}}, {{2, 0, 6, 4, 1, {}}}};
        table->materials = {{0, 0, 0, 0}, {2, 0, 2, 0}};
        table->rows = {{0, 0}, {1, 1}};
        table->rowOfKey = {
            {rtRowKey(2, 1, 0, 0), 0}, {rtRowKey(2, 2, 0, 0), 1}, {rtRowKey(3, 1, 0, 0), 0}, {rtRowKey(0, 0, 0, 0), 0}};
        table->instanceCapacity = 4;
        RtOptions options;
        options.enabled = true;
        options.carLevels = 1;
        options.reflections = true;
        if (lighting != Lighting::game) {
            auto bake = std::make_shared<RtLightingBake>();
            bake->skyAmbient = {0.25f, 0.5f, 1.0f};
            bake->courseMeshes = {0};
            bake->courseMeshVertexCounts = {4};
            bake->albedoFactors = {0.5f, 0.0f, 0.0f};
            bake->materialAlbedo.assign(12, 0.5f);
            options.lighting = true;
            options.bake = bake;
        }
        executor.enableRayTracing(scene, options, table);
    }

    CommandStream stream;
    fixtures::plainStream(stream, kWide, kHigh);
    stream.camera.cameraPosition = {0.0f, 0.0f, -10.0f, 0.0f};
    LitConstants lit;
    lit.litLightCount = 1;
    lit.rtLightDirections[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    lit.rtLightColours[0] = {1.0f, 1.0f, 1.0f, 0.0f};
    lit.environmentMode = 3;
    lit.environmentPictures = {0, 0};
    stream.litConstants.push_back(lit);
    // The second block: no light, an ambient of (0.5, 1, 2).
    LitConstants object;
    object.rtAmbient = {0.5f, 1.0f, 2.0f, 0.0f};
    stream.litConstants.push_back(object);
    DrawCommand draw = fixtures::quadDraw(0);
    draw.mesh = 1;
    stream.rows[kCarEnvironmentRow].push_back(draw);
    if (rayTraced) {
        stream.rayTracing.on = 1;
        stream.rayTracing.reflections = 1;
        stream.rayTracing.litConstantsLit = lighting == Lighting::objectsLit ? 1 : 0;
        for (const Placed& p : placed) {
            RtInstance instance;
            instance.kind = p.kind;
            instance.object = p.object;
            instance.world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.shiftX, 0, 0, 1};
            instance.shadingWord = p.shaded ? 1 : 0xFFFFFFFFu;
            stream.rayTracing.instances.push_back(instance);
        }
    }

    const SceneTargets targets = makeSceneTargets(*device, kWide, kHigh);
    rhi::CommandList* list = device->createCommandList();
    const auto recorded = executor.recordStream(*list, stream, targets, 0);
    EXPECT_TRUE(recorded.ok) << recorded.error;
    device->waitIdle(device->submit(list));
    for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
    std::vector<std::uint8_t> colour = readBackTexture(*device, *targets.colour);
    executor.noteGpuDone();
    return colour;
}

TEST(SceneReflectionKernels, TheQuadShowsWhatItsMirroredRaysHit) {
    // The quad's colour is 1 (white, lit head on) plus what it reflects: the
    // picture's middle (0.5 each) where a ray misses, the object's colour
    // where it hits (the textured one's times red).
    const Rgb missed = {1.5f, 1.5f, 1.5f}, plain = {1.25f, 1.5f, 1.75f}, textured = {1.75f, 1.0f, 1.0f};
    const struct {
        const char* name;
        std::vector<Placed> placed;
        Rgb left, right; // the quad's pixels left of the middle, and right of it
        Lighting lighting = Lighting::game;
    } cases[] = {
        {"one object on the left", {{1, 0.0f}}, plain, missed},
        {"the textured object on the left", {{2, 0.0f}}, textured, missed},
        {"its instance moves it to the right", {{1, 3.0f}}, missed, plain},
        {"two at one distance: instance 0 shows", {{1, 0.0f}, {2, 0.0f}}, plain, missed},
        {"the same two listed the other way", {{2, 0.0f}, {1, 0.0f}}, textured, missed},
        {"nothing there: the sky", {{1, 10.0f}}, missed, missed},
        {"a scenery part in its block's light", {{1, 0.0f, 3, true}}, {1.125f, 1.5f, 2.5f}, missed},
        {"a course piece takes no block", {{1, 0.0f, 2, true}}, plain, missed},
        {"the course without the lighting: its vertex colour", {{0, 0.0f, 0}}, plain, missed},
        {"the course in the bake's light, twice the sky's",
         {{0, 0.0f, 0}},
         {1.5f, 2.0f, 3.0f},
         missed,
         Lighting::baked},
        {"the same drawn in the objects' light", {{0, 0.0f, 0}}, {1.5f, 2.0f, 3.0f}, missed, Lighting::objectsLit},
        {"a course piece keeps its colour with the bake", {{1, 0.0f, 2}}, plain, missed, Lighting::baked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> one = drawReflections(c.placed, 1, true, c.lighting);
        // The quad covers pixels x 4 to 11 and y 2 to 5; its rays mirror
        // toward x below 0 from the pixels x 4 to 7.
        for (std::uint32_t y = 2; y <= 5; ++y)
            for (std::uint32_t x = 4; x <= 11; ++x) {
                SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
                // A hit's colour is its vertices' by the barycentrics, whose
                // sum may miss 1 by a float's step: within a half's steps.
                const Rgb want = x < 8 ? c.left : c.right, got = rgbAt(one, x, y);
                for (std::uint32_t q = 0; q < 3; ++q) EXPECT_NEAR(got[q], want[q], 1.0f / 128.0f) << "channel " << q;
            }
        EXPECT_EQ(rgbAt(one, 0, 0), rgbAt(one, 15, 7)) << "off the quad nothing is drawn";
        EXPECT_EQ(drawReflections(c.placed, 4, true, c.lighting), one) << "at 4 threads";
    }
}

TEST(SceneReflectionKernels, AMissIsThePictureTheGameDrawsWithoutRayTracing) {
    const std::vector<std::uint8_t> traced = drawReflections({{1, 10.0f}}, 1, true);
    const std::vector<std::uint8_t> plain = drawReflections({}, 1, false);
    for (std::uint32_t y = 0; y < kHigh; ++y)
        for (std::uint32_t x = 0; x < kWide; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            EXPECT_EQ(rgbAt(traced, x, y), rgbAt(plain, x, y));
        }
}

} // namespace
} // namespace varnel::render::reflection_test
