/*
 * Checks how HostMenuServices answers the numbered routines the menu screens ask for: sound and
 * music, picture lists, car steps, the race loader and the countdown, and also its random numbers.
 * A test passes a routine number, arguments and a calling site through call or query, then
 * compares the answer with the messages, lists or counters left on the object. The site matters in
 * two ways: it is named in sound messages, and it decides whether the car gate applies.
 */
#include "flow/host_menu_services.hpp"
#include "host/menu_sound/menu_sound_fixture.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

// The vector keeps the arguments alive for the length of the call. The default site is one the car
// gate does not hold, so tests that don't care about the site can leave it out.
std::int32_t call(HostMenuServices& s, std::uint32_t routine, std::initializer_list<std::int32_t> args,
                  std::uint32_t site = 0x260000) {
    const std::vector<std::int32_t> a(args);
    return s.callRoutine(site, routine, a);
}
std::int32_t query(HostMenuServices& s, std::uint32_t routine, std::initializer_list<std::int32_t> args,
                   std::uint32_t site = 0x260000) {
    const std::vector<std::int32_t> a(args);
    return s.queryRoutine(site, routine, a);
}

TEST(HostMenuServices, WithoutSoundTheMusicWordStandsInAndEachMissingSoundIsSaidOnce) {
    // With no sound object the service keeps the music word itself: 0x2A1118 stores a track,
    // 0x2A1008 reads it back and 0x2A13A0 puts it back to -1.
    HostMenuServices s(nullptr, true, {});
    EXPECT_EQ(call(s, 0x2A1008, {}), -1);
    call(s, 0x2A1118, {5});
    EXPECT_EQ(call(s, 0x2A1008, {}), 5);
    call(s, 0x2A1118, {});
    EXPECT_EQ(call(s, 0x2A1008, {}), 5) << "a start without a track keeps the word";
    call(s, 0x2A13A0, {});
    EXPECT_EQ(call(s, 0x2A1008, {}), -1);
    EXPECT_EQ(call(s, 0x2A1340, {}), 1);
    EXPECT_EQ(call(s, 0x2A0818, {}), 0);

    // Only messages from here on are compared, so anything said by the music calls above does not
    // count.
    const std::size_t before = s.messages().size();
    call(s, 0x2A0440, {4, 0xFFFF, 3}, 0x270000);
    // The same cue from another site adds no message: a missing sound is remembered by its cue,
    // and the first site is the one reported.
    call(s, 0x2A0440, {4, 0xFFFF, 3}, 0x270100);
    call(s, 0x2A0440, {7, 0xFFFF, 3}, 0x270200);
    call(s, 0x2A0440, {}, 0x270300);
    call(s, 0x2A0440, {-3}, 0x270400);
    const std::vector<std::string> said(s.messages().begin() + static_cast<std::ptrdiff_t>(before), s.messages().end());
    EXPECT_EQ(said, (std::vector<std::string>{
                        "sound not played (the menus' banks are not loaded): cue 4, from 0x270000",
                        "sound not played (the menus' banks are not loaded): cue 7, from 0x270200",
                        "sound not played (the menus' banks are not loaded): function 0x2A0440, from 0x270300",
                        "sound not played (the menus' banks are not loaded): function 0x2A0440, from 0x270400",
                    }))
        << "no arguments and a negative cue report as the function";
    // Nine music and sound calls above plus the five cue calls make 14, so calls that leave no
    // message are counted too.
    EXPECT_EQ(s.calls, 14u);
    EXPECT_EQ(s.callsThisFrame, 14u);
}

