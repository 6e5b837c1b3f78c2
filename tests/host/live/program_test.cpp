// The built program run as a player or a script would run it.

#include "config/command_line.hpp"
#include "config/usage_text.hpp"
#include "host/live/child_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace varnel::host::live {
namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProgramRun runProgram(std::vector<std::string> arguments) {
    test::TempDir dir;
    arguments.insert(arguments.begin(), VARNEL_PROGRAM);
    const auto result = test::runChild(arguments, test::streamsToFiles(dir / "out", dir / "err"));
    ProgramRun run;
    if (WIFEXITED(result.status)) run.exitCode = WEXITSTATUS(result.status);
    run.out = test::readFile(dir / "out");
    run.err = test::readFile(dir / "err");
    return run;
}

TEST(Program, VersionHelpAndRefusals) {
    const ProgramRun version = runProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Varnel 1.3.1\n");
    EXPECT_EQ(version.err, "");

    for (const char* word : {"--help", "-h", "/?"}) {
        const ProgramRun help = runProgram({word});
        EXPECT_EQ(help.exitCode, 0) << word;
        EXPECT_EQ(help.out, "Varnel 1.3.1\n" + usageText()) << word;
    }

    const ProgramRun bad = runProgram({"--bogus"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "Varnel 1.3.1\n");
    EXPECT_EQ(bad.err, "varnel: unknown argument --bogus\n" + usageText());

    // "--version" counts only as the first argument.
    const ProgramRun later = runProgram({"--race", "--version"});
    EXPECT_EQ(later.exitCode, 2);
}

TEST(Program, ARunThatIsNotBuiltEndsWithItsMessage) {
    test::TempDir disc;
    const ProgramRun run = runProgram({"--race", "--headless", "--disc", disc.path().string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("player's files: "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("varnel: the headless race (--race --headless) is not built yet\n"), std::string::npos)
        << run.err;
}

TEST(Program, NoticesOfTheDeveloperSwitchesPrecedeTheRun) {
    test::TempDir disc;
    const ProgramRun run =
        runProgram({"--dev-win-key", "--hidden", "--press-start-at", "5", "--disc", disc.path().string()});
    EXPECT_NE(run.out.find("\ndeveloper: --dev-win-key is on: F9 in a race ends it as a win in first place (the race "
                           "is not recorded)\n"),
              std::string::npos)
        << run.out;
}

} // namespace
} // namespace varnel::host::live
