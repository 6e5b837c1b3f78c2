/*
 * Checks where the player's files are kept and what is tidied or carried over there, working on
 * real files in temporary folders. Choosing the folder comes first: beside the program when that
 * can be written, else a per-user folder derived from the environment. The clean-up tests then go
 * from names alone, to names with age, to names limited to the program's own files. The last test
 * copies a file from an older folder into the chosen one. Failures are expected back as text in
 * the results, so the tests compare messages as well as the state of the disk.
 */
#include "host/live/player_folder.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(PlayerFolder, TheProgramsFolderWhenItCanBeWritten) {
    TempDir dir;
    // The passed-in check replaces the real write test: it says yes although the program folder
    // has not been made yet, so the choice rests on its answer alone.
    const PlayerFolder beside = playerFilesFolder(dir / "program", dir / "user", [](const fs::path&) { return true; });
    EXPECT_EQ(beside.folder, dir / "program");
    EXPECT_TRUE(beside.besideProgram);
    EXPECT_EQ(beside.note, "");
    // The per-user folder must not be created when it isn't needed.
    EXPECT_FALSE(fs::exists(dir / "user"));

    // The real write test: a folder that exists and takes a file, which is removed again.
    fs::create_directory(dir / "program");
    // An empty function selects the real write test, which is why the folder has to exist from
    // here on.
    EXPECT_TRUE(playerFilesFolder(dir / "program", dir / "user", {}).besideProgram);
    EXPECT_TRUE(fs::is_empty(dir / "program"));
}

TEST(PlayerFolder, ElseThePerUserFolderIsMadeAndTheNoteSaysWhy) {
    TempDir dir;
    const auto refuse = [](const fs::path&) { return false; };
    // Neither "data" nor the folders below it exist, so the call has to make the whole chain of
    // parents, not just the last one.
    const PlayerFolder user = playerFilesFolder(dir / "program", dir / "data" / "Varnel" / "Varnel", refuse);
    EXPECT_FALSE(user.besideProgram);
    EXPECT_EQ(user.folder, dir / "data" / "Varnel" / "Varnel");
    EXPECT_TRUE(fs::is_directory(user.folder));
    EXPECT_EQ(user.note, "the folder of varnel (" + (dir / "program").string() +
                             ") cannot be written: the player's files are in " + user.folder.string());

    // An empty program path fails the real write test too, and the note then shows empty
    // parentheses.
    const PlayerFolder noProgram = playerFilesFolder({}, dir / "data2", {});
    EXPECT_EQ(noProgram.note,
              "the folder of varnel () cannot be written: the player's files are in " + (dir / "data2").string());

    // A regular file stands where a parent folder would be needed, so creating the per-user folder
    // must fail. The folder is still returned, and the note carries the failure.
    test::writeFile(dir / "a file", "x");
    const PlayerFolder unmakeable = playerFilesFolder(dir / "program", dir / "a file" / "Varnel", refuse);
    EXPECT_EQ(unmakeable.folder, dir / "a file" / "Varnel");
    EXPECT_NE(unmakeable.note.find(", which cannot be made either ("), std::string::npos) << unmakeable.note;
    // The system's reason inside the parentheses varies, so only the fixed text around it is
    // compared. The closing text is 23 characters long, hence the 23 taken from the end.
    EXPECT_EQ(unmakeable.note.substr(unmakeable.note.size() - 23), "): nothing will be kept");

    // With no per-user folder at all there is no system error to quote, so a fixed reason takes
    // its place and the whole note can be compared.
    const PlayerFolder none = playerFilesFolder(dir / "program", {}, refuse);
    EXPECT_EQ(none.folder, fs::path());
    EXPECT_EQ(none.note, "the folder of varnel (" + (dir / "program").string() +
                             ") cannot be written: the player's files are in , which cannot be made either (the "
                             "system gives no such folder): nothing will be kept");
}

TEST(PlayerFolder, ThePerUserFolderFollowsTheDataHome) {
    // The first argument is the data home and the second the home folder. An absolute data home
    // wins; an empty or relative one counts as unset and falls back to .local/share under the
    // home.
    EXPECT_EQ(perUserFolderFrom("/data", "/home/p"), fs::path("/data/Varnel/Varnel"));
    EXPECT_EQ(perUserFolderFrom("", "/home/p"), fs::path("/home/p/.local/share/Varnel/Varnel"));
    EXPECT_EQ(perUserFolderFrom("relative/data", "/home/p"), fs::path("/home/p/.local/share/Varnel/Varnel"));
    EXPECT_EQ(perUserFolderFrom(nullptr, nullptr), fs::path());
    EXPECT_EQ(perUserFolderFrom(nullptr, ""), fs::path());
    // A relative HOME would name the folder the program was started from.
    EXPECT_EQ(perUserFolderFrom(nullptr, "relative/home"), fs::path());
    EXPECT_EQ(programFolder(), fs::canonical("/proc/self/exe").parent_path());
}

