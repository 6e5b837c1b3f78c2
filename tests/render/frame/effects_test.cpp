// The picture's own effect geometry: smoke, sparks, light trails and lamp
// glow; and a warm frame's steps allocate nothing.
#include "render/frame/frame_steps.hpp"
#include "step_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace varnel::render {
namespace {

using namespace test_steps;

// Each test fills view facts and a small scene, runs one effect builder on a camera stream, and
// reads back the vertices, indices and row commands it appended. All the builders share the
// stream's ownGeometry, which holds at most 65,536 vertices, so each one must refuse when its item
// does not fit. A refusal comes back as a StepResult with a fixed text and leaves the geometry as
// it was. The last test runs the builders together through propsAndEffects and counts allocations.
void setSparkConstants(Scene& scene, float farDivisor) {
    // The order must match the fields of SparkConstants, because the bytes are copied over as they
    // are; the simulation test below lists the same values by field order.
    const std::array<float, 6> c{65536.0f, 65536.0f, 0.0f, 0.1f, -1.0f, farDivisor};
    std::memcpy(scene.sparkConstants.data(), c.data(), sizeof c);
}

std::unique_ptr<Scene> effectScene() {
    auto scene = emptyScene();
    // Every effect gets a draw state of its own, so the material of a command tells which effect
    // wrote it.
    scene->smokeStates = {7, 8, 9};
    scene->lampGlowState = 10;
    scene->lightTrailState = 11;
    scene->sparkState = 12;
    setSparkConstants(*scene, 1.0f);
    return scene;
}

TEST(Smoke, ThreeQuadsAParticle) {
    const auto scene = effectScene();
    sim::ViewFacts f = cameraFacts();
    f.particleCount = 2;
    f.particles[0] = {0.0f, 0.0f, 100.0f, 1.0f, 16.0f, {64, 32, 16, 96}, 0};
    // The frame word packs four signed 16-bit texture offsets in units of 1/512. Here they are
    // 256, -512 (0xFE00), 0 and 1024: the second quad starts at (0.5, -1), and the third starts at
    // (0, 2) and ends one unit further on, at (1, 3).
    f.particles[0].frame = 256u | (std::uint64_t{0xFE00u} << 16) | (std::uint64_t{1024u} << 48);
    f.particles[1] = {0.0f, 0.0f, 50.0f, 1.0f, 16.0f, {}, 0}; // nearer than a tenth of the focal length
    CommandStream s = cameraStream();
    ASSERT_TRUE(smokeDraws(s, *scene, f).ok);
    const std::vector<DrawCommand>& row = s.rows[kSmokeRow];
    ASSERT_EQ(row.size(), 3u);
    for (std::uint32_t q = 0; q < 3; ++q) {
        EXPECT_EQ(row[q].material, static_cast<std::int32_t>(7 + q));
        EXPECT_EQ(row[q].firstIndex, 6 * q);
        EXPECT_EQ(row[q].indexCount, 6u);
        EXPECT_EQ(row[q].mesh, -1);
    }
    ASSERT_EQ(s.ownGeometry.vertices.size(), 12u);
    EXPECT_EQ((std::vector<std::uint32_t>(s.ownGeometry.indices.begin(), s.ownGeometry.indices.begin() + 6)),
              (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    const auto& v = s.ownGeometry.vertices;
    EXPECT_EQ(v[0].words[0], -1.0f) << "the size over 16 along the camera's right";
    EXPECT_EQ(v[3].words[0], 1.0f);
    EXPECT_EQ(v[0].words[2], 100.0f);
    // The first quad is white, 255 / 128, and takes the particle's alpha, 96 / 128. The second
    // takes the particle's colour, 64, 32 and 16 over 128, at full alpha.
    EXPECT_EQ((std::array<float, 4>{v[0].words[6], v[0].words[7], v[0].words[8], v[0].words[9]}),
              (std::array<float, 4>{1.9921875f, 1.9921875f, 1.9921875f, 0.75f}));
    EXPECT_EQ((std::array<float, 4>{v[4].words[6], v[4].words[7], v[4].words[8], v[4].words[9]}),
              (std::array<float, 4>{0.5f, 0.25f, 0.125f, 1.0f}));
    EXPECT_EQ((std::array<float, 2>{v[4].words[10], v[4].words[11]}), (std::array<float, 2>{0.5f, -1.0f}));
    EXPECT_EQ((std::array<float, 2>{v[11].words[10], v[11].words[11]}), (std::array<float, 2>{1.0f, 3.0f}));

    // At 12 vertices each, 5,461 particles would fit with 65,532. Particle 1 is too near to be
    // drawn, so the refusal shows that room is checked against the full count, before particles
    // are dropped.
    f.particleCount = 5462; // 65,544 vertices
    CommandStream t = cameraStream();
    const StepResult r = smokeDraws(t, *scene, f);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the particles need more effect geometry than a frame holds");
    EXPECT_TRUE(t.ownGeometry.vertices.empty());
}

void setEmitter(sim::ViewFacts& f, std::uint32_t age, std::uint32_t seed) {
    f.ringCount = 1;
    f.ring[0].age = age;
    const std::array<float, 4> position{0.0f, 0.0f, 1000.0f, 1.0f};
    // In the raw record the position fills bytes 0 to 15 and the seed starts at byte 32. Bytes 16
    // to 31 are left as they were.
    std::memcpy(f.ring[0].record.data(), position.data(), 16);
    std::memcpy(f.ring[0].record.data() + 32, &seed, 4);
}

TEST(Sparks, AnEmitterReplaysItsSparks) {
    const auto scene = effectScene();
    sim::ViewFacts f = cameraFacts();
    setEmitter(f, 0, 12345);
    CommandStream s = cameraStream();
    ASSERT_TRUE(emitterSparks(s, *scene, f, 1.0f).ok);
    EXPECT_EQ(s.ownGeometry.vertices.size(), 72u * 12u) << "age 0: the 72 fresh sparks";
    ASSERT_EQ(s.rows[kSparksRow].size(), 1u);
    EXPECT_EQ(s.rows[kSparksRow][0].indexCount, 72u * 18u);
    EXPECT_EQ(s.rows[kSparksRow][0].material, 12);

    // No spark state is kept between frames: the sparks are simulated again from the seed up to
    // the emitter's age. Two streams built from equal facts must therefore match byte for byte.
    setEmitter(f, 30, 12345);
    CommandStream a = cameraStream();
    CommandStream b = cameraStream();
    ASSERT_TRUE(emitterSparks(a, *scene, f, 1.0f).ok);
    ASSERT_TRUE(emitterSparks(b, *scene, f, 1.0f).ok);
    ASSERT_EQ(a.ownGeometry.vertices.size(), b.ownGeometry.vertices.size());
    EXPECT_EQ(std::memcmp(a.ownGeometry.vertices.data(), b.ownGeometry.vertices.data(),
                          a.ownGeometry.vertices.size() * sizeof(OwnVertex)),
              0)
        << "the same facts give the same sparks";

    // An emitter has sparks for ages 0 to 58 at most; at 59 it adds neither geometry nor a
    // command.
    setEmitter(f, 59, 12345);
    CommandStream none = cameraStream();
    ASSERT_TRUE(emitterSparks(none, *scene, f, 1.0f).ok);
    EXPECT_TRUE(none.ownGeometry.vertices.empty());
    EXPECT_TRUE(none.rows[kSparksRow].empty());
}

TEST(Sparks, ChildrenStopAtStep46AndTheSetHoldsAtMost96) {
    const SparkConstants c{65536.0f, 65536.0f, 0.0f, 0.1f, -1.0f, 1.0f};
    for (const std::uint32_t seed : {1u, 77u, 4242u, 99999u}) {
        SparkSet set;
        // The set is brought to age 45 in one call and then stepped by hand. Sparks may still die
        // on steps 46 to 58, so the count may fall, but a rise would mean a child was born.
        simulateSparks(set, {45, {0, 0, 0, 1}, {0, 0, 0, 0}, seed}, c);
        std::uint32_t before = set.count;
        for (std::uint32_t step = 46; step <= 58; ++step) {
            stepSparks(set, step, c);
            EXPECT_LE(set.count, before) << "no child on step " << step;
            before = set.count;
        }
        for (std::uint32_t age = 0; age < 59; age += 7) {
            // The same set is used again for every age, so simulateSparks has to start it afresh.
            // Counting the alive flags separately catches a count that has drifted from them.
            simulateSparks(set, {age, {0, 0, 0, 1}, {0, 0, 0, 0}, seed}, c);
            std::uint32_t alive = 0;
            for (const std::uint8_t a : set.alive) alive += a != 0;
            EXPECT_EQ(alive, set.count);
            EXPECT_LE(set.count, 96u);
        }
    }
}

TEST(Sparks, RequestSparksNearFarAndBehind) {
    auto scene = effectScene();
    setSparkConstants(*scene, 1000.0f); // far = focal x 6 / 1000, a few units
    const sim::ViewFacts f = cameraFacts();
    ExtraSpark far;
    far.head = {0.0f, 0.0f, 100.0f};
    far.middle = {0.0f, 0.0f, 99.0f};
    far.tail = {0.0f, 0.0f, 98.0f};
    far.brightness = 128;
    // Only the head moves behind the camera; the middle and tail stay in front, so the head alone
    // decides that the spark is dropped.
    ExtraSpark behind = far;
    behind.head = {0.0f, 0.0f, -5.0f};
    const std::vector<ExtraSpark> sparks{far, behind};
    CommandStream s = cameraStream();
    ASSERT_TRUE(requestSparks(s, *scene, f, sparks, 1.0f).ok);
    ASSERT_EQ(s.ownGeometry.vertices.size(), 12u) << "a head behind the camera is not drawn";
    EXPECT_EQ(s.ownGeometry.vertices[8].words[9], 32.0f / 128.0f) << "a far spark's core at a quarter";
    EXPECT_EQ(s.ownGeometry.vertices[0].words[9], 16.0f / 128.0f);
    EXPECT_EQ(s.ownGeometry.vertices[0].words[6], 98.0f / 128.0f);

    // With the divisor at 1 the far limit is six focal lengths, so the same spark now counts as
    // near and its core keeps the full 128 / 128.
    setSparkConstants(*scene, 1.0f);
    CommandStream n = cameraStream();
    ASSERT_TRUE(requestSparks(n, *scene, f, sparks, 1.0f).ok);
    EXPECT_EQ(n.ownGeometry.vertices[8].words[9], 1.0f);
}

std::unique_ptr<Scene> trailScene() {
    auto scene = effectScene();
    CarSet set;
    assets::TrailRecord a;
    a.channel = 0;
    a.from = {0.0f, 0.0f, 10.0f};
    a.to = {1.0f, 0.0f, 10.0f};
    a.bytes = {128, 128, 128, 64, 64, 64};
    // The second record differs only in its lamp. trailFacts switches lamp 1 off, so a single
    // ribbon is expected from the two.
    assets::TrailRecord b = a;
    b.channel = 1;
    set.lightTrails = {a, b};
    scene->carSets.push_back(std::move(set));
    return scene;
}

sim::ViewFacts trailFacts(std::array<std::uint8_t, 3> strengths) {
    sim::ViewFacts f = cameraFacts();
    f.carCount = 1;
    sim::CarFacts& car = f.cars[0];
    // Identity poses leave the record's points where they are, so the vertices can be compared
    // with the record directly.
    for (auto& m : car.trails.segments) m = kIdentity;
    car.trails.marked = 1;
    car.trails.segment = 2;
    car.trails.mask = 0b111;
    car.trails.flags = {0, 1, 0};
    // The strengths are given newest first, while the ring's head is entry 2, hence the reversed
    // index.
    for (std::uint32_t b = 0; b < 3; ++b) car.trails.fades[2 - b][0] = strengths[b];
    return f;
}

TEST(LightTrails, AlphasStrengthenFromTheNewestPose) {
    const auto scene = trailScene();
    const struct {
        std::array<std::uint8_t, 3> strengths;
        std::array<float, 3> alphas;
    } cases[] = {{{128, 128, 128}, {0.0f, 64.0f, 128.0f}}, {{128, 30, 128}, {0.0f, 30.0f, 94.0f}}};
    for (const auto& c : cases) {
        CommandStream s = cameraStream();
        ASSERT_TRUE(lightTrails(s, *scene, trailFacts(c.strengths)).ok);
        ASSERT_EQ(s.ownGeometry.vertices.size(), 6u) << "lamp 1 is switched off";
        ASSERT_EQ(s.rows[kLightTrailsRow].size(), 1u);
        EXPECT_EQ(s.rows[kLightTrailsRow][0].indexCount, 12u);
        EXPECT_EQ(s.rows[kLightTrailsRow][0].material, 11);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.ownGeometry.vertices[2 * k].words[9], c.alphas[k] / 128.0f);
            EXPECT_EQ(s.ownGeometry.vertices[2 * k + 1].words[9], c.alphas[k] / 128.0f);
        }
        EXPECT_EQ(s.ownGeometry.vertices[1].words[0], 1.0f) << "point B";
        EXPECT_EQ(s.ownGeometry.vertices[1].words[6], 0.5f) << "colour B";
        EXPECT_EQ((std::vector<std::uint32_t>(s.ownGeometry.indices.begin(), s.ownGeometry.indices.begin() + 6)),
                  (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3}));
    }

