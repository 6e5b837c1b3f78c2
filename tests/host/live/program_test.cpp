// The built program run as a player or a script would run it.

#include "config/command_line.hpp"
#include "config/usage_text.hpp"
#include "host/live/child_process.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <memory>

namespace varnel::host::live {
namespace {

using test::ProgramRun;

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
    // The error alone: a list of options after it would scroll it away.
    EXPECT_EQ(bad.err, "varnel: unknown argument --bogus (varnel --help lists the options)\n");

    // "--version" counts only as the first argument.
    const ProgramRun later = runProgram({"--race", "--version"});
    EXPECT_EQ(later.exitCode, 2);
}

TEST(Program, ARunThatIsNotBuiltEndsWithItsMessage) {
    test::TempDir disc;
    std::ofstream(disc / "SYSTEM.CNF") << "BOOT2 = cdrom0:\\SXPR_275.14;1\n";
    const ProgramRun run = runProgram({"--menus", "--deterministic", "--shot", "5", "--disc", disc.path().string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("player's files: "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("varnel: the menus shot (--menus --shot) is not built yet\n"), std::string::npos) << run.err;
}

class HeadlessProgram : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    static ProgramRun headless(std::vector<std::string> more) {
        std::vector<std::string> arguments{"--race", "--headless", "--disc", (dir_->path() / "disc").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runProgram(arguments);
    }
};

TEST_F(HeadlessProgram, ExitCodesAndNoTicks) {
    const ProgramRun none = headless({"--ticks", "0"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("\n0 ticks run from the disc and the designed default race with idle pads; replay hash "
                            "cbf29ce484222325\n"),
              std::string::npos)
        << none.out;
    EXPECT_NE(none.out.find("\ntime per tick: simulation and facts 0.000 ms, frame 0.000 ms\n"), std::string::npos);

    const ProgramRun equal = headless({"--ticks", "0", "--expect", "CBF29CE484222325"});
    EXPECT_EQ(equal.exitCode, 0) << equal.err;

    const ProgramRun wrong = headless({"--ticks", "0", "--expect", "0123456789abcdef"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.out.find("\nsound: 0 ticks, audio hash "), std::string::npos) << wrong.out;
    EXPECT_NE(wrong.err.find("varnel: the replay hash is cbf29ce484222325, not the expected 0123456789abcdef\n"),
              std::string::npos)
        << wrong.err;

    // Ten ticks drawn: the report's lines, exit code 0.
    const ProgramRun ten = headless({"--ticks", "10"});
    EXPECT_EQ(ten.exitCode, 0) << ten.err;
    EXPECT_NE(ten.out.find("\n10 ticks run from the disc and the designed default race with idle pads; replay hash "),
              std::string::npos)
        << ten.out;
    EXPECT_NE(ten.out.find(", 10 frames built at 1280x720 (alpha 1; "), std::string::npos) << ten.out;
    EXPECT_NE(ten.out.find("\nload: open "), std::string::npos) << ten.out;

    test::TempDir empty;
    const ProgramRun noDisc = runProgram({"--race", "--headless"});
    EXPECT_EQ(noDisc.exitCode, 2);
    EXPECT_NE(noDisc.err.find("varnel: no disc: give --disc <CHD or folder> or set VARNEL_DISC_CHD or "
                              "VARNEL_DISC_FOLDER\n"),
              std::string::npos)
        << noDisc.err;
    EXPECT_EQ(noDisc.out.find("ticks run from the disc"), std::string::npos) << "no hash report";

    const ProgramRun late = headless({"--ticks", "5", "--race-press", "view@900"});
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_NE(late.err.find("varnel: --race-press view@900 is past the run's last tick (the run steps 5 ticks, 0 to "
                            "4)\n"),
              std::string::npos)
        << late.err;
}

TEST(Program, NoticesOfTheDeveloperSwitchesPrecedeTheRun) {
    test::TempDir disc;
    std::ofstream(disc / "SYSTEM.CNF") << "BOOT2 = cdrom0:\\SXPR_275.14;1\n";
    const ProgramRun run =
        runProgram({"--dev-win-key", "--hidden", "--press-start-at", "5", "--disc", disc.path().string()});
    EXPECT_NE(run.out.find("\ndeveloper: --dev-win-key is on: F9 in a race ends it as a win in first place (the race "
                           "is not recorded)\n"),
              std::string::npos)
        << run.out;
}

} // namespace
} // namespace varnel::host::live
