// The DLSS folder choice, the launch files' settling and the settings menu's
// starting state.

#include "host/dlss_install.hpp"
#include "host/dlss_release.hpp"
#include "host/live/dlss_choice.hpp"
#include "host/live/launch_files.hpp"
#include "host/message_box/message_box.hpp"
#include "host/settings_menu_state.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Answers every box with one button and counts the boxes.
class CountingBoxes : public core::MessageBoxShower {
public:
    // Puts itself in as the process's box shower and keeps the one before it, which the destructor
    // puts back. Objects whose lives overlap must therefore end in reverse order of their making,
    // as locals in nested scopes do.
    explicit CountingBoxes(int answer) : answer_(answer), previous_(core::setMessageBoxShower(this)) {}
    ~CountingBoxes() override { core::setMessageBoxShower(previous_); }
    int show(const std::string&, const std::string&, unsigned) override {
        ++shown;
        return answer_;
    }
    int shown = 0;

private:
    int answer_;
    // Only borrowed: it is put back at the end and never deleted here.
    core::MessageBoxShower* previous_;
};

// Kind 1 is the choice that makes dlssDirectoryFor look for the files; the first case below sets
// it to 0 and gets neither a folder nor a note.
RaceOptions dlaaRun(const fs::path& dlssFolder) {
    RaceOptions options;
    options.antiAliasingKind = 1;
    options.dlssFolder = dlssFolder.string();
    return options;
}

// In each case the returned folder is empty and the reason is in the note. The environment
// variable is cleared first because it would take the place of the folder in the options.
TEST(DlssChoice, EveryWayOfNotUsingTheFilesLeavesANote) {
    TempDir dir;
    CountingBoxes boxes(core::kButtonNo);
    ::unsetenv("VARNEL_DLSS_FOLDER");
    std::string note = "untouched";

    RaceOptions taa = dlaaRun(dir / "dlss");
    taa.antiAliasingKind = 0;
    EXPECT_EQ(dlssDirectoryFor(taa, note), "");
    // With the own TAA chosen nothing was given up, so the caller's text must stay as it was.
    EXPECT_EQ(note, "untouched");

    EXPECT_EQ(dlssDirectoryFor(dlaaRun(""), note), "");
    EXPECT_EQ(note, "DLAA needs a folder for NVIDIA's DLSS files and this run has none: the own TAA is used");

    RaceOptions deterministic = dlaaRun(dir / "dlss");
    // A deterministic run may not stop for a question, so missing files end in a note instead of
    // an offer to download.
    deterministic.deterministic = true;
    deterministic.devAntiAliasing = true;
    EXPECT_EQ(dlssDirectoryFor(deterministic, note), "");
    EXPECT_EQ(note, "DLAA was chosen and NVIDIA's DLSS files are not in " + (dir / "dlss").string() +
                        " (this run asks nothing): the own TAA is used");

    ::setenv("VARNEL_DLSS_FOLDER", (dir / "elsewhere").c_str(), 1);
    // The note names "elsewhere" and not "dlss": the variable wins over the options' folder.
    EXPECT_EQ(dlssDirectoryFor(dlaaRun(dir / "dlss"), note), "");
    EXPECT_EQ(note, "DLAA was chosen and NVIDIA's DLSS files are not in " + (dir / "elsewhere").string() +
                        " (this run asks nothing): the own TAA is used");
    ::setenv("VARNEL_DLSS_FOLDER", "", 1); // empty counts as unset
    // With the options' folder in use again, the choice gets as far as the graphics card. The
    // expected note holds on a machine where no NVIDIA card is found.
    EXPECT_EQ(dlssDirectoryFor(dlaaRun(dir / "dlss"), note), "");
    EXPECT_EQ(note, "DLAA needs an NVIDIA graphics card, and none was found: the own TAA is used");
    ::unsetenv("VARNEL_DLSS_FOLDER");
    // One count for all the cases above: none of them may ask the player anything.
    EXPECT_EQ(boxes.shown, 0);
}

