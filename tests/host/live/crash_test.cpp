#include "host/live/crash.hpp"

#include "child_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include <sys/wait.h>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;
using test::ChildSetup;
using test::Descriptor;
using test::TempDir;

std::vector<std::string> dumpsIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("varnel-crash-", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string nameOf(int year, int month, int day, int hour, int minute, int second, int millisecond, long pid,
                   std::size_t size = 128) {
    char buffer[128];
    const std::size_t length =
        crashDumpName(year, month, day, hour, minute, second, millisecond, pid, ".dmp", buffer, size);
    EXPECT_EQ(length, std::string(buffer).size());
    return buffer;
}

TEST(CrashDumpName, PadsEveryFieldAndFitsTheBuffer) {
    EXPECT_EQ(nameOf(2026, 3, 7, 4, 5, 6, 9, 42), "varnel-crash-20260307-040506-009-p42.dmp");
    EXPECT_EQ(nameOf(12345, 12, 31, 23, 59, 59, 999, 0), "varnel-crash-123451231-235959-999-p0.dmp");
    EXPECT_EQ(nameOf(2026, 3, 7, 4, 5, 6, 9, 42, 20), "varnel-crash-202603"); // 19 characters and the zero
    char one[1];
    EXPECT_EQ(crashDumpName(2026, 1, 1, 0, 0, 0, 0, 1, ".dmp", one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST(DumpFolder, IsThePartBeforeTheLastSeparator) {
    EXPECT_EQ(dumpFolderOf("/home/p/.local/share/Varnel/Varnel/varnel.log"), "/home/p/.local/share/Varnel/Varnel");
    EXPECT_EQ(dumpFolderOf("C:\\games\\varnel.log"), "C:\\games");
    EXPECT_EQ(dumpFolderOf("varnel.log"), ".");
    EXPECT_EQ(dumpFolderOf(""), ".");
}

TEST(PruneCrashDumps, KeepsTheNewestByNameAndTouchesNothingElse) {
    TempDir dir;
    for (int i = 0; i < 12; ++i) {
        const std::string stamp =
            "2026010" + std::to_string(i % 9 + 1) + "-1200" + (i < 10 ? "0" : "") + std::to_string(i);
        test::writeFile(dir / ("varnel-crash-" + stamp + (i % 2 == 0 ? "" : "-123-p77") + ".dmp"), "dump");
    }
    test::writeFile(dir / "varnel-crash-2025010a-120000.dmp", "letters where digits belong");
    test::writeFile(dir / "varnel-crash-20250101-120000.txt", "another ending");
    fs::create_directory(dir / "varnel-crash-20000101-000000.dmp");
    const std::vector<std::string> before = dumpsIn(dir.path());

    EXPECT_EQ(pruneCrashDumps(dir.path(), 10, ".dmp"), 2);
    const std::vector<std::string> after = dumpsIn(dir.path());
    EXPECT_EQ(after.size(), before.size() - 2);
    EXPECT_TRUE(fs::is_directory(dir / "varnel-crash-20000101-000000.dmp"));
    EXPECT_TRUE(fs::exists(dir / "varnel-crash-2025010a-120000.dmp"));
    EXPECT_TRUE(fs::exists(dir / "varnel-crash-20250101-120000.txt"));
    // The two oldest real dumps went.
    EXPECT_FALSE(fs::exists(dir / "varnel-crash-20260101-120000.dmp"));
    EXPECT_FALSE(fs::exists(dir / "varnel-crash-20260101-120009-123-p77.dmp"));
    EXPECT_EQ(pruneCrashDumps(dir.path(), 10, ".dmp"), 0);
    EXPECT_EQ(pruneCrashDumps(dir / "missing", 10, ".dmp"), 0);
}

struct CrashRun {
    test::ChildResult child;
    int mode = -1;
};

// Runs the helper to its crash with its log in "player" (made unless told not to).
CrashRun runCrash(const TempDir& dir, const std::string& how, ChildSetup setup, bool makePlayerFolder = true) {
    if (makePlayerFolder) fs::create_directory(dir / "player");
    setup.environment.emplace_back("VARNEL_TEST_BOX_FILE", (dir / "boxes.txt").string());
    // The sanitizers must leave the fatal signals to the program's handlers.
    setup.environment.emplace_back("ASAN_OPTIONS", "handle_segv=0:handle_abort=0:detect_leaks=0");
    CrashRun run;
    run.child = test::runChild(
        {test::liveHelper(), "crash", (dir / "player" / "varnel.log").string(), how, (dir / "mode.txt").string()},
        setup);
    std::istringstream(test::readFile(dir / "mode.txt")) >> run.mode;
    return run;
}

void expectEnded(const CrashRun& run, int mode, int signal) {
    EXPECT_EQ(run.mode, mode);
    ASSERT_TRUE(WIFSIGNALED(run.child.status)) << run.child.status;
    EXPECT_EQ(WTERMSIG(run.child.status), signal);
}

// "varnel-crash-" 8 digits "-" 6 digits "-" 3 digits "-p" digits ".dmp"
bool isNewDumpName(const std::string& name) {
    const std::string pattern = "varnel-crash-DDDDDDDD-DDDDDD-DDD-p";
    if (name.size() <= pattern.size() + 4 || name.substr(name.size() - 4) != ".dmp") return false;
    for (std::size_t i = 0; i < name.size() - 4; ++i) {
        const char wanted = i < pattern.size() ? pattern[i] : 'D';
        if (wanted == 'D' ? (name[i] < '0' || name[i] > '9') : name[i] != wanted) return false;
    }
    return true;
}

TEST(CrashHandling, AFatalSignalWritesOneDumpBesideTheLog) {
    TempDir dir;
    const ChildSetup setup = test::bothStreams(Descriptor::Closed);
    const CrashRun run = runCrash(dir, "segv", setup);
    expectEnded(run, 2, SIGSEGV);

    const std::vector<std::string> dumps = dumpsIn(dir / "player");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(isNewDumpName(dumps[0])) << dumps[0];
    const std::string dump = test::readFile(dir / "player" / dumps[0]);
    EXPECT_NE(dump.find("signal 11 (SIGSEGV)\naddress 0x0000000000000010\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("backtrace:\n"), std::string::npos);
    EXPECT_NE(dump.find("maps:\n"), std::string::npos);
    EXPECT_NE(dump.find("[stack]"), std::string::npos);

    const std::string log = test::readFile(dir / "player" / "varnel.log");
    EXPECT_NE(log.find("about to crash\nvarnel: crashed (signal 11, SIGSEGV)\nvarnel: the crash dump is " +
                       (dir / "player" / dumps[0]).string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(dir / "boxes.txt")); // boxes only on the terminate path
}

TEST(CrashHandling, AnExceptionNobodyCaughtWritesADumpAndShowsTheLogTail) {
    TempDir dir;
    const ChildSetup setup = test::bothStreams(Descriptor::DevNull);
    const CrashRun run = runCrash(dir, "terminate", setup);
    expectEnded(run, 2, SIGABRT);

    const std::vector<std::string> dumps = dumpsIn(dir / "player");
    ASSERT_EQ(dumps.size(), 1u);
    const std::string dumpPath = (dir / "player" / dumps[0]).string();
    EXPECT_NE(test::readFile(dumpPath).find("stopped by an exception nothing caught\n"), std::string::npos);
    const std::string log = test::readFile(dir / "player" / "varnel.log");
    EXPECT_NE(log.find("varnel: stopped by an exception nothing caught\nvarnel: the crash dump is " + dumpPath),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("crashed (signal"), std::string::npos); // the abort is not a second report
    const std::string boxes = test::readFile(dir / "boxes.txt");
    EXPECT_EQ(boxes.rfind("Varnel crashed\n16\nVarnel 1.3.1\nabout to crash\n", 0), 0u) << boxes;
    EXPECT_NE(boxes.find("\nThe whole log: " + (dir / "player" / "varnel.log").string() +
                         "\nA crash dump was written, on this PC only (nothing is sent anywhere):\n" + dumpPath),
              std::string::npos)
        << boxes;
}

TEST(CrashHandling, FromATerminalTheLinesGoThereAndNoBoxShows) {
    TempDir dir;
    const ChildSetup setup = test::bothStreams(Descriptor::Terminal);
    const CrashRun run = runCrash(dir, "terminate", setup);
    EXPECT_EQ(run.mode, 1);
    EXPECT_NE(run.child.terminalText.find("varnel: the crash dump is "), std::string::npos);
    EXPECT_EQ(dumpsIn(dir / "player").size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "boxes.txt"));
    EXPECT_FALSE(fs::exists(dir / "player" / "varnel.log"));
}

TEST(CrashHandling, WithRedirectedOutputNothingIsInstalled) {
    TempDir dir;
    const ChildSetup setup = test::streamsToFiles(dir / "out.txt", dir / "err.txt");
    const CrashRun run = runCrash(dir, "segv", setup);
    expectEnded(run, 0, SIGSEGV);
    EXPECT_TRUE(dumpsIn(dir / "player").empty());
    EXPECT_EQ(test::readFile(dir / "err.txt").find("varnel: crashed"), std::string::npos);
}

TEST(CrashHandling, TheNextStartKeepsTheTenNewestDumps) {
    TempDir dir;
    for (int i = 10; i < 21; ++i)
        test::writeFile(dir / "player" / ("varnel-crash-20250101-1200" + std::to_string(i) + "-000-p1.dmp"), "old");
    const ChildSetup setup = test::bothStreams(Descriptor::Closed);
    runCrash(dir, "segv", setup);
    // Pruned at the start to ten, then the new dump.
    std::vector<std::string> dumps = dumpsIn(dir / "player");
    ASSERT_EQ(dumps.size(), 11u);
    EXPECT_EQ(dumps.front(), "varnel-crash-20250101-120011-000-p1.dmp");
    EXPECT_TRUE(isNewDumpName(dumps.back()));

    const test::ChildResult next = test::runChild(
        {test::liveHelper(), "console", (dir / "player" / "varnel.log").string(), (dir / "result.txt").string()},
        setup);
    EXPECT_TRUE(WIFEXITED(next.status));
    dumps = dumpsIn(dir / "player");
    ASSERT_EQ(dumps.size(), 10u);
    EXPECT_EQ(dumps.front(), "varnel-crash-20250101-120012-000-p1.dmp");
}

TEST(CrashHandling, ADumpThatCannotBeWrittenIsSaidSo) {
    TempDir dir; // no "player" folder: the log and the dump cannot be made there
    const ChildSetup setup = test::bothStreams(Descriptor::Terminal);
    const CrashRun run = runCrash(dir, "segv", setup, false);
    EXPECT_EQ(run.mode, 1);
    EXPECT_NE(run.child.terminalText.find("varnel: the crash dump could not be written beside the log"),
              std::string::npos)
        << run.child.terminalText;
}

} // namespace
} // namespace varnel::host::live