    sim::ViewFacts one = trailFacts({128, 128, 128});
    // A ribbon needs two poses to span; with one there is no quad, and this is a success with
    // nothing drawn, not an error.
    one.cars[0].trails.mask = 0b100; // only the newest pose
    CommandStream s = cameraStream();
    ASSERT_TRUE(lightTrails(s, *scene, one).ok);
    EXPECT_TRUE(s.ownGeometry.vertices.empty());
    EXPECT_TRUE(s.rows[kLightTrailsRow].empty());

    sim::ViewFacts off = one;
    off.cars[0].trails.marked = 0;
    off.cars[0].trails.segment = 9;
    EXPECT_TRUE(lightTrails(s, *scene, off).ok) << "trails off: the head is not looked at";
    off.cars[0].trails.marked = 1;
    // Entry 8 is already past the ring's end. It is refused only because the trails are on again;
    // the 9 above passed while they were off.
    off.cars[0].trails.segment = 8;
    const StepResult r = lightTrails(s, *scene, off);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "a car's light trails name an entry of the ring that does not exist");
}

sim::ViewFacts lampFacts() {
    sim::ViewFacts f = cameraFacts();
    f.carCount = 1;
    sim::CarFacts& car = f.cars[0];
    car.drawn = 1;
    car.body = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 100, 1}; // facing the camera
    // The lamp sits 2 to the side with a reach of 10 and a level of 128, and the 2 near the end
    // asks for a pair of lamps.
    car.statusEffect = {2.0f, 0.0f, 0.0f, 10.0f, 128, 2, 1};
    return f;
}

