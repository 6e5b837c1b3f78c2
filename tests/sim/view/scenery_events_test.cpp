/*
 * Runs the scenery events tick by tick over a small hand-built scenery and compares what is left
 * in the pool: which objects hold a slot, how its points stand, which lamps are lit and which
 * sounds were asked for. A fixture test sets scenery.objects, calls tick with the facts of that
 * tick and reads the pool, which carries frames, counters and the random seed over to the next
 * tick. A recorder stands in for the sound driver there. The tests after the fixture check
 * pointPose against a composition in doubles, the facts taken from a RaceState, and whole runs
 * with and without sound tables.
 */
#include "sim/view/scenery_events.hpp"

#include "core/maths.hpp"
#include "sim/events/fault.hpp"
#include "sim/race/race_sound.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "support/sound_builders.hpp"

#include "support/allocation_count.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Both are rounded to float, and the doubling is exact, so kTwoPi equals 2 * kPi bit for bit. Many
// expectations compare floats with ==, which works only while the test folds angles with these
// same values.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// What the events asked of the sound calls, in order.
class RecordedCalls final : public ScenerySoundCalls {
public:
    void start(std::int32_t kind, const std::array<float, 4>& position) override {
        log.push_back("start " + std::to_string(kind));
        positions.push_back(position);
    }
    void stop(std::int32_t kind) override { log.push_back("stop " + std::to_string(kind)); }
    // Starts and stops share one list so that their order can be compared. Only a start adds to
    // positions, so an index into log is not an index into positions once a stop has been logged.
    std::vector<std::string> log;
    std::vector<std::array<float, 4>> positions;
};

// Types 3, 5, 10 and 11 share skeleton slot 3: two bones, the second a
// child of the first; the first is translated. Animation 0 has three frames:
// no rotation, the translations (1, 2, 3), (2, 2, 2), (0, 0, 0) at scale 2 and a
// drift of 0.5 along x. Beacon entries: type 5 holds a lamp of period 4 and
// on-length 1, a lamp always lit, and a lamp on course sub 1 only.
ViewScenery testScenery() {
    ViewScenery s;
    // The -1 marks the root bone and the 0 names bone 0 as parent. The flag is set on the root
    // alone, which is why the translation track below has a single channel.
    s.skeletons[3] = {assets::SceneryBone{-1, true, {1.0f, 2.0f, 3.0f, 1.0f}},
                      assets::SceneryBone{0, false, {0.0f, 1.0f, 0.0f, 1.0f}}};
    assets::SceneryAnimation a;
    // Two bones with three axes over three frames make 18 values, laid out frame by frame and,
    // inside a frame, bone by bone.
    a.rotation = {2, 3, std::vector<std::int16_t>(2 * 3 * 3, 0)};
    a.translation.channels = 1;
    a.translation.frames = 3;
    // The first three floats are the drift along x, y and z and the fourth is the scale. Frame 0
    // therefore gives 1 x 2 + 0.5 = 2.5, 2 x 2 = 4 and 3 x 2 = 6.
    a.translation.floats = {0.5f, 0.0f, 0.0f, 2.0f};
    a.translation.values = {1, 2, 3, 2, 2, 2, 0, 0, 0};
    s.animations.push_back(a);
    // The tests below see the last three as a rotor's step of 0.25, a scroll step of 0.5 downwards
    // for type 10 and one of 0.75 upwards for type 11. The first two are the limit and the turn
    // used to wrap angles.
    s.motion = {kPi, kTwoPi, 0.25f, 0.5f, 0.75f};
    s.sceneryFloat = 0.125f;
    BeaconEntry& lamps = s.beacons[5];
    lamps.count = 3;
    lamps.keyframes[0].w6 = 4;
    lamps.keyframes[0].w7 = 1;
    // Each nibble belongs to one course sub, the lowest to sub 0, so 0x111 lights the lamp on subs
    // 0 to 2 and 0x010 further down on sub 1 alone.
    lamps.keyframes[0].w9 = 0x111;
    lamps.keyframes[1].w9 = 0x001; // period 0: always lit
    lamps.keyframes[2].w6 = 2;
    lamps.keyframes[2].w9 = 0x010; // course sub 1 only
    return s;
}

// An object of `type` with its three node ranges and lap words.
SceneryObject object(std::int32_t type, std::uint8_t flag,
                     std::array<std::int32_t, 8> nodes = {10, 20, -1, -1, -1, -1, -1, -1}) {
    SceneryObject o;
    // One nibble for each course sub, read like a lamp's w9. An object whose nibble for the
    // current sub is 0 does not start, so the default allows subs 0 to 2.
    o.words[SceneryObject::kLightSwitch] = 0x111;
    // nodes[k] lands in word k + 1. A flag-1 object reads the words as pairs of from and to, a
    // flag-0 object reads words 1, 3, 5 and 7 as single start nodes, so the same array means
    // different things by flag.
    for (std::size_t k = 0; k < 8; ++k) o.words[1 + k] = nodes[k];
    o.words[SceneryObject::kType] = type;
    o.words[SceneryObject::kAnimation] = 0;
    // The light nodes for course subs 0, 1 and 2. They differ so that a test can tell from the
    // slot which word was read.
    o.words[11] = 7;
    o.words[12] = 8;
    o.words[13] = 9;
    o.flag = flag;
    return o;
}

