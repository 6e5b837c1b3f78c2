#include "assets/model/car_models.hpp"

#include "assets/course/course_pack.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "support/car_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>
#include <new>
#include <thread>

namespace varnel::assets {
namespace {

// game and exe are made from the disc by open, so a test that changes the disc calls open again
// before it reads. Only the colour table of pack is filled in.
struct CarsFixture : ::testing::Test {
    test::SyntheticDisc disc;
    std::unique_ptr<GameFiles> game;
    ExecutableImage exe;
    CoursePack pack;

    void SetUp() override {
        test::cars::putSyntheticCars(disc);
        open();
        for (std::size_t k = 0; k < pack.colourTable.size(); ++k) {
            // The table has 252 entries, so k fits the byte and no two entries are equal: entry 91
            // is {91, 7, 9}.
            for (auto& colour : pack.colourTable[k].colours) colour = {static_cast<std::uint8_t>(k), 7, 9};
        }
    }
    // Returns void because ASSERT_TRUE leaves the function by a plain return.
    void open() {
        auto opened = GameFiles::create(disc.fileSystem(), disc.row());
        ASSERT_TRUE(opened.ok) << opened.error;
        game = std::move(opened.value);
        auto image = parseExecutable(disc.executableBytes());
        ASSERT_TRUE(image.ok) << image.error;
        exe = std::move(image.value);
    }
    core::Outcome<core::Done> read(std::span<const LineUpEntry> lineUp, std::int32_t threads, CarModels& models) {
        return readCarModels(*game, exe, &pack.colourTable, lineUp, threads, models);
    }
};

// Colour -1 picks no entry of the course pack, while 0 and above do. The own colours are the same
// for every car, so two cars of one model and variant can differ only by colour or number.
LineUpEntry car(std::int32_t model, std::int32_t variant, std::int32_t colour = -1, std::uint32_t number = 0,
                bool hasNumber = false) {
    LineUpEntry entry;
    entry.model = model;
    entry.variant = variant;
    entry.colour = colour;
    entry.ownColours.colours = {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}}};
    entry.number = number;
    entry.hasNumber = hasNumber;
    return entry;
}

// A printable digest of everything the cars' textures hold, for comparisons.
std::vector<std::uint64_t> digest(const CarModels& models) {
    // Textures go in by position and the groups carry indices, so two loads match only if their
    // textures were merged in the same order.
    std::vector<std::uint64_t> out;
    for (const MipTexture& t : models.textures) out.push_back(textureHash(t));
    for (const CarEntry& c : models.cars) {
        out.push_back(static_cast<std::uint64_t>(c.model) << 8 | static_cast<std::uint64_t>(c.variant));
        for (const auto& level : c.levels) {
            for (const LodTextureGroup& group : level) {
                out.push_back(0xFFFF0000u | static_cast<std::uint32_t>(group.slot));
                // Block 7 with index 2 gives 7 * 4096 + 2 = 28674; the ull suffix makes the
                // product 64 bits wide.
                for (const auto& [key, index] : group.textures) out.push_back(key.baseBlock * 4096ull + index);
            }
        }
    }
    return out;
}

// Nine cars of seven models, since 0 and 2 come twice. Model 2 comes with two variants, which
// still share one geometry.
const std::vector<LineUpEntry> kLineUp = {car(0, 0), car(2, 1),  car(3, 1),  car(4, 2, -1, 7, true),
                                          car(8, 0), car(16, 1), car(17, 2), car(2, 0, 3, 12, true),
                                          car(0, 0)};