// A routine the menus' sound does not make is said once; a sound it
// refuses and a bank it was not given are said each time they are asked
// for (the screens ask on events, not frame after frame).
TEST(HostMenuServices, WithSoundAMissingRoutineIsSaidOnceARefusedSoundOrBankEachTime) {
    // The services take a plain pointer to the sound. Declared first, the sound is destroyed last
    // and outlives them.
    auto sound = fixtureMenuSound();
    sound->setUp();
    HostMenuServices s(sound.get(), true, {});
    call(s, 0x2A0F30, {}, 0x270000);
    call(s, 0x2A0F30, {}, 0x270100);
    EXPECT_EQ(call(s, 0x2A0F30, {}, 0x270100), 0);
    // The menus' sound makes no sound 270: each ask is said.
    for (int ask = 0; ask < 2; ++ask) call(s, 0x2A0A50, {270, 0xFFFF, 3}, 0x270200);
    // A bank that was not given answers 1 and is said each time.
    for (int ask = 0; ask < 2; ++ask) EXPECT_EQ(query(s, 0x2A00D8, {123, 3, 0}), 1);
    // Bank 909 gets the same answer as bank 123 but adds no message, as the full list below shows.
    EXPECT_EQ(query(s, 0x2A00D8, {909, 3, 0}), 1);
    // This message gives the site in decimal: 2556416 is 0x270200.
    const std::string refused = "a sound the menus' sound does not make (the queue or the clip channel): 270, from "
                                "2556416";
    const std::string bank = "the sound bank 123 was not given to the menus' sound; its sounds stay silent";
    EXPECT_EQ(s.messages(), (std::vector<std::string>{
                                "sound function 0x2A0F30 from 0x270000 is not one the menus' sound makes",
                                refused,
                                refused,
                                bank,
                                bank,
                            }));
    EXPECT_EQ(call(s, 0x2A0F20, {}), 1);
}

TEST(HostMenuServices, NextRandomRunsTheGamesGeneratorOnTheSeedWord) {
    struct Case {
        std::uint32_t seed;
        std::uint32_t stored;
        std::int32_t answer;
    };
    // The stored word is seed * 1103515245 + 12345 modulo 2^32, and the answer is that word
    // without its top bit. Seed 0x80000000 therefore stores 0x80003039 but answers 12345, the same
    // as seed 0.
    for (const Case c : {Case{0, 12345, 12345}, Case{0x80000000u, 0x80000000u + 12345u, 12345},
                         Case{0x7FFFFFFFu, 0x7FFFFFFFu * 1103515245u + 12345u, 0x3E39E1CC}}) {
        HostMenuServices s;
        std::uint32_t word = c.seed;
        s.seed = &word;
        EXPECT_EQ(s.nextRandom(), c.answer) << c.seed;
        EXPECT_EQ(word, c.stored) << c.seed;
    }
    // Without a seed word the answer is 0, and the request is still counted.
    HostMenuServices none;
    EXPECT_EQ(none.nextRandom(), 0);
    EXPECT_EQ(none.randoms, 1u);
}

// A new request replaces a kept one that has its key or its range. The one exception is the pair
// given to the constructor, whose two ranges may stay together under key 2.
TEST(HostMenuServices, PictureRequestsKeepOnePerKeyAndRangeButTheReleasesPair) {
    struct Case {
        const char* what;
        std::vector<PictureRequest> requests; // {key, first, count}
        std::vector<std::int32_t> list;
        std::uint64_t changes;
        std::size_t kept;
    };
    // The changes count follows the resulting numbers, not the requests: giving range 10, 2 to key
    // 3 instead of key 1 leaves the list at 10, 11 and counts no second change. A request with
    // count 0 is likewise kept without a change.
    const std::vector<Case> cases = {
        {"an equal request changes nothing", {{1, 10, 2}, {1, 10, 2}}, {10, 11}, 1, 1},
        {"the same key replaces", {{1, 10, 2}, {1, 20, 3}}, {20, 21, 22}, 2, 1},
        {"the release's pair stays",
         {{2, 887, 9}, {2, 744, 1}, {2, 744, 1}},
         {887, 888, 889, 890, 891, 892, 893, 894, 895, 744},
         2,
         2},
        {"another pair of key 2 replaces the release's", {{2, 887, 9}, {2, 745, 1}}, {745}, 2, 1},
        {"the same range replaces", {{1, 10, 2}, {3, 10, 2}}, {10, 11}, 1, 1},
        {"a count of 0 is kept without numbers", {{1, 10, 2}, {4, 30, 0}}, {10, 11}, 1, 2},
        {"numbers wrap at 32 bits", {{1, 0xFFFFFFFFu, 2}}, {-1, 0}, 1, 1},
    };
    for (const Case& c : cases) {
        HostMenuServices s(nullptr, true, keptPictureRequestOf({2, 887, 9, 744, 1}));
        // The routine takes first, count and key, while PictureRequest holds key, first and count,
        // so the order is turned round here.
        for (const PictureRequest& r : c.requests)
            EXPECT_EQ(query(s, 0x274120,
                            {static_cast<std::int32_t>(r.first), static_cast<std::int32_t>(r.count),
                             static_cast<std::int32_t>(r.key)}),
                      1)
                << c.what;
        EXPECT_EQ(s.pictureList(), c.list) << c.what;
        EXPECT_EQ(s.pictureListChanges(), c.changes) << c.what;
        EXPECT_EQ(s.pictureRequests().size(), c.kept) << c.what;
        s.clearPictureRequests();
        EXPECT_TRUE(s.pictureList().empty()) << c.what;
        EXPECT_EQ(s.pictureListChanges(), c.changes + 1) << c.what;
        // Clearing an empty set must not count as a change.
        s.clearPictureRequests();
        EXPECT_EQ(s.pictureListChanges(), c.changes + 1) << c.what << ": clearing twice";
    }
    HostMenuServices s;
    EXPECT_EQ(query(s, 0x274120, {1, 2}), 1);
    EXPECT_TRUE(s.pictureRequests().empty()) << "two arguments are no request";
}