// The defaults describe lap 1 of 3, which is neither lap 0 nor the last lap, on course sub 0. The
// random value is fixed to keep draws repeatable; firstTick and paused keep their defaults, and a
// test that needs them sets them itself.
SceneryEventFacts factsAt(std::uint32_t node, std::uint32_t lap = 1, std::int32_t mode = 0) {
    SceneryEventFacts f;
    f.leaderNode = node;
    f.leaderLap = lap;
    f.laps = 3;
    f.mode = mode;
    f.courseSub = 0;
    f.libraryRandom = 99;
    return f;
}

// GoogleTest builds a new fixture for each test, so scenery, pool and call log start fresh every
// time. Within one test they persist, and a loop over cases has to reset what it depends on.
class SceneryEvents : public ::testing::Test {
protected:
    void tick(const SceneryEventFacts& facts) { sceneryEventsWithSound(*pool, scenery, facts, calls); }
    int inUse() const {
        int n = 0;
        // The sum is a count of slots as long as inUse holds 0 or 1.
        for (const SceneryEventSlot& slot : pool->slots) n += slot.inUse;
        return n;
    }

    ViewScenery scenery = testScenery();
    // Replacing the pool is how a test goes back to the state before any event. A reference to a
    // slot taken earlier dangles after that, so it has to be taken again from the new pool.
    std::unique_ptr<SceneryEventPool> pool = std::make_unique<SceneryEventPool>();
    RecordedCalls calls;
};

