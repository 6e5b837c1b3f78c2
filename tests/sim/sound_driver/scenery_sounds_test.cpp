/*
 * Checks which scenery sounds start and stop for each kind, and what a call leaves in the driver's
 * state, the seed, the random word and the kept positions. Each call goes through a new object
 * made over the fixture's members, so whatever lasts from one call to the next lies in those
 * members. The playing tests read the handle's word and the voices afterwards, while the no-effect
 * tests compare the whole state with a copy taken before.
 */
#include "sim/sound_driver/scenery_sounds.hpp"

#include "sim/sound_driver/driver_fixture.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::sim {
namespace {

class ScenerySounds : public Driver {
protected:
    void SetUp() override {
        Driver::SetUp();
        // The base set-up fills the groups from the tables, so these pitches have to be written
        // after it.
        for (int g : {200, 201, 203, 204, 209, 210, 211}) state->groups[static_cast<std::size_t>(g)].pitch = 0x4000;
        setting.context.words = &words;
        setting.context.cap = 65535.0f;
        setting.context.levelFactor = 1000;
        setting.context.table.fill(1.0f);
        setting.listenerPresent = true;
    }
    StateScenerySounds calls() { return StateScenerySounds(*state, tables, &random, seed, keep, setting); }
    // Compares raw bytes, so a change to any field shows, not only to those a test names.
    bool sameDriverState(const SoundDriverState& before) const {
        return std::memcmp(&before, state.get(), sizeof(SoundDriverState)) == 0;
    }
    // Bits 20 to 31 hold the fade mode, above the group, voice and key bits.
    std::uint32_t fadeMode(int handle) { return driver.handleWord(handle) >> 20; }

    CarSoundConstants words = placementWords();
    ScenerySoundSetting setting;
    SceneryState keep;
    std::uint32_t seed = 777;
};

// 160 / 16 = 10, -32 / 16 = -2 and 320 / 16 = 20 make the position kept for kind 1.
constexpr std::array<float, 4> kPoint{160.0f, -32.0f, 320.0f, 16.0f};

std::uint32_t nextSeed(std::uint32_t s) { return s * 1103515245u + 12345u; }

TEST_F(ScenerySounds, StartsThatDoNothing) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::uint8_t mode;
    };
    for (const Case& c : {Case{"kind 4 is never played", 4, 0}, Case{"kind 6 is no kind", 6, 0},
                          Case{"a negative kind", -1, 0}, Case{"silence after the reset", 1, 255},
                          Case{"kind 5 in silence draws nothing", 5, 255}, Case{"sound mode 3", 0, 3}}) {
        SCOPED_TRACE(c.name);
        setting.context.mode = c.mode;
        const auto before = std::make_unique<SoundDriverState>(*state);
        const std::uint32_t seedBefore = seed;
        const std::uint32_t randomBefore = random;
        calls().start(c.kind, kPoint);
        EXPECT_EQ(seed, seedBefore);
        EXPECT_EQ(random, randomBefore);
        EXPECT_TRUE(sameDriverState(*before));
        EXPECT_EQ(keep.lastPositions, SceneryState{}.lastPositions);
    }
}

TEST_F(ScenerySounds, KindFiveDrawsOnEveryCallAndPlaysOnceIn1765) {
    // A draw that refuses: the word moves on and nothing plays.
    std::uint32_t refusing = 1;
    while ((nextSeed(refusing) & 0x7FFFFFFFu) % 1765u == 0) ++refusing;
    // The first seed whose next word, without its top bit, is a multiple of 1765. Seed 1 already
    // refuses: its next word 1103527590 leaves 170.
    std::uint32_t passing = 1;
    while ((nextSeed(passing) & 0x7FFFFFFFu) % 1765u != 0) ++passing;

    struct Case {
        const char* name;
        std::uint32_t seed;
        bool listener;
        bool plays;
    };
    for (const Case& c :
         {Case{"refused by the draw", refusing, true, false}, Case{"passed, with no listener", passing, false, false},
          Case{"passed, with the listener", passing, true, true}}) {
        SCOPED_TRACE(c.name);
        // Replacing the state frees the one the driver works on, so the driver is made again
        // before set-up. Group 201 then needs its pitch again, which the new state has not had.
        state = std::make_unique<SoundDriverState>();
        driver = SoundDriver(*state, tables);
        driver.setUp();
        state->groups[201].pitch = 0x4000;
        seed = c.seed;
        setting.listenerPresent = c.listener;
        calls().start(5, kPoint);
        // One step in all three cases: the draw does not depend on whether there is a listener.
        EXPECT_EQ(seed, nextSeed(c.seed));
        bool started = false;
        for (const VoiceRecord& v : state->voices) started = started || v.group == 201;
        EXPECT_EQ(started, c.plays);
    }
}

TEST_F(ScenerySounds, AKeyedKindFollowsItsPointInSixteenths) {
    calls().start(1, kPoint);
    ASSERT_NE(driver.handleWord(1564) & 2u, 0u) << "kind 1 plays on handle 1564";
    EXPECT_EQ(keep.lastPositions[1], (Vec3f{10.0f, -2.0f, 20.0f}));
    const auto voice = driver.voiceOfHandle(1564);
    ASSERT_TRUE(voice.has_value());
    // Only x changes, by 16 sixteenths, so the kept position moves from 10 to 11.
    calls().start(1, {176.0f, -32.0f, 320.0f, 16.0f});
    EXPECT_EQ(keep.lastPositions[1], (Vec3f{11.0f, -2.0f, 20.0f}));
    EXPECT_EQ(driver.voiceOfHandle(1564), voice) << "followed on its voice, not started again";
    int voices = 0;
    for (const VoiceRecord& v : state->voices) voices += v.group == 203 ? 1 : 0;
    EXPECT_EQ(voices, 1);
}

TEST_F(ScenerySounds, StopsMarkTheirFades) {
    // Kind 2 marks handle 1566 whether or not kind 3 plays.
    calls().stop(2);
    EXPECT_EQ(fadeMode(1566), 1u);
    EXPECT_EQ(fadeMode(1565), 0u) << "kind 2's own handle is not keyed";

    // A playing kind is marked; the lower bits stay.
    calls().start(1, kPoint);
    // These bits hold the group, the voice and the two key bits; if they stay, the sound is still
    // keyed on its voice while it fades.
    const std::uint32_t low = driver.handleWord(1564) & 0xFFFFFu;
    calls().stop(1);
    EXPECT_EQ(fadeMode(1564), 1u);
    EXPECT_EQ(driver.handleWord(1564) & 0xFFFFFu, low);

    // Kind 5 has no handle: nothing changes; nor for a kind outside 0 to 5.
    const auto before = std::make_unique<SoundDriverState>(*state);
    calls().stop(5);
    calls().stop(7);
    EXPECT_TRUE(sameDriverState(*before));
}

} // namespace
} // namespace varnel::sim
