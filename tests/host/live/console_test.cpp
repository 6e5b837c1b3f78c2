#include "host/live/console.hpp"

#include "child_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include <sys/wait.h>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;
using test::ChildSetup;
using test::Descriptor;
using test::TempDir;

struct ConsoleRun {
    int mode = -1;
    std::string opened;
    int exitCode = -1;
    std::string terminal;
};

ConsoleRun runConsole(const TempDir& dir, const std::string& logPath, ChildSetup setup, int lines = 0,
                      int exitCode = 0) {
    const fs::path result = dir / "result.txt";
    setup.environment.emplace_back("VARNEL_TEST_BOX_FILE", (dir / "boxes.txt").string());
    setup.environment.emplace_back("VARNEL_LOG_FILE", "");
    const test::ChildResult child = test::runChild({test::liveHelper(), "console", logPath.empty() ? "-" : logPath,
                                                    result.string(), std::to_string(lines), std::to_string(exitCode)},
                                                   setup);
    ConsoleRun run;
    std::istringstream text(test::readFile(result));
    text >> run.mode;
    text.ignore(1);
    std::getline(text, run.opened);
    run.exitCode = WIFEXITED(child.status) ? WEXITSTATUS(child.status) : -1;
    run.terminal = child.terminalText;
    return run;
}

