/*
 * Opens synthetic discs written to a temporary folder and checks what openDiscGame hands back. The
 * good disc is planted with one archive entry and one word of the executable, which are then read
 * through the entry reader and the cursor. The failing openings are compared with the lower-level
 * calls made directly, so the tests fix the step's prefix and leave the rest of the wording to
 * those calls.
 */
#include "load/disc_game.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/open_game.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::load {
namespace {

TEST(DiscGame, OpensTheGameAndReadsEntriesByNumber) {
    test::TempDir dir;
    test::SyntheticDisc disc;
    disc.setEntry(5, {1, 2, 3, 4, 5});
    disc.put32(0x2E2688, 0xCAFEF00D);
    disc.writeFolder(dir / "disc");
    auto opened = openDiscGame(dir / "disc", {});
    ASSERT_TRUE(opened.ok) << opened.error;
    const DiscGame& game = *opened.value;
    // The addresses are compared, so the game must point at the disc's release row itself and not
    // at a copy.
    EXPECT_EQ(game.files->release, &disc.row());
    assets::ExeCursor cursor(game.image);
    EXPECT_EQ(cursor.readUnsigned(0x2E2688, 4), 0xCAFEF00Du);
    const EntryReader reader = archiveEntryReader(*game.files);
    const auto entry = reader(5);
    ASSERT_TRUE(entry.ok) << entry.error;
    EXPECT_EQ(entry.value, (std::vector<unsigned char>{1, 2, 3, 4, 5}));
    // A failure is the archive's own, text and kind.
    const auto past = reader(disc.row().archiveEntryCount + 3);
    const auto direct = game.files->archive->readUnpacked(disc.row().archiveEntryCount + 3);
    ASSERT_FALSE(past.ok);
    EXPECT_EQ(past.error, direct.error);
    EXPECT_EQ(past.kind, direct.kind);
}

TEST(DiscGame, EachOpeningStepNamesItself) {
    test::TempDir dir;
    test::SyntheticDisc disc;
    const std::string boot(disc.row().bootFile);

    const auto missing = openDiscGame(dir / "no disc", {});
    const auto direct = assets::openGame(dir / "no disc", {});
    ASSERT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "opening the disc: " + direct.error);

    // The archive's table is read from the executable's file as the disc
    // opens, so a readable file that is no MIPS executable fails the parse.
    test::SyntheticDisc badBoot;
    std::vector<std::uint8_t> bytes = badBoot.executableBytes();
    bytes[1] = 'X'; // the ELF magic
    badBoot.setFile(boot, bytes);
    badBoot.writeFolder(dir / "bad boot");
    const auto unparsed = openDiscGame(dir / "bad boot", {});
    ASSERT_FALSE(unparsed.ok);
    // The same damaged bytes go straight into the parser, which gives the text that must follow
    // the prefix.
    EXPECT_EQ(unparsed.error, "parsing the executable: " + assets::parseExecutable(bytes).error);
    EXPECT_EQ(unparsed.value, nullptr);
}

} // namespace
} // namespace varnel::load
