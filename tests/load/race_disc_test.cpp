// The synthetic disc's races, as mkdisc makes it from tools/demo/disc.txt:
// the default race and the free run load whole, twice the same, and every
// car model's measures on the disc meet what the race data relies on.
#include "load/car_bodies.hpp"
#include "load/line_up.hpp"
#include "load/race_data.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace varnel::load {
namespace {

// Two loads of one race hold the same data.
void expectSameData(const sim::SimData& a, const sim::SimData& b) {
    EXPECT_EQ(a.specHeads, b.specHeads);
    EXPECT_EQ(a.specSpeedBlocks, b.specSpeedBlocks);
    EXPECT_EQ(a.specEngines, b.specEngines);
    EXPECT_EQ(a.course.nodes, b.course.nodes);
    EXPECT_EQ(a.course.nodeFlags, b.course.nodeFlags);
    EXPECT_EQ(a.course.ringLength, b.course.ringLength);
    EXPECT_EQ(std::memcmp(a.bodies.data(), b.bodies.data(), sizeof a.bodies), 0);
    EXPECT_EQ(a.carModels, b.carModels);
    EXPECT_EQ(a.introShotsEnd, b.introShotsEnd);
    EXPECT_EQ(a.constants, b.constants);
    EXPECT_EQ(a.pad, b.pad);
    EXPECT_EQ(a.sound.panWeights, b.sound.panWeights);
    EXPECT_EQ(a.arctangent, b.arctangent);
}

class RaceDisc : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::writeDemoDisc(dir / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
        auto opened = openDiscGame(dir / "disc", {});
        ASSERT_TRUE(opened.ok) << opened.error;
        game = std::move(opened.value);
    }

    test::TempDir dir;
    std::unique_ptr<DiscGame> game;
};

TEST_F(RaceDisc, BothRacesLoadTheSameTwice) {
    const struct {
        const char* name;
        host::RaceStart words;
        std::size_t cars;
    } races[] = {{"the default race", test::defaultRaceWords(), 14}, {"the free run", test::freeRunWords(), 1}};
    for (const auto& race : races) {
        auto first = loadPadData(*game, race.words);
        ASSERT_TRUE(first.ok) << race.name << ": " << first.error;
        auto second = loadPadData(*game, race.words);
        ASSERT_TRUE(second.ok) << race.name << ": " << second.error;
        const sim::SimData& data = *first.value.simData;
        expectSameData(data, *second.value.simData);
        EXPECT_EQ(first.value.lineUp, second.value.lineUp);
        EXPECT_EQ(data.course.nodeCount(), 160) << race.name;
        const sim::BodyRecord none{};
        for (std::size_t place = 0; place < 14; ++place) {
            // A car's body record is written for every car of the race and
            // for no place past it.
            const bool used = std::memcmp(&data.bodies[place], &none, sizeof none) != 0;
            EXPECT_EQ(used, place < race.cars) << race.name << " place " << place;
        }
        EXPECT_EQ(data.introShotsEnd, 120u);
        EXPECT_EQ(data.arctangent.size(), 16384u);
        EXPECT_EQ(data.autopilot, 0);
        EXPECT_EQ(std::bit_cast<float>(data.constants[sim::constants::timeStep]), 1.0f / 60.0f);
        for (const auto& pattern : data.pad.vibrationPatterns) {
            ASSERT_GE(pattern.size(), 2u) << "a running pattern's step needs a step after it";
            EXPECT_LT(pattern.back().ticks, 0);
        }
    }
}

TEST_F(RaceDisc, EveryModelsMeasuresMeetTheLoadsNeeds) {
    const auto race = loadPadData(*game, test::defaultRaceWords());
    ASSERT_TRUE(race.ok) << race.error;
    const sim::SimData& data = *race.value.simData;
    // The body records divide by every car sheet's height h.
    for (std::size_t k = 0; k < 16; ++k) EXPECT_NE(std::bit_cast<float>(data.specHeads[k][3]), 0.0f) << k;

    const assets::ReleaseRow& row = *game->files->release;
    const EntryReader reader = archiveEntryReader(*game->files);
    for (std::uint32_t m = 0; m < row.carModelCount; ++m) {
        // 112 bytes of measures from the offset the file's bytes 4 to 7 give.
        const auto bytes = readNamedEntry(reader, row.carModelFirstEntry + m * row.carModelEntryStride, "body");
        ASSERT_TRUE(bytes.ok) << bytes.error;
        const auto body = readCarBodyFile(bytes.value);
        ASSERT_TRUE(body.ok) << "model " << m << ": " << body.error;
        // The static loads divide by L + F, the rear and front wheels' reach.
        const sim::BodyRecord record =
            carBodyFromModel({1, static_cast<std::int32_t>(m), 1}, body.value, data.specHeads[0], 0.0f);
        const float l = record.suspension[2].anchor[2];
        const float f = -record.suspension[0].anchor[2];
        EXPECT_NE(l + f, 0.0f) << "model " << m;
        for (const sim::SuspensionRecord& wheel : record.suspension)
            EXPECT_TRUE(std::isfinite(wheel.springRate)) << "model " << m;
    }
}

} // namespace
} // namespace varnel::load