TEST(LampGlow, CarLampsFacingTheCamera) {
    const auto scene = effectScene();
    sim::ViewFacts f = lampFacts();
    CommandStream s = cameraStream();
    ASSERT_TRUE(carLampGlow(s, *scene, f, 1.0f).ok);
    ASSERT_EQ(s.ownGeometry.vertices.size(), 100u) << "two lamps of 50 vertices";
    EXPECT_EQ(s.ownGeometry.indices.size(), 216u);
    ASSERT_EQ(s.rows[kLampGlowRow].size(), 1u);
    EXPECT_EQ(s.rows[kLampGlowRow][0].material, 10);
    const OwnVertex& first = s.ownGeometry.vertices[0];
    const OwnVertex& second = s.ownGeometry.vertices[50];
    // The body's x axis is flipped, so the offset 2 becomes -2, and over the depth 100 that is
    // -0.02. The reach of 10 brings the glow's own depth to 90.
    EXPECT_EQ(first.words[0], -0.02f);
    EXPECT_EQ(second.words[0], 0.02f) << "the second lamp mirrors x";
    EXPECT_EQ(first.words[14], 1.0f) << "glow alpha: the level 128";
    EXPECT_EQ(first.words[9], 8.0f / 128.0f) << "burst: (128 x 0.5) >> 3";
    EXPECT_EQ(first.words[2], 1.0f / 90.0f) << "the depth of the lamp's reach";

    // A car that is not drawn can still glow from beside the picture. Its span of 1.1 to 1.4 lies
    // outside a view of width factor 1, but a factor of 1.33 reaches into it.
    f.cars[0].drawn = 0;
    f.cars[0].beside = 1;
    f.cars[0].besideMinX = 1.1f;
    f.cars[0].besideMaxX = 1.4f;
    CommandStream narrow = cameraStream();
    ASSERT_TRUE(carLampGlow(narrow, *scene, f, 1.0f).ok);
    EXPECT_TRUE(narrow.ownGeometry.vertices.empty());
    CommandStream wide = cameraStream();
    ASSERT_TRUE(carLampGlow(wide, *scene, f, 1.33f).ok);
    EXPECT_EQ(wide.ownGeometry.vertices.size(), 100u);
}