TEST(PreviousLogName, ReplacesAFinalLowerCaseLogEndingElseAppends) {
    const std::pair<const char*, const char*> cases[] = {
        {"varnel.log", "varnel.prev.log"}, {"/a/b/varnel.log", "/a/b/varnel.prev.log"}, {".log", ".prev.log"},
        {"out.txt", "out.txt.prev"},       {"VARNEL.LOG", "VARNEL.LOG.prev"},           {"log", "log.prev"},
        {"a.log.txt", "a.log.txt.prev"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(previousLogName(path), expected) << path;
}

TEST(LogFilePath, TheVariableWinsOverTheSettingAndTheFolder) {
    ::unsetenv("VARNEL_LOG_FILE");
    EXPECT_EQ(logFilePath("/data/Varnel", true), "/data/Varnel/varnel.log");
    EXPECT_EQ(logFilePath("/data/Varnel", false), "");
    EXPECT_EQ(logFilePath("", true), "");
    EXPECT_FALSE(logFileOverridden());
    ::setenv("VARNEL_LOG_FILE", "", 1);
    EXPECT_FALSE(logFileOverridden());
    EXPECT_EQ(logFilePath("/data/Varnel", true), "/data/Varnel/varnel.log");
    ::setenv("VARNEL_LOG_FILE", "/tmp/run.txt", 1);
    EXPECT_TRUE(logFileOverridden());
    EXPECT_EQ(logFilePath("/data/Varnel", false), "/tmp/run.txt");
    ::unsetenv("VARNEL_LOG_FILE");
}

TEST(RotateLog, MovesTheLogAsideAndAFailedMoveKeepsIt) {
    TempDir dir;
    const std::string log = (dir / "varnel.log").string();
    EXPECT_TRUE(rotateLog(log)); // nothing to move
    test::writeFile(dir / "varnel.log", "second start\n");
    test::writeFile(dir / "varnel.prev.log", "first start\n");
    EXPECT_TRUE(rotateLog(log));
    EXPECT_FALSE(fs::exists(dir / "varnel.log"));
    EXPECT_EQ(test::readFile(dir / "varnel.prev.log"), "second start\n");

    // A previous-log name that cannot be replaced (a folder with files in it).
    test::writeFile(dir / "varnel.log", "keep me\n");
    fs::remove(dir / "varnel.prev.log");
    test::writeFile(dir / "varnel.prev.log" / "inside", "x");
    EXPECT_FALSE(rotateLog(log));
    EXPECT_EQ(test::readFile(dir / "varnel.log"), "keep me\n");
}

TEST(LogTail, HoldsTheLastTwelveLinesAndNamesTheLog) {
    TempDir dir;
    std::string log;
    for (int i = 1; i <= 30; ++i) log += "line " + std::to_string(i) + "\n";
    test::writeFile(dir / "varnel.log", log);
    const std::string path = (dir / "varnel.log").string();
    std::string expected;
    for (int i = 19; i <= 30; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(logTailText(path, ""), expected + "\nThe whole log: " + path);
    EXPECT_EQ(logTailText(path, "extra words"), expected + "\nThe whole log: " + path + "\nextra words");
    EXPECT_EQ(logTailText((dir / "missing.log").string(), ""), "\nThe whole log: " + (dir / "missing.log").string());
}

TEST(ConsoleModes, RedirectedStreamsAreKept) {
    TempDir dir;
    const ChildSetup setup = test::streamsToFiles(dir / "out.txt", dir / "err.txt");
    const ConsoleRun run = runConsole(dir, (dir / "varnel.log").string(), setup);
    EXPECT_EQ(run.mode, kConsoleKept);
    EXPECT_EQ(run.opened, "");
    EXPECT_EQ(test::readFile(dir / "out.txt"), "Varnel 1.3.1\n");
    EXPECT_EQ(test::readFile(dir / "err.txt"), "to standard error\n");
    EXPECT_FALSE(fs::exists(dir / "varnel.log"));
}

TEST(ConsoleModes, OneRedirectedStreamWithoutATerminalIsKept) {
    for (const Descriptor missing : {Descriptor::Closed, Descriptor::DevNull}) {
        TempDir dir;
        ChildSetup setup;
        setup.out = Descriptor::File;
        setup.outFile = dir / "out.txt";
        setup.err = missing;
        const ConsoleRun run = runConsole(dir, (dir / "varnel.log").string(), setup);
        EXPECT_EQ(run.mode, kConsoleKept);
        // Standard error went nowhere; in particular not into the result file.
        EXPECT_EQ(test::readFile(dir / "out.txt"), "Varnel 1.3.1\n");
        EXPECT_FALSE(fs::exists(dir / "varnel.log"));
    }
}

TEST(ConsoleModes, MissingStreamsAreReopenedOnTheTerminal) {
    for (const Descriptor missing : {Descriptor::Closed, Descriptor::DevNull}) {
        TempDir dir;
        ChildSetup setup = test::bothStreams(missing);
        setup.terminal = true;
        const ConsoleRun run = runConsole(dir, (dir / "varnel.log").string(), setup);
        EXPECT_EQ(run.mode, kConsoleAttached);
        EXPECT_NE(run.terminal.find("Varnel 1.3.1"), std::string::npos) << run.terminal;
        EXPECT_NE(run.terminal.find("to standard error"), std::string::npos) << run.terminal;
        EXPECT_FALSE(fs::exists(dir / "varnel.log"));
    }
}

TEST(ConsoleModes, ARedirectedStreamKeepsItsFileBesideATerminal) {
    TempDir dir;
    ChildSetup setup;
    setup.terminal = true;
    setup.out = Descriptor::File;
    setup.outFile = dir / "out.txt";
    setup.err = Descriptor::Terminal;
    const ConsoleRun run = runConsole(dir, (dir / "varnel.log").string(), setup);
    EXPECT_EQ(run.mode, kConsoleAttached);
    EXPECT_EQ(test::readFile(dir / "out.txt"), "Varnel 1.3.1\n");
    EXPECT_NE(run.terminal.find("to standard error"), std::string::npos);
    EXPECT_EQ(run.terminal.find("Varnel 1.3.1"), std::string::npos);
}

TEST(ConsoleModes, NoStreamsAndNoTerminalWriteTheLogAndKeepThePreviousOne) {
    for (const Descriptor missing : {Descriptor::Closed, Descriptor::DevNull}) {
        TempDir dir;
        test::writeFile(dir / "varnel.log", "the start before\n");
        const ChildSetup setup = test::bothStreams(missing);
        const std::string log = (dir / "varnel.log").string();
        const ConsoleRun run = runConsole(dir, log, setup);
        EXPECT_EQ(run.mode, kConsoleLogFile);
        EXPECT_EQ(run.opened, log);
        EXPECT_EQ(test::readFile(dir / "varnel.log"), "Varnel 1.3.1\nto standard error\n");
        EXPECT_EQ(test::readFile(dir / "varnel.prev.log"), "the start before\n");
        EXPECT_FALSE(fs::exists(dir / "boxes.txt")); // exit code 0: no notice
    }
}

TEST(ConsoleModes, ALogThatCannotBeMovedAsideIsAppendedTo) {
    TempDir dir;
    test::writeFile(dir / "varnel.log", "the start before\n");
    test::writeFile(dir / "varnel.prev.log" / "in the way", "x");
    const ChildSetup setup = test::bothStreams(Descriptor::Closed);
    const ConsoleRun run = runConsole(dir, (dir / "varnel.log").string(), setup);
    EXPECT_EQ(run.mode, kConsoleLogFile);
    EXPECT_EQ(test::readFile(dir / "varnel.log"), "the start before\nVarnel 1.3.1\nto standard error\n");
}

TEST(ConsoleModes, NoLogWantedOrNoneOpenedGoesNowhere) {
    TempDir dir;
    ChildSetup setup;
    setup.out = Descriptor::Closed;
    setup.err = Descriptor::DevNull;
    EXPECT_EQ(runConsole(dir, "", setup).mode, kConsoleNowhere);
    const ConsoleRun unopenable = runConsole(dir, (dir / "no such folder" / "varnel.log").string(), setup);
    EXPECT_EQ(unopenable.mode, kConsoleNowhere);
    EXPECT_EQ(unopenable.opened, "");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1); // the result file
}

TEST(StoppedNotice, AFailedRunInTheLogModeShowsTheLogsLastTwelveLines) {
    TempDir dir;
    const ChildSetup setup = test::bothStreams(Descriptor::Closed);
    const std::string log = (dir / "varnel.log").string();
    const ConsoleRun run = runConsole(dir, log, setup, 30, 2);
    EXPECT_EQ(run.exitCode, 2);
    std::string expected = "Varnel stopped\n16\n";
    for (int i = 19; i <= 30; ++i) expected += "line " + std::to_string(i) + "\n";
    expected += "\nThe whole log: " + log + "\n";
    EXPECT_EQ(test::readFile(dir / "boxes.txt"), expected);
}

TEST(StoppedNotice, OnlyTheLogModeWithAFailureShowsIt) {
    TempDir dir;
    const ChildSetup files = test::streamsToFiles(dir / "out.txt", dir / "err.txt");
    EXPECT_EQ(runConsole(dir, (dir / "varnel.log").string(), files, 3, 2).exitCode, 2);
    EXPECT_FALSE(fs::exists(dir / "boxes.txt"));
    showStoppedNotice(kConsoleLogFile, 0, (dir / "varnel.log").string()); // exit code 0
    showStoppedNotice(kConsoleNowhere, 2, "");
    EXPECT_FALSE(fs::exists(dir / "boxes.txt"));
}

} // namespace
} // namespace varnel::host::live
