// The scene drawer over the hand-built scene: streams recycled between its
// slots, caches reset when the layout changes, the split views' rectangles,
// and refusals that leave the drawer as it was.
#include "render/frame/scene_drawer.hpp"

#include "support/allocation_count.hpp"
#include "support/frame_scene.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace varnel::render {
namespace {

// Runs a SceneDrawer on hand-built facts and inspects its streams, caches and counters after each
// picture. A picture is built in spare storage and becomes singleStream or secondStream only when
// it succeeds, which is why the tests compare storage addresses, hashes and valid flags. The
// caches carry the last camera into the next picture, so the order of draws within a test matters.
// singleFrame() and splitFrame() give the starting facts, and most tests change a few fields from
// there. Allocations are counted through globals that have to be switched off again after each
// measured stretch.
Settings frameSettings() {
    Settings s;
    s.width = 640;
    s.height = 448;
    return s;
}

// frameScene() is called anew for each drawer, so a test may edit one drawer's scene, as the chain
// case of the refusals does, and still compare it with another drawer.
std::unique_ptr<SceneDrawer> makeDrawer(const Settings& settings = frameSettings()) {
    return std::make_unique<SceneDrawer>(test::frameScene(), TextureCropReport{}, assets::RaceHud{}, settings);
}

std::unique_ptr<sim::FrameFacts> singleFrame() {
    auto frame = std::make_unique<sim::FrameFacts>();
    frame->viewCount = 1;
    frame->views[0] = test::frameSceneFacts();
    return frame;
}

// The two views of a split frame: the upper and lower halves.
std::unique_ptr<sim::FrameFacts> splitFrame() {
    auto frame = singleFrame();
    frame->viewCount = 2;
    // The copy comes before the viewports are set, so the second view starts with the same camera,
    // cars and course as the first. Only the fields assigned below tell them apart.
    frame->views[1] = frame->views[0];
    // A viewport is x, y, width and height as fractions of the output, so these two halves meet at
    // 0.5.
    frame->views[0].viewport = {0.0f, 0.0f, 1.0f, 0.5f};
    frame->views[1].viewport = {0.0f, 0.5f, 1.0f, 0.5f};
    frame->views[1].viewIndex = 1;
    frame->views[1].drawsScene = 0;
    frame->views[1].camera.matrix[12] = 30.0f;
    return frame;
}

// Handing the expectations a plain bool keeps a failure from dumping the whole struct.
bool sameFacts(const sim::ViewFacts& a, const sim::ViewFacts& b) { return a == b; }

TEST(SceneDrawer, SixStreamsAreRecycledWithoutNewStorage) {
    auto drawer = makeDrawer();
    auto frame = singleFrame();
    auto split = splitFrame();
    // Single frames alternate between the current stream and its spare.
    std::set<const void*> storage;
    for (int n = 0; n < 6; ++n) {
        frame->views[0].camera.matrix[12] = static_cast<float>(n);
        // The earlier and later facts are the same object, so there is nothing to interpolate and
        // only the changed camera differs between pictures.
        auto drawn = drawer->drawFrame(*frame, *frame, 1.0f);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        ASSERT_EQ(drawn.value.count, 1u);
        EXPECT_EQ(drawn.value.streams[0], &drawer->singleStream);
        // Picture 0 is left out as warm-up. Pictures 1 to 5 then give five addresses, of which
        // only two may differ.
        if (n >= 1) storage.insert(drawer->singleStream.transforms.data());
    }
    EXPECT_EQ(storage.size(), 2u) << "the single view's two streams take turns";
    // After the warm-up a picture allocates nothing.
    varnel::test::gAllocations = 0;
    // The counter is global, so it is on only for the four pictures below.
    varnel::test::gCounting = true;
    for (int n = 0; n < 4; ++n) {
        frame->views[0].cars[0].body[12] = static_cast<float>(n);
        const auto drawn = drawer->drawFrame(*frame, *frame, 0.5f);
        // This is EXPECT and not ASSERT because an early return here would leave the counter
        // running for later tests. A passing check must not allocate either, since the total has
        // to be 0.
        EXPECT_TRUE(drawn.ok);
    }
    varnel::test::gCounting = false;
    EXPECT_EQ(varnel::test::gAllocations.load(), 0u);
    // Split frames take the split streams in turn with the two current ones.
    std::set<const void*> first;
    std::set<const void*> second;
    for (int n = 0; n < 6; ++n) {
        auto drawn = drawer->drawFrame(*split, *split, 1.0f);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        ASSERT_EQ(drawn.value.count, 2u);
        EXPECT_EQ(drawn.value.streams[0], &drawer->singleStream);
        EXPECT_EQ(drawn.value.streams[1], &drawer->secondStream);
        // The first two split pictures are warm-up. The four after them must show exactly two
        // buffers for each view.
        if (n >= 2) {
            first.insert(drawer->singleStream.transforms.data());
            second.insert(drawer->secondStream.transforms.data());
        }
    }
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.size(), 2u);
    // 6 warm-up pictures, 4 counted ones and 6 split frames make 16; a split frame adds one
    // although it draws two views.
    EXPECT_EQ(drawer->frameNumber, 16u) << "one per single view and one per split frame";
    // The second picture keeps a stream pair of its own and counts no frame.
    const HudLayer empty;
    for (int n = 0; n < 3; ++n) {
        auto drawn = drawer->drawSecondPicture(frame->views[0], frame->views[0], 1.0f, &empty, nullptr, nullptr);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        EXPECT_EQ(drawn.value, &drawer->secondStream);
    }
    EXPECT_EQ(drawer->frameNumber, 16u);
}

