// The race constants, the cars' sound records, the line-up and its body
// records, and the cars' model facts.

#include "audio/sound_constants.hpp"
#include "core/bytes.hpp"
#include "load/car_bodies.hpp"
#include "load/car_specs.hpp"
#include "load/cars_sound.hpp"
#include "load/line_up.hpp"
#include "load/race_constants.hpp"
#include "load/rules_row.hpp"
#include "sim/state/sim_fault.hpp"
#include "support/car_builders.hpp"
#include "support/race_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace varnel::load {
namespace {

using assets::ExecutableImage;
using test::race::Bytes;

// The record's words come from tables that differ in place and stride, so the test puts a distinct
// marker at chosen addresses and checks which word receives it. A marker that turns up in the
// wrong place points to the table whose start or stride is off.
TEST(RaceConstants, WordsFromTheirAddresses) {
    // Values put at addresses worked out by hand from the small-data base
    // 0x33A670 and the tables' addresses.
    test::SyntheticDisc disc;
    const load::ConstantsBlock block = test::race::constantsBlockOf(disc.row());
    // This has to come before the markers, since it writes zeros over the same area and would wipe
    // them. It also makes the addresses readable, and a read that runs past the executable's bytes
    // fails as a whole.
    test::race::putRaceConstants(disc, sim::RaceConstants{}); // the whole area present, zero
    disc.put32(0x332CD0, 0x3C888889);                         // base - 31136: the tick length
    disc.put32(0x333B1C, 0x11111111);                         // word 4
    // This word is reached from the small-data base, here 0x33A670 - 31516 + 8 = 0x332B5C, while
    // the rows below are given by table addresses.
    disc.put32(0x33A670 - 31516 + 8, 0x22222222);             // word 3
    // The rows lie 16 bytes apart but give only three words each. The third word of row 3 is the
    // twelfth one kept, so the table's first word is word 386 of the record: 386 + 3 * 3 + 2 =
    // 397.
    disc.put32(0x2E2330 + 16 * 3 + 8, 0x33333333);            // word 397: row 3, its third word
    disc.put32(0x2E2330 + 12, 0xBADBAD);                      // the fourth word of a row is not read
    // These rows are 20 bytes apart, and offset 16 is the last of the five words in row 17.
    disc.put32(0x2E2490 + 20 * 17 + 16, 0x44444444);          // word 559
    // One address can fill two words of the record. The next marker lies 0x2C bytes further on,
    // which is 11 words, and both its words are 11 higher: 595 + 11 = 606 and 661 + 11 = 672.
    disc.put32(0x2E22E0, 0x55555555);                         // words 595 and 661
    disc.put32(0x2E230C, 0x66666666);                         // words 606 and 672
    disc.put32(0x33A670 - 31184 + 8, 0x77777777);             // word 691
    // This table has no padding: entry 255 at four bytes each lands in word 278, so entry 0 is
    // word 23.
    disc.put32(0x2F55F0 + 4 * 255, 0x88888888);               // word 278
    auto words = readRaceConstants(disc.executableImage(), block);
    ASSERT_TRUE(words.ok) << words.error;
    const sim::RaceConstants& w = words.value;
    // No marker was put for word 0 and the area was zeroed, yet it reads as the bits of 16.0f, so
    // the value does not come from the bytes put here.
    EXPECT_EQ(w[0], 0x41800000u);
    EXPECT_EQ(w[295], 0x3C888889u);
    // Words 688 and 295 are both read from the tick length's address, so one marker must show up
    // in both.
    EXPECT_EQ(w[688], w[295]);
    EXPECT_EQ(w[4], 0x11111111u);
    EXPECT_EQ(w[3], 0x22222222u);
    EXPECT_EQ(w[397], 0x33333333u);
    EXPECT_EQ(w[559], 0x44444444u);
    EXPECT_EQ(w[595], 0x55555555u);
    EXPECT_EQ(w[661], 0x55555555u);
    EXPECT_EQ(w[606], 0x66666666u);
    EXPECT_EQ(w[672], 0x66666666u);
    EXPECT_EQ(w[691], 0x77777777u);
    EXPECT_EQ(w[278], 0x88888888u);
    // The whole record is searched, because a reader that used a stride of 12 instead of 16 would
    // bring the padding word in at some other index.
    EXPECT_EQ(std::count(w.begin(), w.end(), 0xBADBADu), 0);
    EXPECT_EQ(raceConstantAddress(block, 688), 0x332CD0u);
}

TEST(RaceConstants, TheKeyScaleAndTheStepConstantFromEitherSideOfTheTickLength) {
    // The tick length at base - 31136 = 0x332CD0: the key scale is the float
    // before it (0x332CCC, where word 18 is read from too), the step
    // constant the float after it (0x332CD4, no word of the record).
    test::SyntheticDisc disc;
    const load::ConstantsBlock block = test::race::constantsBlockOf(disc.row());
    test::race::putRaceConstants(disc, sim::RaceConstants{});
    EXPECT_EQ(keyScaleAddress(block), 0x332CCCu);
    EXPECT_EQ(raceConstantAddress(block, 18), 0x332CCCu);
    EXPECT_EQ(stepConstantAddress(block), 0x332CD4u);
    // The loop starts at 1 because word 0 is the one that did not follow the disc's bytes in the
    // test above.
    for (std::size_t w = 1; w < sim::constants::kWords; ++w) EXPECT_NE(raceConstantAddress(block, w), 0x332CD4u) << w;
    // The three neighbours get clearly different values, so a reader that is off by four bytes
    // returns a number that cannot pass for the expected one. 0.75 and 65536 are exact in a float,
    // which allows the plain comparison.
    disc.putFloat(0x332CCC, 0.75f);
    disc.putFloat(0x332CD0, 1.0f / 60.0f);
    disc.putFloat(0x332CD4, 65536.0f);
    const auto read = readStepNeighbours(disc.executableImage(), block);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.keyScale, 0.75f);
    EXPECT_EQ(read.value.stepConstant, 65536.0f);
    // An executable that ends before them fails.
    load::ConstantsBlock far = block;
    far.offset = 0;
    // The addresses lie about 31,136 bytes below the base, so this base moves them to around
    // 0x7FFF8650, far beyond the bytes the synthetic disc holds.
    far.base = 0x7FFFFFF0;
    EXPECT_FALSE(readStepNeighbours(disc.executableImage(), far).ok);
}

