// A race's course view data gathered from a synthetic disc: the steps in
// order, each failure named by its step, and the record the view reads.

#include "load/disc_game.hpp"

#include "assets/game/game_files.hpp"
#include "support/course_builders.hpp"
#include "support/default_race_words.hpp"
#include "support/race_builders.hpp"
#include "support/race_load_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <stdexcept>

namespace varnel::load {
namespace {

namespace race = test::race;

// The disc entry the fixture stores the light file under. EachStepNamesItsFailure overwrites the
// same entry to break that file, so both must use this number.
constexpr std::uint32_t kLightEntry = 451;
// Node count of both the course geometry and the light file. A section covers up to 20 nodes and
// holds eight lists, so 160 nodes give 8 sections and the 64 visibility lists expected below.
constexpr std::uint32_t kNodes = 160;

// The synthetic race of group 2 with its view data on a memory disc, the
// change applied before the disc is opened.
struct ViewDisc {
    // Throws when the files or the executable do not open, because gtest's ASSERT macros return
    // from the function and cannot be used in a constructor. A broken course or light entry does
    // not throw here: the tests see its error from viewData.
    explicit ViewDisc(const std::function<void(test::SyntheticDisc&)>& change = {}) {
        test::putSyntheticRace(disc);
        const assets::ReleaseRow& row = disc.row();
        // Group 2's courses have the keys 6, 7 and 8 (three times the group plus the sub), and the
        // same numbers offset their entries. All three are filled, so a test may change the sub
        // alone.
        for (std::uint32_t sub = 0; sub < 3; ++sub)
            disc.setEntry(row.courseBaseEntry + 6 + sub, race::courseGeometry(kNodes));
        race::putLightFileOf(disc, kLightEntry, kNodes);
        race::putViewTables(disc, 2);
        // Runs after the fixture's own entries and before the disc is opened, so a change
        // overwrites what was put above and the game sees the broken version.
        if (change) change(disc);
        auto files = assets::GameFiles::create(disc.fileSystem(), row);
        if (!files.ok) throw std::runtime_error(files.error);
        auto image = assets::parseExecutable(disc.executableBytes());
        if (!image.ok) throw std::runtime_error(image.error);
        game = std::make_unique<DiscGame>(std::move(files.value), std::move(image.value));
    }