TEST_F(CarsFixture, ReadsALineUp) {
    CarModels models;
    auto result = read(kLineUp, 4, models);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(models.geometry.size(), 7u);
    ASSERT_EQ(models.cars.size(), kLineUp.size());
    EXPECT_EQ(models.lodTables, test::cars::syntheticLodTables());
    EXPECT_EQ(models.hinges[1].pivot[0], -0.5f);
    EXPECT_FALSE(models.drawStates.states.empty());
    for (const CarEntry& c : models.cars) {
        for (const auto& level : c.levels) {
            ASSERT_FALSE(level.empty());
            for (const auto& group : level) {
                for (const auto& [key, index] : group.textures) EXPECT_LT(index, models.textures.size());
            }
        }
    }
    // Models 2 and 3 are made from one seed: equal textures are kept once.
    EXPECT_EQ(models.cars[1].levels, models.cars[2].levels);
    // The first and the last car are the same car.
    EXPECT_EQ(models.cars[0].levels, models.cars[8].levels);
    // The late kind-6 records are cut after every chain of levels 0 to 2 (slot = chain count).
    EXPECT_EQ(models.cars[0].levels[0].back().slot, 7);
    EXPECT_EQ(models.cars[0].levels[1].back().slot, 8);

    // A body part's texture at level 0, after four chains.
    const TextureKey key = gs::textureKeyOf(test::cars::carPartTex0(0, 0)).value;
    ASSERT_TRUE(lodTextureIndex(models.cars[0], 0, 4, key).has_value());
    // Level 5 is past the last level and no group has slot 99; both give an empty result, not an
    // error.
    EXPECT_FALSE(lodTextureIndex(models.cars[0], 5, 4, key).has_value());
    EXPECT_FALSE(lodTextureIndex(models.cars[0], 0, 99, key).has_value());
}

TEST_F(CarsFixture, EqualResultsForEveryThreadCount) {
    CarModels one;
    ASSERT_TRUE(read(kLineUp, 1, one).ok);
    const auto expected = digest(one);
    // Workers may finish in any order, yet the indices must equal those of a single thread. A
    // count of 0 is accepted too.
    for (std::int32_t threads : {0, 2, 4, 8}) {
        CarModels other;
        ASSERT_TRUE(read(kLineUp, threads, other).ok);
        EXPECT_EQ(digest(other), expected) << threads << " threads";
    }
}

TEST_F(CarsFixture, PaintAndNumbersReachTheTextures) {
    const TextureKey key = gs::textureKeyOf(test::cars::carPartTex0(0, 0)).value;
    const std::vector<LineUpEntry> lineUp = {car(5, 0, -1, 7, true), car(5, 0, -1, 8, true), car(5, 0, -1, 17, true),
                                             car(5, 0, 1), car(5, 0, 2)};
    CarModels models;
    ASSERT_TRUE(read(lineUp, 2, models).ok);
    // The key is the same for all five cars, as it names a place in texture memory; the index
    // tells whether the contents are equal.
    auto at = [&](std::size_t c) { return *lodTextureIndex(models.cars[c], 0, 4, key); };
    EXPECT_NE(at(0), at(1)); // the units digit differs
    EXPECT_EQ(at(0), at(2)); // 7 and 17 differ only in a tens glyph this texture does not show
    // The entry fits 18 * model + colour: 18 * 5 + 1 = 91.
    EXPECT_NE(at(3), at(4)); // colour entries 91 and 92 of the course pack
    EXPECT_EQ(models.geometry.size(), 1u);
}

TEST_F(CarsFixture, EmptyLineUpReadsTheTables) {
    CarModels models;
    // The shared tables are read even when no car asks for them.
    ASSERT_TRUE(read({}, 4, models).ok);
    EXPECT_TRUE(models.geometry.empty());
    EXPECT_TRUE(models.cars.empty());
    EXPECT_EQ(models.lodTables, test::cars::syntheticLodTables());
    EXPECT_EQ(models.wheelFacingPoints.points[3][0], -0.9f);
}

