// The device run's ray-traced steps on the recording device: the world handed
// to the recorder with its bake's line, the material-class view with its
// legend and table, and the sun check's line.
#include "host/live/runs/device_run.hpp"

#include "render/raytrace/rt_debug.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace varnel::host::live {
namespace {

// Builds one mesh of four vertices and six indices under two equal draw states. The fourth vertex
// is a copy of the third, so triangle 0, 1, 2 covers an area and triangle 0, 2, 3 has none. The
// tests lean on the counts: the fixture's table and bake repeat them, and the bake line prints "4
// vertices".
render::Scene quadScene() {
    render::Scene scene;
    render::SceneMesh mesh;
    for (const auto& c : {std::array{-0.5f, -0.5f}, std::array{0.5f, -0.5f}, std::array{0.5f, 0.5f}}) {
        render::SceneVertex v;
        v.position = {c[0], c[1], 0.5f};
        v.colour = {1.0f, 1.0f, 1.0f, 1.0f};
        mesh.vertices.push_back(v);
    }
    mesh.vertices.push_back(mesh.vertices.back());
    mesh.indices = {0, 1, 2, 0, 2, 3};
    scene.meshes.push_back(mesh);
    render::DrawState opaque;
    opaque.depthFunction = 5;
    opaque.depthWrite = 1;
    opaque.colourWrite = 1;
    scene.drawStates = {opaque, opaque};
    return scene;
}

// A frame of one view with ray tracing on, as frame building hands it over.
void rayTracedStream(render::CommandStream& stream) {
    // The braces zero all sixteen values, then the loop sets indices 0, 5, 10 and 15, the
    // diagonal.
    render::Matrix16 identity{};
    for (std::size_t i = 0; i < 4; ++i) identity[i * 5] = 1.0f;
    render::StreamCamera& c = stream.camera;
    // Current, steady and previous matrices are all equal, so the view holds no camera movement.
    c.clip = c.clipSteady = c.previousClipSteady = identity;
    c.skyClip = c.skyClipSteady = c.previousSkyClipSteady = identity;
    // The same 16 x 8 as the fixture's output texture and its recorders; keep the three in step.
    c.outputWidth = 16;
    c.outputHeight = 8;
    stream.transforms = {{identity, identity}};
    stream.rayTracing.on = 1;
    stream.rayTracing.instances.resize(1);
}

// One device serves every recorder a test makes from the same fixture, so its call log adds up
// across them and palettes() counts for all of them together.
struct Fixture {
    test::RecordingDevice device;
    core::CounterClock clock;
    render::Scene scene = quadScene();
    std::shared_ptr<rhi::Texture> output;
    RtWorld world;
    render::MaterialTable materials;

