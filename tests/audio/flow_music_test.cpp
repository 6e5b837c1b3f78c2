#include "audio/tick_mixer.hpp"
#include "sim/events/fault.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::audio {
namespace {

MusicSettings settings(std::uint8_t stereo) { return MusicSettings{16383, 60000, stereo}; }

TEST(FlowMusic, SettingsFromTheOptions) {
    sim::SoundTables tables = test::driverTables();
    tables.rampLevels[2][12] = 40000;
    tables.streamLevels[0] = 65535;
    tables.stereo = 0;
    const MusicSettings s = streamLevelFromOptions(tables);
    EXPECT_EQ(s.factor, 40000);
    EXPECT_EQ(s.targetVolume, 16383);
    EXPECT_EQ(s.stereo, 0);
    tables.streamLevels[0] = 0x3FFFF; // bits 2 to 17: 0xFFFF, read signed
    EXPECT_EQ(streamLevelFromOptions(tables).targetVolume, -1);
    tables.volumeSteps[2] = 16;
    try {
        streamLevelFromOptions(tables);
        FAIL() << "a step of 16 is refused";
    } catch (const sim::SimFault& fault) {
        EXPECT_STREQ(fault.what(), "sound: a volume setting beyond the table");
    }
}

TEST(FlowMusic, TheRampResumesAfterAStopAndRestartsAfterAPrepare) {
    auto mixer = TickMixer::makeForStream(test::mixerFixture(), settings(1));
    mixer->flowSound(0);
    mixer->flowSound(1);
    // Three ticks from 0 to 16383: 8191, 16382, 16383.
    for (std::int16_t expected : {8191, 16382, 16383}) {
        mixer->runFlowTick();
        EXPECT_EQ(mixer->musicVolume(), expected);
    }
    EXPECT_EQ(mixer->musicLevel(), static_cast<std::int16_t>((60000u * 16383u) >> 16));
    // Stopped, the volume stays; a start carries on from it.
    mixer->flowSound(2);
    mixer->runFlowTick();
    EXPECT_EQ(mixer->musicVolume(), 16383);
    mixer->flowSound(1);
    mixer->runFlowTick();
    EXPECT_EQ(mixer->musicVolume(), 16383);
    // Only a prepare starts the ramp again from 0.
    mixer->flowSound(0);
    EXPECT_EQ(mixer->musicVolume(), 0);
    mixer->runFlowTick();
    EXPECT_EQ(mixer->musicVolume(), 8191);
    EXPECT_EQ(mixer->ticks(), 6u);
}

TEST(FlowMusic, MonoIsHalfTheStereoLevel) {
    auto stereo = TickMixer::makeForStream(test::mixerFixture(), settings(1));
    auto mono = TickMixer::makeForStream(test::mixerFixture(), settings(0));
    for (TickMixer* m : {stereo.get(), mono.get()}) {
        m->flowSound(0);
        m->flowSound(1);
        m->runFlowTick();
    }
    const std::int16_t full = static_cast<std::int16_t>((60000u * 8191u) >> 16);
    EXPECT_EQ(stereo->musicLevel(), full);
    EXPECT_EQ(mono->musicLevel(), full / 2);
}

TEST(FlowMusic, TheReport) {
    auto mixer = TickMixer::makeForStream(test::mixerFixture(), settings(1));
    EXPECT_EQ(mixer->flowSoundReport(), "flow sound: no music event;\n" + mixer->runLine());
    mixer->flowSound(0);
    mixer->runFlowTick();
    mixer->flowSound(1);
    mixer->flowSound(3); // logged, changes nothing
    mixer->runFlowTick();
    mixer->runFlowTick();
    mixer->flowSound(2);
    EXPECT_EQ(mixer->flowSoundReport(),
              "flow sound: prepare at tick 0; start at tick 1; ? at tick 1; stop at tick 3;\n" + mixer->runLine());
    EXPECT_EQ(mixer->musicVolume(), 16382);
}

} // namespace
} // namespace varnel::audio
