// The race data load's order of steps and its failures, and the pad tables'
// step after it, on the synthetic race kept in memory.
#include "load/pad_data.hpp"
#include "load/race_data.hpp"

#include "assets/game/archive.hpp"
#include "support/default_race_words.hpp"
#include "support/race_builders.hpp"
#include "support/race_load_builders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <set>

namespace varnel::load {
namespace {

// The synthetic race opened as a disc game, and a reader that notes the
// entries it is asked for and may fail one of them.
struct Race {
    explicit Race(const std::function<void(test::SyntheticDisc&)>& change = {}) {
        test::putSyntheticRace(disc);
        if (change) change(disc);
        auto files = assets::GameFiles::create(disc.fileSystem(), disc.row());
        EXPECT_TRUE(files.ok) << files.error;
        auto image = assets::parseExecutable(disc.executableBytes());
        EXPECT_TRUE(image.ok) << image.error;
        game = std::make_unique<DiscGame>(std::move(files.value), std::move(image.value));
    }

    EntryReader reader() {
        return [this](unsigned entry) -> core::Outcome<std::vector<unsigned char>> {
            read.push_back(entry);
            if (entry == failing)
                return core::Outcome<std::vector<unsigned char>>::failure("the reader refused", failingKind);
            return game->files->archive->readUnpacked(entry);
        };
    }
    core::Outcome<RaceLoad> load(const host::RaceStart& words) {
        return loadRaceData(disc.row(), game->image, words, reader());
    }
    bool wasRead(unsigned entry) const { return std::find(read.begin(), read.end(), entry) != read.end(); }

