/*
 * Drives the menus' sound object through its public steps and checks what they leave in the
 * driver's state, in the tick's list of sound commands and in the mixer. Each test builds its own
 * object from the fixture, so nothing carries over from one test to the next. Inside a test things
 * add up: commands collect while no tick ends, and the first failure is kept and blocks the steps
 * after it. A test therefore calls setUp after an expected failure before it looks for normal
 * answers again. Several tests close on an empty failure text, which shows that the steps before
 * it really ran.
 */
#include "host/menu_sound/menu_sound_fixture.hpp"

#include "audio/sample_ring.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace varnel::host {
namespace {

// Copies the commands of one type out of the tick's mixed list and keeps their order. An empty
// result means the tick holds none of that type.
template <class T> std::vector<T> commandsOf(const sim::Events& events) {
    std::vector<T> found;
    for (const sim::SoundCommand& command : events.sounds)
        if (const T* c = std::get_if<T>(&command)) found.push_back(*c);
    return found;
}

TEST(MenuSound, AKeptFailureSilencesEveryStepUntilTheNextSetUp) {
    auto sound = fixtureMenuSound();
    EXPECT_EQ(sound->firstFailure(), "");
    EXPECT_EQ(sound->musicQuery(), -1);
    sound->startMusic(2, 0);
    EXPECT_EQ(sound->musicQuery(), 2);
    EXPECT_EQ(sound->rampLevel(1), 16383);

    // Group 1387 lies outside the groups the state holds. The kept text names the step first and
    // the cause after it.
    sound->cue(1387, 100, 0);
    EXPECT_EQ(sound->firstFailure(), "a cue: sound: a group outside what the state holds");
    // Queries answer their defaults.
    EXPECT_EQ(sound->musicQuery(), -1);
    EXPECT_EQ(sound->musicReady(), 1);
    EXPECT_EQ(sound->rampLevel(1), 0);
    EXPECT_EQ(sound->optionLevel(4), 0);
    EXPECT_EQ(sound->levelTableWord(0, 12), 0);
    EXPECT_EQ(sound->startSound(20, 100, 0), 0);
    EXPECT_EQ(sound->playingQuery(), 0);
    EXPECT_FALSE(sound->applyBankGroups(909));
    // A second failure keeps the first text.
    sound->setReverbDepth(2, 0, 0, -1);
    EXPECT_EQ(sound->firstFailure(), "a cue: sound: a group outside what the state holds");
    // The tick still renders, silently, with nothing of the failed tick.
    const auto ticks = sound->mixer().ticks();
    // Mixing may run on another thread, so the tick count is read only after waitTick.
    sound->endTick();
    sound->waitTick();
    EXPECT_EQ(sound->mixer().ticks(), ticks + 1);
    EXPECT_TRUE(sound->tickEvents().sounds.empty());

    sound->setUp();
    EXPECT_EQ(sound->firstFailure(), "");
    EXPECT_EQ(sound->musicQuery(), -1) << "a fresh driver";
    EXPECT_EQ(sound->rampLevel(1), 16383);
}

TEST(MenuSound, Banks) {
    auto sound = fixtureMenuSound();
    sound->loadBank(123);
    EXPECT_EQ(sound->firstFailure(), "a bank's load: the bank 123 was not given to the menus' sound");
    // Clears the kept failure, so the false below comes from the absent bank and not from a
    // silenced object. The empty text after it shows that applyBankGroups refuses an unknown bank
    // without failing, where loadBank fails.
    sound->setUp();
    EXPECT_FALSE(sound->applyBankGroups(123));
    EXPECT_EQ(sound->firstFailure(), "");
    EXPECT_TRUE(sound->applyBankGroups(931));
    EXPECT_EQ(sound->state().groups[12].level, 92);

    // Group 1387 in the third record: the first two stay copied.
    sound->loadBank(950);
    EXPECT_EQ(sound->state().groups[5].level, 95);
    EXPECT_EQ(sound->state().groups[6].level, 96);
    EXPECT_EQ(sound->firstFailure(), "a bank's load: a bank's sound number is past the table of groups");
}

TEST(MenuSound, BankGroupsAreReleasedByTheirKey) {
    auto sound = fixtureMenuSound();
    sound->loadBankGroup(909, 7);
    sound->loadBankGroup(931, 7);
    sound->loadBankGroup(123, 8); // fails: not recorded under the key
    EXPECT_EQ(sound->state().groups[10].level, 90);
    EXPECT_EQ(sound->state().groups[12].level, 92);
    // Starts over because the failed load of bank 123 would block the loads and releases below.
    sound->setUp();
    sound->loadBankGroup(909, 7);
    sound->loadBankGroup(931, 7);
    sound->releaseBankGroup(3);
    EXPECT_EQ(sound->state().groups[10].level, 90) << "an absent key does nothing";
    sound->releaseBankGroup(7);
    EXPECT_EQ(sound->state().groups[10].level, 128) << "restored from the tables";
    EXPECT_EQ(sound->state().groups[12].level, 128);
    // Loads the bank again without a key. Had the first release left key 7 in place, the second
    // one would put group 10 back to 128 instead of leaving 90.
    sound->loadBank(909);
    sound->releaseBankGroup(7);
    EXPECT_EQ(sound->state().groups[10].level, 90) << "the key was forgotten";
    EXPECT_EQ(sound->firstFailure(), "");
}

TEST(MenuSound, MusicPairAndMusicSteps) {
    auto sound = fixtureMenuSound();
    sound->startMusic(3, 1);
    auto prepares = commandsOf<sim::PrepareMusic>(sound->tickEvents());
    ASSERT_EQ(prepares.size(), 1u);
    EXPECT_EQ(prepares[0].startNow, 0);
    EXPECT_EQ(sound->musicReady(), 0) << "the first half is being loaded";
    sound->setMusicPair(-1);
    // Pair -1 leaves two neighbouring halves, 2 * -1 = -2 in the first slot and -2 + 1 = -1 in the
    // second.
    EXPECT_EQ(sound->state().streams.slots[0].halfByte, -2);
    EXPECT_EQ(sound->state().streams.slots[1].halfByte, -1);
    const auto pairs = commandsOf<sim::SelectMusicPair>(sound->tickEvents());
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(static_cast<std::int32_t>(pairs[0].pair), -1);
    sound->musicGo();
    EXPECT_EQ(commandsOf<sim::StartMusic>(sound->tickEvents()).size(), 1u);
    // A second start while the pair plays makes no stop.
    sound->startMusic(4, 0);
    EXPECT_TRUE(commandsOf<sim::StopMusic>(sound->tickEvents()).empty());
    // No tick has ended since the first start, so the list still holds its command: one prepare
    // for stream 3 and one for stream 4.
    EXPECT_EQ(commandsOf<sim::PrepareMusic>(sound->tickEvents()).size(), 2u);
    sound->setMusicPair(1); // stream 4 has two blocks: no pair to select
    // The one command is still the earlier selection of pair -1.
    EXPECT_EQ(commandsOf<sim::SelectMusicPair>(sound->tickEvents()).size(), 1u);
    sound->stopMusic();
    EXPECT_EQ(commandsOf<sim::StopMusic>(sound->tickEvents()).size(), 1u);
    EXPECT_EQ(sound->musicQuery(), -1);
    EXPECT_EQ(sound->musicReady(), 1);
    // The streams are open already: a second set-up of them does nothing.
    sound->setUpStreams();
    EXPECT_EQ(sound->firstFailure(), "");
}

TEST(MenuSound, StartSound) {
    sim::SoundTables tables = test::driverTables();
    // Makes entry 15 the last of the table. The single clip lands there, and sound 8015 plays it.
    tables.sounds.resize(16, sim::SoundEntry{0, 0, 0, 0, 0});
    auto sound = fixtureMenuSound(std::move(tables));
    std::vector<audio::DjClip> clips{{4096, 5000}};
    sound->setDjClips(clips);
    EXPECT_EQ(sound->tables().sounds[15].clipWord, 4096);
    // The clip's length of 5000 is stored as 3, the same count the play command below carries as
    // its sectors.
    EXPECT_EQ(sound->tables().sounds[15].clipLength, 3);
    // Both starts are turned down without a command or a queued request. Neither is a failure,
    // since a kept one would make the later start of 8015 answer 0 too.
    EXPECT_EQ(sound->startSound(8000, 65535, 1), 0);
    EXPECT_EQ(sound->startSound(300, 65535, 1), 0);
    EXPECT_TRUE(sound->tickEvents().sounds.empty());
    EXPECT_EQ(sound->state().requestHead, 0);
    EXPECT_EQ(sound->startSound(8015, 65535, 1), 1);
    const auto ranges = commandsOf<sim::PlayRange>(sound->tickEvents());
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].slot, 2u);
    EXPECT_EQ(ranges[0].address, 4096u);
    EXPECT_EQ(ranges[0].sectors, 3u);
    EXPECT_EQ(sound->playingQuery(), 1);
    EXPECT_EQ(sound->startSound(20, 40000, 1), 1);
    EXPECT_NE(sound->state().gameHandleWord & 2u, 0u);
    sound->resetRequests();
    EXPECT_EQ(sound->state().gameHandleWord & 2u, 0u);
    EXPECT_EQ(sound->state().currentSound, -1);
    // 8016 - 8000 = 16 is one past the last entry, 15. This is a failure, unlike the two quiet
    // refusals above.
    EXPECT_EQ(sound->startSound(8016, 1, 1), 0);
    EXPECT_EQ(sound->firstFailure(),
              "a sound start: sound: an entry of the table of sounds outside what the state holds");
}

