// The player's race screen with the pause beside it, over the test race: the
// Start mask, Escape, the pause's answers as the race's pause input, the
// race's end words and the career's distance; and the replay screen's
// first picture.
#include "flow/race_screens.hpp"

#include "flow_fakes.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/single_race.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/sim_fault.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using testing::FakePause;
using testing::FakeRaces;

// Notes each stepped tick's pause input.
class PauseInputs final : public TickObserver {
public:
    void observe(const TickResult& result) override { inputs.push_back(result.pauseInput); }
    void close() override {}
    std::vector<sim::PauseInput> inputs;
};

constexpr std::size_t kStart = 8;
constexpr std::size_t kEscape = 11;

ControlState withFields(std::initializer_list<std::size_t> fields) {
    ControlState c = ControlState::neutral();
    for (const std::size_t f : fields) c.fields[f] = 1;
    return c;
}

struct Rig {
    FakeRaces races;
    ScriptedRaceControls controls;
    FakePause pause;
    std::string failure;
    PauseInputs inputs;
    std::uint32_t random = 1;
    std::uint64_t flowTick = 0;
    std::unique_ptr<PlayerRaceFlowScreen> screen;

    // The race is past its flyover, in its running phase, where Start may pause it.
    explicit Rig(bool quiet = true) {
        EXPECT_TRUE(races.take().ok);
        races.stage()->attach(&inputs);
        screen = std::make_unique<PlayerRaceFlowScreen>(races, controls, &failure, pause, quiet);
        sim::RaceState& s = state();
        s.hub[sim::hub::phase] = 2;
        s.hub[sim::hub::askedPhase] = 2;
        s.hub[sim::hub::countdown] = 0;
    }
    sim::RaceState& state() { return races.stage()->session().state(); }
    bool keysLast = false;
    std::uint8_t tick(const std::optional<ControlState>& c) {
        controls.current = c;
        flow::ScreenContext context{&random, 9, flowTick++, nullptr, keysLast};
        return screen->tick(FlowTickInput{}, context);
    }
    // Ticks with neutral controls until the race pauses; false when it does not within `most`.
    bool tickUntilPaused(int most) {
        for (int i = 0; i < most && !screen->paused(); ++i) tick(ControlState::neutral());
        return screen->paused();
    }
};

