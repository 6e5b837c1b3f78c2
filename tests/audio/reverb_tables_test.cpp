// The driver module's reverb tables against the release row.

#include "assets/game/game_files.hpp"
#include "audio/reverb_tables.hpp"
#include "support/byte_writer.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace varnel::audio {
namespace {

const assets::ReleaseRow& row() { return assets::kReleaseTable[0]; }

TEST(ReverbTables, ReadsTheTenModes) {
    const auto modes = test::fixtureReverbModes();
    const auto module = test::driverModule(modes);
    ASSERT_EQ(module.size(), 136157u);
    auto read = readReverbTables(module, row());
    ASSERT_TRUE(read.ok) << read.error;
    ASSERT_EQ(read.value.size(), 10u);
    for (int m = 0; m < 10; ++m) {
        EXPECT_EQ(read.value[m].workAreaSize, row().reverbWorkSizes[m]);
        EXPECT_EQ(read.value[m].registers, modes[m].registers);
    }
    // Hand-placed: mode 3's work area at 92,496 + 12 and its register 31 at 92,544 + 3 x 68 + 4 + 62.
    EXPECT_EQ(module[92496 + 12], 2312 & 0xFF);
    EXPECT_EQ(module[92544 + 3 * 68 + 66], modes[3].registers[31] & 0xFF);
}

TEST(ReverbTables, EveryRefusalNamesTheModuleAndTheMode) {
    const auto good = test::driverModule(test::fixtureReverbModes());
    const auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { test::set16(b, at, v); };
    struct Case {
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[](auto& b) { b.push_back(0); }, "TSPU2DRV.IRX: the file has 136158 bytes, the release's driver has 136157"},
        {[&](auto& b) { put16(b, 92496 + 4 * 4, 3581); },
         "TSPU2DRV.IRX: reverb mode 4: the work area is 3581 units, the release's driver has 3580"},
        // Mode 0's work area is 2 units: register 1 at 2 is outside it.
        {[&](auto& b) { put16(b, 92544 + 4 + 2, 2); },
         "TSPU2DRV.IRX: reverb mode 0: field 1 is 2 units, not inside the work area's 2"},
        {[&](auto& b) { put16(b, 92544 + 6 * 68 + 4 + 2 * 12, 7896); },
         "TSPU2DRV.IRX: reverb mode 6: field 12 is 7896 units, not inside the work area's 7896"},
        {[&](auto& b) { put16(b, 92544 + 9 * 68 + 4 + 2 * 29, 65535); },
         "TSPU2DRV.IRX: reverb mode 9: field 29 is 65535 units, not inside the work area's 1920"},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.change(bytes);
        auto read = readReverbTables(bytes, row());
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.error, c.text);
        // Read from the game, the same text behind the check's own context.
        test::SyntheticDisc disc;
        disc.setFile("TSPU2DRV.IRX", bytes);
        auto game = assets::GameFiles::create(disc.fileSystem(), row());
        ASSERT_TRUE(game.ok) << game.error;
        EXPECT_EQ(checkReverbModes(*game.value).error, "the sound driver's reverb modes: " + c.text);
    }
    // A volume register may hold any value: register 5 at the work area's size.
    auto volume = good;
    put16(volume, 92544 + 6 * 68 + 4 + 2 * 5, 7896);
    EXPECT_TRUE(readReverbTables(volume, row()).ok);
    // Mode 0 passes with every position register at 0 or 1.
    auto zeroOne = good;
    for (int r : {0, 1, 10, 20, 29}) put16(zeroOne, 92544 + 4 + 2 * r, r % 2);
    EXPECT_TRUE(readReverbTables(zeroOne, row()).ok);
}

TEST(ReverbTables, TablesPastTheEndOfARowOfOurOwn) {
    assets::ReleaseRow shortRow = row();
    shortRow.soundDriverWord = 92544 + 679;
    std::vector<std::uint8_t> bytes(shortRow.soundDriverWord);
    EXPECT_EQ(readReverbTables(bytes, shortRow).error, "TSPU2DRV.IRX: the reverb tables lie past the end of the file");
}

TEST(ReverbTables, CheckReadsTheModuleFromTheGame) {
    test::SyntheticDisc disc; // the synthetic disc's own module passes
    auto game = assets::GameFiles::create(disc.fileSystem(), row());
    ASSERT_TRUE(game.ok) << game.error;
    auto modes = checkReverbModes(*game.value);
    ASSERT_TRUE(modes.ok) << modes.error;
    EXPECT_EQ(modes.value[7].workAreaSize, 12296u);
    EXPECT_EQ(modes.value[3].registers, test::fixtureReverbModes()[3].registers);

    test::SyntheticDisc patterned; // a module of the release's size without its tables
    std::vector<std::uint8_t> pattern(row().soundDriverWord);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7);
    patterned.setFile("TSPU2DRV.IRX", pattern);
    auto other = assets::GameFiles::create(patterned.fileSystem(), row());
    ASSERT_TRUE(other.ok);
    EXPECT_EQ(checkReverbModes(*other.value)
                  .error.rfind("the sound driver's reverb modes: TSPU2DRV.IRX: reverb mode 0: the work area is ", 0),
              0u);

    test::SyntheticDisc missing;
    missing.removeFile("TSPU2DRV.IRX");
    auto none = assets::GameFiles::create(missing.fileSystem(), row());
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(checkReverbModes(*none.value).error.rfind("the sound driver's reverb modes: ", 0), 0u);
}

} // namespace
} // namespace varnel::audio