TEST_F(CarsFixture, RefusedCars) {
    struct Case {
        LineUpEntry entry;
        std::string text;
    };
    // Colour 42 of model 12 is entry 18 * 12 + 42 = 258, while the last entry is 251.
    const Case cases[] = {
        {car(18, 0), "car 1 (model 18): the disc has 18 models"},
        {car(-1, 0), "car 1 (model -1): the disc has 18 models"},
        {car(3, 3), "car 1 (model 3): the body variant 3 is not 0 to 2"},
        {car(3, -1), "car 1 (model 3): the body variant -1 is not 0 to 2"},
        {car(12, 0, 42), "car 1 (model 12): the colours: the colour entry 258 is past the 252 of the course pack"},
    };
    for (const Case& c : cases) {
        CarModels models;
        // A good car goes first, so the message has to name car 1, counted from 0. The good car is
        // not kept either.
        const LineUpEntry lineUp[] = {car(1, 0), c.entry};
        EXPECT_EQ(read(lineUp, 2, models).error, c.text);
        EXPECT_TRUE(models.cars.empty());
    }
    CarModels models;
    // Colour 0 is a pack entry, unlike -1, so it needs the pack. The fixture's read passes one,
    // hence the direct call below.
    const LineUpEntry packColours[] = {car(1, 0, 0)};
    EXPECT_EQ(readCarModels(*game, exe, nullptr, packColours, 1, models).error,
              "car 0 (model 1): the colours are the course pack's table and the caller gave no pack");
}

TEST_F(CarsFixture, FailedTablesAndFiles) {
    disc.putFloat(disc.row().lampHingeTable + 16, 0.75f);
    // A model has ten entries in a row, so this is entry 5 of model 6, which the paint of variant
    // 1 needs. Both faults are on the disc at once, and the hinges are reported first.
    disc.setEntry(disc.row().carModelFirstEntry + 10 * 6 + 5, {1, 2, 3});
    open();
    CarModels models;
    const LineUpEntry lineUp[] = {car(6, 1)};
    EXPECT_EQ(read(lineUp, 1, models).error,
              "the extra pieces' hinges: the two lamp hinges of model 4 are not mirror images across x");
    // Tables read before the hinges stay filled after the failure, but no car file has been
    // reached.
    EXPECT_EQ(models.lodTables, test::cars::syntheticLodTables());
    EXPECT_EQ(models.wheelFacingPoints.points[0][0], 0.9f);
    EXPECT_TRUE(models.geometry.empty());

    // The tables are good again while the three-byte texture file remains, so this read gets as
    // far as the paint.
    test::cars::putCarTables(disc);
    open();
    CarModels again;
    EXPECT_EQ(read(lineUp, 1, again).error,
              "car 0 (model 6): the paint: a car texture file must start with the section count 6");
    // The model's geometry is kept with its draw states.
    EXPECT_EQ(again.geometry.size(), 1u);
}

TEST_F(CarsFixture, AModelIsReadOnce) {
    CarModels models;
    CarWork first, second;
    ASSERT_TRUE(readCarBody(*game, exe, &pack.colourTable, 0, car(9, 0), models, first).ok);
    const std::size_t states = models.drawStates.states.size();
    // With the car file gone from the disc, a second car of the model still reads.
    disc.setEntry(disc.row().carModelFirstEntry + 90, {});
    open();
    EXPECT_TRUE(readCarBody(*game, exe, &pack.colourTable, 1, car(9, 2), models, second).ok);
    // Draw states are added along with a model's geometry, so a second car of the model adds none.
    EXPECT_EQ(models.drawStates.states.size(), states);
    EXPECT_EQ(second.name, "car 1 (model 9)");
    EXPECT_EQ(second.sources.bundleChains.size(), 12u);
    EXPECT_EQ(second.sources.partSetChains.size(), 5u);
    CarWork third;
    // The same gap must fail for a model not read before, which shows that the second car
    // succeeded on the geometry already held.
    disc.setEntry(disc.row().carModelFirstEntry + 100, {});
    open();
    EXPECT_EQ(readCarBody(*game, exe, &pack.colourTable, 2, car(10, 0), models, third).error,
              "car 2 (model 10): the geometry: read of 4 bytes at offset 0x0 is outside the file (0 bytes)");
}