TEST_F(SceneryEvents, WhichObjectsStart) {
    struct Case {
        const char* name;
        SceneryObject object;
        SceneryEventFacts facts;
        bool starts;
    };
    // Flag-0 objects start on one node per lap class: words 1, 3, 5 and 7.
    const SceneryObject byLap = object(5, 0, {40, 0, 41, 0, 42, 0, 43, 0});
    SceneryObject unlit = object(5, 1);
    // Clears the nibble of course sub 0, the sub factsAt reports, and leaves subs 1 and 2 lit.
    // Node 15 is in range, so the light switch alone keeps this object from starting.
    unlit.words[SceneryObject::kLightSwitch] = 0x110;
    // Both ends of a range count: 20 starts in 10 to 20 and 21 does not. In the demo case, mode 8,
    // lap 5 gives 5 & 3 = 1, hence word 3 and node 41. Lap 3 equals laps, which makes it the last
    // lap and selects word 7.
    const Case cases[] = {
        {"flag 1 inside its range", object(5, 1), factsAt(15), true},
        {"flag 1 at the range's ends", object(5, 1), factsAt(20), true},
        {"flag 1 outside its ranges", object(5, 1), factsAt(21), false},
        {"flag 1 in the third range", object(5, 1, {-1, -1, -1, -1, 30, 31, 0, 0}), factsAt(31), true},
        {"a negative from matches no node", object(5, 1, {-5, 100, -1, -1, -1, -1, 0, 0}), factsAt(50), false},
        {"a negative to sets no upper bound", object(5, 1, {10, -1, -1, -1, -1, -1, 0, 0}), factsAt(5000), true},
        {"no light on the course sub", unlit, factsAt(15), false},
        {"lap 0 takes word 1", byLap, factsAt(40, 0), true},
        {"lap 1 takes word 3", byLap, factsAt(41, 1), true},
        {"lap 1 not at word 1", byLap, factsAt(40, 1), false},
        {"lap 2 takes word 5", byLap, factsAt(42, 2), true},
        {"the last lap takes word 7", byLap, factsAt(43, 3), true},
        {"the demo takes lap & 3", byLap, factsAt(41, 5, 8), true},
        {"mode 3: a flag-0 object never starts", byLap, factsAt(41, 1, 3), false},
        {"mode 4: a flag-0 object never starts", byLap, factsAt(41, 1, 4), false},
        {"mode 3: a flag-1 object in range", object(5, 1), factsAt(15, 1, 3), true},
        {"mode 6: type 10 starts anywhere", object(10, 0), factsAt(500, 1, 6), true},
        {"mode 6: type 11 starts anywhere", object(11, 1), factsAt(500, 1, 6), true},
        {"mode 6: no other type starts", object(5, 1), factsAt(15, 1, 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new pool an event started by the previous case would still be running, and its
        // started flag would be read as the result of this one.
        pool = std::make_unique<SceneryEventPool>();
        scenery.objects = {c.object};
        tick(c.facts);
        EXPECT_EQ(pool->started[0], c.starts ? 1 : 0);
        EXPECT_EQ(inUse(), c.starts ? 1 : 0);
    }
}

TEST_F(SceneryEvents, AStartedSlotTakesTheObjectsFacts) {
    // Node 15 lies in both ranges. Objects are visited in order and take the lowest free slot, so
    // object 0 gets slot 0 and object 1 gets slot 1.
    scenery.objects = {object(3, 1), object(5, 1, {0, 100, -1, -1, -1, -1, 0, 0})};
    SceneryEventFacts facts = factsAt(15);
    // The switch 0x111 has a nibble for sub 2 as well, so both objects still start, and the light
    // node comes from word 13.
    facts.courseSub = 2;
    tick(facts);
    ASSERT_EQ(inUse(), 2);
    const SceneryEventSlot& slot = pool->slots[1];
    EXPECT_EQ(pool->slotOf[1], 1);
    EXPECT_EQ(slot.type, 5);
    EXPECT_EQ(slot.object, 1);
    EXPECT_EQ(slot.rangeFlag, 1);
    EXPECT_EQ(slot.lightNode, 9) << "the light node of course sub 2";
    EXPECT_EQ(slot.pointCount, 2);
    EXPECT_EQ(pool->slots[2].object, -1) << "a free slot names no object";
}

TEST_F(SceneryEvents, RangeFlagZeroEndsWithItsAnimationRangeFlagOneWithItsRange) {
    // Object 0 (flag 0) starts at node 41 on lap 1; object 1 (flag 1) between 10 and 20.
    scenery.objects = {object(3, 0, {0, 0, 41, 0, 0, 0, 0, 0}), object(3, 1)};
    // Object 0 plays frame 0 here, frame 1 in the tick at node 12 and frame 2 in the one at node
    // 13. Leaving node 41 does not end it, and neither later node matches a start word, so it
    // cannot start again.
    tick(factsAt(41));
    EXPECT_EQ(pool->started[0], 1);
    tick(factsAt(12));
    EXPECT_EQ(pool->started[1], 1);
    tick(factsAt(13));
    // Object 0 has run its three frames: it ended in that tick, object 1 runs on.
    EXPECT_EQ(pool->started[0], 0);
    EXPECT_EQ(pool->slots[pool->slotOf[0]].inUse, 0);
    EXPECT_EQ(pool->started[1], 1);
    // With the ticks at nodes 12 and 13 this makes eight ticks for object 1 on a three-frame
    // animation. Its animation has run out more than once, and only the range can still end it.
    for (int t = 0; t < 6; ++t) tick(factsAt(14));
    EXPECT_EQ(pool->started[1], 1) << "past the end of its animation";
    // Object 0 is of type 3 too and has made its own sound calls by now. Clearing the log leaves
    // just the calls of the tick that ends object 1.
    calls.log.clear();
    tick(factsAt(21));
    EXPECT_EQ(pool->started[1], 0);
    EXPECT_EQ(inUse(), 0);
    // Type 3 plays sound kind 2, and kind 3 with it.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"stop 2", "stop 3"}));
}

TEST_F(SceneryEvents, TheSixtyFifthEventWaitsForASlot) {
    scenery.objects = {object(5, 1)};
    for (SceneryEventSlot& slot : pool->slots) {
        // The slots are filled by hand as running events of object 0 with range flag 1. Node 15 is
        // inside that object's range, so the tick has no reason to end one and free its slot.
        slot.inUse = 1;
        slot.type = 5;
        slot.object = 0;
        slot.rangeFlag = 1;
    }
    tick(factsAt(15));
    EXPECT_EQ(pool->started[0], 0) << "no free slot: not started";
    // This is the single free slot, so the search has to pass the forty used ones before it, and
    // slotOf must come out as 40.
    pool->slots[40].inUse = 0;
    tick(factsAt(15));
    EXPECT_EQ(pool->started[0], 1) << "tried again the next tick";
    EXPECT_EQ(pool->slotOf[0], 40);
}

TEST_F(SceneryEvents, TheAnimationPosesThePoints) {
    scenery.objects = {object(5, 1)};
    tick(factsAt(15));
    const SceneryEventSlot& slot = pool->slots[0];
    // Frame 0: (1, 2, 3) x 2 and the drift of 0.5 along x; the child stands
    // one unit along y from its parent.
    EXPECT_EQ(slot.points[0].position, (Vec4{2.5f, 4.0f, 6.0f, 1.0f}));
    // Elements 12 to 15 hold the translation row. With no rotation the child's offset simply adds
    // to its parent: (2.5, 4, 6) and (0, 1, 0) give (2.5, 5, 6).
    const Mat4& parent = slot.points[0].matrix;
    const Mat4& child = slot.points[1].matrix;
    EXPECT_EQ((std::array<float, 4>{parent[12], parent[13], parent[14], parent[15]}), (Vec4{2.5f, 4.0f, 6.0f, 1.0f}));
    EXPECT_EQ((std::array<float, 4>{child[12], child[13], child[14], child[15]}), (Vec4{2.5f, 5.0f, 6.0f, 1.0f}));
    // The counter moves on after the pose is made, so the points show frame 0 while frame already
    // names the next one and previousFrame the one shown.
    EXPECT_EQ(slot.frame, 1);
    EXPECT_EQ(slot.previousFrame, 0);
    // The sound starts at the translation row of point 0.
    ASSERT_TRUE(calls.positions.empty()) << "type 5 has no sound";
}

TEST_F(SceneryEvents, RotationValuesAreTurnsOf65536) {
    // The first three values are x, y and z of bone 0 in frame 0. 0x4000 is 16384 of 65536, a
    // quarter turn or pi / 2; 0xC000 is 49152 unsigned and -16384 as stored, and both readings
    // meet at -pi / 2.
    scenery.animations[0].rotation.values = {0x4000, 0, static_cast<std::int16_t>(0xC000), 0, 0, 0};
    // Brings the track back to the 18 values its two bones and three frames call for; the new
    // values are zero.
    scenery.animations[0].rotation.values.resize(18, 0);
    scenery.objects = {object(5, 1)};
    tick(factsAt(15));
    const Vec4& angles = pool->slots[0].points[0].angles;
    EXPECT_FLOAT_EQ(angles[0], kPi / 2);
    EXPECT_EQ(angles[1], 0.0f);
    EXPECT_FLOAT_EQ(angles[2], -kPi / 2) << "three quarters of a turn, less a turn";
}

TEST_F(SceneryEvents, PausedTicksAdvanceNothingButRestartTheSounds) {
    scenery.objects = {object(3, 1), object(5, 1)};
    scenery.beaconSwitch = 1;
    // The beacon turns by 0.5 a tick and wraps past 10, far beyond what three ticks can reach. A
    // turn during a pause would therefore show as 1.0 or 1.5 and not be hidden by a wrap.
    scenery.beaconFloats = {0.5f, 10.0f, 20.0f, 1.0f, 2.0f, 3.0f, 0.0f};
    // Gives type 3 the lamps of type 5, so both slots have lamp counters that could move during
    // the pause.
    scenery.beacons[3] = scenery.beacons[5];
    tick(factsAt(15));
    const auto before = std::make_unique<SceneryEventPool>(*pool);
    // The log now holds just the calls of the two paused ticks. Each asks for kinds 2 and 3 of the
    // type 3 object again, and type 5 adds nothing.
    calls.log.clear();
    SceneryEventFacts paused = factsAt(15);
    paused.paused = 1;
    tick(paused);
    tick(paused);
    for (std::size_t s = 0; s < 2; ++s) {
        EXPECT_EQ(pool->slots[s].frame, before->slots[s].frame);
        EXPECT_EQ(pool->slots[s].lampCounters, before->slots[s].lampCounters);
        EXPECT_EQ(pool->slots[s].points[0].matrix, before->slots[s].points[0].matrix);
    }
    EXPECT_EQ(pool->beacon.angle, 0.5f) << "the beacon turned on the first tick only";
    EXPECT_EQ(calls.log, (std::vector<std::string>{"start 2", "start 3", "start 2", "start 3"}));
    // A start carries the translation row of point 0, and a paused tick sends it from the matrix
    // that the last running tick left.
    const Mat4& m = pool->slots[0].points[0].matrix;
    EXPECT_EQ(calls.positions.back(), (std::array<float, 4>{m[12], m[13], m[14], m[15]}));
}

TEST_F(SceneryEvents, ALampOfPeriodFourAndOnLengthOneIsLitTwoTicksOfFour) {
    scenery.objects = {object(5, 1)};
    std::vector<int> first;
    std::vector<int> always;
    std::vector<int> otherSub;
    for (int t = 0; t < 8; ++t) {
        tick(factsAt(15));
        // Lamp k is bit k of the mask, read after the tick. The first lamp's pattern 1, 1, 0, 0 is
        // that of a count from 0 to 3 that is lit up to and including the on-length of 1.
        const std::uint8_t mask = pool->slots[0].lampMask;
        first.push_back(mask & 1);
        always.push_back((mask >> 1) & 1);
        otherSub.push_back((mask >> 2) & 1);
    }
    EXPECT_EQ(first, (std::vector<int>{1, 1, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(always, (std::vector<int>(8, 1)));
    EXPECT_EQ(otherSub, (std::vector<int>(8, 0))) << "its nibble for course sub 0 is 0";
    EXPECT_EQ(pool->slots[1].lampMask, 0) << "a free slot lights nothing";
}

TEST_F(SceneryEvents, KindsFourAndFiveTurnTheSharedScroll) {
    scenery.objects = {object(10, 1), object(10, 1), object(11, 1)};
    tick(factsAt(15));
    // Twice -B and once +C from the scenery float.
    const float expected = ((0.125f - 0.5f) - 0.5f) + 0.75f;
    // The slots change one shared value in turn: 0.125 goes to -0.375, then -0.875, then -0.125.
    // Each slot keeps the value right after its own step, so slot 0 shows -0.375 and slot 2 the
    // final -0.125. These fractions are exact in float.
    EXPECT_EQ(pool->scroll, expected);
    EXPECT_EQ(pool->slots[2].points[0].angles, (Vec4{0.0f, expected, 0.0f, 0.0f}));
    EXPECT_EQ(pool->slots[0].points[0].angles[1], (0.125f - 0.5f));
    // Each tick nets -0.5 - 0.5 + 0.75 = -0.25. Twenty more would take -0.125 down to -5.125, well
    // below -pi, so the bound holds only if the scroll wraps.
    for (int t = 0; t < 20; ++t) tick(factsAt(15));
    EXPECT_GE(pool->scroll, -kPi) << "wrapped by a turn below -pi";
}

// A rotation value of the tracks as the angle the events give it: v x 2 x pi
// x 2^-16, a turn less above pi.
float turnOf(std::int32_t v) {
    // The results are compared with ==, so the order of the float operations matters; regrouping
    // them could change the last bit. For 0x4000 it is 32768 x pi / 65536, or pi / 2.
    const float a = ((static_cast<float>(v) * 2.0f) * kPi) * (1.0f / 65536.0f);
    return a > kPi ? a - kTwoPi : a;
}

// Unsigned arithmetic wraps at 32 bits by definition, and the step relies on that; signed integers
// would overflow.
std::uint32_t nextSeed(std::uint32_t s) { return s * 1103515245u + 12345u; }

TEST_F(SceneryEvents, RotorsTurnTheFramesAnglesByTheirRate) {
    // Type 0 (skeleton slot 0, motion kind 1): three bones; animation 1 has
    // two frames, bone 1 at y 0x7F00 then 0, bone 2 at x 0x1000 then 0.
    scenery.skeletons[0] = {assets::SceneryBone{-1, false, {0, 0, 0, 1}}, assets::SceneryBone{0, false, {0, 0, 0, 1}},
                            assets::SceneryBone{0, false, {0, 0, 0, 1}}};
    assets::SceneryAnimation rotor;
    rotor.rotation = {3, 2, std::vector<std::int16_t>(3 * 3 * 2, 0)};
    // A value's index is (frame x bones + bone) x 3 + axis. Index 4 is y of bone 1 and index 6 is
    // x of bone 2, both in frame 0; frame 1 begins at index 9 and stays zero.
    rotor.rotation.values[4] = 0x7F00;
    rotor.rotation.values[6] = 0x1000;
    rotor.translation = {0, 2, {}, {}};
    scenery.animations.push_back(rotor);
    SceneryObject o = object(0, 1);
    // Animation 0, the default of object(), has rotations for two bones, and this skeleton has
    // three.
    o.words[SceneryObject::kAnimation] = 1;
    scenery.objects = {o};

    tick(factsAt(15));
    const SceneryEventSlot& slot = pool->slots[0];
    // y + A is past pi: a turn less; x + A is not. A is the motion's 0.25.
    const float y = turnOf(0x7F00) + 0.25f;
    // Guards the premise of the wrap. 0x7F00 is about 3.117 and the step makes it 3.367, past pi,
    // so the expected angle is about -2.916. For bone 2, 0x1000 gives 0.393 + 0.25 = 0.643, which
    // needs no wrap.
    ASSERT_GT(y, kPi);
    EXPECT_EQ(slot.points[1].angles, (Vec4{0.0f, y - kTwoPi, 0.0f, 0.0f}));
    EXPECT_EQ(slot.points[2].angles, (Vec4{turnOf(0x1000) + 0.25f, 0.0f, 0.0f, 0.0f}));
    // The next frame starts again from its own values: nothing accumulates.
    tick(factsAt(15));
    EXPECT_EQ(slot.points[1].angles, (Vec4{0.0f, 0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(slot.points[2].angles, (Vec4{0.25f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(SceneryEvents, BirdsBeatTheirWingsFromTheGlideTablesTrack) {
    // The glide table of the game (kind 2's row, then kind 3's): a 0 glides.
    constexpr std::array<int, 30> kGlide{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                                         0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    // Types 2 (slot 2, kind 2) and 9 (slot 4, kind 3): three bones each. The
    // wing tracks hold four bones a frame over two frames: value k of the
    // first track is 100 + k, of the second 1000 + k.
    const auto bird = [] {
        return std::vector<assets::SceneryBone>{assets::SceneryBone{-1, false, {0, 0, 0, 1}},
                                                assets::SceneryBone{0, false, {0, 0, 0, 1}},
                                                assets::SceneryBone{1, false, {0, 0, 0, 1}}};
    };
    scenery.skeletons[2] = bird();
    scenery.skeletons[4] = bird();
    const auto track = [](std::int16_t base) {
        assets::RotationTrack t{4, 2, std::vector<std::int16_t>(4 * 3 * 2)};
        // Numbering the values makes an angle tell where it was read. The four bases keep the
        // ranges apart: 100 to 123, 200 to 223, 1000 to 1023 and 2000 to 2023.
        for (std::size_t k = 0; k < t.values.size(); ++k) t.values[k] = static_cast<std::int16_t>(base + k);
        return t;
    };
    // The first track of a pair is the beat without a glide and the second the glide. Pair 0
    // serves kind 2 and pair 1 kind 3.
    scenery.wingBeats[0] = {track(100), track(1000)};
    scenery.wingBeats[1] = {track(200), track(2000)};

    // The draw's row index: (seed AND 0x7FFFFFFF) mod 15 after one step.
    const auto rowOf = [](std::uint32_t seed) { return (nextSeed(seed) & 0x7FFFFFFFu) % 15u; };
    // Seeds are searched upward from 1 until one step lands on the wanted row, so each case
    // reaches its table entry through a real draw. Kind 3 adds 15, which turns rows 0 and 3 into
    // 15 and 18.
    std::uint32_t rowZero = 1;
    while (rowOf(rowZero) != 0) ++rowZero;
    std::uint32_t rowOne = 1;
    while (rowOf(rowOne) != 1) ++rowOne;
    std::uint32_t rowThree = 1;
    while (rowOf(rowThree) != 3) ++rowThree;

    struct Case {
        const char* what;
        std::int32_t type;
        std::uint32_t seed;
        std::int16_t base; // the track the first beat reads
    };
    const Case cases[] = {
        {"kind 2, row 0 (1): no glide", 2, rowZero, 100},
        {"kind 2, row 1 (0): glides", 2, rowOne, 1000},
        {"kind 3, row 15 (0): glides", 9, rowZero, 2000},
        {"kind 3, row 18 (1): no glide", 9, rowThree, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t row = (c.type == 9 ? 15 : 0) + rowOf(c.seed);
        // Checks the case list against the table above, not the events: a base of 100 or 200 has
        // to go with an entry of 1, the others with a 0.
        ASSERT_EQ(c.base == 100 || c.base == 200, kGlide[row] == 1);
        pool = std::make_unique<SceneryEventPool>();
        scenery.objects = {object(c.type, 1)};
        SceneryEventFacts facts = factsAt(15);
        facts.libraryRandom = static_cast<std::int32_t>(c.seed);
        tick(facts);
        const SceneryEventSlot& slot = pool->slots[0];
        EXPECT_EQ(pool->seed, nextSeed(c.seed)) << "one draw on the first beat";
        // Frame 0 starts at value (0 x 4) x 3 + 3: bones 1 and 2 in turn.
        for (std::size_t b = 1; b < 3; ++b) {
            // Values 0 to 2 belong to bone 0 and are skipped. Bone 1 reads 3 to 5 and bone 2 reads
            // 6 to 8, so for base 100 bone 1 gets the turns of 103, 104 and 105.
            const std::int32_t at = c.base + 3 * static_cast<std::int32_t>(b);
            EXPECT_EQ(slot.points[b].angles, (Vec4{turnOf(at), turnOf(at + 1), turnOf(at + 2), 0.0f})) << b;
        }
        EXPECT_EQ(slot.wingFrame, 1);
        // Frame 1 starts at (1 x 4) x 3 + 3 = 15, the track's bone count and
        // not the skeleton's; no draw.
        tick(facts);
        EXPECT_EQ(pool->seed, nextSeed(c.seed));
        // A stride of the skeleton's three bones would start frame 1 at 3 x 3 + 3 = 12 and give
        // bone 1 the turn of base + 12 instead.
        EXPECT_EQ(slot.points[1].angles, (Vec4{turnOf(c.base + 15), turnOf(c.base + 16), turnOf(c.base + 17), 0.0f}));
        EXPECT_EQ(slot.points[2].angles, (Vec4{turnOf(c.base + 18), turnOf(c.base + 19), turnOf(c.base + 20), 0.0f}));
        EXPECT_EQ(slot.wingFrame, 0) << "the track's two frames are done";
        tick(facts);
        // The facts still carry c.seed, so a seed two steps on shows that the second draw
        // continues from the pool's own seed and does not reload it from the facts.
        EXPECT_EQ(pool->seed, nextSeed(nextSeed(c.seed))) << "the next beat draws again";
    }
}

TEST_F(SceneryEvents, TheBeaconTurnsAndWrapsAndStandsOnItsPost) {
    // f0 = 0.5 a tick, past f1 = 1.2 less f2 = 2.0; the post at (f3, -832, f4)
    // lifted by f5.
    scenery.objects = {object(5, 1)};
    scenery.beaconSwitch = 1;
    scenery.beaconFloats = {0.5f, 1.2f, 2.0f, 3.0f, 4.0f, 5.0f, 0.0f};
    tick(factsAt(15));
    EXPECT_EQ(pool->beacon.angle, 0.5f);
    EXPECT_EQ(pool->beacon.valid, 1);
    tick(factsAt(15));
    EXPECT_EQ(pool->beacon.angle, 1.0f);
    tick(factsAt(15));
    EXPECT_EQ(pool->beacon.angle, -0.5f) << "1.5 is past 1.2: less 2.0";
    // pointPose((0, 0, 0), (0, 0, 5)) times pointPose((0, a, 0), (3, -832, 4)).
    const core::SineCosine sc = core::sinCos(-0.5f);
    const float s = sc.sine;
    const float c = sc.cosine;
    // The lift along z comes first and is turned with the beacon, which puts 5s and 5c into the
    // translation row before the post is added. At -0.5 that gives x about 0.603 and z about
    // 8.388. The test takes sine and cosine from core::sinCos because the matrices are compared
    // exactly.
    const Mat4 expected{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 5.0f * s + 3.0f, -832.0f, 5.0f * c + 4.0f, 1.0f};
    EXPECT_EQ(pool->beacon.matrix, expected);

    // Without the switch the beacon stands still.
    pool = std::make_unique<SceneryEventPool>();
    scenery.beaconSwitch = 0;
    tick(factsAt(15));
    EXPECT_EQ(pool->beacon.valid, 0);
    EXPECT_EQ(pool->beacon.angle, 0.0f);
}

TEST_F(SceneryEvents, TheFirstTickClearsThePool) {
    scenery.objects = {object(5, 1)};
    tick(factsAt(15));
    ASSERT_EQ(inUse(), 1);
    // Node 500 is outside the object's range, so nothing starts anew in the tick that clears the
    // pool.
    SceneryEventFacts first = factsAt(500);
    first.firstTick = 1;
    tick(first);
    EXPECT_EQ(inUse(), 0);
    EXPECT_EQ(pool->started[0], 0);
}

TEST_F(SceneryEvents, Faults) {
    scenery.objects.assign(65, object(5, 1));
    EXPECT_EQ(simFaultText([&] { tick(factsAt(15)); }), "scenery 0x239740: more events than the pool has flags");
    scenery.objects = {object(5, 1)};
    SceneryEventFacts sub3 = factsAt(15);
    sub3.courseSub = 3;
    // Sets the nibble of course sub 3, so the object passes the light switch and the start gets as
    // far as choosing a light node. With the default 0x111 it would not start at all, and no fault
    // would be raised.
    scenery.objects[0].words[SceneryObject::kLightSwitch] = 0x1000;
    EXPECT_EQ(simFaultText([&] { tick(sub3); }),
              "scenery 0x239740: a start on course sub 3, and the events have light nodes for 0 to 2");
}

TEST(PointPose, MatchesTheTranslatedRotationsComposedApart) {
    // T(p) Rx(x) Ry(y) Rz(z) in column form, composed in double precision;
    // the stored form is its transpose.
    const Vec4 angles{0.3f, -1.1f, 2.0f, 0.0f};
    const Vec4 position{4.0f, -5.0f, 6.0f, 1.0f};
    const Mat4 m = pointPose(angles, position);
    using M = std::array<std::array<double, 4>, 4>;
    auto mul = [](const M& a, const M& b) {
        // The braces zero the matrix, which the sums below need because they only add to it.
        M out{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) out[i][j] += a[i][k] * b[k][j];
        return out;
    };
    const double cx = std::cos(0.3), sx = std::sin(0.3), cy = std::cos(-1.1), sy = std::sin(-1.1);
    const double cz = std::cos(2.0), sz = std::sin(2.0);
    const M t{{{1, 0, 0, 4}, {0, 1, 0, -5}, {0, 0, 1, 6}, {0, 0, 0, 1}}};
    const M rx{{{1, 0, 0, 0}, {0, cx, -sx, 0}, {0, sx, cx, 0}, {0, 0, 0, 1}}};
    const M ry{{{cy, 0, sy, 0}, {0, 1, 0, 0}, {-sy, 0, cy, 0}, {0, 0, 0, 1}}};
    const M rz{{{cz, -sz, 0, 0}, {sz, cz, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    // In column form the rightmost factor acts first: z, then y, then x, then the move to the
    // position.
    const M column = mul(mul(mul(t, rx), ry), rz);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m[static_cast<std::size_t>(4 * i + j)], column[j][i], 1e-5) << i << j;
}

TEST(SceneryFacts, FromTheRaceState) {
    auto state = std::make_unique<RaceState>();
    state->cars[0].node = 321;
    state->cars[0].lapCount = 2;
    state->hub[hub::lapThreshold] = 5;
    state->hub[hub::modeWord] = 6;
    state->hub[hub::courseSub] = 1;
    // Any non-zero pause word is meant to arrive as 1, which a plain copy of the 2 would fail.
    state->hub[hub::paused] = 2;
    state->flyoverTickCounter = 1;
    // The value is above the largest signed 32-bit integer, so the signed field has to carry the
    // bits unchanged for the cast back to match.
    state->libraryRandom = 0xDEADBEEF;
    const SceneryEventFacts f = sceneryEventFacts(*state);
    EXPECT_EQ(f.leaderNode, 321u);
    EXPECT_EQ(f.leaderLap, 2u);
    EXPECT_EQ(f.laps, 5);
    EXPECT_EQ(f.mode, 6);
    EXPECT_EQ(f.courseSub, 1);
    EXPECT_EQ(f.firstTick, 1);
    EXPECT_EQ(f.paused, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(f.libraryRandom), 0xDEADBEEFu);
    // A counter of 1 marks the first tick; being non-zero is not enough.
    state->flyoverTickCounter = 2;
    EXPECT_EQ(sceneryEventFacts(*state).firstTick, 0);
}

TEST(RunScenerySounds, WithoutSoundTablesTheSameEventsAndNoCalls) {
    // A bird of sound kind 5 and a beacon of kind 2 running for 50 ticks,
    // once with the race's sound and once without.
    ViewScenery scenery = testScenery();
    scenery.objects = {object(3, 1), object(5, 1)};
    const ListenerPose listener{Vec4{0.0f, 0.0f, 0.0f, 0.0f}, Vec4{}, Vec4{}};
    // Each run owns its state, data and pool, so the two can only differ through the sound tables.
    struct Run {
        std::unique_ptr<RaceState> state = std::make_unique<RaceState>();
        std::unique_ptr<SimData> data = std::make_unique<SimData>();
        std::unique_ptr<SceneryEventPool> pool = std::make_unique<SceneryEventPool>();
    };
    Run silent;
    Run sounding;
    sounding.data->sound = test::carSoundTables();
    // The driver is set up for the sounding run alone and before its first tick. The silent run
    // keeps its default sound data.
    SoundDriver(sounding.state->soundDriver, sounding.data->sound).setUp();
    for (Run* run : {&silent, &sounding}) {
        run->state->viewNodes[0].active = 1;
        run->state->libraryRandom = 4242;
    }
    // Taken before the first tick and compared byte by byte at the end, so one write to the driver
    // state in the silent run fails the test.
    const auto silentDriver = std::make_unique<SoundDriverState>(silent.state->soundDriver);
    for (int t = 0; t < 50; ++t) {
        // The first five ticks are left out of the count, so allocations made while the events get
        // going do not fail the test; ticks 5 to 49 may make none.
        varnel::test::countAllocations(t >= 5);
        for (Run* run : {&silent, &sounding})
            runScenerySounds(*run->pool, scenery, factsAt(15), *run->state, *run->data, listener);
    }
    // Counting stops before the first expectation, since the checks themselves may allocate.
    varnel::test::countAllocations(false);
    EXPECT_EQ(varnel::test::takeAllocations(), 0u) << "a tick of the scenery allocates nothing";
    EXPECT_EQ(std::memcmp(silentDriver.get(), &silent.state->soundDriver, sizeof(SoundDriverState)), 0);
    // The starting value is still there after 50 ticks, so the silent run does not write its draws
    // back to the race's random state.
    EXPECT_EQ(silent.state->libraryRandom, 4242u);
    EXPECT_NE(sounding.state->soundDriver.carHandleWords[1565 - 50] & 2u, 0u) << "kind 2 plays with sound";
    for (std::size_t s = 0; s < kScenerySlots; ++s) {
        EXPECT_EQ(silent.pool->slots[s].frame, sounding.pool->slots[s].frame);
        EXPECT_EQ(silent.pool->slots[s].points[1].matrix, sounding.pool->slots[s].points[1].matrix);
        EXPECT_EQ(silent.pool->slots[s].lampMask, sounding.pool->slots[s].lampMask);
    }
    EXPECT_EQ(silent.pool->started, sounding.pool->started);
}

} // namespace
} // namespace varnel::sim