TEST(MenuSound, ADjPackageBeyondTheTableSilencesTheSound) {
    auto sound = fixtureMenuSound();
    // The same kind of clip list as in StartSound, but without the resize to 16 entries there is
    // no room for even one clip.
    std::vector<audio::DjClip> clips{{0, 256}};
    sound->setDjClips(clips);
    EXPECT_EQ(sound->firstFailure(), "the DJ's clips: a DJ clip past the table of sounds");
}

TEST(MenuSound, CuesDrawFromTheFrameWordOnly) {
    sim::SoundTables tables = test::driverTables();
    tables.groups[4].pitchSpread = 3;
    auto sound = fixtureMenuSound(std::move(tables));
    sound->cue(4, 1000, 0);
    // With a spread of 3, a draw of 0 puts the note 36 below 0x3C00: 15360 - 36 = 15324.
    EXPECT_EQ(sound->state().voices[0].noteWord, 0x3C00 - 36) << "no frame: a draw of 0";
    std::uint32_t word = 77;
    std::uint32_t expected = 77;
    // Moves the copy on by one draw. The cue must leave the frame's word at the same value, so it
    // draws exactly once and from that word.
    sim::drawRandom(expected);
    sound->randomWord = &word;
    sound->cue(4, 1000, 0);
    EXPECT_EQ(word, expected);
    // The word is a local declared after the sound and goes away before it, so the pointer is
    // dropped first.
    sound->randomWord = nullptr;
}