// Failure has to be complete: a caller must never get a record in which some words were read and
// the others left at zero.
TEST(RaceConstants, ACutSmallDataAreaFailsWhole) {
    // The executable's bytes end part way through the small-data area.
    test::SyntheticDisc disc;
    test::race::putRaceConstants(disc, test::race::ringRaceConstants());
    const ExecutableImage image = disc.executableImage();
    const ExecutableImage::Segment& last = image.segments.back();
    load::ConstantsBlock block = test::race::constantsBlockOf(disc.row());
    // The base is chosen so that the area straddles the end of the file bytes. Word 3, at base -
    // 31516 + 8, lies 8 bytes before the end and can be read, while the tick length at base -
    // 31136 lies 364 bytes after it and cannot.
    block.base = last.address + last.fileSize + 31500;
    auto words = readRaceConstants(image, block);
    ASSERT_FALSE(words.ok);
    EXPECT_FALSE(words.error.empty());
    // The value is the default record although some of the words were within reach.
    EXPECT_EQ(words.value, sim::RaceConstants{});
    // With the proper base the same image reads well, so the failure above came from the base
    // alone and not from the image.
    block.base = test::race::constantsBlockOf(disc.row()).base;
    EXPECT_TRUE(readRaceConstants(image, block).ok);
}