TEST(LampGlow, ViewGlowAndDirectionalObjectGlows) {
    const auto scene = effectScene();
    sim::ViewFacts f = cameraFacts();
    f.sceneryState.flag = 1;
    f.sceneryState.lastBeaconFloat = 0.5f;
    f.sceneryState.beaconColour = {255, 255, 255, 128};
    const Matrix16 glow{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 100, 1};
    // The matrix is stored as raw words, so each float goes in by its bits; a numeric conversion
    // would give different words.
    for (int k = 0; k < 16; ++k) f.sceneryState.poolWords[k] = std::bit_cast<std::uint32_t>(glow[k]);
    CommandStream s = cameraStream();
    ASSERT_TRUE(sceneryLampGlow(s, *scene, f).ok);
    EXPECT_EQ(s.ownGeometry.vertices.size(), 100u) << "the burst, then the wide ring";
    // Only the indices are repeated, 108 for each glow, while the vertices stay at 50 each.
    EXPECT_EQ(s.ownGeometry.indices.size(), 2u * 3u * 108u) << "each three times over";
    EXPECT_EQ(s.ownGeometry.vertices[50].words[9], 0.0f) << "the second glow has no burst";

    const struct {
        float facing;
        std::size_t vertices;
    } cases[] = {{0.5f, 50}, {0.4f, 0}};
    for (const auto& c : cases) {
        sim::ViewFacts o = cameraFacts();
        o.objectCount = 1;
        o.objects[0].beaconCount = 1;
        o.objects[0].parts[0] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -c.facing, 0, 0, 0, 100, 1};
        o.objects[0].beacons[0].colour = {255, 0, 0, 1}; // directional
        o.objects[0].beacons[0].w4 = 200;
        o.objects[0].beacons[0].w10 = 1.0f;
        o.objects[0].beacons[0].w11 = 1.0f;
        CommandStream t = cameraStream();
        ASSERT_TRUE(sceneryLampGlow(t, *scene, o).ok);
        EXPECT_EQ(t.ownGeometry.vertices.size(), c.vertices) << c.facing;
        if (c.vertices != 0) {
            EXPECT_EQ(t.ownGeometry.vertices[37].words[9], 0.0f) << "edge-on: ring alpha 0";
        }
    }
}

