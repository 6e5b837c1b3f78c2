/*
 * Checks how the music step, the pause step and the replay start turn flags and hub words into
 * sound commands, and how a voice call fills a voice record. A test builds a MusicFixture, changes
 * a few words of its state or tables, makes the call, then reads the commands in events.sounds and
 * the fields of state->soundDriver. Hub word 647 carries the track from which the stream number is
 * made. Calls in one test share the fixture, so a later call builds on what an earlier one left,
 * and events pile up until they are cleared.
 */
#include "sim/race/race_music.hpp"

#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/sim_builders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace varnel::sim {
namespace {

// Sound tables with a volume table, nine streams and an open music pair.
struct MusicFixture {
    std::unique_ptr<SimData> simData = testsupport::makeSimData();
    std::unique_ptr<RaceState> state = makeRaceState();
    Events events;

    MusicFixture() {
        SoundTables& tables = simData->sound;
        tables.present = 1;
        // A level names its row and column: 64 x 15 = 960 stays below the 1000 between rows, so no
        // two entries are equal and a wrong ramp or setting shows in the result.
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t s = 0; s < 16; ++s)
                tables.rampLevels[r][s] = static_cast<std::uint16_t>(1000 * r + 64 * s);
        // Settings of ramps 0 to 3, used as columns of the level table. Ramp 1 has setting 10 and
        // so the level 1000 + 64 x 10 = 1640.
        tables.volumeSteps = {15, 10, 5, 1};
        // Stream ids count from 1, so thirty extents admit ids 1 to 30.
        tables.streamExtents.resize(30, StreamExtent{100, 50});
        SoundStreams& streams = state->soundDriver.streams;
        streams.slots[0].open = 1;
        streams.slots[1].open = 1;
        // -1 stands for no stream. The step writes the stream's number here at the race start, or
        // -1 when it cannot prepare one.
        streams.musicStream = -1;
        // The buffer word and the page count must both be non-zero before a stream is prepared;
        // StopsWithoutStarting zeroes them one at a time.
        streams.bufferWord = 0x4000;
        streams.streamPages = 64;
        state->hub[647] = 3; // track 3: stream 9
    }

    // The driver refers to the fixture's state and does not copy it: tests change groups after
    // making the driver and the next call sees the change. The fixture must therefore outlive it.
    SoundDriver driver() { return SoundDriver(state->soundDriver, simData->sound); }

    // Reduces the commands to their positions in the SoundCommand variant, in the order issued, so
    // one comparison also catches an extra, missing or misplaced command.
    std::vector<std::size_t> kinds() const {
        std::vector<std::size_t> out;
        for (const SoundCommand& command : events.sounds) out.push_back(command.index());
        return out;
    }
};

// Positions of alternatives in the SoundCommand variant. They follow its type list, so adding or
// moving an alternative ahead of them means changing these numbers.
constexpr std::size_t kPrepare = 9;
constexpr std::size_t kStart = 10;
constexpr std::size_t kStop = 12;

TEST(RaceMusic, RaceStartStopsThePairAndStartsTheTrack) {
    MusicFixture fixture;
    raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.raceStart = true}, fixture.events);
    // An ASSERT, because the lines below index sounds[1] and take a PrepareMusic out of it.
    ASSERT_EQ(fixture.kinds(), (std::vector<std::size_t>{kStop, kPrepare}));
    const auto& prepare = std::get<PrepareMusic>(fixture.events.sounds[1]);
    EXPECT_EQ(prepare.streamId, 8u); // hub word 647 + 5
    EXPECT_EQ(prepare.channelCount, 2u);
    EXPECT_EQ(prepare.startNow, 0);
    // The state counts streams from 1 and the command from 0: track 3 gives stream 3 + 6 = 9, sent
    // as id 8.
    EXPECT_EQ(fixture.state->soundDriver.streams.musicStream, 9);
    // The prepared stream may play: both go bytes and the start command.
    fixture.events.clear();
    // Needs the stream number the first call left behind; with -1 there, no start command would
    // follow.
    raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.playStream = true}, fixture.events);
    EXPECT_EQ(fixture.kinds(), (std::vector<std::size_t>{kStart}));
    EXPECT_EQ(fixture.state->soundDriver.streams.slots[1].continues, 1);
}