TEST(MenuSound, TheVoicePairUsesTheMenusHandles) {
    auto sound = fixtureMenuSound();
    sound->startVoicePair(2, 3, 40000, 20000, 0);
    // A reference, so the checks after stopVoicePair see the new state.
    const auto& s = sound->state();
    EXPECT_EQ(sound->pairQuery(), 1);
    const int right = sound->pairHandle();
    const int left = s.voices[0].owner == sim::kPairLeftHandle ? 0 : -1;
    ASSERT_EQ(left, 0);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(s.voices[1].owner, sim::kPairRightHandle);
    EXPECT_EQ(s.voices[0].noteWord, 15172);
    // Each voice sounds on its own side at a quarter of the level passed in: 40000 / 4 = 10000
    // left and 20000 / 4 = 5000 right.
    EXPECT_EQ(s.voices[0].pairLeft, 10000);
    EXPECT_EQ(s.voices[0].pairRight, 0);
    EXPECT_EQ(s.voices[1].pairRight, 5000);
    sound->stopVoicePair();
    EXPECT_EQ(sound->pairQuery(), 0);
    EXPECT_EQ(s.voices[0].keyRequest, 2);
    EXPECT_EQ(s.voices[1].keyRequest, 2);
    EXPECT_EQ(sound->firstFailure(), "");

    // The menus' lookup: 1567 and 1568 are the pair's words, 1569 and 0 refused.
    sim::SoundDriverState state{};
    const sim::SoundTables tables = test::driverTables();
    std::array<std::uint32_t, 2> pair{};
    sim::SoundDriver driver(state, tables);
    driver.usePairHandles(&pair);
    // Compares addresses, because a different word that also holds 0 would pass a comparison of
    // values.
    EXPECT_EQ(&driver.handleWord(1568), &pair[1]);
    EXPECT_EQ(&driver.handleWord(1566), &state.carHandleWords.back());
    for (int handle : {1569, 0}) EXPECT_THROW(driver.handleWord(handle), sim::SimFault) << handle;
}