    test::SyntheticDisc disc;
    std::unique_ptr<DiscGame> game;
    std::vector<unsigned> read;
    unsigned failing = ~0u;
    std::int32_t failingKind = core::kPlainFailure;
};

TEST(RaceData, TheDefaultRaceLoadsEveryPart) {
    Race race;
    auto loaded = race.load(test::defaultRaceWords());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const sim::SimData& data = *loaded.value.simData;
    EXPECT_EQ(data.course.nodeCount(), 160);
    EXPECT_EQ(data.classTableHead, 12u);
    EXPECT_EQ(data.introShotsEnd, 120u);
    EXPECT_EQ(data.arctangent.size(), 16384u);
    EXPECT_EQ(data.constants[sim::constants::timeStep], std::bit_cast<std::uint32_t>(1.0f / 60.0f));
    EXPECT_EQ(data.autopilot, 0);
    EXPECT_EQ(data.pad, sim::PadTables{}); // the pad step's, not the race data's
    // Each model's body file once, however many cars share it.
    std::set<unsigned> bodies;
    for (unsigned entry : race.read)
        if (entry >= 269 && entry < 269 + 180 && (entry - 269) % 10 == 0) {
            EXPECT_TRUE(bodies.insert(entry).second);
        }
    EXPECT_FALSE(bodies.empty());
}

TEST(RaceData, FailedStartWordsReadNothing) {
    Race race;
    host::RaceStart words = test::defaultRaceWords();
    words.selection.group = 9;
    const auto loaded = race.load(words);
    EXPECT_EQ(loaded.error, "the course group 9 is not one of the disc's 7");
    EXPECT_EQ(loaded.value.simData, nullptr);
    EXPECT_TRUE(race.read.empty());
}

TEST(RaceData, AModeWithoutTablesReadsNone) {
    Race race;
    host::RaceStart words = test::defaultRaceWords();
    words.selection.mode = 2;
    words.selection.computerCars = 0; // a mode without a class table has no computer cars to fill
    words.selection.carCount = 1;
    auto loaded = race.load(words);
    // No class table (mode 0's would be 78), line-up table (212 on) or time
    // limits (244, 245) is asked for.
    ASSERT_FALSE(race.read.empty());
    for (unsigned entry : race.read) {
        EXPECT_NE(entry, 78u);
        EXPECT_FALSE(entry >= 212 && entry < 212 + 32) << entry;
        EXPECT_NE(entry, 244u);
        EXPECT_NE(entry, 245u);
    }
    ASSERT_TRUE(loaded.ok) << loaded.error;
    {
        const sim::SimData& data = *loaded.value.simData;
        EXPECT_EQ(data.classTableHead, 0u);
        EXPECT_EQ(data.lineUpTable, (std::array<sim::LineUpTableEntry, 15>{}));
        EXPECT_EQ(data.timeLimit, 0);
        EXPECT_TRUE(data.rules.timeExtensions.empty());
    }
}

TEST(RaceData, TheTimeExtensionsSurviveTheCourse) {
    // Mode 0 with class word 2: the class table 2 + 7 x 2 + 76 and the time
    // limits of entry 244 at difficulty x 63 + group x 9.
    Race race([](test::SyntheticDisc& disc) {
        const std::int32_t models[] = {4, 5, 6};
        disc.setEntry(92, test::race::classTable(12, models));
        disc.setEntry(244, test::race::timeLimits(200));
    });
    host::RaceStart words = test::defaultRaceWords();
    words.selection.classWord = 2;
    auto loaded = race.load(words);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const sim::SimData& data = *loaded.value.simData;
    EXPECT_EQ(data.timeLimit, 81);
    EXPECT_EQ(data.rules.timeExtensions, (std::vector<std::uint8_t>{81, 82, 83, 84, 85, 86, 87, 88, 89}));
    EXPECT_TRUE(race.wasRead(255)); // the course was read after them
}

TEST(RaceData, EveryFailureIsPlainAndNamesItsStep) {
    const struct {
        unsigned entry;
        std::int32_t kind;
        const char* text;
    } cases[] = {
        {255, core::kOutOfMemory, "the course pack (entry 255): the reader refused"},
        {255, core::kPlainFailure, "the course pack (entry 255): the reader refused"},
        {470, core::kOutOfMemory, "the camera path (entry 470): the reader refused"},
        {269 + 10 * 4, core::kOutOfMemory, "the cars' bodies: the body of model 4 (entry 309): the reader refused"},
    };
    for (const auto& c : cases) {
        Race race;
        race.failing = c.entry;
        race.failingKind = c.kind;
        const auto loaded = race.load(test::defaultRaceWords());
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.error, c.text);
        EXPECT_EQ(loaded.kind, core::kPlainFailure) << c.text;
        EXPECT_EQ(loaded.value.simData, nullptr);
    }
}

TEST(RaceData, ACarOfAModelTheDiscLacksNamesItsPlace) {
    // Class records 0, 1, 2 are models 4, 5, 20: place 3 holds the first 20.
    Race race([](test::SyntheticDisc& disc) {
        const std::int32_t models[] = {4, 5, 20};
        disc.setEntry(78, test::race::classTable(12, models));
    });
    const auto loaded = race.load(test::defaultRaceWords());
    EXPECT_EQ(loaded.error, "the cars' bodies: car 3 has the model 20, the disc has 18");
}

TEST(RaceData, PadTablesFollowTheRaceData) {
    Race race;
    auto loaded = loadPadData(*race.game, test::defaultRaceWords());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const auto tables = readPadTables(race.game->image);
    ASSERT_TRUE(tables.ok);
    EXPECT_EQ(loaded.value.simData->pad, tables.value);
    EXPECT_EQ(loaded.value.simData->pad.vibrationPatterns[3].size(), 5u);

    // A pattern address outside the executable: the cursor's text behind the
    // step's prefix.
    Race outside([](test::SyntheticDisc& disc) { disc.put32(0x2E2688 + 4, 0x10); });
    const auto refused = loadPadData(*outside.game, test::defaultRaceWords());
    EXPECT_EQ(refused.error,
              "the pad driver's tables: executable: a read of 1 bytes at 0x10 is not in the bytes the file holds");
    EXPECT_EQ(refused.value.simData, nullptr);

    // A failed race data read comes back as it is; the tables are not read.
    Race endless([](test::SyntheticDisc& disc) { disc.setEntry(255, {}); });
    const auto failed = loadPadData(*endless.game, test::defaultRaceWords());
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.rfind("the course pack: ", 0), 0u) << failed.error;
}

} // namespace
} // namespace varnel::load