TEST(RaceMusic, StopsWithoutStarting) {
    struct Case {
        const char* name;
        std::int32_t track;
        std::int32_t bufferWord;
        std::int32_t pages;
    };
    for (const Case& c :
         {Case{"no track", -1, 0x4000, 64}, Case{"no buffer", 3, 0, 64}, Case{"an empty buffer", 3, 0x4000, 0}}) {
        MusicFixture fixture;
        fixture.state->hub[647] = static_cast<std::uint32_t>(c.track);
        fixture.state->soundDriver.streams.bufferWord = c.bufferWord;
        fixture.state->soundDriver.streams.streamPages = c.pages;
        // A number left from an earlier stream, so the -1 expected below must have been written by
        // the call.
        fixture.state->soundDriver.streams.musicStream = 4;
        raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.raceStart = true}, fixture.events);
        EXPECT_EQ(fixture.kinds(), (std::vector<std::size_t>{kStop})) << c.name;
        EXPECT_EQ(fixture.state->soundDriver.streams.musicStream, -1) << c.name;
    }
    // A pair that is not open gives no stop command either, and no start
    // command follows without a stream.
    MusicFixture closed;
    // Slot 0 stays open: one closed slot is enough to hold the stop command back.
    closed.state->soundDriver.streams.slots[1].open = 0;
    closed.state->hub[647] = static_cast<std::uint32_t>(-1);
    raceMusicStep(*closed.state, *closed.simData, MusicFlags{.playStream = true, .raceStart = true}, closed.events);
    EXPECT_TRUE(closed.events.sounds.empty());
}

TEST(RaceMusic, StreamIdsAndChannels) {
    MusicFixture fixture;
    SoundDriver driver = fixture.driver();
    startRaceStream(driver, 5, false, fixture.events);
    ASSERT_EQ(fixture.kinds(), (std::vector<std::size_t>{kStop, kPrepare}));
    // Stream 5 gets four channels, while the race start and the resume prepare streams 9 and 13
    // with two.
    EXPECT_EQ(std::get<PrepareMusic>(fixture.events.sounds[1]).channelCount, 4u);
    EXPECT_EQ(std::get<PrepareMusic>(fixture.events.sounds[1]).startNow, 1);
    // One id past either end of the table. ADD_FAILURE lets the loop go on to the second id, where
    // FAIL would leave the test.
    for (std::int32_t id : {0, 31}) {
        try {
            startRaceStream(driver, id, false, fixture.events);
            ADD_FAILURE() << id;
        } catch (const SimFault& fault) {
            EXPECT_STREQ(fault.what(), "stream: an id beyond the table of streams");
        }
    }
}

TEST(RaceMusic, CountdownRaisesTheRampsToTheOptionsLevels) {
    MusicFixture fixture;
    fixture.state->soundDriver.musicFading = 1;
    // Above the options level of 1640, so this ramp has to come down while the others climb.
    fixture.state->soundDriver.ramps[1].level = 2000;
    raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.countdown = true}, fixture.events);
    const auto& ramps = fixture.state->soundDriver.ramps;
    // Ramp r's options level: 1000 r + 64 x its setting.
    EXPECT_EQ(ramps[0].target, 960);
    // Sixteen ticks from level 0: 960 / 16 = 60.
    EXPECT_EQ(ramps[0].step, 60);
    EXPECT_EQ(ramps[1].target, 1640);
    EXPECT_EQ(ramps[1].step, -22); // (1640 - 2000) / 16, toward zero
    EXPECT_EQ(ramps[2].target, 2320);
    EXPECT_EQ(ramps[3].target, 3064);
    for (std::size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(ramps[r].moving, 1);
        EXPECT_EQ(ramps[r].ticksLeft, 16);
    }
    EXPECT_EQ(fixture.state->soundDriver.musicFading, 0);
    EXPECT_TRUE(fixture.events.sounds.empty());
}