TEST(RaceTables, ReadBackThroughTheReaders) {
    test::SyntheticDisc disc;
    test::race::putRaceTables(disc);
    const ExecutableImage image = disc.executableImage();

    auto words = readRaceConstants(image, test::race::constantsBlockOf(disc.row()));
    ASSERT_TRUE(words.ok) << words.error;
    const sim::RaceConstants made = test::race::ringRaceConstants();
    // A sample of named words and of words from the tables' ends is compared with the record that
    // was put on the disc.
    for (std::size_t w : {sim::constants::timeStep, sim::constants::remainingTimeScale, sim::constants::driverScale,
                          sim::constants::nodeScale, sim::constants::nodeTolerance, std::size_t{23}, std::size_t{691}})
        EXPECT_EQ(words.value[w], made[w]) << w;
    // Two zeros would also compare equal above, so this shows that at least the driver scale
    // carries a real value.
    EXPECT_NE(words.value[sim::constants::driverScale], 0u);

    auto table = audio::readArctangentTable(image);
    ASSERT_TRUE(table.ok) << table.error;
    ASSERT_EQ(table.value.size(), 16384u);
    EXPECT_EQ(table.value[0], 0.0f);
    // Entry i is the arctangent of i / 16383, not of i / 16384, so the last entry is exactly that
    // of 1. The expected values are worked out in double and narrowed once, which is what makes
    // the exact comparison hold.
    EXPECT_EQ(table.value[16383], static_cast<float>(std::atan(1.0)));
    EXPECT_EQ(table.value[8192], static_cast<float>(std::atan(8192.0 / 16383.0)));

    host::RaceStart start;
    start.selection.menuClass = 2;
    start.selection.menuRound = 1;
    EXPECT_EQ(readClassWord(image, start).value, 0x109u);

    auto entry = playerSpecEntry(image, 3, 1);
    ASSERT_TRUE(entry.ok) << entry.error;
    EXPECT_EQ(entry.value, test::race::kClassTableBase + 6 * 7 + 1);

    // Cut the table short: the reader fails with the cursor's text.
    ExecutableImage cut = image;
    // The first segment now ends 400 bytes into the table, leaving 100 of its 16,384 floats. The
    // change is made on a copy, and the failed read must hand back an empty table rather than
    // those 100 values.
    cut.segments[0].fileSize = audio::kArctangentTableAddress + 4 * 100 - cut.segments[0].address;
    auto failed = audio::readArctangentTable(cut);
    ASSERT_FALSE(failed.ok);
    EXPECT_NE(failed.error.find("2e29b0"), std::string::npos) << failed.error;
    EXPECT_TRUE(failed.value.empty());
}

// Two records at the front are kept for players and the computer cars follow from record 2, even
// when there is only one player. The expected records below show how a line-up model is split back
// into the menu's class and choice.
TEST(CarsSound, RecordsOfPlayersAndComputerCars) {
    host::RaceStart words;
    words.selection.playerCount = 1;
    words.selection.computerCars = 3;
    // The value is wider than a byte on purpose: the record keeps only the low byte, so 0x104
    // becomes 4, just as the player's class 0x205 becomes 5.
    words.selection.group = 0x104;
    words.players[0].carClass = 0x205;
    words.players[0].variant = 3;
    LineUp lineUp{};
    lineUp[1].model = 5;
    lineUp[2].model = 6;
    lineUp[3].model = 14;
    auto built = buildCarsSoundRecords(words, lineUp);
    ASSERT_TRUE(built.ok) << built.error;
    const auto& r = built.value.records;
    // The slot's model is compared with the menu class and its carClass with the choice, so for
    // the player they are 5 and 3 and not a line-up model.
    auto is = [](const sim::CarSoundSlot& slot, std::uint8_t used, std::uint8_t first, std::uint8_t second) {
        return slot.present == used && slot.model == first && slot.carClass == second;
    };
    // The player's own class and variant are taken directly. Record 1 stays empty because there is
    // no second player.
    EXPECT_TRUE(is(r[0], 1, 5, 3));
    EXPECT_TRUE(is(r[1], 0, 0, 0));
    // Model 5 halves to class 2. It is odd, so its second value follows the player's variant 3
    // instead of the remainder 1. The even model 6 gives 3 and 0, and model 14, above the paired
    // ones, gives 8 and 0.
    EXPECT_TRUE(is(r[2], 1, 2, 3));
    EXPECT_TRUE(is(r[3], 1, 3, 0));
    EXPECT_TRUE(is(r[4], 1, 8, 0));
    for (std::size_t k = 5; k < r.size(); ++k) EXPECT_TRUE(is(r[k], 0, 0, 0)) << k;
    EXPECT_EQ(built.value.group, 4);

    // No players: an odd model below 12 takes 1.
    const std::int32_t seven[] = {7};
    EXPECT_TRUE(is(fillCarSoundRecords({}, seven)[2], 1, 3, 1));

    words.selection.playerCount = 2;
    words.selection.computerCars = 13;
    EXPECT_EQ(buildCarsSoundRecords(words, lineUp).error,
              "the cars' sound records: 2 players and 13 computer cars do not fit the 20 records");
    // The counts go back to ones that fit, so that the next call gets as far as the models.
    // Line-up entry 2 is named computer car 1 because the player comes first and the computer cars
    // are counted from 0.
    words.selection.playerCount = 1;
    words.selection.computerCars = 3;
    lineUp[2].model = -1;
    EXPECT_EQ(buildCarsSoundRecords(words, lineUp).error,
              "the cars' sound records: computer car 1 has the model number -1");

    const std::int32_t negative[] = {-1};
    // Called directly, the filling function throws on a negative model, whereas the builder above
    // reports the same input as an error text.
    EXPECT_THROW(fillCarSoundRecords({}, negative), sim::SimFault);
    // There are two player records, so a third player has no place to go.
    const PlayerSoundPair three[3]{};
    EXPECT_THROW(fillCarSoundRecords(three, {}), sim::SimFault);
}

