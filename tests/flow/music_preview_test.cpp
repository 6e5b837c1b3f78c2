// The music player's course preview over a demo stage of the tests' own and
// the menus' sound on the driver's hand-made tables: the load waited for
// while the music fades out, the music player's banks, the two failures,
// and the undoing of a preview.
#include "flow/music_preview.hpp"

#include "flow_fakes.hpp"
#include "host/menu_sound/menu_sound_fixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace varnel::host {
namespace {

using testing::ChoosingDemo;

// The fixture's sound with the music player's banks and two of the menus'
// (950 stands for the menus' own, 909 for another screen's), every one given.
std::unique_ptr<MenuSound> previewSound() {
    GivenBanks banks = fixtureBanks();
    banks.erase(950); // its last record is past the table
    // Six banks with no content are enough here: the tests look at which bank numbers end up under
    // which group key, and a bank missing from this map could not be given.
    for (const std::uint32_t bank : {991u, 993u, 995u, 997u, 999u, 1001u}) banks[bank] = {};
    auto sound = makeMenuSound(test::driverTables(), std::move(banks), test::mixerFixture());
    // Option 2 sets the level of ramp 2, which these tests read as the music; a stop before the
    // take aims the ramp back at this level.
    sound->setOptionLevel(2, 12);
    return sound;
}

using BankGroups = std::map<std::int32_t, std::vector<std::uint32_t>>;

TEST(MusicPreview, TheLoadIsWaitedForAndTheMusicMustBeSilentBeforeThePreviewIsTaken) {
    ChoosingDemo demo;
    auto sound = previewSound();
    const std::int32_t music = sound->rampLevel(2);
    ASSERT_GT(music, 0);
    // The preview holds plain pointers, so the demo and the sound must outlive it. The three flags
    // start false and the failure text empty, the state a stop also returns it to.
    MusicPreview preview{&demo, sound.get(), false, false, false, {}};

    // The first call both chooses and polls, which is why three calls give one choice but three
    // polls.
    for (int call = 0; call < 3; ++call) EXPECT_EQ(musicPlayerPreview(preview, 5, 1), kPreviewPending);
    EXPECT_EQ(demo.choices, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 1}})) << "chosen once";
    EXPECT_EQ(demo.polls, 3);
    EXPECT_EQ(sound->rampLevel(2), music) << "the music plays on while the race loads";
    EXPECT_EQ(sound->state().ramps[2].moving, 0);

    demo.loaded = true;
    int pending = 0;
    // The first pass starts the fade and later calls must leave it running: a call that restarted
    // the ramp would keep the level from reaching zero. The bound of 100 ends the loop if that
    // happens.
    while (sound->rampLevel(2) != 0 && pending < 100) {
        EXPECT_EQ(musicPlayerPreview(preview, 5, 1), kPreviewPending);
        EXPECT_EQ(sound->state().ramps[2].target, 0) << "the music fades out";
        sound->flushTick(); // one tick of the driver moves the ramp
        ++pending;
    }
    // A ramp over 40 steps is set with 41 ticks left, the same count the stop test reads from its
    // record.
    EXPECT_EQ(pending, 41) << "a fade over 40 steps";
    EXPECT_EQ(demo.taken, 0) << "nothing is taken while the music sounds";
    EXPECT_EQ(musicPlayerPreview(preview, 5, 1), kPreviewDone);
    EXPECT_EQ(demo.taken, 1);
    EXPECT_TRUE(preview.taken);
    for (int call = 0; call < 3; ++call) EXPECT_EQ(musicPlayerPreview(preview, 5, 1), kPreviewDone);
    EXPECT_EQ(demo.taken, 1) << "taken once";
    EXPECT_EQ(demo.choices.size(), 1u);
    EXPECT_EQ(sound->firstFailure(), "");

    // Stopping clears all three flags, so the same object can choose again below without being
    // rebuilt.
    preview.stop();
    EXPECT_EQ(demo.cancels, 1) << "the demo stage's choice is undone";
    EXPECT_EQ(sound->state().ramps[2].moving, 0) << "a preview taken brings no music back";
    EXPECT_FALSE(preview.chosen || preview.ready || preview.taken);
    demo.loaded = false;
    EXPECT_EQ(musicPlayerPreview(preview, 5, 1), kPreviewPending) << "chosen again, and loading";
    EXPECT_EQ(demo.choices.size(), 2u);
}

// With a null sound there is no ramp to wait for, so a single call chooses, polls and takes.
TEST(MusicPreview, WithoutASoundTheLoadedPreviewIsTakenAtOnce) {
    ChoosingDemo demo;
    demo.loaded = true;
    MusicPreview preview{&demo, nullptr, false, false, false, {}};
    EXPECT_EQ(musicPlayerPreview(preview, 0, 0), kPreviewDone);
    EXPECT_EQ(demo.taken, 1);
}