TEST(RaceMusic, VolumeSettingBeyondTheTable) {
    MusicFixture fixture;
    // A row of the level table has columns 0 to 15, so 16 is the first setting outside it.
    fixture.simData->sound.volumeSteps[1] = 16;
    try {
        raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.countdown = true}, fixture.events);
        FAIL();
    } catch (const SimFault& fault) {
        EXPECT_STREQ(fault.what(), "sound: a volume setting beyond the table");
    }
    // Ramp 4 has no setting of its own and answers the full level, even while ramp 1's setting is
    // out of range. Ramps 5 and -1 are refused.
    EXPECT_EQ(optionsLevel(fixture.simData->sound, 4), 0xFFFF);
    for (std::int32_t ramp : {5, -1}) {
        try {
            optionsLevel(fixture.simData->sound, ramp);
            ADD_FAILURE() << ramp;
        } catch (const SimFault& fault) {
            EXPECT_STREQ(fault.what(), "sound: the level of a ramp the game does not set");
        }
    }
}

TEST(RaceMusic, FinishFadesAndStops) {
    MusicFixture fixture;
    auto& ramps = fixture.state->soundDriver.ramps;
    // The fade lasts 51 ticks and its step is rounded toward zero: -5100 / 51 = -100, -1000 / 51
    // gives -19 and -50 / 51 gives 0.
    ramps[0].level = 5100;
    ramps[1].level = 1000;
    ramps[2].level = 50;
    raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.finishFade = true}, fixture.events);
    EXPECT_EQ(fixture.state->soundDriver.musicFading, 1);
    EXPECT_EQ(ramps[1].step, -19);
    EXPECT_EQ(ramps[2].step, 0);
    // A level below 51 gives a step of 0, yet the ramp still gets its full count of ticks.
    EXPECT_EQ(ramps[2].ticksLeft, 51);
    EXPECT_EQ(ramps[0].moving, 0);
    // No driver tick runs between the two calls, so ramp 0 still stands at 5100 when finishFadeAll
    // reaches it.
    raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{.finishFadeAll = true, .finishStop = true},
                  fixture.events);
    EXPECT_EQ(ramps[0].step, -100);
    EXPECT_EQ(ramps[0].target, 0);
    EXPECT_EQ(fixture.kinds(), (std::vector<std::size_t>{kStop}));
}

TEST(RaceMusic, NothingWithoutSoundTables) {
    MusicFixture fixture;
    fixture.simData->sound.present = 0;
    // Raises all six flags by position, so that neither a command nor a ramp change gets past the
    // missing tables.
    raceMusicStep(*fixture.state, *fixture.simData, MusicFlags{true, true, true, true, true, true}, fixture.events);
    EXPECT_TRUE(fixture.events.sounds.empty());
    EXPECT_EQ(fixture.state->soundDriver.ramps[0].moving, 0);
}

TEST(RaceMusic, PauseStopsTheMusicOnlyAfterTheStart) {
    struct Case {
        std::uint32_t phase;
        std::uint32_t word;
        std::vector<std::size_t> kinds;
    };
    // Phase 1 lies before the start and phase 3 is a running race. Hub word 648 tells them apart:
    // 2 where no stop was sent, 1 where one was.
    for (const Case& c : {Case{1, 2, {}}, Case{3, 1, {kStop}}}) {
        MusicFixture fixture;
        fixture.state->hub[hub::phase] = c.phase;
        pauseMusic(*fixture.state, *fixture.simData, fixture.events, PauseInput::of(4));
        EXPECT_EQ(fixture.state->hub[648], c.word);
        EXPECT_EQ(fixture.kinds(), c.kinds);
        // Only the first tick of the showing pause acts.
        pauseMusic(*fixture.state, *fixture.simData, fixture.events, PauseInput::of(4));
        // The events were not cleared, so an unchanged list means the second call added nothing.
        EXPECT_EQ(fixture.kinds(), c.kinds);
    }
}

