/*
 * Exercises the path of a sound request through the driver: it starts at once, waits in a queue of
 * eight slots, interrupts what plays, or is refused. Ids below 8000 name groups and play on
 * voices; ids from 8000 index the table of sounds and come out as commands in the events list. The
 * tests first make the game's voice busy or idle, since that decides between starting and
 * queueing, then call the per-tick service to age the queue and start its head. Queue links, the
 * current sound and its priority live in the shared state.
 */
#include "sim/sound_driver/driver_fixture.hpp"

#include <gtest/gtest.h>

namespace varnel::sim {
namespace {

class Requests : public Driver {
protected:
    bool request(std::int32_t id) { return driver.requestSound(place(), id, 65535, 0, &random, events); }
    // Built afresh at each call, so that a test can change the record, flag, direction or node
    // count between two requests.
    RequestPlace place() { return RequestPlace{&record, flag, direction, nodes}; }
    // The game's voice plays group 20 on handle 49.
    void voiceBusy() {
        driver.startGameVoice(20, 30000, 1, &random);
        ASSERT_TRUE(driver.gameVoiceBusy());
    }
    int queued() const {
        int n = 0;
        // Adds the flags themselves, so the count is right as long as inUse is 0 or 1.
        for (const RequestSlot& slot : state->requestSlots) n += slot.inUse;
        return n;
    }

    SoundPlaceRecord record{0, 0, 50}; // past range 0 (nodes 0 to 1)
    std::uint8_t flag = 0;
    std::int32_t direction = 0;
    std::int32_t nodes = 100;
};

TEST_F(Requests, AnIdleVoiceStartsAnEntryAtOnceOnTheVoiceChannel) {
    EXPECT_TRUE(driver.gameVoiceIdle());
    EXPECT_TRUE(request(8007));
    const auto clips = commandsOf<PlayClip>(events);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].slot, 2u);
    // The clip is the id less 8000: 8007 is entry 7 of the table of sounds.
    EXPECT_EQ(clips[0].clip, 7u);
    EXPECT_EQ(clips[0].count, 4u);
    EXPECT_EQ(state->currentSound, 8007);
    EXPECT_EQ(state->currentPriority, 1);
    EXPECT_TRUE(driver.gameVoiceBusy());
    EXPECT_FALSE(driver.gameVoiceIdle());
    // The clip's four pages play out; then the channel stops by itself.
    std::array<std::uint8_t, 8> progress{0, 0, 0, 0, 4, 0, 0, 0};
    driver.streamProgress(progress, events);
    progress = {0, 0, 0, 0, 1, 0, 0, 0};
    driver.streamProgress(progress, events);
    // The events are not cleared between the two reports, so a count of 1 also shows that the
    // first report stopped nothing.
    EXPECT_EQ(commandsOf<StopSlot>(events).size(), 1u);
    // The slot reads as playing until a page finds it at the stopped mark.
    EXPECT_TRUE(driver.gameVoiceBusy());
    progress = {0, 0, 0, 0, 2, 0, 0, 0};
    driver.streamProgress(progress, events);
    EXPECT_FALSE(driver.gameVoiceBusy());
}

TEST_F(Requests, EntriesFrom8015PlayAsStreamStarts) {
    // Twenty entries make 8000 to 8019 valid, so 8020 below is the first id past the end. The
    // resize fills just the added entries, which is where address 3 and 9 sectors come from.
    tables.sounds.resize(20, SoundEntry{3, 9, 1, 30, 0});
    voiceBusy();
    EXPECT_TRUE(request(8015));
    const auto ranges = commandsOf<PlayRange>(events);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].address, 3u);
    EXPECT_EQ(ranges[0].sectors, 9u);
    // The game's voice is busy, yet a stream start neither waits for it nor takes a slot.
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(faultOf([&] { request(8020); }), "sound: an entry of the table of sounds outside what the state holds");
}

