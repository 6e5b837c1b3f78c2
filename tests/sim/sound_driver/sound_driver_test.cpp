/*
 * Tests the sound driver piece by piece: note arithmetic, the choice and start of voices, handles,
 * set-up and reset, streamed music, and the flush that turns pending changes into mixer commands.
 * Calls on the driver change only the shared state until a flush, apart from the music and reset
 * calls, which add commands to the event list themselves. Tests therefore often flush and clear
 * the events first, so that the commands they count come from their own steps. Refused input is
 * checked by the text of its fault, and in places by what the refusal left unwritten.
 */
#include "sim/sound_driver/sound_driver.hpp"

#include "sim/sound_driver/driver_fixture.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>

namespace varnel::sim {
namespace {

// ---------------------------------------------------------------- note words and conversions

TEST(NoteWords, AddFineAndScalePitch) {
    // The low byte counts 128 fine steps to a note and carries into the note: 0x10 + 0x185 = 405 =
    // 3 x 128 + 21, so 0x3C10 becomes 0x3F15. The note is held at 0 to 127 but the fine part
    // survives the clamp: 0x0105 less 0x300 reaches note -5, fine 5, and gives 0x0005.
    struct Case {
        std::int32_t word;
        std::int32_t steps;
        std::uint16_t expected;
    };
    for (const Case& c : {Case{0x3C80, 0, 0x3D00}, Case{0x3C10, -0x20, 0x3B70}, Case{0x7F7F, 1, 0x7F00},
                          Case{0, -1, 0x007F}, Case{0x3C10, 0x185, 0x3F15}, Case{0x0105, -0x300, 0x0005}})
        EXPECT_EQ(addFine(c.word, c.steps), c.expected) << std::hex << c.word << " " << c.steps;

    // The offset is centred on 0x8000, with whole notes in the high byte and fine steps in the low
    // one. 0x8140 is 128 + 64 = 192 steps, and a scale of 0.5 leaves 96, which is 0x60. Unlike
    // addFine, a result outside the range takes the end value whole, fine part included: 0x0000 or
    // 0x7F7F.
    struct Scale {
        std::int32_t word;
        std::int32_t offset;
        float scale;
        std::uint16_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Scale& c : {
             Scale{0x3C40, 0x8000, 1.0f, 0x3C40}, // no offset
             Scale{0x3CC0, 0x8000, 2.0f, 0x3D40}, // the fine byte modulo 128, its note carried
             Scale{0x3C00, 0x8140, 1.0f, 0x3D40}, // one note and 64 fine steps up
             Scale{0x3C00, 0x8140, 0.5f, 0x3C60}, // 96 fine steps
             Scale{0x3C00, 0x7F00, 1.0f, 0x3B00}, // one note down
             Scale{0x0100, 0x7C00, 1.0f, 0x0000}, // below note 0
             Scale{0x7E00, 0x8300, 1.0f, 0x7F7F}, // above note 127
             Scale{0x3C00, 0x8140, nan, 0x3C00},  // NaN converts to 0
         })
        EXPECT_EQ(scalePitch(c.word, c.offset, c.scale), c.expected)
            << std::hex << c.word << " " << c.offset << " " << c.scale;
}

// Fractions are cut towards zero, NaN becomes 0, and values beyond the integer range take its
// nearest end. These need stating because a plain C++ cast of such values is undefined. 2147483520
// is the largest float below 2^31, so it must come through unchanged.
TEST(NoteWords, SaturatingFloatToInt) {
    struct Case {
        float value;
        std::int32_t expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c :
         {Case{0.0f, 0}, Case{-0.0f, 0}, Case{2.9f, 2}, Case{-2.9f, -2},
          Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{-std::numeric_limits<float>::quiet_NaN(), 0},
          Case{2147483648.0f, 2147483647}, Case{-2147483648.0f, -2147483647 - 1}, Case{inf, 2147483647},
          Case{-inf, -2147483647 - 1}, Case{2147483520.0f, 2147483520}})
        EXPECT_EQ(saturatingFloatToInt(c.value), c.expected) << c.value;
}

// Sets 0 and 1 share the first table and set 2 reads the second. Model 14 and class 2 are the last
// valid indices, so 15 and 3 each fault alone.
TEST(NoteWords, EngineRowBySetModelAndClass) {
    SoundTables tables;
    tables.engineRows[0][14][2].words[0] = 7;
    tables.engineRows[1][14][2].words[0] = 9;
    EXPECT_EQ(engineRow(tables, 0, 14, 2).words[0], 7u);
    EXPECT_EQ(engineRow(tables, 1, 14, 2).words[0], 7u);
    EXPECT_EQ(engineRow(tables, 2, 14, 2).words[0], 9u);
    for (auto [model, carClass] : {std::pair{15u, 0u}, std::pair{0u, 3u}})
        EXPECT_EQ(faultOf([&] { engineRow(tables, 0, model, carClass); }),
                  "car sound: a car's model or class is outside the engine rows");
}

// ---------------------------------------------------------------- voices

TEST_F(Driver, ReleasingTheSameGroupOnTheSameSideBeatsAFreeVoice) {
    // pickVoice takes a range, a priority, a group and a pan. Pans 10 and 20 lie on one side of
    // the centre, which falls between 127 and 128, and 200 lies on the other.
    playing(3, 5, 10, 2); // releasing group 5 on the left
    EXPECT_EQ(driver.pickVoice(0, 5, 5, 20), 3);
    // On the other side it is only class 3: the free voice 0 wins.
    EXPECT_EQ(driver.pickVoice(0, 5, 5, 200), 0);
    // A key-off this tick counts as releasing.
    voiceState(3).state = 1;
    // State 1 alone would count as playing; the pending key-off, request 2, makes the voice a
    // candidate before any flush has changed its state.
    voice(3).keyRequest = 2;
    EXPECT_EQ(driver.pickVoice(0, 5, 5, 20), 3);
}

// A smaller number is the stronger priority. A request at 5 cannot displace voices at 5, but one
// at 4 can, and among equal voices it takes the lowest numbered, voice 0.
TEST_F(Driver, PriorityDecidesWhenEveryVoiceOfAHalfPlays) {
    for (int v = 0; v < 24; ++v) playing(v, 5); // groups 5 and 15 have priority 5
    EXPECT_EQ(driver.pickVoice(1, 5, 15, 64), std::nullopt);
    EXPECT_EQ(driver.pickVoice(1, 4, 14, 64), 0);
    playing(3, 7);
    playing(9, 9);
    playing(12, 17);
    EXPECT_EQ(driver.pickVoice(1, 4, 14, 64), 9);
    // A voice in state 0 (class 7) beats every class-1 voice.
    voiceState(20).state = 0;
    // Voice 20 is taken although voice 9 was the choice a moment ago, so the class of a voice is
    // weighed before the priority of its group.
    EXPECT_EQ(driver.pickVoice(1, 4, 14, 64), 20);
    // Range 2 looks at the other half only, range 3 at nothing.
    EXPECT_EQ(driver.pickVoice(2, 4, 14, 64), 24);
    // Range 1 covered voices 0 to 23 and range 2 starts at 24; a group of range 3 can never be
    // given a voice.
    EXPECT_EQ(driver.pickVoice(3, 4, 14, 64), std::nullopt);
}

// Starting on a handle that already plays lets go of the old sound first, even when the new one
// then finds no voice. The old voice is keyed off and left without an owner, so the handle does
// not go on pointing at it.
TEST_F(Driver, AGroupOfNoRangeReleasesItsHandle) {
    driver.startSound(2, -1, 1000, 64, 0, 60, 0, &random);
    const auto held = driver.voiceOfHandle(60);
    ASSERT_TRUE(held.has_value());
    state->groups[3].voiceRange = 3;
    driver.startSound(3, -1, 1000, 64, 0, 60, 0, &random);
    EXPECT_EQ(driver.handleWord(60) & 3u, 0u);
    EXPECT_EQ(voice(*held).keyRequest, 2);
    EXPECT_EQ(voice(*held).owner, 0);
    EXPECT_EQ(driver.voiceOfHandle(60), std::nullopt);
}

// The random word is shared between callers, so the number of draws matters as much as the result:
// none without a spread, exactly one with it.
TEST_F(Driver, PitchSpreadDrawsOnceAndDetunesBySteps) {
    std::uint32_t word = 99;
    driver.startVoice({2, -1, 1000, 64, 0, 0, 0}, 0, &word);
    EXPECT_EQ(word, 99u) << "no spread, no draw";
    EXPECT_EQ(voice(0).noteWord, 0x3C00);

    state->groups[2].pitchSpread = 3;
    std::set<int> detunes;
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        // Two copies of one seed: the driver advances the first and the test advances the second
        // by a single drawRandom, so equal words prove a single draw.
        std::uint32_t w = seed;
        std::uint32_t expectWord = seed;
        drawRandom(expectWord);
        driver.startVoice({2, -1, 1000, 64, 0, 0, 0}, 0, &w);
        EXPECT_EQ(w, expectWord);
        detunes.insert(voice(0).noteWord - 0x3C00);
    }
    // A spread of 3 gives six offsets, -3 to 2, times 12, so +36 never occurs. The offset is added
    // to the word as a plain number, without addFine's carry: -36 on 0x3C00 gives 0x3BDC, not
    // 0x3B5C.
    EXPECT_EQ(detunes, (std::set<int>{-36, -24, -12, 0, 12, 24}));
}

// The clamp comes after the spread is added. From note word 10, the offsets -12, -24 and -36 fall
// below zero and give 0, while 0, 12 and 24 give 10, 22 and 34.
TEST_F(Driver, NoteWordIsHeldBetweenZeroAndTheTopNote) {
    driver.startVoice({2, 0x7F80, 1000, 64, 0, 0, 0}, 0, &random);
    EXPECT_EQ(voice(0).noteWord, 0x7F00);
    state->groups[2].pitchSpread = 3;
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        std::uint32_t w = seed;
        driver.startVoice({2, 10, 1000, 64, 0, 0, 0}, 0, &w);
        EXPECT_TRUE(voice(0).noteWord == 0 || voice(0).noteWord == 10 || voice(0).noteWord == 22 ||
                    voice(0).noteWord == 34);
    }
}