TEST(MenuSound, Ramps) {
    auto sound = fixtureMenuSound();
    // A count of -1 marks the music as fading but sets no ramp in motion.
    sound->fadeRamp(2, -1);
    EXPECT_EQ(sound->state().musicFading, 1);
    EXPECT_EQ(sound->state().ramps[2].moving, 0);
    sound->fadeRamp(1, 9);
    // A count of 9 takes 10 ticks, and -16383 / 10 is cut towards zero to -1638.
    EXPECT_EQ(sound->state().ramps[1].step, -1638);
    EXPECT_EQ(sound->state().ramps[1].ticksLeft, 10);
    // The largest step count does not overflow.
    sound->fadeRamp(0, 2147483647);
    // Adding one to this count would not fit in 32 signed bits. The step rounds down to 0, yet the
    // ramp still counts as moving.
    EXPECT_EQ(sound->state().ramps[0].step, 0);
    EXPECT_EQ(sound->state().ramps[0].moving, 1);
    sound->raiseRamp(2, 1);
    EXPECT_EQ(sound->state().musicFading, 0);
    EXPECT_EQ(sound->state().ramps[2].target, 16383);
    sound->startRamp(3, 1000, 0);
    // A count of 0 covers the whole way in one tick: 1000 - 16383 = -15383.
    EXPECT_EQ(sound->state().ramps[3].step, 1000 - 16383);
    sound->setRampLevel(5, 70000);
    // The level is kept as a 16-bit word, so 70000 wraps to 4464.
    EXPECT_EQ(sound->rampLevel(5), 70000 - 65536);
    EXPECT_EQ(sound->optionLevel(4), 65535);
    sound->setOptionLevel(1, 10);
    EXPECT_EQ(sound->rampLevel(1), 16383 - 2000);
    EXPECT_EQ(sound->levelTableWord(3, 0), 16383 - 12000);
    sound->setStereoWord(0);
    EXPECT_EQ(sound->state().stereo, 0);
    EXPECT_EQ(sound->firstFailure(), "");
    struct Case {
        std::function<void(MenuSound&)> step;
        const char* failure;
    };
    for (const Case& c : {
             Case{[](MenuSound& s) { s.optionLevel(5); },
                  "an option level query: sound: the level of a ramp the game does not set"},
             Case{[](MenuSound& s) { s.setOptionLevel(4, 1); },
                  "an option level: an option level for a ramp the options do not set"},
             Case{[](MenuSound& s) { s.levelTableWord(0, 16); },
                  "a level table's word: a level table's word beyond the tables"},
             Case{[](MenuSound& s) { s.raiseRamp(7, 1); },
                  "a ramp's raise: sound: the level of a ramp the game does not set"},
             Case{[](MenuSound& s) { s.startRamp(16, 1, 1); },
                  "a ramp's start: sound: a ramp outside what the state holds"},
             // Last: the step stays in the tables and fails every later set-up.
             Case{[](MenuSound& s) { s.setOptionLevel(0, 16); },
                  "an option level: sound: a volume setting beyond the table"},
         }) {
        // Only the first failure is kept, so without a new set-up every case after the first would
        // show the first case's text.
        sound->setUp();
        c.step(*sound);
        EXPECT_EQ(sound->firstFailure(), c.failure);
    }
}

