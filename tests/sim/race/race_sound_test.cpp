/*
 * Checks the race's sound code from its small pure decisions up to whole ticks. The RaceSound
 * fixture builds one state whose sound driver has been set up from tables, and a context that
 * refers to that state, so a test seeds hub words, calls one step and reads what changed. Results
 * land in the event lists, in the driver's current sound and request slots, and in the facts kept
 * for each player. PlayerSound adds two cars to tell apart whose values go where. The announcer,
 * word and listener tests work on plain values or a bare state, and the TickSound tests run the
 * complete race tick to show that it reaches these steps.
 */
#include "sim/race/race_sound.hpp"

#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

// Members are initialised in the order they are declared, and the context takes the state, data,
// events and random word above it. Keep it last, or it would be built from members that do not
// exist yet.
class RaceSound : public ::testing::Test {
protected:
    void SetUp() override {
        simData->sound = test::driverTables();
        // The driver object is a temporary. What setUp() prepares stays in state->soundDriver,
        // which the tests read later, so the tables have to be in simData before this line.
        SoundDriver(state->soundDriver, simData->sound).setUp();
        state->soundDriver.cars.place.node = 50; // past range 0
        state->hub[hub::phase] = 3;
        state->hub[600] = 1000;
    }
    // Hub words are unsigned. The signed view lets the tests compare them with plain int literals.
    std::int32_t hubWord(std::size_t w) const { return static_cast<std::int32_t>(state->hub[w]); }
    int clipsPlayed() const {
        int n = 0;
        // Other commands, such as the streams' voices and sends, share this list, so only the
        // PlayClip alternative counts. The sum covers everything since events was last cleared.
        for (const SoundCommand& c : events.sounds) n += std::holds_alternative<PlayClip>(c) ? 1 : 0;
        return n;
    }

    std::unique_ptr<RaceState> state = makeRaceState();
    std::unique_ptr<SimData> simData = testsupport::makeSimData({100});
    Events events;
    std::uint32_t random = 3;
    RaceSoundContext context{*state, *simData, events, &random, 0};
};

// The second of the facts picks the slot: variant 0 counts in hub word 633 and variant 1 in 634.
// The first is the word that is copied into the sim record.
TEST_F(RaceSound, TheCountdownCallsAt300And900) {
    const CountdownFacts car{0x1234, 0, 1, 1};
    // One short of the first call, so a single tick reaches 300.
    state->hub[633] = 299;
    carCountdown(context, car);
    EXPECT_EQ(hubWord(633), 300);
    // The tick at 300 leaves two records, value 0 first and value 1 after it.
    ASSERT_EQ(events.simRecords.size(), 2u);
    EXPECT_EQ(events.simRecords[0].value, 0u);
    EXPECT_EQ(events.simRecords[1].value, 1u);
    EXPECT_EQ(events.simRecords[1].word, 0x1234u);
    EXPECT_EQ(clipsPlayed(), 1) << "8001 at once";
    EXPECT_EQ(state->soundDriver.currentSound, 8001);
    EXPECT_EQ(hubWord(635), 1);
    // These 600 ticks take the count from 300 to 900, one for each call. Word 635 stays 1 from the
    // first call and returns to 0 with the second.
    for (int tick = 301; tick <= 900; ++tick) carCountdown(context, car);
    EXPECT_EQ(hubWord(633), 900);
    EXPECT_EQ(hubWord(635), 0) << "8002 at 900";
    // No driver tick runs in this test, so 8001 is still the current sound and 8002 has to wait in
    // the first request slot.
    EXPECT_EQ(state->soundDriver.requestSlots[0].sound, 8002) << "queued behind the playing call";
}

