// The music room's logic over a scripted sound, and its screen handler over
// the menu harness: track changes by variant, repeat, leaving, the shuffles,
// the step counter, the pool record and a track without a title entry.

#include "ui/menu/screens/options/music_room.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/allocation_count.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::menu::music_room {
namespace {

using test::menu::MenuHarness;

// A sound whose queries answer from its members and which notes what starts.
class ScriptedSound final : public MusicRoomSound {
public:
    // Keeps the three arguments in call order, so a test can compare a whole ramp: {2, 0, 180} is
    // ramp 2 going to level 0 in 180 steps.
    void startRamp(std::int32_t ramp, std::int32_t level, std::int32_t steps) override {
        ramps.push_back({ramp, level, steps});
    }
    void setRampLevel(std::int32_t, std::int32_t) override {}
    // Answers the same member whichever ramp is asked about, so one assignment in a test holds up,
    // or lets through, any wait for a ramp.
    std::int32_t rampLevel(std::int32_t) override { return ramp2; }
    std::int32_t optionLevel(std::int32_t) override { return 0; }
    std::int32_t levelWord(std::int32_t) override { return 0; }
    std::int32_t trackLevelWord() override { return 0; }
    std::uint32_t startVoicePair(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {
        return 7;
    }
    bool voicePairPlaying(std::uint32_t) override { return pairPlaying; }
    void stopVoicePair() override {}
    void stopAll() override {}
    bool soundPlaying() override { return playing; }
    void startSound(std::int32_t sound, std::int32_t, std::int32_t) override { sounds.push_back(sound); }
    void startMusic(std::int32_t cue, std::int32_t) override { music.push_back(cue); }
    // The music and the streams are ready at once, so the steps that a test counts are the room's
    // own and not time spent loading.
    bool musicReady() override { return true; }
    void musicGo() override {}
    void stopMusic() override { ++stops; }
    bool streamsReady() override { return true; }
    void streamSetting(std::int32_t, std::int32_t) override {}
    void setUpStreams(std::int32_t) override {}
    void setReverbDepth(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t closeQuery() override { return 1; }
    void closeSetting(std::int32_t) override {}
    void releaseGroup(std::int32_t) override {}
    // Gives 5, 10, 15 and so on: the shuffles are the same on each run, and draws tells how many
    // numbers were taken.
    std::int32_t random() override { return ++draws * 5; }

    // While this is true the room stays in its intro, phase 4. The default lets the intro end in
    // the very first step.
    bool pairPlaying = false;
    bool playing = false;
    std::int32_t ramp2 = 0;
    int draws = 0;
    int stops = 0;
    std::vector<std::vector<std::int32_t>> ramps;
    std::vector<std::int32_t> sounds;
    std::vector<std::int32_t> music;
};

// Track k's music is cue 100 + k and lasts 50 frames.
MusicRoomTracks tracksOf(std::uint32_t variant) {
    MusicRoomTracks t;
    // The whole table is filled whatever the variant, so a track number past the variant's own
    // still has a cue. The cue tells the track: 104 can only be track 4.
    for (std::size_t k = 0; k < t.tracks.size(); ++k) t.tracks[k] = {100 + static_cast<std::uint32_t>(k), 0, 50, 1};
    t.variant = variant;
    return t;
}

// A room started (phase 3) and through its intro onto its first track.
struct Room {
    // The state and the tracks are declared before the room because members are built in that
    // order and the room is made from them. The room works on this very state, so tests may write
    // a word between steps and the next step sees it; a copied Room would still step the old one's
    // state.
    MusicRoomWords state{};
    MusicRoomTracks tracks;
    MusicRoom room;
    ScriptedSound sound;

    explicit Room(std::uint32_t variant) : tracks(tracksOf(variant)), room(state, tracks) {
        // Phase 3 is the started room, so the first step goes straight into the intro without a
        // start from the screen handler.
        state[word::phase] = 3;
        state[word::roomWord] = 255;
    }
    std::int32_t step(std::uint16_t pressed = 0) { return room.step(pressed, sound); }
    std::int32_t track() const { return static_cast<std::int32_t>(state[word::track]); }
};

TEST(MusicRoom, LeftAndRightWrapOverTheVariantsTracks) {
    struct Case {
        std::uint32_t variant;
        std::int32_t last;
    };
    // These are the ends for the left and right buttons. They differ from the ends a finished
    // track runs to, which the next test covers: variant 14 turns at 17 here but plays on to 18
    // there.
    for (const Case c : {Case{14, 17}, Case{13, 16}, Case{2, 13}}) {
        Room r(c.variant);
        r.step();
        EXPECT_EQ(r.state[word::phase], 5u) << "the intro is over at once";
        r.step();
        ASSERT_EQ(r.track(), 0) << "the first track starts";
        r.step(0x8000);
        EXPECT_EQ(r.track(), c.last) << "left from the first, variant " << c.variant;
        EXPECT_EQ(r.sound.music.back(), 100 + c.last);
        // Set by hand so that the second press is tried from the playing phase, whatever phase the
        // track change before it left.
        r.state[word::phase] = 5;
        r.step(0x2000);
        EXPECT_EQ(r.track(), 0) << "right from the last, variant " << c.variant;
        EXPECT_EQ(r.state[word::cursor], 0u);
    }
}

// The next track after the last of each variant, as the track step's last
// step answers it: variant 13 wraps after 16, variant 14 after 18 (its
// eighteenth entry, 17, is followed by 18), the others after 14.
TEST(MusicRoom, TheNextTrackAfterTheLastOfEachVariant) {
    struct Case {
        std::uint32_t variant;
        std::int32_t track, next;
    };
    const Case cases[] = {
        {13, 15, 16}, {13, 16, 0}, {14, 17, 18}, {14, 18, 0}, {2, 13, 14}, {2, 14, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << ", track " << c.track);
        Room r(c.variant);
        r.step();
        r.step();
        ASSERT_EQ(r.state[word::phase], 5u);
        r.state[word::track] = static_cast<std::uint32_t>(c.track);
        // The cursor is moved together with the track. If the two differed, the step would take it
        // as a new choice and start that track, and the step set below would never run.
        r.state[word::cursor] = static_cast<std::uint32_t>(c.track);
        // Step 20 is the one that picks the next track and puts it in the cursor. Setting it
        // directly saves playing the track through.
        r.state[word::step] = 20;
        r.step();
        EXPECT_EQ(static_cast<std::int32_t>(r.state[word::cursor]), c.next);
    }
}

TEST(MusicRoom, ATrackOnRepeatRampsDownAndStartsAgainAfterThreeSeconds) {
    Room r(14);
    r.step();
    r.step();
    r.step(0x0800);
    ASSERT_EQ(r.state[word::repeat], 1u);
    int frames = 0;
    // Runs until the track's 50 frames and the steps around them are over and the room waits in
    // step 99. The bound of 400 frames ends the loop if that step never comes, and the check below
    // then fails.
    while (r.state[word::step] != 99 && frames < 400) {
        r.step();
        ++frames;
    }
    ASSERT_EQ(r.state[word::step], 99u);
    EXPECT_EQ(r.sound.ramps.back(), (std::vector<std::int32_t>{2, 0, 180}));
    const std::size_t starts = r.sound.music.size();
    // The wait is as long as the ramp. After 179 frames nothing may have started; the 180th starts
    // cue 100, track 0, again. At 60 frames a second that is three seconds.
    for (int f = 0; f < 179; ++f) r.step();
    EXPECT_EQ(r.sound.music.size(), starts) << "not before 180 frames";
    r.step();
    EXPECT_EQ(r.sound.music.size(), starts + 1);
    EXPECT_EQ(r.sound.music.back(), 100);
    EXPECT_EQ(r.state[word::step], 0u);
}

TEST(MusicRoom, CircleLeavesWhenTheSoundIsSilentThenSaysSoOnce) {
    Room r(14);
    // Holds the room in its intro, so this also shows that circle is taken before any track has
    // started.
    r.sound.pairPlaying = true;
    r.step();
    ASSERT_EQ(r.state[word::phase], 4u) << "in the intro";
    r.sound.playing = true;
    EXPECT_EQ(r.step(0x0020), -98);
    EXPECT_EQ(r.sound.sounds.back(), 56);
    EXPECT_EQ(r.step(), -98) << "still sounding";
    r.sound.playing = false;
    // The leaving waits for two things, the sound being silent and the ramp being at 0. They are
    // released one after the other, so each is seen to hold the room on its own.
    r.sound.ramp2 = 5;
    EXPECT_EQ(r.step(), -98) << "the ramp is not down";
    r.sound.ramp2 = 0;
    // Stopping the music takes a frame of its own: this one still answers -98, and only the next
    // answers -99 and hides the room.
    EXPECT_EQ(r.step(), -98) << "the frame that stops the music";
    EXPECT_EQ(r.sound.stops, 1);
    EXPECT_EQ(r.step(), -99);
    EXPECT_EQ(r.state[word::visible], 0u);
    EXPECT_EQ(r.state[word::roomWord], 255u);
}

TEST(MusicRoom, EachStartShufflesWithTwentyNineDrawsAndACursorOffTheTrackRestartsIt) {
    Room r(14);
    r.step();
    // Counted after the first step alone, so the draws belong to the start of the room and not to
    // the start of the first track.
    EXPECT_EQ(r.sound.draws, 29);
    r.step();
    for (int f = 0; f < 3; ++f) r.step();
    ASSERT_EQ(r.state[word::step], 1u) << "the music went";
    EXPECT_EQ(r.state[word::stepFrames], 3u) << "counted from step 0's end";
    // Moves the cursor away from track 0 without a button. The next step must notice the
    // difference by itself, answer 1, and go back to step 0 with cue 104.
    r.state[word::cursor] = 4;
    EXPECT_EQ(r.room.step(0, r.sound), 1);
    EXPECT_EQ(r.track(), 4);
    EXPECT_EQ(r.state[word::step], 0u);
    EXPECT_EQ(r.sound.music.back(), 104);
}

// ---- the handler over the harness

constexpr std::uint32_t kTitles = 0x3126F0;

// The row is looked up by name, so the tests do not depend on the order of the screen table.
std::size_t roomRow() { return findScreenRowByName("music_room"); }

// Calls the screen's handler directly, not through the menu frame, so the result holds the room's
// own words. The press is taken back afterwards and lasts one frame.
MenuResult roomFrame(MenuHarness& h, std::uint16_t pressed = 0) {
    h.newFrame();
    h.pads[0].pressed = pressed;
    const MenuResult r = screenRows()[roomRow()].handler(h.kit, roomRow());
    h.pads[0].pressed = 0;
    return r;
}

TEST(MusicRoomScreen, AClearedPoolMakesTheStateAndRunsTheRoomInTheSameFrame) {
    MenuHarness h;
    // The executable's start words: the phase stopped, the jingles at 1003,
    // the light positions and the animation frame set.
    for (const std::uint32_t k : {3u, 6u, 7u, 20u}) h.exe.setWord(0x3343E8 + 4 * k, 1000 + k);
    const int row = static_cast<int>(roomRow());
    const MenuResult r = roomFrame(h);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(static_cast<std::int32_t>(r.word(1)), -1) << "a stopped room is in no phase it runs";
    // Pool word 0 tells that the state has been made. The state's words follow it, so state word n
    // is found at pool word 1 + n throughout these tests.
    EXPECT_EQ(h.work.pool(row, 0), 1u);
    EXPECT_EQ(h.work.pool(row, 1 + word::entry), 10u) << "entered in this frame";
    EXPECT_EQ(h.work.pool(row, 1 + word::jingles), 1003u) << "the executable's word";
    EXPECT_EQ(h.work.pool(row, 1 + word::roomWord), 3u);
}

TEST(MusicRoomScreen, ARestartMakesTheStateAndStartsItAndLeavingIsKindZero) {
    MenuHarness h;
    const int row = static_cast<int>(roomRow());
    restartMusicRoom(h.work, row, h.exe);
    EXPECT_EQ(h.work.pool(row, 0), 1u);
    // The bare numbers are pool positions, one past the state's own numbering: 1, 10 and 40 are
    // the state words 0, 9 and 39.
    EXPECT_EQ(h.work.pool(row, 1), 3u);
    EXPECT_EQ(h.work.pool(row, 10), 0u);
    EXPECT_EQ(h.work.pool(row, 40), 255u);
    roomFrame(h);
    // With both answers at 0 the frame of the press already finds silence and stops the music, so
    // the -99 comes one frame later without any waiting between.
    h.services.standing[0x2A0818] = 0;
    h.services.standing[0x294E68] = 0;
    MenuResult r = roomFrame(h, 0x0020);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(static_cast<std::int32_t>(r.word(1)), -98) << "silent at once: stopped in this frame";
    r = roomFrame(h);
    EXPECT_EQ(r.kind, 0) << "the room's leaving travels in its word only";
    EXPECT_EQ(static_cast<std::int32_t>(r.word(1)), -99);
}

TEST(MusicRoomScreen, WithoutTheExecutableItIsNotPorted) {
    MenuHarness h;
    h.withoutExecutable();
    const MenuResult r = roomFrame(h);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.word(1), 255u);
    EXPECT_EQ(r.word(2), 255u);
    // The state must not be marked as made, or a later frame with the executable present would run
    // on words that were never filled.
    EXPECT_EQ(h.work.pool(static_cast<int>(roomRow()), 0), 0u);
}

TEST(MusicRoomScreen, ATrackWithoutATitleEntryShowsTheEmptyTextAndReadsNothingOutsideTheTable) {
    for (const bool titled : {true, false}) {
        MenuHarness h;
        h.services.standing[0x2A0580] = 0;
        // Entries are 248 bytes apart and hold their track number at offset 4. Entry 4 starts at
        // 744 and gets the number 3, which belongs to track index 2, since the numbers count from
        // 1.
        if (titled) h.exe.setWord(kTitles + 248 * 3 + 4, 3); // entry 4 names track number 3
        const int row = static_cast<int>(roomRow());
        restartMusicRoom(h.work, row, h.exe);
        h.work.pool(row, 1 + word::infoShown) = 1;
        roomFrame(h);
        roomFrame(h);
        // The cursor alone is moved. The next frame makes 2 the current track, and the frame after
        // that draws its title.
        h.work.pool(row, 1 + word::cursor) = 2;
        roomFrame(h);
        ASSERT_EQ(static_cast<std::int32_t>(h.work.pool(row, 1 + word::track)), 2);
        roomFrame(h);
        std::vector<std::uint32_t> texts;
        for (const auto& call : h.recordsOf(kit::kinds::drawTextTwice))
            if (call.args[2] == 368) texts.push_back(static_cast<std::uint32_t>(call.args[3]));
        // Several texts are drawn twice in a frame; the filter on 368 leaves the title's. Exactly
        // one must remain, so an untitled track still draws a text and does not skip it.
        ASSERT_EQ(texts.size(), 1u);
        if (titled) {
            EXPECT_EQ(texts[0], kit::kStringReference | (kTitles + 248 * 3 + 168));
        } else {
            // The top two bits tell what sort of text the word names, and the low 30 bits are its
            // place in the trace's text. A reference into the title table would fail this check.
            EXPECT_EQ(texts[0] & 0xC0000000u, kit::kTextHandle) << "a text of the frame's own";
            EXPECT_EQ(h.trace.text.at(texts[0] & 0x3FFFFFFFu), 0) << "the empty text";
        }
    }
}

// The room drawn in full (the panel, the banner, the strips, the curtain and
// the tiles) allocates nothing once the trace has grown to it.
TEST(MusicRoomScreen, AFrameOfTheRoomAllocatesNothingAfterWarmUp) {
    MenuHarness h;
    h.services.standing[0x2A0580] = 0;
    const int row = static_cast<int>(roomRow());
    restartMusicRoom(h.work, row, h.exe);
    // The press at frame 80 puts a track change into the warm-up, so the buffers have also grown
    // to what a change needs before the counting starts.
    for (int f = 0; f < 90; ++f) roomFrame(h, f == 80 ? 0x2000 : 0);
    ASSERT_GT(h.recordsOf(kit::kinds::drawTextTwice).size(), 0u) << "the panel and the banner drawn";
    // Drops what has been counted so far. Counting is on only around the four frames and is
    // switched off before the check, so the test's own allocations stay out of the sum.
    test::takeAllocations();
    test::countAllocations(true);
    for (int f = 0; f < 4; ++f) roomFrame(h);
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
}

} // namespace
} // namespace varnel::ui::menu::music_room
