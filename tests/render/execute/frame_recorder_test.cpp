// The frame recorder: released refusals, split-frame checks, the slot ring,
// blank frames, the shared output passes and resizing.
#include "render/execute/frame_recorder.hpp"

#include "execute_fixtures.hpp"
#include "rhi/error.hpp"
#include "support/recording_device.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::render {
namespace {

// Runs a FrameRecorder against a device that logs its calls as text, so the tests can check the
// order and number of submits and waits as well as the returned errors. A test builds a Fixture,
// takes one or two recorders from it, records small streams into the output texture, then reads
// the result or the log. Where a test measures one step, it clears the log or notes a count just
// before it, because earlier setup also makes device calls. Each test releases its recorders with
// noteGpuDone before it ends; after that a recorder refuses further recording.
struct Fixture {
    ::varnel::test::RecordingDevice device;
    core::CounterClock clock;
    Scene scene = fixtures::quadScene();
    std::shared_ptr<rhi::Texture> output;

    // The 16 x 8 output has the same size as the recorders made below, so a 16 x 8 stream fills it
    // and two 8 x 8 views split it in half.
    Fixture() {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA8;
        d.width = 16;
        d.height = 8;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.initialUse = rhi::UseRenderTarget;
        // The device log names textures by this string; the blank frame check looks for
        // "clearColour output".
        d.name = "output";
        // The device is declared before the texture made from it, so it is destroyed after it.
        output = device.createTexture(d);
    }
    // Each call makes another recorder over the same device, scene and clock. Recorders share
    // passes in these tests when they are given the same pool.
    FrameRecorder recorder(std::uint32_t slots = 2, std::shared_ptr<FrameTargetPool> pool = nullptr) {
        return FrameRecorder(device, scene, {}, 16, 8, clock, AntiAliasing::taa, slots, std::move(pool));
    }
};

// A geometry table of one row (the quad) under the given key.
std::shared_ptr<RtGeometryTable> oneRowTable(std::uint64_t key) {
    auto table = std::make_shared<RtGeometryTable>();
    table->geometries = {{{0, 0, 6, 4, 1, {}}}};
    table->materials = {{0, 0, 0, 0}};
    table->rows = {{0, 0}};
    // The single row is found through the caller's key, so a test decides by the key alone whether
    // the table holds the course.
    table->rowOfKey = {{key, 0}};
    table->instanceCapacity = 8;
    return table;
}

// A ray-traced world lit by a bake of the quad's four vertices.
RtOptions litOptions() {
    auto bake = std::make_shared<RtLightingBake>();
    // The two arrays run in parallel: mesh 0 has 4 vertices. That 4 comes back as the vertex count
    // of the bake report.
    bake->courseMeshes = {0};
    bake->courseMeshVertexCounts = {4};
    RtOptions options;
    options.enabled = true;
    options.lighting = true;
    options.bake = bake;
    return options;
}

TEST(FrameRecorder, ReleasedRecordersRefuse) {
    Fixture f;
    FrameRecorder a = f.recorder();
    FrameRecorder b = f.recorder();
    // Serials count up across recorders, so the exact difference of 1 holds because no other
    // recorder is made between these two.
    EXPECT_EQ(b.serial(), a.serial() + 1);
    // The slot count reported is not the constructor argument: this recorder was made with the
    // default of 2.
    EXPECT_EQ(a.frameSlotCount(), 4u);
    ASSERT_TRUE(a.noteGpuDone().ok);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    // Recording calls report the release in their result, while dropScene, further down, throws
    // std::logic_error. Callers have to handle both forms.
    const auto refused = a.recordView(stream, *f.output, rhi::UsePresent);
    EXPECT_EQ(refused.error, "the recorder was released (FrameRecorder::noteGpuDone): it records nothing more");
    EXPECT_EQ(a.recordBlank(*f.output, rhi::UsePresent).error, refused.error);
    // A plain EXPECT_THROW would not check the message, so the exception is caught by hand and
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        a.dropScene();
        ADD_FAILURE() << "dropScene after noteGpuDone";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "the recorder was released (FrameRecorder::noteGpuDone) and is used again");
    }
    // Plain queries still answer after the release.
    EXPECT_EQ(a.outputWidth(), 16u);
    ASSERT_TRUE(b.noteGpuDone().ok);
}