TEST(MusicPreview, StoppedBeforeItIsTakenTheMusicComesBack) {
    ChoosingDemo demo;
    demo.loaded = true;
    auto sound = previewSound();
    MusicPreview preview{&demo, sound.get(), false, false, false, {}};
    ASSERT_EQ(musicPlayerPreview(preview, 3, 0), kPreviewPending);
    ASSERT_TRUE(preview.ready);
    // One tick of the fade-out passes before the stop, so the 41 ticks left below belong to a new
    // ramp and not to the remainder of the old one.
    sound->flushTick();
    preview.stop();
    const sim::RampRecord& ramp = sound->state().ramps[2];
    EXPECT_EQ(ramp.moving, 1);
    EXPECT_EQ(ramp.target, sound->optionLevel(2)) << "back to the option's level";
    EXPECT_EQ(ramp.ticksLeft, 41);
    EXPECT_EQ(demo.cancels, 1);
    EXPECT_EQ(demo.taken, 0);

    // A choice the demo stage refused is not cancelled.
    demo.offered = false;
    // The refusal leaves nothing chosen, so the count stays at the 1 from the first stop; this
    // second stop only clears the failure text.
    EXPECT_EQ(musicPlayerPreview(preview, 3, 0), kPreviewFailed);
    preview.stop();
    EXPECT_EQ(demo.cancels, 1);
    EXPECT_EQ(preview.failure, "");
}

TEST(MusicPreview, TheMusicPlayersBanksGoInWhenNoBankGroupIsLeft) {
    struct Case {
        std::uint32_t variant;
        std::int32_t heldKey; // the group key a bank is held under before the take; -1 none
        BankGroups after;
    };
    // A group held under key 3 gives way to the music player's under key 4, while one under key 5
    // blocks it. Variant 2 swaps 991 and 993 for 995 and 997; variant 7 gets the same banks as 0.
    const std::vector<Case> cases = {
        {0, 3, {{4, {991, 993, 999, 1001}}}},
        {2, 3, {{4, {995, 997, 999, 1001}}}},
        {7, -1, {{4, {991, 993, 999, 1001}}}},
        {2, 5, {{5, {909}}}}, // another screen's group stays: no banks of the music player
    };
    for (const Case& c : cases) {
        ChoosingDemo demo;
        demo.loaded = true;
        auto sound = previewSound();
        if (c.heldKey >= 0) sound->loadBankGroup(909, c.heldKey);
        MusicPreview preview{&demo, sound.get(), false, false, false, {}};
        musicPlayerPreview(preview, 1, c.variant);
        // The call before this loop started the fade, and 41 ticks bring it to silence, so the
        // next call can take the preview and settle the banks.
        for (int tick = 0; tick < 41; ++tick) sound->flushTick();
        ASSERT_EQ(musicPlayerPreview(preview, 1, c.variant), kPreviewDone) << c.variant;
        EXPECT_EQ(sound->bankGroups(), c.after) << "variant " << c.variant << ", held " << c.heldKey;
        EXPECT_EQ(sound->firstFailure(), "");
    }
}

TEST(MusicPreview, AFailureIsKeptUntilTheStop) {
    struct Case {
        bool offered;
        const char* takeFailure;
        std::uint32_t group;
        const char* failure;
        int cancels;
    };
    // The group is unsigned but reported as signed, so 0xFFFFFFFF reads as -1. The refused choice
    // needs no cancel; the failed take is cancelled inside the call itself, before any stop.
    const std::vector<Case> cases = {
        {false, "", 0xFFFFFFFFu, "the music player has no preview of the course group -1", 0},
        {true, "the disc: gone", 4, "the music player's preview did not load: the disc: gone", 1},
    };
    for (const Case& c : cases) {
        ChoosingDemo demo;
        demo.offered = c.offered;
        demo.loaded = true;
        demo.takeFailure = c.takeFailure;
        MusicPreview preview{&demo, nullptr, false, false, false, {}};
        EXPECT_EQ(musicPlayerPreview(preview, c.group, 0), kPreviewFailed);
        EXPECT_EQ(preview.failure, c.failure);
        EXPECT_EQ(demo.cancels, c.cancels) << "a load that failed is cancelled";
        EXPECT_FALSE(preview.chosen);
        const auto tries = demo.choices.size();
        const int takes = demo.taken;
        // The kept failure answers this call without asking the demo stage again, so neither count
        // moves.
        EXPECT_EQ(musicPlayerPreview(preview, c.group, 0), kPreviewFailed);
        EXPECT_EQ(demo.choices.size(), tries) << "no second try before the stop";
        EXPECT_EQ(demo.taken, takes);
        preview.stop();
        EXPECT_EQ(demo.cancels, c.cancels) << "nothing chosen to cancel";
        demo.offered = true;
        demo.takeFailure.clear();
        // The first case still passes 0xFFFFFFFF and now succeeds, so the refusal came from the
        // demo stage and not from a check of the number.
        EXPECT_EQ(musicPlayerPreview(preview, c.group, 0), kPreviewDone) << "tried again after the stop";
    }
}

} // namespace
} // namespace varnel::host
