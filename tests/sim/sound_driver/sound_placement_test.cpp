/*
 * Checks how a sound's position becomes playback values and how scenery sounds follow them from
 * tick to tick. The first tests call stateless functions with listener, source and constant words,
 * and compare pan, angle, elevation, pitch entry, level and the nearest cars. The Scenery tests
 * drive a real driver instead: a start keys voices, updates rewrite them from a new position, and
 * a stop marks their handles. Those calls share one SceneryState, so the last positions and the
 * pitch drift carry over from call to call and the order inside a test matters.
 */
#include "sim/sound_driver/scenery_placement.hpp"
#include "sim/sound_driver/sound_placement.hpp"

#include "sim/sound_driver/driver_fixture.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace varnel::sim {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

TEST(Placement, ASourceAtTheListenersXAndZ) {
    const CarSoundConstants w = placementWords();
    // The 1.0 given here is 0 in the other tests. With no horizontal offset there is no direction
    // to measure, so angle and pan must still come out at their middle values.
    const Placement p = placeSound({0, 0, 0}, {0, 0, 0}, {0, 5, 0}, {0, 0, 0}, 1.0f, 0.0f, w);
    EXPECT_TRUE(p.sameXZ);
    EXPECT_EQ(p.pan, 64);
    EXPECT_EQ(p.angle, 0.0f);
    EXPECT_EQ(p.elevation, -1.5707964f) << "straight above: a quarter turn";
    EXPECT_EQ(p.distance, 5.0f);
    EXPECT_EQ(p.shift, 0x8000u + 256u) << "no motion: the middle entry";
}