TEST(DlssChoice, FilesOfTheRightSizeButUnknownContentAreNotInstalled) {
    TempDir dir;
    for (const dlss::ReleaseFile& file : dlss::pinnedRelease().files) {
        std::error_code ec;
        test::writeFile(dir / file.fileName, "");
        // Growing the empty file fills it with zero bytes, which gives the right size without the
        // right content. The file has to exist first, and a failed resize shows up in the size
        // check below.
        fs::resize_file(dir / file.fileName, file.unpackedSize, ec);
    }
    EXPECT_TRUE(dlss::sizesMatch(dir.path(), dlss::pinnedRelease()));
    EXPECT_FALSE(dlss::installedFilesMatch(dir.path(), dlss::pinnedRelease()));
    const auto result =
        dlss::offerAndInstall(dir.path(), dlss::pinnedRelease(), {}, {}, false, {}, dlss::realFileOps());
    // Matching sizes alone must not make the folder ready to use.
    EXPECT_FALSE(result.ready);
}

TEST(LaunchFiles, AFirstStartMakesTheSettingsOnlyWhenItMayWrite) {
    TempDir dir;
    LaunchFiles files;
    files.folder = dir.path();
    RaceOptions options;
    // A default policy permits no writing, so the start succeeds but leaves neither a settings
    // file nor a career path behind.
    LaunchPolicy headless; // writes nothing
    ASSERT_TRUE(settleLaunchFiles(files, options, headless).ok);
    EXPECT_FALSE(fs::exists(dir / "varnel.ini"));
    EXPECT_TRUE(options.careerFile.empty());

    const LaunchPolicy windowed{true, true, true, true, true};
    CountingBoxes boxes(core::kButtonNo);
    // The same files and options are settled a second time; only the policy differs, so it alone
    // accounts for the new file and the three paths.
    ASSERT_TRUE(settleLaunchFiles(files, options, windowed).ok);
    EXPECT_TRUE(fs::exists(dir / "varnel.ini"));
    EXPECT_EQ(options.careerFile, (dir / "career.vcar").string());
    EXPECT_EQ(options.lastRaceFile, (dir / "last_race.vrpl").string());
    EXPECT_EQ(options.dlssFolder, (dir / "dlss").string());

    // A broken line: No to the repair ends the run and leaves the file alone.
    test::writeFile(dir / "varnel.ini", "[display]\nfullscreen = maybe\n");
    const auto declined = settleLaunchFiles(files, options, windowed);
    EXPECT_FALSE(declined.ok);
    // Looking from position 0 and finding at 0 means "starts with"; the reason that follows is
    // left open.
    EXPECT_EQ(declined.error.rfind("varnel.ini was left as it is: ", 0), 0u) << declined.error;
    // The count runs from the first windowed start, so this also shows that making a new settings
    // file asked nothing.
    EXPECT_EQ(boxes.shown, 1);
    EXPECT_EQ(test::readFile(dir / "varnel.ini"), "[display]\nfullscreen = maybe\n");
}