TEST_F(RaceSound, ABrokenRunStartsItsCountAgain) {
    // A count under way that is still short of 300, so a reset to 0 can be told from a count that
    // merely stood still at 250.
    state->hub[634] = 250;
    carCountdown(context, CountdownFacts{1, 1, 0, 1}); // the flags differ
    EXPECT_EQ(hubWord(634), 0);
    // Counting from 0 again, 299 ticks fall one short of the call. The old 250 would have reached
    // 300 after only 50 of them.
    for (int tick = 1; tick <= 299; ++tick) carCountdown(context, CountdownFacts{1, 1, 1, 1});
    EXPECT_EQ(clipsPlayed(), 0);
    carCountdown(context, CountdownFacts{1, 1, 1, 1});
    EXPECT_EQ(clipsPlayed(), 1);
    // Flags equal to the race's direction word do not count.
    state->hub[hub::reverse] = 1;
    // The same facts counted a moment ago. Only the direction word changed, and that alone is
    // enough to drop the count to 0.
    carCountdown(context, CountdownFacts{1, 1, 1, 1});
    EXPECT_EQ(hubWord(634), 0);
}

TEST_F(RaceSound, SilentModesCountWithoutCalls) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::uint32_t playback;
    };
    // Two separate conditions silence the calls: mode word 6, or a nonzero word 668. In both the
    // count still goes from 299 to 300, but word 635 is not raised and no clip is played.
    for (const Case& c : {Case{"mode 6", 6, 0}, Case{"word 668", 0, 1}}) {
        state->hub[hub::modeWord] = c.mode;
        state->hub[668] = c.playback;
        state->hub[633] = 299;
        state->hub[635] = 0;
        // clipsPlayed() adds up the whole list, so a clip left from the first case would be
        // counted in the second.
        events.clear();
        carCountdown(context, CountdownFacts{1, 0, 1, 1});
        EXPECT_EQ(hubWord(633), 300) << c.name;
        EXPECT_EQ(hubWord(635), 0) << c.name;
        EXPECT_EQ(clipsPlayed(), 0) << c.name;
    }
    state->hub[hub::modeWord] = 3;
    state->hub[633] = 5;
    carCountdown(context, CountdownFacts{1, 0, 0, 0});
    EXPECT_EQ(hubWord(633), 0) << "mode 3 only clears the slot";
    // The inner catch checks the text and throws the fault again, so that EXPECT_THROW can check
    // its type as well. The mode word is still 3 here, so the variant is checked in that mode too.
    EXPECT_THROW(
        {
            try {
                carCountdown(context, CountdownFacts{1, 3, 0, 0});
            } catch (const SimFault& fault) {
                EXPECT_STREQ(fault.what(),
                             "carCountdown: the car's variant is beyond the run of the race's countdown slots");
                throw;
            }
        },
        SimFault);
}

// Places start at 0, so a smaller number is a better place. A gain is called when it ends in place
// 2 or better: 3 to 2 gives 8010, while 5 to 4 gives nothing. Reaching 1 from 2 has a sound of its
// own, 8009, and the two losses tested differ as well, 8012 for 3 to 4 and 8011 for 4 to 5.
TEST(Announcer, PlacesGainedAndLost) {
    struct Case {
        std::int32_t from;
        std::int32_t to;
        std::int32_t sound; // 0 none
    };
    for (const Case& c : {Case{3, 2, 8010}, Case{2, 1, 8009}, Case{4, 5, 8011}, Case{1, 0, 8010}, Case{3, 4, 8012},
                          Case{5, 4, 0}, Case{6, 5, 0}, Case{2, 2, 0}}) {
        RaceSoundFacts f;
        f.phase = 3;
        f.nodes = 100;
        f.gap = 9000;
        f.place = c.to;
        f.previousPlace = c.from;
        // The third word is the stage and the fourth the ticks spent in one place. Stage 2 lies
        // past both stage calls tested below, and the first two words are already set, which
        // leaves the change of place as the only reason to speak.
        const AnnouncerDecision d = decideAnnouncer(f, AnnouncerWords{1, 1, 2, 0});
        if (c.sound == 0) {
            EXPECT_EQ(d.count, 0) << c.from << " to " << c.to;
        } else {
            ASSERT_EQ(d.count, 1) << c.from << " to " << c.to;
            EXPECT_EQ(d.sounds[0], c.sound) << c.from << " to " << c.to;
        }
    }
}