TEST_F(Driver, StartVoiceSetsTheVoiceAndItsHandle) {
    // Handle 5 has index 4, since handles count from 1.
    state->voiceHandleWords[4] = 0x00500000; // a fade mode in bits 20 to 31 is kept
    driver.startVoice({3, -1, 12000, 30, 0, 7, 1}, 5, &random);
    const VoiceRecord& v = voice(7);
    EXPECT_EQ(v.owner, 5);
    // The word packs the group from bit 8, the voice from bit 2 and two key bits below: 0x300 +
    // 0x1C + 3 = 0x31F, under the fade mode that was there before.
    EXPECT_EQ(driver.handleWord(5), 0x00500000u | (3u << 8) | (7u << 2) | 3u);
    // Seven bits are set, as many as the fields that the first flush after a start sends for a
    // voice.
    EXPECT_EQ(v.pendingChanges, 0x600E3u);
    EXPECT_EQ(v.keyRequest, 1);
    EXPECT_EQ(v.change, 1);
    EXPECT_EQ(v.level, 12000);
    EXPECT_EQ(v.currentLevel, 12000);
    EXPECT_EQ(v.sample, test::kLoopId);
    EXPECT_EQ(voiceState(7).state, 1);
    EXPECT_EQ(state->reverbs[0].wetMask, 1u << 7); // group 3 feeds the reverb
    // A second start on voice 7 without a handle takes it over silently.
    driver.startVoice({2, -1, 12000, 30, 0, 7, 1}, 0, &random);
    // The old handle loses its key bits, otherwise it would go on steering a voice that now plays
    // another sound.
    EXPECT_EQ(driver.handleWord(5) & 3u, 0u);
    EXPECT_EQ(voice(7).owner, 0);
    EXPECT_EQ(state->reverbs[0].dryMask, 1u << 7);
    // The checks come in order: voice, group, ramp.
    EXPECT_EQ(faultOf([&] {
                  driver.startVoice({5000, -1, 0, 0, 0, 48, 99}, 0, &random);
              }),
              "sound: a voice outside what the state holds");
    // The call before was wrong in voice, group and ramp, and the voice was named. Here voice 0 is
    // good, so group 1387, one past the last index 1386, is named ahead of ramp 99.
    EXPECT_EQ(faultOf([&] {
                  driver.startVoice({1387, -1, 0, 0, 0, 0, 99}, 0, &random);
              }),
              "sound: a group outside what the state holds");
    EXPECT_EQ(faultOf([&] {
                  driver.startVoice({2, -1, 0, 0, 0, 0, 16}, 0, &random);
              }),
              "sound: a ramp outside what the state holds");
}

