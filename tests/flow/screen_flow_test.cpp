/*
 * Tests which screen the flow enters next, using scripted screens that end with chosen words. The
 * screens share one queue of words and one log: the flow ticks the current screen, which logs what
 * it was shown and takes the next word, and the flow picks the next kind from that word. Only the
 * kinds handed to the rig have a screen, so fallbacks are tested by leaving kinds out. Later tests
 * cover the tick count, a start press held back after a demo, and the lead-in that ticks the flow
 * itself.
 */
#include "flow/screen_flow.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::flow {
namespace {

using K = host::ScreenKind;
using host::FlowTickInput;

// A screen that ends on every tick with the next word of a shared script
// (or goes on while the script says 255), writing down what it saw.
struct Seen {
    K kind;
    std::uint8_t start;
    // The word the context carried into the tick, so it tells how the screen was entered, not how
    // it ends.
    std::uint8_t lastExitWord;
    std::uint64_t flowTick;
    bool keys;
};

class ScriptedScreen final : public Screen {
public:
    ScriptedScreen(K kind, std::deque<std::uint8_t>& words, std::vector<Seen>& seen)
        : kind_(kind), words_(words), seen_(seen) {}
    std::uint8_t tick(const FlowTickInput& input, ScreenContext& context) override {
        // Logged before the script is consulted, so a tick is recorded even when no word is left.
        seen_.push_back({kind_, input.start, context.lastExitWord, context.flowTick, context.keysLast});
        EXPECT_NE(context.randomState, nullptr);
        EXPECT_NE(context.cameraCarry, nullptr);
        // With the script used up the screen goes on and keeps its last exit word.
        if (words_.empty()) return 0;
        word_ = words_.front();
        words_.pop_front();
        // 255 is no exit word here: it returns 0 and the flow stays. Any other word, 0 included,
        // ends the screen, and the flow then fetches it through exitWord.
        return word_ == 255 ? 0 : 1;
    }
    std::uint8_t exitWord() override { return word_; }

private:
    K kind_;
    // The queue and the log are references into the rig, so one script runs on across changes of
    // screen.
    std::deque<std::uint8_t>& words_;
    std::vector<Seen>& seen_;
    std::uint8_t word_ = 0;
};

// Owns the script, the log, the screens and the flow. The queue and log are declared before the
// screens that refer to them, and the flow last, so each is destroyed before what it points to.
struct Flow {
    explicit Flow(std::initializer_list<K> present) {
        // Kinds that are not listed stay null, which is how the flow learns that they have no
        // screen.
        std::array<Screen*, host::kScreenKinds> pointers{};
        for (const K kind : present) {
            screens.push_back(std::make_unique<ScriptedScreen>(kind, words, seen));
            pointers[static_cast<std::size_t>(kind)] = screens.back().get();
        }
        flow = std::make_unique<ScreenFlow>(pointers, 0x1234u);
    }
    // Ticks through the words; the kinds entered, in order.
    std::vector<K> run(std::initializer_list<std::uint8_t> script, std::uint8_t start = 0) {
        // Replaces any words left over, but the flow keeps its kind and tick count, so a second
        // run continues from where the first stopped.
        words.assign(script.begin(), script.end());
        std::vector<K> kinds;
        while (!words.empty()) {
            const std::uint64_t before = flow->tickCount;
            flow->tick(FlowTickInput{start != 0});
            // A kind without a screen neither counts the tick nor takes a word, so without this
            // break the loop would never end.
            if (flow->tickCount == before) break; // resting
            // Recorded after the tick, so the list holds where each word led and the logo the flow
            // starts at is missing from it.
            kinds.push_back(flow->kind);
        }
        return kinds;
    }
    std::deque<std::uint8_t> words;
    std::vector<Seen> seen;
    std::vector<std::unique_ptr<ScriptedScreen>> screens;
    std::unique_ptr<ScreenFlow> flow;
};

const std::initializer_list<K> kWhole{K::logo, K::title,  K::loadingWait, K::demo,   K::cinematic,  K::results,
                                      K::race, K::replay, K::menus,       K::ending, K::musicPlayer};
// The same kinds without the cinematic, so the logo leads straight to the title and scripts need
// one word less to get there.
const std::initializer_list<K> kNoCinematic{K::logo, K::title,  K::loadingWait, K::demo,   K::results,
                                            K::race, K::replay, K::menus,       K::ending, K::musicPlayer};

TEST(ScreenFlow, TransitionTable) {
    struct Case {
        const char* name;
        std::initializer_list<K> present;
        std::initializer_list<std::uint8_t> words;
        std::vector<K> kinds;
        // Not always the last word of the script: a title time-out 3 that finds no cinematic is
        // stored as 2.
        std::uint8_t lastExitWord;
    };
    // A row reads as one word for each kind entered. In the race's chain, 0 leaves the logo for
    // the title, 1 enters the menus, 9 the loading wait, 0 the race, 4 the results, 7 the replay,
    // 7 the results again and 0 the menus. The wait's word depends on what was being loaded: 0
    // leads to the demo after a title time-out but to the race after the menus' 9, and 8 goes back
    // to the title or to the menus. Rows that rest carry a spare word, which must stay unused.
    const Case cases[] = {
        {"logo to cinematic to title", kWhole, {0, 0}, {K::cinematic, K::title}, 0},
        {"logo to title without a cinematic", kNoCinematic, {0}, {K::title}, 0},
        {"a cinematic that cannot be loaded: logo to title", kWhole, {1}, {K::title}, 1},
        {"title time-out 3 loads the cinematic", kWhole, {0, 0, 3}, {K::cinematic, K::title, K::loadingWait}, 3},
        {"title time-out 3 without a cinematic loads a demo", kNoCinematic, {0, 3}, {K::title, K::loadingWait}, 2},
        {"the wait then the cinematic, then the title",
         kWhole,
         {0, 0, 3, 3, 0},
         {K::cinematic, K::title, K::loadingWait, K::cinematic, K::title},
         0},
        {"the demo's wait then the demo, then the title",
         kNoCinematic,
         {0, 2, 0, 0},
         {K::title, K::loadingWait, K::demo, K::title},
         0},
        {"a failed demo load goes back to the title", kNoCinematic, {0, 2, 8}, {K::title, K::loadingWait, K::title}, 8},
        {"start at the title enters the menus", kNoCinematic, {0, 1}, {K::title, K::menus}, 1},
        {"start without menus goes to the race and rests there",
         {K::logo, K::title},
         {0, 1, 0},
         {K::title, K::race},
         1},
        {"no demo: a time-out 2 rests at the race", {K::logo, K::title}, {0, 2, 0}, {K::title, K::race}, 2},
        {"any kind without a screen rests, not only the race",
         {K::logo, K::title, K::race},
         {0, 1, 6, 0},
         {K::title, K::race, K::menus},
         6},
        {"no demo: a time-out 3 goes to the cinematic",
         {K::logo, K::title, K::cinematic},
         {0, 0, 3},
         {K::cinematic, K::title, K::cinematic},
         3},
        {"no demo and no cinematic: a time-out 3 stays at the title",
         {K::logo, K::title},
         {0, 3, 3},
         {K::title, K::title, K::title},
         2},
        {"the race's chain",
         kNoCinematic,
         {0, 1, 9, 0, 4, 7, 7, 0},
         {K::title, K::menus, K::loadingWait, K::race, K::results, K::replay, K::results, K::menus},
         0},
        {"a race loaded again",
         kNoCinematic,
         {0, 1, 9, 0, 5, 0, 6},
         {K::title, K::menus, K::loadingWait, K::race, K::loadingWait, K::race, K::menus},
         6},
        {"results give a further race",
         kNoCinematic,
         {0, 1, 9, 0, 4, 5, 0},
         {K::title, K::menus, K::loadingWait, K::race, K::results, K::loadingWait, K::race},
         0},
        {"a failed race load goes back to the menus",
         kNoCinematic,
         {0, 1, 9, 8},
         {K::title, K::menus, K::loadingWait, K::menus},
         8},
        {"the menus back to the title", kNoCinematic, {0, 1, 8}, {K::title, K::menus, K::title}, 8},
        {"the ending stores 10", kNoCinematic, {0, 1, 10, 0}, {K::title, K::menus, K::ending, K::menus}, 10},
        {"the music player stores 12", kNoCinematic, {0, 1, 12, 0}, {K::title, K::menus, K::musicPlayer, K::menus}, 12},
        {"12 without a music player enters the menus anew",
         {K::logo, K::title, K::race, K::menus},
         {0, 1, 12},
         {K::title, K::menus, K::menus},
         12},
        {"any other menus word enters the menus anew", kNoCinematic, {0, 1, 11}, {K::title, K::menus, K::menus}, 11},
        {"the race's other ends go to the menus",
         kNoCinematic,
         {0, 1, 9, 0, 6},
         {K::title, K::menus, K::loadingWait, K::race, K::menus},
         6},
        {"without results a finished race goes to the menus",
         {K::logo, K::title, K::race, K::menus, K::loadingWait, K::demo},
         {0, 1, 9, 0, 4},
         {K::title, K::menus, K::loadingWait, K::race, K::menus},
         4},
        {"without a replay the offer goes to the menus",
         {K::logo, K::title, K::race, K::menus, K::loadingWait, K::demo, K::results},
         {0, 1, 9, 0, 4, 7},
         {K::title, K::menus, K::loadingWait, K::race, K::results, K::menus},
         7},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so that no kind, word or count carries over from the row before.
        Flow f(c.present);
        EXPECT_EQ(f.run(c.words), c.kinds) << c.name;
        EXPECT_EQ(f.flow->lastExitWord, c.lastExitWord) << c.name;
    }
}

TEST(ScreenFlow, EachScreenSeesTheWordItWasEnteredWithAndTheTickCount) {
    Flow f(kNoCinematic);
    // The logo stays for tick 0 and ends on tick 1, the title stays for tick 2 and times out with
    // 3 on tick 3, and the loading wait takes tick 4.
    f.run({255, 0, 255, 3, 0});
    // Ticks count whether or not a screen ends; the first tick is 0.
    ASSERT_EQ(f.seen.size(), 5u);
    EXPECT_EQ(f.seen[0].kind, K::logo);
    EXPECT_EQ(f.seen[0].flowTick, 0u);
    EXPECT_EQ(f.seen[1].flowTick, 1u);
    EXPECT_EQ(f.seen[2].kind, K::title);
    EXPECT_EQ(f.seen[3].flowTick, 3u);
    EXPECT_EQ(f.seen[4].kind, K::loadingWait);
    // The title ended with 3, but without a cinematic the flow stores 2, and that is what the wait
    // sees.
    EXPECT_EQ(f.seen[4].lastExitWord, 2);
    EXPECT_EQ(f.flow->tickCount, 5u);
    // The scripted screens draw no random numbers, so the seed must come through unchanged.
    EXPECT_EQ(f.flow->randomState, 0x1234u);
    EXPECT_FALSE(f.seen[4].keys);
    // A tick whose last press came from the keyboard says so to its screen.
    FlowTickInput keys;
    keys.keysLast = true;
    // 255 keeps the screen in place, so this tick adds exactly one entry to the log.
    f.words.assign({255});
    f.flow->tick(keys);
    ASSERT_EQ(f.seen.size(), 6u);
    EXPECT_TRUE(f.seen[5].keys);
}

// A demo ended by start hands over to a title that sees no start until the
// press was let go; a demo that ends by itself hands nothing on.
TEST(ScreenFlow, TheStartThatEndedTheDemoIsHeldBack) {
    Flow f(kNoCinematic);
    f.run({0, 2, 0}); // logo, title, the demo's wait: at the demo
    ASSERT_EQ(f.flow->kind, K::demo);
    // The 1 ends the demo; the four 255s keep the title running while start is held, released and
    // pressed again.
    f.words.assign({1, 255, 255, 255, 255});
    f.flow->tick(FlowTickInput{true}); // the demo ends on a held start
    EXPECT_EQ(f.flow->kind, K::title);
    EXPECT_TRUE(f.flow->holdStart());
    // Emptied here so that entry 0 is the title's first tick.
    f.seen.clear();
    f.flow->tick(FlowTickInput{true});
    f.flow->tick(FlowTickInput{true});
    f.flow->tick(FlowTickInput{false}); // released: this tick sees 0 too
    f.flow->tick(FlowTickInput{true});  // a new press is seen
    ASSERT_EQ(f.seen.size(), 4u);
    EXPECT_EQ(f.seen[0].start, 0);
    EXPECT_EQ(f.seen[1].start, 0);
    EXPECT_EQ(f.seen[2].start, 0);
    EXPECT_EQ(f.seen[3].start, 1);
    EXPECT_FALSE(f.flow->holdStart());

    Flow g(kNoCinematic);
    g.run({0, 2, 0});
    // The demo ends with 0 instead of 1 while start is down just as before, so it is the demo's
    // word and not the button alone that sets the hold.
    g.words.assign({0, 255});
    g.flow->tick(FlowTickInput{true}); // ends by itself with start down
    EXPECT_FALSE(g.flow->holdStart());
    g.seen.clear();
    g.flow->tick(FlowTickInput{true});
    ASSERT_EQ(g.seen.size(), 1u);
    // With nothing held back, the title sees the start that is still down on its very first tick.
    EXPECT_EQ(g.seen[0].start, 1);
}

// The lead-in ticks the flow through the loop's interface: its automatic
// start press is let go at each change of screen, and race ticks count only
// at a race kind that has its screen.
TEST(ScreenFlow, TheLeadInTicksItThroughTheLoopsInterface) {
    // Without menus the title's word 1 leads to the race, so two words are enough to reach it.
    Flow f({K::logo, K::title, K::race});
    EXPECT_EQ(f.flow->raceScreen, f.flow->screen(K::race));
    host::LeadIn leadIn;
    leadIn.flow = f.flow.get();
    leadIn.pressStartAt = 0;
    // Tick 0 ends the logo, tick 1 ends the title, and the two 255s keep the race running for
    // ticks 2 and 3.
    f.words.assign({0, 1, 255, 255});
    for (int i = 0; i < 4; ++i) leadIn.tick(std::nullopt);
    ASSERT_EQ(f.seen.size(), 4u);
    EXPECT_EQ(f.seen[0].kind, K::logo);
    EXPECT_EQ(f.seen[0].start, 1);
    EXPECT_EQ(f.seen[1].kind, K::title);
    // The press that the logo saw is let go at the change to the title; the race then sees start
    // down again.
    EXPECT_EQ(f.seen[1].start, 0);
    EXPECT_EQ(f.seen[2].kind, K::race);
    EXPECT_EQ(f.seen[2].start, 1);
    EXPECT_EQ(f.flow->tickCount, 4u);
    // Of the four ticks only the last two ran at the race.
    EXPECT_EQ(leadIn.raceTicks(), 2u);

    // A flow given no race screen exposes a null one, which is how a race kind that merely rests
    // can be told from one that runs.
    Flow resting({K::logo, K::title});
    EXPECT_EQ(resting.flow->raceScreen, nullptr);
}

// The names are C strings, so they are compared by their characters and not by their pointers.
TEST(ScreenFlow, SummaryNames) {
    EXPECT_STREQ(summaryName(K::logo), "the logo");
    EXPECT_STREQ(summaryName(K::loadingWait), "the loading wait");
    EXPECT_STREQ(summaryName(K::musicPlayer), "the music player");
}

} // namespace
} // namespace varnel::flow