TEST(Announcer, FlagsStagesAndSilence) {
    RaceSoundFacts f;
    f.phase = 3;
    f.nodes = 100;
    f.place = 2;
    f.previousPlace = 2;
    f.gap = 2400;
    // The place equals the previous place, so the fourth word goes from 7 to 8. The gap of 2400 in
    // place 2 brings the call.
    AnnouncerDecision d = decideAnnouncer(f, AnnouncerWords{0, 0, 2, 7});
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.sounds[0], 8004);
    EXPECT_EQ(d.words.thirdPlace, 1);
    EXPECT_EQ(d.words.samePlace, 8);
    // The words returned by the first decision go back in. The thirdPlace word, now 1, is what
    // keeps the same gap from being called on every tick.
    EXPECT_EQ(decideAnnouncer(f, d.words).count, 0) << "once";
    f.place = 4;
    f.previousPlace = 4;
    // Leaving place 2 clears the thirdPlace word, so the call can be made again later.
    EXPECT_EQ(decideAnnouncer(f, d.words).words.thirdPlace, 0);

    // Stage 0: lap 1, the car crossing the half-way node 50.
    f.place = 3;
    f.previousPlace = 3;
    f.lap = 1;
    // The nodes 51 and 49 lie on either side of 100 / 2 = 50, which makes this tick the crossing.
    f.nextNode = 51;
    f.node = 49;
    d = decideAnnouncer(f, AnnouncerWords{});
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.sounds[0], 8014);
    EXPECT_EQ(d.words.stage, 1);
    // Stage 1: half the laps done, a lap mark of 1 and 601 ticks in one place.
    f.laps = 4;
    f.lap = 3;
    f.lapMark = 1;
    f.lapMark2 = 1;
    // The 600 passed in becomes 601 with this tick, as the place has not changed.
    d = decideAnnouncer(f, AnnouncerWords{0, 0, 1, 600});
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.sounds[0], 8013);
    EXPECT_EQ(d.words.stage, 2);

    // No nodes matter only when the announcer speaks.
    f.nodes = 0;
    // Default words stand at stage 0, whose half-way test needs a node count. A count of 0 is
    // reported in the decision itself, not thrown, and the caller turns it into a fault.
    EXPECT_TRUE(decideAnnouncer(f, AnnouncerWords{}).noNodes);
    f.mode = 1;
    EXPECT_FALSE(decideAnnouncer(f, AnnouncerWords{}).noNodes);
    f.mode = 0;
    f.silent = true;
    // Silence freezes the words too: the ticks in one place stay at 5, although an audible tick
    // with an unchanged place would make them 6.
    EXPECT_EQ(decideAnnouncer(f, AnnouncerWords{1, 1, 0, 5}).words, (AnnouncerWords{1, 1, 0, 5}));
}