TEST(EffectRoom, EachBuilderRefusesWhatAFrameCannotHold) {
    auto scene = trailScene();
    scene->blockLamps.resize(1);
    BlinkingStrip strip;
    strip.vertices.resize(3);
    strip.phases = {0, 0, 0};
    strip.indices = {0, 1, 2};
    scene->blockLamps[0].blinkingStrips = {strip};
    const struct {
        const char* text;
        // Each count leaves one vertex too few: 15 of 16 for a trail, 49 of 50 for a lamp, 11 of
        // 12 for a spark and 2 of 3 for the strip. The trail asks for 16 although these facts draw
        // only 6, so its room is reserved before the poses are drawn.
        std::size_t vertices; // own vertices already in the frame
        StepResult (*run)(CommandStream&, const Scene&);
    } cases[] = {
        {"the cars' light trails need more effect geometry than a frame holds", 65536 - 15,
         [](CommandStream& s, const Scene& sc) {
             return lightTrails(s, sc, trailFacts({128, 128, 128}));
         }},
        {"the lamp glow needs more effect geometry than a frame holds", 65536 - 49,
         [](CommandStream& s, const Scene& sc) {
             sim::ViewFacts f = lampFacts();
             f.cars[0].statusEffect.kind = 1; // one lamp
             return carLampGlow(s, sc, f, 1.0f);
         }},
        {"the sparks need more effect geometry than a frame holds", 65536 - 11,
         [](CommandStream& s, const Scene& sc) {
             ExtraSpark spark;
             spark.head = {0.0f, 0.0f, 100.0f};
             spark.tail = {0.0f, 0.0f, 99.0f};
             const std::array<ExtraSpark, 1> one{spark};
             return requestSparks(s, sc, cameraFacts(), one, 1.0f);
         }},
        {"the course's blinking strips need more effect geometry than a frame holds", 65536 - 2,
         [](CommandStream& s, const Scene& sc) {
             sim::ViewFacts f = cameraFacts();
             f.blockCount = 1;
             return courseLamps(s, sc, f);
         }},
    };
    for (const auto& c : cases) {
        CommandStream s = cameraStream();
        s.ownGeometry.vertices.resize(c.vertices);
        const StepResult r = c.run(s, *scene);
        ASSERT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.error, c.text);
        EXPECT_EQ(s.ownGeometry.vertices.size(), c.vertices) << "the item that did not fit added nothing";
        CommandStream roomy = cameraStream();
        roomy.ownGeometry.vertices.resize(c.vertices - 1);
        EXPECT_TRUE(c.run(roomy, *scene).ok) << "one vertex fewer fits: " << c.text;
    }
}

