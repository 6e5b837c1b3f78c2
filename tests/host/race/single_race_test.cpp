// The one race of a run nobody plays as the flow screens see it.
#include "host/race/single_race.hpp"

#include "host/race/scripted_controls.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::host {
namespace {

TEST(SingleRace, AnswersWithItsStageAndRefusesARetire) {
    RaceStage* stage = reinterpret_cast<RaceStage*>(0x1000); // never dereferenced
    SingleRace races(stage);
    // The calls go through the base class, as a user of PlayerRaces makes them. Neither start nor
    // abandon changes the stage: it stays the one given to the constructor.
    PlayerRaces& asked = races;
    asked.setControlsBlock({});
    asked.setVolumeSteps(0x0F0F, 15);
    asked.start(RaceStart{});
    EXPECT_TRUE(asked.ready());
    EXPECT_TRUE(asked.take().ok);
    EXPECT_EQ(asked.stage(), stage);
    asked.abandon(5);
    EXPECT_EQ(asked.stage(), stage);
    const auto retired = asked.retire();
    ASSERT_FALSE(retired.ok);
    EXPECT_EQ(retired.error, "this run has one race and cannot load another: a retire needs the player's races");
}

TEST(ScriptedRaceControls, AnswerWhatTheRunSetForTheTick) {
    ScriptedRaceControls scripted;
    RaceControls& controls = scripted;
    // There is no answer until `current` is set; from then on controls() gives what was last
    // stored there.
    EXPECT_FALSE(controls.controls().has_value());
    const std::vector<Press> script = {{static_cast<std::uint8_t>(PressButton::Start), 4}};
    // The press begins at tick 4 and still reads 1 at tick 6, but 0 at tick 7, so its last held
    // tick is 4 + 2.
    scripted.current = scriptedControlsAt(script, 6);
    ASSERT_TRUE(controls.controls().has_value());
    EXPECT_EQ(controls.controls()->fields[8], 1);
    scripted.current = scriptedControlsAt(script, 7);
    EXPECT_EQ(controls.controls()->fields[8], 0);
}

} // namespace
} // namespace varnel::host