// A view that reaches more of the course than any picture before it (here
// the second block, with its blinking strip, after pictures of the first
// alone) draws into storage made ready for the whole course.
TEST(SceneDrawer, MoreOfTheCourseInViewAllocatesNothing) {
    auto drawer = makeDrawer();
    auto frame = singleFrame();
    frame->views[0].blockCount = 1;
    frame->views[0].raceClock = 20; // the strip's first corner lit
    // Four pictures let both of the view's streams be used before anything is measured.
    for (int n = 0; n < 4; ++n) ASSERT_TRUE(drawer->drawFrame(*frame, *frame, 1.0f).ok);
    EXPECT_TRUE(drawer->singleStream.rows[kCourseStripsRow].empty());
    frame->views[0].blockCount = 2;
    // Two pictures, because the view's two streams take turns and each must take in the second
    // block without growing.
    for (int n = 0; n < 2; ++n) {
        varnel::test::gAllocations = 0;
        varnel::test::gCounting = true;
        const auto drawn = drawer->drawFrame(*frame, *frame, 1.0f);
        // Counting stops before the ASSERT, so a failure that returns early doesn't leave it on.
        varnel::test::gCounting = false;
        ASSERT_TRUE(drawn.ok) << drawn.error;
        EXPECT_EQ(drawn.value.streams[0]->rows[kCourseStripsRow].size(), 1u);
        EXPECT_EQ(varnel::test::gAllocations.load(), 0u) << "picture " << n << " of both blocks";
    }
}

