#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/huffman_stream.hpp"
#include "assets/game/open_game.hpp"
#include "support/memory_file_system.hpp"
#include "support/packers.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using test::SyntheticDisc;

// A picture of our own: a red square on blue, 64 by 64 RGBA.
std::vector<std::uint8_t> square() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(inside ? 255 : 0), 0,
                                     static_cast<std::uint8_t>(inside ? 0 : 255), 128});
        }
    }
    return rgba;
}

// Writes the disc as a folder and opens the game from it.
TEST(SyntheticDisc, OpensAsAGameFromAFolder) {
    test::TempDir dir;
    SyntheticDisc disc;
    const auto picture = square();
    disc.setPackedEntry(253, picture);
    disc.setEntry(896, test::packHuffmanStream(picture));
    disc.put32(kReleaseTable[0].carLampTable, 0xC0FFEE);
    disc.putFloat(kReleaseTable[0].gp - kReleaseTable[0].sceneryDataGpOffset, 16.0f);
    disc.writeFolder(dir / "disc");

    auto game = openGame(dir / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    ASSERT_TRUE(game.value->source.has_value());
    EXPECT_EQ(game.value->source->disc, dir / "disc");
    const ReleaseRow& row = *game.value->release;

    auto boot = readGameFile(*game.value->files, row.bootFile);
    ASSERT_TRUE(boot.ok) << boot.error;
    auto image = parseExecutable(std::move(boot.value));
    ASSERT_TRUE(image.ok) << image.error;
    ExeCursor cursor(image.value);
    EXPECT_EQ(cursor.readUnsigned(row.carLampTable, 4), 0xC0FFEEu);
    EXPECT_EQ(cursor.readFloat(row.gp - row.sceneryDataGpOffset), 16.0f);
    EXPECT_TRUE(cursor.outcome().ok);

    EXPECT_EQ(game.value->archive->readUnpacked(row.coursePackFirstEntry).value, picture);
    auto cards = game.value->archive->readUnpacked(row.cinematicEntry);
    ASSERT_TRUE(cards.ok);
    EXPECT_EQ(unpackHuffmanStream(cards.value, 0x100000).value, picture);
    std::vector<std::uint8_t> head(16);
    EXPECT_EQ(game.value->archive->readRange(row.coursePackFirstEntry, 0, head).error,
              "entry 253 is compressed: a range of it is read from the whole, with readUnpacked");
}

TEST(SyntheticDisc, CoversTheRowsAddressesAndGuardsTheArchiveTable) {
    SyntheticDisc disc;
    auto image = parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok) << image.error;
    const ReleaseRow& row = kReleaseTable[0];
    ExeCursor cursor(image.value);
    for (std::uint32_t address : {row.carLampTable, row.newRecordRoutine, row.latticeSite, row.countdownTextTable2,
                                  row.newRecordTables[3], row.gp - row.logoConstantOffsets[3]}) {
        cursor.readUnsigned(address, 4);
    }
    EXPECT_TRUE(cursor.outcome().ok) << cursor.outcome().error;
    EXPECT_THROW(disc.put32(0x20C258 + 16, 1), std::invalid_argument);
    EXPECT_THROW(disc.put32(0x20C256, 1), std::invalid_argument);
    EXPECT_NO_THROW(disc.put32(0x20C254, 1));
    EXPECT_NO_THROW(disc.put32(0x210958, 1));
}

TEST(SyntheticDisc, WritesAChdImageThroughChdman) {
    test::TempDir dir;
    SyntheticDisc disc;
    disc.setEntry(3, std::vector<std::uint8_t>(5000, 0x11));
    disc.writeChd(dir / "disc.chd", dir.path());
    const std::string chd = test::readFile(dir / "disc.chd");
    ASSERT_GE(chd.size(), 16u);
    EXPECT_EQ(chd.substr(0, 8), "MComprHD");
    EXPECT_EQ(static_cast<unsigned char>(chd[15]), 5u); // version 5, big-endian
    EXPECT_THROW(disc.writeChd(dir / "missing" / "x.chd", dir / "no-such-folder"), std::exception);
}

} // namespace
} // namespace varnel::assets
