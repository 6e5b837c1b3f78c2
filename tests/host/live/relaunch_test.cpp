/*
 * Checks a restart first as a plain argument vector, then with a real helper process that
 * relaunches itself. The test waits only for the old process, so it learns about the new one from
 * a result file, which it polls.
 */
#include "host/live/relaunch.hpp"

#include "child_process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/wait.h>

namespace varnel::host::live {
namespace {

TEST(Restart, TheArgumentVectorIsTheProgramThenTheArgumentsAsTheyAre) {
    EXPECT_EQ(restartArgv("/opt/varnel/varnel", {}), std::vector<std::string>{"/opt/varnel/varnel"});
    // Joining these into a command line and splitting it again could change all but the first.
    const std::vector<std::string> arguments = {"--race", "with space", "q\"uote", "ends\\", "", "$(not run)"};
    std::vector<std::string> expected = {"/opt/varnel/varnel"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(restartArgv("/opt/varnel/varnel", arguments), expected);
}

TEST(Restart, TheNewProcessGetsTheSameArgumentsAndNoOtherDescriptors) {
    test::TempDir dir;
    const std::string result = (dir / "relaunched.txt").string();
    test::ChildSetup setup;
    const test::ChildResult old = test::runChild(
        {test::liveHelper(), "relaunch", result, "with space", "q\"uote", "ends\\", "", "; touch x"}, setup);
    ASSERT_TRUE(WIFEXITED(old.status));
    EXPECT_EQ(WEXITSTATUS(old.status), 3); // the old process ends with its own code

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(result)) {
            text = test::readFile(result);
            // The file can exist before it is complete, so only the closing marker ends the wait
            // early.
            if (text.find("fds:") != std::string::npos) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The lengths are given because the text holds NULs: 8 letters and a NUL make 9, and the two
    // NULs in a row enclose the empty argument.
    const std::string arguments =
        std::string("relaunch\0", 9) + result + std::string("\0with space\0q\"uote\0ends\\\0\0; touch x\0", 36);
    const std::size_t program = text.find('\0');
    ASSERT_NE(program, std::string::npos) << text;
    EXPECT_EQ(std::filesystem::path(text.substr(0, program)), std::filesystem::canonical(test::liveHelper()));
    // An extra open descriptor would show up after the marker.
    EXPECT_EQ(text.substr(program + 1), arguments + "fds:");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

} // namespace
} // namespace varnel::host::live