TEST(SceneDrawer, SplitToSingleResetsTheCaches) {
    auto drawer = makeDrawer();
    auto split = splitFrame();
    ASSERT_TRUE(drawer->drawFrame(*split, *split, 1.0f).ok);
    // The second split frame repeats the first, so by now both caches hold a camera that a single
    // view could wrongly pick up as its history.
    ASSERT_TRUE(drawer->drawFrame(*split, *split, 1.0f).ok);
    EXPECT_EQ(drawer->singleCache.valid, 1);
    EXPECT_EQ(drawer->secondCache.valid, 1);
    EXPECT_EQ(drawer->lastViewCount, 2u);
    // The same camera again, now as a single view: no history is read back.
    auto frame = singleFrame();
    auto drawn = drawer->drawFrame(*frame, *frame, 1.0f);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(drawer->lastViewCount, 1u);
    EXPECT_EQ(drawer->secondCache.valid, 0);
    const StreamCamera& camera = drawer->singleStream.camera;
    // With the history dropped, the previous matrix is this picture's own. Reading the split
    // view's matrix instead would show as camera motion that never happened.
    EXPECT_EQ(camera.previousClipSteady, camera.clipSteady);
    EXPECT_EQ(camera.historyValid, 0u);
    // setOutputScale resets only on a change; setOutputSize always.
    EXPECT_EQ(drawer->singleCache.valid, 1);
    // These are the values the drawer already has, so the cache survives; the scale of 2 below is
    // a real change and clears it.
    drawer->setOutputScale(1.0f, 224.0f);
    EXPECT_EQ(drawer->singleCache.valid, 1);
    drawer->setOutputScale(2.0f, 224.0f);
    EXPECT_EQ(drawer->singleCache.valid, 0);
    // Drawing again makes the cache valid, so the 0 checked below can only come from
    // setOutputSize, even though 640 by 448 is the size already set.
    ASSERT_TRUE(drawer->drawFrame(*frame, *frame, 1.0f).ok);
    drawer->setOutputSize(640, 448);
    EXPECT_EQ(drawer->singleCache.valid, 0);
}

TEST(SceneDrawer, SplitRectanglesRoundHalfUp) {
    // The edges are rounded, not the width. The left edge 320.5 becomes 321 and the right edge is
    // 641, so the width is 320. Rounding the width itself would give 321 and run one pixel past
    // the output.
    EXPECT_EQ(viewportPixels(0.5f, 0.0f, 0.5f, 1.0f, 641, 448), (ViewRect{321, 0, 320, 448}));
    Settings settings = frameSettings();
    settings.width = 641;
    auto drawer = makeDrawer(settings);
    auto split = splitFrame();
    split->views[0].viewport = {0.0f, 0.0f, 0.5f, 1.0f};
    split->views[1].viewport = {0.5f, 0.0f, 0.5f, 1.0f};
    auto drawn = drawer->drawFrame(*split, *split, 1.0f);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    EXPECT_EQ(drawn.value.rects[0], (ViewRect{0, 0, 321, 448}));
    EXPECT_EQ(drawn.value.rects[1], (ViewRect{321, 0, 320, 448}));
    EXPECT_EQ(drawn.value.streams[0]->camera.outputWidth, 321u);
    EXPECT_EQ(drawn.value.streams[1]->camera.outputWidth, 320u);
    // Each view keeps the output's aspect (its pixel aspect is 1 / 0.5): the
    // x scale is that of a whole 641 x 448 picture, within the rounding.
    auto whole = makeDrawer(settings);
    auto frame = singleFrame();
    ASSERT_TRUE(whole->drawFrame(*frame, *frame, 1.0f).ok);
    // 321 pixels is about 0.16 percent more than a true half of 641, so the two scales agree only
    // within a tolerance.
    EXPECT_NEAR(drawn.value.streams[0]->camera.clipSteady[0], whole->singleStream.camera.clipSteady[0], 5e-3f);
}

