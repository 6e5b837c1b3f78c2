#include "host/message_box/message_box.hpp"

#include "child_process.hpp"
#include "recording_shower.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "support/x_display.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

namespace varnel::core {
namespace {

using test::RecordingShower;

TEST(MessageBoxes, EchoTheBoxOnStandardErrorAndAnswerByButton) {
    RecordingShower yes(kButtonYes);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(askYesNo("Varnel: a question", "Go on?"));
    EXPECT_TRUE(askYesNoWarning("Varnel: a warning", "Really?"));
    EXPECT_EQ(showNotice("Varnel: note", "Done.", false), kButtonYes);
    EXPECT_EQ(showNotice("Varnel: failure", "Broken.", true), kButtonYes);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "Varnel: a question: Go on?\nVarnel: a warning: Really?\nVarnel: note: Done.\nVarnel: failure: Broken.\n");
    ASSERT_EQ(yes.boxes.size(), 4u);
    EXPECT_EQ(yes.boxes[0].flags, 0x44u);
    EXPECT_EQ(yes.boxes[1].flags, 0x34u);
    EXPECT_EQ(yes.boxes[2].flags, 0x40u);
    EXPECT_EQ(yes.boxes[3].flags, 0x10u);

    RecordingShower no(kButtonNo);
    EXPECT_FALSE(askYesNo("t", "x"));
    RecordingShower unshown(kNoAnswer);
    EXPECT_FALSE(askYesNoWarning("t", "x"));
}

TEST(MessageBoxes, WithoutADisplayABoxIsARefusal) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(askYesNo("Varnel: no display", "Anyone there?"));
    EXPECT_EQ(showNotice("Varnel: no display", "Nobody sees this.", true), kNoAnswer);
    // (SDL may also try a desktop helper, which adds complaints of its own.)
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Varnel: no display: Anyone there?\n", 0), 0u) << err;
    EXPECT_NE(err.find("Varnel: no display: Nobody sees this.\n"), std::string::npos) << err;
    if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST(MessageBoxes, ABoxOpensOnAnXServerAndCanBeAnswered) {
    if (!test::haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    auto x = test::VirtualDisplay::start(640, 480);
    if (x == nullptr) GTEST_SKIP() << "Xvfb does not start";
    test::TempDir dir;
    test::ChildSetup setup;
    setup.out = test::Descriptor::File;
    setup.outFile = dir / "out.txt";
    setup.err = test::Descriptor::File;
    setup.errFile = dir / "err.txt";
    setup.environment.emplace_back("VARNEL_TEST_PRESS_RETURN", "1");
    setup.environment.emplace_back("VARNEL_TEST_PRESS_LOG", (dir / "presses.txt").string());
    const test::ChildResult child =
        test::runChild({test::liveHelper(), "box", "Varnel: smoke", "Start?", "yesno"}, setup);
    std::ifstream out(dir / "out.txt");
    std::stringstream text;
    text << out.rdbuf();
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
    // Return presses the default button, Yes.
    EXPECT_EQ(text.str(), "answer 6\n") << test::readFile(dir / "err.txt") << "presses:\n"
                                        << test::readFile(dir / "presses.txt");
}

} // namespace
} // namespace varnel::core

namespace varnel::host {
namespace {

// The launch splash and the progress window open on a virtual display,
// advance, and close; a press of Cancel stops the pumping.
TEST(LaunchWindowsSmoke, OpenAdvanceCancelAndClose) {
    if (!test::haveTool("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    auto x = test::VirtualDisplay::start();
    if (x == nullptr) GTEST_SKIP() << "Xvfb does not start";
    test::TempDir dir;
    test::ChildSetup setup = test::streamsToFiles(dir / "out.txt", dir / "err.txt");
    setup.environment.emplace_back("VARNEL_TEST_CLICK_CANCEL", "1");
    setup.environment.emplace_back("VARNEL_TEST_PRESS_LOG", (dir / "presses.txt").string());
    // The display libraries SDL loads and unloads keep a few allocations to
    // the end; they are not ours to free.
    setup.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    const test::ChildResult child = test::runChild({test::liveHelper(), "windows"}, setup);
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
    EXPECT_EQ(test::readFile(dir / "out.txt"), "splash shown\nprogress shown\ncancelled\n")
        << test::readFile(dir / "err.txt") << "presses:\n"
        << test::readFile(dir / "presses.txt");
}

// A display that cannot be reached shows neither window: SDL would fall
// back to its offscreen driver, where the progress window's Cancel could
// never be pressed. (No Wayland either: without XDG_RUNTIME_DIR SDL finds
// no compositor's socket.)
TEST(LaunchWindowsSmoke, AnUnreachableDisplayShowsNothing) {
    test::TempDir dir;
    test::ChildSetup setup = test::streamsToFiles(dir / "out.txt", dir / "err.txt");
    setup.environment.emplace_back("DISPLAY", ":9871"); // no server there
    setup.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    const test::ChildResult child = test::runChild({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", "-u", "XDG_RUNTIME_DIR",
                                                    "-u", "SDL_VIDEODRIVER", test::liveHelper(), "windows"},
                                                   setup);
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
    EXPECT_EQ(test::readFile(dir / "out.txt"), "splash none\nprogress none\nfinished\n")
        << test::readFile(dir / "err.txt");
}

} // namespace
} // namespace varnel::host