TEST(Leftovers, NamesOfInterruptedWritesAndProbes) {
    // A leftover has a non-empty stem, then ".tmp-" and digits up to the very end, so
    // "a.tmp-1.tmp-2" passes by its last suffix. A write probe has digits alone after its prefix,
    // and that rule decides for names starting so: ".varnel-write-7.tmp-3" is refused despite its
    // valid ending.
    const std::pair<const char*, bool> cases[] = {
        {"career.vcar.tmp-4711", true},
        {"a.tmp-1.tmp-2", true},
        {"varnel.ini.tmp-0", true},
        {"career.vcar.tmp-", false},
        {".tmp-5", false},
        {"x.tmp-12a", false},
        {"x.tmp-5.bak", false},
        {"career.vcar.tmp", false},
        {"x.tm", false},
        {".varnel-write-1", true},
        {".varnel-write-0123456789", true},
        {".varnel-write-", false},
        {".varnel-write-1a", false},
        {".varnel-write-7.tmp-3", false},
    };
    for (const auto& [name, leftover] : cases) EXPECT_EQ(isLeftoverName(name), leftover) << name;
}

TEST(Leftovers, OnlyRegularFilesAtLeastTheMinimumAgeAreRemoved) {
    TempDir dir;
    // This fixed moment is also handed to removeLeftovers as the current time, so the ages are
    // exact however slowly the test runs.
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto at = [&](const char* name, std::chrono::seconds before) {
        test::writeFile(dir / name, "x");
        fs::last_write_time(dir / name, written - before);
    };
    // Exactly 600 seconds old against a minimum of 600: the limit is inclusive, so this one goes.
    at("career.vcar.tmp-1", std::chrono::seconds(600));
    at(".varnel-write-22", std::chrono::seconds(700));
    at("varnel.ini.tmp-3", std::chrono::seconds(599));
    at("varnel.ini", std::chrono::seconds(5000));
    fs::create_directory(dir / "disc.tmp-4");
    test::writeFile(dir / "sub" / "old.tmp-5", "x");
    fs::last_write_time(dir / "sub" / "old.tmp-5", written - std::chrono::hours(2));
    fs::create_symlink(dir / "varnel.ini", dir / "link.tmp-6");
    // The player's own files that only look like temporaries stay.
    at("thesis.tmp-2024", std::chrono::seconds(5000));
    at("varnel.log.tmp-7", std::chrono::seconds(5000));

    const std::vector<std::string> own = ownFileNames(dir.path(), "career.vcar");
    std::vector<std::string> lines = removeLeftovers(dir.path(), 600, own, written);
    // Folder iteration has no defined order, so the lines are sorted before comparing; '.' sorts
    // ahead of 'c'.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "removed what an earlier start left: " + (dir / ".varnel-write-22").string(),
                         "removed what an earlier start left: " + (dir / "career.vcar.tmp-1").string(),
                     }));
    EXPECT_TRUE(fs::exists(dir / "varnel.ini.tmp-3")); // 599 seconds: too young
    EXPECT_TRUE(fs::exists(dir / "varnel.ini"));
    EXPECT_TRUE(fs::is_directory(dir / "disc.tmp-4"));
    EXPECT_TRUE(fs::exists(dir / "sub" / "old.tmp-5"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.tmp-6"));
    EXPECT_TRUE(fs::exists(dir / "thesis.tmp-2024"));
    EXPECT_TRUE(fs::exists(dir / "varnel.log.tmp-7"));
    // A folder that does not exist gives no lines, rather than an error.
    EXPECT_TRUE(removeLeftovers(dir / "missing", 600, own, written).empty());
}

TEST(Leftovers, OnlyTheTemporariesOfTheProgramsOwnFiles) {
    const fs::path folder = "/home/p/Varnel";
    // The career file lies in a subfolder, not directly in the player's folder, so it adds no name
    // to the list.
    const std::vector<std::string> own = ownFileNames(folder, "saves/career.vcar");
    EXPECT_EQ(own, (std::vector<std::string>{"varnel.ini", "varnel.ini.bad", "last_race.vrpl"}));
    const std::vector<std::string> withCareer = ownFileNames(folder, "mine.vcar");
    // The part before ".tmp-" must equal an own name in full, so "x.varnel.ini.tmp-7" stays. The
    // career's name comes from the path given: with "mine.vcar" chosen, "career.vcar.tmp-6" is not
    // ours. Probe names need no entry in the list.
    const std::pair<const char*, bool> cases[] = {
        {"varnel.ini.tmp-1", true},    {"varnel.ini.bad.tmp-22", true}, {"last_race.vrpl.tmp-3", true},
        {"mine.vcar.tmp-4", true},     {"mine.vcar.bak.tmp-8", true},   {".varnel-write-5", true},
        {"thesis.tmp-2024", false},    {"career.vcar.tmp-6", false},    {"varnel.ini.tmp-", false},
        {"x.varnel.ini.tmp-7", false},
    };
    for (const auto& [name, removed] : cases) EXPECT_EQ(isOwnLeftover(name, withCareer), removed) << name;
    EXPECT_EQ(ownFileNames(folder, "/elsewhere/mine.vcar"), own);
}

TEST(Leftovers, AFileThatCannotBeRemovedIsNamed) {
    if (::geteuid() == 0) GTEST_SKIP() << "root removes files from read-only folders";
    TempDir dir;
    test::writeFile(dir / "locked" / "a.tmp-1", "x");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    test::writeFile(dir / "locked" / "varnel.ini.tmp-1", "x");
    const auto lines = removeLeftovers(dir / "locked", 0, {"varnel.ini"});
    // Write permission comes back before the ASSERT below, which leaves the test at once when it
    // fails and would otherwise keep the folder locked.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("could not remove what an earlier start left, " +
                                 (dir / "locked" / "varnel.ini.tmp-1").string() + ": ",
                             0),
              0u);
}