// The default race: one player, 13 computer cars from a class table.
host::RaceStart defaultRace() {
    host::RaceStart words;
    // The car count must stay the sum of the players and the computer cars, 1 + 13 = 14, because
    // the body checks compare these numbers with each other.
    words.selection = {.mode = 0, .difficulty = 1, .group = 2, .carCount = 14, .playerCount = 1, .computerCars = 13};
    // Class 2 with variant 1 is model 5 (2 * 2 + 1), the model that the line-up tests below expect
    // for the player.
    words.players[0] = {
        .carClass = 2, .variant = 1, .bodyVariant = 7, .partSet = 3, .colour = 9, .number = 12, .manual = 1};
    return words;
}

TEST(LineUp, PlayersThenComputerCars) {
    host::RaceStart words = defaultRace();
    // In mode 0 the rule could otherwise change a computer car's model and body variant, and the
    // entries would no longer show the table as it is.
    words.selection.group = 6; // no variant rule
    const std::int32_t models[] = {1, 2, 13};
    const Bytes table = test::race::classTable(14, models);
    auto lineUp = buildLineUp(words, table);
    ASSERT_TRUE(lineUp.ok) << lineUp.error;
    // The entry lists model, body variant, part set, number and colour, which is a different order
    // from the start words.
    EXPECT_EQ(lineUp.value[0], (LineUpEntry{5, 7, 3, 12, 9}));
    // A computer car's number field holds the bits of a float, here 10.0f, while the player's
    // holds the plain integer 12. Code that reads the field has to know which kind of car it
    // belongs to.
    EXPECT_EQ(lineUp.value[1], (LineUpEntry{1, 0, 20, std::bit_cast<std::int32_t>(10.0f), 0}));
    // Entry 3 comes from the table's record 2, since the one player moves the computer cars back
    // by one.
    EXPECT_EQ(lineUp.value[3], (LineUpEntry{13, 2, 22, -1, 2})); // above model 11 the number is -1

    // Menu classes: 127 is model 17 with the extra colour 116; 128 and 200 fail.
    words.players[0].carClass = 127;
    // The player's chosen colour 9 gives way to 116, and the number 12 to -1 because model 17 is
    // above 11. The body variant and the part set are kept.
    auto extra = buildLineUp(words, table);
    ASSERT_TRUE(extra.ok);
    EXPECT_EQ(extra.value[0], (LineUpEntry{17, 7, 3, -1, 116}));
    for (std::uint32_t menuClass : {128u, 200u}) {
        words.players[0].carClass = menuClass;
        EXPECT_EQ(buildLineUp(words, table).error,
                  "player 0: the menu class " + std::to_string(menuClass) + " is not one of the menu's");
    }
    // Class 8 ignores the choice and adds 6, giving 14, where doubling would give 17. Class 3 is
    // still doubled, giving 6.
    EXPECT_EQ(modelOfMenuClass(8, 1).value.model, 14);
    EXPECT_EQ(modelOfMenuClass(3, 0).value.model, 6);

    // The computer cars' records must be in the table.
    words.players[0].carClass = 0;
    words.selection.mode = 6;
    // In mode 6 the class word picks a block of four: (4 - 1) * 4 = 12. Four cars then need
    // records 12 to 15, one more than the 15 records numbered from 0 can give.
    words.selection.classWord = 4; // records from 12
    words.selection.computerCars = 4;
    EXPECT_EQ(buildLineUp(words, table).error,
              "the class table's 15 records do not hold the 4 computer cars from record 12");
}