// Checks the order of the integer steps as well as the values. Each shift drops a fraction, so
// joining or reordering the multiplications would change the results by one in places.
TEST_F(Driver, PanLevels) {
    // Pan 0 at level 16383, group level 128, ramp 16383: (511 x L) >> 16 = 127
    // then (127 x 16383) >> 16 = 31; (65535 x L) >> 16 = 16382, then 4095.
    driver.startVoice({2, -1, 16383, 0, 0, 0, 0}, 0, &random);
    EXPECT_EQ(voice(0).levelLeft, 31);
    EXPECT_EQ(voice(0).levelRight, 4095);
    // Pan 255 negates before the group and ramp shifts, which round down:
    // -127 gives (-127 x 16383) >> 16 = -32, -16382 gives -4096.
    driver.startVoice({2, -1, 16383, 255, 0, 1, 0}, 0, &random);
    EXPECT_EQ(voice(1).levelLeft, -32);
    EXPECT_EQ(voice(1).levelRight, -4096);
    // The mirror pans 127 and 128 use the same weights, the second negated.
    driver.startVoice({2, -1, 16383, 127, 0, 2, 0}, 0, &random);
    driver.startVoice({2, -1, 16383, 128, 0, 3, 0}, 0, &random);
    // Pan 128 takes the weights of 127 with the right one negated... and the left one too, because
    // the sign belongs to the side: 4095 turns into -4096 as the shift rounds down.
    EXPECT_EQ(voice(2).levelLeft, 4095);
    EXPECT_EQ(voice(3).levelLeft, -4096);
    EXPECT_EQ(voice(3).levelRight, -32);
    EXPECT_EQ(faultOf([&] {
                  driver.startVoice({2, -1, 16383, 256, 0, 0, 0}, 0, &random);
              }),
              "sound: a pan weight beyond the table");
    // Mono: both levels are the mean.
    state->stereo = 0;
    // (31 + 4095) / 2 = 2063 on both sides, so the pan no longer places the sound.
    driver.startVoice({2, -1, 16383, 0, 0, 2, 0}, 0, &random);
    EXPECT_EQ(voice(2).levelLeft, (31 + 4095) / 2);
    EXPECT_EQ(voice(2).levelRight, (31 + 4095) / 2);
}

// Calls that take a handle accept 0 and do nothing, but handleWord itself refuses it. Valid
// handles run from 1 to 1566, so both neighbours of that range must fault.
TEST_F(Driver, HandleZeroIsNoHandleAndTheHandleRange) {
    EXPECT_EQ(driver.voiceOfHandle(0), std::nullopt);
    EXPECT_FALSE(driver.releaseHandle(0));
    EXPECT_FALSE(driver.keyOffHandle(0));
    driver.setLevel(0, 100);
    driver.setPan(0, 10, false, &random);
    const char* text = "sound: a handle that is neither a voice's, the game's nor the cars' sound's outside what "
                       "the state holds";
    for (int handle : {0, 1567, -1}) EXPECT_EQ(faultOf([&] { driver.handleWord(handle); }), text) << handle;
    // Comparing addresses shows that handleWord returns the word inside the state, so a write
    // through it lasts. The voices' words start at handle 1, the game's single word is 49 and the
    // cars' words end at 1566.
    EXPECT_EQ(&driver.handleWord(49), &state->gameHandleWord);
    EXPECT_EQ(&driver.handleWord(1566), &state->carHandleWords.back());
    EXPECT_EQ(&driver.handleWord(1), &state->voiceHandleWords.front());
}