    Fixture() {
        device.featureSet.rayTracing = true;
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = 16;
        d.height = 8;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.initialUse = rhi::UseRenderTarget;
        d.name = "output";
        output = device.createTexture(d);

        // The 6 and 4 match the index and vertex counts of quadScene, and the one key, made from
        // four zeros, leads to row 0. A change to the quad has to be carried over here.
        auto table = std::make_shared<render::RtGeometryTable>();
        table->geometries = {{{0, 0, 6, 4, 1, {}}}};
        table->materials = {{0, 0, 0, 0}};
        table->rows = {{0, 0}};
        table->rowOfKey = {{render::rtRowKey(0, 0, 0, 0), 0}};
        table->instanceCapacity = 8;
        // Mesh 0 with its 4 vertices is the whole bake, which is where the count in the printed
        // line comes from.
        auto bake = std::make_shared<render::RtLightingBake>();
        bake->courseMeshes = {0};
        bake->courseMeshVertexCounts = {4};
        world.present = true;
        world.flags.enabled = true;
        world.flags.lighting = true;
        world.flags.bake = bake;
        world.world = table;

        // The three counts differ from one another, so a printed line that swaps two of them fails
        // the test.
        materials.course = 5;
        materials.courseTextures = 3;
        materials.carTextures = 2;
        materials.unclassifiedCourseKeys = {"course key a"};
        materials.unclassifiedCarTextures = {"car texture b", "car texture c"};
        materials.unclassifiedTextures = {"other d"};
    }
    render::FrameRecorder recorder() {
        return render::FrameRecorder(device, scene, {}, 16, 8, clock, render::AntiAliasing::taa, 2, nullptr);
    }
    // The material palettes made: one colour (four bytes) a material.
    std::size_t palettes() const {
        const auto made = device.calls("createBuffer");
        // A line has to match both size and name. Size 8 is two materials of four bytes, and the
        // space after it keeps out sizes such as 80.
        return static_cast<std::size_t>(std::count_if(made.begin(), made.end(), [](const std::string& line) {
            return line.find("{size=8 ") != std::string::npos &&
                   line.find("name=rt debug material palette}") != std::string::npos;
        }));
    }
};

// GoogleTest allows one capture of standard output at a time, so the step must not start its own.
std::string captured(const std::function<void()>& step) {
    testing::internal::CaptureStdout();
    step();
    return testing::internal::GetCapturedStdout();
}

TEST(RunRayTracing, TheWorldGoesToTheRecorderWithItsBakeAndTheMaterialView) {
    Fixture f;
    render::FrameRecorder r = f.recorder();
    const std::string out = captured([&] { startRayTracing(r, f.scene, f.world, &f.materials); });
    ASSERT_NE(r.rtBakeReport(), nullptr);
    // Cuts off the first line with its newline. Without a newline, npos + 1 wraps to 0, the line
    // is empty and the match below fails.
    const std::string bake = out.substr(0, out.find('\n') + 1);
    // Times and sizes vary, so only their form is checked, but regex_match has to cover the whole
    // line.
    EXPECT_TRUE(std::regex_match(bake, std::regex("RT lighting bake: 4 vertices, GPU [0-9]+\\.[0-9] ms, whole call "
                                                  "[0-9]+\\.[0-9] ms \\(lists, submit, wait\\), stream [0-9]+\\.[0-9] "
                                                  "MiB, lamp grid [0-9]+\\.[0-9]{2} MiB\n")))
        << bake;
    // Everything after the bake line is compared exactly: legend, counts, then the names as course
    // keys, car textures and others.
    EXPECT_EQ(out.substr(bake.size()),
              render::rtDebugLegend() +
                  "material table: course 5, 3 course keys and 2 car textures; unclassified: 1 course keys, 2 car "
                  "textures, 1 other textures\n"
                  "  course key a\n  car texture b\n  car texture c\n  other d\n");
    // The palette already exists here, before any view is recorded.
    EXPECT_EQ(f.palettes(), 1u);
    render::CommandStream stream;
    rayTracedStream(stream);
    ASSERT_TRUE(r.recordView(stream, *f.output, rhi::UsePresent).ok);
    ASSERT_NE(r.rtDebugPicture(), nullptr);
    EXPECT_EQ(r.rtDebugPicture()->desc().width, 16u);
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(RunRayTracing, WithoutATableThereIsNoViewAndWithoutAWorldNothing) {
    Fixture f;
    render::FrameRecorder lit = f.recorder();
    const std::string out = captured([&] { startRayTracing(lit, f.scene, f.world, nullptr); });
    // rfind from position 0 tests the start of the text; the single newline below then rules out a
    // legend or table after it.
    EXPECT_EQ(out.rfind("RT lighting bake: 4 vertices, ", 0), 0u) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    render::CommandStream stream;
    rayTracedStream(stream);
    ASSERT_TRUE(lit.recordView(stream, *f.output, rhi::UsePresent).ok);
    // The view still records without a material table, but leaves no debug picture.
    EXPECT_EQ(lit.rtDebugPicture(), nullptr);
    ASSERT_TRUE(lit.noteGpuDone().ok);

    // A scene without a world (the CPU device's, or tracing off): not even
    // the material table is printed.
    render::FrameRecorder plain = f.recorder();
    EXPECT_EQ(captured([&] { startRayTracing(plain, f.scene, RtWorld{}, &f.materials); }), "");
    EXPECT_EQ(plain.rtBakeReport(), nullptr);
    // Zero covers both recorders, since lit and plain share the fixture's device.
    EXPECT_EQ(f.palettes(), 0u);
    ASSERT_TRUE(plain.noteGpuDone().ok);
}

TEST(RunRayTracing, TheSunCheckSaysWhetherTheFirstFrameFoundTheLoadsSun) {
    render::RtSceneState state;
    EXPECT_EQ(sunCheckLine(state), ""); // the load found no sun
    state.frameLightWanted = true;
    // The fourth value, 7, appears nowhere in the expected text: three components are printed.
    state.lightRecordDirection = {0.5f, -0.25f, 1.0f, 7.0f};
    const std::string head = "RT lighting sun check: the game's sun at load (0.500000, -0.250000, 1.000000); ";
    EXPECT_EQ(sunCheckLine(state), head + "first frame (none yet: 0.000000, 0.000000, 0.000000) -> not checked");
    struct Case {
        std::array<float, 4> first;
        const char* tail;
    };
    // In the second case 1.0000001f is the next float above 1. It prints as 1.000000 like the
    // load's value and still counts as different, so the comparison is on the exact floats, not on
    // the printed digits or within a tolerance.
    const Case cases[] = {
        {{0.5f, -0.25f, 1.0f, 0.0f}, "first frame (0.500000, -0.250000, 1.000000) -> equal"}, // w is not compared
        {{0.5f, -0.25f, 1.0000001f, 7.0f}, "first frame (0.500000, -0.250000, 1.000000) -> DIFFERENT"},
        {{-0.5f, -0.25f, 1.0f, 7.0f}, "first frame (-0.500000, -0.250000, 1.000000) -> DIFFERENT"},
    };
    // Set once for all cases; the loop replaces just the first frame's direction, and the load's
    // direction stays.
    state.frameLightKnown = true;
    for (const Case& c : cases) {
        state.frameLightDirection = c.first;
        EXPECT_EQ(sunCheckLine(state), head + c.tail);
    }
}

} // namespace
} // namespace varnel::host::live
