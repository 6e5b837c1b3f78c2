// The lens flare, the particle layers and the spark sets of the camera
// shots.
#include "ui/cinematic_run/card_primitives.hpp"
#include "ui/cinematic_run/shot_effects.hpp"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

// These are the shared projection words of the tests below. Words that are not set stay 0 through
// the braces. The expected values further down depend on them: the row 10 fade, for example, reads
// w[6].
ProjectionWords effectWords() {
    ProjectionWords w{};
    w[0] = 1.0f; // k0, k1
    w[1] = 1.0f;
    w[2] = 1.0f;     // near
    w[3] = 10000.0f; // far
    w[4] = 0.01f;
    w[5] = 1000.0f;
    w[6] = 0.05f;
    w[7] = 1.0f;
    // The particle words of the synthetic disc.
    const float particles[6] = {320.0f, -1.0f, 0.05f, 65536.0f, 32768.0f, 1.0f};
    for (std::size_t k = 0; k < 6; ++k) w[8 + k] = particles[k];
    w[14] = 1.0f;
    w[15] = 1.0f;
    return w;
}

TEST(LensFlare, ASunOnTheCentrePutsEveryElementThere) {
    ShotCamera camera;
    camera.cameraToWorld = identityMatrix();
    StrokeWords sun;
    sun.sunDirection = {0.0f, 0.0f, 1.0f};
    // The high byte 1 makes each entry larger than a byte, so the colour check shows that it is
    // dropped. Element i takes three entries in a row: element 2 gets 6, 7 and 8, which gives
    // 0x080706.
    for (std::size_t k = 0; k < sun.colours.size(); ++k) sun.colours[k] = static_cast<std::uint16_t>(0x100 + k);
    std::array<std::uint16_t, 14> pictures{};
    for (std::uint16_t k = 0; k < 14; ++k) pictures[k] = static_cast<std::uint16_t>(20 + k);
    std::vector<FlareSprite> flares;
    addFlares(sun, pictures, effectWords(), 320.0f, camera, flares);
    ASSERT_EQ(flares.size(), 14u);
    // The loop leaves out the fourteenth element, whose size and colour follow other rules and are
    // checked on their own below.
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(flares[i].x, 320.0f) << i;
        EXPECT_EQ(flares[i].y, 224.0f) << i;
        EXPECT_EQ(flares[i].picture, 20 + i);
        // U = 71: every element's alpha clamps at 28; the colour's low bytes.
        EXPECT_EQ(flares[i].colour >> 24, 28u) << i;
        EXPECT_EQ(flares[i].colour & 0xFFFFFF, (3 * i) | ((3 * i + 1) << 8) | ((3 * i + 2) << 16)) << i;
    }
    EXPECT_EQ(flares[0].size, 4.0f);
    EXPECT_EQ(flares[0].innerSize, 2.0f);
    EXPECT_EQ(flares[7].size, 28.0f);
    EXPECT_EQ(flares[7].innerSize, 26.0f);
    EXPECT_EQ(flares[13].x, 320.0f);
    // The sum comes to 193.6, so the expected 193 also fixes that the fraction is dropped.
    EXPECT_EQ(flares[13].size, 193.0f); // 370 / 200 x 96 + 16
    // Alpha 70 over plain white: this element takes nothing from the colour table.
    EXPECT_EQ(flares[13].colour, 0x46FFFFFFu);
    EXPECT_EQ(flares[13].picture, 33);
}

TEST(ParticleLayers, NineLayersBelowRow128AndTheSameShowerEveryTime) {
    const ProjectionWords w = effectWords();
    struct Case {
        std::int32_t row;
        std::size_t layers;
    };
    for (const Case c : {Case{0, 9}, Case{127, 9}, Case{128, 0}, Case{400, 0}}) {
        // The random state is set afresh for each case, so no case depends on the one before it.
        std::uint32_t random = 5;
        std::vector<ParticleLayer> layers;
        buildParticleLayers(c.row, w, random, layers);
        EXPECT_EQ(layers.size(), c.layers) << c.row;
    }
    // Two unlike starting states must end equal and give equal particles, so the shower does not
    // depend on what the caller's random state held.
    std::uint32_t a = 1, b = 0xDEADBEEF;
    std::vector<ParticleLayer> first, second;
    const std::uint8_t fade = buildParticleLayers(10, w, a, first);
    buildParticleLayers(10, w, b, second);
    EXPECT_EQ(a, b);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_EQ(first[k].particles, second[k].particles);
    // Row 10: b = 3360, c = 112 - 70 / 128 x 112, the first layer at level
    // 128 - 105; the fade byte 128 - sin(10 x w6) x 128.
    EXPECT_EQ(first[0].level, 128 - (3360 >> 5));
    // 70 / 128 x 112 is 61.25, which leaves 50.75, and the cast cuts it to 50.
    EXPECT_EQ(first[0].fade, static_cast<std::uint8_t>(112.0f - 70.0f / 128.0f * 112.0f));
    EXPECT_EQ(first[0].alpha, first[0].alphaAgain);
    EXPECT_EQ(fade, static_cast<std::uint8_t>(cardWord(128.0f - core::sinf(10.0f * w[6]) * 128.0f)));
    std::vector<ParticleLayer> late;
    std::uint32_t c = 0;
    // At row 31 the angle is 1.55, whose sine is almost 1, so 128 - 127.97 falls below one and the
    // fade byte is 0.
    EXPECT_EQ(buildParticleLayers(31, w, c, late), 0);
}