TEST_F(Driver, HandleLevelReleaseAndKeyOff) {
    driver.startSound(2, -1, 9000, 64, 0, 70, 0, &random);
    const int v = *driver.voiceOfHandle(70);
    EXPECT_EQ(driver.handleLevel(70), 9000);
    // Once a voice has a pair of levels, the handle's level is their mean: (1000 + 3001) / 2, cut
    // to 2000.
    ASSERT_TRUE(driver.setPairLevels(v, 1000, 3001));
    EXPECT_EQ(driver.handleLevel(70), 2000);
    // Another handle's claim on the voice is refused.
    voice(v).owner = 71;
    EXPECT_FALSE(driver.releaseHandle(70));
    EXPECT_FALSE(driver.keyOffHandle(70));
    voice(v).owner = 70;
    EXPECT_TRUE(driver.keyOffHandle(70));
    // A key-off clears bit 1 but keeps bit 0, so the handle stays tied to the voice during the
    // release. That is why the level reads 0 and a second key-off fails, while releaseHandle still
    // succeeds.
    EXPECT_EQ(driver.handleWord(70) & 3u, 1u);
    EXPECT_EQ(driver.handleLevel(70), 0);
    EXPECT_FALSE(driver.keyOffHandle(70)) << "no longer keyed";
    EXPECT_TRUE(driver.releaseHandle(70));
    EXPECT_EQ(voice(v).owner, 0);
    // Reserved voices are never keyed off.
    EXPECT_FALSE(driver.keyOffVoice(46));
}

// The centre matters because the two sides use weights of opposite sign, so a pan may only change
// in place while it stays on its side.
TEST_F(Driver, SetPanAcrossTheCentre) {
    driver.startSound(2, 0x3000, 9000, 20, 0, 80, 0, &random);
    const int v = *driver.voiceOfHandle(80);
    driver.setPan(80, 40, false, &random);
    EXPECT_EQ(voice(v).pan, 40);
    // With the flag set the voice is kept and the pan is mirrored back to its own side: 255 - 200
    // = 55.
    driver.setPan(80, 200, true, &random);
    EXPECT_EQ(voice(v).pan, 55);
    // Across the centre the sound moves to a freshly picked voice.
    driver.setPan(80, 200, false, &random);
    const int moved = *driver.voiceOfHandle(80);
    EXPECT_NE(moved, v);
    // The old voice is keyed off rather than cut, and the new one takes over the note and the
    // handle, so the caller keeps using handle 80.
    EXPECT_EQ(voice(v).keyRequest, 2);
    EXPECT_EQ(voice(moved).pan, 200);
    EXPECT_EQ(voice(moved).noteWord, 0x3000);
    EXPECT_EQ(voice(moved).owner, 80);
    // Once the voice has been keyed off, it stays and mirrors the pan.
    voice(moved).keyRequest = 2;
    // A sound already keyed off must not be started again by a pan change, so the flag is not
    // needed here: 255 - 10 = 245.
    driver.setPan(80, 10, false, &random);
    EXPECT_EQ(*driver.voiceOfHandle(80), moved);
    EXPECT_EQ(voice(moved).pan, 245);
}

// ---------------------------------------------------------------- set-up, steps, fade, reset

TEST(DriverSetUp, GroupCountAndSteps) {
    // Several drivers are made over two states: one that was set up properly, and a fresh one that
    // shows what a refused set-up leaves behind.
    auto state = std::make_unique<SoundDriverState>();
    SoundTables tables = test::driverTables();
    tables.groups.resize(1387);
    tables.groups.back().priority = 77;
    SoundDriver(*state, tables).setUp();
    EXPECT_EQ(state->groups.back().priority, 77);
    EXPECT_EQ(state->ramps[3].level, 16383);
    EXPECT_EQ(state->ramps[4].level, 65535);
    EXPECT_EQ(state->stereo, 1);

    auto fresh = std::make_unique<SoundDriverState>();
    // 1387 groups fill the table exactly and 1388 is one too many. The count is checked before the
    // first group is copied, so the refusal leaves no half-filled table.
    tables.groups.resize(1388);
    EXPECT_EQ(faultOf([&] { SoundDriver(*fresh, tables).setUp(); }),
              "set-up: the loader made more sound groups than the table holds");
    EXPECT_EQ(fresh->groups.front().level, 0) << "nothing written";

    tables.groups.resize(10);
    // Set-up refuses the fourth setting, 16. volumeStep does not fault on the same settings: it
    // uses the first three, which take 9000, 8000 and 7000 off 16383, and leaves ramp 3 alone.
    tables.volumeSteps = {3, 4, 5, 16};
    EXPECT_EQ(faultOf([&] { SoundDriver(*fresh, tables).setUp(); }), "sound: a volume setting beyond the table");
    SoundDriver(*state, tables).volumeStep();
    EXPECT_EQ(state->ramps[0].level, 16383 - 9000);
    EXPECT_EQ(state->ramps[1].level, 16383 - 8000);
    EXPECT_EQ(state->ramps[2].level, 16383 - 7000);
    EXPECT_EQ(state->ramps[3].level, 16383);

    // Absent tables: nothing at all.
    SoundTables none;
    auto untouched = std::make_unique<SoundDriverState>();
    SoundDriver(*untouched, none).setUp();
    // A completed set-up writes 2147483647 here, so 0 shows that it returned before writing.
    EXPECT_EQ(untouched->stoppedMark, 0);
}