TEST(MenuSound, ReverbDepthAndTheFlush) {
    auto sound = fixtureMenuSound();
    sound->setReverbDepth(1, 8191, -100, 3);
    const auto& reverb = sound->state().reverbs[1];
    // The mode passed in, 3, is stored with bit 0x100 set as well.
    EXPECT_EQ(reverb.mode, 0x103);
    EXPECT_EQ(reverb.changes, 1u);
    // The second argument is the right depth and the third the left.
    EXPECT_EQ(reverb.targetRight, 8191);
    EXPECT_EQ(reverb.targetLeft, -100);
    sound->flushTick();
    const auto modes = commandsOf<sim::SetReverbMode>(sound->tickEvents());
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].mode, 0x103);
    EXPECT_EQ(commandsOf<sim::SetReverbDepth>(sound->tickEvents()).size(), 1u);
}

TEST(MenuSound, RedirectedOutputMixesAtOnceIntoTheBuffer) {
    auto sound = fixtureMenuSound();
    audio::SampleRing ring(8192, 2400);
    audio::SampleRing other(8192, 2400);
    sound->redirectOutput(nullptr);
    EXPECT_EQ(sound->mixer().sink, nullptr) << "not redirected: nothing changes";
    sound->mixer().sink = &ring;
    std::vector<std::int16_t> buffer;
    sound->redirectOutput(&buffer);
    sound->mixer().sink = &other; // a second redirect keeps the first saved sink
    sound->redirectOutput(&buffer);
    sound->cue(2, 30000, 0);
    sound->flushTick();
    sound->endTick();
    // The size is read without waitTick: while redirected, endTick returns with the tick's values
    // already in the buffer.
    EXPECT_EQ(buffer.size(), audio::kTickValues) << "mixed on this thread";
    sound->redirectOutput(nullptr);
    // The ring comes back, not the sink put in between the two redirects.
    EXPECT_EQ(sound->mixer().sink, &ring);
    EXPECT_EQ(sound->mixer().recorder, nullptr);
}

// The windowed run links the ring with setSink and clears it at its end:
// while the output is redirected the ring is the one it goes back to, and
// none clears that one too.
TEST(MenuSound, TheRingSetWhileRedirectedIsTheOneTheOutputGoesBackTo) {
    auto sound = fixtureMenuSound();
    audio::SampleRing ring(8192, 2400);
    sound->setSink(&ring);
    EXPECT_EQ(sound->mixer().sink, &ring);
    std::vector<std::int16_t> buffer;
    sound->redirectOutput(&buffer);
    // Changes the sink to go back to. If the redirect kept its own copy, the next step would bring
    // the old ring back.
    sound->setSink(nullptr);
    sound->redirectOutput(nullptr);
    EXPECT_EQ(sound->mixer().sink, nullptr) << "cleared while redirected";
    // This redirect starts with no sink, so the ring found at the end can only come from the
    // setSink call made meanwhile.
    sound->redirectOutput(&buffer);
    sound->setSink(&ring);
    EXPECT_EQ(sound->mixer().sink, nullptr) << "the buffer is mixed into meanwhile";
    sound->redirectOutput(nullptr);
    EXPECT_EQ(sound->mixer().sink, &ring);
}

} // namespace
} // namespace varnel::host