// The race's Start is masked from the race's begin until it has been let go
// once; Escape pauses at once, mask or not; a held Escape pauses once.
TEST(PlayerRaceFlowScreen, TheChoosingStartIsMaskedUntilReleasedAndEscapePausesAtOnce) {
    struct Case {
        const char* name;
        std::vector<ControlState> script; // one a tick, then neutral controls
        bool pausedWithin;                // the race has paused by the script's end + 3 ticks
    };
    const ControlState start = withFields({kStart});
    const ControlState esc = withFields({kEscape});
    const ControlState heldAndEsc = withFields({kStart, kEscape});
    const ControlState none = ControlState::neutral();
    const Case cases[] = {
        {"Start held from the begin", std::vector<ControlState>(40, start), false},
        {"Start let go, then pressed", {start, start, none, start, start}, true},
        {"Escape while Start is still held", {start, heldAndEsc, start, start}, true},
        {"Escape alone", {none, esc}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        for (const ControlState& controls : c.script) ASSERT_EQ(rig.tick(controls), 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(rig.tick(none), 0);
        EXPECT_EQ(rig.screen->paused(), c.pausedWithin);
        EXPECT_EQ(rig.pause.opened, c.pausedWithin ? 1 : 0) << "the pause opens when the race pauses";
        EXPECT_EQ(rig.pause.entered, 1);
        EXPECT_EQ(rig.pause.soundTicks, rig.pause.soundTicksEnded);
        EXPECT_TRUE(rig.failure.empty()) << rig.failure;
    }
}

// While paused the pause sees the tick's controls and the race's facts, the
// race gets the pause's answer as its pause input, and the picture carries
// the pause's layer. A music word that is no track plays no music, is said
// once, and the race goes on.
TEST(PlayerRaceFlowScreen, ThePausesAnswersBecomeTheRacesPauseInput) {
    struct Case {
        const char* name;
        RacePauseResult answer;
        sim::PauseInput input;
        const char* said; // the start of what standard error gets, or ""
    };
    const Case cases[] = {
        {"nothing", {0, 0, -1}, sim::PauseInput::of(0), ""},
        {"continue with a track", {1, 0, 5}, sim::PauseInput::of(1, 5), ""},
        {"continue without music", {1, 0, -1}, sim::PauseInput::of(1, -1), ""},
        {"continue with a word past the tracks",
         {1, 0, 14},
         sim::PauseInput::of(1, -1),
         "menus: the pause's sound page left the music word 14, which is no track of the game (-1 to 13): the race "
         "goes on without music\n"},
        {"continue with a word before the tracks",
         {1, 0, -5},
         sim::PauseInput::of(1, -1),
         "menus: the pause's sound page left the music word -5,"},
        {"retry", {1, 2, -1}, sim::PauseInput::of(2), ""},
        {"quit", {1, 4, -1}, sim::PauseInput::of(3), ""},
        {"a page not ported", {2, 0, -1}, sim::PauseInput::of(2), "pause: the game's pause reached a part"},
        {"the pause's request", {3, 16, -1}, sim::PauseInput::of(4), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        // Played with the keyboard: the pause's help lines name its keys.
        rig.keysLast = true;
        rig.tick(ControlState::neutral());
        rig.tick(withFields({kEscape}));
        ASSERT_TRUE(rig.tickUntilPaused(10));
        rig.state().hub[152] = 1234;
        rig.state().hub[154] = 99;
        for (int twice = 0; twice < 2; ++twice) rig.pause.answers.push_back(c.answer);
        const ControlState seen = withFields({3, kEscape});
        ::testing::internal::CaptureStderr();
        const std::size_t before = rig.inputs.inputs.size();
        // The second answer comes while still paused, or after the race has
        // paused again; a race that ends is not ticked again.
        if (rig.tick(seen) == 0 && (rig.screen->paused() || rig.tickUntilPaused(10))) rig.tick(seen);
        const std::string said = ::testing::internal::GetCapturedStderr();
        ASSERT_GT(rig.inputs.inputs.size(), before);
        EXPECT_EQ(rig.inputs.inputs[before], c.input);
        EXPECT_TRUE(said.starts_with(c.said)) << said;
        if (*c.said != 0) {
            EXPECT_EQ(said.find(c.said, 1), std::string::npos) << "said once: " << said;
        }
        EXPECT_TRUE(rig.failure.empty()) << rig.failure;
        const FakePause::Step& step = rig.pause.steps.at(before);
        EXPECT_TRUE(step.paused);
        EXPECT_EQ(step.controls, seen) << "the pause sees the tick's controls";
        const PauseFacts& facts = rig.pause.facts.at(0);
        EXPECT_EQ(facts.first, static_cast<std::int32_t>(rig.state().hub[0]));
        EXPECT_EQ(facts.block.words[9], 1234u);
        EXPECT_EQ(facts.block.words[11], 99u);
        EXPECT_EQ(facts.block.words[1], 4u) << "one more than the place of the last lap time";
        EXPECT_TRUE(facts.keysLast) << "the keyboard's use reaches the pause";
        if (rig.screen->paused()) {
            const RacePicture picture = rig.screen->picture(LeadIn{});
            ASSERT_NE(picture.overlay, nullptr) << "the pause's layer over the race";
            EXPECT_EQ(picture.overlay->trace, rig.pause.picture.trace);
        }
    }
}

TEST(PlayerRaceFlowScreen, ThePausesFactsCountTheLapTimes) {
    sim::RaceState state{};
    EXPECT_EQ(pauseRaceFacts(state).block.words[1], 1u) << "no lap time";
    state.hub[6] = 6;
    state.hub[1] = 11;
    state.hub[50] = 50;
    state.hub[152 + 63] = 7;
    const PauseFacts facts = pauseRaceFacts(state);
    EXPECT_EQ(facts.second, 50);
    EXPECT_EQ(facts.block.words[0], 6u);
    EXPECT_EQ(facts.block.words[1], 65u);
    EXPECT_EQ(facts.block.words[3], 11u);
    EXPECT_EQ(facts.block.words[72], 7u);
    EXPECT_EQ(facts.block.words[73], 0u);
}

// The race's end word picks the exit word; a race run again is relaunched
// with the record's option bytes; a finished race adds its distance to the
// career, but the two-player race never does.
TEST(PlayerRaceFlowScreen, TheRacesEndWordsGiveTheExitWordsAndTheDistance) {
    struct Case {
        const char* name;
        std::int32_t endWord;
        std::uint32_t mode;
        std::uint8_t exit;
        bool relaunched;
        bool distance;
    };
    const Case cases[] = {
        {"finished first", 0x20003, 0, 4, false, true},
        {"finished", 0x20002, 0, 4, false, true},
        {"run again", 0x20000, 0, 5, true, true},
        {"left", 0x50001, 0, 6, false, true},
        {"the two-player race", 0x20003, 6, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        career::CareerRecord record{};
        rig.screen->setRecord(&record);
        ASSERT_EQ(rig.tick(ControlState::neutral()), 0);
        sim::RaceState& state = rig.state();
        state.hub[sim::hub::modeWord] = c.mode;
        sim::carRef(state, state.hub[sim::hub::playerCars]).distance = 200000;
        state.endReason = c.endWord;
        state.endFlag = 1;
        EXPECT_EQ(rig.tick(ControlState::neutral()), 1);
        EXPECT_EQ(rig.screen->exitWord(), c.exit);
        EXPECT_EQ(rig.races.abandoned, (std::vector<std::uint8_t>{c.exit}));
        EXPECT_EQ(rig.races.retires, c.relaunched ? 1 : 0);
        EXPECT_EQ(rig.races.volumes.size(), c.relaunched ? 1u : 0u) << "the record's option bytes";
        EXPECT_EQ(record.distance, c.distance ? 1242u : 0u);
        EXPECT_TRUE(rig.races.stage()->closed());
        EXPECT_EQ(rig.pause.detached, 1);
    }

    Rig refused;
    refused.races.retireFailure = "the music word 14 is no track of the game (-1 none, 0 to 13)";
    refused.tick(ControlState::neutral());
    refused.state().endReason = 0x20000;
    refused.state().endFlag = 1;
    EXPECT_EQ(refused.tick(ControlState::neutral()), 1);
    EXPECT_EQ(refused.screen->exitWord(), 6);
    EXPECT_EQ(refused.failure,
              "the race cannot be restarted: the music word 14 is no track of the game (-1 none, 0 to 13)");
}

// Before its first tick the replay's picture is the empty facts; a race
// that offers no replay ends the replay screen with the flow's failure.
TEST(ReplayFlowScreen, TheFirstPictureIsEmptyAndARaceWithoutAReplayEndsIt) {
    FakeRaces races;
    ASSERT_TRUE(races.take().ok);
    ScriptedRaceControls controls;
    std::string failure;
    ReplayFlowScreen replay(races, controls, &failure);
    const RacePicture first = replay.picture(LeadIn{});
    EXPECT_EQ(first.earlier, first.later);
    EXPECT_NE(first.earlier, &races.stage()->session().currentFrame());
    EXPECT_EQ(*first.earlier, sim::FrameFacts{});
    EXPECT_EQ(first.overlay, nullptr);
    std::uint32_t random = 1;
    flow::ScreenContext context{&random, 4, 0, nullptr};
    EXPECT_EQ(replay.tick(FlowTickInput{}, context), 1);
    EXPECT_EQ(replay.exitWord(), 7);
    EXPECT_EQ(failure, "the replay ended: the replay is not offered for this race");
}

} // namespace
} // namespace varnel::host