TEST_F(Driver, SetUpOpensTheThreeStreamedSlots) {
    // Slot k plays on voice 47 - k, so the streams hold voices 47, 46 and 45, which are reserved
    // to keep ordinary sounds off them.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(state->streams.slots[static_cast<std::size_t>(k)].open, 1);
        EXPECT_EQ(voice(47 - k).reserved, 1);
        EXPECT_EQ(voice(47 - k).levelMode, 1);
    }
    EXPECT_EQ(voice(45).pairLeft, 0x3FFF);
    EXPECT_EQ(voice(45).ramp, 1);
    EXPECT_EQ(voice(47).ramp, 2);
    EXPECT_EQ(state->streams.slots[1].ownBuffer, 0x3000);
    // Bits 21 to 23 in the second half's mask, which starts at voice 24, stand for voices 45 to
    // 47.
    EXPECT_EQ(state->reverbs[1].dryMask, 0xE00000u);
    EXPECT_EQ(state->stoppedMark, 2147483647);
    EXPECT_EQ(voice(0).change, -1);
    // The first flush sends the streams' levels and their dry sends.
    flush();
    EXPECT_EQ(commandsOf<VoiceReverb>(events).size(), 3u);
    const auto params = commandsOf<VoiceParams>(events);
    // Commands come in rising voice order, so the first is voice 45. Its left level is 16383 x
    // 16383 >> 16 = 4095.
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].voice, 45);
    EXPECT_EQ(params[0].left, (0x3FFF * 16383) >> 16);
}

// The step is the level divided by 111 and cut: 65535 / 111 gives 590, and 100 / 111 gives 0. The
// last flush therefore writes zero outright; by steps alone ramp 2 would stop at 45 and ramp 1
// would never leave 100.
TEST_F(Driver, FadeOutFallsToZeroAtThe111thFlush) {
    state->ramps[2].level = 65535;
    state->ramps[1].level = 100;
    driver.fadeOut(true, false, report, events);
    EXPECT_EQ(state->ramps[2].step, -590);
    EXPECT_EQ(state->ramps[1].step, 0);
    EXPECT_EQ(state->musicFading, 1);
    for (int tick = 1; tick <= 110; ++tick) flush();
    // 65535 - 64900 = 635 is still left one flush before the end.
    EXPECT_EQ(state->ramps[2].level, 65535 - 590 * 110);
    EXPECT_EQ(state->ramps[1].level, 100);
    flush();
    EXPECT_EQ(state->ramps[2].level, 0);
    EXPECT_EQ(state->ramps[1].level, 0);
    EXPECT_EQ(state->ramps[2].moving, 0);
}

// With only the stop flag set there is no fade: music, handles and request state are reset at
// once, while the ramp levels stay, so sounds started later are not silent.
TEST_F(Driver, FadeOutStopOnlyResetsButKeepsTheRamps) {
    driver.startRaceMusic(1, false, events);
    driver.startSound(2, -1, 1000, 64, 0, 90, 0, &random);
    // Cleared so that the StopMusic counted below can only come from fadeOut.
    events.clear();
    const auto ramps = state->ramps;
    driver.fadeOut(false, true, report, events);
    EXPECT_EQ(commandsOf<StopMusic>(events).size(), 1u);
    EXPECT_EQ(state->streams.musicStream, -1);
    EXPECT_EQ(state->streams.slots[0].startWord, 2147483647);
    EXPECT_EQ(state->ramps[0].level, ramps[0].level);
    EXPECT_EQ(state->ramps[0].moving, 0);
    EXPECT_EQ(driver.voiceOfHandle(90), std::nullopt);
    EXPECT_EQ(state->cars.place.mode, 255);
}

// The game's voice is reached both through its own handle and in the sweep over all voices, yet it
// must get a single key-off. The 45 keys are the 48 voices less the three reserved for streams.
TEST_F(Driver, ResetKeysTheGameVoiceOffOnce) {
    driver.startSound(2, -1, 1000, 64, 0, kGameHandle, 1, &random);
    const int v = *driver.voiceOfHandle(kGameHandle);
    // This flush sends the pending key-on, so that the reset meets a voice that is already
    // playing.
    flush();
    events.clear();
    state->requestSlots[3].inUse = 1;
    state->requestHead = 4;
    driver.resetRequests(report, events);
    const auto keys = commandsOf<VoiceKey>(events);
    EXPECT_EQ(keys.size(), 45u) << "every voice but the streams'";
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [&](const VoiceKey& k) { return k.voice == v; }), 1);
    for (const VoiceKey& k : keys) EXPECT_EQ(k.on, 0);
    EXPECT_TRUE(commandsOf<VoiceParams>(events).empty()) << "the silent flush sends nothing";
    EXPECT_EQ(state->gameHandleWord & 3u, 0u);
    EXPECT_EQ(voice(v).change, -1);
    EXPECT_EQ(state->requestSlots[3].inUse, 0);
    EXPECT_EQ(state->requestHead, 0);
    EXPECT_EQ(state->currentSound, -1);
    EXPECT_EQ(state->currentPriority, 65535);
    // The streams' reservation has to outlive a reset, or ordinary sounds could be given their
    // voices.
    EXPECT_EQ(voice(46).reserved, 1);
    for (const PassByRecord& p : state->cars.passBys) EXPECT_EQ(p.car, -1);
    EXPECT_EQ(state->cars.engineSlots[1][19].lastSet, -1);
}

// ---------------------------------------------------------------- streams