TEST_F(RaceSound, TheFinishCallIsMadeOnce) {
    // raceSoundFacts reads the state at the moment of the call, so these words must be set first.
    // The facts changed further down are edited in the copy, not in the state.
    state->hub[39] = 1;
    state->hub[hub::lapThreshold] = 3;
    RaceSoundFacts f = raceSoundFacts(*state, *simData);
    EXPECT_EQ(f.nodes, 100);
    EXPECT_EQ(f.laps, 3);
    EXPECT_TRUE(f.fadeAtFinish);
    // Two of the three laps are done, so the crossing set up below completes the last one.
    f.lapsDone = 2;
    f.lapMark = 2;
    f.nextNode = 1; // crossing node (0 + 200) mod 100
    f.node = 99;
    f.place = 5;
    f.previousPlace = 5;
    state->hub[639] = 2;
    playerAnnouncer(context, 0, f);
    EXPECT_EQ(hubWord(638), 1);
    EXPECT_EQ(state->soundDriver.currentSound, 313);
    EXPECT_EQ(state->soundDriver.musicFading, 1);
    EXPECT_EQ(state->soundDriver.ramps[2].ticksLeft, 421);
    // The division is between integers: 16383 / 421 is 38, so the ramp moves by -38 on each of its
    // 421 ticks.
    EXPECT_EQ(state->soundDriver.ramps[2].step, -(16383 / 421));
    // Clearing the current sound makes a second call visible. It is tried for the other player,
    // which shows that word 638 is one lock shared by both.
    state->soundDriver.currentSound = 0;
    playerAnnouncer(context, 1, f);
    EXPECT_EQ(state->soundDriver.currentSound, 0) << "word 638 blocks a second call";

    try {
        // There are records for players 0 and 1 only. FAIL() is reached if no fault is thrown, and
        // a different exception type would escape the catch.
        playerAnnouncer(context, 2, f);
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "playerSound: a player beyond the tables of the players' records");
    }
    f.nodes = 0;
    state->hub[639] = 0;
    try {
        playerAnnouncer(context, 0, f);
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "playerSound: the course has no nodes");
    }
}

TEST_F(RaceSound, TheTicksEntriesRunOnlyWithSound) {
    TickInput input{};
    input.streamProgress = {1, 0, 1, 0, 2, 0, 0, 0};
    // A voice state of 4 is refused when the driver has tables. The last part of the test sends
    // the same value without tables, where it passes unread.
    input.voiceStates[3] = 4;
    EXPECT_THROW(soundFlush(*state, *simData, input, events), SimFault) << "the report is checked";
    input.voiceStates[3] = 0;
    // The progress of the streams is taken in first, and the flush then puts out the commands that
    // result.
    streamProgressTick(*state, *simData, input, events);
    soundFlush(*state, *simData, input, events);
    EXPECT_FALSE(events.sounds.empty()) << "the streams' voices and sends";
    events.clear();
    // Default tables stand for a game without sound. Both entries must then return before they
    // look at the report, so neither a fault nor a command appears.
    simData->sound = SoundTables{};
    input.voiceStates[3] = 4;
    streamProgressTick(*state, *simData, input, events);
    soundFlush(*state, *simData, input, events);
    EXPECT_TRUE(events.sounds.empty());
}

TEST_F(RaceSound, NoTablesNoRequest) {
    simData->sound = SoundTables{};
    // Without tables there is nothing to look 8007 up in, so the request has to end quietly and
    // leave no command behind.
    requestRaceSound(context, 8007);
    EXPECT_TRUE(events.sounds.empty());
}

TEST(RaceSoundFacts, SixteenBitWords) {
    // Negative values and NaN give 0, and fractions are cut off. Larger values keep their low 16
    // bits: 196613 is 3 x 65536 + 5 and gives 5. At 2 to the power 32 the result is 0xFFFF, the
    // low half of a 32-bit word held at its maximum.
    const std::pair<float, std::uint16_t> cases[] = {
        {-1.0f, 0},    {std::nanf(""), 0}, {0.0f, 0},          {65535.9f, 65535},
        {65536.0f, 0}, {196613.0f, 5},     {2147483648.0f, 0}, {4294967296.0f, 0xFFFF},
    };
    for (const auto& [value, word] : cases) EXPECT_EQ(soundWord16(value), word) << value;
}

TEST(RaceSoundFacts, SurfaceBytes) {
    struct Case {
        std::int32_t flag;
        std::array<std::int32_t, 4> wheels;
        std::int32_t mode;
        std::uint8_t byte;
    };
    // With flag 0 the byte is decimal 10, not 0x10, whatever these wheels hold; PlayerSound
    // expects the same value for its default words. The two cases with a single wheel of 3 differ
    // only in the mode, and mode 6 turns 0x13 into 0x14.
    const Case cases[] = {
        {0, {2, 2, 2, 2}, 0, 10},   {1, {0, 0, 0, 0}, 0, 0},    {1, {2, 0, 0, 0}, 0, 0x11}, {1, {0, 1, 0, 0}, 0, 0x22},
        {1, {3, 0, 0, 0}, 0, 0x13}, {1, {3, 0, 0, 0}, 6, 0x14}, {1, {5, 5, 0, 0}, 0, 0x30}, {1, {1, 2, 3, 0}, 0, 0x33},
    };
    for (const Case& c : cases) EXPECT_EQ(surfaceByte(c.flag, c.wheels, c.mode), c.byte) << c.wheels[0];
}