    // Declared before the game and so destroyed after it, as the game is opened on this disc's
    // file system.
    test::SyntheticDisc disc;
    std::unique_ptr<DiscGame> game;
};

// Gives the words for the course key 3 * group + sub, so (2, 1) is key 7; the other words keep
// their defaults.
host::RaceStart wordsOf(std::uint32_t group, std::uint32_t sub) {
    host::RaceStart words = test::defaultRaceWords();
    words.selection.group = group;
    words.selection.courseSub = sub;
    return words;
}

TEST(ViewData, GathersEveryPartOfTheRecord) {
    ViewDisc view;
    const auto read = view.game->viewData(test::defaultRaceWords());
    ASSERT_TRUE(read.ok) << read.error;
    const sim::ViewData& data = read.value;
    // The builder puts 1 + i / 8 at constant i's address, but 0.5 at 8.
    EXPECT_EQ(data.projectionScale, 0.5f);
    EXPECT_EQ(data.cameraConstant, 1.0f + 68.0f / 8.0f);
    EXPECT_EQ(data.demoViewConstant, std::bit_cast<std::uint32_t>(1.0f + 152.0f / 8.0f));
    EXPECT_EQ(data.cameraConstants.values[153], 1.0f + 153.0f / 8.0f);
    // The third scalar is the 0.5 of camera constant 8. loadDrawData leaves that slot at 0, and it
    // is filled when the whole record is put together.
    EXPECT_EQ(data.drawData.scalars, (std::array<float, 5>{0.75f, 12.0f, 0.5f, -2.0f, 64.0f}));
    EXPECT_EQ(data.drawData.visibility.size(), 64u);
    EXPECT_EQ(data.drawData.light.nodeCount, kNodes);
    EXPECT_EQ(data.drawData.light.tintScale, (std::array<float, 4>{0.5f, 1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(data.drawData.fog.words[3], 7u); // row 3
    EXPECT_EQ(data.drawData.fog.keyframes.size(), 4u);
    EXPECT_EQ(data.drawData.reflectionModes.rows.size(), 8u);
    EXPECT_EQ(data.drawData.billboardWeight, (sim::BillboardWeight{0.3f, 0.59f, 0.12f})); // key 6: 3 divides it
    EXPECT_EQ(data.introShots.size(), 5u);
    EXPECT_EQ(data.introShots.back().second, 120u);
    for (const auto& shots : data.demoShots) EXPECT_EQ(shots.size(), 2u);
    ASSERT_EQ(data.scenery.objects.size(), 1u);
    EXPECT_EQ(data.scenery.objects[0].type(), 3);
    EXPECT_EQ(data.scenery.objects[0].lightNode(0), 5);
    EXPECT_EQ(data.scenery.skeletons[3].size(), 1u);
    EXPECT_EQ(data.scenery.animations.size(), 1u);
    EXPECT_EQ(data.scenery.sceneryFloat, 3.5f);
}

// Both calls go to one game, so a first call that altered anything the second one reads would show
// as a difference.
TEST(ViewData, TwoCallsGiveEqualRecords) {
    ViewDisc view;
    const auto first = view.game->viewData(test::defaultRaceWords());
    const auto second = view.game->viewData(test::defaultRaceWords());
    ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
    EXPECT_EQ(first.value, second.value);
}

TEST(ViewData, TheDemoFlagReachesOnlyTheScenery) {
    // The demo's event table of group 2 is empty: the demo's scenery is.
    ViewDisc view;
    const auto race = view.game->viewData(test::defaultRaceWords());
    host::RaceStart demoWords = test::defaultRaceWords();
    demoWords.selection.mode = 8;
    const auto demo = view.game->viewData(demoWords);
    ASSERT_TRUE(race.ok && demo.ok) << race.error << demo.error;
    EXPECT_TRUE(demo.value.scenery.objects.empty());
    EXPECT_EQ(demo.value.scenery, sim::ViewScenery{});
    // With the race's scenery copied in, the two records must match in full, which shows that
    // nothing else in them depends on the mode.
    sim::ViewData withRaceScenery = demo.value;
    withRaceScenery.scenery = race.value.scenery;
    EXPECT_EQ(withRaceScenery, race.value);
}

TEST(ViewData, CourseKeysWithoutACourseFileFailAtTheFirstStep) {
    ViewDisc view;
    // Key 5 is group 1 and sub 2 and names file 46; key 20 is group 6 and sub 2 and names file 61.
    for (std::uint32_t key : {5u, 11u, 13u, 15u, 18u, 20u}) {
        const std::uint32_t group = key / 3;
        const std::uint32_t sub = key % 3;
        const auto read = view.game->viewData(wordsOf(group, sub));
        EXPECT_EQ(read.error, "the view's course: the course group " + std::to_string(group) + " and sub " +
                                  std::to_string(sub) + " name the file " + std::to_string(41 + key) +
                                  ", which the game never reads");
    }
}

TEST(ViewData, TheBillboardsWeightFollowsTheCourseKeyModThree) {
    ViewDisc view;
    const struct {
        std::uint32_t sub;
        float third;
    } cases[] = {{0, 0.12f}, {1, 0.11f}, {2, 0.11f}}; // keys 6, 7, 8
    for (const auto& c : cases) {
        const auto read = view.game->viewData(wordsOf(2, c.sub));
        ASSERT_TRUE(read.ok) << read.error;
        EXPECT_EQ(read.value.drawData.billboardWeight[2], c.third) << "sub " << c.sub;
    }
}

// A NaN is unequal even to itself, so the bit patterns are compared. Constant 8 appears twice in
// the record, as projectionScale and as scalars[2], and both must keep its bits.
TEST(ViewData, CameraConstantBitsAreKeptEvenForANaN) {
    ViewDisc view([](test::SyntheticDisc& disc) {
        disc.put32(0x332688, 0x7FC01234u); // constant 8
        disc.put32(0x333B60, 0xFFC00001u); // constant 152
    });
    const auto read = view.game->viewData(test::defaultRaceWords());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.value.projectionScale), 0x7FC01234u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(read.value.drawData.scalars[2]), 0x7FC01234u);
    EXPECT_EQ(read.value.demoViewConstant, 0xFFC00001u);
}

TEST(ViewData, TheDrawDataKeepsEverySectionsLists) {
    // The course file holds whole sections of eight lists (the draw data's
    // own check of other counts lies with its reader); a course of none
    // fails in its geometry.
    const struct {
        std::uint32_t nodes;
        std::size_t lists;
    } cases[] = {{0, 0}, {20, 8}, {21, 16}, {160, 64}};
    for (const auto& c : cases) {
        // The change replaces sub 0's geometry but leaves the light file at 160 nodes, so the
        // record loads even when the two counts differ. With 21 nodes the one left over needs a
        // second section, hence 16 lists.
        ViewDisc view([&](test::SyntheticDisc& disc) {
            disc.setEntry(disc.row().courseBaseEntry + 6, race::courseGeometry(c.nodes));
        });
        const auto read = view.game->viewData(test::defaultRaceWords());
        if (c.lists == 0) {
            EXPECT_EQ(read.error, "the course geometry: visibility lists: a course with no sections");
            continue;
        }
        ASSERT_TRUE(read.ok) << c.nodes << ": " << read.error;
        EXPECT_EQ(read.value.drawData.visibility.size(), c.lists) << c.nodes;
        EXPECT_EQ(read.value.drawData.visibility.back().blocks, (std::vector<std::uint16_t>{0, 1}));
    }
}

TEST(ViewData, EachStepNamesItsFailure) {
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    // Each case breaks one thing on an otherwise whole disc and gives the start of the error. An
    // emptied course entry passes the file step and fails as geometry, while a packed entry that
    // is cut short fails at the file step itself.
    const struct {
        const char* what;
        std::function<void(test::SyntheticDisc&)> change;
        std::string start;
    } cases[] = {
        {"no course file", [&](auto& d) { d.setEntry(row.courseBaseEntry + 6, {}); }, "the course geometry: "},
        {"a packed course file cut short",
         [&](auto& d) { d.setStoredEntry(row.courseBaseEntry + 6, std::vector<std::uint8_t>(64, 0xFF), 4096); },
         "the course file: "},
        {"a packed light file cut short",
         [&](auto& d) { d.setStoredEntry(kLightEntry, std::vector<std::uint8_t>(64, 0xFF), 4096); },
         "the light file: "},
        {"a light file of 7 bytes", [&](auto& d) { d.setEntry(kLightEntry, std::vector<std::uint8_t>(7, 0)); },
         "the light data: the light file is shorter than its bundle's header"},
        {"a fog case of another instruction", [&](auto& d) { race::putFogCase(d, 6, 0x3A0000, 0x24030001, 0); },
         "the fog data: "},
        {"no reflection rows", [&](auto& d) { d.put32(row.reflectionModeTable, 0x3A2000); }, "the reflection modes: "},
        {"a scenery event of type 15",
         [&](auto& d) {
             const race::SceneryEventSpec events[] = {race::sceneryEvent(15, 40)};
             race::putSceneryEvents(d, 2, false, false, events);
         },
         "scenery data: event 0 of group 2 has type 15, which the game's start function has no case for"},
        {"no scenery pack", [&](auto& d) { d.setEntry(row.sceneryPackFirstEntry + 2, {}); }, "scenery data: "},
        {"no camera path", [&](auto& d) { d.setEntry(470, {}); }, "the camera path"},
    };
    for (const auto& c : cases) {
        ViewDisc view(c.change);
        const auto read = view.game->viewData(test::defaultRaceWords());
        ASSERT_FALSE(read.ok) << c.what;
        // rfind from position 0 can match only at the very start, so this is a prefix test: the
        // step's name comes first and the reader's details may follow.
        EXPECT_EQ(read.error.rfind(c.start, 0), 0u) << c.what << ": " << read.error;
        // A failed call hands back a default record, not the parts gathered before the failing
        // step.
        EXPECT_EQ(read.value, sim::ViewData{}) << c.what;
    }
}

TEST(ViewData, TheCameraConstantsNameTheFirstAddressMissed) {
    ViewDisc view;
    // Keep every segment below 0x333000: the draw data's reads all lie
    // below, the camera's constant 10 (0x333268) is the first above.
    assets::ExecutableImage& image = view.game->image;
    // Whole segments go first: the loop below subtracts an address from 0x333000, which would wrap
    // for a segment that starts above it. One at 0x332000 with 0x2000 bytes keeps 0x1000. The game
    // is already open, so the miss comes from viewData.
    std::erase_if(image.segments, [](const auto& segment) { return segment.address >= 0x333000; });
    for (auto& segment : image.segments)
        if (segment.address + std::uint64_t{segment.fileSize} > 0x333000) segment.fileSize = 0x333000 - segment.address;
    const auto read = view.game->viewData(test::defaultRaceWords());
    EXPECT_EQ(read.error, "the camera's constants: executable: a read of 4 bytes at 0x333268 is not in the bytes the "
                          "file holds");
}

} // namespace
} // namespace varnel::load