// Stand-in readers for the workers.
core::Outcome<core::Done> failFromSecond(CarWork& work, const CarModels&, TexturePool& pool) {
    // The only texel is the model number, so no two cars make equal textures.
    MipTexture texture{1, 1, {{static_cast<std::uint32_t>(work.model)}}};
    pool.add(texture);
    // Index 0 is the texture's place in a pool that starts empty; the merge has to turn it into an
    // index into models.textures.
    work.levels[0].push_back({0, {{TextureKey{}, 0}}});
    // The failure comes after the pool and the level were filled, so the test can see that a
    // failed car's texture is not merged.
    if (work.model >= 2) return core::Outcome<core::Done>::failure(work.name + ": failed");
    return core::Done{};
}

core::Outcome<core::Done> throwOnWorker(CarWork& work, const CarModels&, TexturePool&) {
    if (work.model == 1) throw std::bad_alloc();
    return core::Done{};
}

std::vector<CarWork> works(std::int32_t count) {
    std::vector<CarWork> out(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        out[i].model = i;
        out[i].name = "car " + std::to_string(i);
    }
    return out;
}

TEST(CarLevelsBatches, AFailureMergesOnlyTheEarlierCars) {
    auto work = works(4);
    CarModels models;
    models.textures.push_back(MipTexture{1, 1, {{1u}}}); // equal to car 1's, made before the call
    // Cars 2 and 3 both fail; the error is that of the earlier one, whichever worker ends first.
    EXPECT_EQ(buildCarLevels(work, models, 4, failFromSecond).error, "car 2: failed");
    ASSERT_EQ(models.cars.size(), 2u);
    // Car 1's texture is kept after the one the vector held, not merged with it.
    EXPECT_EQ(models.textures.size(), 3u);
    // Place 0 was taken before the call, car 0's texture goes to 1 and car 1's to 2, so its local
    // index 0 becomes 2.
    EXPECT_EQ(models.cars[1].levels[0][0].textures.begin()->second, 2u);
}

TEST(CarLevelsBatches, AnExceptionOnAWorkerIsTheCarsFailure) {
    auto work = works(3);
    CarModels models;
    // An exception that leaves a thread's function ends the program, so it has to be caught on the
    // worker and returned as an error.
    auto result = buildCarLevels(work, models, 3, throwOnWorker);
    EXPECT_EQ(result.error, "car 1: out of memory: the system memory ran out while the race was loaded");
    EXPECT_EQ(result.kind, core::kOutOfMemory);
    // Car 2 succeeds but comes after the failed car, so only car 0 is merged.
    EXPECT_EQ(models.cars.size(), 1u);
}

TEST(TexturePools, SharingAndBuckets) {
    TexturePool pool;
    const MipTexture a{2, 1, {{1u, 2u}}};
    const MipTexture b{2, 1, {{1u, 3u}}};
    EXPECT_EQ(pool.add(a), 0u);
    EXPECT_EQ(pool.add(b), 1u);
    EXPECT_EQ(pool.add(a), 0u);
    // The texels are those of a, but 1 by 2 in place of 2 by 1: the size is part of what makes
    // textures equal.
    EXPECT_EQ(pool.add(MipTexture{1, 2, {{1u, 2u}}}), 2u);
    // A texture that shares a bucket with a different one (as an equal hash would) is kept beside it.
    TexturePool seam;
    seam.textures.push_back(a);
    // The bucket of b's hash now lists texture 0, which is a, so add has to compare contents and
    // not trust the hash.
    seam.buckets[textureHash(b)].push_back(0);
    EXPECT_EQ(seam.add(b), 1u);
    EXPECT_EQ(seam.buckets[textureHash(b)], (std::vector<std::uint32_t>{0, 1}));
    // The search has to go past a in the bucket to find b at index 1.
    EXPECT_EQ(seam.add(b), 1u);
}

} // namespace
} // namespace varnel::assets