EmitterRecord emitterAt(std::uint32_t shot, std::int32_t row) {
    EmitterRecord e;
    e.shot = shot;
    e.row = row;
    e.emitter = {0.0f, 0.0f, 0.0f};
    e.focal = 320.0f;
    e.eye = {0.0f, 0.0f, -100.0f};
    e.heading = 0.0f;
    return e;
}

TEST(SparkSets, ASetIsDrawnFiftyNineTicksFromItsBirth) {
    const ProjectionWords w = effectWords();
    SparkField field;
    std::uint32_t random = 77;
    std::vector<SparkRecord> records;
    // The call that spawns a set also draws and ages it, so it is the first of the fifty-nine
    // ticks.
    advanceSparks(field, emitterAt(13, 10), w, random, records);
    EXPECT_EQ(field.sets[0].active, 1);
    EXPECT_EQ(field.sets[1].active, 0);
    EXPECT_FALSE(records.empty());
    // Row 9 spawns nothing, so set 0 ages alone. After loop tick 1 its age is 2, and after tick 58
    // it is 59.
    for (std::uint32_t tick = 1; tick < 59; ++tick) {
        records.clear();
        advanceSparks(field, emitterAt(13, 9), w, random, records); // below the spawning row
        ASSERT_EQ(field.sets[0].active, 1) << tick;
        EXPECT_EQ(field.sets[0].age, tick + 1);
    }
    records.clear();
    // The sixtieth call frees the set and draws nothing from it.
    advanceSparks(field, emitterAt(13, 9), w, random, records);
    EXPECT_EQ(field.sets[0].active, 0);
    EXPECT_TRUE(records.empty());
    // Shot 36 spawns from row 30 only.
    SparkField later;
    advanceSparks(later, emitterAt(36, 29), w, random, records);
    EXPECT_EQ(later.sets[0].active, 0);
    advanceSparks(later, emitterAt(36, 30), w, random, records);
    EXPECT_EQ(later.sets[0].active, 1);
}

TEST(SparkSets, AtMostEightSetsLiveAndTheEmitterIsKept) {
    const ProjectionWords w = effectWords();
    SparkField field;
    std::uint32_t random = 3;
    std::vector<SparkRecord> records;
    for (std::int32_t row = 10; row < 30; ++row) {
        EmitterRecord e = emitterAt(13, row);
        // The emitter moves on each call, so the check below also shows that its position is kept
        // on rows 18 to 29, when no ninth set can start.
        e.emitter = {static_cast<float>(row), 0.0f, 0.0f};
        advanceSparks(field, e, w, random, records);
        std::size_t live = 0;
        for (const SparkSet& s : field.sets) live += s.active;
        // Row 10 gives one live set and row 17 gives eight. Twenty calls are fewer than a set's
        // fifty-nine ticks, so none ends during the loop.
        EXPECT_EQ(live, std::min<std::size_t>(8, static_cast<std::size_t>(row - 9))) << row;
        EXPECT_EQ(field.previousEmitter[0], static_cast<float>(row));
    }
    // Every record's colours: the head's first vertex red 98.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].vertices[0].colour & 0xFF, 98u);
    // The whole word is compared here: red 16, with green, blue and alpha all 0.
    EXPECT_EQ(records[0].vertices[1].colour, 16u);
}

TEST(SparkProjection, PerspectiveAndAZeroW) {
    const Matrix4 p = gsPerspective(320.0f, 1.0f, 1.0f, 1.0f, 10000.0f, 1.0f, 16777215.0f);
    const ProjectedPoint centre = projectPoint(p, {0.0f, 0.0f, 10.0f});
    EXPECT_EQ(centre.x, 2048 * 16);
    EXPECT_EQ(centre.y, 2048 * 16);
    EXPECT_EQ(centre.w, 160);
    const ProjectedPoint right = projectPoint(p, {1.0f, 0.0f, 10.0f});
    // 320 x 1 / 10 is 32 pixels to the right of the centre at 2048, and the coordinates count
    // sixteenths of a pixel.
    EXPECT_EQ(right.x, (2048 + 32) * 16);
    // w exactly 0: the largest float by the sign of w, saturated.
    const ProjectedPoint flat = projectPoint(p, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(flat.x, 2147483647);
    EXPECT_EQ(flat.w, 0);
}

} // namespace
} // namespace varnel::ui
