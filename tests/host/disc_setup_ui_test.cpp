/*
 * Tests the disc set-up's interface for runs without dialogs, which declines questions and writes
 * messages and progress to standard error, and the command lines for the file chooser tools.
 * Standard error is captured before the calls under test and compared as one whole text.
 */
#include "host/disc_setup_ui.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

TEST(QuietDiscSetupUi, NeverAsksAndTellsOnStandardError) {
    QuietDiscSetupUi ui;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ui.confirmFirstStart("/tmp/disc"));
    EXPECT_FALSE(ui.chooseChd().has_value());
    // The error flag adds the "error: " in front; the line feed inside the message is passed
    // through unchanged.
    ui.tell("Varnel: not the game's disc", "x.chd\nis not a disc image", true);
    ui.tell("Varnel: first start", "nothing was kept", false);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        "error: Varnel: not the game's disc: x.chd\nis not a disc image\nVarnel: first start: nothing was kept\n");
}

// With a total of 100, 5 bytes round down to 0%, 45 to 40%, and the tenths between are skipped.
TEST(QuietDiscSetupUi, ProgressInTenthsThatAChunkReaches) {
    struct Case {
        std::vector<std::uint64_t> done; // after each chunk
        std::uint64_t total;
        std::string printed;
    };
    const std::vector<Case> cases = {
        // A first chunk below a tenth prints 0 %; tenths a chunk jumps over are not printed.
        {{5, 45, 100}, 100, "unpacking the disc: 0%\nunpacking the disc: 40%\nunpacking the disc: 100%\n"},
        {{50, 100}, 100, "unpacking the disc: 50%\nunpacking the disc: 100%\n"},
        // Files of no bytes never call back: nothing at all.
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        QuietDiscSetupUi ui;
        testing::internal::CaptureStderr();
        const DiscExtraction result = ui.showProgress([&](const ProgressCallback& progress) {
            // Stands in for an unpack; the callback must return true each time, as false would ask
            // for a cancel.
            for (std::uint64_t done : c.done) EXPECT_TRUE(progress(ExtractProgress{done, c.total}));
            return DiscExtraction{DiscExtraction::Done, "ok"};
        });
        EXPECT_EQ(result.text, "ok");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
    }
}

TEST(FileChooser, FixedArgumentsForTheKnownTools) {
    const auto zenity = fileChooserCommand("zenity");
    ASSERT_TRUE(zenity.has_value());
    EXPECT_EQ(zenity->front(), "zenity");
    EXPECT_EQ((*zenity)[1], "--file-selection");
    EXPECT_TRUE(fileChooserCommand("kdialog").has_value());
    // A name outside the known tools yields no command, so it is not run as a program.
    EXPECT_FALSE(fileChooserCommand("sh").has_value());
}

} // namespace
} // namespace varnel::host
