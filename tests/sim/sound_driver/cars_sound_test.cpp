// The cars' sound step on hand-made tables and a hand-made course.

#include "sim/sound_driver/cars_sound.hpp"
#include "sim/sound_driver/driver_fixture.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace varnel::sim {
namespace {

// A ring of `nodes` nodes whose node words are all `word`, walls at every
// node, and a log of the pads' requests.
class RingWorld final : public CarsSoundWorld {
public:
    // The course size is the length of the word list, so a ring of 0 nodes can be built to test
    // the empty course.
    explicit RingWorld(std::int32_t nodes, std::uint32_t word = 0) : words(static_cast<std::size_t>(nodes), word) {}
    std::int32_t nodeCount() const override { return static_cast<std::int32_t>(words.size()); }
    std::uint32_t nodeWord(std::int32_t node) const override {
        // Out-of-range nodes throw instead of wrapping, so a step that forgets to wrap or check a
        // node shows up as a fault with this text.
        if (node < 0 || node >= nodeCount()) throw SimFault("a node outside the course");
        return words[static_cast<std::size_t>(node)];
    }
    // Kerb and node words share one list, so a value set for one is also read as the other.
    std::int32_t kerbWord(std::int32_t node) const override { return static_cast<std::int32_t>(nodeWord(node)); }
    CourseWall wall(std::int32_t node) const override {
        // Called for its range check alone; the word is dropped and the same wall is returned for
        // each valid node.
        nodeWord(node);
        return wallRecord;
    }
    void padLevel(std::int32_t player, std::int32_t level) override { pads.emplace_back(player, level); }

    // Public so that a test can change a single node after the ring is built.
    std::vector<std::uint32_t> words;
    CourseWall wallRecord{};
    std::vector<std::pair<std::int32_t, std::int32_t>> pads;
};

// Runs the whole cars' sound step against one driver. A test fills the tick, calls step() and
// reads voices and slots from the state. The step also writes to the tick: it takes contacts and
// switch requests back out and updates the cars' previous velocities, so a test that wants the
// same input twice has to set it again.
class CarsSound : public ::testing::Test {
protected:
    void SetUp() override {
        driver.setUp();
        setUpCarSoundHandles(*state);
        tick.mode = 0;
        tick.viewScale = 320.0f;
        tick.phase = 3;
        ListenerSound& listener = tick.listeners[0];
        listener.present = 1;
        listener.node = 10;
        // The cars share the listener's node, so they are 0 nodes apart along the course and a
        // test varies only their positions.
        for (CarSound& car : tick.cars) car.node = 10;
    }

    // A fresh driver, tick and course, set up as SetUp leaves them.
    void reset() {
        // The old state is destroyed here, so the driver must be rebuilt on the new one before it
        // is used. References and voice pointers taken from the old state are dead from this
        // point.
        state = std::make_unique<SoundDriverState>();
        driver = SoundDriver(*state, tables);
        tick = CarsSoundTick{};
        world = RingWorld{100};
        events.clear();
        // The tables and the random word are not reset: a change to either lasts from one case to
        // the next within a test.
        SetUp();
    }
    // A car present at (x, 0, z), 0 to 19.
    CarSound& car(int c, float x = 0.0f, float z = 0.0f) {
        // A second call for the same car puts its position back to the given default, so tests
        // change other fields through the returned reference or tick.cars.
        CarSound& rec = tick.cars[static_cast<std::size_t>(c)];
        rec.present = 1;
        rec.position = {x, 0.0f, z};
        return rec;
    }
    void step() { carsSoundStep(driver, tick, world, place, &random, events); }
    // First index the listener, second the car. The reference follows later steps, but not a
    // reset().
    const EngineSlot& engine(int l, int c) {
        return state->cars.engineSlots[static_cast<std::size_t>(l)][static_cast<std::size_t>(c)];
    }
    // The voice a handle holds (fails the test when none).
    const VoiceRecord& held(std::int32_t handle) {
        const auto v = driver.voiceOfHandle(handle);
        EXPECT_TRUE(v.has_value()) << "handle " << handle;
        // Falls back to voice 0 when the handle holds none, so the reference stays valid after the
        // failed check.
        return state->voices[static_cast<std::size_t>(v.value_or(0))];
    }
    // Needs both a voice on the handle and bit 1 (value 2) of the handle's word.
    bool keyedOn(std::int32_t handle) { return driver.voiceOfHandle(handle) && (driver.handleWord(handle) & 2u) != 0; }
    // The voices started as one-shots of a group.
    std::vector<const VoiceRecord*> oneShots(int group) {
        std::vector<const VoiceRecord*> found;
        // The filter takes voices with a fresh key-on (request 1) and no owning handle, so looped
        // or handle-held sounds of the same group are not counted.
        for (const VoiceRecord& v : state->voices)
            if (v.change != -1 && v.keyRequest == 1 && v.owner == 0 && v.group == group && v.oneShot == 1)
                found.push_back(&v);
        return found;
    }