// Two runs played by hand on one player's folder could lose a save: the
// second is refused before it writes or tidies anything, naming the first
// by its process number, and once the first has ended another may start.
TEST(LaunchFiles, ASecondRunOnTheSamePlayersFilesIsRefusedNamingTheFirst) {
    ::unsetenv("VARNEL_SHARED_PLAYER_FILES");
    TempDir dir;
    const LaunchPolicy windowed{true, true, true, true, true};
    CountingBoxes boxes(core::kButtonNo);
    LaunchFiles first;
    first.folder = dir.path();
    RaceOptions options;
    ASSERT_TRUE(settleLaunchFiles(first, options, windowed).ok);
    EXPECT_EQ(first.lock.state(), core::LockFile::Held);
    // The lock file holds the owner's process number and a line end, for example "4711\n"; the
    // refusal below takes its number from the running owner.
    EXPECT_EQ(test::readFile(dir / "varnel.lock"), std::to_string(::getpid()) + "\n");
    // The lock is already held by this same object, so settling again must not count as a second
    // run.
    ASSERT_TRUE(settleLaunchFiles(first, options, windowed).ok) << "a run settles its own files again";

    // Two traces for the refused start to disturb: a missing settings file it would make again,
    // and a half-written save it would tidy away.
    fs::remove(dir / "varnel.ini");
    test::writeFile(dir / "career.vcar.tmp-123", "the first run's save, half written");
    // Dated an hour back, so that it cannot have been spared merely for being new.
    fs::last_write_time(dir / "career.vcar.tmp-123", fs::file_time_type::clock::now() - std::chrono::hours(1));
    LaunchFiles second;
    second.folder = dir.path();
    const auto refused = settleLaunchFiles(second, options, windowed);
    ASSERT_FALSE(refused.ok);
    // Both runs live in this test's process, so the message names our own number.
    EXPECT_EQ(refused.error, "another Varnel (process " + std::to_string(::getpid()) +
                                 ") is running on the player's files in " + dir.path().string() + " (it holds " +
                                 (dir / "varnel.lock").string() +
                                 "): two runs on one folder could lose a save; close the other one first, or give "
                                 "this one other files (a copy of the program in a folder of its own)");
    EXPECT_FALSE(fs::exists(dir / "varnel.ini")) << "nothing written";
    EXPECT_TRUE(fs::exists(dir / "career.vcar.tmp-123")) << "nothing of the first run's tidied away";

    // Stands in for the end of the first run; the object itself lives on to the end of the test.
    first.lock.release();
    ASSERT_TRUE(settleLaunchFiles(second, options, windowed).ok);
    EXPECT_EQ(second.lock.state(), core::LockFile::Held);

    // The tests' windows share one program folder: with the switch, no lock.
    ::setenv("VARNEL_SHARED_PLAYER_FILES", "1", 1);
    // The second run still holds the lock here, so without the switch this start would be refused
    // like the one above.
    LaunchFiles third;
    third.folder = dir.path();
    EXPECT_TRUE(settleLaunchFiles(third, options, windowed).ok);
    EXPECT_NE(third.lock.state(), core::LockFile::Held);
}

TEST(LaunchFiles, AValueThatIsNotUtf8NeverThrows) {
    // A career written in Latin-1: the start goes on, byte for byte or with a
    // worded warning, and never throws.
    TempDir dir;
    // The byte E9 followed by a full stop is not valid UTF-8. The full stop also ends the hex
    // escape, which would otherwise take in any hex digits after it.
    test::writeFile(dir / "varnel.ini", "[game]\ncareer = caf\xE9.vcar\n");
    LaunchFiles files;
    files.folder = dir.path();
    files.besideProgram = true;
    RaceOptions options;
    const LaunchPolicy windowed{true, true, true, true, true};
    CountingBoxes boxes(core::kButtonNo);
    ::setenv("XDG_DATA_HOME", (dir / "old").c_str(), 1);
    test::writeFile(dir / "old" / "Varnel" / "Varnel" / "caf\xE9.vcar", "old career");
    // Begins as a success so that the assignment can stand inside the no-throw check; after a
    // throw it would still read as ok, and that check is what reports it.
    core::Outcome<core::Done> settled = core::Done{};
    EXPECT_NO_THROW(settled = settleLaunchFiles(files, options, windowed));
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(settled.ok) << settled.error;
    EXPECT_EQ(files.settings.career, "caf\xE9.vcar");
    // The old career was found under the data folder and copied beside the settings, with the odd
    // byte kept in both names.
    EXPECT_EQ(test::readFile(dir / "caf\xE9.vcar"), "old career");
    EXPECT_EQ(boxes.shown, 0);

    // The same road for the DLSS folder named in the environment.
    ::setenv("VARNEL_DLSS_FOLDER", (dir / "dl\xE9ss").c_str(), 1);
    std::string note;
    EXPECT_NO_THROW(dlssDirectoryFor(dlaaRun(dir / "dlss"), note));
    ::unsetenv("VARNEL_DLSS_FOLDER");
    // The folder must appear in the note with its raw byte, neither dropped nor replaced.
    EXPECT_NE(note.find((dir / "dl\xE9ss").string()), std::string::npos) << note;
}