TEST_F(Driver, RaceMusicTracksAndBlocks) {
    struct Case {
        int track;
        int blocks;
        int halfLength;
    };
    // Tracks differ in blocks and half length, but the chunk comes out equal: 4 x 64 / 16 and 2 x
    // 128 / 16 are both 16.
    for (const Case& c : {Case{3, 4, 64}, Case{4, 2, 128}, Case{5, 4, 64}, Case{1, 2, 128}}) {
        events.clear();
        driver.startRaceMusic(c.track, false, events);
        const auto prepares = commandsOf<PrepareMusic>(events);
        ASSERT_EQ(prepares.size(), 1u) << c.track;
        EXPECT_EQ(prepares[0].streamId, static_cast<std::uint32_t>(c.track - 1));
        EXPECT_EQ(prepares[0].channelCount, static_cast<std::uint32_t>(c.blocks));
        EXPECT_EQ(prepares[0].startNow, 1);
        const StreamSlot& first = state->streams.slots[0];
        const StreamSlot& second = state->streams.slots[1];
        EXPECT_EQ(first.halfLength, c.halfLength);
        EXPECT_EQ(first.stride, c.blocks << 8);
        // The second slot's stride is twice the first's: with 4 blocks they are 1024 and 2048.
        EXPECT_EQ(second.stride, c.blocks << 9);
        EXPECT_EQ(first.chunk, c.blocks * c.halfLength / 16);
        EXPECT_EQ(first.streamStart, 1048576 + 100 * (c.track - 1));
        EXPECT_EQ(state->streams.musicStream, c.track);
        // The multiplication comes before the shift, so track 3 gives 3000 >> 2 = 750.
        EXPECT_EQ(voice(47).pairLeft, static_cast<std::int16_t>(1000 * c.track >> 2));
    }
    // A second start stops the first (StopMusic) before preparing.
    EXPECT_EQ(commandsOf<StopMusic>(events).size(), 1u);
    EXPECT_EQ(faultOf([&] { driver.startRaceMusic(6, false, events); }), "stream: an id beyond the table of streams");
}

// Each stream id selects a level, which is shifted right by 2 before use: 25000 becomes 6250.
// Voice 47 carries only the left side and voice 46 the right.
TEST_F(Driver, MusicPairLevelsByStream) {
    struct Case {
        int stream;
        std::int16_t level;
    };
    for (const Case& c : {Case{38, 25000 >> 2}, Case{50, 16383}, Case{23, 23000 >> 2}, Case{30, 24000 >> 2},
                          Case{40, 5000 >> 2}, Case{41, 2000 >> 2}}) {
        state->streams.musicStream = c.stream;
        driver.applyMusicPairLevels();
        EXPECT_EQ(voice(47).pairLeft, c.level) << c.stream;
        EXPECT_EQ(voice(47).pairRight, 0);
        EXPECT_EQ(voice(46).pairRight, c.level) << c.stream;
    }
    // Ids start at 1, so 0 is refused before it can index the table of levels.
    state->streams.musicStream = 0;
    EXPECT_EQ(faultOf([&] { driver.applyMusicPairLevels(); }), "stream: an id below the table of levels");
    // The classes do not rise with the id: 22 and 37 are both class 3 although 23, between them,
    // is class 4.
    EXPECT_EQ(streamLevelClass(22), 3);
    EXPECT_EQ(streamLevelClass(37), 3);
    EXPECT_EQ(streamLevelClass(23), 4);
    EXPECT_EQ(streamLevelClass(38), 0);
    EXPECT_EQ(streamLevelClass(21), 2);
}