    // Members are built in the order they are declared: the tables and state must come before the
    // driver that is made from them, and the record before the place that points to it.
    SoundTables tables = test::carSoundTables();
    std::unique_ptr<SoundDriverState> state = std::make_unique<SoundDriverState>();
    SoundDriver driver{*state, tables};
    CarsSoundTick tick;
    RingWorld world{100};
    SoundPlaceRecord record{0, 0, 50};
    RequestPlace place{&record, 0, 0, 100};
    Events events;
    // Passed to the step by address, so the value can change from step to step.
    std::uint32_t random = 777;
};

TEST_F(CarsSound, TheHandlesFillFiftyTo1558) {
    const CarsSoundState& cars = state->cars;
    EXPECT_EQ(cars.engineSlots[0][0].engineHandles[0][0], 50);
    EXPECT_EQ(cars.windHandles[1], 1558);
    // A handle of 0 means none: slots 0 and 1 belong to the players, slot 2 is the first without a
    // skid sound.
    EXPECT_EQ(cars.carSlots[2].skidHandle, 0) << "only the players' cars skid";
    // The -1 marks stand for no node, no car and no set. Zero could not, as 0 is a valid index for
    // each.
    EXPECT_EQ(cars.carSlots[5].kerbNode, -1);
    EXPECT_EQ(cars.passBys[3].car, -1);
    EXPECT_EQ(cars.engineSlots[1][19].lastSet, -1);
}

TEST_F(CarsSound, AListenerAtItsCarsXAndZHearsItCentredInAnyMode) {
    for (std::uint8_t mode : {0, 1}) {
        // Widened to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int{mode});
        reset();
        tick.mode = mode;
        CarSound& own = car(0, 3.0f, 4.0f);
        // The car is 2 above the listener, so the centred result also shows that height plays no
        // part.
        own.position[1] = 2.0f;
        own.heading = 2.0f;
        tick.listeners[0].position = {3.0f, 0.0f, 4.0f};
        tick.listeners[0].previousPosition = {3.0f, 0.0f, 4.0f};
        step();
        // The neutral values: 64 is the middle of the pan, 0x8000 no pitch shift and 1.0 facing
        // straight on.
        EXPECT_EQ(tick.cars[0].pan, 64);
        EXPECT_EQ(tick.cars[0].pitchShift, 0x8000);
        EXPECT_EQ(tick.cars[0].facing, 1.0f);
    }
}

TEST_F(CarsSound, AFadeOfZeroTicksSetsTheMasterAtOnce) {
    // Mode 1 with 0 ticks is a fade in with nothing to divide by: the master goes straight to
    // 16383, both sides are marked in the mask and the mode returns to 0.
    state->cars.masterFade = {1, 0, 0, 0, 0, {}};
    step();
    EXPECT_EQ(state->masterLeft, 16383);
    EXPECT_EQ(state->masterRight, 16383);
    EXPECT_EQ(state->masterMask & 3u, 3u);
    EXPECT_EQ(state->cars.masterFade.fadeMode, 0);

    state->cars.masterFade = {-1, 4, 0, 0, 0, {}};
    step();
    // One tick of four takes off 16383 / 4 = 4095 and leaves 12288. Three ticks remain, so the
    // mode stays -1.
    EXPECT_EQ(state->masterLeft, 16383 - 16383 / 4);
    EXPECT_EQ(state->cars.masterFade.fadeMode, -1);
}

// The player's engine: the speed's rpm (record 0) and the rpm word (record 1)
// become the pitch; a record starts only on the tick after its set began.
TEST_F(CarsSound, EngineRpmFromSpeedIsHeldAt400) {
    struct Case {
        float speed;
        std::uint16_t pitch; // (0x30 + rpm / 128) << 8 | rpm % 128
    };
    // Read back, 0x3170 is 1 x 128 + 112 = 240 rpm and 0x3310 is 3 x 128 + 16 = 400. Twice the
    // speed would give 480, so the last case shows the cap.
    const Case cases[] = {{0.0f, 0x3000}, {50.0f, 0x3170}, {100.0f, 0x3310}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        reset();
        car(0).speed = c.speed;
        tick.cars[0].rpmWord = 300; // record 1: 0x3000 | 2 << 8 | 44
        step();
        EXPECT_EQ(engine(0, 0).entryStates[0], 2) << "silent on the set's first tick";
        step();
        const EngineSlot& slot = engine(0, 0);
        EXPECT_EQ(held(slot.engineHandles[0][0]).noteWord, c.pitch);
        EXPECT_EQ(held(slot.engineHandles[0][0]).level, 50000);
        EXPECT_EQ(held(slot.engineHandles[0][1]).noteWord, 0x322C);
    }
}

TEST_F(CarsSound, AThresholdOfTenWithAFadeOfTwentyComesInOverTwentyTicks) {
    EngineRecord& rec = tables.engineTables[0].sets[0][0];
    rec.threshold = 10;
    rec.fade = 20;
    // Set 1 gets the same record, so the two sets still agree on their shared entry.
    tables.engineTables[0].sets[1][0] = rec;
    car(0);
    std::vector<std::int32_t> levels;
    // 32 steps, so that an index is the tick number. A handle without a voice counts as level 0.
    for (int t = 0; t <= 31; ++t) {
        step();
        const auto v = driver.voiceOfHandle(engine(0, 0).engineHandles[0][0]);
        levels.push_back(v ? state->voices[static_cast<std::size_t>(*v)].level : 0);
    }
    for (int t = 0; t <= 10; ++t) EXPECT_EQ(levels[static_cast<std::size_t>(t)], 0) << "tick " << t;
    EXPECT_GT(levels[11], 0);
    EXPECT_LT(levels[29], 50000);
    // Full level comes at threshold + fade = 10 + 20 = 30 and is still held on tick 31.
    EXPECT_EQ(levels[30], 50000);
    EXPECT_EQ(levels[31], 50000);
}

TEST_F(CarsSound, ASetSwitchKeepsTheSharedGroupAndKeysOffTheOther) {
    CarSound& own = car(0);
    // Two steps, because the records stay silent on the first tick of a set and have voices from
    // the second.
    step();
    step();
    const EngineSlot& slot = engine(0, 0);
    const auto shared = driver.voiceOfHandle(slot.engineHandles[0][0]);
    const auto other = driver.voiceOfHandle(slot.engineHandles[0][1]);
    ASSERT_TRUE(shared && other);
    own.engineSet = 1;
    step();
    EXPECT_EQ(driver.voiceOfHandle(slot.engineHandles[1][0]), shared) << "the voice moved to the new set's handle";
    EXPECT_FALSE(driver.voiceOfHandle(slot.engineHandles[0][0]));
    // Key request 2 is the key-off: the old set's own record is let go rather than cut out of the
    // voice table.
    EXPECT_EQ(state->voices[static_cast<std::size_t>(*other)].keyRequest, 2);
    EXPECT_EQ(slot.setTicks[1], 0);
    EXPECT_EQ(slot.lastSet, 1);
    step();
    EXPECT_EQ(held(slot.engineHandles[1][1]).group, 202) << "the other record starts a tick later";
}

TEST_F(CarsSound, TheComputerCarsAreDetunedByCar) {
    // Cars 2 to 7 in a row ahead of the listener, all at rest.
    for (int c = 2; c <= 7; ++c) car(c, 0.0f, 10.0f * static_cast<float>(c));
    step();
    step();
    // -768, -384, 0, 384, 768, -768 added to 0x3000; a fine part of 128 is a
    // note up.
    const std::uint16_t pitches[] = {0x2D00, 0x2F00, 0x3000, 0x3200, 0x3300, 0x2D00};
    for (int c = 2; c <= 7; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(held(engine(0, c).engineHandles[0][1]).noteWord, pitches[c - 2]);
    }
}

TEST_F(CarsSound, ASeventhCarNearerThan800GetsNoEngine) {
    // Six cars at 200 to 700, each within 800, so distance alone shuts none of them out.
    for (int c = 2; c <= 7; ++c) car(c, 0.0f, 100.0f * static_cast<float>(c));
    step();
    step();
    ASSERT_EQ(engine(0, 7).lastSet, 0);
    const auto voice = driver.voiceOfHandle(engine(0, 7).engineHandles[0][0]);
    ASSERT_TRUE(voice);
    car(8, 0.0f, 50.0f); // nearer than all: car 7, the farthest, drops out
    step();
    // The slot is freed and its voice keyed off in the same tick in which car 8 takes its place.
    EXPECT_EQ(engine(0, 7).lastSet, -1);
    EXPECT_EQ(state->voices[static_cast<std::size_t>(*voice)].keyRequest, 2);
    EXPECT_EQ(engine(0, 8).lastSet, 0);
}

TEST_F(CarsSound, ContactsByClosingSpeed) {
    struct Case {
        float closing;
        int group;
        bool scrape;
    };
    // The values lie on either side of each change: the group rises between 2 and 4 and again
    // between 6 and 12, and the scrape joins between 4 and 6.
    const Case cases[] = {{2.0f, 100, false}, {4.0f, 101, false}, {6.0f, 101, true}, {12.0f, 102, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        reset();
        // The closing speed is taken along the line between the cars: car 2 sits at +x, so car 0's
        // x velocity is all of it.
        car(0).previousVelocity = {c.closing, 0.0f, 0.0f};
        car(2, 5.0f, 0.0f);
        tick.listeners[0].contact = 2;
        step();
        EXPECT_EQ(oneShots(c.group).size(), 1u);
        EXPECT_EQ(driver.voiceOfHandle(state->cars.carSlots[0].scrapeHandle).has_value(), c.scrape);
        // 255 means no contact. The step puts it back so that one contact is not heard again on
        // the next tick.
        EXPECT_EQ(tick.listeners[0].contact, 255);
        EXPECT_EQ(state->cars.carSlots[0].hitTimer, 19) << "set to 20, then counted down once";
        EXPECT_EQ(state->cars.carSlots[0].lastHit, 2);
    }
}

TEST_F(CarsSound, HardContactsAskFor8005And8006InTurn) {
    car(0).previousVelocity = {12.0f, 0.0f, 0.0f};
    car(2, 5.0f, 0.0f);
    // Car 3 comes from behind at 24 while car 0 moves away at 12, so they close at 12, as hard as
    // the first contact.
    car(3, -5.0f, 0.0f).previousVelocity = {24.0f, 0.0f, 0.0f};
    tick.listeners[0].contact = 2;
    step();
    EXPECT_EQ(state->currentSound, 8005) << "the first plays at once";
    // Flips between 0 and 1 with each hard contact and so picks which of the two calls is next.
    EXPECT_EQ(state->cars.contactCall, 1);
    tick.cars[0].previousVelocity = {12.0f, 0.0f, 0.0f}; // the step kept this tick's velocity
    tick.cars[3].previousVelocity = {24.0f, 0.0f, 0.0f};
    tick.listeners[0].contact = 3;
    step();
    EXPECT_EQ(state->cars.contactCall, 0);
    // The head counts from 1, with 0 for an empty queue, hence the - 1 when indexing the slots.
    ASSERT_NE(state->requestHead, 0);
    EXPECT_EQ(state->requestSlots[static_cast<std::size_t>(state->requestHead - 1)].sound, 8006)
        << "the second waits its turn";
}

TEST_F(CarsSound, AModelTenCarHitsWith272) {
    car(0).model = 10;
    tick.cars[0].previousVelocity = {12.0f, 0.0f, 0.0f};
    car(2, 5.0f, 0.0f);
    tick.listeners[0].contact = 2;
    step();
    // The same closing speed of 12 gives group 102 for the other cars; model 10 swaps in its own
    // group.
    EXPECT_EQ(oneShots(272).size(), 1u);
}

TEST_F(CarsSound, AContactWithACarPastTheTableIsRefused) {
    car(0);
    // The car table has indices 0 to 19, so 20 is the first past it. Larger values are not all
    // refused: 99 is a wall contact and 255 none.
    tick.listeners[0].contact = 20;
    EXPECT_EQ(faultOf([&] { step(); }), "car sound: a contact noted against a car outside the table");
}

// The nearer wall point takes its sound with the listener's own velocity
// (no Doppler shift from the listener's motion), the farther with the
// resting velocity (shifted by it).
TEST_F(CarsSound, WallPointsPlaceTheirSoundWithTheirVelocity) {
    struct Case {
        float carX;
        bool shifted;
    };
    // The wall points lie at x = 5 and x = -5, so a car at 4 is nearest the first and one at -4
    // the second.
    for (const Case& c : {Case{4.0f, false}, Case{-4.0f, true}}) {
        SCOPED_TRACE(c.carX);
        reset();
        world.wallRecord = {0.0f, 20.0f, {5, 0}, {-5, 0}, 0.0f};
        car(0, c.carX, 19.0f);
        tick.listeners[0].velocity = {0.0f, 0.0f, 10.0f};
        tick.listeners[0].contact = 99;
        step();
        const auto hits = oneShots(100);
        // Asserted, not expected, because the next line indexes the list.
        ASSERT_EQ(hits.size(), 1u);
        EXPECT_EQ(hits[0]->noteWord != tables.groups[100].pitch, c.shifted) << std::hex << hits[0]->noteWord;
        // The contact is noted as 99 in both cases; the step itself turns it into 100 when the
        // second point is the nearer.
        EXPECT_EQ(state->cars.carSlots[0].lastHit, c.carX > 0 ? 99 : 100);
    }
}

TEST_F(CarsSound, APassByNeedsAVelocityInXAndZ) {
    for (float vz : {0.0f, 30.0f}) {
        SCOPED_TRACE(vz);
        reset();
        tick.listeners[0].position = {0.0f, 0.0f, 5.0f};
        tick.listeners[0].velocity = {0.0f, 0.0f, -60.0f}; // closing on the car at 60
        CarSound& other = car(2, 0.0f, 0.0f);
        other.velocity = {0.0f, 0.0f, vz};
        // The speed is 20 in both cases, so the velocity decides: a car with none gets no pass-by.
        // With vz = 30 the x part is still 0, so motion along one axis is enough.
        other.speed = 20.0f;
        step();
        const PassByRecord& record = state->cars.passBys[3];
        EXPECT_EQ(record.car, vz == 0.0f ? -1 : 2);
        EXPECT_EQ(driver.voiceOfHandle(record.handle).has_value(), vz != 0.0f);
    }
}

TEST_F(CarsSound, AKerbNodeSoundsOnceAndRaisesThePlayersPad) {
    // The top bit marks a kerb node. Node 12 lies strictly between the car's node 10 and next node
    // 13, so the step has to search the stretch and not just its ends.
    world.words[12] = 0x80000000u;
    CarSound& own = car(0);
    own.speed = 28.0f;
    own.node = 10;
    own.nextNode = 13;
    step();
    EXPECT_EQ(oneShots(124).size(), 1u);
    EXPECT_EQ(state->cars.carSlots[0].kerbNode, 12);
    EXPECT_EQ(state->cars.carSlots[0].kerbTimer, 8); // 2 x (8 / 2)
    ASSERT_EQ(world.pads.size(), 1u);
    EXPECT_EQ(world.pads[0], std::make_pair(0, 138));
    step();
    // The car has not moved, so the search finds node 12 again; it matches the stored kerbNode and
    // is skipped.
    EXPECT_EQ(world.pads.size(), 1u) << "the same kerb node asks once";
}

TEST_F(CarsSound, ARingWithoutNodesIsRefusedNotDividedByZero) {
    RingWorld empty(0);
    car(2, 0.0f, 20.0f);
    tick.listeners[0].node = 0;
    // The wrap round the ring divides by the node count, so with 0 nodes the fault has to come
    // before any remainder is taken.
    EXPECT_EQ(faultOf([&] { carsSoundStep(driver, tick, empty, place, &random, events); }),
              "a node outside the course");
    EXPECT_EQ(faultOf([] { courseDistance(3, 1, 0); }), "a node outside the course");
    // The distance takes the shorter way round: 95 to 5 is 90 directly but 10 across the seam, and
    // the order of the nodes does not matter.
    EXPECT_EQ(courseDistance(95, 5, 100), 10);
    EXPECT_EQ(courseDistance(5, 95, 100), 10);
}

TEST_F(CarsSound, TheReverbDepthsComeFromTheListenersNode) {
    world.words[10] = 0x35; // left step 3, right step 5
    world.words[40] = 0x71;
    tick.listeners[1].node = 40; // not present: its node still counts
    step();
    // Each side takes the larger step of the two listeners: left 3 and 7 give 7, right 5 and 1
    // give 5. One step is 2048 of depth.
    EXPECT_EQ(state->reverbs[0].targetLeft, 7 * 2048);
    EXPECT_EQ(state->reverbs[1].targetRight, 5 * 2048);
    EXPECT_EQ(state->cars.masterFade.reverbDepths, (std::array<std::int32_t, 2>{7 * 2048, 5 * 2048}));
    // Nodes run from 0 to 99, so 100 is the first outside the ring.
    tick.listeners[0].node = 100;
    EXPECT_EQ(faultOf([&] { step(); }), "a node outside the course");
}

// An engine table whose first group plus an entry's offset passes 32 bits
// is refused, not wrapped round to a small group.
TEST_F(CarsSound, AnEngineGroupPastTheGroupsIsRefused) {
    tables.engineTables[0].firstGroup = 0xFFFFFFF0u;
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, a group number that would look valid, so the sum
    // has to be checked at a greater width.
    tables.engineTables[0].sets[0][0].offset = 0x20;
    car(0);
    EXPECT_EQ(faultOf([&] { step(); }), "car sound: an engine entry's group lies outside the sound groups");
}

TEST_F(CarsSound, AnotherModeStopsTheCarsOnce) {
    car(0);
    step();
    step();
    const auto voice = driver.voiceOfHandle(engine(0, 0).engineHandles[0][0]);
    ASSERT_TRUE(voice);
    // Armed while the cars sound. The first tick in another mode stops them and clears it, so
    // later ticks have nothing left to stop.
    EXPECT_EQ(state->cars.masterFade.stopArmed, 1);
    tick.mode = 255;
    step();
    EXPECT_EQ(state->voices[static_cast<std::size_t>(*voice)].keyRequest, 2);
    EXPECT_EQ(engine(0, 0).lastSet, -1);
    EXPECT_EQ(state->cars.masterFade.stopArmed, 0);
}

TEST_F(CarsSound, TheSwitchSoundByRequest) {
    tick.mode = 1;
    tick.listeners[0].switchRequest = 1;
    step();
    EXPECT_EQ(held(kSwitchHandle).group, 208);
    EXPECT_EQ(tick.listeners[0].switchRequest, 0);
    // Requests are cleared by the step, so each one is set afresh, even the repeated 2.
    tick.listeners[0].switchRequest = 2;
    step();
    const auto first = driver.voiceOfHandle(kSwitchHandle);
    ASSERT_TRUE(first);
    EXPECT_EQ(state->voices[static_cast<std::size_t>(*first)].group, 205);
    tick.listeners[0].switchRequest = 2;
    step();
    EXPECT_EQ(driver.voiceOfHandle(kSwitchHandle), first) << "205 already plays: not restarted";
    tick.listeners[0].switchRequest = 3;
    step();
    // Request 3 keys off the held sound and plays 206 as a one-shot, which is why it is looked for
    // among the voices and not on the handle.
    EXPECT_EQ(state->voices[static_cast<std::size_t>(*first)].keyRequest, 2);
    EXPECT_EQ(oneShots(206).size(), 1u);
    EXPECT_TRUE(keyedOn(kAmbienceHandles) && keyedOn(kAmbienceHandles + 1)) << "the ambience plays in mode 1";
}

TEST_F(CarsSound, TheMusicDucksUnderTheAnnouncer) {
    struct Case {
        std::int32_t sound;
        bool busy;
        bool noDucking;
        std::uint8_t moving;
        std::uint16_t target;
        std::int16_t step;
    };
    // In numbers, the ramp moves by 15383 / 31 = 496 a tick going back up and by 7191 / 5 = 1438
    // when ducked. The other two rows leave the ramp as it was cleared.
    const Case cases[] = {
        {310, false, false, 1, 16383, (16383 - 1000) / 31}, // back to the options' level over 31 ticks
        {8014, true, false, 1, 8191, (8191 - 1000) / 5},    // ducked by 0.5 over 5 ticks
        {8014, true, true, 0, 0, 0},                        // the race asks for no ducking
        {317, false, false, 0, 0, 0},                       // not the announcer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        reset();
        state->currentSound = c.sound;
        // The value 2 is the same key-on bit that keyedOn reads in a handle word.
        if (c.busy) state->gameHandleWord = 2;
        tick.noDucking = c.noDucking;
        // Cleared after reset() so that a target or step found later was written by this one step.
        state->ramps[2] = {};
        state->ramps[2].level = 1000;
        step();
        EXPECT_EQ(state->ramps[2].moving, c.moving);
        EXPECT_EQ(state->ramps[2].target, c.target);
        EXPECT_EQ(state->ramps[2].step, c.step);
    }
}

TEST_F(CarsSound, TheEffectLevelIsAThirdBeforeTheRace) {
    tick.phase = 0;
    step();
    // 16383 / 3 = 5461. The level is reached within a single step in both directions of the
    // change, without a ramp.
    EXPECT_EQ(state->ramps[0].level, 16383 / 3);
    tick.phase = 3;
    step();
    EXPECT_EQ(state->ramps[0].level, 16383);
}

TEST(CurveValue, SegmentsAndTheirExtensions) {
    std::array<std::int16_t, 24> curve{};
    for (std::size_t i = 0; i < 12; ++i) {
        // The first 12 entries are the x values and the last 12 their y values, here x = 100i and
        // y = i squared.
        curve[i] = static_cast<std::int16_t>(100 * i);
        curve[12 + i] = static_cast<std::int16_t>(i * i);
    }
    curve[11] = curve[10]; // the last segment has no width: its first y
    // 150 lies halfway from (100, 1) to (200, 4): 1 + 3 x 50 / 100 = 2.5, cut to 2. Below the
    // curve the first segment is extended, so -100 gives -1. At 1050 the last segment has no
    // width, and its first y, 100, is returned without a division.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0},    {150, 2},  {-100, -1}, {400, 16},
                                                           {450, 20}, {999, 99}, {1050, 100}};
    for (const auto& [x, y] : cases) EXPECT_EQ(curveValue(curve, x), y) << x;
}

} // namespace
} // namespace varnel::sim
