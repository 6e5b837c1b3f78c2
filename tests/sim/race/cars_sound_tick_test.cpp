// The race's cars' sound tick on the race state: the copy in and out, and
// whole runs of the race's sound against the tick mixer with its report fed
// back (a counting global operator new sees every allocation of this program
// while a window is open).

#include "assets/game/archive.hpp"
#include "assets/game/open_game.hpp"
#include "audio/sound_loading.hpp"
#include "audio/sound_tables_reader.hpp"
#include "audio/tick_mixer.hpp"
#include "sim/race/race_sound.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "support/allocation_count.hpp"
#include "support/demo_disc_game.hpp"
#include "support/sim_builders.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using varnel::test::gAllocations;
using varnel::test::gCounting;

namespace varnel::sim {
namespace {

SoundListenerPart partOf(const RaceState& state, float viewScale = 320.0f) {
    const CarSoundFacts& own = state.carSounds[0];
    SoundListenerPart part;
    part.position = own.position;
    part.direction = {0.0f, own.rotation[1], 0.0f, 0.0f};
    part.velocity = own.velocity;
    part.viewScale = viewScale;
    return part;
}

std::array<std::uint8_t, 8> progressOf(const MixerReport& report) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(report.pages[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(report.pages[i] >> 8);
    }
    return bytes;
}

class CarsSoundTick : public ::testing::Test {
protected:
    void SetUp() override {
        simData->sound = test::carSoundTables();
        testsupport::setUpSoundRing(*simData);
        SoundDriver(state->soundDriver, simData->sound).setUp();
        state->hub[hub::phase] = 3;
    }
    const EngineSlot& engine(int l, int c) const {
        return state->soundDriver.cars.engineSlots[static_cast<std::size_t>(l)][static_cast<std::size_t>(c)];
    }

    std::unique_ptr<RaceState> state = makeRaceState();
    std::unique_ptr<SimData> simData = testsupport::makeSimData({100});
    Events events;
};

TEST_F(CarsSoundTick, NothingWithoutTheCarsConstants) {
    simData->sound.carConstants.words[0] = 0;
    testsupport::placeSoundCars(*state, *simData, 2, 0);
    soundTick(*state, *simData, partOf(*state), events);
    EXPECT_EQ(state->soundDriver.cars.surfaceHandle, 0) << "not even set up";
}

// Car 16 has no sound facts in the race state; its sound record still
// places it (at the origin, standing) and its engine sounds in mode 1.
TEST_F(CarsSoundTick, ACarPastTheFactsSoundsFromItsOwnRecord) {
    state->soundDriver.cars.place.mode = 1;
    for (std::size_t c = 2; c < kSoundCars; ++c) simData->sound.carSlots[c].present = c == 16 ? 1 : 0;
    testsupport::placeSoundCars(*state, *simData, 2, 0);
    state->carSounds[0].position = {0.0f, 0.0f, 30.0f, 1.0f};
    for (int t = 0; t < 2; ++t) soundTick(*state, *simData, partOf(*state), events);
    const CarSoundKeep& keep = state->soundDriver.cars.cars[16];
    EXPECT_EQ(keep.present, 1);
    EXPECT_EQ(keep.distance.value(), 30.0f);
    EXPECT_EQ(engine(0, 16).lastSet, 0);
    SoundDriver driver(state->soundDriver, simData->sound);
    const auto voice = driver.voiceOfHandle(engine(0, 16).engineHandles[0][0]);
    ASSERT_TRUE(voice);
    // Speed 0 gives rpm 0, the pitch 0x3000 detuned by car 16's step (+768).
    EXPECT_EQ(state->soundDriver.voices[static_cast<std::size_t>(*voice)].noteWord, 0x3300);
}

TEST_F(CarsSoundTick, TheTickWritesBackTheUsedBytesAndTheContact) {
    testsupport::placeSoundCars(*state, *simData, 3, 0);
    state->carSounds[0].tyreByte = 200;
    state->carSounds[0].eventByte = 2;
    state->carSounds[2].eventByte = 1;
    state->viewNodes[0].marker = 2;
    soundTick(*state, *simData, partOf(*state), events);
    EXPECT_EQ(state->carSounds[0].tyreByte, 0) << "the tyre sound used it";
    EXPECT_EQ(state->carSounds[0].eventByte, 0) << "event 2 is cleared";
    EXPECT_EQ(state->carSounds[2].eventByte, 1) << "event 1 stays";
    EXPECT_EQ(state->viewNodes[0].marker, 255);
    const ListenerKeep& listener = state->soundDriver.cars.listeners[0];
    EXPECT_EQ(listener.position[0].value(), state->carSounds[0].position[0]);
    EXPECT_EQ(listener.previousPosition[2].value(), state->carSounds[0].position[2]);
}

TEST_F(CarsSoundTick, AKerbRaisesThePlayersPad) {
    testsupport::placeSoundCars(*state, *simData, 1, 0);
    state->carSounds[0].speed = 20.0f;
    state->carSounds[0].node = 9;
    state->carSounds[0].nextNode = 11; // node 10 is a kerb
    soundTick(*state, *simData, partOf(*state), events);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&state->pads[0])[51], 130);
}

struct RunResult {
    std::uint64_t hash = 0;
    std::uint64_t stateHash = 0;
    std::string line;
    std::uint64_t allocations = 0;
    std::uint32_t keyOns = 0;
    std::uint32_t rowStarts = 0; // voice starts of the engine rows' groups
};

constexpr std::int32_t kDefaultRaceTrack = 28;

