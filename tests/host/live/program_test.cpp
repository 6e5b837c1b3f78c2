// The built program run as a player or a script would run it.

#include "config/command_line.hpp"
#include "config/picture_memory.hpp"
#include "config/usage_text.hpp"
#include "core/files.hpp"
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

namespace fs = std::filesystem;
using test::ProgramRun;

// Both streams go to files in a temporary folder, which are read back into strings after the child
// has ended and before the folder goes away. WEXITSTATUS means something only for a child that
// exited by itself, so after a signal exitCode keeps the default of ProgramRun.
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

// The version is written out here as a literal and has to change with the program's, while the
// help is compared with usageText() itself and follows any change of the options.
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
    // Exit code 2 shows that the word was refused as an argument and did not print the version and
    // succeed.
    EXPECT_EQ(later.exitCode, 2);
}

// The folder holds nothing but SYSTEM.CNF, so the boot name can be read but there are no menus to
// load. The run has to end with the failed load as its reason.
TEST(Program, ATurntableJumpOnADiscWithoutTheGameSaysWhatFailed) {
    test::TempDir disc;
    std::ofstream(disc / "SYSTEM.CNF") << "BOOT2 = cdrom0:\\SXPR_275.14;1\n";
    // The turntable jumps load the menus first; a failed load ends the run.
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{"--menus", "--deterministic", "--shot", "5", "--shots", "1", "--jump", "turntable"},
         "varnel: the menus' disc: "},
        {{"--menus", "--shot", "5", "--shots", "1,1", "--jump", "turntable-engine"}, "varnel: the menus' disc: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--disc", disc.path().string()});
        const ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 2) << c.said;
        // The line about the player's files is printed even though the load fails afterwards.
        EXPECT_NE(run.out.find("player's files: "), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("not built yet"), std::string::npos) << run.err;
    }
}

// Runs the race without pictures on the suite's shared synthetic disc. headless() dereferences
// dir_, so SetUp must skip the test when there is no folder.
class HeadlessProgram : public test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    }
    // The caller's arguments go after the fixed ones. A test that wants no disc, or another one,
    // has to call runProgram instead, because --disc is always given here.
    static ProgramRun headless(std::vector<std::string> more) {
        std::vector<std::string> arguments{"--race", "--headless", "--disc", (dir_->path() / "disc").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return runProgram(arguments);
    }
};

// With no ticks the replay hash is a fixed value, which lets the --expect cases below name it
// outright.
TEST_F(HeadlessProgram, ExitCodesAndNoTicks) {
    const ProgramRun none = headless({"--ticks", "0"});
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("\n0 ticks run from the disc and the designed default race with idle pads; replay hash "
                            "cbf29ce484222325\n"),
              std::string::npos)
        << none.out;
    EXPECT_NE(none.out.find("\ntime per tick: simulation and facts 0.000 ms, frame 0.000 ms\n"), std::string::npos);

    // The same hash in capitals must match: the letters' case does not count.
    const ProgramRun equal = headless({"--ticks", "0", "--expect", "CBF29CE484222325"});
    EXPECT_EQ(equal.exitCode, 0) << equal.err;

    // A hash that differs gives exit code 1, apart from the 2 of a refused command line, and the
    // report is still printed in full before the error.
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
    // The menus' shot says the same, not "the menus' disc: : cannot open".
    const ProgramRun noMenusDisc = runProgram({"--menus", "--shot", "5"});
    EXPECT_EQ(noMenusDisc.exitCode, 2);
    EXPECT_EQ(noMenusDisc.err,
              "varnel: no disc: give --disc <CHD or folder> or set VARNEL_DISC_CHD or VARNEL_DISC_FOLDER\n");

    // Five ticks are numbered 0 to 4, so a press at 900 would never come. It is refused instead of
    // being silently left out.
    const ProgramRun late = headless({"--ticks", "5", "--race-press", "view@900"});
    EXPECT_EQ(late.exitCode, 2);
    EXPECT_NE(late.err.find("varnel: --race-press view@900 is past the run's last tick (the run steps 5 ticks, 0 to "
                            "4)\n"),
              std::string::npos)
        << late.err;
}

// The last line a program wrote on a stream.
std::string lastLineOf(std::string text) {
    // One line feed at most is taken off, so "a\nb\n" gives "b" but "a\n\n" gives an empty line. A
    // text without any feed is returned whole.
    if (text.ends_with('\n')) text.pop_back();
    const std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// A byte a terminal would act on or misread: a control byte other than the
// line feed, or one outside ASCII (every text of these discs is ASCII once
// shown).
bool rawByteIn(const std::string& text) {
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative and would fail the comparison with
        // 0x7F. As unsigned it is 195 and is caught. Tabs and carriage returns count as raw bytes
        // too.
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\n') || b >= 0x7F) return true;
    }
    return false;
}