// The values fit a straight line from 1 at an input of 1.5 down to 0 at 4: an input of 3 gives (4
// - 3) / 2.5 = 0.4. An input of -3 would lie above 1 on that line and is held there.
TEST(RaceSoundFacts, DriftBySignAndFacing) {
    EXPECT_EQ(driftFact(4.0f, 1.0f, 0), 0.0f);
    EXPECT_EQ(driftFact(1.5f, 1.0f, 0), 1.0f);
    EXPECT_EQ(driftFact(-3.0f, 1.0f, 0), 1.0f);
    EXPECT_EQ(driftFact(3.0f, 1.0f, 0), 0.4f);
    EXPECT_EQ(driftFact(3.0f, -1.0f, 0), -0.4f);
    EXPECT_EQ(driftFact(3.0f, -1.0f, 1), 0.4f) << "the facing flag turns it back";
}

TEST(RaceSoundFacts, RowsByStateWord) {
    // In the second group 2000 scales the rows of state word 0. The other three serve state word
    // 1: the divisor 60, the floor 0.25 and the scale 4000.
    const PlayerSoundConstants constants{0.5f, {2000.0f, 60.0f, 0.25f, 4000.0f}};
    struct Case {
        std::int32_t stateWord;
        std::array<float, 3> rows;
        std::int32_t rowFlag;
        std::uint8_t carState;
        std::uint16_t rowRpm;
    };
    const Case cases[] = {
        {0, {0.0f, -500.0f, 0.0f}, 1, 0, 7},     // no first row value: only the state
        {0, {1.0f, -500.0f, 0.0f}, 0, 3, 1000},  // min(1, 0.5) x 2000
        {0, {1.0f, -5000.0f, 0.0f}, 0, 3, 2000}, // held at 1
        {1, {0.0f, 0.0f, -30.0f}, 0, 0, 7},      // no row flag
        {1, {0.0f, 0.0f, -30.0f}, 1, 2, 2000},   // max(0.25, 30 / 60) x 4000
        {1, {0.0f, 0.0f, 6.0f}, 1, 2, 1000},     // the floor 0.25
        {2, {1.0f, -500.0f, -30.0f}, 1, 9, 7},   // another state word: nothing
    };
    for (const Case& c : cases) {
        CarSoundFacts facts{};
        // Marker values that no written result in the table uses, so a field still holding 9 or 7
        // shows that rowFacts left it alone.
        facts.carState = 9;
        facts.rowRpm = 7;
        PlayerCarWords words;
        words.stateWord = c.stateWord;
        words.rowValues = c.rows;
        words.rowFlag = c.rowFlag;
        rowFacts(facts, words, constants);
        EXPECT_EQ(facts.carState, c.carState) << c.stateWord << " " << c.rows[0];
        EXPECT_EQ(facts.rowRpm, c.rowRpm) << c.stateWord << " " << c.rows[0];
        // The pitch is written together with the rpm. Where the rpm kept its marker 7 there is no
        // pitch to check.
        if (c.rowRpm != 7) {
            EXPECT_EQ(facts.rowPitch, 0x4000);
        }
    }
}