// 14 cars round the ring for `ticks` ticks: the players' view for 300 ticks,
// then all cars, then (from 500) silence; the driver's allocations counted
// from tick 100.
// With the race's music (a track above 0) started at the first tick.
RunResult run(int ticks, SoundTables tables, audio::SoundSamples samples, std::int32_t musicTrack = 0,
              bool rows = true) {
    auto state = makeRaceState();
    auto simData = testsupport::makeSimData({100});
    simData->sound = std::move(tables);
    testsupport::setUpSoundRing(*simData);
    SoundDriver(state->soundDriver, simData->sound).setUp();
    state->hub[hub::phase] = 3;
    state->libraryRandom = 12345;
    audio::TickMixer mixer(std::move(samples));
    Events events;
    if (musicTrack > 0) SoundDriver(state->soundDriver, simData->sound).startRaceMusic(musicTrack, false, events);
    events.sounds.reserve(1024);
    TickInput input{};
    RunResult result;
    for (int t = 0; t < ticks; ++t) {
        if (t == 100) gCounting = true;
        if (t == 300) state->soundDriver.cars.place.mode = 1;
        if (t == 500) state->soundDriver.cars.place.mode = 255;
        testsupport::placeSoundCars(*state, *simData, 14, static_cast<std::uint32_t>(t));
        if (!rows)
            for (CarSoundFacts& facts : state->carSounds) facts.carState = 0;
        input.voiceStates = mixer.report().voiceStates;
        input.streamProgress = progressOf(mixer.report());
        streamProgressTick(*state, *simData, input, events);
        soundTick(*state, *simData, partOf(*state), events);
        soundFlush(*state, *simData, input, events);
        for (const SoundCommand& c : events.sounds)
            if (const auto* key = std::get_if<VoiceKey>(&c); key != nullptr && key->on != 0) ++result.keyOns;
        for (const CarSlot& slot : state->soundDriver.cars.carSlots)
            for (std::int32_t handle : slot.rowHandles)
                if (handle != 0 && (SoundDriver(state->soundDriver, simData->sound).handleWord(handle) & 2u) != 0)
                    ++result.rowStarts;
        // The driver's steps allocate nothing; the mixer, which reads the
        // music from the disc, is not counted.
        const bool counting = gCounting.exchange(false);
        mixer.runTick(events);
        gCounting = counting;
        events.clear();
    }
    gCounting = false;
    result.allocations = gAllocations.exchange(0);
    result.hash = mixer.audioHash();
    result.stateHash = raceStateHash(*state);
    result.line = mixer.runLine();
    return result;
}

TEST(CarsSoundRun, SixHundredTicksTwiceGiveOneHashAndAllocateNothing) {
    const RunResult first = run(600, test::carSoundTables(), test::mixerFixture());
    const RunResult second = run(600, test::carSoundTables(), test::mixerFixture());
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.stateHash, second.stateHash);
    EXPECT_EQ(first.line, second.line);
    EXPECT_GT(first.keyOns, 100u);
    EXPECT_EQ(first.line.find("not handled"), std::string::npos) << first.line;
    EXPECT_EQ(first.line.find("missing sample"), std::string::npos) << first.line;
    EXPECT_EQ(first.allocations, 0u);
}

// The same runs on the synthetic disc's default race: its sound tables from
// the executable and the archive, and its samples.
class DiscRaceSound : public test::DemoDiscGameSuite {
protected:
    // The default race: 14 cars, car d of model d and class d % 3.
    static SoundTables tables() {
        RaceSoundRequest request;
        request.mode = 0;
        request.seed = -119;
        request.difficulty = 1;
        request.courseGroup = 2;
        for (std::uint32_t d = 0; d < 14; ++d)
            request.cars[d] = {1, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d % 3)};
        auto read = audio::readRaceSoundTables(*image_, request,
                                               [](std::uint32_t entry) { return game_->archive->readUnpacked(entry); });
        EXPECT_TRUE(read.ok) << read.error;
        return std::move(read.value);
    }
};

TEST_F(DiscRaceSound, TheDefaultRaceSoundsTheSameTwice) {
    SoundTables first = tables();
    ASSERT_TRUE(first.carConstants.loaded());
    const audio::SoundBankList list(first);
    auto samples = audio::loadSoundSamples(*game_, list);
    ASSERT_TRUE(samples.ok) << samples.error;
    auto samplesAgain = audio::loadSoundSamples(*game_, list);
    ASSERT_TRUE(samplesAgain.ok) << samplesAgain.error;
    // The default race's set-up track: forward, surface word 2, so
    // 0 + 2 x (2 + 12) = 28.
    const RunResult one = run(600, std::move(first), std::move(samples.value), kDefaultRaceTrack);
    const RunResult two = run(600, tables(), std::move(samplesAgain.value), kDefaultRaceTrack);
    EXPECT_EQ(one.hash, two.hash);
    EXPECT_EQ(one.stateHash, two.stateHash);
    EXPECT_GT(one.keyOns, 50u);
    EXPECT_EQ(one.line.find("not handled"), std::string::npos) << one.line;
    EXPECT_EQ(one.line.find("missing sample"), std::string::npos) << one.line;
    EXPECT_EQ(one.line.find("missing stream"), std::string::npos) << one.line;
    EXPECT_EQ(one.line.find("a stream playing in 0 blocks"), std::string::npos) << one.line;
    EXPECT_GT(one.rowStarts, 0u) << "the engine rows play their groups";
    EXPECT_EQ(one.allocations, 0u);
}

} // namespace
} // namespace varnel::sim