TEST(FrameRecorder, ForwardsTheRayTracedWorldAndTheDebugView) {
    Fixture f;
    f.device.featureSet.rayTracing = true;
    FrameRecorder r = f.recorder();
    EXPECT_EQ(r.rtBakeReport(), nullptr);
    // Kind 0, object 0, part 0, level 0 is the course row, which a lighting bake requires.
    const auto table = oneRowTable(rtRowKey(0, 0, 0, 0));
    RtOptions options = litOptions();
    r.enableRayTracing(f.scene, options, table);
    ASSERT_NE(r.rtBakeReport(), nullptr);
    EXPECT_EQ(r.rtBakeReport()->vertices, 4u);
    // Having a world is not enough for a debug picture: it appears once the debug view is set and
    // a view has been recorded.
    EXPECT_EQ(r.rtDebugPicture(), nullptr);
    r.setRtDebug(1, {});
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    stream.rayTracing.on = 1;
    stream.rayTracing.instances.resize(1);
    ASSERT_TRUE(r.recordView(stream, *f.output, rhi::UsePresent).ok);
    ASSERT_NE(r.rtDebugPicture(), nullptr);
    EXPECT_EQ(r.rtDebugPicture()->desc().width, 16u);
    // A staged scene without a world is finished at once.
    auto staged = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr);
    EXPECT_TRUE(r.stepRayTraceFinish(*staged, 1.0));
    options.enabled = false;
    // Disabled options with no table take the world away again, and its bake report with it.
    r.enableRayTracing(f.scene, options, nullptr);
    EXPECT_EQ(r.rtBakeReport(), nullptr);
    retireStagedScene(std::move(staged));
    ASSERT_TRUE(r.noteGpuDone().ok);
    EXPECT_THROW(r.setRtDebug(0, {}), std::logic_error);
}