// Car references in the hub start at 1. raceCars = 2 therefore means cars[1], whose motion is
// heard, and playerCars = 3 means cars[2], whose state is watched. The two hold different speeds,
// so a fact taken from the wrong car shows up.
class PlayerSound : public RaceSound {
protected:
    void SetUp() override {
        // This override replaces the base version, so the driver and the phase are set up only if
        // it is called here.
        RaceSound::SetUp();
        state->hub[hub::raceCars] = 2;
        state->hub[hub::playerCars] = 3;
        // The hub stores plain 32-bit words, and this one holds the bit pattern of a float.
        // Writing the integer 2 would read back as a number close to zero.
        state->hub[hub::difficultyLevel] = std::bit_cast<std::uint32_t>(2.0f);
        CarRecord& moving = state->cars[1];
        moving.acceleratorOutput = 0.75f;
        moving.position = {1.0f, 2.0f, 3.0f, 1.0f};
        moving.angles = {0.0f, 0.5f, 0.0f, 0.0f};
        moving.velocity = {4.0f, 0.0f, 5.0f, 0.0f};
        moving.speed = 6.0f;
        moving.rpm = 70000.0f;
        moving.node = 12;
        moving.previousNode = 11;
        CarRecord& watched = state->cars[2];
        watched.speed = 8.0f;
        watched.dumpLevel = 0x1F3;
        // Equal places keep the announcer from calling a change of place during these tests.
        watched.place = 2;
        watched.previousPlace = 2;
    }
    PlayerSoundConstants constants{0.5f, {2000.0f, 60.0f, 0.25f, 4000.0f}};
    PlayerCarWords words;
};

TEST_F(PlayerSound, TheMotionAndStateFactsOfItsTwoCars) {
    words.driftInput = 3.0f;
    words.driftSign = 1.0f;
    // 0x28 has bits 3 and 5 set, so cars 3 and 5 are touched and the lower one becomes the marker.
    state->cars[2].contactBits = 0x28;
    playerSound(context, 0, words, constants);
    const CarSoundFacts& f = state->carSounds[0];
    EXPECT_EQ(f.load, 0.75f);
    EXPECT_EQ(f.engineSet, 1);
    EXPECT_EQ(f.position[2], 3.0f);
    EXPECT_EQ(f.rotation[1], 0.5f);
    EXPECT_EQ(f.speed, 6.0f);
    // The rpm is cut to 16 bits: 70000 - 65536 leaves 4464.
    EXPECT_EQ(f.rpmWord, 70000 - 65536);
    EXPECT_EQ(f.node, 12);
    // Despite its name, nextNode receives the car's previousNode, 11 here.
    EXPECT_EQ(f.nextNode, 11);
    EXPECT_EQ(f.tyreByte, 0xF3);
    // The watched car's 8.0 is divided by the 2.0 stored in the setup.
    EXPECT_EQ(f.windShade, 4.0f) << "the watched car's speed over hub word 41";
    EXPECT_EQ(f.surface, 10);
    EXPECT_EQ(state->viewNodes[0].marker, 3) << "the lowest car touched";
    EXPECT_EQ(state->viewNodes[0].value, 0.4f);
}

TEST_F(PlayerSound, ContactsByTouchAndWall) {
    state->hub[hub::playerCount] = 1;
    state->cars[2].contactBits = 0x28;
    playerSound(context, 0, words, constants);
    EXPECT_EQ(state->viewNodes[0].marker, 4) << "one more with one player";
    state->cars[2].contactBits = 0;
    // With no car touched, the wall flag decides, and the marker is 99 whatever the wall.
    words.wallFlag = 1;
    playerSound(context, 0, words, constants);
    EXPECT_EQ(state->viewNodes[0].marker, 99);
    // The wall flag is still set, so only the silence of word 668 can keep this preset value in
    // place.
    state->viewNodes[0].marker = 255;
    state->hub[668] = 1;
    playerSound(context, 0, words, constants);
    EXPECT_EQ(state->viewNodes[0].marker, 255) << "silent: no contact noted";
}