TEST_F(HeadlessProgram, TheDiscsTextReachesTheTerminalWrittenOut) {
    // The synthetic disc with the boot name of its SYSTEM.CNF replaced; both
    // programs refuse the disc and quote the name as plain text.
    test::TempDir copy;
    const fs::path disc = copy / "disc";
    // The suite's disc is shared by its tests, so the boot name is changed in a copy.
    fs::copy(dir_->path() / "disc", disc, fs::copy_options::recursive);
    // Each case pairs the raw bytes with their expected spelling. Literals are split after a hex
    // escape because it would swallow the digits that follow, and the name with a zero byte needs
    // its length of 21, or it would end at that byte. The carriage return that ends the last name
    // is not part of what is shown.
    const struct {
        std::string bootName;
        std::string shown;
    } cases[] = {
        {"\x1B[31mSXPR_275.14\x1B[0m\x07", "\\x1B[31mSXPR_275.14\\x1B[0m\\x07"},
        {"SXPR_\xFF\xFE"
         "275.14\xC3",
         "SXPR_\\xFF\\xFE275.14\\xC3"},
        {std::string("SXPR\0_275.14 and more", 21), "SXPR\\0_275.14 and more"},
        {"\xC2\x9B"
         "2J\r",
         "\\xC2\\x9B2J"},
    };
    for (const auto& c : cases) {
        // The trace uses the written-out form, so a failing case does not itself send the raw
        // bytes to the terminal.
        SCOPED_TRACE(c.shown);
        test::writeFile(disc / "SYSTEM.CNF", "BOOT2 = cdrom0:\\" + c.bootName + ";1\r\nVER = 1.00\r\n");
        const std::string refusal =
            core::pathText(disc) + ": the disc boots '" + c.shown + "', which is not a release this program knows";

        const ProgramRun race = runProgram({"--race", "--headless", "--ticks", "1", "--disc", disc.string()});
        EXPECT_EQ(race.exitCode, 2);
        EXPECT_EQ(lastLineOf(race.err), "varnel: the disc: opening the disc: " + refusal) << race.err;
        // The whole stream is searched, not only its last line, so an earlier message may not leak
        // the name either.
        EXPECT_FALSE(rawByteIn(race.err)) << ::testing::PrintToString(race.err);

        for (const std::vector<std::string>& inspect :
             {std::vector<std::string>{VARNEL_INSPECT, disc.string()},
              std::vector<std::string>{VARNEL_INSPECT, disc.string(), "--menus"}}) {
            const ProgramRun run = test::runCaptured(inspect);
            EXPECT_EQ(run.exitCode, 2);
            // Here the refusal is the entire error output, in both modes of the tool, and nothing
            // goes to the other stream.
            EXPECT_EQ(run.err, "varnel-inspect: " + refusal + "\n");
            EXPECT_EQ(run.out, "");
        }
    }
}

// The sizes fail in three ways: a side below 1, a side one above 16384, and a space inside the
// text. The disc's path does not exist, yet the error is about the size, so the size is checked
// first.
TEST_F(HeadlessProgram, SizesAreRefusedWithTheirRangeAndAHeadlessRunDrawsNone) {
    for (const char* size : {"0x5", "16385x16384", "640 x480"}) {
        const ProgramRun bad = runProgram({"--race", "--shot", "1", "--size", size, "--disc", "/no/disc"});
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_EQ(bad.err.rfind(
                      "varnel: the value of --size is not WxH, each side 1 to 16384: " + std::string(size) + "\n", 0),
                  0u)
            << bad.err;
    }
    // The largest size in a run that draws nothing needs no memory for pictures.
    const ProgramRun largest = headless({"--ticks", "0", "--size", "16384x16384"});
    EXPECT_EQ(largest.exitCode, 0) << largest.err;
}

TEST(Program, ASizeTheMachineCannotHoldIsRefusedBeforeTheDiscIsOpened) {
    // Uses the program's own estimate and the real memory, since the refusal can only be seen on a
    // machine too small for these pictures. The 16384x16384 size is 268435456 pixels, so the 17.1
    // GiB in the message come to about 68 bytes a pixel.
    if (pictureRunBytes(16384, 16384) <= machineMemoryBytes())
        GTEST_SKIP() << "this machine holds the pictures of the largest size";
    // One run takes a single shot and the other has no --shot at all; both must refuse alike.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--race", "--shot", "1", "--size", "16384x16384", "--disc", "/no/disc"},
          std::vector<std::string>{"--race", "--size", "16384x16384", "--disc", "/no/disc"}}) {
        const ProgramRun run = runProgram(arguments);
        EXPECT_EQ(run.exitCode, 2);
        // The comparison stops before the machine's own figure, which differs from one computer to
        // the next.
        EXPECT_EQ(lastLineOf(run.err).rfind("varnel: pictures of 16384x16384 need about 17.1 GiB of memory, and this "
                                            "machine has ",
                                            0),
                  0u)
            << run.err;
        EXPECT_EQ(run.err.find("/no/disc"), std::string::npos) << "the disc is never opened";
    }
}

// The disc has only its SYSTEM.CNF, so no race can start. The notice must be printed all the same,
// and the exit code is left unchecked.
TEST(Program, NoticesOfTheDeveloperSwitchesPrecedeTheRun) {
    test::TempDir disc;
    std::ofstream(disc / "SYSTEM.CNF") << "BOOT2 = cdrom0:\\SXPR_275.14;1\n";
    const ProgramRun run =
        runProgram({"--dev-win-key", "--hidden", "--press-start-at", "5", "--disc", disc.path().string()});
    // The leading line feed requires the notice to start a line of its own, after some earlier
    // output.
    EXPECT_NE(run.out.find("\ndeveloper: --dev-win-key is on: F9 in a race ends it as a win in first place (the race "
                           "is not recorded)\n"),
              std::string::npos)
        << run.out;
}

} // namespace
} // namespace varnel::host::live