TEST_F(Requests, AGroupOutsideTheQueuedRangePlaysAtOnceOnTheGameHandle) {
    // Gives group 200 the contents of group 2, so that there is something to play under a number
    // outside the queued range.
    state->groups[200] = state->groups[2];
    voiceBusy();
    // The voice number is kept because the request moves the handle to another voice. Through the
    // handle the old voice could no longer be reached to see its key-off request.
    const int before = *driver.voiceOfHandle(kGameHandle);
    EXPECT_TRUE(request(200));
    const int now = *driver.voiceOfHandle(kGameHandle);
    EXPECT_NE(now, before);
    EXPECT_EQ(voice(now).group, 200);
    EXPECT_EQ(voice(before).keyRequest, 2);
    // The game's voice plays in pair mode at a quarter of the level.
    EXPECT_EQ(voice(now).levelMode, 1);
    EXPECT_EQ(voice(now).pairLeft, 65535 >> 2);
    EXPECT_EQ(voice(now).oneShot, 1);
    EXPECT_EQ(queued(), 0);
}

TEST_F(Requests, ANinthRequestIsDropped) {
    voiceBusy();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(request(8001)) << i;
    EXPECT_EQ(queued(), 8);
    // Links count slots from 1 and 0 means none, so array element 3 is slot 4, between slots 3 and
    // 5.
    EXPECT_EQ(state->requestHead, 1);
    EXPECT_EQ(state->requestTail, 8);
    EXPECT_EQ(state->requestSlots[3].prev, 3);
    EXPECT_EQ(state->requestSlots[3].next, 5);
    // Even a sound that would interrupt finds no slot.
    tables.sounds[4].queues = 0;
    state->currentPriority = 3;
    // The search for a free slot must come before the interruption. Otherwise a refused request
    // would already have silenced the current sound and left nothing in its place.
    EXPECT_FALSE(request(8004));
    EXPECT_TRUE(commandsOf<StopSlot>(events).empty());
    EXPECT_NE(driver.handleWord(kGameHandle) & 2u, 0u);
}

TEST_F(Requests, AQueuedRequestAgesOutOnThe31stTick) {
    voiceBusy();
    EXPECT_TRUE(request(8001));
    EXPECT_TRUE(request(8002));
    for (int tick = 1; tick <= 30; ++tick) driver.serviceRequests(place(), &random, events);
    EXPECT_EQ(queued(), 2);
    EXPECT_EQ(state->requestSlots[0].age, 30);
    EXPECT_EQ(state->currentTicks, 0) << "the game's voice still plays";
    // A request survives at age 30 and goes on the tick after. Both were queued before the first
    // tick, so both leave together, and the queue must end with head and tail back at 0.
    driver.serviceRequests(place(), &random, events);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(state->requestHead, 0);
    EXPECT_EQ(state->requestTail, 0);
    EXPECT_TRUE(commandsOf<PlayClip>(events).empty());
}

TEST_F(Requests, TheHeadStartsOnceTheVoiceIsFreeAndItsGapHasPassed) {
    tables.sounds[1].gap = 3;
    voiceBusy();
    EXPECT_TRUE(request(8001));
    EXPECT_TRUE(request(8003));
    // Key-off and release together make the game's voice idle; until then the gap does not begin
    // to count.
    driver.keyOffHandle(kGameHandle);
    driver.releaseHandle(kGameHandle);
    for (int tick = 1; tick <= 2; ++tick) {
        driver.serviceRequests(place(), &random, events);
        EXPECT_EQ(state->currentTicks, tick);
        EXPECT_TRUE(commandsOf<PlayClip>(events).empty()) << "the gap of 3 ticks holds it";
    }
    driver.serviceRequests(place(), &random, events);
    const auto clips = commandsOf<PlayClip>(events);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].clip, 1u);
    EXPECT_EQ(queued(), 1);
    // The second slot becomes the head without being moved: its number stays 2 and its backward
    // link is cleared to 0.
    EXPECT_EQ(state->requestHead, 2);
    EXPECT_EQ(state->requestSlots[1].prev, 0);
}