TEST(LaunchFiles, WithoutAPlayersFilesFolderNothingIsWritten) {
    // The program's folder cannot be written and there is no home: the start
    // that would write says why and stops, writing nothing where it was started.
    TempDir dir;
    const fs::path before = fs::current_path();
    // With an empty folder, a joined path such as "varnel.ini" would be relative and land in the
    // working directory. Moving into an empty one makes such a stray file visible to the last
    // check.
    fs::current_path(dir.path());
    // The folder is left empty, which is how the settling knows there is no place for the player's
    // files.
    LaunchFiles files;
    files.note = "the folder of varnel (/opt/varnel) cannot be written: the player's files are in , which cannot "
                 "be made either (the system gives no such folder): nothing will be kept";
    RaceOptions options;
    const LaunchPolicy windowed{true, true, true, true, true};
    const auto settled = settleLaunchFiles(files, options, windowed);
    LaunchPolicy headless;
    const auto quiet = settleLaunchFiles(files, options, headless);
    const auto disc = setUpDisc(files, options, headless, "");
    // Goes back before the first ASSERT, since a failed one returns at once and would leave later
    // tests in a folder that is removed.
    fs::current_path(before);
    ASSERT_FALSE(settled.ok);
    EXPECT_EQ(settled.error, "Varnel has no folder for the player's files, so it writes nothing and stops (set HOME or "
                             "XDG_DATA_HOME to a folder it can use, or put varnel in a folder it can write)");
    // A start that writes nothing needs no folder, so it and the disc's set-up go on.
    EXPECT_TRUE(quiet.ok);
    EXPECT_TRUE(disc.ok) << disc.error;
    EXPECT_TRUE(options.careerFile.empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(SettingsMenuState, FileValuesAndOverriddenKeys) {
    TempDir dir;
    test::writeFile(dir / "varnel.ini", "[sound]\nsound = false\n");
    SettingOverrides overrides;
    overrides.windowSize = true;
    overrides.rumble = true;
    // The second argument is false here and firstShow comes out true.
    const SettingsMenuState state = loadSettingsMenuState(dir / "varnel.ini", false, overrides);
    EXPECT_TRUE(state.present);
    EXPECT_TRUE(state.firstShow);
    EXPECT_EQ(state.settingsFile, (dir / "varnel.ini").string());
    EXPECT_EQ(state.rows.at("sound.sound"), "false");
    // Two overrides mark three keys: a window size given for the run settles the fullscreen row as
    // well.
    EXPECT_EQ(state.overriddenKeys,
              (std::vector<std::string>{"display.fullscreen", "display.window_size", "controls.rumble"}));

    // A file with a refused line gives the defaults.
    test::writeFile(dir / "varnel.ini", "[sound]\nsound = false\n[display]\nvrr = sometimes\n");
    // One bad line drops the whole file: sound = false is valid by itself, yet the row shows the
    // default "true".
    EXPECT_EQ(loadSettingsMenuState(dir / "varnel.ini", true, {}).rows.at("sound.sound"), "true");

    // A FIFO under the name: the defaults at once, no wait for a writer.
    fs::remove(dir / "varnel.ini");
    // mkfifo fails on a name that is taken, so the settings file has to be removed first.
    ASSERT_EQ(::mkfifo((dir / "varnel.ini").c_str(), 0644), 0);
    EXPECT_EQ(loadSettingsMenuState(dir / "varnel.ini", true, {}).rows.at("sound.sound"), "true");
}

} // namespace
} // namespace varnel::host::live