TEST(SceneDrawer, InterpolatesAtZeroAndOneAndNotAcrossAScene) {
    auto drawer = makeDrawer();
    auto before = singleFrame();
    auto after = singleFrame();
    after->views[0].camera.matrix[12] = 100.0f;
    after->views[0].cars[0].body[12] = 40.0f;
    // Each call uses a new drawer, so the cached facts come from this one blend alone. before and
    // after are captured by reference, so edits made further down are seen by later calls. A
    // failed draw is reported with EXPECT because ASSERT can't be used in a lambda that returns a
    // value.
    const auto cached = [&](float weight) {
        auto d = makeDrawer();
        auto drawn = d->drawFrame(*before, *after, weight);
        EXPECT_TRUE(drawn.ok) << drawn.error;
        return d;
    };
    EXPECT_TRUE(sameFacts(cached(0.0f)->singleCache.facts, before->views[0]));
    EXPECT_TRUE(sameFacts(cached(1.0f)->singleCache.facts, after->views[0]));
    const auto half = cached(0.5f);
    // Halfway from 0 to 100 is 50, and the car's 0 to 40 gives 20 in the same way.
    EXPECT_EQ(half->singleCache.facts.camera.matrix[12], 50.0f);
    EXPECT_EQ(half->singleCache.facts.cars[0].body[12], 20.0f);
    // Once the raceWord differs, the weight of 0.5 is ignored and the later view is taken whole,
    // so nothing slides from one scene into the next.
    after->views[0].raceWord = 2;
    EXPECT_TRUE(sameFacts(cached(0.5f)->singleCache.facts, after->views[0])) << "a changed scene serial";
    // A view whose earlier camera is off is blended from the later view alone.
    before->views[0].camera.fieldOfViewY = 0.0f;
    // Setting the raceWord back to 1 leaves the earlier camera being off as the thing under test.
    after->views[0].raceWord = 1;
    const auto alone = cached(0.5f);
    EXPECT_EQ(alone->singleCache.facts.camera.matrix[12], 100.0f);
    EXPECT_EQ(alone->singleCache.facts.cars[0].body[12], 40.0f);
    (void)drawer;
}

TEST(SceneDrawer, ACameraThatIsOffDrawsNothing) {
    auto drawer = makeDrawer();
    auto frame = singleFrame();
    // A field of view of 0 means the camera is off, which is a success with no views. A camera
    // factor of 0 is instead refused for having no projection. Callers must therefore look at
    // count as well as ok.
    frame->views[0].camera.fieldOfViewY = 0.0f;
    auto drawn = drawer->drawFrame(*frame, *frame, 1.0f);
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.value.count, 0u);
    EXPECT_EQ(drawer->skippedViews, 1u);
    EXPECT_EQ(drawer->frameNumber, 0u);
}

// What a refusal must leave alone.
struct DrawerState {
    std::uint64_t single = 0;
    std::uint64_t second = 0;
    std::uint8_t singleValid = 0;
    std::uint8_t secondValid = 0;
    std::uint32_t frameNumber = 0;
    std::uint32_t skipped = 0;
    std::uint32_t lastViewCount = 0;
    // The defaulted comparison covers each field, so one added here is compared without further
    // work.
    bool operator==(const DrawerState&) const = default;
};

// The values are matched to DrawerState by position, so both lists must keep the same order. Of
// the caches only the valid flags are taken; their contents are checked through the next picture,
// and the spare's room on its own.
DrawerState stateOf(const SceneDrawer& d) {
    return {hashCommandStream(d.singleStream),
            hashCommandStream(d.secondStream),
            d.singleCache.valid,
            d.secondCache.valid,
            d.frameNumber,
            d.skippedViews,
            d.lastViewCount};
}