TEST(RaceMusic, ResumeStartsTheChosenTrackAtOnce) {
    MusicFixture fixture;
    fixture.state->hub[hub::phase] = 3;
    // The pause has to come first, since a resume acts on a pause that is showing.
    pauseMusic(*fixture.state, *fixture.simData, fixture.events, PauseInput::of(4));
    fixture.events.clear();
    pauseMusic(*fixture.state, *fixture.simData, fixture.events, PauseInput::of(1, 7));
    EXPECT_EQ(fixture.state->hub[647], 7u);
    // The open pair is stopped again before the track starts.
    ASSERT_EQ(fixture.kinds(), (std::vector<std::size_t>{kStop, kPrepare}));
    const auto& prepare = std::get<PrepareMusic>(fixture.events.sounds[1]);
    EXPECT_EQ(prepare.streamId, 12u);
    EXPECT_EQ(prepare.channelCount, 2u);
    // A resume plays at once; the race start prepares with startNow 0 and waits for playStream.
    EXPECT_EQ(prepare.startNow, 1);
    // Paused before the start: the choice is kept, nothing plays yet.
    MusicFixture early;
    early.state->hub[hub::phase] = 1;
    pauseMusic(*early.state, *early.simData, early.events, PauseInput::of(4));
    pauseMusic(*early.state, *early.simData, early.events, PauseInput::of(1, 2));
    EXPECT_EQ(early.state->hub[647], 2u);
    EXPECT_TRUE(early.events.sounds.empty());
    // A resume with no pause shown does nothing.
    MusicFixture none;
    pauseMusic(*none.state, *none.simData, none.events, PauseInput::of(1, 2));
    EXPECT_EQ(none.state->hub[647], 3u);
}

TEST(RaceMusic, ReplaySoundStart) {
    struct Case {
        std::uint32_t ownMusic;
        std::uint32_t twoPlayerReplay;
        std::uint8_t option;
        std::int32_t stream; // -1 none
    };
    // With hub word 39 set, word 594 chooses between the track's stream 9 and the fixed stream 20.
    // With it at 0, a non-zero option gives stream 9 and the last case gives none.
    for (const Case& c : {Case{1, 1, 0, 9}, Case{1, 0, 0, 20}, Case{0, 0, 1, 9}, Case{0, 1, 0, -1}}) {
        MusicFixture fixture;
        fixture.state->hub[39] = c.ownMusic;
        fixture.state->hub[594] = c.twoPlayerReplay;
        // Both are raised beforehand so that either outcome shows: with hub word 39 set, ramp 2
        // keeps moving and the fading flag is cleared; with it at 0, ramp 2 is halted and the flag
        // stays.
        fixture.state->soundDriver.ramps[2].moving = 1;
        fixture.state->soundDriver.musicFading = 1;
        replaySoundStart(*fixture.state, *fixture.simData, c.option, fixture.events);
        const auto& ramps = fixture.state->soundDriver.ramps;
        EXPECT_EQ(ramps[0].level, 960);
        EXPECT_EQ(ramps[3].level, 3064);
        EXPECT_EQ(ramps[4].level, 0xFFFF);
        EXPECT_EQ(ramps[0].moving, 1);
        EXPECT_EQ(ramps[0].ticksLeft, 31);
        EXPECT_EQ(ramps[2].moving, c.ownMusic);
        EXPECT_EQ(fixture.state->soundDriver.musicFading, c.ownMusic != 0 ? 0 : 1);
        if (c.stream < 0) {
            EXPECT_TRUE(fixture.events.sounds.empty());
        } else {
            // No stop command precedes this one although the pair is open, unlike at the race
            // start and the resume.
            ASSERT_EQ(fixture.kinds(), (std::vector<std::size_t>{kPrepare}));
            EXPECT_EQ(std::get<PrepareMusic>(fixture.events.sounds[0]).streamId,
                      static_cast<std::uint32_t>(c.stream - 1));
            EXPECT_EQ(std::get<PrepareMusic>(fixture.events.sounds[0]).startNow, 0);
        }
    }
}