TEST(Placement, APanPastTheLargestWordWrapsInsteadOfOverflowing) {
    CarSoundConstants w = placementWords();
    // A span so small that the pan's product saturates at the largest word.
    w.words[6] = std::bit_cast<std::uint32_t>(1e-30f);
    // The largest word 0x7FFFFFFF plus the middle pan 64 wraps to 0x8000003F, whose low byte 0x3F
    // is the 63 expected here.
    EXPECT_EQ(placeSound({0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, 0.0f, 0.0f, w).pan, 63);
    // Straight ahead the angle is 0 and the pan its middle, as before.
    EXPECT_EQ(placeSound({0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, 0}, 0.0f, 0.0f, w).pan, 64);
}

TEST(Placement, PansAndAngles) {
    const CarSoundConstants w = placementWords();
    // Pan runs round the circle in one direction, about 64 a quarter turn: 64 ahead, 127 at +x,
    // 191 behind, 255 at -x. The angle is signed instead, so -x reads as minus a quarter turn and
    // not as three quarters.
    struct Case {
        Vec3f source;
        std::int32_t pan;
        float angle;
    };
    for (const Case& c :
         {Case{{10, 0, 0}, 127, 1.5707964f}, Case{{-10, 0, 0}, 255, -1.5707964f}, Case{{0, 0, -10}, 64, 0.0f},
          // Behind, just past the pan threshold: the angle wraps to the other side.
          Case{{0, 0, 10}, 191, -3.1415925f}}) {
        const Placement p = placeSound({0, 0, 0}, {0, 0, 0}, c.source, {0, 0, 0}, 0.0f, 0.0f, w);
        EXPECT_EQ(p.pan, c.pan) << c.source[0] << " " << c.source[2];
        EXPECT_NEAR(p.angle, c.angle, 1e-6f) << c.source[0] << " " << c.source[2];
        EXPECT_EQ(p.elevation, 0.0f);
    }
    // Level ground at a distance: the series gives the arctangent of 1/2 and 2.
    const Placement low = placeSound({0, 0, 0}, {0, 0, 0}, {0, -5, 10}, {0, 0, 0}, 0.0f, 0.0f, w);
    // Elevation is positive for a source below the listener and negative for one above. The 5 down
    // over 10 gives about +0.464, the 20 up over 10 about -1.107; the tolerance leaves room for
    // the series.
    EXPECT_NEAR(low.elevation, std::atan(0.5f), 2e-3f);
    const Placement steep = placeSound({0, 0, 0}, {0, 0, 0}, {0, 20, 10}, {0, 0, 0}, 0.0f, 0.0f, w);
    EXPECT_NEAR(steep.elevation, -std::atan(2.0f), 2e-3f);
}

TEST(Placement, DopplerEntries) {
    const CarSoundConstants w = placementWords();
    // Closing at the speed of sound: an infinite ratio, the top entry.
    const Placement top = placeSound({0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, 340}, 0.0f, 0.0f, w);
    EXPECT_EQ(top.closing, 340.0f);
    EXPECT_EQ(top.shift, 0x8000u + 511u);
    // Both at the speed of sound: 0 / 0, entry 0.
    const Placement none = placeSound({0, 0, 0}, {0, 0, 340}, {0, 0, -10}, {0, 0, 340}, 0.0f, 0.0f, w);
    EXPECT_EQ(none.shift, 0x8000u);
    // Moving apart: r below 1, M = 256 - (1 - r) x 10.
    const Placement away = placeSound({0, 0, 0}, {0, 0, 0}, {0, 0, -10}, {0, 0, -340}, 0.0f, 0.0f, w);
    // The source recedes at 340, so r = 340 / (340 + 340) = 0.5 and M = 256 - 0.5 x 10 = 251.
    EXPECT_EQ(away.shift, 0x8000u + 251u);
}

TEST(Placement, LevelShapes) {
    struct Case {
        float x;
        std::int32_t top;
        std::int32_t level;
    };
    // Zero, negative and NaN inputs give level 0, and inputs from the top upwards give the top. In
    // the last case 50000 - 7142.9 = 42857.1 is cut to 42857.
    for (const Case& c : {Case{0, 65535, 0}, Case{65535, 65535, 65535}, Case{100000, 65535, 65535}, Case{-10, 65535, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 65535, 0},
                          Case{25000, 50000, 42857}}) // 50000 - (6 / 3.5 - 1) x 10000
        EXPECT_EQ(shapeLevel(c.x, c.top), c.level) << c.x;
    EXPECT_EQ(attenuate(30000, 10, 1, 65535), 30000.0f) << "D = 100 stays";
    // D is the square of the distance, so 20 gives 400 and the level becomes 14850.
    EXPECT_EQ(attenuate(30000, 20, 1, 65535), 30000.0f * 198.0f / 400.0f);
    EXPECT_EQ(attenuate(60000, 1, 1000, 500), 500.0f) << "held to the cap";
}

TEST(Placement, FacingAndNearestCars) {
    const CarSoundConstants w = placementWords();
    EXPECT_EQ(facingFactor(0.2f, 0.2f, 0.0f, w), 1.0f);
    EXPECT_EQ(facingFactor(1.0f, 0.0f, 0.0f, w), 0.5f);
    EXPECT_EQ(facingFactor(2.0f, 0.0f, 0.0f, w), 0.1f);
    // 6.0 less a full turn is about -0.283, so an angle beyond half a turn must be judged by its
    // short way round.
    EXPECT_EQ(facingFactor(6.0f, 0.0f, 0.0f, w), facingFactor(6.0f - kTwoPi, 0.0f, 0.0f, w)) << "wrapped";

    std::array<float, 20> distances{};
    std::array<std::uint8_t, 20> present{};
    const float d[] = {500, 100, 900, 300, 100, 50, 700, 200, 799};
    for (std::size_t i = 0; i < 9; ++i) {
        distances[2 + i] = d[i];
        present[2 + i] = 1;
    }
    present[10] = 0; // 799, absent
    // Eight cars are present and six come back, nearest first: 50, 100, 100, 200, 300, 500. Cars 8
    // (700) and 4 (900) are left out. The results are indices into the arrays, not offsets from
    // the first car.
    const NearestCars nearest = nearestCars(distances, present, 2);
    ASSERT_EQ(nearest.count, 6);
    EXPECT_EQ(nearest.cars, (std::array<std::int32_t, 6>{7, 3, 6, 9, 5, 2})) << "the tie keeps car 3 first";
}

class Scenery : public Driver {
protected:
    void SetUp() override {
        // The base set-up has to run first, because the next line writes to the state it provides.
        Driver::SetUp();
        for (int g : {200, 203, 209, 210, 211}) state->groups[static_cast<std::size_t>(g)].pitch = 0x4000;
        // The context holds a pointer to the fixture's own words, so both must live equally long.
        context.words = &words;
        context.cap = 65535.0f;
        context.levelFactor = 1000;
        context.table.fill(1.0f);
    }
    // The handle must have a voice: the optional is dereferenced without a test, so call this
    // after a start has keyed it.
    const VoiceRecord& kindVoice(int handle) { return voice(*driver.voiceOfHandle(handle)); }

    CarSoundConstants words = placementWords();
    SceneryContext context;
    SceneryState scenery;
};

TEST_F(Scenery, AJumpOfMoreThan9_25LeavesTheSoundAsItWas) {
    sceneryStart(driver, &random, context, scenery, 1, {0, 0, 10});
    ASSERT_TRUE(sceneryPlays(driver, 1));
    sceneryUpdate(driver, &random, context, scenery, 1, {5, 0, 10});
    // A copy, not a reference, so that the next update cannot change the values compared against.
    const VoiceRecord before = kindVoice(1564);
    sceneryUpdate(driver, &random, context, scenery, 1, {20, 0, 10});
    const VoiceRecord& after = kindVoice(1564);
    EXPECT_EQ(after.pan, before.pan);
    EXPECT_EQ(after.level, before.level);
    EXPECT_EQ(after.noteWord, before.noteWord);
    // The position is stored even though the sound was left alone. Otherwise the next step would
    // measure 24 - 5 = 19, count as a jump again, and the sound would never catch up.
    EXPECT_EQ(scenery.lastPositions[1], (Vec3f{20, 0, 10}));
    sceneryUpdate(driver, &random, context, scenery, 1, {24, 0, 10});
    EXPECT_NE(kindVoice(1564).level, before.level);
}

TEST_F(Scenery, DriftDownToMinus1280AndBackWithANewStart) {
    sceneryStart(driver, &random, context, scenery, 3, {0, -90, 10});
    for (int tick = 0; tick < 1300; ++tick) sceneryUpdate(driver, &random, context, scenery, 3, {0, -90, 10});
    // The drift stops at its bound and stays there through the remaining ticks.
    EXPECT_EQ(scenery.pitchDrift, -1280);
    sceneryUpdate(driver, &random, context, scenery, 3, {0, -90, 10});
    // A note is 128 fine steps, so a drift of -1280 takes ten off the high byte: 0x40 - 10 = 0x36.
    EXPECT_EQ(kindVoice(1566).noteWord, 0x3600) << "ten notes down";
    // The drift belongs to the shared scenery state: kind 3 built it up and the start of kind 2
    // clears it.
    sceneryStart(driver, &random, context, scenery, 2, {0, 0, 10});
    EXPECT_EQ(scenery.pitchDrift, 0);
    // At height 0 and above: 600 fine steps under the group's pitch.
    sceneryUpdate(driver, &random, context, scenery, 2, {0, 0, 10});
    // 64 notes x 128 = 8192 fine steps; less 600 leaves 7592 = 59 x 128 + 40, which is note 0x3B
    // and fine part 0x28.
    EXPECT_EQ(kindVoice(1565).noteWord, 0x3B28);
}

TEST_F(Scenery, AStopMarksTheFade) {
    sceneryStart(driver, &random, context, scenery, 0, {0, 0, 10});
    EXPECT_TRUE(driver.voiceOfHandle(kSceneryCompanionHandle).has_value());
    sceneryStop(driver, 0);
    // The fade mark sits from bit 20 of the handle word upwards, apart from the low bits that tell
    // whether the handle plays.
    EXPECT_EQ(driver.handleWord(1562) >> 20, 1u);
    EXPECT_EQ(driver.handleWord(1563) >> 20, 1u);
    EXPECT_EQ(driver.handleWord(1562) & 3u, 3u) << "still playing until the fade ends";
    sceneryStop(driver, 2);
    EXPECT_EQ(driver.handleWord(1565) >> 20, 0u) << "not keyed: not marked";
    EXPECT_EQ(driver.handleWord(1566) >> 20, 1u) << "kind 2 marks 1566 keyed or not";
    // A new start must clear the mark left by the stop, or the restarted sound would still count
    // as fading.
    sceneryStart(driver, &random, context, scenery, 0, {0, 0, 10});
    EXPECT_EQ(driver.handleWord(1562) >> 20, 0u);
    // Kinds without a handle play one-shots.
    sceneryStart(driver, &random, context, scenery, 5, {0, 0, 10});
    EXPECT_FALSE(sceneryPlays(driver, 5));
}

} // namespace
} // namespace varnel::sim