TEST(SceneDrawer, RefusalsWriteNothing) {
    HudLayer tooMany;
    // One quad over the 8192 a layer may carry, which is the smallest count that is refused.
    tooMany.quads.resize(kLayerQuads + 1);
    // Sparks in front of the camera, twelve vertices each: 5,462 pass the
    // 65,536 own vertices a frame holds.
    std::vector<ExtraSpark> sparks(5462);
    // 5,461 sparks need 65,532 vertices and still fit, while 5,462 need 65,544 and do not.
    for (ExtraSpark& spark : sparks) {
        spark.head = {0.0f, 20.0f, 0.0f};
        spark.middle = {0.5f, 20.0f, 0.0f};
        spark.tail = {1.0f, 20.0f, 0.0f};
        spark.brightness = 128;
    }
    struct Case {
        const char* name;
        std::function<core::Outcome<FrameViews>(SceneDrawer&, sim::FrameFacts&)> draw;
        const char* text;
        // prepare runs on the reference drawer as well as on the one under test, before either
        // draws. Changes to the scene belong here and not in draw, since the two drawers' last
        // pictures are compared by hash.
        std::function<void(SceneDrawer&)> prepare = [](SceneDrawer&) {};
    };
    const auto single = [](SceneDrawer& d, sim::FrameFacts& f) { return d.drawFrame(f, f, 1.0f); };
    // A null layer stands for an empty one. The lambda keeps only the pointer and the span, so
    // tooMany and sparks must outlive the table.
    const auto viewWith = [](const HudLayer* layer, std::span<const ExtraSpark> extras) {
        return [layer, extras](SceneDrawer& d, sim::FrameFacts& f) -> core::Outcome<FrameViews> {
            const HudLayer empty;
            auto drawn = d.drawView(f.views[0], f.views[0], 1.0f, layer != nullptr ? layer : &empty, nullptr, nullptr,
                                    nullptr, nullptr, extras);
            // drawView returns another result type, so its refusal is passed on as a FrameViews
            // outcome. If the draw wrongly succeeds, the value returned below is ok and fails the
            // ASSERT_FALSE in the loop.
            if (!drawn.ok) return core::Outcome<FrameViews>::passOn(drawn);
            return FrameViews{};
        };
    };
    // One good frame is drawn before each refusal, hence the 1 in the messages. A wrong view count
    // is refused without that prefix.
    const Case cases[] = {
        {"a NaN alpha",
         [](SceneDrawer& d, sim::FrameFacts& f) { return d.drawFrame(f, f, std::numeric_limits<float>::quiet_NaN()); },
         "frame 1: the interpolation's alpha is outside 0 to 1"},
        {"8,193 quads", viewWith(&tooMany, {}),
         "frame 1: the 2D layer has 8193 quads and 0 triangles, over the 8192 and 16384 a frame may carry"},
        {"a block the scene lacks",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.views[0].blocks[1].block = 7;
             return single(d, f);
         },
         "frame 1: the course's block list names block 7, and the scene has 2"},
        {"a car the scene lacks",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             // The second car copies the first, so its own facts are good and only its index is
             // beyond the scene's single car.
             f.views[0].carCount = 2;
             f.views[0].cars[1] = f.views[0].cars[0];
             return single(d, f);
         },
         "frame 1: car 1 is in the race, and the scene has 1 cars"},
        {"chain 9",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.views[0].startSignal.signalPhase = 9;
             return single(d, f);
         },
         "frame 1: the props' animated pictures name chain 9 of the small patch and 0 of the big, which the game "
         "has no such chain of",
         [](SceneDrawer& d) {
             // Chain numbers are looked at only when the scene has animated pictures, so without
             // this chain the 9 would be accepted.
             d.scene.animation.chains = {{1, false, 0}};
             d.scene.animation.variants = {1};
         }},
        {"5,462 extra sparks", viewWith(nullptr, sparks),
         "frame 1: the sparks need more effect geometry than a frame holds"},
        {"no projection",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.views[0].camera.factor = 0.0f;
             return single(d, f);
         },
         "frame 1: the camera has no projection (planes or field of view out of range)"},
        {"an unusable depth of field",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.views[0].flyoverState.first = 1;
             // The first two numbers are the planes quoted in the message; with both at 10 there
             // is no depth between them. They are copied as raw bytes to keep the float bits.
             const float words[6] = {10.0f, 10.0f, 50.0f, 500.0f, 20.0f, 0.0f};
             std::memcpy(f.views[0].flyoverState.words.data(), words, sizeof words);
             return single(d, f);
         },
         "frame 1: the depth of field has no usable planes: its projection's are 10.000000 and 10.000000, the "
         "camera's 1.000000 and 8000.000000"},
        {"0 views",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             // 0 and 3 lie just outside the one or two views a frame may have.
             f.viewCount = 0;
             return d.drawFrame(f, f, 1.0f);
         },
         "a frame of facts has no views or too many"},
        {"3 views",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.viewCount = 3;
             return d.drawFrame(f, f, 1.0f);
         },
         "a frame of facts has no views or too many"},
        {"an empty split viewport",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.viewCount = 2;
             f.views[1] = f.views[0];
             f.views[1].viewIndex = 1;
             // 0.0001 of 640 pixels is 0.064, which rounds to a width of 0.
             f.views[0].viewport = {0.0f, 0.0f, 0.0001f, 1.0f};
             return d.drawFrame(f, f, 1.0f);
         },
         "frame 1: view 0 has an empty viewport"},
        {"a second split view that fails",
         [&](SceneDrawer& d, sim::FrameFacts& f) {
             f.viewCount = 2;
             f.views[1] = f.views[0];
             f.views[1].viewIndex = 1;
             // View 0 can be drawn here, so the refusal has to give up its picture too: the hash
             // of singleStream must still be that of the frame before.
             f.views[1].camera.viewScale = 0.5f;
             return d.drawFrame(f, f, 1.0f);
         },
         "frame 1: view 1: the camera has no projection (planes or field of view out of range)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The picture a drawer makes of the second good frame with nothing between.
        auto reference = makeDrawer();
        c.prepare(*reference);
        auto frame = singleFrame();
        // The reference draws the two good frames and nothing else. The drawer below has the
        // refused call between the same two, so equal results show that the refusal left no trace
        // in what comes next.
        ASSERT_TRUE(reference->drawFrame(*frame, *frame, 1.0f).ok);
        auto next = singleFrame();
        next->views[0].cars[0].body[12] = 3.0f;
        ASSERT_TRUE(reference->drawFrame(*frame, *next, 0.5f).ok);

        auto drawer = makeDrawer();
        c.prepare(*drawer);
        ASSERT_TRUE(drawer->drawFrame(*frame, *frame, 1.0f).ok);
        const DrawerState before = stateOf(*drawer);
        // Taken before the refusal, because building the bad picture borrows the spare's storage.
        const std::size_t spareRoom = drawer->singleSpare.transforms.capacity();
        auto bad = singleFrame();
        auto refused = c.draw(*drawer, *bad);
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, c.text);
        EXPECT_EQ(refused.value.count, 0u);
        EXPECT_EQ(stateOf(*drawer), before);
        // The half-built stream's storage went back to the spare: none is lost.
        EXPECT_GE(drawer->singleSpare.transforms.capacity(), spareRoom);
        ASSERT_TRUE(drawer->drawFrame(*frame, *next, 0.5f).ok);
        EXPECT_EQ(hashCommandStream(drawer->singleStream), hashCommandStream(reference->singleStream));
        EXPECT_EQ(drawer->frameNumber, reference->frameNumber);
        // The stream's hash doesn't speak for the cache, so the matrix that the following picture
        // would read as its history is compared as well.
        EXPECT_EQ(drawer->singleCache.history.clipSteady, reference->singleCache.history.clipSteady);
    }
}

} // namespace
} // namespace varnel::render