TEST_F(Driver, StreamProgressPagesAndRefusals) {
    driver.startRaceMusic(4, false, events);
    events.clear();
    // The report is four 16-bit words, low byte first: the page counts of the three slots, then a
    // word whose bits name slots. Sixteen pages is the most a tick accepts, so 17 faults.
    std::array<std::uint8_t, 8> progress{17, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(faultOf([&] { driver.streamProgress(progress, events); }),
              "stream: a progress report holds more pages than a tick can");
    // Bit 3 of the last word would be a fourth slot. Slot 0's valid page in this report must not
    // be counted either: the count further down is exactly 16.
    progress = {1, 0, 0, 0, 0, 0, 8, 0};
    EXPECT_EQ(faultOf([&] { driver.streamProgress(progress, events); }),
              "stream: a progress report names a slot beyond the three");
    progress = {16, 0, 3, 0, 0, 0, 0, 0};
    driver.streamProgress(progress, events);
    const StreamSlot& first = state->streams.slots[0];
    const StreamSlot& second = state->streams.slots[1];
    // Sixteen page steps for slot 0, the first three with slot 1 too.
    EXPECT_EQ(first.halfCount, 16);
    EXPECT_EQ(second.halfCount, 3);
    EXPECT_EQ(first.pageCount, 16);
    EXPECT_EQ(second.pageCount, 3);
    EXPECT_EQ(first.stride, 512);
    // The position is that of the last page, not the one after it: 15 x 512 + 1 = 7681 after
    // sixteen pages.
    EXPECT_EQ(state->streams.positions[0], 15 * 512 + 1);
    EXPECT_EQ(state->streams.positions[1], 2 * 512 + 256 + 1); // the right byte is 1
    // The first page started reading the other half, ready at the second.
    EXPECT_EQ(state->streams.halfStates[0], 1);
    EXPECT_EQ(state->streams.halfStates[1], 1);
    EXPECT_EQ(first.readOffset, 2 * first.chunk);
    EXPECT_TRUE(events.sounds.empty());
}

// The last number of the entry decides whether music plays: -6 starts none and -4 does. The ramps
// rise in both cases, otherwise the demo's other sounds would stay silent after a fade.
TEST_F(Driver, DemoMusicWithoutMusicStillMovesTheRamps) {
    const auto slots = state->streams.slots;
    state->ramps[2].level = 0;
    driver.startDemoMusic({8, 0, -6}, events);
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_EQ(std::memcmp(&slots, &state->streams.slots, sizeof slots), 0);
    EXPECT_EQ(state->ramps[2].moving, 1);
    // 16383 / 31 is cut to 528, the rise per tick over the 31 ticks.
    EXPECT_EQ(state->ramps[2].step, 16383 / 31);
    EXPECT_EQ(state->ramps[1].ticksLeft, 31);
    driver.startDemoMusic({8, 0, -4}, events);
    EXPECT_EQ(commandsOf<PrepareMusic>(events).size(), 1u);
    EXPECT_EQ(commandsOf<PrepareMusic>(events)[0].streamId, 1u);
    EXPECT_EQ(commandsOf<StartMusic>(events).size(), 1u);
    EXPECT_EQ(state->streams.slots[0].continues, 1);
}

// ---------------------------------------------------------------- flush

TEST_F(Driver, AReportByteOfFourIsRefusedBeforeAnyCommand) {
    // The sound lands on voice 0 while the bad byte belongs to voice 5. The whole report is thus
    // checked before the first voice is served, and the start stays pending for a later flush.
    driver.startSound(2, -1, 1000, 64, 0, 60, 0, &random);
    report[5] = 4;
    EXPECT_EQ(faultOf([&] { flush(); }), "sound flush: the mixer's report holds a byte that is no state of a voice");
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_EQ(voice(0).keyRequest, 1);
}

TEST_F(Driver, FlushOffSendsAndAgesNothing) {
    driver.startSound(2, -1, 1000, 64, 0, 60, 0, &random);
    // With the flag set a flush returns without touching the voices, so a pending start is held,
    // not lost.
    state->flushOff = 1;
    flush();
    EXPECT_TRUE(events.sounds.empty());
    EXPECT_EQ(voiceState(0).age, 0);
}

TEST_F(Driver, AStartKeyedOffInTheSameTickSendsOnlyTheKeyOff) {
    // Sends what set-up left pending, so that the lists read below hold only this test's commands.
    flush();
    events.clear();
    driver.startSound(2, -1, 1000, 64, 0, 60, 0, &random);
    const int v = *driver.voiceOfHandle(60);
    driver.keyOffHandle(60);
    flush();
    const auto keys = commandsOf<VoiceKey>(events);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].voice, v);
    EXPECT_EQ(keys[0].on, 0);
    for (const VoiceParams& p : commandsOf<VoiceParams>(events)) EXPECT_NE(p.voice, v);
    // The voice is put into release although the mixer never received a key-on, so it can be taken
    // again like any other releasing voice.
    EXPECT_EQ(voiceState(v).state, 2);
    EXPECT_EQ(voiceState(v).age, 1);
}

TEST_F(Driver, AStartSendsItsFieldsThenTheKeyOn) {
    flush();
    events.clear();
    driver.startVoice({3, -1, 16383, 0, 0, 30, 0}, 0, &random);
    flush();
    const auto params = commandsOf<VoiceParams>(events);
    ASSERT_EQ(params.size(), 4u) << "the three streams' voices and the new one";
    // Voice 30 comes before the streams' voices 45 to 47. Its left level of 31 is the one worked
    // out in PanLevels for pan 0 at level 16383.
    const VoiceParams& p = params[0];
    EXPECT_EQ(p.voice, 30);
    EXPECT_TRUE(p.hasLeft && p.hasRight && p.hasNote && p.hasCentre && p.hasSample && p.hasEnvelope1 && p.hasEnvelope2);
    EXPECT_EQ(p.sampleId, test::kLoopId);
    EXPECT_EQ(p.releaseRate, 0x1F);
    EXPECT_EQ(p.left, 31);
    const auto keys = commandsOf<VoiceKey>(events);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].voice, 30);
    EXPECT_EQ(keys[0].on, 1);
    // Every later tick sends the levels again while the voice is in use.
    events.clear();
    flush();
    EXPECT_EQ(commandsOf<VoiceParams>(events).size(), 4u);
    EXPECT_FALSE(commandsOf<VoiceParams>(events)[0].hasSample);
    // Bit 3 belongs to no known field. The change mark is set by hand as well, since the voice has
    // nothing new to send after the flushes above.
    voice(30).pendingChanges = 1u << 3;
    voice(30).change = 1;
    EXPECT_EQ(faultOf([&] { driver.voiceUpdate(30); }),
              "sound flush: a voice's pending-change word names a field the flush has no meaning for");
}

// The mask's two low bits ask for the left and right volume. Sending clears the mask, which is why
// the second flush is silent. A right volume of -1 goes out as the same 16 bits, 0xFFFF.
TEST_F(Driver, MasterVolumeGoesToBothHalvesOnce) {
    state->masterMask = 3;
    state->masterLeft = 1000;
    state->masterRight = -1;
    flush();
    const auto volumes = commandsOf<MasterVolume>(events);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].half, 0);
    EXPECT_EQ(volumes[1].half, 1);
    EXPECT_EQ(volumes[1].right, 0xFFFF);
    EXPECT_EQ(state->masterMask, 0u);
    events.clear();
    flush();
    EXPECT_TRUE(commandsOf<MasterVolume>(events).empty());
    // Unknown bits fault instead of being dropped, so a caller that sets a field this stage does
    // not handle is noticed.
    state->masterMask = 0x1004;
    EXPECT_EQ(faultOf([&] { flush(); }),
              "sound flush: the master volume's mask names a field this stage has no meaning for");
}