TEST_F(PlayerSound, RefusalsAndACourseWithoutNodes) {
    EXPECT_EQ(simFaultText([&] { playerSound(context, 2, words, constants); }),
              "playerSound: a player beyond the tables of the players' records");
    // The second place of the list now holds 15, a reference outside the car pool. Player 1 has
    // tables, so this is a different refusal from the one above.
    state->hub[hub::raceCars + 1] = 15;
    EXPECT_EQ(simFaultText([&] { playerSound(context, 1, words, constants); }),
              "playerSound: the player is beyond the race's list of players");
    auto empty = testsupport::makeSimData({0});
    empty->sound = test::driverTables();
    // Shares the state and the events with the fixture's context. Only the course data differ,
    // with no nodes at all.
    RaceSoundContext bare{*state, *empty, events, &random, 0};
    state->hub[hub::phase] = 2;
    // simFaultText answers "no fault" when nothing was thrown. In phase 2 the step ends before it
    // needs the node count, while in phase 3 the same course is refused.
    EXPECT_EQ(simFaultText([&] { playerSound(bare, 0, words, constants); }), "no fault") << "before stage 0's test";
    state->hub[hub::phase] = 3;
    EXPECT_EQ(simFaultText([&] { playerSound(bare, 0, words, constants); }), "playerSound: the course has no nodes");
}

TEST(SilentListener, TheCameraWhileFreeElseTheFirstPlace) {
    auto state = makeRaceState();
    state->hub[hub::raceCars] = 3;
    CarRecord& leader = state->cars[2];
    leader.position = {10.0f, -2.0f, 30.0f, 1.0f};
    leader.velocity = {1.0f, 0.0f, -4.0f, 0.0f};
    leader.node = 77;
    // The camera counts in sixteenths: 160 / 16 = 10 and 48 / 16 = 3, and even the fourth
    // component 16 becomes 1.
    const Vec4 position{160.0f, -32.0f, 48.0f, 16.0f};
    const Vec4 rotation{0.25f, -1.5f, 0.0f, 2.0f};

    const ListenerPose free = silentListenerPose(*state, position, rotation, true);
    EXPECT_EQ(free[0], (Vec4{10.0f, -2.0f, 3.0f, 1.0f})) << "the camera's place in sixteenths";
    EXPECT_EQ(free[1], (Vec4{-0.25f, 1.5f, -0.0f, -2.0f}));
    // A free camera reports no velocity. Once it follows, the car's velocity takes this place.
    EXPECT_EQ(free[2], Vec4{});
    silentListenerLevel(*state, true, 12);
    EXPECT_EQ(state->viewNodes[0].node, 12);
    EXPECT_EQ(state->viewNodes[0].active, 1);

    // Following replaces the position and the velocity by the leader's. The direction still comes
    // from the camera, with its signs turned.
    const ListenerPose following = silentListenerPose(*state, position, rotation, false);
    EXPECT_EQ(following[0], leader.position) << "the car's place, not scaled";
    EXPECT_EQ(following[1], free[1]);
    EXPECT_EQ(following[2], leader.velocity);
    // The node 12 passed in is ignored now, and the leader's node 77 is used.
    silentListenerLevel(*state, false, 12);
    EXPECT_EQ(state->viewNodes[0].node, 77);
}

TEST(SilentListener, TheFirstPlaceMustNameACar) {
    auto state = makeRaceState();
    // References start at 1, so 0 names nothing, and 15 is past the end of the pool.
    for (std::uint32_t ref : {0u, 15u}) {
        state->hub[hub::raceCars] = ref;
        const std::string text = "silent listener: the race's first place names no car of the pool";
        EXPECT_EQ(simFaultText([&] { silentListenerPose(*state, {}, {}, false); }), text) << ref;
        EXPECT_EQ(simFaultText([&] { silentListenerLevel(*state, false, 0); }), text) << ref;
        EXPECT_EQ(simFaultText([&] { silentListenerLevel(*state, true, 5); }), "no fault")
            << "a free camera reads no car";
    }
}

