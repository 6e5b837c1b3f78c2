// The screens' assets: the demo groups' and the preview races' car counts
// and the whole screens' step on a synthetic disc.
#include "load/screens_assets.hpp"

#include "load/cinematic_music.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/hud_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace varnel::load {
namespace {

// Class tables by group for a class word: an entry number, none, or a lookup
// failure; entries by number: bytes or a reader failure of a chosen kind.
struct FakeTables {
    std::map<std::int32_t, std::uint32_t> entries; // group -> entry; a group left out has none
    // Groups are asked for from 0 up, so -1 matches none of them and no lookup fails by default.
    std::int32_t lookupFails = -1;                 // the group whose lookup fails
    std::map<std::uint32_t, std::vector<unsigned char>> bytes;
    std::map<std::uint32_t, std::int32_t> readFails; // entry -> failure kind
    std::vector<ClassTableQuery> queries;
    std::vector<std::uint32_t> reads;

    // The closure keeps a pointer to this object, which must outlive it and stay where it is. A
    // query is logged before it is answered, so failing ones count too.
    ClassTableLookup lookup() {
        return [this](const ClassTableQuery& query) -> core::Outcome<std::optional<std::uint32_t>> {
            queries.push_back(query);
            if (query.group == lookupFails)
                return core::Outcome<std::optional<std::uint32_t>>::failure("the list is out of reach");
            auto found = entries.find(query.group);
            // Having no table is a success with an empty optional, which callers must keep apart
            // from a failed lookup.
            if (found == entries.end()) return std::optional<std::uint32_t>{};
            return std::optional<std::uint32_t>{found->second};
        };
    }
    EntryReader reader() {
        return [this](unsigned entry) -> core::Outcome<std::vector<unsigned char>> {
            reads.push_back(entry);
            if (auto fail = readFails.find(entry); fail != readFails.end())
                return core::Outcome<std::vector<unsigned char>>::failure("the sectors ran out", fail->second);
            // An entry without bytes reads as an empty vector and not as a failure, since
            // operator[] adds it to the map.
            return bytes[entry];
        };
    }
};

// The first four bytes of a class table alone: the car count, low byte first. Two bytes of it are
// kept, so counts reach 65535.
std::vector<unsigned char> head(std::uint32_t count) {
    return {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8), 0, 0};
}

// Seven groups of 10 and 12 cars at entries 40 + g.
FakeTables sevenGroups() {
    FakeTables tables;
    for (std::int32_t g = 0; g < 7; ++g) {
        tables.entries[g] = 40 + static_cast<std::uint32_t>(g);
        tables.bytes[40 + static_cast<std::uint32_t>(g)] = head(g % 2 == 0 ? 10 : 12);
    }
    return tables;
}

TEST(ScreensCounts, SevenGroupsGiveTheirCountsAndTheEighthStaysZero) {
    FakeTables demo = sevenGroups();
    const auto demoCounts = chooseDemoFrom(demo.lookup(), demo.reader());
    ASSERT_TRUE(demoCounts.ok) << demoCounts.error;
    // Groups with an even number hold 10 cars, the odd ones 12. The array has eight places and
    // only seven groups are asked for.
    EXPECT_EQ(demoCounts.value, (GroupCarCounts{10, 12, 10, 12, 10, 12, 10, 0}));
    FakeTables preview = sevenGroups();
    const auto previewCounts = musicPreviewFrom(preview.lookup(), preview.reader());
    ASSERT_TRUE(previewCounts.ok) << previewCounts.error;
    EXPECT_EQ(previewCounts.value, demoCounts.value);
    ASSERT_EQ(demo.queries.size(), 7u);
    ASSERT_EQ(preview.queries.size(), 7u);
    for (std::int32_t g = 0; g < 7; ++g) {
        const ClassTableQuery& d = demo.queries[static_cast<std::size_t>(g)];
        const ClassTableQuery& p = preview.queries[static_cast<std::size_t>(g)];
        // The two differ in the class word alone: 0 for the demo, 1 for the preview. The fake
        // ignores that word when it answers, so this log is what tells the queries apart.
        EXPECT_EQ((std::array{d.mode, d.difficulty, d.classWord, d.group}), (std::array{8, 0, 0, g}));
        EXPECT_EQ((std::array{p.mode, p.difficulty, p.classWord, p.group}), (std::array{8, 0, 1, g}));
    }
    EXPECT_EQ(demo.reads, (std::vector<std::uint32_t>{40, 41, 42, 43, 44, 45, 46}));
}