TEST_F(Requests, ASoundThatDoesNotQueueInterruptsAPrioritySound) {
    voiceBusy();
    const int v = *driver.voiceOfHandle(kGameHandle);
    // Gives the streamed channel something to stop. The clear that follows drops this start's own
    // command, so that the two events counted below come from the request alone.
    driver.streamRequest(StreamPlay{0, 2, 5, 8}, events);
    events.clear();
    state->currentPriority = 2;
    tables.sounds[6].queues = 0;
    EXPECT_TRUE(request(8006));
    EXPECT_EQ(voice(v).keyRequest, 2);
    ASSERT_EQ(events.sounds.size(), 2u);
    // The stop has to precede the play, because both address the voice channel and a later stop
    // would end the new clip.
    EXPECT_EQ(std::get<StopSlot>(events.sounds[0]).slot, 2u);
    EXPECT_EQ(std::get<PlayClip>(events.sounds[1]).clip, 6u);
    EXPECT_EQ(queued(), 0);
    // With priority 0 playing, the same request waits instead.
    state->currentPriority = 0;
    EXPECT_TRUE(request(8006));
    EXPECT_EQ(queued(), 1);
}

TEST_F(Requests, ThePlaceAndTheRangeTest) {
    record.mode = 1;
    // A true result means the request was dealt with, not that it sounds: the refusal leaves no
    // clip and no current sound.
    EXPECT_TRUE(request(8005));
    EXPECT_TRUE(commandsOf<PlayClip>(events).empty()) << "the place's flag refuses 8005";
    EXPECT_EQ(state->currentSound, 0);
    EXPECT_TRUE(request(8007));
    EXPECT_EQ(commandsOf<PlayClip>(events).size(), 1u) << "8007 skips the test";

    // The range (90, 10) on 100 nodes runs 90 to 110: node 5 (105) is inside,
    // node 20 (120) past it.
    record.mode = 0;
    record.rangeIndex = 4;
    direction = 1;
    // Direction 1 skips the seven ranges of direction 0, so range 4 is pair 11, held in words 22
    // and 23.
    tables.ranges[(7 + 4) * 2] = 90;
    tables.ranges[(7 + 4) * 2 + 1] = 10;
    struct Case {
        std::uint16_t node;
        bool plays;
    };
    for (const Case& c : {Case{5, false}, Case{20, true}, Case{95, false}, Case{50, true}}) {
        events.clear();
        record.node = c.node;
        // Calls the start directly, because the clip of 8007 still occupies the voice and a
        // request could end up waiting in the queue.
        driver.startRequestNow(place(), 8005, 65535, 1, &random, events);
        EXPECT_EQ(commandsOf<PlayClip>(events).size(), c.plays ? 1u : 0u) << c.node;
    }
    // The reverse range (10, 90) is the long way: it runs 90 to 10 too.
    std::swap(tables.ranges[(7 + 4) * 2], tables.ranges[(7 + 4) * 2 + 1]);
    // Read as 10 to 90 the range would contain node 20 and refuse the sound. That it plays shows
    // the ends are put in order for the short way across the seam.
    record.node = 20;
    events.clear();
    driver.startRequestNow(place(), 8005, 65535, 1, &random, events);
    EXPECT_EQ(commandsOf<PlayClip>(events).size(), 1u);

    flag = 1;
    events.clear();
    driver.startRequestNow(place(), 8005, 65535, 1, &random, events);
    EXPECT_TRUE(events.sounds.empty()) << "the player's flag refuses it";
    // Put back so that the flag's refusal cannot hide the range look-up. Range 7 with direction 1
    // is pair 7 + 7 = 14.
    flag = 0;
    record.rangeIndex = 7;
    EXPECT_EQ(faultOf([&] { driver.startRequestNow(place(), 8005, 65535, 1, &random, events); }),
              "sound: a range outside the table of ranges");
}

TEST_F(Requests, StreamedChannelBounds) {
    EXPECT_EQ(faultOf([&] { driver.streamRequest(StreamStop{3}, events); }),
              "sound: a streamed channel beyond the three");
    // The channel number comes from the state here and not from a request, so it needs the same
    // bound before it indexes the slots.
    state->voiceChannel = 3;
    EXPECT_EQ(faultOf([&] { driver.gameVoiceBusy(); }), "sound: a streamed channel beyond the three");
    state->voiceChannel = 2;
    state->streams.slots[2].open = 0;
    driver.streamRequest(StreamPlay{0, 2, 5, 8}, events);
    driver.streamRequest(StreamStop{2}, events);
    EXPECT_TRUE(events.sounds.empty()) << "a closed channel does nothing";
}

} // namespace
} // namespace varnel::sim