// Each side moves towards its target by at most 8192 and the last step is shortened to land on it:
// 8192, 16384, then 3616 more to 20000. Negative targets are approached in the same way, and a
// depth that has arrived sends nothing.
TEST_F(Driver, ReverbDepthMovesAtMost8192ATick) {
    flush();
    state->reverbs[0].targetLeft = 20000;
    state->reverbs[1].targetRight = -20000;
    for (std::int16_t expected : {8192, 16384, 20000}) {
        events.clear();
        flush();
        const auto depths = commandsOf<SetReverbDepth>(events);
        // Both halves are moving, so there is one command for each, half 0 first.
        ASSERT_EQ(depths.size(), 2u);
        EXPECT_EQ(static_cast<std::int16_t>(depths[0].left), expected);
    }
    EXPECT_EQ(state->reverbs[1].depthRight, -20000);
    events.clear();
    flush();
    EXPECT_TRUE(commandsOf<SetReverbDepth>(events).empty());
    state->reverbs[1].changes = 1;
    state->reverbs[1].mode = 5;
    flush();
    EXPECT_EQ(commandsOf<SetReverbMode>(events).size(), 1u);
    EXPECT_EQ(commandsOf<SetReverbMode>(events)[0].half, 1);
}

TEST_F(Driver, AVoiceInBothReverbMasksGetsOnlyTheWetCommand) {
    flush();
    events.clear();
    // Voice 3 is in both masks and voice 4 only in the dry one. Dry sends go out first, with voice
    // 3 left out, so its wet send is not undone.
    state->reverbs[0].dryMask = (1u << 3) | (1u << 4);
    state->reverbs[0].wetMask = 1u << 3;
    flush();
    const auto sends = commandsOf<VoiceReverb>(events);
    ASSERT_EQ(sends.size(), 2u);
    EXPECT_EQ(sends[0].voice, 4);
    EXPECT_EQ(sends[0].on, 0);
    EXPECT_EQ(sends[1].voice, 3);
    EXPECT_EQ(sends[1].on, 1);
    // A half has 24 voices, bits 0 to 23, so bit 24 is the first that names none.
    state->reverbs[1].wetMask = 1u << 24;
    EXPECT_EQ(faultOf([&] { flush(); }), "sound flush: a mask names a voice beyond its half");
}

// A silent voice is kept for 16 flushes and freed on the next. One that the mixer reports as ended
// is freed without a command, while the stuck one-shot gets a key-off as well.
TEST_F(Driver, SilentVoicesAreFreedOnThe17thTick) {
    struct Case {
        const char* name;
        std::uint8_t oneShot;
        std::uint8_t reportByte;
        bool keyedOff;
    };
    for (const Case& c : {Case{"ended without an owner", 0, 0, false}, Case{"a one-shot stuck at 3", 1, 3, true}}) {
        flush();
        playing(5, 2, 64, c.reportByte);
        voice(5).oneShot = c.oneShot;
        report[5] = c.reportByte;
        for (int tick = 1; tick <= 16; ++tick) flush();
        EXPECT_EQ(voice(5).change, 0) << c.name;
        EXPECT_EQ(voice(5).silentTicks, 16) << c.name;
        events.clear();
        flush();
        EXPECT_EQ(voice(5).change, -1) << c.name;
        const auto keys = commandsOf<VoiceKey>(events);
        EXPECT_EQ(keys.size(), c.keyedOff ? 1u : 0u) << c.name;
        if (c.keyedOff) {
            EXPECT_EQ(keys[0].voice, 5);
            EXPECT_EQ(voiceState(5).state, 2);
        }
        // Put back so that the next case and the sound started after the loop do not see this
        // voice's old byte.
        report[5] = 0;
    }
    // An owner that still plays keeps the voice.
    driver.startSound(2, -1, 1000, 64, 0, 61, 0, &random);
    const int v = *driver.voiceOfHandle(61);
    // The report stays 0 for this voice for 30 ticks, well past the limit of 17, yet the voice is
    // not freed because handle 61 still holds it.
    for (int tick = 0; tick < 30; ++tick) flush();
    EXPECT_EQ(voice(v).change, 0);
    EXPECT_EQ(*driver.voiceOfHandle(61), v);
}

// A report describes the mixer as it was before it received this tick's commands, so a byte read
// too early would overwrite the state the start has set. The age counts flushes since the key: the
// 3 is ignored while the age goes from 0 to 2 and taken on the flush after that.
TEST_F(Driver, TheReportIsTakenAtTheSecondFlushAfterAKey) {
    driver.startVoice({2, -1, 1000, 64, 0, 9, 0}, 0, &random);
    report[9] = 3;
    flush();
    EXPECT_EQ(voiceState(9).state, 1);
    EXPECT_EQ(voiceState(9).age, 1);
    flush();
    EXPECT_EQ(voiceState(9).state, 1);
    EXPECT_EQ(voiceState(9).age, 2);
    flush();
    EXPECT_EQ(voiceState(9).state, 3);
}

} // namespace
} // namespace varnel::sim