namespace varnel::render {
namespace {

// Draws are told apart by where their indices start, which also shows their order within a row.
std::vector<std::uint32_t> firstIndices(const std::vector<DrawCommand>& row) {
    std::vector<std::uint32_t> out;
    for (const DrawCommand& c : row) out.push_back(c.firstIndex);
    return out;
}
std::vector<std::int32_t> materials(const std::vector<DrawCommand>& row) {
    std::vector<std::int32_t> out;
    for (const DrawCommand& c : row) out.push_back(c.material);
    return out;
}

TEST(SceneDrawer, AHandBuiltFrameStream) {
    auto drawer = makeDrawer();
    auto frame = singleFrame();
    auto drawn = drawer->drawFrame(*frame, *frame, 1.0f);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    const CommandStream& s = drawer->singleStream;
    const auto& rows = s.rows;
    // Sky records 1, 0, 2; the blocks last listed first.
    EXPECT_EQ(firstIndices(rows[kSkyRow]), (std::vector<std::uint32_t>{6, 0, 12}));
    // Block 1 is listed last and comes first with its draw at 18, followed by block 0 with 0 and
    // 6.
    EXPECT_EQ(firstIndices(rows[kCourse0Row]), (std::vector<std::uint32_t>{18, 0, 6}));
    EXPECT_EQ(materials(rows[kCourse0Row]), (std::vector<std::int32_t>{1, 1, 0}));
    EXPECT_EQ(firstIndices(rows[kCourse1Row]), (std::vector<std::uint32_t>{0, 6, 12}));
    // The glow and the glare in the frame's own geometry.
    ASSERT_EQ(rows[kCourseGlowRow].size(), 1u);
    // A mesh of -1 means the vertices are in the stream's ownGeometry and not in one of the
    // scene's meshes.
    EXPECT_EQ(rows[kCourseGlowRow][0].mesh, -1);
    EXPECT_EQ(rows[kCourseGlowRow][0].material, 6);
    ASSERT_EQ(rows[kCourseHaloRow].size(), 1u);
    EXPECT_EQ(rows[kCourseHaloRow][0].material, 2);
    // The prop with its lighting block, the smoke's three quads, the sparks
    // of the emitter of age 0, the light trail.
    ASSERT_EQ(rows[kPropsRow].size(), 1u);
    EXPECT_EQ(rows[kPropsRow][0].mesh, static_cast<std::int32_t>(test::kFramePropMesh));
    EXPECT_EQ(materials(rows[kSmokeRow]), (std::vector<std::int32_t>{3, 4, 5}));
    ASSERT_EQ(rows[kSparksRow].size(), 1u);
    EXPECT_EQ(rows[kSparksRow][0].material, 8);
    ASSERT_EQ(rows[kLightTrailsRow].size(), 1u);
    EXPECT_EQ(rows[kLightTrailsRow][0].material, 7);
    // The scenery object, then the car: body, four wheels, four hubs, its
    // shadow and its glass, every draw of the car on its own lighting block.
    ASSERT_EQ(rows[kSceneObjectsRow].size(), 1u);
    EXPECT_EQ(rows[kSceneObjectsRow][0].mesh, static_cast<std::int32_t>(test::kFrameSceneryMesh));
    // The body starts at 0, the four wheels share 6 and the four hubs share 12, so the wheels
    // differ only by their transforms.
    EXPECT_EQ(firstIndices(rows[kCarBodiesRow]), (std::vector<std::uint32_t>{0, 6, 6, 6, 6, 12, 12, 12, 12}));
    EXPECT_EQ(rows[kCarBodiesRow][0].tint, (Float4{0.125f, 0.25f, 0.5f, 1.0f})) << "tint 10 is the car's first";
    ASSERT_EQ(rows[kShadowsRow].size(), 1u);
    ASSERT_EQ(rows[kCarGlassRow].size(), 1u);
    EXPECT_EQ(rows[kCarGlassRow][0].material, 9);
    // The glass reuses the body's transform, so the two can't drift apart.
    EXPECT_EQ(rows[kCarGlassRow][0].transform, rows[kCarBodiesRow][0].transform);
    const std::uint32_t carLit = rows[kCarBodiesRow][0].lit;
    for (const std::size_t row : {kCarBodiesRow, kShadowsRow, kCarGlassRow}) {
        for (const DrawCommand& c : rows[row]) EXPECT_EQ(c.lit, carLit);
    }
    EXPECT_EQ(s.litConstants[carLit].lightKind, 0x40000000u) << "car 0's block";
    EXPECT_TRUE(rows[kCharacterRow].empty() && rows[kMenuFloorRow].empty() && rows[kTurntableSweepRow].empty());
    // Every draw names a transform and, in lit rows, a lighting block the
    // stream has.
    for (std::size_t row = 0; row < kStreamRows; ++row) {
        for (const DrawCommand& c : rows[row]) {
            EXPECT_LT(c.transform, s.transforms.size()) << kStreamRowTable[row].name;
            // The lighting index is checked only in lit rows, as it has no use in the others.
            if ((kStreamRowTable[row].kind & kLitRow) != 0) {
                EXPECT_LT(c.lit, s.litConstants.size());
            }
        }
    }
    std::printf("the hand-built frame: %zu transforms, %zu lighting blocks, %zu own vertices, %zu own indices; "
                "command stream hash %016llx\n",
                s.transforms.size(), s.litConstants.size(), s.ownGeometry.vertices.size(), s.ownGeometry.indices.size(),
                static_cast<unsigned long long>(hashCommandStream(s)));
    // The hash catches changes that no expectation above covers, and those expectations help to
    // find which row moved. It also depends on the test scene and on frameSettings(), so an
    // intended change there needs the newly printed value here.
    EXPECT_EQ(hashCommandStream(s), 0x0662e61aecb2465dull);
}

} // namespace
} // namespace varnel::render

