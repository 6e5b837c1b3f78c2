// The menus' sound loaded from the synthetic disc, whole and with one of its
// archive entries spoilt.

#include "assets/game/open_game.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace varnel::host {
namespace {

// Loads the menus' sound from the suite's demo disc and from copies of it in which chosen archive
// entries are overwritten with zeros. spoilt copies first, so the shared disc stays whole, and
// returns the folder to load. A spoilt music bank or DJ package costs the music player and leaves
// a notice, while a spoilt team or screens' bank fails the load. Entry numbers are one above the
// bank numbers they hold: entry 996 is bank 995.
class MenuSoundLoading : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    static std::filesystem::path disc() { return dir_->path() / "disc"; }

    // A copy of the disc in `into` whose archive entries `entries` read as zeros.
    static std::filesystem::path spoilt(const test::TempDir& into, std::initializer_list<std::uint32_t> entries) {
        const std::filesystem::path copy = into.path() / "disc";
        std::filesystem::copy(disc(), copy, std::filesystem::copy_options::recursive);
        auto game = assets::openGame(copy, {});
        // ASSERT can be used only in a function that returns nothing, and spoilt returns a path,
        // hence EXPECT here.
        EXPECT_TRUE(game.ok) << game.error;
        const std::filesystem::path archive = copy / std::string(game.value->release->archiveFile);
        std::vector<std::pair<std::uint64_t, std::uint32_t>> spans;
        for (std::uint32_t entry : entries) {
            const auto e = game.value->archive->entry(entry);
            EXPECT_TRUE(e.ok) << e.error;
            // The sector is widened before the multiplication, so an offset past 4 GiB does not
            // wrap.
            spans.emplace_back(std::uint64_t{e.value.startSector} * assets::kSectorSize, e.value.storedSize);
        }
        // The spans hold what is needed, so the game is let go before its archive is opened for
        // writing.
        game.value.reset();
        // in together with out opens the existing file without emptying it; the zeros then cover
        // the entries' own bytes and nothing moves.
        std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
        for (const auto& [offset, size] : spans) {
            file.seekp(static_cast<std::streamoff>(offset));
            const std::vector<char> zeros(size, 0);
            file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
        }
        EXPECT_TRUE(file.good());
        return copy;
    }

    test::TempDir scratch_;
};

// The team banks' tables are archive entries 934 to 980, the music player's
// 992 to 1002, the DJ package 1127.
TEST_F(MenuSoundLoading, TheWholeMenusSoundFromTheDisc) {
    auto loaded = loadMenuSound(disc());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    MenuSound& sound = *loaded.value;
    EXPECT_EQ(sound.musicPlayerNotice(), "");
    EXPECT_EQ(sound.firstFailure(), "") << "the DJ's clips fit the table of sounds";
    for (std::int32_t bank : {933, 979, 909, 931, 991, 1001}) EXPECT_TRUE(sound.applyBankGroups(bank)) << bank;
    EXPECT_FALSE(sound.applyBankGroups(985)) << "listed for its samples only";
}

TEST_F(MenuSoundLoading, AMusicBankLeavesTheMusicPlayerOut) {
    // Both a bank and the DJ package are spoilt, to fix which of them is reported: the bank.
    auto loaded = loadMenuSound(spoilt(scratch_, {996, 1127}));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const std::string& notice = loaded.value->musicPlayerNotice();
    EXPECT_EQ(notice.rfind("the music player's bank 995: ", 0), 0u) << notice;
    EXPECT_EQ(notice.find("DJ"), std::string::npos) << "the DJ's failure is not the notice";
    EXPECT_EQ(loaded.value->firstFailure(), "");
    // One bad bank drops the other music banks too, while the team banks stay.
    for (std::int32_t bank : {991, 993, 1001}) EXPECT_FALSE(loaded.value->applyBankGroups(bank)) << bank;
    EXPECT_TRUE(loaded.value->applyBankGroups(979));
}

TEST_F(MenuSoundLoading, TheDjPackageLeavesTheMusicPlayerOut) {
    auto loaded = loadMenuSound(spoilt(scratch_, {1127}));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const std::string& notice = loaded.value->musicPlayerNotice();
    EXPECT_EQ(notice.rfind("the music player's DJ clips: ", 0), 0u) << notice;
    EXPECT_FALSE(loaded.value->applyBankGroups(995)) << "the music banks that did load are left out too";
}

TEST_F(MenuSoundLoading, ATeamOrScreenBankFailsTheLoad) {
    struct Case {
        std::uint32_t entry;
        const char* start;
    };
    for (const Case& c : {Case{980, "the voice bank of team 23: "}, Case{910, "the screens' bank 909: "}}) {
        SCOPED_TRACE(c.entry);
        // Each case needs a folder of its own: copying onto files already there is an error
        // without an overwrite option.
        const test::TempDir into;
        auto loaded = loadMenuSound(spoilt(into, {c.entry}));
        ASSERT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.error.rfind(c.start, 0), 0u) << loaded.error;
        EXPECT_EQ(loaded.kind, core::kPlainFailure);
    }
}

TEST_F(MenuSoundLoading, NoDiscIsTheDisc) {
    auto loaded = loadMenuSound(scratch_.path() / "none");
    ASSERT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error.rfind("the menus' sound: the disc: ", 0), 0u) << loaded.error;
}

} // namespace
} // namespace varnel::host
