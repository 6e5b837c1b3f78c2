/*
 * Checks the function that copies the options' three volume steps into the four-step sound tables.
 * A step is an index into a table of 16, so 0 to 15 pass. A refused call must leave the tables as
 * they were, which the known starting values show.
 */
#include "load/sound_ramp_steps.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(SoundRampSteps, StoresThreeStepsBelowSixteen) {
    sim::SoundTables sound;
    sound.volumeSteps = {1, 2, 3, 9};
    // 0 and 15 are the two ends of the accepted range.
    ASSERT_TRUE(soundRampSteps(sound, {0, 15, 7}).ok);
    EXPECT_EQ(sound.volumeSteps, (std::array<std::uint8_t, 4>{0, 15, 7, 9})) << "ramp 3 is not the options'";
}

TEST(SoundRampSteps, TheFirstStepBeyondTheTableIsNamedAndNothingIsStored) {
    struct Case {
        std::array<std::uint8_t, 3> steps;
        const char* text;
    };
    const Case cases[] = {
        {{16, 0, 0}, "the options' volume setting of ramp 0 is 16, beyond the table of 16 steps"},
        {{3, 255, 16}, "the options' volume setting of ramp 1 is 255, beyond the table of 16 steps"},
        {{15, 15, 20}, "the options' volume setting of ramp 2 is 20, beyond the table of 16 steps"},
        {{16, 0, 20}, "the options' volume setting of ramp 0 is 16, beyond the table of 16 steps"},
    };
    // In the third case ramps 0 and 1 are good and still must not be stored, so one bad step
    // refuses all three.
    for (const Case& c : cases) {
        sim::SoundTables sound;
        sound.volumeSteps = {13, 13, 13, 13};
        const auto refused = soundRampSteps(sound, c.steps);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.error, c.text);
        EXPECT_EQ(sound.volumeSteps, (std::array<std::uint8_t, 4>{13, 13, 13, 13}));
    }
}

} // namespace
} // namespace varnel::host