TEST(LineUp, ModeZeroVariantRule) {
    host::RaceStart words = defaultRace(); // player model 5, body variant 7
    // A computer car of the player's model takes the player's body variant.
    const std::int32_t same[] = {1, 5};
    // Record 1 is the matching model and becomes entry 2 behind the player. Entry 1 keeps its
    // variant 0, because once a match is found no partner is moved.
    auto matched = buildLineUp(words, test::race::classTable(14, same));
    ASSERT_TRUE(matched.ok);
    EXPECT_EQ(matched.value[2].model, 5);
    EXPECT_EQ(matched.value[2].bodyVariant, 7);
    EXPECT_EQ(matched.value[1].bodyVariant, 0);
    // None matched: the partner model 6 x (5 / 6) + (5 % 6 + 2) % 6 = 1 becomes 5.
    const std::int32_t partner[] = {1, 2};
    auto moved = buildLineUp(words, test::race::classTable(14, partner));
    ASSERT_TRUE(moved.ok);
    // The partner takes over the player's model and body variant but keeps the part set, number
    // and colour of its own record.
    EXPECT_EQ(moved.value[1], (LineUpEntry{5, 7, 20, std::bit_cast<std::int32_t>(10.0f), 0}));
    EXPECT_EQ(moved.value[2].model, 2);
    // Course group 6 keeps the line-up as the table gives it.
    words.selection.group = 6;
    EXPECT_EQ(buildLineUp(words, test::race::classTable(14, partner)).value[1].model, 1);
    // The partner of the largest model wraps in 32 bits as on the console
    // (2,147,483,646 + 3), where it used to overflow.
    words = defaultRace();
    // Without a player the first computer car is entry 0 and the rule works from its model, so a
    // table value can reach the arithmetic at its largest.
    words.selection.playerCount = 0;
    words.selection.computerCars = 2;
    words.selection.carCount = 2;
    // 2147483647 is 6 * 357913941 + 1, so the partner is 2147483646 + 3, which wraps to
    // -2147483647. That is the second model, and it must therefore become 2147483647.
    const std::int32_t wide[] = {2147483647, -2147483647};
    auto wrapped = buildLineUp(words, test::race::classTable(14, wide));
    ASSERT_TRUE(wrapped.ok) << wrapped.error;
    EXPECT_EQ(wrapped.value[1].model, 2147483647);
}