TEST(SoundVoiceCall, DetuneDrawsOnlyWithARange) {
    MusicFixture fixture;
    SoundDriver driver = fixture.driver();
    fixture.state->soundDriver.groups[6].pitch = 0x3000;
    std::uint32_t random = 12345;
    // By position, the request names group 6, level 48000, pan 64, voice 3 and ramp 0. The group
    // has no spread yet, so the random word must come back untouched.
    soundVoiceCall(driver, VoiceRequest{6, -1, 48000, 64, 0, 3, 0}, 0, &random);
    EXPECT_EQ(random, 12345u);
    EXPECT_EQ(fixture.state->soundDriver.voices[3].noteWord, 0x3000);
    EXPECT_EQ(fixture.state->soundDriver.voices[3].level, 48000);
    EXPECT_EQ(fixture.state->soundDriver.voices[3].pan, 64);
    // A range of 3: one draw, a detune of (draw mod 6 - 3) x 12.
    fixture.state->soundDriver.groups[6].pitchSpread = 3;
    soundVoiceCall(driver, VoiceRequest{6, -1, 48000, 64, 0, 4, 0}, 0, &random);
    const std::uint32_t next = 12345u * 1103515245u + 12345u;
    EXPECT_EQ(random, next);
    // The mask keeps the cast from going negative. Here next is 3554416254, masked 1406932606,
    // which mod 6 is 4, so the detune is (4 - 3) x 12 = 12. The possible range is -36 to 24.
    const std::int32_t detune = (static_cast<std::int32_t>((next & 0x7FFFFFFFu) % 6) - 3) * 12;
    EXPECT_EQ(fixture.state->soundDriver.voices[4].noteWord, 0x3000 + detune);
}

TEST(SoundVoiceCall, PausedRampStartsSilent) {
    MusicFixture fixture;
    SoundDriver driver = fixture.driver();
    // Pan weights, group level and both ramp levels are non-zero, so the zeros expected of voice 5
    // can come from the pause flag alone.
    fixture.simData->sound.panWeights.fill(0x8000);
    fixture.state->soundDriver.groups[6].level = 128;
    fixture.state->soundDriver.ramps[1].level = 0xFFFF;
    fixture.state->soundDriver.ramps[2].level = 0xFFFF;
    fixture.state->soundDriver.ramps[2].pause = 1;
    soundVoiceCall(driver, VoiceRequest{6, -1, 48000, 64, 0, 5, 2}, 0, nullptr);
    const VoiceRecord& voice = fixture.state->soundDriver.voices[5];
    EXPECT_EQ(voice.level, 48000);
    EXPECT_EQ(voice.currentLevel, 0);
    EXPECT_EQ(voice.levelLeft, 0);
    // The voice is keyed on although silent, and its requested level of 48000 is kept.
    EXPECT_EQ(voice.keyRequest, 1);
    // The same request on ramp 1, which is not paused, is the counterpart that must be heard.
    soundVoiceCall(driver, VoiceRequest{6, -1, 48000, 64, 0, 6, 1}, 0, nullptr);
    EXPECT_EQ(fixture.state->soundDriver.voices[6].currentLevel, 48000);
    EXPECT_NE(fixture.state->soundDriver.voices[6].levelLeft, 0);
}

TEST(SoundVoiceCall, RefusesIndexesOutsideTheState) {
    struct Case {
        VoiceRequest request;
        const char* text;
    };
    // A case breaks one index and keeps the rest in range, so the text shows which check refused
    // it.
    for (const Case& c : {Case{VoiceRequest{6, -1, 0, 0, 0, 48, 0}, "sound: a voice outside what the state holds"},
                          Case{VoiceRequest{6, -1, 0, 0, 0, -1, 0}, "sound: a voice outside what the state holds"},
                          Case{VoiceRequest{1387, -1, 0, 0, 0, 0, 0}, "sound: a group outside what the state holds"},
                          Case{VoiceRequest{6, -1, 0, 0, 0, 0, 16}, "sound: a ramp outside what the state holds"}}) {
        MusicFixture fixture;
        SoundDriver driver = fixture.driver();
        try {
            soundVoiceCall(driver, c.request, 0, nullptr);
            ADD_FAILURE() << c.text;
        } catch (const SimFault& fault) {
            EXPECT_STREQ(fault.what(), c.text);
        }
    }
}

} // namespace
} // namespace varnel::sim