TEST(SilentListener, TheReplaysListenerBytesGoInAndComeBack) {
    auto state = makeRaceState();
    // The direction is easily misread: saveListenerFlags writes the given bytes into the state,
    // and restoreListenerFlags reads them from the state into the array.
    saveListenerFlags(*state, {3, 1});
    const ListenerKeep& listener = state->soundDriver.cars.listeners[0];
    EXPECT_EQ(listener.switchRequest, 3);
    EXPECT_EQ(listener.moved, 1);
    state->soundDriver.cars.listeners[0].moved = 0;
    // The two nines show that both bytes are overwritten, including the one that becomes 0.
    std::array<std::uint8_t, 2> bytes{9, 9};
    restoreListenerFlags(bytes, *state);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{3, 0}));
}

TEST(SoundListenerPartOf, ThePoseTheFirstWordAndTheViewScale) {
    const ListenerPose pose{Vec4{1, 2, 3, 4}, Vec4{5, 6, 7, 8}, Vec4{9, 10, 11, 12}};
    const SoundListenerPart part = tickInputPart(pose, 1, 0.5f);
    EXPECT_EQ(part.position, pose[0]);
    EXPECT_EQ(part.direction, pose[1]);
    EXPECT_EQ(part.velocity, pose[2]);
    EXPECT_EQ(part.flag, 1u);
    EXPECT_EQ(part.viewScale, 0.5f);
    // The flag is not a copy of the word passed in: 1 gives 1, but 2 gives 0.
    EXPECT_EQ(tickInputPart(pose, 2, 0.5f).flag, 0u);
}

TEST(TickSound, TheRaceTickRunsThePlayersSoundStepsAndTheCarsSound) {
    // Runs the same race twice, since the facts and records must be kept with or without sound
    // tables. Only the handle differs.
    for (bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with sound tables" : "without");
        testsupport::TestRace race = testsupport::setUpTestRace(testsupport::defaultTestRaceConfig());
        if (sound) {
            race.data->sound = test::carSoundTables();
            SoundDriver(race.state->soundDriver, race.data->sound).setUp();
        }
        testsupport::stepTicks(race, 2);
        const RaceState& state = *race.state;
        const std::uint32_t player = state.hub[hub::playerCars];
        const std::uint32_t followed = state.hub[hub::raceCars];
        // The player's sound step: the motion facts of the car it follows.
        EXPECT_EQ(state.carSounds[0].position, state.cars[followed - 1].position);
        EXPECT_EQ(state.carSounds[0].node, state.cars[followed - 1].node);
        // The countdown step: the player's car, and only it, notes its event word.
        int noted = 0;
        // Adds 1 for each matching record. Two ticks have run and one match is expected, so the
        // list holds the last tick alone.
        for (const SimRecord& record : race.events.simRecords) noted += record.word == player && record.value == 0;
        EXPECT_EQ(noted, 1) << "once a tick";
        // The cars' sound tick hands out its handles on the first tick with sound.
        EXPECT_EQ(state.soundDriver.cars.surfaceHandle != 0, sound);
    }
}

TEST(TickSound, TheCarsSoundListensFromTheFirstViewsCamera) {
    testsupport::TestRace race = testsupport::setUpTestRace(testsupport::defaultTestRaceConfig());
    race.data->sound = test::carSoundTables();
    SoundDriver(race.state->soundDriver, race.data->sound).setUp();
    // The pose is set before the tick, which reads it. Its second vector gives the heading through
    // its second component, 1.25.
    race.view.first.camera.listener = {Vec4{5.0f, -6.0f, 7.0f, 0.0f}, Vec4{0.0f, 1.25f, 0.0f, 0.0f}, Vec4{}};
    testsupport::stepTicks(race, 1);
    const ListenerKeep& listener = race.state->soundDriver.cars.listeners[0];
    EXPECT_EQ(listener.position[0].value(), 5.0f);
    EXPECT_EQ(listener.position[1].value(), -6.0f);
    EXPECT_EQ(listener.position[2].value(), 7.0f);
    EXPECT_EQ(listener.heading.value(), 1.25f);
}

} // namespace
} // namespace varnel::sim