// The gate's questions are const, so the record of them has to be mutable. Each entry holds the
// row first, then the car.
struct FakeGate final : MenuCarGate {
    std::int32_t ready = 0;
    std::int32_t shown = 0;
    mutable std::vector<std::pair<std::int32_t, std::int32_t>> asked;
    std::int32_t readiness() const override { return ready; }
    std::int32_t carShown(std::int32_t row, std::int32_t car) const override {
        asked.emplace_back(row, car);
        return shown;
    }
};

TEST(HostMenuServices, TheCarGateHoldsTheGatedQueriesUntilTheSceneIsReady) {
    FakeGate gate;
    HostMenuServices s;
    EXPECT_EQ(query(s, 0x274240, {7, 0, 0, 3}, 0x27B7B4), 4) << "without a gate at once";
    s.carGate = &gate;
    // The fourth argument is the step: it comes back unchanged while the car is not shown and one
    // higher once it is. Here car 7 at step 3 answers 3, and after shown is set it answers 4.
    EXPECT_EQ(query(s, 0x274240, {7, 0, 0, 3}, 0x27B7B4), 3);
    EXPECT_EQ(gate.asked, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 7}}));
    EXPECT_EQ(query(s, 0x274240, {7, 0, 0}, 0x27B7B4), 1) << "three arguments are no car step";
    EXPECT_EQ(query(s, 0x274120, {10, 2, 1}, 0x269C9C), 0) << "a scene not built";
    EXPECT_EQ(query(s, 0x274240, {7, 0, 0, 5}, 0x290018), 5);
    EXPECT_EQ(query(s, 0x274120, {10, 2, 1}, 0x260000), 1) << "an ungated site";
    // Readiness is still 0 here, so at site 0x27B7B4 the car being shown is enough to move the
    // step on.
    gate.shown = 1;
    EXPECT_EQ(query(s, 0x274240, {7, 0, 0, 3}, 0x27B7B4), 4);
    gate.ready = 1;
    EXPECT_EQ(query(s, 0x274120, {10, 2, 1}, 0x269C9C), 1);
    EXPECT_EQ(query(s, 0x274240, {7, 0, 0, 5}, 0x290018), 6);
    EXPECT_EQ(query(s, 0x222258, {}), 1) << "a routine it does not know is done";
    EXPECT_EQ(query(s, 0x297FE0, {}), 0);
}

TEST(HostMenuServices, TheCountdownAnswersNinetyTwoZerosThenOne) {
    HostMenuServices s;
    int calls = 0;
    // The hook's return value is the answer to 0x217678, and each query runs it once.
    s.raceLoaderHook = [&] { return ++calls; };
    EXPECT_EQ(query(s, 0x217678, {}), 1);
    EXPECT_EQ(query(s, 0x217678, {}), 2);
    s.countdown = 92;
    // Each answer of 0 takes one off the countdown. The limit of 200 ends the loop even if a 1
    // never comes; after the first 1 the countdown stays at 0 and the answer stays 1.
    int zeros = 0;
    while (query(s, 0x24C838, {0}) == 0 && zeros < 200) ++zeros;
    EXPECT_EQ(zeros, 92);
    EXPECT_EQ(query(s, 0x24C838, {0}), 1);
    EXPECT_EQ(s.countdown, 0);
}

} // namespace
} // namespace varnel::host