TEST(LightTrailsDeathTest, ALampAboveTwoBreaksTheCarFilesContract) {
    auto scene = trailScene();
    // A wrong lamp in the car's own data is a broken contract that ends the process, unlike a bad
    // ring entry in the frame's facts, which returns an error. EXPECT_DEATH runs the call in a
    // child process, so the other tests go on.
    scene->carSets[0].lightTrails[0].channel = 3;
    CommandStream s = cameraStream();
    EXPECT_DEATH((void)lightTrails(s, *scene, trailFacts({128, 128, 128})),
                 "contract violated: a light trail's lamp is 0 to 2");
}

TEST(PropsAndEffects, AWarmFrameAllocatesNothing) {
    auto scene = trailScene();
    scene->blockPasses.resize(1);
    scene->blockPasses[0][0] = pass(1, {draw(0, 3, 1)});
    scene->blockLamps.resize(1);
    scene->blockLamps[0].glows = {{{0.0f, 0.0f, 100.0f}, 0xFFFFFFFFu, 64}};
    sim::ViewFacts f = trailFacts({128, 128, 128});
    f.blockCount = 1;
    f.particleCount = 1;
    f.particles[0] = {0.0f, 0.0f, 100.0f, 1.0f, 16.0f, {64, 32, 16, 96}, 0};
    setEmitter(f, 10, 5);
    CommandStream s = cameraStream();
    ASSERT_TRUE(propsAndEffects(s, contextOf(*scene, f)).ok);
    const std::size_t vertices = s.ownGeometry.vertices.size();
    ASSERT_GT(vertices, 0u);
    // The first call has grown the arrays to size. Clearing keeps their capacity, so the second
    // call can write the same frame into storage it already has. The transforms are cut back to
    // their first entry instead of being emptied.
    for (auto& row : s.rows) row.clear();
    s.ownGeometry.vertices.clear();
    s.ownGeometry.indices.clear();
    s.litConstants.clear();
    s.transforms.resize(1);
    varnel::test::gAllocations = 0;
    // Counting covers just this one statement, including contextOf, so neither may allocate. The
    // assertions stay outside it because they may allocate themselves.
    varnel::test::gCounting = true;
    const StepResult r = propsAndEffects(s, contextOf(*scene, f));
    varnel::test::gCounting = false;
    ASSERT_TRUE(r.ok);
    // The equal vertex count shows that the second call did the same work, so zero allocations
    // cannot come from drawing nothing.
    EXPECT_EQ(s.ownGeometry.vertices.size(), vertices);
    EXPECT_EQ(varnel::test::gAllocations.load(), 0u);
}

} // namespace
} // namespace varnel::render
