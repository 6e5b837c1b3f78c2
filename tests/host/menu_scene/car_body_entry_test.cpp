// The menus' part of a car's box, from its body file in the archive.
#include "host/menu_scene/car_body_entry.hpp"

#include "assets/game/game_files.hpp"
#include "load/car_bodies.hpp"
#include "support/race_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::host::live {
namespace {

// EXPECT_TRUE stands here because gtest's ASSERT macros return without a value and cannot be used
// in a function that returns one.
std::unique_ptr<assets::GameFiles> gameOf(const test::SyntheticDisc& disc) {
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    return std::move(game.value);
}

TEST(CarBodyEntry, ReadsTheModelsBodyFile) {
    test::SyntheticDisc disc;
    const std::uint32_t model = 2;
    // Body files lie one stride apart in the archive, so model 2 is two strides past the first
    // model's entry.
    const std::uint32_t entry = model * disc.row().carModelEntryStride + disc.row().carModelFirstEntry;
    const test::race::Bytes file = test::race::carBodyFile(16);
    disc.setEntry(entry, file);
    const auto game = gameOf(disc);

    const auto read = readCarBodyMeasures(*game, model);
    ASSERT_TRUE(read.ok) << read.error;
    auto body = load::readCarBodyFile(file);
    ASSERT_TRUE(body.ok);
    // The expected box is measured from the same bytes without the archive, so a difference can
    // only come from how the entry is read or copied.
    const CarBoxMeasures box = measureModelBox(body.value, kBoxConstants, 0);
    EXPECT_EQ(read.value.model, 2);
    for (std::size_t i = 0; i < 4; ++i) {
        // Only the first four floats of a corner block are kept, the last of them being 1.
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(read.value.corners[i][k], box.corners[i][k]) << i << k;
        EXPECT_EQ(read.value.corners[i][3], 1.0f);
    }
    EXPECT_EQ(read.value.centre, box.centre);
    EXPECT_EQ(read.value.rearValue, body.value.at(23));
}

TEST(CarBodyEntry, KeepsTheModelsLowByte) {
    CarBoxMeasures box{};
    box.corners[2][17] = 0.5f;
    // The model is stored in one byte: 300 - 256 = 44. The rear value comes from slot 17 of the
    // third corner.
    const CarBodyEntry entry = carBodyEntryOf(300, box);
    EXPECT_EQ(entry.model, 44);
    EXPECT_EQ(entry.rearValue, 0.5f);
}

TEST(CarBodyEntry, FailuresNameTheModel) {
    test::SyntheticDisc disc;
    const std::uint32_t entry = 3 * disc.row().carModelEntryStride + disc.row().carModelFirstEntry;
    // The entry can be read but is too short, so the error speaks of the measures; an entry that
    // cannot be read names the body file instead.
    disc.setEntry(entry, {1, 2, 3, 4});
    const auto game = gameOf(disc);
    const auto shortFile = readCarBodyMeasures(*game, 3);
    ASSERT_FALSE(shortFile.ok);
    EXPECT_EQ(shortFile.error, "the measures of car model 3: a car body file of 4 bytes has no header");

    const auto missing = readCarBodyMeasures(*game, 5000);
    ASSERT_FALSE(missing.ok);
    // A match by rfind at position 0 is a prefix test, which leaves the archive's own wording
    // free.
    EXPECT_EQ(missing.error.rfind("the body file of car model 5000: ", 0), 0u) << missing.error;
}

} // namespace
} // namespace varnel::host::live