namespace varnel::render {
namespace {

TEST(SceneDrawer, LoadTimeStagesFollowTheirSettings) {
    // The worker count is held between 1 and 8. An input of 0, which
    // std::thread::hardware_concurrency may report, still gives one worker.
    EXPECT_EQ(SceneDrawer::compressionWorkers(16), 8u);
    EXPECT_EQ(SceneDrawer::compressionWorkers(8), 8u);
    EXPECT_EQ(SceneDrawer::compressionWorkers(1), 1u);
    EXPECT_EQ(SceneDrawer::compressionWorkers(0), 1u);
    // Filtering and compression off: nothing runs, no report.
    auto off = makeDrawer();
    off->filterTextures();
    // The device is offered with BC7 support, so it is the setting alone that keeps compression
    // from running.
    off->compressTextures(CompressionDevice{true, nullptr});
    EXPECT_FALSE(off->filtering.has_value());
    EXPECT_FALSE(off->compression.has_value());
    EXPECT_EQ(off->mipBytes, 0u);
    // On: the filtering report and its mip bytes; a device without BC7 keeps
    // the pictures as they are.
    Settings on = frameSettings();
    on.textureFiltering = true;
    on.textureCompression = true;
    auto drawer = makeDrawer(on);
    drawer->filterTextures();
    ASSERT_TRUE(drawer->filtering.has_value());
    EXPECT_EQ(drawer->mipBytes, drawer->filtering->mipBytes);
    drawer->compressTextures(CompressionDevice{false, nullptr});
    EXPECT_FALSE(drawer->compression.has_value());
    // The earlier call without BC7 is not remembered: a later call with a capable device still
    // compresses.
    drawer->compressTextures(CompressionDevice{true, nullptr});
    ASSERT_TRUE(drawer->compression.has_value());
    // Each picture is counted once, either as BC7 or as left uncompressed, so the two add up to
    // the scene's pictures.
    EXPECT_EQ(drawer->compression->heldAsBc7 + drawer->compression->leftUncompressed, drawer->scene.pictures.size());
    // The ray-tracing set-up serves its node points once and hands back the
    // refusal of an adapter without ray queries.
    Settings traced = frameSettings();
    traced.rayShadows = true;
    auto lit = makeDrawer(traced);
    // Three points are put in so that an empty list afterwards shows they were used up, even
    // though ray tracing itself is refused.
    lit->nodePoints.resize(3);
    // The starting text makes it visible that the call really wrote a reason.
    std::string refusal = "unset";
    const RtOptions options = lit->prepareLighting(false, &refusal);
    EXPECT_FALSE(options.enabled);
    EXPECT_TRUE(lit->nodePoints.empty());
    EXPECT_EQ(refusal, "ray tracing is off: the adapter has no ray queries (DXR 1.1)");
    // Drawing after a refused set-up draws with ray tracing off.
    auto frame = singleFrame();
    auto drawn = lit->drawFrame(*frame, *frame, 1.0f);
    ASSERT_TRUE(drawn.ok) << drawn.error;
    // The rayShadows setting is still on, so the 0 comes from the refused set-up and not from the
    // settings.
    EXPECT_EQ(drawn.value.streams[0]->rayTracing.on, 0);
}

} // namespace
} // namespace varnel::render