TEST(ScreensCounts, TheDemoRefusesWhatThePreviewLeavesAtZero) {
    struct Case {
        const char* name;
        void (*change)(FakeTables&);
        const char* demoText;
        // What the preview gives for the same change: a lacking table, one too short or a negative
        // count becomes 0, while a count such as 11 passes through unjudged.
        GroupCarCounts preview;
    };
    const Case cases[] = {
        {"group 3 without a class table",
         [](FakeTables& t) { t.entries.erase(3); },
         "the demo of group 3 has no class table",
         {10, 12, 10, 0, 10, 12, 10, 0}},
        {"a 3-byte table",
         [](FakeTables& t) {
             // Three bytes cannot hold the four-byte count, so the table is taken as empty even
             // though its first byte is 12.
             t.bytes[42] = {12, 0, 0};
         },
         "the demo of group 2: the class table is empty",
         {10, 12, 0, 12, 10, 12, 10, 0}},
        {"11 cars",
         [](FakeTables& t) { t.bytes[45] = head(11); },
         "the demo of group 5: no measured wait for 11 cars (the loads measured have 10 or 12)",
         {10, 12, 10, 12, 10, 11, 10, 0}},
        {"no cars",
         [](FakeTables& t) { t.bytes[40] = head(0); },
         "the demo of group 0: no measured wait for 0 cars (the loads measured have 10 or 12)",
         {0, 12, 10, 12, 10, 12, 10, 0}},
        {"a negative count",
         [](FakeTables& t) {
             // All bits set, read as a signed word, give -1, which the demo's message shows and
             // the preview turns into 0.
             t.bytes[46] = {0xFF, 0xFF, 0xFF, 0xFF};
         },
         "the demo of group 6: no measured wait for -1 cars (the loads measured have 10 or 12)",
         {10, 12, 10, 12, 10, 12, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each function gets fresh tables with the same change, so neither sees the other's log or
        // added map entries.
        FakeTables demo = sevenGroups();
        c.change(demo);
        const auto refused = chooseDemoFrom(demo.lookup(), demo.reader());
        ASSERT_FALSE(refused.ok) << c.name;
        EXPECT_EQ(refused.error, c.demoText) << c.name;
        FakeTables preview = sevenGroups();
        c.change(preview);
        const auto counts = musicPreviewFrom(preview.lookup(), preview.reader());
        ASSERT_TRUE(counts.ok) << c.name << ": " << counts.error;
        EXPECT_EQ(counts.value, c.preview) << c.name;
    }
}

TEST(ScreensCounts, LookupAndReadFailuresStopBothAndNameTheGroup) {
    for (std::int32_t kind : {core::kPlainFailure, core::kOutOfMemory}) {
        FakeTables demo = sevenGroups();
        demo.readFails[41] = kind;
        const auto unread = chooseDemoFrom(demo.lookup(), demo.reader());
        ASSERT_FALSE(unread.ok);
        EXPECT_EQ(unread.error, "the demo of group 1: the class table (entry 41): the sectors ran out");
        // The reader's failure kind is not passed on: running out of memory also arrives here as a
        // plain failure.
        EXPECT_EQ(unread.kind, core::kPlainFailure);
        EXPECT_EQ(demo.reads.size(), 2u) << "no group after the failure is read";
        FakeTables preview = sevenGroups();
        preview.readFails[41] = kind;
        const auto previewUnread = musicPreviewFrom(preview.lookup(), preview.reader());
        ASSERT_FALSE(previewUnread.ok);
        EXPECT_EQ(previewUnread.error,
                  "the music player's preview of group 1: the class table (entry 41): the sectors ran out");
    }
    FakeTables demo = sevenGroups();
    demo.lookupFails = 4;
    const auto lost = chooseDemoFrom(demo.lookup(), demo.reader());
    // The text has no entry number, as the lookup failed before it gave one.
    EXPECT_EQ(lost.error, "the demo of group 4: the list is out of reach");
    FakeTables preview = sevenGroups();
    preview.lookupFails = 4;
    const auto previewLost = musicPreviewFrom(preview.lookup(), preview.reader());
    EXPECT_EQ(previewLost.error, "the music player's preview of group 4: the list is out of reach");
}

// The screens of the synthetic HUD builders with class tables whose list
// words T[0] = 100 and T[1] = 200 put the demo's tables at 135 + g and the
// preview's at 235 + g.
class ScreensDisc : public ::testing::Test {
protected:
    void SetUp() override {
        test::hud::addSyntheticScreens(disc);
        // In mode 8 the entry is 35 + group + T[class word], which is where the 35 in both ranges
        // comes from.
        disc.putWords(kClassTableList, {100, 200});
        for (std::uint32_t g = 0; g < 7; ++g) {
            disc.setEntry(135 + g, head(g == 6 ? 12 : 10));
            // Each preview count differs from the others, so a mixed-up group would show. Group 2
            // gets no entry and must come out as 0.
            if (g != 2) disc.setEntry(235 + g, head(g + 1));
        }
        // The entries have to be in place before this call, as the game is opened from the written
        // folder.
        disc.writeFolder(dir / "disc");
        auto opened = openDiscGame(dir / "disc", {});
        // A fatal failure here keeps the test body from running, so the tests can use game without
        // checking it.
        ASSERT_TRUE(opened.ok) << opened.error;
        game = std::move(opened.value);
    }

    // Members are destroyed in reverse order, so the game goes first and the folder it was opened
    // from goes last.
    test::TempDir dir;
    test::SyntheticDisc disc;
    std::unique_ptr<DiscGame> game;
};

TEST_F(ScreensDisc, WithoutTheMusicTheTablesAreNotReadAndTheMusicIsLeftAsItWas) {
    sim::SoundTables beyond;
    // Ramp 2 picks the music's level, and step 99 lies beyond the 16 of a ramp. The first call
    // asks for no music and so must succeed all the same.
    beyond.volumeSteps = {13, 13, 99, 13}; // the music's level would throw
    std::optional<ScreensData> screens;
    std::optional<CinematicMusicData> music;
    music.emplace();
    // A value to recognise: the call must neither reset nor refill an object the caller already
    // had.
    music->level.factor = 77;
    const auto done = assembleScreens(*game, beyond, false, screens, music);
    ASSERT_TRUE(done.ok) << done.error;
    ASSERT_TRUE(screens.has_value());
    EXPECT_EQ(screens->demoCarCounts, (GroupCarCounts{10, 10, 10, 10, 10, 10, 12, 0}));
    EXPECT_EQ(screens->previewCarCounts, (GroupCarCounts{1, 2, 0, 4, 5, 6, 7, 0}));
    EXPECT_EQ(screens->demoSelector, assets::readDemoSelector(game->image, disc.row()).value.words);
    EXPECT_FALSE(screens->title.pictures.empty());
    EXPECT_FALSE(screens->logo.file.textures.empty());
    ASSERT_TRUE(music.has_value());
    EXPECT_EQ(music->level.factor, 77);

    std::optional<CinematicMusicData> none;
    // With the music asked for, the bad step surfaces as an exception and not as a failed outcome,
    // so a caller has to expect both.
    EXPECT_THROW((void)assembleScreens(*game, beyond, true, screens, none), sim::SimFault);
}

TEST_F(ScreensDisc, TheMusicTakesTheOptionsLevelAndAFailedDemoKeepsTheScreensSoFar) {
    sim::SoundTables tables;
    tables.volumeSteps = {13, 13, 5, 13};
    // The factor is looked up as rampLevels[2][volumeSteps[2]], here row 2 and column 5, hence the
    // 1234 below.
    tables.rampLevels[2][5] = 1234;
    tables.streamLevels[0] = 4000;
    std::optional<ScreensData> screens;
    std::optional<CinematicMusicData> music;
    const auto done = assembleScreens(*game, tables, true, screens, music);
    ASSERT_TRUE(done.ok) << done.error;
    ASSERT_TRUE(music.has_value());
    EXPECT_EQ(music->level.factor, 1234);
    // A quarter of the stream level 4000.
    EXPECT_EQ(music->level.targetVolume, 1000);

    // Demo group 4's race of 11 cars fails the step behind the selector's name.
    test::TempDir other;
    // Entry 139 is 100 + 35 + 4. The game already open came from the first folder, so the changed
    // disc is written to a second one and opened anew.
    disc.setEntry(139, head(11));
    disc.writeFolder(other / "disc");
    auto opened = openDiscGame(other / "disc", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    std::optional<ScreensData> partial;
    std::optional<CinematicMusicData> untouched;
    const auto refused = assembleScreens(*opened.value, tables, true, partial, untouched);
    ASSERT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the demo selector: the demo of group 4: no measured wait for 11 cars (the loads "
                             "measured have 10 or 12)");
    ASSERT_TRUE(partial.has_value()) << "what was read before the failure stays";
    EXPECT_FALSE(partial->title.pictures.empty());
    // Groups 0 to 3 had good counts, yet none of them shows: the counts arrive together or stay
    // zero.
    EXPECT_EQ(partial->demoCarCounts, GroupCarCounts{});
    // The music was asked for, but it is not delivered once the demo has failed.
    EXPECT_FALSE(untouched.has_value());
}

TEST(CinematicMusic, EventsZeroToTwoReachTheMixerAndOthersDoNothing) {
    // The sink gets a bare pointer, so the mixer is declared first and is destroyed after it.
    auto mixer = audio::TickMixer::makeForStream(audio::SoundSamples{}, audio::MusicSettings{});
    host::CinematicMusic sink(mixer.get());
    // The calls go through the base type, which tests the override and not just a method of the
    // same name.
    host::CinematicStreamSink& asSink = sink;
    asSink.play(3);
    asSink.play(255);
    EXPECT_EQ(mixer->flowSoundReport().rfind("flow sound: no music event;", 0), 0u) << mixer->flowSoundReport();
    asSink.play(0);
    asSink.play(1);
    asSink.play(2);
    // Events 0, 1 and 2 are prepare, start and stop. No tick runs between the calls, so all three
    // carry tick 0.
    EXPECT_EQ(mixer->flowSoundReport().rfind("flow sound: prepare at tick 0; start at tick 0; stop at tick 0;", 0), 0u)
        << mixer->flowSoundReport();
}

} // namespace
} // namespace varnel::load