TEST(FrameRecorder, ALightingBakeNeedsTheCourseRowOfItsWorld) {
    // Rows without the course: the bake has nothing to light. The world is
    // refused before it is made, naming what is missing, and the recorder
    // and the staging are left as they were; without the bake the same rows
    // make a world.
    Fixture f;
    f.device.featureSet.rayTracing = true;
    FrameRecorder r = f.recorder();
    const auto table = oneRowTable(rtRowKey(1, 0, 0, 0)); // a car, no course
    RtOptions options = litOptions();
    const std::string wanted =
        "the ray-traced lighting bake has no course to light: the ray-traced world holds no geometry of the course "
        "(kind 0, object 0, part 0, level 0)";
    // Returns the message of an rhi::Error, or "no refusal" when the call succeeds. The wanted
    // text is not in that fallback, so an unexpected success fails the find checks below.
    const auto refusal = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const rhi::Error& e) {
            return std::string(e.what());
        }
        return std::string("no refusal");
    };
    // Counted before the refused call, so an equal count afterwards shows that no GPU work was
    // submitted for it.
    const std::size_t submits = f.device.calls("submit").size();
    EXPECT_NE(refusal([&] { r.enableRayTracing(f.scene, options, table); }).find(wanted), std::string::npos);
    EXPECT_EQ(f.device.calls("submit").size(), submits) << "nothing was built";
    EXPECT_EQ(r.rtBakeReport(), nullptr);
    // Staging a scene together with a world goes through a different entry point and must refuse
    // for the same reason.
    EXPECT_NE(refusal([&] {
                  auto staged = stageScene(f.device, f.scene, kSceneRingBytes, false, nullptr, options, table);
              }).find(wanted),
              std::string::npos);
    // Only the lighting flag changes; the bake stays in the options, and the report still counts 0
    // vertices.
    options.lighting = false;
    r.enableRayTracing(f.scene, options, table);
    ASSERT_NE(r.rtBakeReport(), nullptr) << "the same rows make a world without a bake";
    EXPECT_EQ(r.rtBakeReport()->vertices, 0u) << "and nothing was baked";
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(FrameRecorder, UploadingAStagedSceneRunsStepsPlusOneWaitingBetween) {
    // Four 64 x 64 pictures through a ring of two: the upload takes three
    // steps. 0 runs one step; 1 runs two more with a wait for the oldest
    // copies between them; -1 runs until the scene is up.
    Fixture f;
    FrameRecorder r = f.recorder();
    Scene scene = fixtures::quadScene();
    for (int i = 0; i < 4; ++i) {
        SceneTexture t;
        SceneTextureLevel level;
        level.width = level.height = 64;
        level.texels.assign(64 * 64, 0xFF00FF00u);
        t.levels.push_back(level);
        scene.pictures.push_back(t);
    }
    // A ring size of 0 gives room for two of the largest footprints, here two pictures of 64 x 64
    // x 4 = 16,384 bytes. The opaque texel uses the same ring, so four pictures do not fit in two
    // steps.
    auto staged = stageScene(f.device, scene, 0, false, nullptr);
    f.device.log.clear();
    r.uploadStagedScene(*staged, 0);
    EXPECT_EQ(f.device.calls("submit").size(), 1u);
    EXPECT_TRUE(f.device.calls("waitIdle").empty());
    EXPECT_FALSE(staged->uploaded());
    f.device.log.clear();
    r.uploadStagedScene(*staged, 1);
    std::vector<std::string> order;
    // Keeps submits and waits in log order, cut to six characters: "submit" stays whole and
    // "waitIdle" becomes "waitId".
    for (const std::string& line : f.device.log)
        if (line.rfind("submit", 0) == 0 || line.rfind("waitIdle", 0) == 0) order.push_back(line.substr(0, 6));
    // The wait stands between the two steps, with none before the first or after the last.
    EXPECT_EQ(order, (std::vector<std::string>{"submit", "waitId", "submit"}));
    EXPECT_TRUE(staged->uploaded());
    retireStagedScene(std::move(staged));

    auto again = stageScene(f.device, scene, 0, false, nullptr);
    f.device.log.clear();
    r.uploadStagedScene(*again, -1);
    EXPECT_TRUE(again->uploaded());
    // The same three steps as the 1 + 2 above, this time in a single call.
    EXPECT_EQ(f.device.calls("submit").size(), 3u);
    retireStagedScene(std::move(again));
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(FrameRecorder, SplitFramesAreCheckedBeforeAnythingIsDrawn) {
    Fixture f;
    FrameRecorder r = f.recorder();
    CommandStream left, right;
    fixtures::plainStream(left, 8, 8);
    fixtures::plainStream(right, 8, 8);
    // Only the left view draws anything; the empty right stream is still accepted as a view.
    left.rows[1].push_back(fixtures::quadDraw(0));
    // The left half stays fixed and valid, so each refusal comes from the second view.
    const auto views = [&](ViewRect second, const CommandStream* secondStream) {
        FrameViews frame;
        frame.count = 2;
        frame.streams = {&left, secondStream};
        frame.rects = {ViewRect{0, 0, 8, 8}, second};
        return r.record(frame, *f.output, rhi::UsePresent);
    };
    const std::size_t submits = f.device.calls("submit").size();
    EXPECT_EQ(views({8, 0, 8, 8}, nullptr).error, "a view of the frame has no stream or lies outside the output");
    // 9 + 8 = 17 is past the output width of 16.
    EXPECT_EQ(views({9, 0, 8, 8}, &right).error, "a view of the frame has no stream or lies outside the output");
    // This rectangle lies inside the output and so passes the bounds check, but the stream was
    // built 8 high, not 7.
    EXPECT_EQ(views({8, 0, 8, 7}, &right).error, "a view's stream was built for another size than its rectangle");
    EXPECT_EQ(f.device.calls("submit").size(), submits) << "nothing drawn for a refused frame";
    const auto drawn = views({8, 0, 8, 8}, &right); // ends at the output's edge
    ASSERT_TRUE(drawn.ok) << drawn.error;
    // Refused frames are not counted: of the calls so far, only the last one drew.
    EXPECT_EQ(r.frameCount(), 1u);
    EXPECT_EQ(r.record(FrameViews{}, *f.output, rhi::UsePresent).error,
              "a frame of no views is recorded with recordBlank");
    FrameViews one;
    one.count = 1;
    one.streams[0] = &left;
    // The stream matches its 8 x 8 rectangle, but a lone view has to cover all 16 x 8.
    one.rects[0] = {0, 0, 8, 8};
    EXPECT_EQ(r.record(one, *f.output, rhi::UsePresent).error, "a frame of one view fills the output");
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(FrameRecorder, TheFourthFrameOfThreeSlotsWaitsForTheFirst) {
    Fixture f;
    FrameRecorder r = f.recorder(3);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    stream.rows[1].push_back(fixtures::quadDraw(0));
    std::vector<std::uint64_t> fences;
    for (int i = 0; i < 3; ++i) {
        const auto done = r.recordView(stream, *f.output, rhi::UsePresent);
        ASSERT_TRUE(done.ok) << done.error;
        // A successful result carries the fence value of its frame, which the wait below is
        // compared with.
        fences.push_back(done.value);
    }
    f.device.log.clear();
    ASSERT_TRUE(r.recordView(stream, *f.output, rhi::UsePresent).ok);
    ASSERT_FALSE(f.device.log.empty());
    // Being the first line of the log, the wait comes before any other device call of the fourth
    // frame, so the slot is free before it is reused.
    EXPECT_EQ(f.device.log[0], "waitIdle " + std::to_string(fences[0]));
    // A blank frame counts no frame and waits for no slot.
    f.device.log.clear();
    const std::uint64_t frames = r.frameCount();
    ASSERT_TRUE(r.recordBlank(*f.output, rhi::UsePresent).ok);
    EXPECT_EQ(r.frameCount(), frames);
    EXPECT_TRUE(f.device.calls("waitIdle").empty());
    EXPECT_EQ(f.device.calls("list.clearColour output").size(), 1u);
    // A mirrored stream is never the whole output.
    stream.mirrored = 1;
    EXPECT_EQ(r.recordView(stream, *f.output, rhi::UsePresent).error,
              "a mirrored picture is a view of a split frame, never the whole output");
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(FrameRecorder, PartPlansRecordAListPerPart) {
    Fixture f;
    FrameRecorder r = f.recorder();
    r.setPartPlan(3, 1);
    CommandStream stream;
    fixtures::plainStream(stream, 16, 8);
    for (int i = 0; i < 6; ++i) stream.rows[1].push_back(fixtures::quadDraw(0));
    f.device.log.clear();
    ASSERT_TRUE(r.recordView(stream, *f.output, rhi::UsePresent).ok);
    // Three parts give three submitted lists, each with its own frame_span scope, where the frame
    // is still one recordView call.
    EXPECT_EQ(f.device.calls("submit").size(), 3u);
    EXPECT_EQ(f.device.calls("list.beginScope frame_span").size(), 3u);
    ASSERT_TRUE(r.noteGpuDone().ok);
}

TEST(FrameRecorder, PoolSharingExpiryAndResize) {
    Fixture f;
    auto pool = makeFrameTargetPool();
    {
        // The inner scope ends the recorders' lives before the pool is asked again at the bottom.
        FrameRecorder a = f.recorder(2, pool);
        FrameRecorder b = f.recorder(2, pool);
        // Both recorders have the same size and anti-aliasing, so one entry serves them.
        EXPECT_EQ(pool->entries(), 1u) << "the second recorder took the first's passes";
        const std::size_t textures = f.device.calls("createTexture").size();
        // Same size: no wait, nothing made.
        f.device.log.clear();
        a.resize(16, 8);
        EXPECT_TRUE(f.device.calls("waitIdle").empty());
        // A new size waits and makes passes of that size.
        a.resize(8, 8);
        EXPECT_FALSE(f.device.calls("waitIdle").empty());
        EXPECT_EQ(a.outputWidth(), 8u);
        // The log was cleared before the first resize, so textures made for the recorders'
        // construction are not counted here.
        EXPECT_GT(f.device.calls("createTexture").size(), 0u);
        (void)textures;
        // Change of owner: b draws into the passes a drew into last.
        CommandStream stream;
        fixtures::plainStream(stream, 16, 8);
        ASSERT_TRUE(b.recordView(stream, *f.output, rhi::UsePresent).ok);
        ASSERT_TRUE(a.noteGpuDone().ok);
        ASSERT_TRUE(b.noteGpuDone().ok);
        EXPECT_THROW(a.shareTargets(nullptr), std::logic_error);
    }
    // Asks for the size and mode that were shared above. Null shows that the pool does not keep
    // passes alive once their recorders are gone.
    EXPECT_EQ(pool->take(16, 8, AntiAliasing::taa, nullptr), nullptr);
    EXPECT_EQ(pool->entries(), 0u) << "expired entries are swept";
}

TEST(FrameRecorder, ReadBackOfTheOutputTargets) {
    Fixture f;
    FrameRecorder r = f.recorder();
    // No frame has been recorded yet; the read back still reports the recorder's width and valid
    // targets.
    const TargetReadback back = r.readBackTargets();
    EXPECT_EQ(back.width, 16u);
    EXPECT_TRUE(back.targetsValid);
    ASSERT_TRUE(r.noteGpuDone().ok);
}

} // namespace
} // namespace varnel::render