// The plan says which drivers the computer cars use, and it may hold fewer than were asked for, so
// callers have to go by its own count.
TEST(LineUp, ComputerCarPlans) {
    struct Case {
        std::int32_t mode, variant, players, count;
        // The length of this list is also the expected count, so an empty list stands for a plan
        // with no cars.
        std::vector<std::int32_t> drivers;
    };
    // Mode 1 starts at the variant itself, but variant 5 gives a single driver although four were
    // asked for. Mode 5 cuts six down to four. In mode 0 thirteen cars fit beside one player,
    // while fourteen, or a negative player count, give an empty plan.
    const Case cases[] = {
        {1, 3, 1, 1, {3}},          {1, 4, 1, 4, {4, 5, 6, 7}},
        {1, 5, 1, 4, {5}},          {5, 0, 1, 6, {8, 9, 10, 11}},
        {6, 1, 2, 4, {0, 1, 2, 3}}, {0, 0, 1, 13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {0, 0, 1, 14, {}},          {0, 0, -1, 2, {}},
    };
    for (const Case& c : cases) {
        const ComputerCarPlan plan = computerCarPlan(c.mode, c.variant, c.players, c.count);
        // Only the first plan.count drivers are compared, as the entries after them are not part
        // of the plan.
        EXPECT_EQ(std::vector<std::int32_t>(plan.drivers.begin(), plan.drivers.begin() + plan.count), c.drivers)
            << "mode " << c.mode << " variant " << c.variant;
    }
}

// Gives the car models one and the same body, so that differences between the records built later
// come from the specs, the model number or the place in the line-up.
sim::SimData& withBodies(sim::SimData& data) {
    auto body = test::race::carBodyFile(8);
    host::CarBody carBody;
    for (std::size_t i = 0; i < 6; ++i) carBody.words[i] = core::loadLe32(body.data() + 8 + 4 * i);
    // Words 6 and 7 of the file are dropped and the rest close up by two: file word 8, at byte 40,
    // becomes word 6, and file word 27 becomes word 25.
    for (std::size_t i = 8; i < 28; ++i) carBody.words[i - 2] = core::loadLe32(body.data() + 8 + 4 * i);
    data.carBodies.fill(carBody);
    for (std::size_t k = 0; k < sim::kSpecs; ++k) {
        // The specs are kept as raw words, so the mass and h go in as float bits. h divides the
        // wheel load later and must not be zero.
        data.specHeads[k][2] = std::bit_cast<std::uint32_t>(1200.0f);
        data.specHeads[k][3] = std::bit_cast<std::uint32_t>(0.25f);
    }
    return data;
}

TEST(LineUp, BodyRecordsOfTheDefaultRace) {
    auto data = std::make_unique<sim::SimData>();
    withBodies(*data);
    data->constants[sim::constants::computerLowering] = std::bit_cast<std::uint32_t>(0.125f);
    LineUp lineUp{};
    // Car i gets model i + 1, so a record's carKind tells which line-up entry it was built from,
    // and only the last car is model 14.
    for (std::size_t i = 0; i < 14; ++i) lineUp[i].model = static_cast<std::int32_t>(i + 1);
    // Besides checking, this call fills data->bodies, which is why the data is passed as something
    // it can change.
    auto checked = checkLineUpBodies(defaultRace(), lineUp, *data);
    ASSERT_TRUE(checked.ok) << checked.error;

    const sim::BodyRecord& player = data->bodies[0];
    EXPECT_EQ(player.computerDriven, 0);
    EXPECT_EQ(player.driverIndex, 0);
    EXPECT_EQ(player.player, 0u);
    EXPECT_EQ(player.carKind, 1);
    EXPECT_EQ(player.driveSpecRef, 16);
    EXPECT_EQ(player.specRef, 16);
    // The handling reference is the spec reference with 0x100 added: 16 is 0x10, which gives
    // 0x110. The engine reference adds 0x200 in the same way.
    EXPECT_EQ(player.handlingRef, 0x110);
    EXPECT_EQ(player.manualGearbox, 1);
    EXPECT_EQ(player.bodyHeightScale, 16.0f);
    EXPECT_EQ(player.bodyHeightOffset, -0.3f);
    EXPECT_EQ(player.mass, 1200.0f);
    EXPECT_EQ(player.spinInertia, (sim::Vec4{0.00125f, 0.002f, 0.002f, 0.0f}));
    // The known box: front corners 0.75 before the centre, rear ones 2.25
    // behind; m 1200 and h 0.25 give loads of 17,640 and 5,880.
    EXPECT_EQ(player.suspension[0].springRate, 17640.0f);
    EXPECT_EQ(player.suspension[1].springRate, 17640.0f);
    EXPECT_EQ(player.suspension[2].springRate, 5880.0f);
    EXPECT_EQ(player.suspension[3].springRate, 5880.0f);
    EXPECT_EQ(player.suspension[0].springWord, 10.0f);

    const sim::BodyRecord& last = data->bodies[13];
    EXPECT_EQ(last.computerDriven, 1);
    // Driver indices count from 0 and references from 1, so driver 12 has the references 13 and
    // 0x200 + 13 = 0x20D.
    EXPECT_EQ(last.driverIndex, 12);
    EXPECT_EQ(last.contactBit, 13u);
    EXPECT_EQ(last.boostSpecRef, 13);
    EXPECT_EQ(last.engineRef, 0x20D);
    EXPECT_EQ(last.player, 13u);
    EXPECT_EQ(last.carKind, 14);
    // Model 14 lowers its wheels by the computer cars' lowering.
    EXPECT_EQ(last.suspension[0].probeLift, data->bodies[12].suspension[0].probeLift - 0.125f);
}

// A body file assembled by hand: the measures lie at offset 12, their words
// 6 and 7 are not kept, and each wheel's record takes its parts of the box
// from fixed places of the wheel's corner block.
TEST(LineUp, BodyRecordFromAHandMadeBodyFile) {
    const std::array<float, 28> measures = {0.75f,  -0.75f, 0.0f,  0.5f,
                                            -1.5f,  2.0f,  // anchors' x (even, odd corners), y, rear z, front z
                                            99.0f,  98.0f, // not kept
                                            1.0f,   0.25f,  2.0f,  1.0f, // P0
                                            -1.0f,  0.25f,  2.0f,  1.0f, // P1
                                            1.0f,   0.5f,   -1.0f, 0.5f, // P2
                                            -1.0f,  0.5f,   -1.0f, 0.5f, // P3
                                            0.125f, 0.375f,              // the front and the rear pair's wheel floats
                                            0.25f,  0.0625f};            // the low point is the smaller
    std::vector<std::uint8_t> file(12, 0);
    // The header's word at byte 4 tells where the measures start, and the reader has to follow it
    // instead of assuming a fixed offset.
    file[4] = 12;
    for (const float value : measures) {
        const auto word = std::bit_cast<std::uint32_t>(value);
        // The words are written low byte first by shifting, so the file has the same bytes
        // whatever the byte order of the machine that runs the test.
        for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    const auto body = readCarBodyFile(file);
    ASSERT_TRUE(body.ok) << body.error;

    std::array<std::uint32_t, 15> spec{};
    spec[2] = std::bit_cast<std::uint32_t>(1000.0f); // m
    spec[3] = std::bit_cast<std::uint32_t>(0.5f);    // h
    spec[4] = std::bit_cast<std::uint32_t>(3.0f);    // s
    spec[5] = std::bit_cast<std::uint32_t>(6.0f);    // d
    // The three numbers are the player, the model and the spec reference, and they come back in
    // the checks as player 2, carKind 3 and driveSpecRef 7. The lowering 0.25 is passed too but
    // has no effect on model 3.
    const sim::BodyRecord record = carBodyFromModel({2, 3, 7}, body.value, spec, 0.25f);

    // The centre is (0, -0.3, half the front z, 1).
    const float up = 0.5f + 0.3f; // the anchors' y less the centre's
    const std::array<sim::Vec4, 4> corners = {sim::Vec4{0.75f, up, 1.0f, 1.0f}, sim::Vec4{-0.75f, up, 1.0f, 1.0f},
                                              sim::Vec4{0.75f, up, -2.5f, 1.0f}, sim::Vec4{-0.75f, up, -2.5f, 1.0f}};
    // The edge corners use the rear z moved a further 0.35 back, -2.85 from the centre where the
    // plain corner has -2.5. The steps are done in this order so that the float rounding matches
    // the exact comparison.
    const float inset = (-1.5f - 0.35f) - 1.0f;
    const std::array<sim::Vec4, 4> edges = {sim::Vec4{0.75f, up, 1.0f, 1.0f}, sim::Vec4{-0.75f, up, 1.0f, 1.0f},
                                            sim::Vec4{0.75f, up, inset, 1.0f}, sim::Vec4{-0.75f, up, inset, 1.0f}};
    // An anchor's height is its point's y less the low point and less the centre's y. The smaller
    // low point, 0.0625, serves both axles, so the front gives about 0.4875 and the rear about
    // 0.7375.
    const float frontY = (0.25f - 0.0625f) + 0.3f;
    const float rearY = (0.5f - 0.0625f) + 0.3f;
    const std::array<sim::Vec4, 4> anchors = {sim::Vec4{1.0f, frontY, 1.0f, 1.0f}, sim::Vec4{-1.0f, frontY, 1.0f, 1.0f},
                                              sim::Vec4{1.0f, rearY, -2.0f, 1.0f},
                                              sim::Vec4{-1.0f, rearY, -2.0f, 1.0f}};
    // The axles lie 1 before and 2 behind the centre, so the nearer front one bears two thirds of
    // the weight. The factor 0.5 shares it between two wheels and the divisor 0.5 is h, which
    // gives about 6,533 in front and 3,267 behind.
    const float front = -2.0f * 1000.0f / (-2.0f + -1.0f) * 9.8f * 0.5f / 0.5f;
    const float rear = 1000.0f * -1.0f / (-2.0f + -1.0f) * 9.8f * 0.5f / 0.5f;
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(record.corners[k], corners[k]);
        EXPECT_EQ(record.edgeCorners[k], edges[k]);
        const sim::SuspensionRecord& wheel = record.suspension[k];
        EXPECT_EQ(wheel.probeLift, k < 2 ? 0.125f : 0.375f);
        EXPECT_EQ(wheel.anchor, anchors[k]);
        // The front wheels use the low point 0.0625 as well, not their own 0.25.
        EXPECT_EQ(wheel.restLength, 0.0625f + 0.5f);
        EXPECT_EQ(wheel.springRate, k < 2 ? front : rear);
        // The spec's s and d are scaled by 9.8 / 0.3, so 3 and 6 become about 98 and 196.
        EXPECT_EQ(wheel.dampingUp, 3.0f * 9.8f / 0.3f);
        EXPECT_EQ(wheel.dampingDown, 6.0f * 9.8f / 0.3f);
        EXPECT_EQ(wheel.springWord, 10.0f);
    }
    EXPECT_EQ(record.bodyHeightOffset, -0.3f);
    EXPECT_EQ(record.bodyHeightScale, 16.0f);
    EXPECT_EQ(record.player, 2u);
    EXPECT_EQ(record.carKind, 3);
    EXPECT_EQ(record.mass, 1000.0f);
    EXPECT_EQ(record.rollLimit, 1000.0f * 9.8f);
    EXPECT_EQ(record.pitchLimit, 1000.0f * 9.8f);
    EXPECT_EQ(record.handlingRef, 0x107);
    EXPECT_EQ(record.engineRef, 0x207);
    EXPECT_EQ(record.driveSpecRef, 7);

    // Model 14 takes the lowering off every wheel float, and only that.
    const sim::BodyRecord lowered = carBodyFromModel({2, 14, 7}, body.value, spec, 0.25f);
    for (std::size_t k = 0; k < 4; ++k) {
        // The result is not held at zero: the front wheels go from 0.125 to -0.125, the rear ones
        // from 0.375 to 0.125.
        EXPECT_EQ(lowered.suspension[k].probeLift, (k < 2 ? 0.125f : 0.375f) - 0.25f);
        EXPECT_EQ(lowered.suspension[k].anchor, anchors[k]);
        EXPECT_EQ(lowered.suspension[k].restLength, 0.0625f + 0.5f);
    }
}

// The hub's counts, the counts of the mode and the driver plan have to agree before bodies are
// built. Each case sets the start words anew, so that the fault of the case before does not hide
// the one under test.
TEST(LineUp, BodyChecksRefuse) {
    auto data = std::make_unique<sim::SimData>();
    withBodies(*data);
    LineUp lineUp{};
    host::RaceStart words = defaultRace();
    // The car count stays at 14, so the text names both numbers of each side although only the
    // computer cars differ.
    words.selection.computerCars = 12;
    EXPECT_EQ(checkLineUpBodies(words, lineUp, *data).error,
              "the line-up of mode 0 makes 14 cars with 13 computer cars, the hub names 14 and 12 (the car models are "
              "loaded for the hub's count)");
    words = defaultRace();
    words.selection.playerCount = 2;
    EXPECT_EQ(checkLineUpBodies(words, lineUp, *data).error, "the hub names 2 players, the line-up of mode 0 makes 1");
    words = defaultRace();
    words.selection.mode = 7;
    EXPECT_EQ(checkLineUpBodies(words, lineUp, *data).error, "the line-up of mode 7 does not fit the lists of the hub");
    // Mode 1 with variant 5: the hub holds four computer cars, the plan one.
    words.selection = {.mode = 1, .classWord = 5, .carCount = 5, .playerCount = 1, .computerCars = 4};
    EXPECT_EQ(checkLineUpBodies(words, lineUp, *data).error,
              "the plan of the computer-driven cars makes 1, the line-up 4");
    // Mode 6 with class word 4: drivers 12 to 15, the last beyond the table.
    words.selection = {.mode = 6, .classWord = 4, .carCount = 6, .playerCount = 2, .computerCars = 4};
    // The two players are cars 0 and 1, so the fourth computer car is car 5. Its driver is 15,
    // while the table's 15 classes end at 14.
    EXPECT_EQ(checkLineUpBodies(words, lineUp, *data).error, "car 5 is built from the class 15, the table has 15");
}

TEST(CarFacts, ModelsAndTheirCheck) {
    LineUp lineUp{};
    // 255 is the largest model that fits the byte the view keeps for a car. 300 and -1 would
    // change their value in a byte, so they are refused instead.
    lineUp[0].model = 255;
    auto facts = carModelFacts(lineUp);
    ASSERT_TRUE(facts.ok);
    EXPECT_EQ(facts.value[0], 255);
    lineUp[13].model = 300;
    EXPECT_EQ(carModelFacts(lineUp).error, "car 13 is model 300, which the view's facts cannot hold");
    lineUp[13].model = -1;
    EXPECT_EQ(carModelFacts(lineUp).error, "car 13 is model -1, which the view's facts cannot hold");

    auto data = std::make_unique<sim::SimData>();
    std::array<std::uint8_t, 14> models{};
    // The bodies here still name model 0, so only car 13 disagrees with what would be drawn.
    models[13] = 4;
    EXPECT_EQ(carViewFacts(models, *data, 15).error, "the race's car count 15 is outside the pool of 14");
    EXPECT_EQ(carViewFacts(models, *data, -1).error, "the race's car count -1 is outside the pool of 14");
    // Only the cars within the count are compared, so with 13 cars the mismatch at index 13 is not
    // looked at. A count of 14 includes it, and a count of 0 compares nothing.
    EXPECT_TRUE(carViewFacts(models, *data, 13).ok);
    EXPECT_EQ(carViewFacts(models, *data, 14).error,
              "car 13 is drawn as model 4 but its body and anchors were loaded from model 0");
    EXPECT_TRUE(carViewFacts(models, *data, 0).ok);
}

} // namespace
} // namespace varnel::load
