// Both synthetic races assembled whole from the folder mkdisc writes, with
// one reader thread and with eight: the same records every time, times
// aside.
#include "load/run_assembly.hpp"

#include "assets/model/car_models.hpp"
#include "core/clock.hpp"
#include "core/hash.hpp"
#include "host/race/race_session.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace varnel::load {
namespace {

// Each reading is one more than the last, so a time taken between two readings is above zero
// without waiting on real time. The counter has no lock, so readings must not overlap between
// threads.
class CountingClock final : public core::Clock {
public:
    std::int64_t now() const override { return ++ticks_; }
    bool isRealTime() const override { return false; }

private:
    mutable std::int64_t ticks_ = 0;
};

// One hash per part of the record, folded over what each part holds.
class Fingerprint {
public:
    // Folds the raw bytes onto the hash so far, so the order of the calls counts. T should hold
    // its data in its own bytes: a pointer would be hashed as an address, which can differ between
    // equal runs.
    template <class T> Fingerprint& add(std::span<const T> values) {
        hash_ = core::fnv1a64(values.data(), values.size_bytes(), hash_);
        return *this;
    }
    template <class T> Fingerprint& add(const std::vector<T>& values) { return add(std::span<const T>(values)); }
    // Hashes the object's own bytes; a vector given here would add its addresses and not its
    // elements, so its contents go through add.
    template <class T> Fingerprint& value(const T& v) { return add(std::span<const T>(&v, 1)); }
    Fingerprint& picture(const assets::Picture& p) {
        return value(p.width).value(p.height).value(p.indexed).add(p.indices).value(p.palette).add(p.pixels);
    }
    // The levels go in from the first on, without their sizes; the width and height stand before
    // them.
    Fingerprint& texture(const assets::MipTexture& t) {
        value(t.width).value(t.height);
        for (const auto& level : t.levels) add(level);
        return *this;
    }
    std::uint64_t hash() const { return hash_; }

private:
    std::uint64_t hash_ = core::kFnv1a64Basis;
};

// What is kept of one run for the comparison: the view data and the line-up as values, the other
// parts as one hash each, so a mismatch names the part.
struct RaceRecord {
    std::uint64_t sim = 0;
    sim::ViewData view;
    LineUp lineUp{};
    std::uint64_t course = 0;
    std::uint64_t hud = 0;
    std::uint64_t samples = 0;
};

// Some parts count by number alone, such as the course's blocks, the car geometry and the engine
// tables: a change inside one of these does not move the hash.
RaceRecord recordOf(const AssembledRace& race) {
    RaceRecord record;
    const sim::SimData& d = *race.sim;
    Fingerprint sim;
    sim.value(d.specHeads).value(d.specSpeedBlocks).value(d.specEngines).add(d.course.nodes).add(d.course.nodeFlags);
    sim.value(d.bodies).value(d.carModels).value(d.constants).add(d.arctangent).value(d.introShotsEnd);
    sim.value(d.sound.present).value(d.sound.randomWord).value(d.sound.volumeSteps).value(d.sound.carSlots);
    sim.value(d.sound.streamLevels).value(d.sound.engineIndex).value(d.sound.panWeights);
    sim.add(d.sound.groups).add(d.sound.clips).value(d.sound.engineTables.size());
    record.sim = sim.hash();
    // A copy, because the record outlives the race it is taken from.
    record.view = copyViewData(race.view);
    record.lineUp = race.lineUp;

    const assets::CourseView& c = race.course;
    Fingerprint course;
    course.value(c.course.blocks.size()).value(c.propsPlaces.size()).value(c.redrawTexture.baseBlock);
    for (const auto& pictures : c.courseTextures.pictures)
        for (const assets::Picture& p : pictures) course.picture(p);
    for (const assets::CarEntry& car : c.cars.cars) course.value(car.model).value(car.variant);
    for (const assets::MipTexture& t : c.cars.textures) course.texture(t);
    course.value(c.cars.geometry.size());
    course.texture(c.reflectionSky).value(c.mode3StripsWritten);
    for (const auto& strip : c.reflectionStrips) course.texture(strip);
    course.texture(c.smokeMask).texture(c.smokeFirstLayer).texture(c.smokeSecondLayer);
    course.value(c.effectsConstants).value(c.sceneryPack.types.size());
    record.course = course.hash();

    const assets::RaceHud& h = race.hud;
    Fingerprint hud;
    hud.value(h.kind).value(h.sprites.size()).value(h.rankWord).add(h.colourTable).value(h.fonts.size());
    for (const assets::HudSprite& s : h.sprites) hud.value(s.recordWords).value(s.unlitPicture).value(s.litPicture);
    for (const assets::RgbaSheet& p : h.pictures) hud.value(p.width).value(p.height).add(p.rgba);
    for (const std::string& s : h.strings) hud.add(std::span<const char>(s.data(), s.size()));
    record.hud = hud.hash();

    Fingerprint samples;
    const audio::SoundBankList banks(d.sound);
    for (std::uint32_t bank : banks.banks) {
        // There is no count to loop to: the indices run from 0 until the look-up gives null. The
        // id holds the index from bit 16 up, so index 2 of bank 3 is 0x20003.
        for (std::uint32_t index = 0;; ++index) {
            const audio::BankSample* sample = race.samples.samples.sample(bank | index << 16);
            if (sample == nullptr) break;
            samples.value(bank).add(sample->pcm).value(sample->loopStart).value(sample->loops);
        }
    }
    // The clips are held through pointers; the dereference hashes what a clip holds and not where
    // it lies.
    for (const auto& [id, clip] : race.samples.streams.clips) samples.value(id).add(*clip);
    samples.value(race.samples.reverbModes.size());
    record.samples = samples.hash();
    return record;
}

class RaceAssemblyDisc : public ::testing::Test {
protected:
    // A skip here also skips the test body, so no test runs on a missing disc.
    void SetUp() override {
        if (!test::writeDemoDisc(dir / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    }

    // Each call starts a new clock, so the readings of one run do not depend on the runs before
    // it.
    core::Outcome<AssembledRace> assemble(const host::RaceStart& words, int threads) {
        CountingClock clock;
        return assembleRace(dir / "disc", words, 0, threads, clock, AssembleOptions{false, true, true, {}});
    }

    test::TempDir dir;
};

TEST_F(RaceAssemblyDisc, BothRacesAssembleTheSameAtOneAndEightThreads) {
    const struct {
        const char* name;
        host::RaceStart words;
        std::size_t cars;
    } races[] = {{"the default race", test::defaultRaceWords(), 14}, {"the free run", test::freeRunWords(), 1}};
    for (const auto& race : races) {
        // New for each race, so runs are compared within one race.
        std::vector<RaceRecord> records;
        // The single-threaded run comes first as the reference. Two runs at eight threads follow,
        // since one alone might match it by a lucky order of reads.
        for (int threads : {1, 8, 8}) {
            auto assembled = assemble(race.words, threads);
            ASSERT_TRUE(assembled.ok) << race.name << " at " << threads << " threads: " << assembled.error;
            const AssembledRace& a = assembled.value;
            EXPECT_EQ(a.course.cars.cars.size(), race.cars) << race.name;
            EXPECT_EQ(a.sim->sound.present, 1) << race.name;
            EXPECT_GT(a.times.wholeAssembly, 0);
            EXPECT_EQ(a.times.screens, 0);
            EXPECT_FALSE(a.screens.has_value());
            records.push_back(recordOf(a));
        }
        for (std::size_t k = 1; k < records.size(); ++k) {
            EXPECT_EQ(records[k].sim, records[0].sim) << race.name << " run " << k;
            EXPECT_TRUE(records[k].view == records[0].view) << race.name << " run " << k;
            EXPECT_EQ(records[k].lineUp, records[0].lineUp) << race.name << " run " << k;
            EXPECT_EQ(records[k].course, records[0].course) << race.name << " run " << k;
            EXPECT_EQ(records[k].hud, records[0].hud) << race.name << " run " << k;
            EXPECT_EQ(records[k].samples, records[0].samples) << race.name << " run " << k;
        }
    }
}

TEST_F(RaceAssemblyDisc, TheMenusAssembleWithTheDemosTwelveCarRaces) {
    CountingClock clock;
    auto menus = assembleMenus(dir / "disc", test::defaultRaceWords(), 0, clock, true);
    ASSERT_TRUE(menus.ok) << menus.error;
    const AssembledScreens& m = menus.value;
    // The array has eight places: seven groups have races of 12 cars and the last place stays 0.
    EXPECT_EQ(m.screens.demoCarCounts, (GroupCarCounts{12, 12, 12, 12, 12, 12, 12, 0}));
    EXPECT_EQ(m.screens.previewCarCounts, (GroupCarCounts{12, 12, 12, 12, 12, 12, 12, 0}))
        << "each group's preview race has a class table of its own";
    EXPECT_FALSE(m.screens.title.pictures.empty());
    EXPECT_FALSE(m.screens.logo.file.textures.empty());
    // Fatal, because the next line dereferences it.
    ASSERT_TRUE(m.cinematicMusic.has_value());
    EXPECT_NE(m.cinematicMusic->samples.streams.reader, nullptr) << "a folder disc gives the music a reader";
    EXPECT_EQ(m.hud.kind, 0);
    // The clock moves by one at each reading, so this holds however fast the load is.
    EXPECT_GT(m.loadNanoseconds, 0);
}

} // namespace
} // namespace varnel::load
