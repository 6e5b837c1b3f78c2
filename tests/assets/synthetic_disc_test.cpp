/*
 * Checks that the synthetic disc the other tests build on behaves like a game disc when read by
 * the real loaders. Values are put by address and entries by number; the disc is then written as a
 * folder or CHD image, or taken as executable bytes, and read back through openGame,
 * parseExecutable and the archive reader. A central concern is the archive table: it must stand at
 * its file offset while the addresses that would map to those bytes hold other data, so the
 * executable has a separate segment for them.
 */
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

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace varnel::assets {
namespace {

using test::SyntheticDisc;

// A picture of our own: a red square on blue, 64 by 64 RGBA.
std::vector<std::uint8_t> square() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Both ranges are half-open, so the red part covers 16 to 47 each way, 32 by 32 of the
            // 64 by 64 texels.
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
    // Entries are written here by plain number but read back through the row's
    // coursePackFirstEntry and cinematicEntry, so the test also needs those fields to name entries
    // 253 and 896.
    disc.setPackedEntry(253, picture);
    // The Huffman stream is stored as an ordinary entry, so readUnpacked gives back the stream
    // itself and unpackHuffmanStream has to run after it.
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
    // The cursor's reads return bare values; whether they succeeded is asked once, through
    // outcome, after the last read.
    ExeCursor cursor(image.value);
    EXPECT_EQ(cursor.readUnsigned(row.carLampTable, 4), 0xC0FFEEu);
    EXPECT_EQ(cursor.readFloat(row.gp - row.sceneryDataGpOffset), 16.0f);
    EXPECT_TRUE(cursor.outcome().ok);

    EXPECT_EQ(game.value->archive->readUnpacked(row.coursePackFirstEntry).value, picture);
    auto cards = game.value->archive->readUnpacked(row.cinematicEntry);
    ASSERT_TRUE(cards.ok);
    EXPECT_EQ(unpackHuffmanStream(cards.value, 0x100000).value, picture);
    // A packed entry's stored bytes do not line up with its contents, so a range read is refused
    // instead of returning packed bytes.
    std::vector<std::uint8_t> head(16);
    EXPECT_EQ(game.value->archive->readRange(row.coursePackFirstEntry, 0, head).error,
              "entry 253 is compressed: a range of it is read from the whole, with readUnpacked");
}

// The game reads the byte at file offset F of its boot executable at address
// F + 0x1FF000.
constexpr std::uint32_t kGameAddressOfFileStart = 0x1FF000;

// A named position in the boot executable: an address when it comes from rowAddresses, a file
// offset when it comes from rowFileOffsets. The name is only used to tell which field failed.
struct Place {
    std::string name;
    std::uint32_t at;
};

// Every address the row holds: its addresses, the first and last of its
// constant sites, and gp less each gp offset (zeros stand for none).
std::vector<Place> rowAddresses(const ReleaseRow& row) {
    std::vector<Place> out;
    auto add = [&out](const std::string& name, std::uint32_t address) {
        // The test is on the final address. An offset of zero in a gp table therefore still adds a
        // place, gp itself; the repeat does no harm because a place's mark depends on its position
        // alone.
        if (address != 0) out.push_back({name, address});
    };
    // The generic parameter lets std::size take the length of each table, so tables of different
    // lengths share this helper.
    auto addAll = [&add](const std::string& name, const auto& addresses) {
        for (std::size_t i = 0; i < std::size(addresses); ++i) add(name + "[" + std::to_string(i) + "]", addresses[i]);
    };
    auto addSites = [&add](const std::string& name, const auto& sites) {
        for (std::size_t i = 0; i < std::size(sites); ++i) {
            add(name + "[" + std::to_string(i) + "].first", sites[i].first);
            add(name + "[" + std::to_string(i) + "].last", sites[i].last);
        }
    };
    auto addBelowGp = [&add, &row](const std::string& name, const auto& offsets) {
        for (std::size_t i = 0; i < std::size(offsets); ++i)
            add("gp - " + name + "[" + std::to_string(i) + "]", row.gp - offsets[i]);
    };
// The macros turn the field's name into the label, so label and value cannot drift apart. The list
// itself is kept by hand: a row field that is not listed here is not checked.
#define VARNEL_ROW(field) add(#field, row.field)
#define VARNEL_ROWS(field) addAll(#field, row.field)
    VARNEL_ROW(gp);
    VARNEL_ROW(numberGlyphBases);
    VARNEL_ROW(numberGlyphStrides);
    VARNEL_ROW(paintRampOrder);
    VARNEL_ROW(carLampTable);
    VARNEL_ROW(lampHingeTable);
    VARNEL_ROW(lampHingeTable2);
    VARNEL_ROW(hudSpriteTable);
    VARNEL_ROWS(hudKindFileTables);
    VARNEL_ROW(hudNeedleTable);
    VARNEL_ROW(mapMarkerTable);
    VARNEL_ROWS(hudFontTables);
    VARNEL_ROWS(rankTables);
    VARNEL_ROW(messageTextTable);
    VARNEL_ROW(hudTable);
    VARNEL_ROW(fadeTable);
    VARNEL_ROW(signPanelTable);
    VARNEL_ROW(messageTextTable2);
    VARNEL_ROW(messageTextTable3);
    VARNEL_ROW(glyphTable);
    VARNEL_ROW(countdownTextTable);
    VARNEL_ROW(countdownTextTable2);
    VARNEL_ROW(lightFileKeyTable);
    VARNEL_ROW(lightFileTable);
    VARNEL_ROW(fogCourseMap);
    VARNEL_ROW(fogTable);
    VARNEL_ROW(fogTable2);
    VARNEL_ROW(reflectionKeyTable);
    VARNEL_ROW(reflectionModeTable);
    VARNEL_ROW(propPlacementLists);
    VARNEL_ROW(propPlacementRecords);
    VARNEL_ROW(cameraPathTable);
    VARNEL_ROW(logoConstantTable);
    VARNEL_ROW(titleSpriteDelayTable);
    VARNEL_ROW(titleSpriteDelayTable2);
    VARNEL_ROW(titlePictureTable);
    VARNEL_ROW(loadingScreenTable);
    VARNEL_ROW(loadingScreenTable2);
    VARNEL_ROW(loadingScreenCurve);
    VARNEL_ROW(demoSelectorTable);
    VARNEL_ROWS(sceneryEventTables);
    VARNEL_ROW(sceneryEventTable);
    VARNEL_ROWS(sceneryBeaconTables);
    VARNEL_ROW(cinematicScriptTable);
    VARNEL_ROWS(cinematicViewTables);
    VARNEL_ROWS(cinematicViewTables2);
    VARNEL_ROWS(cinematicProjectionTables);
    VARNEL_ROW(cardTable);
    VARNEL_ROW(cardTable2);
    VARNEL_ROW(cardTable3);
    VARNEL_ROW(characterPartModes);
    // This table has one list for each shot, so it takes a second index, with labels such as
    // cinematicStaging[1][0].
    for (std::size_t shot = 0; shot < row.cinematicStaging.size(); ++shot)
        addAll("cinematicStaging[" + std::to_string(shot) + "]", row.cinematicStaging[shot]);
    VARNEL_ROW(menuSpriteTable);
    VARNEL_ROW(raceSideSpriteTable);
    VARNEL_ROW(latticeRegisterBuild);
    VARNEL_ROW(latticeWord);
    VARNEL_ROW(courseCardTable);
    VARNEL_ROWS(courseCardViewWords);
    VARNEL_ROWS(menuTables);
    VARNEL_ROWS(openingSpriteTables);
    VARNEL_ROW(raceSideWords);
    VARNEL_ROW(raceSideHalves);
    VARNEL_ROW(raceSideValue);
    VARNEL_ROWS(menuSceneConstants);
    VARNEL_ROWS(menuFigureTables);
    VARNEL_ROW(vsCarCameraRowTable);
    VARNEL_ROW(endingPictureTable);
    VARNEL_ROW(titleCardRows);
    VARNEL_ROW(titleCardWordRecords);
    VARNEL_ROW(titleCardHalfWordRecords);
    addSites("textureWordSites", row.textureWordSites);
    VARNEL_ROW(newRecordRoutine);
    VARNEL_ROW(newRecordShortTexts);
    VARNEL_ROWS(newRecordTexts);
    VARNEL_ROW(newRecordByteBlock);
    VARNEL_ROWS(newRecordWordTables);
    VARNEL_ROWS(newRecordRows);
    VARNEL_ROW(newRecordWordsD);
    VARNEL_ROW(newRecordWordsE);
    addSites("newRecordSites", row.newRecordSites);
#undef VARNEL_ROW
#undef VARNEL_ROWS
    add("gp - sceneryDataGpOffset", row.gp - row.sceneryDataGpOffset);
    addBelowGp("effectsConstantOffsets", row.effectsConstantOffsets);
    addBelowGp("logoConstantOffsets", row.logoConstantOffsets);
    addBelowGp("logoSceneOffsets", row.logoSceneOffsets);
    addBelowGp("loadingScreenOffsets", row.loadingScreenOffsets);
    addBelowGp("sceneryMotionOffsets", row.sceneryMotionOffsets);
    add("gp - positionalSoundOffset", row.gp - row.positionalSoundOffset);
    return out;
}

// Every offset in the boot executable's file that the row holds (the sound
// driver's offsets are in the driver's file).
std::vector<Place> rowFileOffsets(const ReleaseRow& row) {
    // These stay raw file offsets; the caller adds kGameAddressOfFileStart where it needs an
    // address.
    return {{"archiveTableOffset", row.archiveTableOffset},
            {"carLodTableOffset", row.carLodTableOffset},
            {"redrawCodeOffset", row.redrawCodeOffset},
            {"cinematicRedrawCodeOffset", row.cinematicRedrawCodeOffset}};
}

// The product wraps at 32 bits and its top byte is kept, so neighbouring places get
// different-looking marks: place 1 gives 0x9E, then 0x9F, and place 2 gives 0x3C, then 0x3D. The
// shift binds before the OR, which sets the lowest bit so that a mark is never 0 and cannot be
// mistaken for an unwritten zero byte.
std::uint8_t markOf(std::uint32_t place) { return static_cast<std::uint8_t>((place * 2654435761u) >> 24 | 1u); }

TEST(SyntheticDisc, EveryAddressAndFileOffsetOfTheRowNamesTheSameByteBothWays) {
    const ReleaseRow& row = kReleaseTable[0];
    EXPECT_EQ(SyntheticDisc::kLoadAddress - SyntheticDisc::kLoadOffset, kGameAddressOfFileStart);
    const std::vector<Place> addresses = rowAddresses(row);
    const std::vector<Place> offsets = rowFileOffsets(row);
    // One 16-byte row for each entry plus one for the end marker, computed in 64 bits.
    const std::uint64_t tableBytes = (std::uint64_t{row.archiveEntryCount} + 1) * 16;

    // A byte of our own put at each place by address (the archive table's by
    // the disc itself, at its file offset; its first address gets a mark of
    // its own) ...
    SyntheticDisc disc;
    // With 2048-byte sectors, 5000 bytes take 3 sectors and the last entry's 3 bytes take 1, so
    // the end marker must point at sector 4.
    disc.setEntry(0, std::vector<std::uint8_t>(5000, 1));
    disc.setEntry(row.archiveEntryCount - 1, std::vector<std::uint8_t>(3, 2));
    for (const Place& p : addresses) disc.put8(p.at, markOf(p.at));
    // For the archive table's offset this writes to the segment laid over the table's addresses,
    // not to the table in the file.
    for (const Place& p : offsets) disc.put8(p.at + kGameAddressOfFileStart, markOf(p.at));
    const std::vector<std::uint8_t> file = disc.executableBytes();
    auto image = parseExecutable(file);
    ASSERT_TRUE(image.ok) << image.error;
    // The segments before, over and after the archive table's addresses.
    ASSERT_EQ(image.value.segments.size(), 3u);
    const std::uint32_t tableAddress = row.archiveTableOffset + kGameAddressOfFileStart;
    EXPECT_EQ(image.value.segments[1].address, tableAddress);
    EXPECT_EQ(image.value.segments[1].fileSize, tableBytes);
    // The bytes behind the table's addresses are stored past the table in the file, so both can
    // exist at once.
    EXPECT_GE(image.value.segments[1].fileOffset, row.archiveTableOffset + tableBytes);

    // ... is the byte at the address through the segment and the byte at the
    // file offset in the file.
    for (const Place& p : addresses) {
        SCOPED_TRACE(p.name);
        // Checked before the subtraction, which is unsigned and would wrap for a smaller address.
        ASSERT_GE(p.at, kGameAddressOfFileStart);
        const std::uint32_t offset = p.at - kGameAddressOfFileStart;
        const auto byAddress = image.value.span(p.at, 1);
        ASSERT_EQ(byAddress.size(), 1u) << "outside the synthetic executable's segment";
        ASSERT_LT(offset, file.size());
        EXPECT_EQ(byAddress[0], markOf(p.at));
        // This holds only while no address of the row falls inside the archive table's range,
        // since there the file has the table's own bytes at that offset.
        EXPECT_EQ(file[offset], markOf(p.at));
    }
    for (const Place& p : offsets) {
        SCOPED_TRACE(p.name);
        const auto byAddress = image.value.span(p.at + kGameAddressOfFileStart, 1);
        ASSERT_EQ(byAddress.size(), 1u) << "outside the synthetic executable's segments";
        EXPECT_EQ(byAddress[0], markOf(p.at));
        // At this one offset the file holds the start of the archive table, while the mark is
        // reached only by address.
        if (p.at != row.archiveTableOffset) {
            EXPECT_EQ(file[p.at], markOf(p.at));
        }
    }
    // The table at its file offset: entry 0's 3 sectors, the end marker's
    // first sector after the last entry's.
    auto table = parseArchiveTable(std::span(file).subspan(row.archiveTableOffset, tableBytes), row.archiveEntryCount);
    ASSERT_TRUE(table.ok) << table.error;
    EXPECT_EQ(table.value.entries[0].sectorCount, 3u);
    EXPECT_EQ(table.value.endSector, 4u);
}

// The game's sound code reads rows of its own at the addresses of the
// archive table's file bytes; on the synthetic disc they hold what is put
// there, and the archive table stays whole at its file offset.
TEST(SyntheticDisc, KeepsTheSoundCodesRowsApartFromTheArchiveTable) {
    test::TempDir dir;
    SyntheticDisc disc;
    disc.setEntry(1, std::vector<std::uint8_t>(5000, 0x5A));
    // The table's addresses run from 0x30C258 up to 0x310958, which is 0x4700 bytes or 1136 rows
    // of 16. This value fills the last two bytes before them.
    disc.put16(0x30C256, 0x0102);
    // 16 bytes in is where entry 1's row would be seen if the table showed through at its address.
    disc.put32(0x30C258 + 16, 77);
    // The last byte of the range, followed by the first value behind it; each ends up in a
    // different segment.
    disc.put8(0x310957, 9);
    disc.put32(0x310958, 10);
    // A value across either end would be read from two segments.
    EXPECT_THROW(disc.put32(0x30C256, 1), std::invalid_argument);
    EXPECT_THROW(disc.put16(0x310957, 1), std::invalid_argument);
    // Nothing can be put below the load address, even a single byte.
    EXPECT_THROW(disc.put8(SyntheticDisc::kLoadAddress - 1, 1), std::invalid_argument);
    disc.writeFolder(dir / "disc");

    auto game = openGame(dir / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    // The puts above must not have damaged the table that the archive is opened from.
    EXPECT_EQ(game.value->archive->readUnpacked(1).value, std::vector<std::uint8_t>(5000, 0x5A));
    auto boot = readGameFile(*game.value->files, game.value->release->bootFile);
    ASSERT_TRUE(boot.ok) << boot.error;
    auto image = parseExecutable(std::move(boot.value));
    ASSERT_TRUE(image.ok) << image.error;
    ExeCursor cursor(image.value);
    EXPECT_EQ(cursor.readUnsigned(0x30C256, 2), 0x0102u);
    EXPECT_EQ(cursor.readUnsigned(0x30C258 + 16, 4), 77u);
    // Nothing was put here, so it reads as zero; a value from entry 1's table row would mean that
    // the table shows through.
    EXPECT_EQ(cursor.readUnsigned(0x30C258 + 20, 4), 0u) << "not entry 1's sectors";
    EXPECT_EQ(cursor.readUnsigned(0x310957, 1), 9u);
    EXPECT_EQ(cursor.readUnsigned(0x310958, 4), 10u);
    EXPECT_TRUE(cursor.outcome().ok) << cursor.outcome().error;

    // Start sectors add up over the entries before: entry 0 is empty, so entry 1 starts at 0 and
    // takes 3 sectors, and the empty entry 2 starts at 3 with none.
    const SyntheticDisc::ArchiveRow row = disc.archiveRow(1);
    EXPECT_EQ(row.startSector, 0u);
    EXPECT_EQ(row.sectorCount, 3u);
    EXPECT_EQ(row.storedSize, 5000u);
    EXPECT_EQ(disc.archiveRow(2).startSector, 3u);
    EXPECT_EQ(disc.archiveRow(2).sectorCount, 0u);
}

TEST(SyntheticDisc, WritesAChdImageThroughChdman) {
    test::TempDir dir;
    SyntheticDisc disc;
    disc.setEntry(3, std::vector<std::uint8_t>(5000, 0x11));
    disc.writeChd(dir / "disc.chd", dir.path());
    const std::string chd = test::readFile(dir / "disc.chd");
    // Guards the reads of the header below, the last of which is byte 15.
    ASSERT_GE(chd.size(), 16u);
    EXPECT_EQ(chd.substr(0, 8), "MComprHD");
    // The version is a 32-bit number in bytes 12 to 15, so its lowest byte comes last.
    EXPECT_EQ(static_cast<unsigned char>(chd[15]), 5u); // version 5, big-endian
    // Neither the output's folder nor the work folder exists; the failure has to arrive as an
    // exception, whichever of the two causes it.
    EXPECT_THROW(disc.writeChd(dir / "missing" / "x.chd", dir / "no-such-folder"), std::exception);
}

} // namespace
} // namespace varnel::assets