TEST(CopyFromOldFolder, CopiesAMissingFileOnceAndNeverOverwrites) {
    TempDir dir;
    const PlayerFolder player{dir / "program", true, {}};
    fs::create_directory(dir / "program");
    test::writeFile(dir / "old" / "career.vcar", "old career");
    EXPECT_EQ(copyFromOldFolder(player, dir / "old", "career.vcar"),
              "copied " + (dir / "old" / "career.vcar").string() + " into " + (dir / "program").string() +
                  " (the old folder is left as it was)");
    EXPECT_EQ(test::readFile(dir / "program" / "career.vcar"), "old career");
    EXPECT_TRUE(fs::exists(dir / "old" / "career.vcar"));

    // The source now differs from the copy, so an overwrite would show in the text read back.
    test::writeFile(dir / "old" / "career.vcar", "older still");
    EXPECT_EQ(copyFromOldFolder(player, dir / "old", "career.vcar"), "");
    EXPECT_EQ(test::readFile(dir / "program" / "career.vcar"), "old career");

    EXPECT_EQ(copyFromOldFolder({dir / "program", false, {}}, dir / "old", "other"), "");
    // Now the file exists in the old folder, so only the false besideProgram flag can hold the
    // copy back.
    test::writeFile(dir / "old" / "other", "x");
    EXPECT_EQ(copyFromOldFolder({dir / "program", false, {}}, dir / "old", "other"), "");
    // An empty old folder means there is none; joined with the name it would give a path relative
    // to the working directory.
    EXPECT_EQ(copyFromOldFolder(player, {}, "other"), "");
    EXPECT_EQ(copyFromOldFolder(player, dir / "program", "career.vcar"), ""); // the same folder
    fs::create_directory(dir / "old" / "folder");
    EXPECT_EQ(copyFromOldFolder(player, dir / "old", "folder"), "");
    EXPECT_EQ(copyFromOldFolder(player, dir / "old", "missing"), "");

    fs::create_directory(dir / "old" / "sub");
    test::writeFile(dir / "old" / "sub" / "deep", "x");
    // The program folder has no "sub", so the target's parent is missing and the copy fails. The
    // error comes back as text, compared only up to the system's own reason.
    const std::string failed = copyFromOldFolder(player, dir / "old", fs::path("sub") / "deep");
    EXPECT_EQ(failed.rfind("could not copy " + (dir / "old" / "sub" / "deep").string() + " into " +
                               (dir / "program").string() + ": ",
                           0),
              0u)
        << failed;
}

} // namespace
} // namespace varnel::host::live
